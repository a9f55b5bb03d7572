// The monitoring preferences end to end under Wine: PrStartPreference opens
// the real dialog for a fixture printer, a script drives it, and the tests
// read what reached the registry, the logon entry and the started tray
// program (a recorder in a folder with a blank).
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "dialogs/lumensetting.h"
#include "dialogs/prefs_testutil.h"
#include "dialogs/sharedagent.h"
#include "foundation/cmdinfo.h"
#include "foundation/platform.h"
#include "foundation/resmodule.h"
#include "monitor/launchtext.h"
#include "dialogs/prefs_ids.h"
#include "tests/waitbudget.h"

using namespace winharness;
using namespace prefstest;

namespace {



// Returns the text of a UTF-16 file without a byte order mark, or the marker "(missing)" when it
// cannot be opened, so a failed comparison prints something readable. The result ends at the first
// zero character, and at most 4095 characters are read, so longer files are cut.
std::wstring FileText(const std::wstring& sPath) {
    HANDLE h = CreateFileW(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return L"(missing)";
    // The buffer is one element longer than the read, so its last element stays zero and the
    // string built from it is always terminated.
    std::vector<wchar_t> buf(4096, L'\0');
    DWORD cb = 0;
    ReadFile(h, buf.data(), DWORD((buf.size() - 1) * sizeof(wchar_t)), &cb, nullptr);
    CloseHandle(h);
    return std::wstring(buf.data());
}


// The pixels of a bitmap of the resource library (0x00BBGGRR, top row first).
std::vector<COLORREF> BitmapPixels(UINT uId, SIZE& size) {
    std::vector<COLORREF> px;
    // Loaded as a data file, so only its resources are reachable and none of its code runs.
    HMODULE hRes = LoadLibraryExW(F::ResourcePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Sizes 0, 0 and flags 0 load the bitmap at its own size. If loading fails, the result is
    // empty and the size is left untouched.
    HBITMAP hBmp = static_cast<HBITMAP>(LoadImageW(hRes, MAKEINTRESOURCEW(uId), IMAGE_BITMAP, 0, 0, 0));
    if (hBmp) {
        BITMAP bm{};
        GetObjectW(hBmp, sizeof bm, &bm);
        size = {bm.bmWidth, bm.bmHeight};
        HDC hdc = CreateCompatibleDC(nullptr);
        // The bitmap is selected into a memory context so that GetPixel can read it. Rows are read
        // top to bottom, so pixel (x, y) lands at index y * width + x, which the probe test relies
        // on.
        HGDIOBJ hOld = SelectObject(hdc, hBmp);
        for (int y = 0; y < bm.bmHeight; ++y)
            for (int x = 0; x < bm.bmWidth; ++x) px.push_back(GetPixel(hdc, x, y));
        // The old object is put back before the context and the bitmap are deleted, because a
        // bitmap still selected into a context cannot be deleted.
        SelectObject(hdc, hOld);
        DeleteDC(hdc);
        DeleteObject(hBmp);
    }
    // The library is freed only if it loaded.
    if (hRes) FreeLibrary(hRes);
    return px;
}

// The pixel of the dialog's client capture at a point of a control's client area.
COLORREF PixelOf(const CPicture& pic, HWND hDlg, HWND hControl, POINT pt) {
    // Turns the point from the control's client coordinates into the dialog's. With the control at
    // (10, 20) in the dialog, point (3, 4) becomes (13, 24), which is then looked up in the
    // capture of the dialog's client area.
    MapWindowPoints(hControl, hDlg, &pt, 1);
    return pic.At(pt.x, pt.y);
}

// ------------------------------------------------------------ opening and defaults

TEST_F(CPrefsTest, OpeningWritesTheDefaultsEvenWhenCancelled) {
    // No stored settings at all, so everything the dialog shows and writes comes from the
    // defaults.
    F::DeleteTarget();
    // The count of tray program starts so far; the end of the test checks that it does not grow.
    const int nStarts = RecordedStarts();
    CUiScript script;
    bool fSound = false, fTray = false;
    // -9 is not a valid index, so a value still at -9 shows the step never ran.
    int nSelected = -9, nRows = 0;
    std::wstring sTitle;
    Opened(script).Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        fSound = IsChecked(h, IDC_PREFS_SOUND);
        fTray = IsChecked(h, IDC_PREFS_TRAY);
        nSelected = SelectedPicture(GetDlgItem(h, IDC_PREFS_SELECTOR));
        nRows = ListView_GetItemCount(GetDlgItem(h, IDC_PREFS_LIST));
        wchar_t sz[300] = {};
        GetWindowTextW(h, sz, 300);
        sTitle = sz;
        Click(h, IDCANCEL);
        return true;
    });
    // In these tests RunPreferences gives 1 for Cancel and 0 for OK.
    EXPECT_EQ(RunPreferences(script), 1);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(fSound);
    EXPECT_TRUE(fTray);
    EXPECT_EQ(nSelected, 2);
    EXPECT_EQ(nRows, 6);   // the resource library's six notification items
    EXPECT_EQ(sTitle, L"Monitoring Preferences : " + F::Printer());
    // Although the run was cancelled, the defaults are already in the target key.
    EXPECT_EQ(F::TargetDword(L"", L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconEnable"), 1u);
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconSelected"), 2u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"012"), 1u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"011"), 0u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"009"), 1u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"501"), 0u);
    // Starts as true and must come back false, which shows there is no logon entry for the
    // printer.
    bool fRun = true;
    F::RunValue(&fRun);
    EXPECT_FALSE(fRun);
    // WaitUntil must not see a new start within the quiet time.
    EXPECT_FALSE(lumtest::WaitUntil([&] { return RecordedStarts() != nStarts; }, lumtest::QuietMs()))
        << "Cancel starts nothing";
}

// A script that runs out of time ends the dialog and every loop around it;
// the end must not reach the next run, whose dialog would close unseen.
TEST_F(CPrefsTest, ARunEndedByItsScriptsLimitLeavesTheNextRunItsDialog) {
    {
        // A short limit, and a step that always returns false and so never finishes, make this run
        // end by timeout. The scope destroys the script before the next run begins.
        CUiScript stuck(lumtest::QuickMs());
        Opened(stuck).Then([](CUiScript&) { return false; });
        RunPreferences(stuck);
        ASSERT_TRUE(stuck.TimedOut());
    }
    // The next run, with the default limit, must still see and close its own dialog.
    CUiScript script;
    bool fSeen = false;
    Opened(script).Then([&](CUiScript& s) {
        fSeen = true;
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 1);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(fSeen);
}

TEST_F(CPrefsTest, MissingOrMistypedValuesTakeTheProfileDefaultsAndAreWrittenAtOnce) {
    // The target exists (the export made it); its values go, one gets another type.
    CUiScript first;
    // A first cancelled run creates the target key with its defaults, which the next lines then
    // damage.
    Opened(first).Then([](CUiScript& s) { return Click(s.Dialog(), IDCANCEL), true; });
    ASSERT_EQ(RunPreferences(first), 1);
    F::DeleteTargetValue(L"", L"SoundNotifyEnable");
    F::DeleteTargetValue(L"", L"TrayIconEnable");
    const wchar_t szText[] = L"1";
    // REG_SZ "1" with its terminator is four bytes, the size of a DWORD but of the wrong type.
    F::SetTargetValue(L"", L"TrayIconSelected", REG_SZ, szText, sizeof szText);
    // The two calls together remove the Notify key with all its values.
    RegDeleteTreeW(HKEY_CURRENT_USER, (F::TargetPath() + L"\\Notify").c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, (F::TargetPath() + L"\\Notify").c_str());

    CUiScript script;
    Opened(script).Then([](CUiScript& s) { return Click(s.Dialog(), IDCANCEL), true; });
    // LumenSetting is called directly here rather than through RunPreferences, so the script is
    // started by hand before the call.
    script.Start();
    EXPECT_EQ(LumenSetting(F::Printer().c_str(), F::Driver().c_str(), F::Port().c_str(), F::Model().c_str(),
                           F::Profile().c_str(), F::ResourcePath().c_str()),
              1);
    EXPECT_EQ(F::TargetDword(L"", L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconEnable"), 1u);
    // The text value is replaced by the default picture, 2, not read as 1.
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconSelected"), 2u);   // the text was no setting
    EXPECT_EQ(F::TargetDword(L"Notify", L"012"), 1u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"501"), 0u);
}

TEST_F(CPrefsTest, StoredPictureChoicesAreReadWithinTheirRange) {
    struct CCase {
        const char* pszWhy;
        DWORD dwType;
        std::vector<BYTE> data;
        int nShown;
    };
    // The selector holds pictures 0 to 2. A DWORD past 2 falls back to picture 0, while any value
    // that is not a four-byte DWORD counts as absent and gets the default, 2.
    const CCase cases[] = {
        {"3 is out of range: picture 0", REG_DWORD, {3, 0, 0, 0}, 0},
        {"1 stays", REG_DWORD, {1, 0, 0, 0}, 1},
        {"a huge number: picture 0", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"four bytes of another type are no setting: the default", REG_BINARY, {1, 0, 0, 0}, 2},
        {"a short value is no setting: the default", REG_BINARY, {1}, 2},
        {"a long value is no setting: the default", REG_BINARY, {1, 0, 0, 0, 0, 0, 0, 0}, 2},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        // Each case overwrites the value with exactly the bytes of its table entry.
        F::SetTargetValue(L"", L"TrayIconSelected", c.dwType, c.data.data(), DWORD(c.data.size()));
        // The icon is switched on, so the selector is filled and shows a selection.
        F::SetTargetDword(L"", L"TrayIconEnable", 1);
        int nShown = -9;
        CUiScript script;
        Opened(script).Then([&](CUiScript& s) {
            nShown = SelectedPicture(GetDlgItem(s.Dialog(), IDC_PREFS_SELECTOR));
            Click(s.Dialog(), IDCANCEL);
            return true;
        });
        EXPECT_EQ(RunPreferences(script), 1);
        EXPECT_EQ(nShown, c.nShown);
    }
}

// ------------------------------------------------------------ OK

TEST_F(CPrefsTest, OkWritesTheChoicesAndTheRunValueAndStartsTheTrayProgram) {
    // A known starting state: icon on, picture 2, sound on.
    F::SetTargetDword(L"", L"TrayIconEnable", 1);
    F::SetTargetDword(L"", L"TrayIconSelected", 2);
    F::SetTargetDword(L"", L"SoundNotifyEnable", 1);
    const int nStarts = RecordedStarts();
    DWORD dwRowCode = 0;
    int nRowImage = -1;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        HWND h = s.Dialog(), hList = GetDlgItem(h, IDC_PREFS_LIST);
        // The row of the "printer error" event (code 12, its own value).
        LVFINDINFOW find{};
        find.flags = LVFI_PARAM;
        find.lParam = 12;
        const int nRow = ListView_FindItem(hList, -1, &find);
        // The code is kept apart so that the value name checked after OK is built from it.
        dwRowCode = 12;
        // The row's image before the toggle: 0 means off and 1 means on.
        nRowImage = ListRowImage(hList, nRow);
        // Space on the selected row flips it.
        ListView_SetItemState(hList, nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageW(hList, WM_KEYDOWN, VK_SPACE, 0);
        // Sound goes from on to off.
        Click(h, IDC_PREFS_SOUND);
        // Picture 0 is chosen in the selector.
        ListView_SetItemState(GetDlgItem(h, IDC_PREFS_SELECTOR), 0, LVIS_SELECTED, LVIS_SELECTED);
        Click(h, IDOK);
        return true;
    });
    ASSERT_EQ(RunPreferences(script), 0);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ(F::TargetDword(L"", L"SoundNotifyEnable"), 0u);
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconEnable"), 1u);
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconSelected"), 0u);
    wchar_t szCode[8];
    // Notify value names are three-digit, zero-padded codes, so code 12 gives "012".
    _snwprintf(szCode, 8, L"%03u", unsigned(dwRowCode));
    // The stored state is the opposite of the image the row had before the space key.
    EXPECT_EQ(F::TargetDword(L"Notify", szCode), nRowImage == 1 ? 0u : 1u) << szCode;

    // The logon entry: quoted program, the quoted full path of a new argument file, "/EF" "HKCU".
    const std::wstring sRun = F::RunValue();
    const std::wstring sHead = L"\"" + F::TrayPath() + L"\" /FU \"", sTail = L"\" /EF \"HKCU\"";
    // There must be room for a path between the fixed start and end.
    ASSERT_GT(sRun.size(), sHead.size() + sTail.size());
    EXPECT_EQ(sRun.substr(0, sHead.size()), sHead);
    EXPECT_EQ(sRun.substr(sRun.size() - sTail.size()), sTail);
    // The path of the argument file is the text between the head and the tail.
    const std::wstring sRunFile = sRun.substr(sHead.size(), sRun.size() - sHead.size() - sTail.size());
    EXPECT_TRUE(IsOwnArgumentFile(sRunFile.c_str()));
    // Each line gives a length and then the quoted text, so printer "P1" gives /P2 "P1". "FILE:"
    // has five characters, hence /O5.
    const std::wstring sArgs = L"/P" + std::to_wstring(F::Printer().size()) + L" \"" + F::Printer() +
                               L"\"\n/O5 \"FILE:\"\n/M" + std::to_wstring(F::Model().size()) + L" \"" +
                               F::Model() + L"\"\n";
    EXPECT_EQ(FileText(sRunFile), sArgs);

    // The tray program, started with the bare name of a second argument file.
    ASSERT_TRUE(WaitForStarts(nStarts + 1));
    const CStartRecord rec = RecordedStart(nStarts + 1);
    std::wstring sName;
    // The command line carries only the file's bare name, which is looked up in TempDir.
    ASSERT_TRUE(BareFileOf(rec.sCommandLine, F::TrayPath(), sName)) << rec.sCommandLine;
    EXPECT_TRUE(IsOwnArgumentFile((TempDir() + sName).c_str()));
    // The tray program gets its own file, separate from the logon entry's, but with the same text.
    EXPECT_NE(TempDir() + sName, sRunFile);
    EXPECT_EQ(FileText(TempDir() + sName), sArgs);
    EXPECT_EQ(RecordedStarts(), nStarts + 1);
}

TEST_F(CPrefsTest, OkWithTheIconOffDeletesTheRunValueAndTellsTheTrayProgramToGo) {
    F::SetTargetDword(L"", L"TrayIconEnable", 1);
    // An older logon entry of the same form is planted under the printer's name.
    const std::wstring sOld = L"\"" + F::TrayPath() + L"\" /FU \"old\" /EF \"HKCU\"";
    // The size includes the terminating zero character.
    RegSetKeyValueW(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", F::Printer().c_str(),
                    REG_SZ, sOld.c_str(), DWORD((sOld.size() + 1) * sizeof(wchar_t)));
    const int nStarts = RecordedStarts();
    CUiScript script;
    Opened(script).Then([](CUiScript& s) {
        // The click unchecks the tray icon box.
        Click(s.Dialog(), IDC_PREFS_TRAY);
        Click(s.Dialog(), IDOK);
        return true;
    });
    ASSERT_EQ(RunPreferences(script), 0);
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconEnable"), 0u);
    bool fRun = true;
    F::RunValue(&fRun);
    EXPECT_FALSE(fRun);
    // Even with the icon off, the tray program is started once. Its argument file must contain a
    // "/R" line.
    ASSERT_TRUE(WaitForStarts(nStarts + 1));
    std::wstring sName;
    ASSERT_TRUE(BareFileOf(RecordedStart(nStarts + 1).sCommandLine, F::TrayPath(), sName));
    const std::wstring sText = FileText(TempDir() + sName);
    EXPECT_NE(sText.find(L"/R\n"), std::wstring::npos) << sText;
}

// ------------------------------------------------------------ the icon selector and the preview

TEST_F(CPrefsTest, SwitchingTheIconOffEmptiesTheSelectorAndOnRestoresTheChoice) {
    F::SetTargetDword(L"", L"TrayIconEnable", 1);
    F::SetTargetDword(L"", L"TrayIconSelected", 1);
    // A point where the "off" picture and picture 1 differ.
    SIZE sizePreview{}, size1{};
    // The two bitmaps must be the same size. The scan finds the first pixel index where they
    // differ, and that index becomes x = index % width, y = index / width; with width 32, index 70
    // gives (6, 2).
    const std::vector<COLORREF> off = BitmapPixels(500, sizePreview), one = BitmapPixels(502, size1);
    ASSERT_FALSE(off.empty());
    ASSERT_EQ(off.size(), one.size());
    size_t at = 0;
    while (at < off.size() && off[at] == one[at]) ++at;
    // If no pixel differs, the probe could not tell the two pictures apart.
    ASSERT_LT(at, off.size());
    const POINT ptProbe{LONG(at % size_t(sizePreview.cx)), LONG(at / size_t(sizePreview.cx))};
    const COLORREF crOff = off[at], crPicture1 = one[at];
    int nOffItems = -1, nOnItems = -1, nOnSelected = -1;
    COLORREF crOffBack = 0, crShownOff = 0, crShownOn = 0;
    std::vector<POINT> positions;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        HWND h = s.Dialog(), hSel = GetDlgItem(h, IDC_PREFS_SELECTOR), hPreview = GetDlgItem(h, IDC_PREFS_PREVIEW);
        CPicture pic;
        // Captured before the switch, the preview must show picture 1.
        if (CaptureWindow(h, pic, true)) crShownOn = PixelOf(pic, h, hPreview, ptProbe);
        Click(h, IDC_PREFS_TRAY);
        nOffItems = ListView_GetItemCount(hSel);
        // The selector's background while it is empty.
        crOffBack = ListView_GetBkColor(hSel);
        if (CaptureWindow(h, pic, true)) crShownOff = PixelOf(pic, h, hPreview, ptProbe);
        Click(h, IDC_PREFS_TRAY);
        nOnItems = ListView_GetItemCount(hSel);
        nOnSelected = SelectedPicture(hSel);
        for (int i = 0; i < nOnItems; ++i) {
            POINT pt{};
            ListView_GetItemPosition(hSel, i, &pt);
            positions.push_back(pt);
        }
        Click(h, IDCANCEL);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 1);
    EXPECT_EQ(crShownOn, crPicture1);
    EXPECT_EQ(nOffItems, 0);
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE), crWindow = GetSysColor(COLOR_WINDOW);
    // Each channel is the integer mean of the button face and window colours, so 240 and 255 give
    // 247.
    EXPECT_EQ(crOffBack, RGB((GetRValue(crFace) + GetRValue(crWindow)) / 2,
                             (GetGValue(crFace) + GetGValue(crWindow)) / 2,
                             (GetBValue(crFace) + GetBValue(crWindow)) / 2));
    EXPECT_EQ(crShownOff, crOff);
    // Switched back on, the selector again holds three pictures, with the stored choice 1
    // selected.
    EXPECT_EQ(nOnItems, 3);
    EXPECT_EQ(nOnSelected, 1);
    ASSERT_EQ(positions.size(), 3u);
    // Evenly spaced on one line.
    EXPECT_EQ(positions[1].x - positions[0].x, positions[2].x - positions[1].x);
    EXPECT_EQ(positions[0].y, positions[2].y);
    // The 32 is the icon width. With positions 20, 72 and 124 the step is 52, and 52 - 32 = 20 is
    // the first item's x.
    EXPECT_EQ(positions[0].x, positions[1].x - positions[0].x - 32);   // the gap before the first equals the others

    // Nothing was saved: the choice is still the stored one.
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconEnable"), 1u);
}

TEST_F(CPrefsTest, TheSelectionFrameShowsItsInnerRingsOnlyWithTheFocus) {
    F::SetTargetDword(L"", L"TrayIconEnable", 1);
    // Picture 0 is selected, so item 0 carries the frame.
    F::SetTargetDword(L"", L"TrayIconSelected", 0);
    const COLORREF crHighlight = GetSysColor(COLOR_HIGHLIGHT), crWindow = GetSysColor(COLOR_WINDOW);
    COLORREF crOuter[2] = {}, crInner[2] = {};
    CUiScript script;
    auto probe = [&](HWND h, int nAt) {
        HWND hSel = GetDlgItem(h, IDC_PREFS_SELECTOR);
        RECT rc{};
        ListView_GetItemRect(hSel, 0, &rc, LVIR_ICON);
        const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
        // Pending painting is flushed, so the capture shows the current focus state.
        UpdateWindow(hSel);
        CPicture pic;
        if (!CaptureWindow(h, pic, true)) return;
        // The frame's rings: 17 pixels from the centre (inner) to 21 (outer).
        crInner[nAt] = PixelOf(pic, h, hSel, POINT{cx, cy - 17});
        crOuter[nAt] = PixelOf(pic, h, hSel, POINT{cx, cy - 21});
        // The focused capture is saved so it can be looked at by eye.
        if (nAt == 1) SavePicture(pic, L"prefs_selector_focus");
    };
    Opened(script).Then([&](CUiScript& s) {
        // Focus moves to OK first, so the first probe sees the selector without focus.
        SetFocus(GetDlgItem(s.Dialog(), IDOK));
        probe(s.Dialog(), 0);
        SetFocus(GetDlgItem(s.Dialog(), IDC_PREFS_SELECTOR));
        probe(s.Dialog(), 1);
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 1);
    // The outer ring is highlighted with or without focus; only the inner ring changes, from the
    // window colour to the highlight.
    EXPECT_EQ(crOuter[0], crHighlight);
    EXPECT_EQ(crInner[0], crWindow);
    EXPECT_EQ(crOuter[1], crHighlight);
    EXPECT_EQ(crInner[1], crHighlight);
}

// ------------------------------------------------------------ the notification list

TEST_F(CPrefsTest, RowsToggleOnTheirTextAndBySpaceOnlyAndNothingIsWrittenBeforeOk) {
    // Stored rows that the list must load, and that Cancel must leave as they are.
    F::SetTargetDword(L"Notify", L"012", 1);
    F::SetTargetDword(L"Notify", L"011", 0);
    int nBefore = -1, nAfterLabel = -1, nAfterEmpty = -1, nAfterSelectorSpace = -1;
    std::wstring sStateText;
    HWND hList = nullptr;
    CUiScript script;
    Opened(script)
        .Then([&](CUiScript& s) {
            hList = GetDlgItem(s.Dialog(), IDC_PREFS_LIST);
            nBefore = ListRowImage(hList, 0);
            RECT rc{};
            ListView_GetItemRect(hList, 0, &rc, LVIR_LABEL);
            // The click lands 4 pixels inside the left edge of row 0's label, at its middle
            // height.
            ClickAt(hList, POINT{rc.left + 4, (rc.top + rc.bottom) / 2});
            return true;
        })
        // The click on the text has arrived once the row shows its other state.
        .Then([&](CUiScript&) { return (nAfterLabel = ListRowImage(hList, 0)) != nBefore; })
        .Then([&](CUiScript&) {
            // Column 1 holds the row's state text.
            sStateText = ListText(hList, 0, 1);
            // The empty part of the row, right of the state text.
            RECT rc{};
            GetClientRect(hList, &rc);
            RECT rcRow{};
            ListView_GetItemRect(hList, 0, &rcRow, LVIR_BOUNDS);
            // The click lands 3 pixels inside the list's right edge, at the height of row 0.
            ClickAt(hList, POINT{rc.right - 3, (rcRow.top + rcRow.bottom) / 2});
            return true;
        })
        // A click beside the text must change nothing: watched for a quiet while.
        .Wait(lumtest::QuietMs())
        .Then([&](CUiScript& s) {
            nAfterEmpty = ListRowImage(hList, 0);
            // Space sent to the selector must not toggle the focused list row.
            SendMessageW(GetDlgItem(s.Dialog(), IDC_PREFS_SELECTOR), WM_KEYDOWN, VK_SPACE, 0);
            nAfterSelectorSpace = ListRowImage(hList, 0);
            Click(s.Dialog(), IDCANCEL);
            return true;
        });
    EXPECT_EQ(RunPreferences(script), 1);
    ASSERT_GE(nBefore, 0);
    EXPECT_EQ(nAfterLabel, 1 - nBefore);
    EXPECT_EQ(sStateText, nAfterLabel == 1 ? L"On" : L"Off");
    EXPECT_EQ(nAfterEmpty, nAfterLabel);
    EXPECT_EQ(nAfterSelectorSpace, nAfterLabel);
    // Cancel leaves both stored rows unchanged.
    EXPECT_EQ(F::TargetDword(L"Notify", L"012"), 1u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"011"), 0u);
}

TEST_F(CPrefsTest, RestoringTheDefaultsResetsSoundAndRowsButNotTheIcon) {
    // Sound and every row start opposite to their defaults, and the picture is 1.
    F::SetTargetDword(L"", L"SoundNotifyEnable", 0);
    F::SetTargetDword(L"", L"TrayIconSelected", 1);
    for (const wchar_t* psz : {L"012", L"011", L"009", L"501"}) F::SetTargetDword(L"Notify", psz, 0);
    F::SetTargetDword(L"Notify", L"011", 1);
    CUiScript script;
    Opened(script).Then([](CUiScript& s) {
        // Defaults run first, then OK saves what they set.
        Click(s.Dialog(), IDC_PREFS_DEFAULTS);
        Click(s.Dialog(), IDOK);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 0);
    EXPECT_EQ(F::TargetDword(L"", L"SoundNotifyEnable"), 1u);
    // The picture choice survives the reset.
    EXPECT_EQ(F::TargetDword(L"", L"TrayIconSelected"), 1u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"012"), 1u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"011"), 0u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"009"), 1u);
    EXPECT_EQ(F::TargetDword(L"Notify", L"501"), 0u);
}

