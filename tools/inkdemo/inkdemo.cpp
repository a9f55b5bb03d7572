// Ink-popup demo. Installs a printer whose driver offers ink ordering (an
// ink tank type, an ink-order program and its machine key with the popup
// switched on and a where-to-buy caption), lets the simulated printer run low
// on ink and opens its status window through the monitor library's own
// PrStartView. The window's ink-order decision starts the ink-order program,
// here a recorder: the demo prints the command line and the argument file it
// received, then, as the real program's dialog would, holds the dialog's
// mutex so that no further start follows, and saves a picture of the window
// with its where-to-buy button. Leaves nothing behind.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "monitor/monfixture.h"
#include "statuswindow/statusdlg_ids.h"
#include "standins/vuzid/lumsim.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

using PFN_PrStartView = int (*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, void*, DWORD);

constexpr wchar_t kBase[] = L"Lumen3 Ink Demo";
constexpr wchar_t kScratch[] = L"Software\\LumInkDemo";
constexpr wchar_t kInkOrderFile[] = L"Ink Programs\\lum inkorder.exe";

std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out += c == L'\n' ? '\n' : (c < 0x80 ? char(c) : '?');
    return out;
}

// The recorder writes to the real current user's registry; this process
// works in a scratch key, so the record is read through a handle opened
// before the switch.
struct CRecorderKey {
    HKEY hKey = nullptr;
    CRecorderKey() {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\NORVA\\LUM3Standin\\HostRec", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &hKey, nullptr);
    }
    ~CRecorderKey() {
        if (hKey) RegCloseKey(hKey);
    }
    DWORD Calls() const {
        DWORD dw = 0, cb = sizeof dw;
        RegQueryValueExW(hKey, L"Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(&dw), &cb);
        return dw;
    }
    // A text or the UTF-16 bytes of the argument file, up to their terminator.
    std::wstring Text(DWORD n, const wchar_t* pszName) const {
        HKEY hCall = nullptr;
        if (RegOpenKeyExW(hKey, std::to_wstring(n).c_str(), 0, KEY_READ, &hCall) != ERROR_SUCCESS) return {};
        DWORD cb = 0;
        std::wstring s;
        if (RegQueryValueExW(hCall, pszName, nullptr, nullptr, nullptr, &cb) == ERROR_SUCCESS && cb) {
            s.assign(cb / sizeof(wchar_t) + 1, L'\0');
            RegQueryValueExW(hCall, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(s.data()), &cb);
            s.resize(wcsnlen(s.c_str(), s.size()));
        }
        RegCloseKey(hCall);
        return s;
    }
};

struct CScratchRegistry {
    HKEY hUser = nullptr;
    CScratchRegistry() {
        RegCreateKeyExW(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hUser, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, hUser);
    }
    ~CScratchRegistry() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (hUser) RegCloseKey(hUser);
        RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    }
};

bool Shown(HWND hDlg, int nId) {
    HWND h = GetDlgItem(hDlg, nId);
    return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

}  // namespace

