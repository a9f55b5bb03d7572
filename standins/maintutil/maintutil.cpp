// Stand-in for a driver's maintenance-utility library. One source, built into
// variants that export or lack the entries the status model and the status
// window look up:
//   LUMMAINT_FULL     every entry; every support kind answered yes
//   LUMMAINT_WINDOW   the utility windows only; ink replacement answered
//                     "not supported" so the window is offered instead
//   (neither)         none of the entries
// When the environment variable LUM_MAINTUTIL_LOG names a file, every call
// appends one line "<entry>;<printer>;<value>" to it, so tests can see what
// was started. The print-head utilities (full variant) write value 0 when
// they begin and 1 when they end; when LUM_MAINTUTIL_BLOCK names an event,
// they wait for it to be set in between (at most 60 s, so that a failed test
// never leaves a utility hanging), so a test can hold one running.
#include <windows.h>

#include <cstdio>

#define LUMMAINT_EXPORT extern "C" __declspec(dllexport)

namespace {

[[maybe_unused]] void LogCall(const char* pszEntry, LPCWSTR pszPrinter, int nValue) {
    char szPath[MAX_PATH];
    const DWORD cch = GetEnvironmentVariableA("LUM_MAINTUTIL_LOG", szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH) return;
    FILE* pf = std::fopen(szPath, "a");
    if (!pf) return;
    std::fprintf(pf, "%s;%ls;%d\n", pszEntry, pszPrinter ? pszPrinter : L"", nValue);
    std::fclose(pf);
}

}  // namespace

#if defined(LUMMAINT_FULL) || defined(LUMMAINT_WINDOW)
// Kinds: 0 ink replacement by the utility, 4 paper-jam window.
LUMMAINT_EXPORT int WINAPI UtIsSupportTypeW(LPCWSTR pszPrinter, LPCWSTR /*pszDriver*/, int nType) {
    LogCall("UtIsSupportTypeW", pszPrinter, nType);
#ifdef LUMMAINT_FULL
    return 1;
#else
    return nType == 4 ? 1 : 0;
#endif
}

LUMMAINT_EXPORT int WINAPI WndInkReplacementW(LPCWSTR pszPrinter, LPCWSTR, LPCWSTR, LPCWSTR, WORD wValue) {
    LogCall("WndInkReplacementW", pszPrinter, wValue);
    return 1;
}

LUMMAINT_EXPORT int WINAPI WndMethodPaperJamW(LPCWSTR pszPrinter, LPCWSTR, LPCWSTR, LPCWSTR) {
    LogCall("WndMethodPaperJamW", pszPrinter, 0);
    return 1;
}
#endif

#ifdef LUMMAINT_FULL
LUMMAINT_EXPORT int WINAPI UtInkReplacementW(LPCWSTR pszPrinter, LPCWSTR, LPCWSTR, LPCWSTR) {
    LogCall("UtInkReplacementW", pszPrinter, 0);
    return 1;
}

LUMMAINT_EXPORT int WINAPI UtSetupfromLumW(LPCWSTR pszPrinter, LPCWSTR, LPCWSTR, LPCWSTR) {
    LogCall("UtSetupfromLumW", pszPrinter, 0);
    return 1;
}
#endif

#ifdef LUMMAINT_FULL
namespace {
// A print-head utility: logs its start, waits for the test's event when one
// is named, logs its end.
int RunUtility(const char* pszEntry, LPCWSTR pszPrinter) {
    LogCall(pszEntry, pszPrinter, 0);
    wchar_t szEvent[MAX_PATH];
    const DWORD cch = GetEnvironmentVariableW(L"LUM_MAINTUTIL_BLOCK", szEvent, MAX_PATH);
    if (cch > 0 && cch < MAX_PATH) {
        if (HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, szEvent)) {
            WaitForSingleObject(h, 60000);
            CloseHandle(h);
        }
    }
    LogCall(pszEntry, pszPrinter, 1);
    return 1;
}
}  // namespace

LUMMAINT_EXPORT int WINAPI UtPrintNozzleTestPatternW(LPWSTR pszPrinter, LPWSTR, LPWSTR, LPWSTR) {
    return RunUtility("UtPrintNozzleTestPatternW", pszPrinter);
}
LUMMAINT_EXPORT int WINAPI UtCleanHeadW(LPWSTR pszPrinter, LPWSTR, LPWSTR, LPWSTR) {
    return RunUtility("UtCleanHeadW", pszPrinter);
}
LUMMAINT_EXPORT int WINAPI UtAlignGapW(LPWSTR pszPrinter, LPWSTR, LPWSTR, LPWSTR) {
    return RunUtility("UtAlignGapW", pszPrinter);
}
LUMMAINT_EXPORT int WINAPI UtAutoCleanHeadW(LPWSTR pszPrinter, LPWSTR, LPWSTR, LPWSTR) {
    return RunUtility("UtAutoCleanHeadW", pszPrinter);
}
#endif

// Every variant keeps one export of its own so that it is a proper library
// that loads even when it lacks all the entries above.
LUMMAINT_EXPORT int WINAPI LumMaintVariant() {
#if defined(LUMMAINT_FULL)
    return 2;
#elif defined(LUMMAINT_WINDOW)
    return 1;
#else
    return 0;
#endif
}