TEST_F(CPrefsTest, WithoutTheSoundKeyTheSoundBoxIsHiddenAndSavedAsOff) {
    // The SOUND key is removed from the profile's English section.
    F::SetProfileKey(L"English", L"SOUND", nullptr);
    F::SetTargetDword(L"", L"SoundNotifyEnable", 1);
    bool fSoundShown = true, fPictureShown = true;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        fSoundShown = IsWindowVisible(GetDlgItem(s.Dialog(), IDC_PREFS_SOUND));
        fPictureShown = IsWindowVisible(GetDlgItem(s.Dialog(), IDC_PREFS_SOUND_ICON));
        Click(s.Dialog(), IDOK);
        return true;
    });
    const int nResult = RunPreferences(script);
    // The key is restored right after the run and before the checks, so later tests find it again.
    F::SetProfileKey(L"English", L"SOUND", L"1");
    EXPECT_EQ(nResult, 0);
    EXPECT_FALSE(fSoundShown);
    EXPECT_FALSE(fPictureShown);
    // The sound setting is saved as off even though it was stored as on.
    EXPECT_EQ(F::TargetDword(L"", L"SoundNotifyEnable"), 0u);
}

// ------------------------------------------------------------ the shared-printer box

constexpr wchar_t kAgentKey[] = L"Software\\NORVA\\LUM3Standin\\SAgent";

