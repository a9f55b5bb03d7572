// Monitoring demo. Plays the printer driver: installs a printer whose driver
// package names lummon as its monitor library, loads that library by path,
// and runs a monitoring run while the simulated printer walks through a day
// of situations. For every poll it shows what the driver learns (status
// numbers, popup and sound) and what the user would read (the status text
// and ink levels the library stored for the status window). Then it removes
// the printer again. Runs in a few seconds and leaves nothing behind.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "foundation/handles.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "foundation/targetkey.h"
#include "monitor/lumexports.h"
#include "monitor/monfixture.h"
#include "monitor/statusinfo.h"
#include "standins/vuzid/lumsim.h"

namespace {

// One scripted moment of the run: each poll sets the simulator's scenario, and its ink levels if
// given, before asking the library for status.
struct CStep {
    const wchar_t* pszScenario;   // simulated printer's situation
    const char* pszCaption;       // what happens at the printer
    const wchar_t* pszInk;        // levels, or null for the situation's own
};

// The steps run in this order, one poll each. A null ink string leaves the simulator's Ink value
// as the step before set it, so the cable-pulled poll keeps the jam step's levels. The last step
// raises the third ink back to 100.
const CStep kSteps[] = {
    {L"ready", "printer switched on", L"80,75,70,65"},
    {L"printing", "a document is printing", L"78,73,68,62"},
    {L"inklow", "one cartridge runs low", L"76,71,9,60"},
    {L"nopaper", "the paper tray is empty", L"76,71,8,60"},
    {L"jam", "a sheet jams", L"75,70,8,59"},
    {L"liberror", "the printer's cable is pulled", nullptr},
    {L"ready", "cable back in, jam cleared", L"75,70,100,59"},
};

// Casting through void* turns the FARPROC into the typed pointer. A missing export comes back
// null, which Run checks before any call.
template <class TFn>
TFn Entry(HMODULE h, const char* pszName) {
    return reinterpret_cast<TFn>(reinterpret_cast<void*>(GetProcAddress(h, pszName)));
}

// Makes wide text printable as ASCII. CR is dropped, LF becomes a space, anything at or above 0x80
// becomes '?', and trailing spaces are trimmed; a null pointer gives "". Example: L"Paper out\r\n"
// becomes "Paper out " and then "Paper out".
std::string Narrow(LPCWSTR psz) {
    std::string s;
    for (; psz && *psz; ++psz) {
        if (*psz == L'\r') continue;
        s += (*psz == L'\n') ? ' ' : (*psz < 0x80 ? char(*psz) : '?');
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Formats up to LUM_STATUS_MAX_INKS levels as name and value pairs. Values 0..100 are percentages,
// LUM_INK_LEVEL_NA prints "n/a" and any other value above 100 prints "check". Example: count 2
// with levels {80, 9} gives "BK 80%, C 9%".
std::string InkText(const StatusBuff& sb) {
    static const char* const kNames[] = {"BK", "C", "M", "Y", "LC", "LM", "GY", "LK", "O", "G"};
    std::string s;
    const int n = sb.byInkCount < LUM_STATUS_MAX_INKS ? sb.byInkCount : LUM_STATUS_MAX_INKS;
    for (int i = 0; i < n; ++i) {
        char sz[24];
        const uint8_t b = sb.byInkLevel[i];
        if (b <= 100)
            std::snprintf(sz, sizeof sz, "%s %u%%", kNames[i], unsigned(b));
        else
            std::snprintf(sz, sizeof sz, "%s %s", kNames[i], b == LUM_INK_LEVEL_NA ? "n/a" : "check");
        if (!s.empty()) s += ", ";
        s += sz;
    }
    // A zero ink count leaves the string empty, which is reported as "not known".
    return s.empty() ? "not known" : s;
}

// What the status window would show: the bytes the library stored for the
// printer, or, after a communication failure, the state it recorded.
void ShowStoredStatus(const std::wstring& sPrinter) {
    wchar_t szKey[kTargetPathUnits] = {};
    // When no registry path can be built for the printer, nothing is printed for this poll.
    if (GetTargetPrnKey(sPrinter.c_str(), FALSE, szKey, kTargetPathUnits) != 0) return;
    CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_READ);
    // A missing ComStatus reads as 2, so without a stored value the forced-status branch is taken.
    const DWORD dwComStatus = key.QueryDWORD(L"ComStatus", 2);
    DWORD cb = 0;
    const auto pb = key.ReadStatus(&cb);
    CStatusInfo decoder;
    std::unique_ptr<CPrinterStatus> pStatus;
    // The stored bytes are decoded only when ComStatus is 1 and the read returned data, using the
    // channel the library stored with them.
    if (dwComStatus == 1 && pb) {
        pStatus.reset(decoder.CreateStatusObject(key.QueryDWORD(L"Channel", 0), pb.get(), cb, 0, FALSE, 0));
    } else {
        // ComStatus 5, 4 and any other value each select a different forced status, decoded with
        // no bytes on the local channel.
        const int nForced = dwComStatus == 5 ? 59 : dwComStatus == 4 ? 22 : 21;
        pStatus.reset(decoder.CreateStatusObject(VUZID_CHANNEL_LOCAL, nullptr, 0, nForced, FALSE, 0));
    }
    if (!pStatus) return;
    CRefString strOutline, strText;
    pStatus->LoadOutlineString(strOutline);
    pStatus->LoadStatusString(strText);
    std::printf("        status window: %s - %s\n", Narrow(strOutline).c_str(), Narrow(strText).c_str());
    StatusBuff sb{};
    // Ink levels come only from decoded status bytes. A forced status has none to show.
    if (dwComStatus == 1 && pStatus->GetStatusBuffer(sb))
        std::printf("        ink levels:    %s\n", InkText(sb).c_str());
    else
        std::printf("        ink levels:    not known while the printer does not answer\n");
}

int Run() {
    // Unbuffered output makes each line appear at once, even if the run stops early.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("NORVA Lumen 3 monitoring demo: the driver's monitoring run against a simulated printer\n\n");
    CLumMonPrinter printer;
    CLumMonPrinterOptions options;
    options.sBase = L"Lumen3 Demo Printer";
    if (!printer.Install(options)) {
        std::printf("could not install the demo printer\n");
        return 1;
    }
    int nExit = 0;
    {
        // Settings and simulated printers live in a private part of the
        // registry that goes away with the demo.
        CLumSimSandbox sandbox;
        if (!sandbox.IsValid()) return 1;
        const std::wstring& sPrinter = printer.Printer();
        std::printf("printer \"%s\" installed (driver \"%s\", port %s)\n", Narrow(sPrinter.c_str()).c_str(),
                    Narrow(printer.Driver().c_str()).c_str(), Narrow(printer.Port()).c_str());
        // The simulated printer gets its starting state before the monitor library is loaded.
        LumSimSetPrinter(sPrinter.c_str(), LumSimPrinter{L"ready", L"local", L"LUMTEST", nullptr});

        CLibrary hRes(LoadLibraryExW(printer.ResourceLibrary().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        // The resource module is registered before the monitor library loads. It is unset at the
        // end of the block, before hLib and then hRes are freed in reverse declaration order.
        SetLumResourceModule(hRes.Get());
        CLibrary hLib(LoadLibraryW(printer.MonitorLibrary().c_str()));
        if (!hLib) {
            std::printf("could not load %s\n", Narrow(printer.MonitorLibrary().c_str()).c_str());
            return 1;
        }
        std::printf("monitor library loaded from the driver package: %s\n\n",
                    Narrow(printer.MonitorLibrary().c_str()).c_str());
        const auto pfnStart = Entry<PFN_PrMonitoringStart>(hLib.Get(), "PrMonitoringStart");
        const auto pfnChannel = Entry<PFN_PrGetChannel>(hLib.Get(), "PrGetChannel");
        const auto pfnModel = Entry<PFN_PrCheckModelID>(hLib.Get(), "PrCheckModelID");
        const auto pfnTimer = Entry<PFN_PrGetTimerValue>(hLib.Get(), "PrGetTimerValue");
        const auto pfnStatus = Entry<PFN_PrGetStatus>(hLib.Get(), "PrGetStatus");
        const auto pfnEnd = Entry<PFN_PrMonitoringEnd>(hLib.Get(), "PrMonitoringEnd");
        if (!pfnStart || !pfnChannel || !pfnModel || !pfnTimer || !pfnStatus || !pfnEnd) {
            std::printf("the monitor library lacks an export\n");
            return 1;
        }

        // The last three arguments are passed as null.
        const int nStart = pfnStart(nullptr, sPrinter.c_str(), printer.Driver().c_str(), printer.Port(),
                                    printer.Model(), nullptr, nullptr, nullptr);
        std::printf("PrMonitoringStart  -> %d (%s)\n", nStart, nStart == 0 ? "monitoring run started" : "failed");
        DWORD dwChannel = 0;
        // The channel obtained here is passed on to PrGetTimerValue.
        const int nChannel = pfnChannel(&dwChannel);
        std::printf("PrGetChannel       -> %d, status channel %#lx\n", nChannel, static_cast<unsigned long>(dwChannel));
        const int nModel = pfnModel();
        std::printf("PrCheckModelID     -> %d (%s)\n", nModel,
                    nModel == 1 ? "the printer is the model the driver expects"
                                : nModel == 2 ? "a different model" : "undecided");
        int nNetwork = 0;
        const int nPeriod = pfnTimer(dwChannel, &nNetwork);
        std::printf("PrGetTimerValue    -> %d (poll period of a %s printer; the demo polls at once)\n\n", nPeriod,
                    nNetwork ? "network" : "local");
        // A failed start or channel lookup marks the exit code but does not skip the polls, so
        // every step is still shown.
        if (nStart != 0 || nChannel != 0) nExit = 1;

        int nPoll = 0;
        for (const CStep& step : kSteps) {
            LumSimSetString(sPrinter.c_str(), L"Scenario", step.pszScenario);
            if (step.pszInk) LumSimSetString(sPrinter.c_str(), L"Ink", step.pszInk);
            // Only the printing scenario gets a progress value and a job id.
            if (!wcscmp(step.pszScenario, L"printing")) {
                LumSimSetNumber(sPrinter.c_str(), L"Progress", 40);
                LumSimSetNumber(sPrinter.c_str(), L"JobId", 17);
            }
            int nPopup = 0, nSound = 0, nPrinting = 0, nReal = 0, nSimple = 0;
            // The five outputs are zeroed first, so an output the library does not set prints as 0
            // or "no".
            const int nResult = pfnStatus(1, &nPopup, &nSound, &nPrinting, &nReal, &nSimple);
            std::printf("poll %d: %s\n", ++nPoll, step.pszCaption);
            std::printf("        PrGetStatus -> %d: real status %d, simple status %d, %s\n", nResult, nReal,
                        nSimple, nPrinting == 2 ? "printing" : nPrinting == 1 ? "not printing" : "no status");
            std::printf("        driver shows a popup: %s, plays a sound: %s\n", nPopup ? "yes" : "no",
                        nSound ? "yes" : "no");
            ShowStoredStatus(sPrinter);
            // Any poll result other than 1 makes the demo exit with 1.
            if (nResult != 1) nExit = 1;
            Sleep(50);   // a short poll period; the real one is the driver's timer
        }
        const int nEnd = pfnEnd();
        std::printf("\nPrMonitoringEnd    -> %d (run ended, communication library released)\n", nEnd);
        if (nEnd != 0) nExit = 1;
        SetLumResourceModule(nullptr);
    }
    // The printer is removed only after the sandbox block has closed.
    printer.Remove();
    std::printf("printer removed\n");
    return nExit;
}

}  // namespace

// Any exception thrown from Run prints "demo failed" and exits with 1.
int main() {
    try {
        return Run();
    } catch (...) {
        std::printf("demo failed\n");
        return 1;
    }
}
