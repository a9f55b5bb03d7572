// The print-time chip check: a job of the simulated progress interface waits
// for the cartridge check while the simulated printer reports its chips; the
// wait dialog runs the checks, shows the warning of the country's design,
// and keeps the day of a confirmed warning. Results as a table.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/chipwarning.h"
#include "dialogs/vrexcheck.h"
#include "dialogs/vrexwait.h"
#include "foundation/handles.h"
#include "foundation/resmodule.h"
#include "foundation/targetkey.h"
#include "monitor/globalinfo.h"
#include "monitor/progressmeter.h"
#include "monitor/progresstest_util.h"
#include "monitor/vuzidbase.h"
#include "monitor/windowmsgs.h"
#include "standins/progress/progsim.h"
#include "standins/vuzid/lumsim.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// The job id the simulated progress interface creates; a posted wait notice carries it as its
// lParam, and the partner test checks for exactly this value.
constexpr DWORD kJob = 77;

// Creates the key if needed and writes a REG_SZ value whose byte count includes the terminating
// null: "2009,1,5" is 8 characters, so 9 units or 18 bytes. False when either call fails.
bool SetText(HKEY hRoot, LPCWSTR pszKey, LPCWSTR pszValue, LPCWSTR pszText) {
    CRegKey hKey;
    if (RegCreateKeyExW(hRoot, pszKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, hKey.Put(), nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(hKey.Get(), pszValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                          DWORD((wcslen(pszText) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::wstring GetText(HKEY hRoot, LPCWSTR pszKey, LPCWSTR pszValue) {
    wchar_t sz[128] = {};
    // 254 of the 256 bytes are offered, so a value of up to 126 characters plus its null fits and
    // the last unit stays zero. A longer, missing or non-string value fails the call and reads as
    // "(none)", the marker the tables compare against.
    DWORD cb = sizeof(sz) - sizeof(wchar_t);
    if (RegGetValueW(hRoot, pszKey, pszValue, RRF_RT_REG_SZ, nullptr, sz, &cb) != ERROR_SUCCESS) return L"(none)";
    return sz;
}

// Which design a warning window is: its first text names it.
int DesignOf(HWND hDlg) {
    wchar_t sz[256] = {};
    GetDlgItemTextW(hDlg, IDC_VREX_TEXT1, sz, 256);
    const std::wstring s = sz;
    // rfind with position 0 is a starts-with test. The texts are tested first; only a text
    // matching neither prefix falls through to the buy-button test, which tells design 3 from
    // design 2.
    if (s.rfind(L"The installed", 0) == 0) return 0;
    if (s.rfind(L"A cartridge without", 0) == 0) return 1;
    if (GetDlgItem(hDlg, IDC_VREX_HOWTOBUY)) return 3;
    return 2;
}

// The warning window open now, if any.
HWND OpenWarning(const CUiScript& s) {
    // Walks every window the script saw created and takes the first one that still exists, is
    // visible and has the OK control; windows without that control do not count as a warning.
    for (HWND h : s.Watch().Created())
        if (IsWindow(h) && IsWindowVisible(h) && GetDlgItem(h, IDC_VREX_OK)) return h;
    return nullptr;
}

class VrexWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every later step works inside the progress sandbox, so a failed sandbox stops the test
        // before anything is written.
        ASSERT_TRUE(m_sandbox.IsOk());
        m_hRes.Reset(LoadLibraryW(L"lumres.dll"));
        ASSERT_TRUE(m_hRes.IsValid());
        // The current dialog and string modules are saved before both are pointed at lumres.dll,
        // so TearDown can put them back.
        m_hDialogBefore = LumDialogModule();
        m_hStringBefore = GetLumResourceModule();
        LumSetDialogModule(m_hRes.Get());
        SetLumResourceModule(m_hRes.Get());
        // Pauses are set to 0 for the test and back to 1 in TearDown; the meter's test tick is
        // likewise set to 20 here and cleared to 0 there.
        VrexCheckSetPausesForTests(0);
        ProgressMeterSetTickForTest(20);
        m_sPrinter = ProgressTestName(L"Chip");
        wchar_t szDir[MAX_PATH];
        GetTempPathW(MAX_PATH, szDir);
        // The profile sits in the temp folder under the printer's name; each case writes its
        // [VREX] MKIWT switch there, and TearDown deletes it.
        m_sProfile = std::wstring(szDir) + m_sPrinter + L".prf";
        wchar_t szPath[kTargetPathUnits] = {};
        // AddTargetPrnKey returns 0 on success and fills szPath with the printer's per-user key
        // path; VrexLastCheck is read and written under that path in HKEY_CURRENT_USER.
        ASSERT_EQ(AddTargetPrnKey(m_sPrinter.c_str(), FALSE, szPath, kTargetPathUnits), 0);
        m_sTarget = szPath;
        // The machine debug date makes today 5 Jan 2009 for every test, so a stored 2009,0001,0001
        // is 4 days back and 2008,0012,0027 is 9.
        ASSERT_TRUE(SetText(HKEY_LOCAL_MACHINE, LUM_VREX_DEBUG_KEY, LUM_VREX_DEBUG_DATE, L"2009,1,5"));
    }
    void TearDown() override {
        // The meter is destroyed before the pointer is dropped, and only when StartWaitingJob made
        // one.
        if (m_pMeter) m_pMeter->Destroy();
        m_pMeter.reset();
        ProgressMeterSetTickForTest(0);
        VrexCheckSetPausesForTests(1);
        LumSetDialogModule(m_hDialogBefore);
        SetLumResourceModule(m_hStringBefore);
        DeleteFileW(m_sProfile.c_str());
    }

    // A job that waits for the cartridge check (wait flag 1), followed with
    // the notice window; true once the follower holds the wait.
    bool StartWaitingJob() {
        // Order matters: the job must exist and be printing, with wait flag 0x1, before the meter
        // starts following the printer and adds the job.
        if (!ProgSimNewJob(m_sPrinter.c_str(), kJob)) return false;
        ProgSimSetText(m_sPrinter.c_str(), L"State", L"printing");
        ProgSimSetNumber(m_sPrinter.c_str(), L"Wait", 0x1);
        m_pMeter = std::make_unique<CProgressMeter>();
        if (m_pMeter->Initialize(m_sPrinter.c_str(), L"LPT1:") != 1) return false;
        // Parameter 1 is the notice window's handle. The tests later check that GetParam returns
        // this handle again after a warning has held the notices.
        m_pMeter->SetParam(1, reinterpret_cast<LONG_PTR>(m_notice.Handle()));
        if (!m_pMeter->AddPMJob(kJob, 1)) return false;
        // Success needs both a WM_PROGRESSIF_WAIT within the window budget and a wait reason on
        // the meter; DoModal's wait is only present when both hold.
        return m_notice.PumpUntil([&] { return m_notice.Count(WM_PROGRESSIF_WAIT) > 0; }, lumtest::WindowMs()) &&
               m_pMeter->GetWaitReason(nullptr);
    }

    // The simulated printer is cleared first, so nothing from the previous case survives. A value
    // starting with '#' becomes a number via _wtoi on the rest, so "#16" sets 16; any other value
    // is set as a string.
    void SetPrinter(const std::vector<std::pair<const wchar_t*, std::wstring>>& settings, const wchar_t* pszInk) {
        LumSimClear(m_sPrinter.c_str());
        LumSimPrinter p;
        p.pszInk = pszInk;
        ASSERT_TRUE(LumSimSetPrinter(m_sPrinter.c_str(), p));
        for (const auto& s : settings) {
            if (!s.second.empty() && s.second[0] == L'#') {
                ASSERT_TRUE(LumSimSetNumber(m_sPrinter.c_str(), s.first, _wtoi(s.second.c_str() + 1)));
            } else {
                ASSERT_TRUE(LumSimSetString(m_sPrinter.c_str(), s.first, s.second.c_str()));
            }
        }
    }

    struct CRun {
        // DoModal always overwrites this; -5 is not one of its results.
        int nResult = -5;
        int nDesign = -1;              // the warning shown, -1 none
        bool fNoticeWasWarning = false;
        bool fTimedOut = false;
    };
    // Runs the wait dialog; the script answers a warning with nAnswer
    // (a control, or 0 to post a job-progress wait to it instead).
    CRun Run(int nAnswer, HWND hPartner = nullptr) {
        CRun run;
        // A fresh communication wrapper for each run, passed explicitly so the dialog does not use
        // the process-wide one.
        CVuZidBase base;
        CVrexWaitDialog dlg(&base);
        dlg.m_hPartner = hPartner;
        // The step returns false until a warning is open; once it has seen one it records the
        // design, then answers it and returns true.
        CUiScript script(lumtest::WalkMs());   // the wait dialog, then the warning
        script.Then([&](CUiScript& s) {
            HWND h = OpenWarning(s);
            if (!h) return false;
            run.nDesign = DesignOf(h);
            // Taken while the warning is open: true only when the meter's notices go to the
            // warning at that moment.
            run.fNoticeWasWarning = m_pMeter && m_pMeter->GetParam() == h;
            if (nAnswer)
                Click(h, nAnswer);
            else
                PostMessageW(h, WM_PROGRESSIF_WAIT, 0, LPARAM(kJob));
            return true;
        });
        script.Start();
        // Blocks in the dialog's loop while the script acts on its windows; the result is 1, 2 or
        // 16.
        run.nResult = dlg.DoModal(m_sPrinter.c_str(), m_sProfile.c_str(), m_pMeter.get());
        run.fTimedOut = script.TimedOut();
        return run;
    }

    CProgressSandbox m_sandbox{true};
    CLibrary m_hRes;
    HMODULE m_hDialogBefore = nullptr, m_hStringBefore = nullptr;
    std::wstring m_sPrinter, m_sProfile, m_sTarget;
    CNoticeWindow m_notice;
    std::unique_ptr<CProgressMeter> m_pMeter;
};

struct WaitCase {
    const char* pszWhat;
    std::vector<std::pair<const wchar_t*, std::wstring>> printer;   // "#n" for a number
    const wchar_t* pszInk;
    // Written as "1" or "0" to the profile's [VREX] MKIWT before the run.
    bool fSwitch;              // the profile's MKIWT
    const wchar_t* pszNation;  // Debug_Nation, null: none
    const wchar_t* pszStored;  // VrexLastCheck before, null: none
    int nAnswer;               // the warning's button
    // The DoModal result expected: 1 go on, 2 cancelled, 16 check dropped.
    int nResult;
    int nDesign;               // -1: no warning
    const wchar_t* pszStoredAfter;
};

// A confirmed warning stores today with zero-padded month and day, so 5 Jan 2009 reads back as
// "2009,0001,0005". Cancel stores nothing. When the check is not due, the stored day stays
// unchanged.
const WaitCase kWaitCases[] = {
    {"switch off, status flags a logo error, OK", {{L"LogoWord", L"#1"}, {L"RcWord", L"#3"}}, nullptr, false,
     nullptr, nullptr, IDC_VREX_OK, 1, 0, L"2009,0001,0005"},
    {"switch off, status flags a logo error, Cancel", {{L"LogoWord", L"#1"}, {L"RcWord", L"#3"}}, nullptr, false,
     nullptr, nullptr, IDCANCEL, 2, 0, L"(none)"},
    {"switch off, RC 0 counts as 3", {{L"LogoWord", L"#1"}, {L"RcWord", L"#0"}}, nullptr, false, nullptr, nullptr,
     IDC_VREX_OK, 1, 0, L"2009,0001,0005"},
    {"switch off, status LOGO 2: no error", {{L"LogoWord", L"#2"}, {L"RcWord", L"#3"}}, nullptr, false, nullptr,
     nullptr, IDC_VREX_OK, 1, -1, L"(none)"},
    {"switch off, LOGO without an RC code", {{L"LogoWord", L"#1"}}, nullptr, false, nullptr, nullptr, IDC_VREX_OK,
     16, -1, L"(none)"},
    {"switch off, genuine chip", {{L"ChipState", L"genuine"}}, nullptr, false, nullptr, nullptr, IDC_VREX_OK, 16, -1,
     L"(none)"},   // no status LOGO and no RC code: nothing to go on
    {"three inks", {{L"LogoWord", L"#1"}, {L"RcWord", L"#3"}}, L"80,70,60", false, nullptr, nullptr, IDC_VREX_OK, 16,
     -1, L"(none)"},
    {"switch on, country 12 (by RC), RC 0x10", {{L"LogoWord", L"#1"}, {L"RcWord", L"#16"}}, nullptr, true, L"12",
     nullptr, IDC_VREX_OK, 16, -1, L"(none)"},
    {"switch on, weekly, confirmed 4 days ago", {{L"LogoWord", L"#1"}, {L"RcWord", L"#16"}}, nullptr, true, L"11",
     L"2009,0001,0001", IDC_VREX_OK, 16, -1, L"2009,0001,0001"},
    {"switch on, weekly, confirmed 9 days ago", {{L"LogoWord", L"#1"}, {L"RcWord", L"#16"}}, nullptr, true, L"11",
     L"2008,0012,0027", IDC_VREX_OK, 1, 2, L"2009,0001,0005"},
    {"switch on, daily, confirmed today", {{L"LogoWord", L"#1"}, {L"RcWord", L"#16"}}, nullptr, true, L"122",
     L"2009,0001,0005", IDC_VREX_OK, 16, -1, L"2009,0001,0005"},
    {"switch on, country 45, Cancel", {{L"LogoWord", L"#1"}, {L"RcWord", L"#3"}}, nullptr, true, L"45", nullptr,
     IDCANCEL, 2, 3, L"(none)"},
    {"switch on, country 244 (by RC), no RC code", {{L"ChipState", L"nongenuine"}}, nullptr, true, L"244", nullptr,
     IDC_VREX_OK, 16, -1, L"(none)"},
    {"switch on, country 104 (always), non-genuine chip", {{L"ChipState", L"nongenuine"}}, nullptr, true, L"104",
     nullptr, IDC_VREX_OK, 1, 1, L"2009,0001,0005"},
    {"switch on, country 104 (always), genuine chip", {{L"ChipState", L"genuine"}}, nullptr, true, L"104", nullptr,
     IDC_VREX_OK, 1, -1, L"(none)"},
    {"switch on, no country: by the RC code", {{L"LogoWord", L"#1"}, {L"RcWord", L"#3"}}, nullptr, true, nullptr,
     nullptr, IDC_VREX_OK, 1, 0, L"2009,0001,0005"},
};

TEST_F(VrexWaitTest, ResultsOfEachCase) {
    // One waiting job serves every case; each case only resets the printer, the profile switch,
    // the country and the stored day.
    ASSERT_TRUE(StartWaitingJob());
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.pszWhat);
        SetPrinter(c.printer, c.pszInk);
        WritePrivateProfileStringW(L"VREX", L"MKIWT", c.fSwitch ? L"1" : L"0", m_sProfile.c_str());
        // The country and the stored day are deleted before each case so a value from the previous
        // case cannot carry over when this case gives none.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, LUM_VREX_DEBUG_KEY, L"Debug_Nation");
        if (c.pszNation) {
            ASSERT_TRUE(SetText(HKEY_CURRENT_USER, LUM_VREX_DEBUG_KEY, L"Debug_Nation", c.pszNation));
        }
        RegDeleteKeyValueW(HKEY_CURRENT_USER, m_sTarget.c_str(), LUM_VREX_LASTCHECK);
        if (c.pszStored) {
            ASSERT_TRUE(SetText(HKEY_CURRENT_USER, m_sTarget.c_str(), LUM_VREX_LASTCHECK, c.pszStored));
        }

        // Runs the dialog and answers any warning with this case's button.
        const CRun run = Run(c.nAnswer);
        EXPECT_FALSE(run.fTimedOut);
        EXPECT_EQ(run.nResult, c.nResult);
        EXPECT_EQ(run.nDesign, c.nDesign);
        if (c.nDesign != -1) {
            EXPECT_TRUE(run.fNoticeWasWarning);   // the warning took the follower's notices
        }
        EXPECT_EQ(m_pMeter->GetParam(), m_notice.Handle());         // and gave them back
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, m_sTarget.c_str(), LUM_VREX_LASTCHECK), c.pszStoredAfter);
    }
}

