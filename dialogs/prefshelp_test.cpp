// Help of the monitoring preferences: every help request of the dialog is
// recorded in front of the help engines, with the file, the command, the
// topic address or context and the window it belongs to.
#include <gtest/gtest.h>
#include <windows.h>

#include <htmlhelp.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/prefs_testutil.h"
#include "dialogs/prefs_ids.h"

using namespace winharness;
using namespace prefstest;

namespace {

// Marks an expected call whose data must be a help context table, which Check walks instead of
// comparing values; kTable - 1 marks the window-type record, compared apart.
constexpr ULONG_PTR kTable = ~ULONG_PTR(0);   // the data is the help context table

// One expected help call; nData is compared as a plain value unless it equals kTable.
struct CExpected {
    const wchar_t* pszCall;   // "HtmlHelp" or "WinHelp"
    UINT uCommand;
    std::wstring sText;       // help file or topic address
    ULONG_PTR nData;          // context, 0, or kTable
    int nOwner;               // control the call belongs to; 0 the dialog
};

struct CHelpCase {
    const char* pszWhat;
    std::function<void(HWND)> act;
    std::vector<CExpected> expected;
};

std::wstring HelpPath(const wchar_t* pszFile) {
    // The profile's file under the driver's install folder.
    std::wstring s = CPrinterFixture::InstallDirFor(F::Driver()) + L"\\" + pszFile;
    return s;
}

std::wstring Topic(const std::wstring& sFile, unsigned nContext) {
    wchar_t sz[16];
    _snwprintf(sz, 16, L"%04X", nContext);
    return sFile + L"::HTML\\0X" + sz + L".htm>LumHH_Context";
}

// The default mouse position of HelpOn, so IsOnButton finds the point on the control itself.
POINT CentreOf(HWND hWnd) {
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// WM_HELP as the platform sends it for a control.
void HelpOn(HWND hDlg, int nId, POINT ptMouse) {
    // OnHelpInfo reads only hItemHandle, for the context, and MousePos, for the button test.
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    hi.iCtrlId = nId;
    hi.hItemHandle = GetDlgItem(hDlg, nId);
    hi.MousePos = ptMouse;
    SendMessageW(hDlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
}
void HelpOn(HWND hDlg, int nId) { HelpOn(hDlg, nId, CentreOf(GetDlgItem(hDlg, nId))); }

// Compares the calls after the engine's start with the expected ones.
void Check(HWND hDlg, const std::vector<CRecordedCall>& calls, const std::vector<CExpected>& expected, UINT uFirstId) {
    // A count mismatch stops this case before either list is indexed past its end.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        const CRecordedCall& c = calls[i];
        const CExpected& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.sCall, e.pszCall);
        EXPECT_EQ(c.nValue1, e.uCommand);
        EXPECT_EQ(c.sText1, e.sText);
        // An nOwner of 0 stands for the dialog window itself.
        EXPECT_EQ(c.hWnd, e.nOwner ? GetDlgItem(hDlg, e.nOwner) : hDlg);
        if (e.nData != kTable) {
            EXPECT_EQ(c.nValue2, e.nData);
            continue;
        }
        // The table: pairs of control and context, ended by a zero control.
        const auto* p = reinterpret_cast<const DWORD*>(c.nValue2);
        ASSERT_NE(p, nullptr);
        // Both tables open with their dialog template and 0x3000, so the first id tells the plain
        // table from the ink-shop one.
        EXPECT_EQ(p[0], uFirstId);
        EXPECT_EQ(p[1], 0x3000u);
        bool fList = false;
        for (; p[0]; p += 2)
            if (p[0] == IDC_PREFS_LIST) fList = p[1] == 0x3005;
        EXPECT_TRUE(fList);
    }
}

// Runs the cases in one dialog; the calls each case caused are compared
// (the window-type settings of the ".chm" cases are compared apart).
void RunCases(const std::vector<CHelpCase>& cases, UINT uFirstId) {
    // The recorder captures the replaceable help calls for the whole run; each case clears it
    // first so only its own calls are compared.
    CUiCallRecorder rec;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        for (const CHelpCase& c : cases) {
            SCOPED_TRACE(c.pszWhat);
            rec.Clear();
            c.act(h);
            Check(h, rec.Calls(), c.expected, uFirstId);
        }
        // Cleared before Cancel, so the record afterwards holds only the calls made while closing.
        rec.Clear();
        Click(h, IDCANCEL);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 1);
    // The engine's use ends with the window.
    const auto ends = rec.CallsOf(L"HtmlHelp");
    ASSERT_FALSE(ends.empty());
    // InitHtmlHelp starts the engine whatever the file, so even a .hlp run ends with
    // HH_UNINITIALIZE as its last HtmlHelp call.
    EXPECT_EQ(ends.back().nValue1, UINT(HH_UNINITIALIZE));
}