// The calls the agent-control stand-in recorded: their entries joined by
// commas, and the threads they ran on.
std::wstring AgentEntries(std::vector<DWORD>* pThreads = nullptr) {
    std::wstring s;
    // If "Calls" is missing, the read fails, the count stays 0 and the result is empty.
    DWORD dwCalls = 0, cb = sizeof dwCalls;
    RegGetValueW(HKEY_CURRENT_USER, kAgentKey, L"Calls", RRF_RT_REG_DWORD, nullptr, &dwCalls, &cb);
    for (DWORD i = 1; i <= dwCalls; ++i) {
        const std::wstring sKey = std::wstring(kAgentKey) + L"\\" + std::to_wstring(i);
        wchar_t sz[64] = {};
        // The buffer size passed is one character short of the array, so the last element stays
        // zero.
        DWORD cbText = sizeof sz - sizeof(wchar_t), dwThread = 0, cbThread = sizeof dwThread;
        RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), L"Entry", RRF_RT_REG_SZ, nullptr, sz, &cbText);
        RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), L"Thread", RRF_RT_REG_DWORD, nullptr, &dwThread, &cbThread);
        // Entries are joined in call order, for example "CheckSAgent,InstallSAgent".
        s += (s.empty() ? L"" : L",") + std::wstring(sz);
        if (pThreads) pThreads->push_back(dwThread);
    }
    return s;
}

