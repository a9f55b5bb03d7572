// The window test harness (test programs and the demo only; nothing here
// ships in a deliverable): real windows under Xvfb, a watch that finds the
// dialogs a call opens, a timer script that drives them while the call runs,
// in-process capture to a picture with pixel probes and PNG output, a
// recorder in front of the user-interface calls (sounds, message boxes,
// shell, help), and a counter of the GDI objects a module makes.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/waitbudget.h"

namespace winharness {

// ------------------------------------------------------------ pictures

// 32-bit pixels, top row first, 0x00RRGGBB.
class CPicture {
public:
    int Width() const noexcept { return m_cx; }
    int Height() const noexcept { return m_cy; }
    bool IsEmpty() const noexcept { return m_px.empty(); }
    // COLORREF of a pixel (0xBBGGRR like RGB()); CLR_INVALID outside the picture.
    COLORREF At(int x, int y) const noexcept;
    // Pixels of the colour inside [left, right) x [top, bottom).
    int Count(const RECT& rc, COLORREF cr) const noexcept;
    // The part [left, right) x [top, bottom) as a new picture.
    CPicture Crop(const RECT& rc) const;
    // Writes a PNG through WIC; false on any failure.
    bool SavePng(const std::wstring& sPath) const;

    void Assign(int cx, int cy, std::vector<uint32_t> px) { m_cx = cx; m_cy = cy; m_px = std::move(px); }
    const std::vector<uint32_t>& Pixels() const noexcept { return m_px; }

private:
    int m_cx = 0, m_cy = 0;
    std::vector<uint32_t> m_px;
};

// Paints the window and its children now, then copies what it shows
// (frame included unless fClientOnly) from inside the process. A window
// that is not shown has nothing to copy (false).
bool CaptureWindow(HWND hWnd, CPicture& pic, bool fClientOnly = false);
// A child control's rectangle in the coordinates of its top-level window's
// capture (whole window) or client capture.
RECT ChildRectIn(HWND hTop, HWND hChild, bool fClientOnly = false);

// The folder where tests and the demo put their pictures: the environment
// variable LUM_PICTURE_DIR, else "pictures" beside the program; created.
std::wstring PictureDir();
// Saves a picture as <PictureDir>\<name>.png; the path, or empty on failure.
std::wstring SavePicture(const CPicture& pic, const std::wstring& sName);

// ------------------------------------------------------------ dialogs

// Records every dialog window ("#32770") created on this thread while it lives.
class CDialogWatch {
public:
    CDialogWatch();
    ~CDialogWatch();
    CDialogWatch(const CDialogWatch&) = delete;
    CDialogWatch& operator=(const CDialogWatch&) = delete;

    const std::vector<HWND>& Created() const noexcept { return m_created; }
    // The most recent dialog that still exists; null when none.
    HWND Latest() const noexcept;

private:
    static LRESULT CALLBACK HookProc(int nCode, WPARAM wParam, LPARAM lParam);
    HHOOK m_hHook = nullptr;
    CDialogWatch* m_pOuter = nullptr;   // the watch of an enclosing run
    std::vector<HWND> m_created;
};

// Steps run one after another from a thread timer, inside whatever message
// loop the thread is in (a dialog's own loop or the platform's modal one).
// A step returns true when it is done. After the time limit an open popup
// menu is closed, every dialog still open is ended with kTimedOut and a quit
// message with that code is posted, so a test never hangs on a window; the
// outermost script takes that quit back when it goes, so that it cannot end
// the next run's loops at once (every later dialog of the program). When
// the steps are done, the windows that were open then must end by themselves
// within the limit; one that outlives it gets WM_CLOSE, then (refused) the
// same end, and the script counts as timed out.
class CUiScript {
public:
    static constexpr int kTimedOut = -77;
    using Step = std::function<bool(CUiScript&)>;
    // The timer's period, where a script needs another than the usual one.
    struct CPeriod {
        UINT uMs;
    };

    // The limit is a budget of tests/waitbudget.h.
    explicit CUiScript(lumtest::Ms nLimitMs = lumtest::WindowMs(), CPeriod period = {lumtest::kTickMs});
    ~CUiScript();
    CUiScript(const CUiScript&) = delete;
    CUiScript& operator=(const CUiScript&) = delete;

