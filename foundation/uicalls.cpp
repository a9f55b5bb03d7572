// Real defaults of the user-interface calls. The sound and HTML Help engines
// are loaded on first use: most callers of the library never need them, and
// a missing engine then fails the one call instead of the library's load.
#include "foundation/libraryload.h"
#include "foundation/uicalls.h"

#include <shellapi.h>

namespace {

template <class TFn>
TFn LoadEntry(LPCWSTR pszLibrary, LPCSTR pszEntry) noexcept {
    // Kept loaded for the life of the process: a sound may still play
    // asynchronously from the engine after the call returns.
    HMODULE hLib = LumLoadLibrary(pszLibrary);
    return hLib ? reinterpret_cast<TFn>(reinterpret_cast<void*>(GetProcAddress(hLib, pszEntry))) : nullptr;
}

BOOL RealPlaySound(LPCWSTR pszSound, HMODULE hModule, DWORD dwFlags) noexcept {
    using PFN = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
    static const PFN s_pfn = LoadEntry<PFN>(L"winmm.dll", "PlaySoundW");
    return s_pfn ? s_pfn(pszSound, hModule, dwFlags) : FALSE;
}

int RealMessageBox(HWND hOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) noexcept {
    return MessageBoxW(hOwner, pszText, pszCaption, uType);
}

HINSTANCE RealShellExecute(HWND hOwner, LPCWSTR pszVerb, LPCWSTR pszFile, LPCWSTR pszParameters,
                           LPCWSTR pszDirectory, INT nShow) noexcept {
    return ShellExecuteW(hOwner, pszVerb, pszFile, pszParameters, pszDirectory, nShow);
}

HWND RealHtmlHelp(HWND hCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) noexcept {
    using PFN = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
    static const PFN s_pfn = LoadEntry<PFN>(L"hhctrl.ocx", "HtmlHelpW");
    return s_pfn ? s_pfn(hCaller, pszFile, uCommand, dwData) : nullptr;
}

BOOL RealWinHelp(HWND hMain, LPCWSTR pszHelp, UINT uCommand, ULONG_PTR dwData) noexcept {
    return WinHelpW(hMain, pszHelp, uCommand, dwData);
}

}  // namespace

CUiCalls DefaultUiCalls() noexcept {
    return CUiCalls{RealPlaySound, RealMessageBox, RealShellExecute, RealHtmlHelp, RealWinHelp};
}

CUiCalls& UiCalls() noexcept {
    static CUiCalls s_calls = DefaultUiCalls();
    return s_calls;
}
