// Stand-in for the driver's language module. Its context remembers the
// driver data file; LMWGetLibraryPath answers a key of that file, as a file
// beside this module. Built without LMWGetInformation for the lacking variant.
#include <windows.h>

#include <string>

#include "foundation/lmwapi.h"

namespace {
// Owns the data file path of one initialized context; its address is the handle LMWInitialize
// gives out and LMWUnInitialize deletes.
struct CContext {
    std::wstring sDataFile;
};

// Finds the module holding this function's code, which is this library and not the host program,
// and returns its folder with the trailing backslash.
std::wstring ModuleDir() {
    HMODULE h = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleDir), &h);
    wchar_t sz[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(h, sz, MAX_PATH);
    // A count of MAX_PATH means the path was cut short, so it is dropped; that empty path, like
    // one without a backslash, yields an empty folder.
    std::wstring s(sz, n < MAX_PATH ? n : 0);
    const size_t at = s.rfind(L'\\');
    return at == std::wstring::npos ? std::wstring() : s.substr(0, at + 1);
}
}  // namespace

extern "C" {

__declspec(dllexport) int WINAPI LMWInitialize(DWORD dwVersion, const LMW_INIT_PARAM* pParam, HANDLE* phContext) {
    if (dwVersion != LMW_INIT_VERSION || !pParam || !phContext || !pParam->pszDataFile) return 0;
    if (pParam->wReserved != 0xFFFF) return 0;
    *phContext = new CContext{pParam->pszDataFile};
    return LMW_OK;
}

__declspec(dllexport) int WINAPI LMWUnInitialize(HANDLE hContext) {
    delete static_cast<CContext*>(hContext);
    return LMW_OK;
}

// Reads the key from the section of the data file given at initialization and joins that name to
// this library's folder, so "a.dll" becomes "<folder>a.dll". A missing key or a buffer shorter
// than the path plus terminator returns 0 and leaves the count unchanged; only success writes the
// count, terminator included.
__declspec(dllexport) int WINAPI LMWGetLibraryPath(HANDLE hContext, LPCWSTR pszSection, LPCWSTR pszKey,
                                                   LPWSTR pszPath, DWORD* pcchPath) {
    const auto* p = static_cast<const CContext*>(hContext);
    if (!p || !pszSection || !pszKey || !pszPath || !pcchPath || *pcchPath == 0) return 0;
    wchar_t szName[MAX_PATH] = {};
    GetPrivateProfileStringW(pszSection, pszKey, L"", szName, MAX_PATH, p->sDataFile.c_str());
    if (!szName[0]) return 0;
    const std::wstring s = ModuleDir() + szName;
    if (s.size() + 1 > *pcchPath) return 0;
    wmemcpy(pszPath, s.c_str(), s.size() + 1);
    *pcchPath = static_cast<DWORD>(s.size() + 1);
    return LMW_OK;
}

#ifndef LUM_STANDIN_LACK
__declspec(dllexport) int WINAPI LMWGetInformation(HANDLE, DWORD, LPVOID, DWORD*) { return 0; }
#endif
}