    CUiScript& Then(Step step);
    // A step that waits until ms have passed since it began: a time the
    // system defines, or a quiet watch (lumtest::QuietMs), never a budget.
    CUiScript& Wait(lumtest::Ms nMs);
    void Start();

    bool Finished() const noexcept { return m_nNext >= m_steps.size(); }
    bool TimedOut() const noexcept { return m_fTimedOut; }
    HWND Dialog() const noexcept { return m_watch.Latest(); }
    const CDialogWatch& Watch() const noexcept { return m_watch; }
    int Ticks() const noexcept { return m_nTicks; }

private:
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
    void Tick();
    void WatchOutliving(bool fLate);
    void StopTimer() noexcept;
    void PostQuit() noexcept;

    CDialogWatch m_watch;
    std::vector<HWND> m_outliving;   // windows still open when the last step was done
    std::vector<Step> m_steps;
    size_t m_nNext = 0;
    UINT m_uPeriod;
    lumtest::Ms m_nLimit;
    DWORD m_dwStart = 0;
    UINT_PTR m_uTimer = 0;
    bool m_fTimedOut = false;
    bool m_fInStep = false;
    bool m_fQuitPosted = false;   // by this script or one run inside it
    int m_nTicks = 0;
    CUiScript* m_pOuter = nullptr;   // the script of an enclosing run
};

// Takes a WM_QUIT left in this thread's queue (after a timed-out script).
void DrainQuit();

// Ends a modeless dialog of ours the way its own button would: clicks a
// control (BM_CLICK, as a user would).
void Click(HWND hDlg, int nControlId);

// ------------------------------------------------------------ user-interface calls

struct CRecordedCall {
    std::wstring sCall;     // "PlaySound", "MessageBox", "ShellExecute", "HtmlHelp", "WinHelp"
    std::wstring sText1;    // sound name or "#<id>", box text, verb, help file
    std::wstring sText2;    // box caption, file
    std::wstring sText3;    // parameters
    uintptr_t nValue1 = 0;  // flags, box type, show command, help command
    uintptr_t nValue2 = 0;  // module, help data
    HWND hWnd = nullptr;
};

// Puts recorders in front of the user-interface calls while it lives; the
// real calls come back afterwards. Message boxes answer nMessageBoxAnswer.
class CUiCallRecorder {
public:
    CUiCallRecorder();
    ~CUiCallRecorder();
    CUiCallRecorder(const CUiCallRecorder&) = delete;
    CUiCallRecorder& operator=(const CUiCallRecorder&) = delete;

    const std::vector<CRecordedCall>& Calls() const noexcept { return m_calls; }
    std::vector<CRecordedCall> CallsOf(const std::wstring& sCall) const;
    void Clear() { m_calls.clear(); }

    int nMessageBoxAnswer = IDOK;
    BOOL bPlaySoundResult = TRUE;

    static CUiCallRecorder* Active() noexcept;
    void Record(CRecordedCall call) { m_calls.push_back(std::move(call)); }

private:
    std::vector<CRecordedCall> m_calls;
};

// ------------------------------------------------------------ GDI objects

// Counts the GDI objects that one module makes and has not deleted, by
// putting counters in front of its imports of the creating and deleting
// functions of gdi32 (Wine's GetGuiResources answers 0 for every process).
class CGdiObjectCounter {
public:
    explicit CGdiObjectCounter(HMODULE hModule = GetModuleHandleW(nullptr));
    ~CGdiObjectCounter();
    CGdiObjectCounter(const CGdiObjectCounter&) = delete;
    CGdiObjectCounter& operator=(const CGdiObjectCounter&) = delete;

    // Objects made through the counted imports and not yet deleted.
    long Live() const noexcept;
    // Imports that were found and counted (0 means nothing is watched).
    int Hooked() const noexcept { return static_cast<int>(m_patches.size()); }

private:
    struct CPatch { void** ppSlot; void* pOriginal; };
    std::vector<CPatch> m_patches;
};

}  // namespace winharness