TEST_F(VrexWaitTest, JobWaitDuringTheWarningGoesToTheStatusWindow) {
    ASSERT_TRUE(StartWaitingJob());
    SetPrinter({{L"LogoWord", L"#1"}, {L"RcWord", L"#3"}}, nullptr);
    CNoticeWindow partner;
    // Answer 0 posts a job wait notice to the warning instead of clicking it; with a partner set,
    // the notice must reach the partner and the run ends with 16, design 0 and no stored day.
    const CRun run = Run(0, partner.Handle());
    EXPECT_FALSE(run.fTimedOut);
    EXPECT_EQ(run.nResult, 16);
    EXPECT_EQ(run.nDesign, 0);
    EXPECT_TRUE(partner.PumpUntil([&] { return partner.Count(WM_PROGRESSIF_WAIT) > 0; }, lumtest::QuickMs()));
    ASSERT_FALSE(partner.Notices().empty());
    EXPECT_EQ(partner.Notices().back().lParam, LPARAM(kJob));
    EXPECT_EQ(m_pMeter->GetParam(), m_notice.Handle());
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, m_sTarget.c_str(), LUM_VREX_LASTCHECK), L"(none)");
}

TEST_F(VrexWaitTest, DroppedWithoutFollowerPrinterOrWait) {
    SetPrinter({{L"LogoWord", L"#1"}, {L"RcWord", L"#3"}}, nullptr);
    CVrexWaitDialog noFollower;
    // Three ways to drop the check with 16: no meter at all, an empty printer name, and a meter
    // that follows nothing and so has no wait reason.
    EXPECT_EQ(noFollower.DoModal(m_sPrinter.c_str(), m_sProfile.c_str(), nullptr), 16);
    CProgressMeter idle;   // follows nothing: no wait reason
    CVrexWaitDialog noPrinter;
    EXPECT_EQ(noPrinter.DoModal(L"", m_sProfile.c_str(), &idle), 16);
    CVrexWaitDialog noWait;
    CUiScript script(lumtest::WindowMs());   // ends a warning wrongly shown
    bool fWarning = false;
    // Assigns and returns in one step, so the step ends as soon as a warning appears, and fWarning
    // records that it did.
    script.Then([&](CUiScript& s) { return fWarning = OpenWarning(s) != nullptr; });
    script.Start();
    EXPECT_EQ(noWait.DoModal(m_sPrinter.c_str(), m_sProfile.c_str(), &idle), 16);
    EXPECT_FALSE(fWarning);
}

