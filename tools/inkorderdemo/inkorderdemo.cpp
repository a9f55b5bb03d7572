// Ink-order demo. Installs a printer whose driver names this program as its
// host (as the outside ink-order program would be), lets the simulated
// printer report four inks with one running low, and opens the ink-order
// dialog through the monitor library's own PrTavrimPopUp three times: the
// gauge layout, the shut-off bar (the printer reports its shut-off switch
// on) and the meter layout (the resource library's Japanese template, picked
// by the thread's language). Each is saved as a picture and cancelled.
// Leaves nothing behind but the pictures.
#include <windows.h>

#include <cstdio>
#include <string>

#include "dialogs/inkorder_ids.h"
#include "monitor/monfixture.h"
#include "standins/resdll/inkorder_ids.h"
#include "standins/vuzid/lumsim.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

// The record PrTavrimPopUp takes: order mode, remaining ink, notify code, ink code.
struct TavrimRecord {
    LPCWSTR pszMode, pszRemain, pszNotify, pszInkCode;
};
using PFN_PrTavrimPopUp = int (*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const TavrimRecord*);

constexpr wchar_t kBase[] = L"Lumen3 Ink Order Demo";

std::wstring SelfPath() {
    wchar_t sz[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sz, MAX_PATH);
    return sz;
}

struct CShot {
    const char* pszWhat;
    const wchar_t* pszPicture;
    const wchar_t* pszMode;
    int nShutOff;
    LANGID wLanguage;
};

int ShowOne(PFN_PrTavrimPopUp pfn, const CLumMonPrinter& printer, const CShot& shot) {
    LumSimSetNumber(printer.Printer().c_str(), L"ShutOffMode", shot.nShutOff);
    const LCID lcid = GetThreadLocale();
    if (shot.wLanguage) SetThreadLocale(MAKELCID(shot.wLanguage, SORT_DEFAULT));
    std::wstring sPath;
    CUiScript script;
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); })
        .Wait(lumtest::kPictureSettleMs)
        .Then([&](CUiScript& s) {
            CPicture pic;
            if (CaptureWindow(s.Dialog(), pic)) sPath = SavePicture(pic, shot.pszPicture);
            Click(s.Dialog(), IDC_INKORDER_CANCEL);
            return true;
        });
    script.Start();
    const TavrimRecord rec{shot.pszMode, L"", L"", L""};
    pfn(printer.Printer().c_str(), printer.Driver().c_str(), printer.Port(), printer.Model(), &rec);
    DrainQuit();
    SetThreadLocale(lcid);
    if (script.TimedOut() || sPath.empty()) {
        std::printf("%-32s no picture\n", shot.pszWhat);
        return 1;
    }
    std::printf("%-32s %ls\n", shot.pszWhat, sPath.c_str());
    return 0;
}

}  // namespace

int main() {
    winharness::EndProcessOnCrash();
    std::printf("The ink-order dialog of a simulated NORVA Lumen 3 printer with one colour running low\n");
    CLumMonPrinter printer;
    CLumMonPrinterOptions options;
    options.sBase = kBase;
    options.driverValues = {{L"DepExe", SelfPath()}};
    options.sInkTankType = L"TANK1";
    if (!printer.Install(options)) {
        std::printf("could not install the demo printer\n");
        return 1;
    }
    const std::wstring sIoUrl = L"Software\\NORVA\\" + printer.Driver() + L" IO_URL";
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, sIoUrl.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) ==
        ERROR_SUCCESS) {
        const wchar_t szUrl[] = L"http://shop.example/order?";
        RegSetValueExW(hKey, L"INK_OrderURL", 0, REG_SZ, reinterpret_cast<const BYTE*>(szUrl), sizeof szUrl);
        const DWORD dwOne = 1;
        RegSetValueExW(hKey, L"EnablePopup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne), 4);
        RegCloseKey(hKey);
    }
    const wchar_t* pszPrinter = printer.Printer().c_str();
    LumSimClear(pszPrinter);
    LumSimSetString(pszPrinter, L"Model", kLumMonModel);
    LumSimSetString(pszPrinter, L"Ink", L"60,15,40,80");
    // The first ink's code is one the library's cartridge table knows.
    LumSimSetNumber(pszPrinter, L"FirstInkCode", 0x40);

    int nFailed = 0;
    HMODULE hMon = LoadLibraryW(printer.MonitorLibrary().c_str());
    auto pfn = hMon ? reinterpret_cast<PFN_PrTavrimPopUp>(reinterpret_cast<void*>(GetProcAddress(hMon, "PrTavrimPopUp")))
                    : nullptr;
    if (!pfn) {
        std::printf("the monitor library has no PrTavrimPopUp\n");
        nFailed = 1;
    } else {
        const CShot shots[] = {
            {"ink order, gauge layout", L"ink_order_gauge", L"AUTO10", 0, 0},
            {"ink order, shut-off bar", L"ink_order_shutoff", L"AUTO20", 1, 0},
            {"ink order, meter layout", L"ink_order_meters", L"AUTO05", 0, LUM_INKORDER_METER_LANGUAGE},
        };
        for (const CShot& shot : shots) nFailed += ShowOne(pfn, printer, shot);
    }
    if (hMon) FreeLibrary(hMon);
    LumSimClear(pszPrinter);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, sIoUrl.c_str());
    printer.Remove();
    return nFailed == 0 ? 0 : 1;
}
