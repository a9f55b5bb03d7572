// A library that announces every load: its start-up code creates the named
// event "LumPlanted_<process id>_<file name>" and keeps it for the life of the
// process. Tests plant it where no library may be loaded from and check that
// the event never appears. Built twice: as lumplant.dll, and as
// lumplantdep.dll, the library that lumplantimp.dll (importer.cpp) imports.
#include <windows.h>

#include <cwchar>

// What an importer names, so that loading the importer loads this library.
extern "C" __declspec(dllexport) int LumPlantTouch() { return 1; }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t szPath[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(hInstance, szPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    const wchar_t* pszFile = szPath;
    for (const wchar_t* p = szPath; *p; ++p)
        if (*p == L'\\' || *p == L'/') pszFile = p + 1;
    wchar_t szName[MAX_PATH + 40] = L"LumPlanted_";
    wchar_t szPid[16] = {};
    _ultow(GetCurrentProcessId(), szPid, 10);
    wcscat(szName, szPid);
    wcscat(szName, L"_");
    wcscat(szName, pszFile);
    CharUpperW(szName);
    CreateEventW(nullptr, TRUE, TRUE, szName);   // kept open on purpose: the mark outlives an unload
    return TRUE;
}
