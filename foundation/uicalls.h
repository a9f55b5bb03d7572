// The calls by which the windows reach the user outside their own window:
// sounds, message boxes, the shell's "open" verb and the two help engines.
// They go through one table whose entries make the real calls; a test
// replaces entries to record what would have happened (the test side lives
// in tests/winharness and ships in no module).
#pragma once
#include <windows.h>

struct CUiCalls {
    BOOL (*pfnPlaySound)(LPCWSTR pszSound, HMODULE hModule, DWORD dwFlags) noexcept;
    int (*pfnMessageBox)(HWND hOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) noexcept;
    HINSTANCE (*pfnShellExecute)(HWND hOwner, LPCWSTR pszVerb, LPCWSTR pszFile, LPCWSTR pszParameters,
                                 LPCWSTR pszDirectory, INT nShow) noexcept;
    // HTML Help: null when the help window could not be opened.
    HWND (*pfnHtmlHelp)(HWND hCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) noexcept;
    BOOL (*pfnWinHelp)(HWND hMain, LPCWSTR pszHelp, UINT uCommand, ULONG_PTR dwData) noexcept;
};

CUiCalls& UiCalls() noexcept;
// The table with every entry at its real default.
CUiCalls DefaultUiCalls() noexcept;
