// CallDocumentProperties: the device mode the dialog works on is always a
// buffer of the size the driver asks for. The one inside the printer's
// information is sized for what was stored, which may be smaller than the
// driver writes back (a driver's private part can grow with its version).
#include "monitor/documentprops.h"

#include <winspool.h>

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/platform.h"
#include "foundation/spoolinfo.h"
#include "foundation/tracelog.h"
#include "monitor/targetprinter.h"
#include "monitor/windowcalls.h"

namespace {

// A zeroed block on the process heap; the device mode handed to the driver.
struct CHeapTraits {
    using Type = void*;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type p) noexcept { HeapFree(GetProcessHeap(), 0, p); }
};
using CHeapBlock = CUniqueHandle<CHeapTraits>;

CHeapBlock NewDeviceMode(size_t cb) noexcept {
    return CHeapBlock(cb ? HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb) : nullptr);
}

// The driver's size of its device mode for this printer, as a buffer size.
size_t DriverDeviceModeBytes(HANDLE hPrinter, LPWSTR pszPrinter) noexcept {
    return DeviceModeBytes(WindowCalls().pfnDocumentProperties(nullptr, hPrinter, pszPrinter, nullptr, nullptr, 0));
}

void CallOnOldPlatform(LPWSTR pszPrinter) noexcept {
    CPrinterHandle h;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(pszPrinter, h.Put(), &pd)) return;
    CHeapBlock devMode = NewDeviceMode(DriverDeviceModeBytes(h.Get(), pszPrinter));
    if (!devMode) return;
    WindowCalls().pfnDocumentProperties(nullptr, h.Get(), pszPrinter, static_cast<PDEVMODEW>(devMode.Get()), nullptr,
                                        DM_UPDATE | DM_PROMPT);
}

void StoreDeviceMode(HANDLE hPrinter, PRINTER_INFO_2W* pInfo, PDEVMODEW pDevMode, bool fAdmin) noexcept {
    if (fAdmin) {
        pInfo->pDevMode = pDevMode;
        // The security descriptor stays as it is; only the settings change.
        pInfo->pSecurityDescriptor = nullptr;
        if (SetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(pInfo), 0)) return;
    }
    PRINTER_INFO_8W info8{pDevMode};
    if (SetPrinterW(hPrinter, 8, reinterpret_cast<LPBYTE>(&info8), 0)) return;
    PRINTER_INFO_9W info9{pDevMode};
    SetPrinterW(hPrinter, 9, reinterpret_cast<LPBYTE>(&info9), 0);
}

void CallOnNT5(LPWSTR pszPrinter) {
    CPrinterHandle h;
    PRINTER_DEFAULTSW pdAdmin{nullptr, nullptr, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER};
    bool fAdmin = OpenPrinterW(pszPrinter, h.Put(), &pdAdmin) != FALSE;
    if (!fAdmin) {
        h.Release();   // a failed open leaves nothing to close
        PRINTER_DEFAULTSW pdUse{nullptr, nullptr, PRINTER_ACCESS_USE};
        if (!OpenPrinterW(pszPrinter, h.Put(), &pdUse)) {
            h.Release();
            return;
        }
    }
    std::vector<BYTE> info = PrinterInfo2(h.Get());
    if (info.empty()) return;
    auto* pInfo = reinterpret_cast<PRINTER_INFO_2W*>(info.data());

    CHeapBlock devMode = NewDeviceMode(DriverDeviceModeBytes(h.Get(), pszPrinter));
    if (!devMode) return;
    auto* pOut = static_cast<PDEVMODEW>(devMode.Get());
    PDEVMODEW pIn = pInfo->pDevMode;
    if (!pIn) {
        if (WindowCalls().pfnDocumentProperties(nullptr, h.Get(), pszPrinter, pOut, nullptr, DM_OUT_BUFFER) < 0)
            return;
        pIn = pOut;
    }
    const LONG nAnswer = WindowCalls().pfnDocumentProperties(nullptr, h.Get(), pszPrinter, pOut, pIn,
                                                             DM_IN_BUFFER | DM_PROMPT | DM_OUT_BUFFER);
    if (nAnswer == IDOK) StoreDeviceMode(h.Get(), pInfo, pOut, fAdmin);
}

}  // namespace

size_t DeviceModeBytes(LONG nReported) noexcept {
    constexpr LONG kMin = LONG(offsetof(DEVMODEW, dmFields) + sizeof(DWORD));
    constexpr LONG kMax = 0xFFFF + 0xFFFF;   // dmSize + dmDriverExtra
    if (nReported < kMin || nReported > kMax) return 0;
    return size_t(nReported);
}

void CallDocumentProperties(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CallDocumentProperties");
    try {
        if (!pszPrinter || !*pszPrinter || !IsMyTargetPrinter(pszPrinter)) return;
        std::wstring sPrinter(pszPrinter);   // the platform's calls take a writable name
        if (!IsWinNT()) {
            CallOnOldPlatform(sPrinter.data());
            return;
        }
        if (!IsNT5OrLater()) return;
        CallOnNT5(sPrinter.data());
    } catch (...) {
    }
}
