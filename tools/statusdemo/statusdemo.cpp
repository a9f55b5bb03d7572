// Status-window demo. Installs a printer whose status comes from the
// simulated printer, opens its status window through the monitor library's
// own PrStartView export, and walks the printer through ready, a print job
// with its progress, ink low, a paper jam and ready again. For each state it
// prints what the window shows (dialog type, title, status text) and saves a
// picture of the window. Leaves nothing behind.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "monitor/monfixture.h"
#include "standins/progress/progsim.h"
#include "statuswindow/statusdlg_ids.h"
#include "monitor/windowmsgs.h"
#include "standins/vuzid/lumsim.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

using PFN_PrStartView = int (*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, void*, DWORD);

constexpr wchar_t kScratch[] = L"Software\\LumStatusDemo";
constexpr DWORD kJobId = 42;

// One printed line: a window text's line breaks become blanks.
std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) {
        if (c == L'\r') continue;
        out += c == L'\n' ? ' ' : c < 0x80 ? char(c) : '?';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::wstring Text(HWND hWnd, int nId = 0) {
    wchar_t sz[512] = {};
    if (nId)
        GetDlgItemTextW(hWnd, nId, sz, 512);
    else
        GetWindowTextW(hWnd, sz, 512);
    return sz;
}

bool Shown(HWND hDlg, int nId) {
    HWND h = GetDlgItem(hDlg, nId);
    return h && (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The user's registry of this process goes to a scratch key. The simulated
// job is unknown to the spooler: the follower's machine-wide debug switch
// keeps it, set for the run and removed again when it was not there before.
struct CScratchRegistry {
    HKEY hUser = nullptr;
    bool fDebugSet = false;
    CScratchRegistry() {
        HKEY hDebug = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Norva\\LUM3\\Debug", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &hDebug, nullptr) == ERROR_SUCCESS) {
            if (RegQueryValueExW(hDebug, L"EnableProgress", nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                const DWORD dwOne = 1;
                fDebugSet = RegSetValueExW(hDebug, L"EnableProgress", 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>(&dwOne), 4) == ERROR_SUCCESS;
            }
            RegCloseKey(hDebug);
        }
        RegCreateKeyExW(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hUser, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, hUser);
    }
    ~CScratchRegistry() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (hUser) RegCloseKey(hUser);
        RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
        if (fDebugSet) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Norva\\LUM3\\Debug", L"EnableProgress");
    }
};

struct CState {
    const char* pszName;
    std::function<void(HWND)> enter;
    std::function<bool(HWND)> shows;   // true once the window shows the state
};

}  // namespace

int main() {
    winharness::EndProcessOnCrash();
    std::printf("Status window of a simulated NORVA Lumen 3 printer\n");
    CLumMonPrinter printer;
    CLumMonPrinterOptions options;
    options.sBase = L"Lumen3 Status Demo";
    if (!printer.Install(options)) {
        std::printf("could not install the demo printer\n");
        return 1;
    }
    int nResult = 0;
    {
        CScratchRegistry scratch;
        const std::wstring sPrinter = printer.Printer();
        const wchar_t* pszPrinter = sPrinter.c_str();
        LumSimSetPrinter(pszPrinter, LumSimPrinter{L"ready", L"local", L"LUMTEST", nullptr});
        HMODULE hMon = LoadLibraryW(LumMonLibraryName());
        auto pfnStart = hMon ? reinterpret_cast<PFN_PrStartView>(reinterpret_cast<void*>(GetProcAddress(hMon, "PrStartView"))) : nullptr;
        if (!pfnStart) {
            std::printf("the monitor library has no PrStartView\n");
            return 1;
        }
        auto scenario = [pszPrinter](const wchar_t* psz) {
            return [pszPrinter, psz](HWND) { LumSimSetString(pszPrinter, L"Scenario", psz); };
        };
        auto statusIs = [](const wchar_t* pszWord) {
            return [pszWord](HWND h) {
                const std::wstring s = Text(h, IDC_STATUS_TEXT) + L" " + Text(h, IDC_STATUS_OUTLINE);
                return Shown(h, IDC_STATUS_TEXT) && s.find(pszWord) != std::wstring::npos;
            };
        };
        std::vector<CState> states = {
            {"ready", scenario(L"ready"), statusIs(L"")},
            {"printing", [pszPrinter, scenario](HWND h) {
                 scenario(L"printing")(h);
                 ProgSimNewJob(pszPrinter, kJobId);
                 ProgSimSetText(pszPrinter, L"Document", L"Holiday photos.pdf");
                 ProgSimSetText(pszPrinter, L"State", L"printing");
                 ProgSimSetNumber(pszPrinter, L"Done", 2);
                 ProgSimSetNumber(pszPrinter, L"Total", 5);
                 ProgSimSetNumber(pszPrinter, L"Sheets", 2);
                 ProgSimSetNumber(pszPrinter, L"SheetsTotal", 5);
                 // The driver's request: follow the job, with its progress shown.
                 SendMessageW(h, WM_USERADDJOB, 1, kJobId);
             },
             [](HWND h) { return Shown(h, IDC_PROGRESS_BAR) && !Text(h, IDC_PROGRESS_DOCUMENT).empty(); }},
            {"ink low", [pszPrinter, scenario](HWND h) {
                 ProgSimSetText(pszPrinter, L"State", L"done");
                 scenario(L"inklow")(h);
             },
             [](HWND h) { return Shown(h, IDC_STATUS_TEXT) && !Shown(h, IDC_PROGRESS_BAR); }},
            {"paper jam", scenario(L"jam"), statusIs(L"jam")},
            {"ready again", scenario(L"ready"), [](HWND h) {
                 return Shown(h, IDC_STATUS_TEXT) && Text(h, IDC_STATUS_TEXT).find(L"jam") == std::wstring::npos;
             }},
        };
        // Each state: enter it, wait until the window shows it, let it paint, take its picture.
        // After a state is entered the window keeps the last one until its
        // status thread reads again (once a second): only then can "shows" tell.
        constexpr lumtest::Ms kNextPollMs = 1500;
        CUiScript script(2 * lumtest::WalkMs());
        for (size_t i = 0; i < states.size(); ++i) {
            CState* pState = &states[i];
            const size_t nIndex = i + 1;
            script.Then([pState](CUiScript& s) {
                      if (!s.Dialog()) return false;
                      pState->enter(s.Dialog());
                      return true;
                  })
                .Wait(kNextPollMs)
                .Then([pState](CUiScript& s) {
                    HWND h = s.Dialog();
                    return h && pState->shows(h);
                })
                .Wait(lumtest::kPictureSettleMs)
                .Then([pState, nIndex](CUiScript& s) {
                    HWND h = s.Dialog();
                    const char* pszType = !IsWindowVisible(h)           ? "hidden progress (4)"
                                          : Shown(h, IDC_PROGRESS_BAR) ? "progress (3)"
                                                                        : "detail or popup (1/2)";
                    std::printf("%zu. %s\n   window: %s\n   title:  %s\n", nIndex, pState->pszName, pszType,
                                Narrow(Text(h)).c_str());
                    if (Shown(h, IDC_STATUS_TEXT))
                        std::printf("   status: %s - %s\n", Narrow(Text(h, IDC_STATUS_OUTLINE)).c_str(),
                                    Narrow(Text(h, IDC_STATUS_TEXT)).c_str());
                    if (Shown(h, IDC_PROGRESS_BAR))
                        std::printf("   job:    %s, %s\n", Narrow(Text(h, IDC_PROGRESS_DOCUMENT)).c_str(),
                                    Narrow(Text(h, IDC_PROGRESS_PAGES)).c_str());
                    CPicture pic;
                    if (CaptureWindow(h, pic)) {
                        std::string sName = "status_" + std::to_string(nIndex) + "_" + pState->pszName;
                        for (char& c : sName)
                            if (c == ' ') c = '_';
                        const std::wstring sPath = SavePicture(pic, std::wstring(sName.begin(), sName.end()));
                        std::printf("   picture: %s\n", Narrow(sPath).c_str());
                    }
                    return true;
                });
        }
        script.Then([](CUiScript& s) {
            // The first button closes the window of a printer that needs nothing.
            SendMessageW(s.Dialog(), WM_COMMAND, IDOK, 0);
            return true;
        });
        script.Start();
        const int nStart = pfnStart(2, pszPrinter, printer.Driver().c_str(), printer.Port(), printer.Model(),
                                    printer.Profile().c_str(), printer.ResourceLibrary().c_str(), nullptr, 0);
        DrainQuit();
        std::printf("PrStartView returned %d after the window closed\n", nStart);
        if (script.TimedOut()) {
            std::printf("the window did not reach every state in time\n");
            nResult = 1;
        }
        ProgSimClear(pszPrinter);
        LumSimClear(pszPrinter);
        FreeLibrary(hMon);
    }
    printer.Remove();
    return nResult;
}
