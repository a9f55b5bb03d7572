// Benchmarks of status polling, run by hand under Wine (never a timed test):
//
//   poll_bench poll [polls]        one PrGetStatus poll against the simulated
//                                  printer answering from memory, next to bare
//                                  registry writes of the same size measured in
//                                  the same run (into an open key, and whole:
//                                  open + write + close); the goal is a poll of
//                                  at most three writes into an open key
//   poll_bench cpu [seconds]       process CPU time of the status window's
//                                  polling thread on an idle printer (goal
//                                  below 0.1 % of one core)
//   poll_bench cpu-window [seconds] the same with the whole status window
//                                  (PrStartView of the built monitor library,
//                                  when this build exports it; needs a display)
//   poll_bench cpu-idle [seconds]  the same process with nothing running (baseline)
//   poll_bench check               a few polls and a short thread run: the
//                                  benchmark still works (ctest runs this)
//
// Each mode installs its own fixture printer and removes it again.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "monitor/lumexports.h"
#include "monitor/monfixture.h"
#include "monitor/monrun.h"
#include "monitor/statusinfo.h"
#include "foundation/tracelog.h"
#include "monitor/statuschannel.h"
#include "monitor/threadtest_util.h"
#include "monitor/vuzidbase.h"
#include "monitor/windowmsgs.h"
#include "standins/vuzid/lumsim.h"
#include "tests/winharness/endoncrash.h"