void SetAgentDword(const wchar_t* pszName, DWORD dw) {
    // RegSetKeyValueW creates the agent key if it does not exist yet.
    RegSetKeyValueW(HKEY_CURRENT_USER, kAgentKey, pszName, REG_DWORD, &dw, sizeof dw);
}

// The printer can be shared and its driver's agent is the stand-in, for the
// life of the object.
class CSharingAgent {
public:
    CSharingAgent() {
        // Earlier recordings are cleared before sharing is switched on. m_fSet keeps whether
        // switching on succeeded, which the tests assert.
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentKey);
        m_fSet = F::SetSharingAgent(true);
    }
    ~CSharingAgent() {
        // Undoes the constructor: sharing off, then the recordings wiped.
        F::SetSharingAgent(false);
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentKey);
    }
    bool IsSet() const { return m_fSet; }

private:
    bool m_fSet = false;
};

TEST_F(CPrefsTest, CheckingTheSharedBoxSwitchesTheAgentOnAtOkBehindTheWaitDialog) {
    CSharingAgent sharing;
    ASSERT_TRUE(sharing.IsSet());
    ASSERT_EQ(IsUserAdmin(), 1) << "only an administrator may switch the agent";
    // The result the agent is to give for its start call.
    SetAgentDword(L"StartResult", 5);
    // Each agent call takes a while, so that the wait dialog can be seen.
    SetAgentDword(L"DelayMs", 300);
    HWND hPrefs = nullptr, hWait = nullptr, hWaitOwner = nullptr;
    bool fShown = false, fEnabled = false, fCheckedFirst = true, fCheckedThen = false;
    std::wstring sWaitCaption;
    // The longer limit covers two dialogs, the preferences and then the wait dialog.
    CUiScript script(lumtest::WalkMs());   // the preferences, then the wait dialog over them
    Opened(script)
        .Then([&](CUiScript& s) {
            hPrefs = s.Dialog();
            const HWND hBox = GetDlgItem(hPrefs, IDC_PREFS_SHARED);
            fShown = IsWindowVisible(hBox) != FALSE;
            fEnabled = IsWindowEnabled(hBox) != FALSE;
            fCheckedFirst = IsChecked(hPrefs, IDC_PREFS_SHARED);
            Click(hPrefs, IDC_PREFS_SHARED);
            fCheckedThen = IsChecked(hPrefs, IDC_PREFS_SHARED);
            // Posted: OK runs the wait dialog's own message loop, in which
            // the next step looks at it.
            PostMessageW(GetDlgItem(hPrefs, IDOK), BM_CLICK, 0, 0);
            return true;
        })
        .Then([&](CUiScript& s) {
            const HWND h = s.Dialog();
            // The step stays pending until a visible dialog other than the preferences is current.
            if (!h || h == hPrefs || !IsWindowVisible(h)) return false;
            hWait = h;
            // The wait dialog must be owned by the preferences dialog.
            hWaitOwner = GetWindow(h, GW_OWNER);
            wchar_t sz[256] = {};
            GetWindowTextW(h, sz, 256);
            sWaitCaption = sz;
            return true;
        });
    EXPECT_EQ(RunPreferences(script), 0);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(fShown);
    EXPECT_TRUE(fEnabled);
    EXPECT_FALSE(fCheckedFirst) << "the agent was off";
    EXPECT_TRUE(fCheckedThen);

    ASSERT_TRUE(hWait) << "the wait dialog was shown";
    EXPECT_EQ(hWaitOwner, hPrefs);
    CRefString s1360;
    const HMODULE hRes = LoadLibraryExW(F::ResourcePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // String 1360, the preferences title, is expected as the wait dialog's caption.
    s1360.LoadString(1360, hRes);
    FreeLibrary(hRes);
    EXPECT_EQ(sWaitCaption, std::wstring(s1360.GetString()));

    // The state asked at opening and preparing, the switch on the worker,
    // the state asked again for the print-service helper.
    std::vector<DWORD> threads;
    EXPECT_EQ(AgentEntries(&threads),
              L"CheckSAgent,CheckSAgent,InstallSAgent,CheckSAgent,StartSAgent,CheckSAgent");
    ASSERT_EQ(threads.size(), 6u);
    // Indexes 2, 3 and 4 are InstallSAgent, CheckSAgent and StartSAgent, which must run off the
    // test thread. The final CheckSAgent runs on the test thread.
    for (size_t i : {2u, 3u, 4u}) EXPECT_NE(threads[i], GetCurrentThreadId()) << "call " << i + 1;
    EXPECT_EQ(threads[5], GetCurrentThreadId());
}

TEST_F(CPrefsTest, ShowSharedChkZeroOrMissingHidesTheSharedBoxFromXpOn) {
    CSharingAgent sharing;
    ASSERT_TRUE(sharing.IsSet());
    struct CCase {
        const wchar_t* pszShow;   // "ShowSharedChk"; null: missing
        unsigned nMajor, nMinor;
        bool fShown;
        const char* pszWhy;
    };
    const CCase cases[] = {
        {L"1", 6, 1, true, "asked for"},
        {L"0", 6, 1, false, "0 hides it"},
        {nullptr, 6, 1, false, "missing hides it"},
        {L"0", 5, 1, false, "from XP on"},
        {L"0", 5, 0, true, "before XP it is always shown"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        // Each case starts with no recorded calls.
        RegDeleteTreeW(HKEY_CURRENT_USER, kAgentKey);
        SetAgentDword(L"State", 1);   // the agent is on: the box would be checked
        // Sets the model's ShowSharedChk, or removes it for a null entry.
        F::SetProfileKey(F::Model().c_str(), L"ShowSharedChk", c.pszShow);
        CDatEnv env;
        env.nMajor = c.nMajor;
        env.nMinor = c.nMinor;
        // The platform version seen by the dialog is forced to the case's major and minor numbers:
        // 6.1, 5.1 or 5.0.
        LumSetPlatformOverride(&env);
        bool fShown = !c.fShown;
        CUiScript script;
        Opened(script).Then([&](CUiScript& s) {
            fShown = IsWindowVisible(GetDlgItem(s.Dialog(), IDC_PREFS_SHARED)) != FALSE;
            Click(s.Dialog(), IDOK);
            return true;
        });
        const int nResult = RunPreferences(script);
        // The override is removed after each run, before the next case and later tests.
        LumSetPlatformOverride(nullptr);
        EXPECT_EQ(nResult, 0);
        EXPECT_EQ(fShown, c.fShown);
        // A hidden box is neither prepared (no second look at the agent)
        // nor read at OK (no switch).
        EXPECT_EQ(AgentEntries(), c.fShown ? L"CheckSAgent,CheckSAgent" : L"CheckSAgent");
    }
    // The model's key is set back to 1 for later tests.
    F::SetProfileKey(F::Model().c_str(), L"ShowSharedChk", L"1");
}

// ------------------------------------------------------------ one window per printer, failures

TEST_F(CPrefsTest, ASecondWindowForThePrinterEndsAsCancelAndTheFirstStays) {
    int nSecond = -9;
    bool fFirstStill = false;
    CUiScript script;
    Opened(script).Then([&](CUiScript& s) {
        HWND hFirst = s.Dialog();
        // A second call for the same printer is made while the first dialog is still open. It must
        // return 1 without opening a window.
        nSecond = LumenSetting(F::Printer().c_str(), F::Driver().c_str(), F::Port().c_str(), F::Model().c_str(),
                               F::Profile().c_str(), F::ResourcePath().c_str());
        // The first window must still exist and be visible.
        fFirstStill = IsWindow(hFirst) && IsWindowVisible(hFirst);
        Click(hFirst, IDCANCEL);
        return true;
    });
    EXPECT_EQ(RunPreferences(script), 1);
    EXPECT_EQ(nSecond, 1);
    EXPECT_TRUE(fFirstStill);
    // The first window's slot was cleared: the next one opens.
    CUiScript again;
    bool fOpened = false;
    Opened(again).Then([&](CUiScript& s) { return fOpened = true, Click(s.Dialog(), IDCANCEL), true; });
    EXPECT_EQ(RunPreferences(again), 1);
    EXPECT_TRUE(fOpened);
}

TEST_F(CPrefsTest, AMissingResourceLibraryIsReportedAndTheModulesAreLeftAsTheyWere) {
    // The resource module before any call, compared after the failure and again after a normal
    // run.
    const HMODULE hBefore = GetLumResourceModule();
    // Records the message boxes shown during its lifetime.
    CUiCallRecorder rec;
    // A path that cannot be loaded makes the call return -1.
    EXPECT_EQ(LumenSetting(F::Printer().c_str(), F::Driver().c_str(), F::Port().c_str(), F::Model().c_str(),
                           F::Profile().c_str(), L"C:\\no such folder\\lumres.dll"),
              -1);
    const auto boxes = rec.CallsOf(L"MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText1, L"Cannot link Resource Dll");
    EXPECT_EQ(boxes[0].sText2, L"NORVA Lumen 3");
    // The failed call left the resource module as it was.
    EXPECT_EQ(GetLumResourceModule(), hBefore);

    // After a dialog that ran, the resource module is the one from before again.
    CUiScript script;
    Opened(script).Then([](CUiScript& s) { return Click(s.Dialog(), IDCANCEL), true; });
    EXPECT_EQ(RunPreferences(script), 1);
    EXPECT_EQ(GetLumResourceModule(), hBefore);
}

}  // namespace