TEST_F(CPrefsTest, HtmlHelpTopicsOfTheControlsAndTheButtons) {
    const std::wstring sChm = HelpPath(L"lumhelp.chm");
    // Every HTML Help F1 registers the window type before anything else, since OnHelpInfo calls
    // SetHelpWinType before looking up the context.
    const CExpected setType{L"HtmlHelp", HH_SET_WIN_TYPE, sChm, kTable, 0};
    auto withType = [&](CExpected e) {
        CExpected t = setType;
        t.nData = 0;
        return std::vector<CExpected>{t, e};
    };
    // The Cancel case puts the mouse at (0, 0), expected to lie outside every button, so after the
    // registration neither a topic nor a popup follows; Cancel is no listed control.
    std::vector<CHelpCase> cases = {
        {"Help button: the dialog's own topic", [](HWND h) { Click(h, IDC_PREFS_HELP); },
         {{L"HtmlHelp", HH_SET_WIN_TYPE, sChm, 0, 0}, {L"HtmlHelp", HH_HELP_CONTEXT, sChm, 0x3000, 0}}},
        {"F1 on the notification list", [](HWND h) { HelpOn(h, IDC_PREFS_LIST); },
         withType({L"HtmlHelp", HH_DISPLAY_TOPIC, Topic(sChm, 0x3005), 0, IDC_PREFS_LIST})},
        {"F1 on the defaults button", [](HWND h) { HelpOn(h, IDC_PREFS_DEFAULTS); },
         withType({L"HtmlHelp", HH_DISPLAY_TOPIC, Topic(sChm, 0x3005), 0, IDC_PREFS_DEFAULTS})},
        {"F1 on the tray check box", [](HWND h) { HelpOn(h, IDC_PREFS_TRAY); },
         withType({L"HtmlHelp", HH_DISPLAY_TOPIC, Topic(sChm, 0x3010), 0, IDC_PREFS_TRAY})},
        {"F1 on the icon selector", [](HWND h) { HelpOn(h, IDC_PREFS_SELECTOR); },
         withType({L"HtmlHelp", HH_DISPLAY_TOPIC, Topic(sChm, 0x3010), 0, IDC_PREFS_SELECTOR})},
        {"F1 on the sharing box", [](HWND h) { HelpOn(h, IDC_PREFS_SHARED); },
         withType({L"HtmlHelp", HH_DISPLAY_TOPIC, Topic(sChm, 0x3015), 0, IDC_PREFS_SHARED})},
        {"F1 on OK with the mouse on it: the text popup of the table",
         [](HWND h) { HelpOn(h, IDOK); },
         withType({L"HtmlHelp", HH_TP_HELP_WM_HELP, sChm, kTable, IDOK})},
        {"F1 on Cancel with the mouse elsewhere: nothing", [](HWND h) { HelpOn(h, IDCANCEL, POINT{0, 0}); },
         {{L"HtmlHelp", HH_SET_WIN_TYPE, sChm, 0, 0}}},
    };
    // The window-type record's address is the dialog object's: compare it apart.
    for (CHelpCase& c : cases)
        for (CExpected& e : c.expected)
            if (e.uCommand == HH_SET_WIN_TYPE) e.nData = kTable - 1;
    // RunCases is not used because each window-type call carries the address of the dialog's
    // record, which is noted at its first sight and must stay the same in every case, the Help
    // button's included.
    CUiCallRecorder rec;
    CUiScript script;
    ULONG_PTR pRecord = 0;
    Opened(script).Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        for (CHelpCase& c : cases) {
            SCOPED_TRACE(c.pszWhat);
            rec.Clear();
            c.act(h);
            std::vector<CRecordedCall> calls = rec.Calls();
            for (CRecordedCall& call : calls)
                if (call.nValue1 == UINT(HH_SET_WIN_TYPE)) {
                    // The first registration seen fixes the address the later ones must match.
                    if (!pRecord) pRecord = call.nValue2;
                    EXPECT_EQ(call.nValue2, pRecord);
                    // Replaced by the marker so Check's plain value comparison passes.
                    call.nValue2 = kTable - 1;
                }
            Check(h, calls, c.expected, IDD_PREFS);
        }
        rec.Clear();
        Click(h, IDCANCEL);
        return true;
    });
    rec.Clear();
    EXPECT_EQ(RunPreferences(script), 1);
    // A nonzero address shows that at least one registration was seen and checked.
    EXPECT_NE(pRecord, 0u);
}

