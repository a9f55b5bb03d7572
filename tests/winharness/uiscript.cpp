// Dialog watch and the timer script that drives windows during a call.
#include "tests/winharness/winharness.h"

#include <algorithm>
#include <memory>

namespace winharness {
namespace {

thread_local CDialogWatch* t_pWatch = nullptr;   // the innermost watch of the thread
thread_local CUiScript* t_pScript = nullptr;

bool IsDialogClass(HWND hWnd) noexcept {
    wchar_t sz[16] = {};
    return GetClassNameW(hWnd, sz, 16) > 0 && wcscmp(sz, L"#32770") == 0;
}

}  // namespace

// ------------------------------------------------------------ watch

CDialogWatch::CDialogWatch() {
    m_pOuter = t_pWatch;
    t_pWatch = this;
    // The outermost watch owns the thread's hook; it reports to every watch.
    if (!m_pOuter) m_hHook = SetWindowsHookExW(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
}

CDialogWatch::~CDialogWatch() {
    if (m_hHook) UnhookWindowsHookEx(m_hHook);
    if (t_pWatch == this) t_pWatch = m_pOuter;
}

LRESULT CALLBACK CDialogWatch::HookProc(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HCBT_CREATEWND && t_pWatch) {
        const HWND hWnd = reinterpret_cast<HWND>(wParam);
        // Every watch of the thread sees the dialog (an outer run's too).
        if (IsDialogClass(hWnd))
            for (CDialogWatch* p = t_pWatch; p; p = p->m_pOuter) p->m_created.push_back(hWnd);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

HWND CDialogWatch::Latest() const noexcept {
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
        if (IsWindow(*it)) return *it;
    return nullptr;
}

// ------------------------------------------------------------ script

CUiScript::CUiScript(lumtest::Ms nLimitMs, CPeriod period) : m_uPeriod(period.uMs), m_nLimit(nLimitMs) {}

CUiScript::~CUiScript() {
    StopTimer();
    if (t_pScript == this) t_pScript = m_pOuter;
    // A loop re-posts the quit it ended on for the loop around it; with no
    // run around this one it would end the next test's first dialog.
    if (m_fQuitPosted && !m_pOuter) DrainQuit();
}

CUiScript& CUiScript::Then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

CUiScript& CUiScript::Wait(lumtest::Ms nMs) {
    // The start is kept apart from its "taken" mark: a start made odd to
    // stand for "taken" could lie one tick ahead of the clock, and the
    // unsigned difference would then end the wait at once.
    struct CStart {
        bool fTaken = false;
        DWORD dwTick = 0;
    };
    auto pStart = std::make_shared<CStart>();
    return Then([pStart, nMs](CUiScript&) {
        if (!pStart->fTaken) {
            pStart->fTaken = true;
            pStart->dwTick = GetTickCount();
        }
        return GetTickCount() - pStart->dwTick >= nMs;
    });
}

void CUiScript::Start() {
    m_pOuter = t_pScript;
    t_pScript = this;
    m_dwStart = GetTickCount();
    m_uTimer = SetTimer(nullptr, 0, m_uPeriod, TimerProc);
}

void CALLBACK CUiScript::TimerProc(HWND, UINT, UINT_PTR uId, DWORD) {
    // Each script's timer drives that script, whichever runs innermost.
    for (CUiScript* p = t_pScript; p; p = p->m_pOuter)
        if (p->m_uTimer == uId) return p->Tick();
}

void CUiScript::Tick() {
    // A step that opens a nested loop (a dialog of its own) gets ticks from
    // inside it; they must not re-enter the step that is still running.
    if (m_fInStep) return;
    ++m_nTicks;
    const bool fLate = GetTickCount() - m_dwStart > m_nLimit;
    if (!Finished()) {
        if (fLate) {
            m_fTimedOut = true;
            m_nNext = m_steps.size();
            // A popup menu's own loop would outlive the dialogs: it goes first.
            EndMenu();
            for (HWND h : m_watch.Created())
                if (IsWindow(h)) EndDialog(h, kTimedOut);
            PostQuit();
            StopTimer();
            return;
        }
        m_fInStep = true;
        const bool fDone = m_steps[m_nNext](*this);
        m_fInStep = false;
        if (fDone) ++m_nNext;
        if (Finished()) {
            // The windows the script drove must go by themselves now; the
            // script keeps watching them until its limit.
            for (HWND h : m_watch.Created())
                if (IsWindow(h)) m_outliving.push_back(h);
        }
        return;
    }
    WatchOutliving(fLate);
}

void CUiScript::WatchOutliving(bool fLate) {
    m_outliving.erase(std::remove_if(m_outliving.begin(), m_outliving.end(), [](HWND h) { return !IsWindow(h); }),
                      m_outliving.end());
    if (m_outliving.empty()) return StopTimer();
    if (!fLate) return;
    if (!m_fTimedOut) {
        // A window that outlives its script is a failed expectation, never a
        // hang: it is asked to close the way a user would first ...
        m_fTimedOut = true;
        for (HWND h : m_outliving) PostMessageW(h, WM_CLOSE, 0, 0);
        return;
    }
    // ... and ended as a dialog when it refuses.
    for (HWND h : m_outliving) EndDialog(h, kTimedOut);
    m_outliving.clear();
    PostQuit();
    StopTimer();
}

void CUiScript::PostQuit() noexcept {
    PostQuitMessage(kTimedOut);
    // The quit ends the enclosing runs' loops too; the outermost takes it back.
    for (CUiScript* p = this; p; p = p->m_pOuter) p->m_fQuitPosted = true;
}

void CUiScript::StopTimer() noexcept {
    if (m_uTimer) KillTimer(nullptr, m_uTimer);
    m_uTimer = 0;
}

void DrainQuit() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
}

void Click(HWND hDlg, int nControlId) {
    if (HWND h = GetDlgItem(hDlg, nControlId)) SendMessageW(h, BM_CLICK, 0, 0);
}

}  // namespace winharness
