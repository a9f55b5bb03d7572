// Shipped defaults of the window exports' outside calls.
#include "monitor/windowcalls.h"

#include "dialogs/entryicondlg.h"

#include <shellapi.h>
#include <shlobj.h>
#include <winspool.h>

namespace {

// The preferences dialog is not part of this library yet: nothing is shown,
// and the caller learns that the dialog did not run.
int NoLumenSetting(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) noexcept { return -3; }

LONG RealDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszDevice, PDEVMODEW pOut, PDEVMODEW pIn,
                            DWORD fMode) noexcept {
    return DocumentPropertiesW(hWnd, hPrinter, pszDevice, pOut, pIn, fMode);
}

BOOL RealInvokePrinterCommand(HWND hWnd, UINT uAction, LPCWSTR psz1, LPCWSTR psz2, BOOL fModal) noexcept {
    return SHInvokePrinterCommandW(hWnd, uAction, psz1, psz2, fModal);
}

}  // namespace

CWindowCalls DefaultWindowCalls() noexcept {
    return CWindowCalls{NoLumenSetting, RunEntryIconDialog, RealDocumentProperties, RealInvokePrinterCommand};
}

CWindowCalls& WindowCalls() noexcept {
    static CWindowCalls s_calls = DefaultWindowCalls();
    return s_calls;
}