TEST_F(CPrefsTest, HtmlHelpStartsWithTheDialogAndEndsWithIt) {
    const std::wstring sChm = HelpPath(L"lumhelp.chm");
    CUiCallRecorder rec;
    std::vector<CRecordedCall> atOpen;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        atOpen = rec.CallsOf(L"HtmlHelp");
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 1);
    ASSERT_EQ(atOpen.size(), 2u);
    EXPECT_EQ(atOpen[0].nValue1, UINT(HH_INITIALIZE));
    EXPECT_EQ(atOpen[1].nValue1, UINT(HH_GET_WIN_TYPE));
    EXPECT_EQ(atOpen[1].sText1, sChm + L">LumHH_Context");
    const auto all = rec.CallsOf(L"HtmlHelp");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].nValue1, UINT(HH_UNINITIALIZE));
}

// A .hlp name in the profile makes IsChm false, so the button, F1 and the right click all go to
// WinHelp with the raw table; the key is set back to the .chm name at the end.
TEST_F(CPrefsTest, AnyOtherHelpFileGoesToWinHelpWithTheSameTable) {
    F::SetProfileKey(L"English", L"HelpFile", L"lumhelp.hlp");
    const std::wstring sHlp = HelpPath(L"lumhelp.hlp");
    const std::vector<CHelpCase> cases = {
        {"Help button", [](HWND h) { Click(h, IDC_PREFS_HELP); }, {{L"WinHelp", HELP_CONTEXT, sHlp, 0x3000, 0}}},
        {"F1 on the list", [](HWND h) { HelpOn(h, IDC_PREFS_LIST); },
         {{L"WinHelp", HELP_WM_HELP, sHlp, kTable, IDC_PREFS_LIST}}},
        {"F1 on OK", [](HWND h) { HelpOn(h, IDOK); }, {{L"WinHelp", HELP_WM_HELP, sHlp, kTable, IDOK}}},
        {"right click on the list",
         [](HWND h) {
             const POINT pt = CentreOf(GetDlgItem(h, IDC_PREFS_LIST));
             // The list is sent as the window, so WinHelp is expected to be called on the list.
             SendMessageW(h, WM_CONTEXTMENU, WPARAM(GetDlgItem(h, IDC_PREFS_LIST)), MAKELPARAM(pt.x, pt.y));
         },
         {{L"WinHelp", HELP_CONTEXTMENU, sHlp, kTable, IDC_PREFS_LIST}}},
    };
    RunCases(cases, IDD_PREFS);
    F::SetProfileKey(L"English", L"HelpFile", L"lumhelp.chm");
}