namespace {

constexpr wchar_t kScratchKey[] = L"Software\\NORVA\\LUM3Bench";

double Now() {
    static const double s_dFreq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / s_dFreq;
}

// CPU seconds (user + kernel) the whole process has used.
double ProcessCpuSeconds() {
    FILETIME ftCreate, ftExit, ftKernel, ftUser;
    if (!GetProcessTimes(GetCurrentProcess(), &ftCreate, &ftExit, &ftKernel, &ftUser)) return -1;
    auto secs = [](const FILETIME& ft) {
        return double((ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 1e7;
    };
    return secs(ftKernel) + secs(ftUser);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class CBenchPrinter {
public:
    bool Install() {
        CLumMonPrinterOptions opt;
        opt.sBase = L"Lumen Poll Bench";
        if (!m_printer.Install(opt)) return false;
        LumSimPrinter sim;
        sim.pszScenario = L"ready";
        sim.pszKind = L"local";
        sim.pszModel = kLumMonModel;
        return LumSimSetPrinter(Printer(), sim);
    }
    ~CBenchPrinter() {
        LumSimClear(Printer());
        m_printer.Remove();
    }
    const wchar_t* Printer() const { return m_printer.Printer().c_str(); }
    CLumMonPrinter& Get() { return m_printer; }

private:
    CLumMonPrinter m_printer;
};

// ---------------------------------------------------------------- (a) one poll

int RunPoll(CBenchPrinter& printer, int nPolls, bool fReport) {
    CLumMonPrinter& p = printer.Get();
    if (PrMonitoringStart(nullptr, printer.Printer(), p.Driver().c_str(), p.Port(), p.Model(), nullptr, nullptr,
                          nullptr) != 0) {
        fprintf(stderr, "PrMonitoringStart failed\n");
        return 2;
    }
    DWORD dwChannel = 0;
    const int nChannel = PrGetChannel(&dwChannel);
    int nPopup = 0, nSound = 0, nPrinting = 0, nReal = 0, nSimple = 0;
    auto poll = [&] { return PrGetStatus(0, &nPopup, &nSound, &nPrinting, &nReal, &nSimple); };
    const int nFirst = poll();
    wchar_t szKey[kTargetPathUnits] = {};
    GetTargetPrnKey(printer.Printer(), FALSE, szKey, kTargetPathUnits);
    const DWORD cbStatus = CRegistryKey(HKEY_CURRENT_USER, szKey, FALSE, KEY_READ).GetStatusSize();
    if (nFirst != 1 || cbStatus == 0) {
        fprintf(stderr, "the poll failed: channel %d (0x%lX), status %d, %lu status bytes\n", nChannel,
                static_cast<unsigned long>(dwChannel), nFirst, static_cast<unsigned long>(cbStatus));
        PrMonitoringEnd();
        return 2;
    }

    CRegistryKey scratch(HKEY_CURRENT_USER, kScratchKey, TRUE, KEY_ALL_ACCESS);
    std::vector<BYTE> bytes(cbStatus, 0x5A);
    auto write = [&] {
        return RegSetValueExW(scratch.GetHandle(), L"Status", 0, REG_BINARY, bytes.data(), cbStatus) == ERROR_SUCCESS;
    };
    auto openWrite = [&] {
        CRegistryKey key(HKEY_CURRENT_USER, kScratchKey, FALSE, KEY_ALL_ACCESS);
        return RegSetValueExW(key.GetHandle(), L"Status", 0, REG_BINARY, bytes.data(), cbStatus) == ERROR_SUCCESS;
    };

    // Batches alternate so that a busy moment of a shared machine hits all three alike.
    constexpr int kBatches = 9;
    const int nPerBatch = std::max(1, nPolls / kBatches);
    std::vector<double> polls, writes, openWrites;
    int nBad = 0;
    for (int b = 0; b < kBatches; ++b) {
        double t0 = Now();
        for (int i = 0; i < nPerBatch; ++i) nBad += poll() != 1;
        polls.push_back((Now() - t0) / nPerBatch);
        t0 = Now();
        for (int i = 0; i < nPerBatch; ++i) nBad += !write();
        writes.push_back((Now() - t0) / nPerBatch);
        t0 = Now();
        for (int i = 0; i < nPerBatch; ++i) nBad += !openWrite();
        openWrites.push_back((Now() - t0) / nPerBatch);
    }
    // Where a poll's time goes: its steps one by one, each repeated alone.
    std::vector<BYTE> reply(cbStatus);
    CBaseInfo& info = BaseInfo();
    auto part = [&](const char* pszName, auto&& fn) {
        const int n = std::max(1, nPerBatch / 2);
        const double t0 = Now();
        for (int i = 0; i < n; ++i) fn();
        if (fReport) printf("  part %-34s %9.2f us\n", pszName, (Now() - t0) / n * 1e6);
    };
    if (fReport) printf("status poll, steps:\n");
    part("trace scope", [&] { CTraceLog log(L"PrGetStatus"); });
    part("library reference", [&] { CVuZid v; });
    part("two-call status read", [&] {
        CVuZid v;
        uint32_t cb = 0;
        v.NBGetStatus(LumMonitorBuffer()->m_hChannel, nullptr, &cb);
        cb = cbStatus;
        v.NBGetStatus(LumMonitorBuffer()->m_hChannel, reply.data(), &cb);
    });
    part("decoder (as a poll runs it)", [&] {
        CStatusInfo decoder;
        decoder.Initialize(nullptr, nullptr);
        delete decoder.CreateStatusObject(dwChannel, reply.data(), cbStatus, 0, FALSE, 0);
    });
    part("target key found by name (after a change)", [&] {
        wchar_t sz[kTargetPathUnits] = {};
        GetTargetPrnKey(info.PrinterName, FALSE, sz, kTargetPathUnits);
    });
    PrMonitoringEnd();
    scratch.Close();
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
    if (nBad) {
        fprintf(stderr, "%d calls failed during the run\n", nBad);
        return 2;
    }
    const double dPoll = Median(polls), dWrite = Median(writes), dOpenWrite = Median(openWrites);
    if (fReport) {
        printf("status poll (PrGetStatus, channel 0x%lX, %lu status bytes, library answering from memory)\n",
               static_cast<unsigned long>(dwChannel), static_cast<unsigned long>(cbStatus));
        printf("  %d batches of %d, medians:\n", kBatches, nPerBatch);
        printf("  one poll                         %9.2f us\n", dPoll * 1e6);
        printf("  one bare registry write          %9.2f us\n", dWrite * 1e6);
        printf("  one open + write + close         %9.2f us\n", dOpenWrite * 1e6);
        printf("  poll / bare write                %9.2f   (goal: at most 3)\n", dPoll / dWrite);
        printf("  poll / (open + write + close)    %9.2f\n", dPoll / dOpenWrite);
        printf("  goal met: %s\n", dPoll <= 3 * dWrite ? "yes" : "no");
    }
    return 0;
}

// ---------------------------------------------------------------- (b) CPU of an idle printer

// CPU time of the process. Wine reports process times in the kernel's 10 ms
// ticks: a minute's goal of 60 ms is six ticks, so take longer runs (the
// seconds argument) for a figure with fewer ticks of doubt.
struct CCpuMark {
    double dCpu = ProcessCpuSeconds();
    double dWall = Now();
};

void ReportCpu(const char* pszWhat, const CCpuMark& from, const CCpuMark& to) {
    const double dWall = to.dWall - from.dWall, dCpu = to.dCpu - from.dCpu;
    const double dPercent = dWall > 0 ? 100.0 * dCpu / dWall : 0;
    printf("%s: %.3f s CPU over %.1f s = %.4f %% of one core (goal: below 0.1 %%) -> %s\n", pszWhat, dCpu, dWall,
           dPercent, dPercent < 0.1 ? "met" : "NOT met");
}

int RunCpuThread(CBenchPrinter& printer, int nSeconds, bool fReport) {
    CLumMonPrinter& p = printer.Get();
    CTestMessageWindow window;
    CVuZidBase base;
    CDetailNbStatus status(VUZID_NAME_PRINTER, printer.Printer(), &base);
    if (!status.Initialize(printer.Printer(), p.Port(), p.Model(), printer.Printer()) ||
        !status.StartStatusThread(window.Get(), nullptr, nullptr)) {
        fprintf(stderr, "status thread not started\n");
        return 2;
    }
    // The first pass opens the channel and reads the device identifier; the idle state follows.
    CPosted first{};
    if (!window.Wait(WM_RESULT_NBSTATUS, first, lumtest::WindowMs()) || int(first.wParam) != 1) {
        fprintf(stderr, "no status from the thread\n");
        status.EndStatusThread(1);
        return 2;
    }
    const CCpuMark mark;
    const double dWall0 = mark.dWall;
    int nStatus = 1;   // the first report above
    // The measuring thread itself sleeps until a message comes, as a window's loop does.
    for (double dLeft = nSeconds; dLeft > 0; dLeft = nSeconds - (Now() - dWall0)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(dLeft * 1000) + 1, QS_ALLPOSTMESSAGE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_RESULT_NBSTATUS) ++nStatus;
    }
    const CCpuMark end;
    status.EndStatusThread(1);
    // What one status read of the thread costs, repeated here on this thread.
    auto threadCpu = [] {
        FILETIME a, b, k, u;
        GetThreadTimes(GetCurrentThread(), &a, &b, &k, &u);
        return double((ULONGLONG(k.dwHighDateTime) << 32 | k.dwLowDateTime) +
                      (ULONGLONG(u.dwHighDateTime) << 32 | u.dwLowDateTime)) / 1e7;
    };
    constexpr int kReads = 200;
    const double dRead0 = threadCpu(), dReadWall0 = Now();
    for (int i = 0; i < kReads; ++i) status.GetPrinterStatus();
    const double dReadCpu = (threadCpu() - dRead0) / kReads, dReadWall = (Now() - dReadWall0) / kReads;
    status.CloseChannel();
    if (nStatus == 0) {
        fprintf(stderr, "the thread stopped reporting\n");
        return 2;
    }
    if (fReport) {
        printf("polling status thread, idle local printer, %d status reports\n", nStatus);
        ReportCpu("process", mark, end);
        printf("one status read of the thread: %.1f us CPU of this thread, %.1f us wall\n", dReadCpu * 1e6,
               dReadWall * 1e6);
    }
    return 0;
}

// The same process with nothing running: what the platform itself costs.
int RunCpuIdle(int nSeconds) {
    const CCpuMark mark;
    Sleep(DWORD(nSeconds) * 1000);
    ReportCpu("process without a status thread (baseline)", mark, CCpuMark());
    return 0;
}

using PFN_PrStartView = int(LUMAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, void*, DWORD);

struct CFindDialog {
    DWORD dwThread;
    HWND hFound;
};
BOOL CALLBACK FindVisibleDialog(HWND hWnd, LPARAM lParam) {
    auto* p = reinterpret_cast<CFindDialog*>(lParam);
    wchar_t szClass[16] = {};
    GetClassNameW(hWnd, szClass, 16);
    if (IsWindowVisible(hWnd) && wcscmp(szClass, L"#32770") == 0) {
        p->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

// What wakes the window thread while it should be idle: every message it
// takes from its queue or is sent, counted by message, parameter and the
// window's control id, printed after the measurement.
struct CMessageKey {
    UINT uMsg;
    WPARAM wParam;
    int nControl;
    bool fSent;
    bool operator<(const CMessageKey& o) const noexcept {
        if (uMsg != o.uMsg) return uMsg < o.uMsg;
        if (fSent != o.fSent) return fSent < o.fSent;
        if (nControl != o.nControl) return nControl < o.nControl;
        return wParam < o.wParam;
    }
};
std::map<CMessageKey, int> g_census;
std::atomic<bool> g_fCounting{false};

void CountMessage(HWND hWnd, UINT uMsg, WPARAM wParam, bool fSent) {
    if (!g_fCounting.load()) return;
    // Timer and notification parameters tell the sources apart; other parameters would split one source.
    const bool fKeepParam = uMsg == WM_TIMER || uMsg == WM_COMMAND || uMsg >= WM_USER;
    ++g_census[CMessageKey{uMsg, fKeepParam ? wParam : 0, hWnd ? GetDlgCtrlID(hWnd) : -1, fSent}];
}
LRESULT CALLBACK CountPosted(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* p = reinterpret_cast<const MSG*>(lParam);
        CountMessage(p->hwnd, p->message, p->wParam, false);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
LRESULT CALLBACK CountSent(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HC_ACTION) {
        const CWPSTRUCT* p = reinterpret_cast<const CWPSTRUCT*>(lParam);
        CountMessage(p->hwnd, p->message, p->wParam, true);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void PrintCensus(int nSeconds) {
    printf("messages the window thread handled while idle (per minute):\n");
    for (const auto& [key, n] : g_census)
        printf("  %-6s msg 0x%04x wParam %-6llu control %-6d %8.1f\n", key.fSent ? "sent" : "posted", key.uMsg,
               static_cast<unsigned long long>(key.wParam), key.nControl, n * 60.0 / nSeconds);
}

int RunCpuWindow(CBenchPrinter& printer, int nSeconds) {
    CLumMonPrinter& p = printer.Get();
    CLibrary hMonitor(LoadLibraryW(p.MonitorLibrary().c_str()));
    const auto pfnStartView = hMonitor ? reinterpret_cast<PFN_PrStartView>(
                                             reinterpret_cast<void*>(GetProcAddress(hMonitor.Get(), "PrStartView")))
                                       : nullptr;
    if (!pfnStartView) {
        printf("PrStartView is not exported by this build of %ls: the window cannot be measured yet\n",
               LumMonLibraryName());
        return 3;
    }
    const std::wstring sPrinter = printer.Printer(), sDriver = p.Driver(), sProfile = p.Profile(),
                       sResource = p.ResourceLibrary();
    DWORD dwViewThread = 0;
    int nResult = -99;
    std::thread view([&] {
        dwViewThread = GetCurrentThreadId();
        nResult = pfnStartView(2, sPrinter.c_str(), sDriver.c_str(), p.Port(), p.Model(), sProfile.c_str(),
                               sResource.c_str(), nullptr, 0);
    });
    CFindDialog find{0, nullptr};
    const double dStart = Now();
    while (!find.hFound && Now() - dStart < 30) {
        Sleep(200);
        find.dwThread = dwViewThread;
        if (dwViewThread) EnumThreadWindows(dwViewThread, FindVisibleDialog, reinterpret_cast<LPARAM>(&find));
    }
    if (!find.hFound) {
        fprintf(stderr, "the status window did not open (PrStartView: %d)\n", nResult);
        view.join();
        return 2;
    }
    HHOOK hPosted = SetWindowsHookExW(WH_GETMESSAGE, CountPosted, nullptr, dwViewThread);
    HHOOK hSent = SetWindowsHookExW(WH_CALLWNDPROC, CountSent, nullptr, dwViewThread);
    Sleep(3000);   // the first passes and the window's own start-up are not the idle state
    const CCpuMark mark;
    g_fCounting.store(true);
    Sleep(DWORD(nSeconds) * 1000);
    g_fCounting.store(false);
    const CCpuMark end;
    if (hPosted) UnhookWindowsHookEx(hPosted);
    if (hSent) UnhookWindowsHookEx(hSent);
    PostMessageW(find.hFound, WM_CLOSE, 0, 0);
    view.join();
    printf("open status window (PrStartView, detail view), idle local printer; PrStartView returned %d\n", nResult);
    ReportCpu("process", mark, end);
    PrintCensus(nSeconds);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    winharness::EndProcessOnCrash();
    // Before anything loads the communication library: it reads this once.
    SetEnvironmentVariableW(L"LUMSIM_FROM_MEMORY", L"1");
    const std::wstring sMode = argc > 1 ? argv[1] : L"poll";
    const int nArg = argc > 2 ? _wtoi(argv[2]) : 0;
    if (sMode == L"cpu-idle") return RunCpuIdle(nArg > 0 ? nArg : 60);
    const bool fKnown = sMode == L"poll" || sMode == L"cpu" || sMode == L"cpu-window" || sMode == L"check";
    if (!fKnown) {
        fprintf(stderr, "usage: poll_bench [poll [polls] | cpu [seconds] | cpu-window [seconds] | cpu-idle [seconds] | check]\n");
        return 1;
    }
    CBenchPrinter printer;
    if (!printer.Install()) {
        fprintf(stderr, "fixture printer not installed\n");
        return 2;
    }
    if (sMode == L"poll") return RunPoll(printer, nArg > 0 ? nArg : 9000, true);
    if (sMode == L"cpu") return RunCpuThread(printer, nArg > 0 ? nArg : 60, true);
    if (sMode == L"cpu-window") return RunCpuWindow(printer, nArg > 0 ? nArg : 60);
    const int nPoll = RunPoll(printer, 18, false);
    return nPoll != 0 ? nPoll : RunCpuThread(printer, 2, false);
}
