// Helper program of the registration tests: registers a message-only window
// for a printer in the shared table and follows the test's named events
// (<tag>_ready, _destroy, _destroyed, _quit).
#include <windows.h>

#include <string>

#include "foundation/sharedmap.h"
#include "tests/waitbudget.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring sTag = argv[1];
    const wchar_t* pszPrinter = argv[2];
    auto open = [&](const wchar_t* pszSuffix) {
        return CKernelHandle(OpenEventW(EVENT_ALL_ACCESS, FALSE, (sTag + pszSuffix).c_str()));
    };
    CKernelHandle hReady = open(L"_ready"), hDestroy = open(L"_destroy"), hDestroyed = open(L"_destroyed"),
                  hQuit = open(L"_quit");
    if (!hReady || !hDestroy || !hDestroyed || !hQuit) return 3;

    // A window of the class the registrant of this variant has.
#if LUM_BUILD_TRAY
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kTrayWindowClass;
    if (!RegisterClassW(&wc)) return 9;
    const wchar_t* pszClass = kTrayWindowClass;
#else
    const wchar_t* pszClass = kMapDialogClass;
#endif
    HWND hWnd = CreateWindowExW(0, pszClass, L"mapchild", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!hWnd) return 4;
    CKernelHandle hMap;
#if LUM_BUILD_TRAY
    wchar_t szMap[MAX_PATH];
    GetMapFileName(pszPrinter, szMap);
    if (!CreateMapTable(szMap, hMap)) return 5;
    if (CheckMapPrinter(hMap.Get(), pszPrinter, MAP_KIND_TRAY, hWnd, nullptr) != MAP_REGISTERED) return 6;
    if (SethWindow(pszPrinter, L"", hWnd) != 0) return 7;
#else
    HWND hLive = nullptr;
    if (MultiExecuteCheck(pszPrinter, L"", MAP_KIND_STATUS, hWnd, &hLive, hMap) != MAP_REGISTERED) return 6;
#endif
    SetEvent(hReady.Get());
    // The test's orders come after a few steps of its own; a test that ended
    // without them (it failed) leaves this helper to end by the budget.
    if (WaitForSingleObject(hDestroy.Get(), lumtest::WalkMs()) != WAIT_OBJECT_0) return 8;
    DestroyWindow(hWnd);
    SetEvent(hDestroyed.Get());
    // The table handle stays open until the end, as a real window's owner keeps it.
    WaitForSingleObject(hQuit.Get(), lumtest::WalkMs());
    return 0;
}