// With the cursor near each corner, the edge touching the cursor must be the left or top one, or
// the right or bottom one when the window would pass the screen edge.
TEST_F(CPrefsTest, TheHelpWindowOpensBesideTheCursorAndStaysOnTheScreen) {
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    struct CCase {
        const char* pszWhat;
        POINT ptCursor;
        bool fLeft, fUp;
    };
    const CCase cases[] = {
        {"top left: right and down", {40, 30}, false, false},
        {"near the right edge: to the left", {cxScreen - 10, 30}, true, false},
        {"near the bottom: upwards", {40, cyScreen - 10}, false, true},
        {"bottom right corner: left and up", {cxScreen - 10, cyScreen - 10}, true, true},
    };
    CUiCallRecorder rec;
    std::vector<HH_WINTYPE> records;
    HWND hDlg = nullptr;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        hDlg = s.Dialog();
        for (const CCase& c : cases) {
            SetCursorPos(c.ptCursor.x, c.ptCursor.y);
            rec.Clear();
            HelpOn(hDlg, IDC_PREFS_LIST);
            const auto calls = rec.CallsOf(L"HtmlHelp");
            // The record is read through the recorded address while the dialog still lives; a case
            // without a registration yields an empty record, whose cbStruct of 0 fails the size
            // assertion.
            records.push_back(calls.empty() || calls[0].nValue1 != HH_SET_WIN_TYPE
                                  ? HH_WINTYPE{}
                                  : *reinterpret_cast<const HH_WINTYPE*>(calls[0].nValue2));
        }
        Click(hDlg, IDCANCEL);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 1);
    ASSERT_EQ(records.size(), std::size(cases));
    // The sizes are quarters of the screen's HORZRES and VERTRES, as SetHelpWinType computes them:
    // at 1920 by 1080, 480 by 270, so a cursor at x = 1910 puts the right edge at 1910.
    const HDC hdc = GetDC(nullptr);
    const int cx = GetDeviceCaps(hdc, HORZRES) / 4, cy = GetDeviceCaps(hdc, VERTRES) / 4;
    ReleaseDC(nullptr, hdc);
    const BYTE kTabs[] = {0, 1, 2, 3, 4, 255, 255, 255, 255, 255, 255, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (size_t i = 0; i < records.size(); ++i) {
        const CCase& c = cases[i];
        const HH_WINTYPE& t = records[i];
        SCOPED_TRACE(c.pszWhat);
        ASSERT_EQ(t.cbStruct, int(sizeof(HH_WINTYPE)));
        EXPECT_STREQ(t.pszType, L"LumHH_Context");
        EXPECT_EQ(t.fsValidMembers, HHWIN_PARAM_EXSTYLES | HHWIN_PARAM_RECT | HHWIN_PARAM_SHOWSTATE |
                                        HHWIN_PARAM_TB_FLAGS | HHWIN_PARAM_TABPOS | HHWIN_PARAM_TABORDER);
        EXPECT_EQ(t.dwExStyles, DWORD(WS_EX_TOOLWINDOW));
        EXPECT_EQ(t.nShowState, 9);
        EXPECT_EQ(t.hwndCaller, hDlg);
        EXPECT_EQ(memcmp(t.tabOrder, kTabs, sizeof kTabs), 0);
        const RECT& rc = t.rcWindowPos;
        EXPECT_EQ(rc.right - rc.left, cx);
        EXPECT_EQ(rc.bottom - rc.top, cy);
        EXPECT_EQ(c.fLeft ? rc.right : rc.left, c.ptCursor.x);
        EXPECT_EQ(c.fUp ? rc.bottom : rc.top, c.ptCursor.y);
    }
}

