// Set-up shared by the status window's job-control test programs (test code
// only, in no DLL): fast status polls and follower rounds, a ready local
// simulated printer with no job, and the follower's debug switch, without
// which it drops the simulated jobs that the spooler does not know (in the
// test prefix's machine key). All of it is undone at the end.
#pragma once
#include <windows.h>

#include "monitor/monfixture.h"
#include "monitor/progressmeter.h"
#include "monitor/statuschannel.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "standins/vuzid/lumsim.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailtest_env.h"

namespace detailtest {

class CJobRun {
public:
    CJobRun() {
        StatusThreadSetPassMsForTests(40);
        ProgressMeterSetTickForTest(50);
        LumMonSetPrinterOffline(Printer(), false);
        m_fOk = LumSimSetPrinter(Printer(), LumSimPrinter{L"ready", L"local", L"LUMTEST", nullptr});
        ProgSimClear(Printer());
        SetProgressDebug(true);
    }
    ~CJobRun() {
        SetProgressDebug(false);
        StatusThreadSetPassMsForTests(0);
        ProgressMeterSetTickForTest(0);
        LumMonSetPrinterOffline(Printer(), false);
        ProgSimClear(Printer());
    }
    CJobRun(const CJobRun&) = delete;
    CJobRun& operator=(const CJobRun&) = delete;
    bool IsOk() const noexcept { return m_fOk; }

private:
    static void SetProgressDebug(bool fOn) {
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Norva\\LUM3\\Debug", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h,
                            nullptr) != ERROR_SUCCESS)
            return;
        if (fOn) {
            const DWORD dw = 1;
            RegSetValueExW(h, L"EnableProgress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
        } else {
            RegDeleteValueW(h, L"EnableProgress");
        }
        RegCloseKey(h);
    }

    bool m_fOk = false;
};

// Reads "job display allowed" as the window asks itself for the progress
// update that ends a wait (source 2), before that update or the job follower
// can set it back; a later look would see their value instead. The first
// such update counts (a notice repeated during a wait runs the loop again).
struct CWaitEndSpy {
    static inline WNDPROC s_pfnOld = nullptr;
    static inline int s_nAllowed = -1;
    static LRESULT CALLBACK Proc(HWND h, UINT u, WPARAM w, LPARAM l) {
        CDetail* pDetail = LumRunningDetail();
        if (u == WM_PROGRESSIF_STATUS && w == 2 && pDetail && s_nAllowed == -1) s_nAllowed = pDetail->m_fJobDisplayAllowed;
        return CallWindowProcW(s_pfnOld, h, u, w, l);
    }
    static void Attach(HWND h) {
        s_nAllowed = -1;
        s_pfnOld = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    static void Detach(HWND h) { SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_pfnOld)); }
};

}  // namespace detailtest