int main() {
    winharness::EndProcessOnCrash();
    std::printf("Ink popups of a simulated NORVA Lumen 3 printer running low on ink\n");
    CLumMonPrinter printer;
    CLumMonPrinterOptions options;
    options.sBase = kBase;
    const std::wstring sInstall = CPrinterFixture::InstallDirFor(CPrinterFixture::DefaultSpec(kBase).sDriverName);
    const std::wstring sInkOrder = sInstall + L"\\" + kInkOrderFile;
    options.driverValues = {{L"DepExe", sInkOrder}};
    options.sInkTankType = L"TANK1";
    options.installFiles = {
        CFixtureFile::Copy(kInkOrderFile, CPrinterFixture::ProgramDir() + L"\\inkorder_standin.exe")};
    if (!printer.Install(options)) {
        std::printf("could not install the demo printer\n");
        return 1;
    }
    const std::wstring sIoUrl = L"Software\\NORVA\\" + printer.Driver() + L" IO_URL";
    {
        HKEY hKey = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, sIoUrl.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                            nullptr) == ERROR_SUCCESS) {
            const DWORD dwOne = 1;
            RegSetValueExW(hKey, L"EnablePopup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne), 4);
            const wchar_t szCaption[] = L"Where to buy ink";
            RegSetValueExW(hKey, L"Custom_BtnWhereToBuy", 0, REG_SZ, reinterpret_cast<const BYTE*>(szCaption),
                           sizeof szCaption);
            RegCloseKey(hKey);
        }
    }
    int nResult = 0;
    {
        CRecorderKey recorder;
        CScratchRegistry scratch;
        const std::wstring sPrinter = printer.Printer();
        const wchar_t* pszPrinter = sPrinter.c_str();
        LumSimSetPrinter(pszPrinter, LumSimPrinter{L"inklow", L"local", L"LUMTEST", nullptr});
        HMODULE hMon = LoadLibraryW(LumMonLibraryName());
        auto pfnStart =
            hMon ? reinterpret_cast<PFN_PrStartView>(reinterpret_cast<void*>(GetProcAddress(hMon, "PrStartView")))
                 : nullptr;
        if (!pfnStart) {
            std::printf("the monitor library has no PrStartView\n");
            return 1;
        }
        const DWORD nBefore = recorder.Calls();
        HANDLE hDialogOpen = nullptr;
        constexpr lumtest::Ms kNextPollMs = 1500;
        CUiScript script(lumtest::WalkMs());
        script
            .Then([&](CUiScript& s) {
                if (!s.Dialog() || recorder.Calls() <= nBefore) return false;
                // From here on the ink-order dialog counts as on screen.
                HKEY hKey = nullptr;
                std::wstring sKeyPart;
                wchar_t szKey[512] = {};
                DWORD cb = sizeof szKey;
                // The per-printer key's last part names the dialog's mutex.
                if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\NORVA\\LUM3\\LUMData\\NVLTarget", 0, KEY_READ,
                                  &hKey) == ERROR_SUCCESS) {
                    for (DWORD i = 0; RegEnumKeyExW(hKey, i, szKey, &cb, nullptr, nullptr, nullptr, nullptr) ==
                                      ERROR_SUCCESS;
                         ++i, cb = sizeof szKey) {
                        sKeyPart = szKey;
                    }
                    RegCloseKey(hKey);
                }
                hDialogOpen = CreateMutexW(nullptr, FALSE, (L"/P " + sKeyPart + L"/M lum inkorder.exe").c_str());
                return true;
            })
            // A second start would follow within a poll or two: none may come.
            .Wait(lumtest::QuietMs())
            .Then([&](CUiScript& s) {
                HWND h = s.Dialog();
                if (!h || !Shown(h, IDC_BUTTON_INKORDER)) return false;
                const DWORD n = nBefore + 1;
                std::printf("1. the printer runs low on ink; the status window starts the ink-order program:\n");
                std::printf("   command line:  %s\n", Narrow(recorder.Text(n, L"CommandLine")).c_str());
                std::printf("   argument file: %s\n", Narrow(recorder.Text(n, L"ArgFileName")).c_str());
                const std::wstring sArgs = recorder.Text(n, L"ArgFile");
                std::printf("%s", Narrow(sArgs).c_str());
                DeleteFileW(recorder.Text(n, L"ArgFileName").c_str());
                std::printf("2. with the ink-order dialog on screen no further start follows (%lu start(s) in all)\n",
                            static_cast<unsigned long>(recorder.Calls() - nBefore));
                CPicture pic;
                if (CaptureWindow(h, pic)) {
                    const std::wstring sPath = SavePicture(pic, L"ink_order_status_popup");
                    std::printf("3. the window offers the driver's where-to-buy button\n   picture: %s\n",
                                Narrow(sPath).c_str());
                }
                return true;
            })
            .Then([pszPrinter](CUiScript&) {
                LumSimSetString(pszPrinter, L"Scenario", L"ready");
                return true;
            })
            // The window takes in the ready printer at its next read (once a second).
            .Wait(kNextPollMs)
            .Then([](CUiScript& s) {
                SendMessageW(s.Dialog(), WM_COMMAND, IDOK, 0);
                return true;
            });
        script.Start();
        const int nStart = pfnStart(2, pszPrinter, printer.Driver().c_str(), printer.Port(), printer.Model(),
                                    printer.Profile().c_str(), printer.ResourceLibrary().c_str(), nullptr, 0);
        DrainQuit();
        std::printf("PrStartView returned %d after the window closed\n", nStart);
        if (script.TimedOut()) {
            std::printf("the window did not show the ink popup in time\n");
            nResult = 1;
        }
        if (hDialogOpen) CloseHandle(hDialogOpen);
        LumSimClear(pszPrinter);
        FreeLibrary(hMon);
    }
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, sIoUrl.c_str());
    printer.Remove();
    return nResult;
}