// A right click offers the one-item menu; choosing it opens the topic,
// dismissing it opens nothing.
TEST_F(CPrefsTest, ARightClickOnAGroupOffersTheMenuAndThenOpensItsTopic) {
    const std::wstring sChm = HelpPath(L"lumhelp.chm");
    CUiCallRecorder rec;
    std::wstring sMenuItem;
    std::vector<CRecordedCall> chosen, dismissed;
    HWND hDlg = nullptr;
    // Posted so this step returns at once; the next steps poll for the menu while the handler
    // waits in TrackPopupMenu.
    auto rightClickInTrayGroup = [&](CUiScript& s) {
        hDlg = s.Dialog();
        // An empty spot of the tray group: above its check box, right of its picture.
        RECT rc{250, 128, 0, 0};
        MapDialogRect(hDlg, &rc);
        POINT pt{rc.left, rc.top};
        ClientToScreen(hDlg, &pt);
        SetCursorPos(pt.x, pt.y);
        rec.Clear();
        // The dialog itself is the window, which matches no table control, so the topic comes from
        // the point's position in OnContextMenu.
        PostMessageW(hDlg, WM_CONTEXTMENU, WPARAM(hDlg), MAKELPARAM(pt.x, pt.y));
        return true;
    };
    auto menuOpen = [](CUiScript&) {
        // '#32768' is the system class of popup menu windows.
        HWND hMenu = FindWindowW(L"#32768", nullptr);
        return hMenu && IsWindowVisible(hMenu);
    };
    CUiScript script(lumtest::WindowMs());
    Opened(script)
        .Then(rightClickInTrayGroup)
        .Then(menuOpen)
        .Then([&](CUiScript&) {
            // MN_GETHMENU gives the menu so the item text loaded from the resource string can be
            // checked.
            HMENU hMenu = reinterpret_cast<HMENU>(SendMessageW(FindWindowW(L"#32768", nullptr), MN_GETHMENU, 0, 0));
            wchar_t sz[100] = {};
            if (hMenu) GetMenuStringW(hMenu, 0, sz, 100, MF_BYPOSITION);
            sMenuItem = sz;
            // Down then Enter selects the single item, so TrackPopupMenu returns the help command.
            PressKey(VK_DOWN);
            PressKey(VK_RETURN);
            return true;
        })
        // The menu returns its choice to the handler, which asks for help
        // before the dialog's loop runs again: once the menu is gone, the
        // calls are all made.
        .Then([&](CUiScript&) { return !rec.CallsOf(L"HtmlHelp").empty() || FindWindowW(L"#32768", nullptr) == nullptr; })
        .Then([&](CUiScript& s) {
            chosen = rec.Calls();
            return rightClickInTrayGroup(s);
        })
        .Then(menuOpen)
        .Then([&](CUiScript&) { return PressKey(VK_ESCAPE), true; })
        .Then([&](CUiScript&) { return !IsWindowVisible(FindWindowW(L"#32768", nullptr)); })
        .Then([&](CUiScript& s) {
            // Escape made TrackPopupMenu return 0, so PopUpHelpMenu failed and OnContextMenu sent
            // nothing.
            dismissed = rec.Calls();
            Click(s.Dialog(), IDCANCEL);
            return true;
        });
    EXPECT_EQ(RunPreferences(script), 1);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ(sMenuItem, L"&What's This?");
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].nValue1, UINT(HH_SET_WIN_TYPE));
    EXPECT_EQ(chosen[1].nValue1, UINT(HH_DISPLAY_TOPIC));
    EXPECT_EQ(chosen[1].sText1, Topic(sChm, 0x3010));
    // ShowTopic is owned by the window WM_CONTEXTMENU named, here the dialog.
    EXPECT_EQ(chosen[1].hWnd, hDlg);
    // Not even the window type is registered, because SetHelpWinType runs only after the item is
    // chosen.
    EXPECT_TRUE(dismissed.empty());
}

}  // namespace
