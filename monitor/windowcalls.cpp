// Shipped defaults of the window exports' outside calls.
#include "monitor/windowcalls.h"

#include <shellapi.h>
#include <shlobj.h>
#include <winspool.h>

#include "dialogs/entryicondlg.h"
#include "dialogs/lumensetting.h"

namespace {

// Thin wrappers give the platform calls the table's noexcept function type.
LONG RealDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pszDevice, PDEVMODEW pOut, PDEVMODEW pIn,
                            DWORD fMode) noexcept {
    return DocumentPropertiesW(hWnd, hPrinter, pszDevice, pOut, pIn, fMode);
}

BOOL RealInvokePrinterCommand(HWND hWnd, UINT uAction, LPCWSTR psz1, LPCWSTR psz2, BOOL fModal) noexcept {
    return SHInvokePrinterCommandW(hWnd, uAction, psz1, psz2, fModal);
}

}  // namespace

CWindowCalls DefaultWindowCalls() noexcept {
    return CWindowCalls{LumenSetting, RunEntryIconDialog, RealDocumentProperties, RealInvokePrinterCommand};
}

// One table per process, built on first use. Tests assign entries to it and put it back with
// DefaultWindowCalls.
CWindowCalls& WindowCalls() noexcept {
    static CWindowCalls s_calls = DefaultWindowCalls();
    return s_calls;
}