TEST_F(VrexWaitTest, DebugDateBecomesToday) {
    CProgressMeter idle;
    const struct {
        const wchar_t* pszDebug;
        int nYear, nMonth, nDay;   // 0: the system's date
    } cases[] = {
        {L"2009,1,5", 2009, 1, 5},
        {L"2009,0001,0005", 2009, 1, 5},
        {L"2012,12,31", 2012, 12, 31},
        {L"2009,13,5", 0, 0, 0},    // no such month
        {L"garbage", 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetText(HKEY_LOCAL_MACHINE, LUM_VREX_DEBUG_KEY, LUM_VREX_DEBUG_DATE, c.pszDebug));
        CVrexWaitDialog dlg;
        // The dialog ends at once because the idle meter has no wait; the checks below still
        // expect m_today to be filled on this path.
        dlg.DoModal(m_sPrinter.c_str(), m_sProfile.c_str(), &idle);   // ends at once: no wait
        SYSTEMTIME st{};
        // GetSystemTime gives the UTC date, the expected fallback when the debug text has a bad
        // month or is not a date at all.
        GetSystemTime(&st);
        EXPECT_EQ(dlg.m_today.wYear, c.nYear ? c.nYear : st.wYear) << c.pszDebug;
        EXPECT_EQ(dlg.m_today.wMonth, c.nMonth ? c.nMonth : st.wMonth) << c.pszDebug;
        EXPECT_EQ(dlg.m_today.wDay, c.nDay ? c.nDay : st.wDay) << c.pszDebug;
    }
}

}  // namespace
