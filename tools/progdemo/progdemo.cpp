// Job-progress demo. Plays the status window: a job-progress follower watches
// a print job of the simulated printer, first through the progress library
// ("nvipgi10.dll"), then through the print-progress service over local RPC
// (lumprogsvc.exe, started here). The job is scripted: queued, printing page
// by page, paused and resumed by the "user", waiting for the user, finished.
// Every notice the follower posts is shown with what it reports. Leaves
// nothing behind.
#include <windows.h>

#include <cstdio>
#include <string>

#include "monitor/progressif.h"
#include "monitor/progressmeter.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "tests/waitbudget.h"

namespace {

constexpr wchar_t kScript[] = L"queued;queued;printing 1/4;printing 2/4;wait 0x4;printing 3/4;printing 4/4;done";
constexpr wchar_t kScratch[] = L"Software\\LumProgressDemo";

std::string Narrow(const wchar_t* psz) {
    std::string s;
    for (; psz && *psz; ++psz) s += *psz < 0x80 ? char(*psz) : '?';
    return s;
}

// Machine settings of this process go to a scratch key: the follower's debug
// switch (the simulated job is unknown to the spooler) touches nothing real.
struct CMachineScratch {
    HKEY hKey = nullptr;
    CMachineScratch() {
        RegCreateKeyExW(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
        const DWORD dwOne = 1;
        RegSetKeyValueW(hKey, L"Software\\Norva\\LUM3\\Debug", L"EnableProgress", REG_DWORD, &dwOne, 4);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, hKey);
    }
    ~CMachineScratch() {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (hKey) RegCloseKey(hKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    }
};

void EmfFacts(LPCWSTR, DWORD, CProgressTransportFacts& facts) {
    facts.sJobDataType = L"NT EMF 1.008";   // a job spooled as EMF to a shared printer
    facts.fHasEmfDespooling = true;
    facts.dwEmfDespooling = 1;
}

// Follows one job to its end; false when it did not end in time.
bool FollowJob(const wchar_t* pszPrinter, const wchar_t* pszSim, DWORD dwJob) {
    ProgSimNewJob(pszSim, dwJob, kScript);
    ProgSimSetText(pszSim, L"Document", L"Holiday photos.pdf");
    HWND hWnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    CProgressMeter meter;
    meter.Initialize(pszPrinter, L"LPT1:");
    meter.SetParam(1, reinterpret_cast<LONG_PTR>(hWnd));
    meter.AddPMJob(dwJob, 1);
    bool fPaused = false, fResumed = false;
    DWORD dwLastStatus = 0, dwLastDone = DWORD(-1);
    const ULONGLONG ullEnd = GetTickCount64() + lumtest::WalkMs();
    while (meter.GetPMJobCount() > 0 && GetTickCount64() < ullEnd) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_PROGRESSIF_WAIT) {
            DWORD dwReason = 0;
            meter.GetWaitReason(&dwReason);
            std::printf("  job %lu waits for the user (reason 0x%lx): the user answers\n",
                        static_cast<unsigned long>(msg.lParam), static_cast<unsigned long>(dwReason));
            meter.ClearWaitReason(dwReason);
        } else if (msg.message == WM_PROGRESSIF_STATUS) {
            ProgressData d{};
            meter.GetJobStatus(&d);
            if (d.dwJobStatus == dwLastStatus && d.adwProgress[0] == dwLastDone) continue;
            dwLastStatus = d.dwJobStatus;
            dwLastDone = d.adwProgress[0];
            const char* pszState = (d.dwJobStatus & 0x10) ? "paused" : (d.dwJobStatus & PROGSIM_PRINTING) ? "printing"
                                   : (d.dwJobStatus & PROGSIM_QUEUED)                                    ? "queued"
                                                                                                          : "done";
            std::printf("  job %lu \"%s\": %s, page %lu of %lu\n", static_cast<unsigned long>(d.dwJobId),
                        Narrow(d.szDocument).c_str(), pszState, static_cast<unsigned long>(d.adwProgress[0]),
                        static_cast<unsigned long>(d.adwProgress[1]));
            if (!fPaused && d.adwProgress[0] == 1) {
                std::printf("  the user presses Pause\n");
                meter.SetJobCommand(dwJob, NVM_COMMAND_PAUSE);
                fPaused = true;
            } else if (fPaused && !fResumed && (d.dwJobStatus & 0x10)) {
                std::printf("  the user presses Resume\n");
                meter.SetJobCommand(dwJob, NVM_COMMAND_RESUME);
                fResumed = true;
            }
        } else {
            DispatchMessageW(&msg);
        }
    }
    const bool fDone = meter.GetPMJobCount() == 0;
    meter.Destroy();
    if (fDone) std::printf("  job %lu finished and left the queue\n", static_cast<unsigned long>(dwJob));
    std::printf("  commands the printer received: %s\n", Narrow(ProgSimGetText(pszSim, L"Commands").c_str()).c_str());
    ProgSimClear(pszSim);
    DestroyWindow(hWnd);
    return fDone;
}

}  // namespace

int main() {
    ProgressMeterSetTickForTest(100);   // a job step every tenth of a second instead of every second
    CMachineScratch scratch;
    const std::wstring sSim = L"Lumen Demo " + std::to_wstring(GetCurrentProcessId());
    std::printf("== through the progress library\n");
    const bool fLibrary = FollowJob(sSim.c_str(), sSim.c_str(), 101);

    std::printf("== through the print-progress service (local RPC)\n");
    wchar_t szExe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    std::wstring sDir = szExe;
    sDir = sDir.substr(0, sDir.rfind(L'\\'));
    const std::wstring sSvc = sDir + L"\\lumprogsvc.exe", sReady = L"LumProgDemoReady", sStop = L"LumProgDemoStop";
    HANDLE hReady = CreateEventW(nullptr, TRUE, FALSE, sReady.c_str());
    HANDLE hStop = CreateEventW(nullptr, TRUE, FALSE, sStop.c_str());
    std::wstring sCmd = L"\"" + sSvc + L"\" /service NORVA_PM_RPCV2_01 /ready " + sReady + L" /stop " + sStop;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    bool fService = false;
    if (CreateProcessW(sSvc.c_str(), sCmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        const HANDLE ah[2] = {hReady, pi.hProcess};
        if (WaitForMultipleObjects(2, ah, FALSE, lumtest::WindowMs()) == WAIT_OBJECT_0) {
            ProgressSetTransportFactsForTest(EmfFacts);
            fService = FollowJob((L"\\\\.\\" + sSim).c_str(), sSim.c_str(), 102);
            ProgressSetTransportFactsForTest(nullptr);
        } else {
            std::printf("  the service did not start\n");
        }
        SetEvent(hStop);
        WaitForSingleObject(pi.hProcess, lumtest::WindowMs());
        CloseHandle(pi.hProcess);
    }
    CloseHandle(hReady);
    CloseHandle(hStop);
    std::printf("library: %s, service: %s\n", fLibrary ? "followed to the end" : "FAILED",
                fService ? "followed to the end" : "FAILED");
    return fLibrary && fService ? 0 : 1;
}
