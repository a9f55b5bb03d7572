// The main window object in this process against a real spooler printer:
// start-up, the menu built from the resource library and the driver's Menu
// key, the icon setting, owner drawing, the shared-table hand-over, the
// utility worker, and the logon-entry clean-up.
#include "trayapp/mainframe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/keys_sandbox.h"
#include "foundation/registrykey.h"
#include "foundation/sharedmap.h"
#include "foundation/targetkey.h"
#include "foundation/traywindow.h"
#include "tests/waitbudget.h"
#include "trayapp/trayapp.h"
#include "trayapp/traytest_fixture.h"
#include "trayapp/utycall.h"

namespace {

constexpr int kSeparator = 0;

class CTrayFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pPrinter = new CTrayTestPrinter();
        CTrayTestOptions opt;
        opt.sBase = L"Lumen Tray Frame";
        opt.sSeparators = L"2,4";
        s_fInstalled = s_pPrinter->Install(opt);
    }
    static void TearDownTestSuite() {
        delete s_pPrinter;
        s_pPrinter = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_fInstalled);
        P().ClearTraces();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str());
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str());
        P().ClearTraces();
    }
    static CTrayTestPrinter& P() { return *s_pPrinter; }
    static std::wstring InkOrderKey() { return L"Software\\NORVA\\" + P().Driver() + L" IO_URL"; }

    std::unique_ptr<CMainFrame> NewFrame() {
        auto p = std::make_unique<CMainFrame>();
        EXPECT_TRUE(p->Create(GetModuleHandleW(nullptr)));
        EXPECT_TRUE(p->SetNames(P().Model().c_str(), P().Printer().c_str(), L"FILE:", P().Driver().c_str()));
        return p;
    }
    // Commands of the popup after its two standard items and the separator.
    static std::vector<int> ExtraItems(HMENU hPopup) {
        std::vector<int> v;
        const int n = GetMenuItemCount(hPopup);
        for (int i = 3; i < n; ++i) {
            MENUITEMINFOW mii{};
            mii.cbSize = sizeof mii;
            mii.fMask = MIIM_FTYPE | MIIM_ID;
            GetMenuItemInfoW(hPopup, UINT(i), TRUE, &mii);
            v.push_back(mii.fType & MFT_SEPARATOR ? kSeparator : int(mii.wID));
        }
        return v;
    }

    static CTrayTestPrinter* s_pPrinter;
    static bool s_fInstalled;
};
CTrayTestPrinter* CTrayFrameTest::s_pPrinter = nullptr;
bool CTrayFrameTest::s_fInstalled = false;

TEST_F(CTrayFrameTest, StartUpBuildsTheMenuFromResourcesAndMenuValues) {
    auto frame = NewFrame();
    ASSERT_EQ(frame->StartUp(), 1);
    EXPECT_NE(frame->GetShownIcon(), nullptr);
    EXPECT_EQ(TargetDword(P().Printer(), L"TrayIconEnable"), 1u) << "the monitor library wrote the defaults";
    EXPECT_FALSE(frame->IsRtlMenu()) << "an English menu reads left to right";

    HMENU hPopup = GetSubMenu(frame->GetMenu(), 0);
    ASSERT_NE(hPopup, nullptr);
    wchar_t sz[260] = {};
    GetMenuStringW(hPopup, 0, sz, 260, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(sz), P().Printer());
    EXPECT_EQ(GetMenuItemID(hPopup, 0), UINT(kCmdStatus));
    EXPECT_TRUE(GetMenuState(hPopup, 0, MF_BYPOSITION) & MFS_DEFAULT);
    EXPECT_EQ(GetMenuItemID(hPopup, 1), UINT(kCmdPreferences));
    EXPECT_TRUE(GetMenuState(hPopup, 2, MF_BYPOSITION) & MF_SEPARATOR);
    // No ink-order key: 931 is left out and not counted; 940 has no text.
    // Separators "2,4" go before the second and the fourth item shown.
    EXPECT_EQ(ExtraItems(hPopup),
              (std::vector<int>{920, kSeparator, 921, 922, kSeparator, 923, 924, 930, 932, 933, 950, 960}));
    ASSERT_NE(frame->ExItem(920), nullptr);
    EXPECT_NE(frame->ExItem(920)->hBitmap, nullptr);
    EXPECT_EQ(frame->ExItem(922)->hBitmap, nullptr);
    EXPECT_STREQ(frame->ExItem(921)->szText, L"Print Head Cleaning");
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(hPopup, 920, FALSE, &mii);
    EXPECT_TRUE(mii.fType & MFT_OWNERDRAW);
    frame->DestroyWindow();
}

// Icons in the notification area Wine draws when the desktop has none.
int TrayIconWindows() {
    int n = 0;
    HWND hTray = nullptr;
    while ((hTray = FindWindowExW(nullptr, hTray, L"__winex11_standalone_tray", nullptr)))
        for (HWND h = nullptr; (h = FindWindowExW(hTray, h, L"__winex11_tray_icon", nullptr));) ++n;
    return n;
}

// The icon goes with the window object's clean-up, while the window itself
// still exists: the shell drops an icon of a destroyed window on its own, so
// only this shows that the program deletes it.
TEST_F(CTrayFrameTest, DestroyWindowDeletesTheIcon) {
    const int nBefore = TrayIconWindows();
    auto frame = NewFrame();
    ASSERT_EQ(frame->StartUp(), 1);
    ASSERT_TRUE(lumtest::WaitUntil([&] { return TrayIconWindows() == nBefore + 1; }, lumtest::QuickMs()))
        << "the icon is shown";
    frame->DestroyWindow();
    ASSERT_TRUE(IsWindow(frame->GetSafeHwnd()));
    EXPECT_TRUE(lumtest::WaitUntil([&] { return TrayIconWindows() == nBefore; }, lumtest::QuickMs()))
        << "the icon was deleted";
}

TEST_F(CTrayFrameTest, InkOrderItemAppearsWithTheOrderKey) {
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &hKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    auto frame = NewFrame();
    ASSERT_EQ(frame->StartUp(), 1);
    EXPECT_EQ(ExtraItems(GetSubMenu(frame->GetMenu(), 0)),
              (std::vector<int>{920, kSeparator, 921, 922, kSeparator, 923, 924, 930, 931, 932, 933, 950, 960}));
    frame->DestroyWindow();
}

TEST_F(CTrayFrameTest, IconSettingOutOfRangeIsClamped) {
    wchar_t szPath[kTargetPathUnits] = {};
    CreateTargetPrnKey(P().Printer().c_str(), L"FILE:", P().Model().c_str(), FALSE, szPath);
    ASSERT_TRUE(SetTargetDword(P().Printer(), L"TrayIconSelected", 7));
    auto frame = NewFrame();
    ASSERT_EQ(frame->StartUp(), 1);
    EXPECT_EQ(frame->GetIconIndex(), 2);
    EXPECT_NE(frame->GetShownIcon(), nullptr);
    ASSERT_TRUE(SetTargetDword(P().Printer(), L"TrayIconSelected", 0xFFFFFFF0));
    frame->OnReloadIcon();
    EXPECT_EQ(frame->GetIconIndex(), 2) << "a huge setting still picks an icon that exists";
    frame->DestroyWindow();
}

TEST_F(CTrayFrameTest, DisabledIconGivesMinusOneAndDisableIconRegWritesZero) {
    wchar_t szPath[kTargetPathUnits] = {};
    CreateTargetPrnKey(P().Printer().c_str(), L"FILE:", P().Model().c_str(), FALSE, szPath);
    ASSERT_TRUE(SetTargetDword(P().Printer(), L"TrayIconEnable", 0));
    auto frame = NewFrame();
    EXPECT_EQ(frame->StartUp(), -1);
    ASSERT_TRUE(SetTargetDword(P().Printer(), L"TrayIconEnable", 1));
    EXPECT_EQ(frame->DisableIconReg(), 1);
    EXPECT_EQ(TargetDword(P().Printer(), L"TrayIconEnable"), 0u);
    frame->DestroyWindow();
}

// A target key that can be neither found nor created (the target root is
// volatile, so no lasting key can be added under it) disables the icon: the
// profile's "TrayIconEnable" 1 does not stand in for the missing settings.
TEST_F(CTrayFrameTest, NoTargetKeyDisablesTheIcon) {
    CKeysSandbox sandbox;
    ASSERT_TRUE(sandbox.IsOk());
    CRegKey root;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kLocalTargetRoot, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, root.Put(), nullptr),
              ERROR_SUCCESS);
    auto frame = NewFrame();
    EXPECT_EQ(frame->StartUp(), -1);
    EXPECT_TRUE(TargetKeyOf(P().Printer()).empty()) << "the key really could not be made";
    EXPECT_EQ(frame->GetShownIcon(), nullptr);
    frame->DestroyWindow();
}

// An icon for a printer known only by its network port: no printer name,
// so every driver value and the profile are found by the driver, and the
// settings live in the port's network target.
TEST_F(CTrayFrameTest, NetworkPortIconFindsItsModelByDriverAndPort) {
    const std::wstring sPort = L"LUMNET_" + P().Printer();
    wchar_t szKey[kTargetPathUnits] = {};
    auto dropTarget = [&] {
        if (GetTargetPrnKey(sPort.c_str(), TRUE, szKey, kTargetPathUnits) == 0) DeleteHkcuKeyTree(szKey);
    };
    dropTarget();
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create(GetModuleHandleW(nullptr)));
    ASSERT_TRUE(frame->SetNames(P().Model().c_str(), L"", sPort.c_str(), P().Driver().c_str()));
    EXPECT_EQ(frame->StartUp(), 1);
    ASSERT_EQ(GetTargetPrnKey(sPort.c_str(), TRUE, szKey, kTargetPathUnits), 0) << "a network target of the port";
    CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_READ);
    EXPECT_EQ(key.QueryDWORD(L"TrayIconEnable"), 1u) << "the monitor library wrote the defaults";
    EXPECT_NE(frame->GetShownIcon(), nullptr);
    HMENU hPopup = frame->GetMenu() ? GetSubMenu(frame->GetMenu(), 0) : nullptr;
    ASSERT_NE(hPopup, nullptr);
    wchar_t sz[260] = {};
    GetMenuStringW(hPopup, 0, sz, 260, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(sz), sPort) << "the port names the icon's default item";
    EXPECT_EQ(ExtraItems(hPopup),
              (std::vector<int>{920, kSeparator, 921, 922, kSeparator, 923, 924, 930, 932, 933, 950, 960}))
        << "the driver's extra items, found by driver";
    frame->DestroyWindow();
    dropTarget();
}

// What the menu loop sees of the popup: a timer of this thread runs inside
// TrackPopupMenu's loop, notes the menu window and its menu, and picks the
// first item with the keyboard (or closes the menu when its budget is spent
// and it still cannot).
struct CMenuProbe {
    HWND hMenuWnd = nullptr;
    HMENU hShown = nullptr;
    std::chrono::steady_clock::time_point tGiveUp;
    bool fPicked = false;
};
CMenuProbe g_menuProbe;

std::wstring Counted(const wchar_t* pszSwitch, const std::wstring& s) {
    return pszSwitch + std::to_wstring(s.size()) + L" \"" + s + L"\"";
}

BOOL CALLBACK FindMenuWindow(HWND hWnd, LPARAM) {
    wchar_t szClass[32] = {};
    GetClassNameW(hWnd, szClass, 32);
    if (wcscmp(szClass, L"#32768") == 0 && IsWindowVisible(hWnd)) {
        g_menuProbe.hMenuWnd = hWnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK ProbeMenuLoop(HWND, UINT, UINT_PTR, DWORD) {
    CMenuProbe& p = g_menuProbe;
    if (std::chrono::steady_clock::now() >= p.tGiveUp) {
        EndMenu();   // never leave the test inside a menu loop
        return;
    }
    if (p.fPicked) return;
    if (!p.hMenuWnd) EnumThreadWindows(GetCurrentThreadId(), FindMenuWindow, 0);
    if (!p.hMenuWnd) return;
    p.hShown = reinterpret_cast<HMENU>(SendMessageW(p.hMenuWnd, MN_GETHMENU, 0, 0));
    // Step through the items until the first one is lit (the pointer may
    // already rest on some item), then choose it.
    if (p.hShown && (GetMenuState(p.hShown, 0, MF_BYPOSITION) & MF_HILITE)) {
        PostMessageW(p.hMenuWnd, WM_KEYDOWN, VK_RETURN, 0);
        p.fPicked = true;
    } else {
        PostMessageW(p.hMenuWnd, WM_KEYDOWN, VK_DOWN, 0);
    }
}

// The right button on the icon shows the popup at the cursor and the item
// chosen there runs its command: the first item opens the printer's status
// through the host program.
TEST_F(CTrayFrameTest, RightButtonShowsThePopupAndRunsTheChosenItem) {
    auto frame = NewFrame();
    ASSERT_EQ(frame->StartUp(), 1);
    HMENU hPopup = GetSubMenu(frame->GetMenu(), 0);
    ASSERT_NE(hPopup, nullptr);
    g_menuProbe = CMenuProbe();
    // A script of a few steps on one window.
    g_menuProbe.tGiveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(lumtest::WindowMs());
    const UINT_PTR uTimer = SetTimer(nullptr, 0, lumtest::kTickMs, ProbeMenuLoop);
    ASSERT_NE(uTimer, 0u);
    frame->OnMessage(WM_USERTRAYICON, 0, WM_RBUTTONDOWN);   // returns when the menu has closed
    KillTimer(nullptr, uTimer);
    EXPECT_NE(g_menuProbe.hMenuWnd, nullptr) << "a popup menu window was shown";
    EXPECT_EQ(g_menuProbe.hShown, hPopup) << "the popup is the resource menu's first one";
    // WM_COMMAND reaches the window through its queue: pump it.
    MSG msg;
    EXPECT_TRUE(lumtest::WaitUntil(
        [&] {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            return HostRecCalls() >= 1;
        },
        lumtest::WindowMs()))
        << "the chosen first item started the host program";
    CHostRecCall call;
    ASSERT_TRUE(HostRecCall(1, call));
    EXPECT_NE(call.sCommandLine.find(L"lumpanel1.EXE /FU "), std::wstring::npos) << call.sCommandLine;
    EXPECT_EQ(call.argFile, ArgBytes(Counted(L"/P", P().Printer()) + L"\n" + Counted(L"/O", L"FILE:") + L"\n" +
                                     Counted(L"/M", P().Model()) + L"\n"))
        << "the status window's argument file (the preferences one ends with \"/E\")";
    if (call.fHasArgFile) DeleteFileW(call.sArgFileName.c_str());
    frame->DestroyWindow();
}

TEST_F(CTrayFrameTest, OwnerDrawnItemIsMeasuredAndDrawn) {
    auto frame = NewFrame();
    ASSERT_EQ(frame->StartUp(), 1);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemID = 920;
    frame->OnMeasureItem(&mis);
    EXPECT_GT(mis.itemWidth, UINT(GetSystemMetrics(SM_CXMENUCHECK)));
    EXPECT_EQ(mis.itemHeight, UINT(GetSystemMetrics(SM_CYMENU)));

    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pBits = nullptr;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hbm = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    ASSERT_NE(hbm, nullptr);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = 920;
    dis.itemState = ODS_SELECTED;
    dis.hDC = hdc;
    dis.rcItem = {0, 0, 200, 24};
    frame->OnDrawItem(&dis);
    GdiFlush();
    auto pixel = [&](int x, int y) {
        const DWORD v = static_cast<const DWORD*>(pBits)[y * 200 + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    EXPECT_EQ(pixel(199, 0), GetSysColor(COLOR_HIGHLIGHT)) << "the selected item is filled with the highlight";
    // The item's bitmap (16 x 16, blue inside a grey rim) sits at x = 4, centred.
    EXPECT_EQ(pixel(4 + 8, 4 + 5), RGB(40, 90, 180)) << "the bitmap is copied unchanged";
    EXPECT_EQ(pixel(4 + 8, 4 + 7), RGB(255, 255, 255)) << "the bitmap is copied unchanged";
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    frame->DestroyWindow();
}

// A registration whose window now belongs to some other program is taken
// over without sending that window anything; a real second instance gets
// the reload message.
TEST_F(CTrayFrameTest, HandOverMessagesGoOnlyToTrayWindows) {
    HWND hStranger = CreateWindowExW(0, L"STATIC", L"stranger", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
    ASSERT_NE(hStranger, nullptr);
    wchar_t szMap[MAX_PATH] = {};
    ASSERT_GT(GetMapFileName(P().Printer().c_str(), szMap), 0);
    CKernelHandle hMap;
    ASSERT_TRUE(CreateMapTable(szMap, hMap));
    HWND hLive = nullptr;
    ASSERT_EQ(CheckMapPrinter(hMap.Get(), P().Printer().c_str(), MAP_KIND_TRAY, nullptr, &hLive), MAP_REGISTERED);
    ASSERT_EQ(SethWindow(P().Printer().c_str(), L"", hStranger), 0);

    auto first = NewFrame();
    EXPECT_EQ(first->DuplicationChk(), 1) << "the stranger's registration is taken over";
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, hStranger, 0, 0, PM_REMOVE | PM_NOYIELD) &&
                 (msg.message == WM_CLOSE || msg.message == WM_USERRELOADICON));

    auto second = NewFrame();
    EXPECT_EQ(second->DuplicationChk(), 0);
    ASSERT_TRUE(PeekMessageW(&msg, first->GetSafeHwnd(), WM_USERRELOADICON, WM_USERRELOADICON, PM_REMOVE));
    EXPECT_TRUE(IsTrayWindow(first->GetSafeHwnd()));
    EXPECT_FALSE(IsTrayWindow(hStranger));
    first->DestroyWindow();
    second->DestroyWindow();
    DestroyWindow(hStranger);
}

// The utility worker: one at a time per printer across objects (the
// semaphore is named), nothing called for numbers it does not call, and a
// library named without a full path never looked up along the search path.
TEST_F(CTrayFrameTest, UtilitiesRunOneAtATime) {
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring sLog = std::wstring(szTemp) + L"lumtray_uty_frame.log";
    DeleteFileW(sLog.c_str());
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_LOG", sLog.c_str());
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_BLOCK", L"LumTrayFrameTestUty");
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, L"LumTrayFrameTestUty");
    ASSERT_NE(hEvent, nullptr);
    auto readLog = [&] { return ReadFileText(sLog); };
    const std::string sName(P().Printer().begin(), P().Printer().end());
    const std::wstring sDir = P().Dir();

    {
        CUtyCall a, b;
        EXPECT_EQ(CUtyCall::IsUtyCallMenu(P().Driver().c_str(), P().Printer().c_str(), P().Model().c_str(),
                                          P().MenuText(921).c_str()),
                  1);
        EXPECT_FALSE(a.CheckUtyCall());
        a.StartUtyCall(P().Printer().c_str(), P().MenuText(921).c_str(), sDir.c_str());
        ASSERT_TRUE(lumtest::WaitUntil(
            [&] { return readLog().find("UtCleanHeadW;" + sName + ";0") != std::string::npos; }, lumtest::QuickMs()));
        EXPECT_TRUE(a.CheckUtyCall());
        EXPECT_FALSE(b.CheckUtyCall()) << "an object that never started a utility holds no semaphore";
        b.StartUtyCall(P().Printer().c_str(), P().MenuText(922).c_str(), sDir.c_str());
        EXPECT_TRUE(b.CheckUtyCall()) << "another object for the same printer sees it busy";
        a.StartUtyCall(P().Printer().c_str(), P().MenuText(922).c_str(), sDir.c_str());
        lumtest::Pause(lumtest::QuietMs());
        EXPECT_EQ(readLog().find("UtAlignGapW"), std::string::npos) << "a second utility waits for none: it is dropped";
        SetEvent(hEvent);
        ASSERT_TRUE(lumtest::WaitUntil([&] { return !a.CheckUtyCall(); }, lumtest::QuickMs()));
        EXPECT_NE(readLog().find("UtCleanHeadW;" + sName + ";1"), std::string::npos);

        // Number 4 loads and frees the library without calling anything.
        a.StartUtyCall(P().Printer().c_str(), P().MenuText(924).c_str(), sDir.c_str());
        ASSERT_TRUE(lumtest::WaitUntil([&] { return !a.CheckUtyCall(); }, lumtest::QuickMs()));
        a.StartUtyCall(P().Printer().c_str(), P().MenuText(923).c_str(), sDir.c_str());
        ASSERT_TRUE(lumtest::WaitUntil(
            [&] { return readLog().find("UtAutoCleanHeadW;" + sName + ";1") != std::string::npos; },
            lumtest::QuickMs()));
        ASSERT_TRUE(lumtest::WaitUntil([&] { return !a.CheckUtyCall(); }, lumtest::QuickMs()));
    }
    EXPECT_EQ(readLog().find("WndInkReplacementW"), std::string::npos);

    // Names that are not full paths, each started with the semaphore free. A
    // library without entries waits where a search-path load looks first
    // (this program's folder), so a library found that way runs nothing.
    wchar_t szExe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    std::wstring sDecoy = szExe;
    sDecoy = sDecoy.substr(0, sDecoy.rfind(L'\\')) + L"\\lummaint.dll";
    ASSERT_TRUE(CopyFileW((CPrinterFixture::ProgramDir() + L"\\lummaint_none.dll").c_str(), sDecoy.c_str(), FALSE));
    const std::unique_ptr<const std::wstring, void (*)(const std::wstring*)> dropDecoy(
        &sDecoy, [](const std::wstring* p) { DeleteFileW(p->c_str()); });
    wchar_t szOldDir[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szOldDir);
    const size_t cut = sDir.rfind(L'\\');
    ASSERT_TRUE(SetCurrentDirectoryW(sDir.substr(0, cut).c_str()));
    DeleteFileW(sLog.c_str());
    {
        CUtyCall a;
        // No " /U" in the text: no utility. A relative path with a folder is
        // refused even where it leads (from the current directory) to the
        // driver's own library.
        for (const std::wstring& sText : {sDir + L"\\lummaint.dll/U2", sDir.substr(cut + 1) + L"\\lummaint.dll /U3"}) {
            a.StartUtyCall(P().Printer().c_str(), sText.c_str(), sDir.c_str());
            ASSERT_TRUE(lumtest::WaitUntil([&] { return !a.CheckUtyCall(); }, lumtest::QuickMs()));
        }
    }
    SetCurrentDirectoryW(szOldDir);
    EXPECT_EQ(readLog(), "") << "neither text ran a utility";
    // The profile's bare UTILITY name (Menu value 925) is the library in the
    // driver's install folder.
    {
        auto frame = NewFrame();
        frame->OnUniAux(925);
        EXPECT_TRUE(lumtest::WaitUntil(
            [&] { return readLog().find("UtCleanHeadW;" + sName + ";1") != std::string::npos; }, lumtest::QuickMs()))
            << "the bare name ran the driver folder's utility: " << readLog();
        frame->DestroyWindow();
    }
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_BLOCK", nullptr);
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_LOG", nullptr);
    CloseHandle(hEvent);
    DeleteFileW(sLog.c_str());
}

// The printer check (timer 2, every "TrayIconEndTime" ms) alone: the test
// stops the mask check, which would notice a deleted printer as well, and
// pumps the window's messages, timing the printer check's ticks and keeping
// a WM_CLOSE from destroying the window.
using CClock = std::chrono::steady_clock;
struct CPrinterCheckRun {
    // When each tick was taken from the queue (before it was handled, and so
    // before the handler re-armed the timer).
    std::vector<CClock::time_point> ticks;
    bool fClosed = false;
};
// Milliseconds from one time to a later one, with their fraction.
double MsBetween(CClock::time_point tFrom, CClock::time_point tTo) {
    return std::chrono::duration<double, std::milli>(tTo - tFrom).count();
}
void PumpPrinterCheck(HWND hWnd, CPrinterCheckRun& run, const std::function<bool()>& fnDone, lumtest::Ms nBudgetMs) {
    const CClock::time_point tEnd = CClock::now() + std::chrono::milliseconds(nBudgetMs);
    while (!fnDone() && CClock::now() < tEnd) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, lumtest::kPollMs, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == hWnd && msg.message == WM_CLOSE) {
                run.fClosed = true;
                continue;
            }
            if (msg.hwnd == hWnd && msg.message == WM_TIMER && msg.wParam == kTimerPrinterCheck)
                run.ticks.push_back(CClock::now());
            DispatchMessageW(&msg);
        }
    }
}

struct CPrinterCheckCase {
    const char* pszWhy;
    int nEndTime;        // profile "TrayIconEndTime", ms; 0 writes none
    bool fIconInstall;   // "/I"
    bool fDelete;        // the printer is deleted once the icon runs
    bool fUtility;       // a utility runs meanwhile, and ends after the first ticks
    bool fEnds;          // the check closes the program and removes the printer's traces in the end
};

TEST_F(CTrayFrameTest, PrinterCheckTimer) {
    const CPrinterCheckCase cases[] = {
        {"present printer: re-armed with its period", 300, false, false, false, false},
        {"no key: no printer check, even for a deleted printer", 0, false, true, false, false},
        {"/I: the check ticks on but never ends the program", 200, true, true, false, false},
        {"deleted while a utility runs: noticed only after it ends", 200, false, true, true, true},
    };
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring sLog = std::wstring(szTemp) + L"lumtray_uty_timer.log";
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, L"LumTrayTimerTestUty");
    ASSERT_NE(hEvent, nullptr);
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_LOG", sLog.c_str());
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_BLOCK", L"LumTrayTimerTestUty");
    int nRow = 0;
    for (const CPrinterCheckCase& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        ResetEvent(hEvent);
        DeleteFileW(sLog.c_str());
        CTrayTestPrinter prn;
        CTrayTestOptions opt;
        opt.sBase = L"Lumen Tray Timer " + std::to_wstring(++nRow);
        opt.nEndTime = c.nEndTime;
        ASSERT_TRUE(prn.Install(opt));
        const std::wstring sFile = WriteOwnArgFile(L"/P1 \"x\"\n");
        ASSERT_TRUE(SetRunValue(prn.Printer(), L"lumtray64.exe /FU \"" + sFile + L"\" /EF \"HKCU\""));
        auto frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->Create(GetModuleHandleW(nullptr)));
        ASSERT_TRUE(frame->SetNames(prn.Model().c_str(), prn.Printer().c_str(), L"FILE:", prn.Driver().c_str()));
        frame->SetFlags(0, c.fIconInstall ? 1 : 0);
        const CClock::time_point tArmed = CClock::now();   // no later than StartUp arms the check
        ASSERT_EQ(frame->StartUp(), 1);
        // A failed row must not leave the frame's end waiting for a held utility.
        struct CReleaseUtility {
            HANDLE h;
            ~CReleaseUtility() { SetEvent(h); }
        } const releaseUtility{hEvent};
        const HWND hWnd = frame->GetSafeHwnd();
        KillTimer(hWnd, kTimerMaskCheck);
        const std::string sName(prn.Printer().begin(), prn.Printer().end());
        auto readLog = [&] { return ReadFileText(sLog); };
        if (c.fUtility) {
            frame->OnUniAux(921);
            ASSERT_TRUE(lumtest::WaitUntil(
                [&] { return readLog().find("UtCleanHeadW;" + sName + ";0") != std::string::npos; },
                lumtest::QuickMs()));
        }
        if (c.fDelete) {
            ASSERT_TRUE(prn.Fixture().DeletePrinterOnly());
        }
        auto tracesKept = [&] { return HasRunValue(prn.Printer()) && !TargetKeyOf(prn.Printer()).empty(); };

        CPrinterCheckRun run;
        if (c.nEndTime) {
            // The profile's period is the program's own: four of them exactly, and slack.
            const double dPeriod = c.nEndTime;
            PumpPrinterCheck(hWnd, run, [&] { return run.ticks.size() >= 4 || run.fClosed; },
                             4 * lumtest::Ms(c.nEndTime) + lumtest::QuickMs());
            ASSERT_GE(run.ticks.size(), 4u) << "re-armed after every tick";
            // No tick comes before its period: the nth no sooner than n
            // periods after the check was armed ...
            for (size_t i = 0; i < run.ticks.size(); ++i)
                EXPECT_GE(MsBetween(tArmed, run.ticks[i]), double(i + 1) * dPeriod)
                    << "tick " << i << ": the profile's period";
            // ... and, where the tick's handler re-arms the check (no utility
            // runs), each a whole period after the one before was handled.
            // While a utility runs the handler returns at once and the
            // system's repeating timer keeps the pace: a tick taken late from
            // the queue is followed by one less than a period later.
            for (size_t i = 1; !c.fUtility && i < run.ticks.size(); ++i)
                EXPECT_GE(MsBetween(run.ticks[i - 1], run.ticks[i]), dPeriod) << "re-armed with the profile's period";
        } else {
            PumpPrinterCheck(hWnd, run, [] { return false; }, lumtest::QuietMs());
            EXPECT_TRUE(run.ticks.empty());
        }
        EXPECT_FALSE(run.fClosed);
        EXPECT_TRUE(tracesKept());

        if (c.fUtility) {
            SetEvent(hEvent);
            // The utility ends at once; the next tick notices the printer is gone.
            PumpPrinterCheck(hWnd, run, [&] { return run.fClosed; }, lumtest::Ms(c.nEndTime) + lumtest::QuickMs());
        }
        EXPECT_EQ(run.fClosed, c.fEnds);
        EXPECT_EQ(tracesKept(), !c.fEnds);
        if (c.fEnds) {
            EXPECT_FALSE(FileExistsW(sFile)) << "the logon entry's argument file went with it";
        }
        frame->DestroyWindow();
        frame.reset();
        DeleteRunValue(prn.Printer());
        DeleteFileW(sFile.c_str());
    }
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_BLOCK", nullptr);
    SetEnvironmentVariableW(L"LUM_MAINTUTIL_LOG", nullptr);
    CloseHandle(hEvent);
    DeleteFileW(sLog.c_str());
}

// The logon-entry clean-up, without a printer.
// A model whose resource library reads right to left (the preferences
// item's text is Hebrew): the default and preferences items take
// right-to-left order and alignment, and the extra items are drawn from the
// right edge.
class CTrayRtlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pPrinter = new CTrayTestPrinter();
        CTrayTestOptions opt;
        opt.sBase = L"Lumen Tray Rtl";
        opt.fRtlMenu = true;
        s_fInstalled = s_pPrinter->Install(opt);
    }
    static void TearDownTestSuite() {
        delete s_pPrinter;
        s_pPrinter = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_fInstalled);
        P().ClearTraces();
    }
    void TearDown() override { P().ClearTraces(); }
    static CTrayTestPrinter& P() { return *s_pPrinter; }

    static CTrayTestPrinter* s_pPrinter;
    static bool s_fInstalled;
};
CTrayTestPrinter* CTrayRtlTest::s_pPrinter = nullptr;
bool CTrayRtlTest::s_fInstalled = false;

TEST_F(CTrayRtlTest, MenuReadsRightToLeft) {
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create(GetModuleHandleW(nullptr)));
    ASSERT_TRUE(frame->SetNames(P().Model().c_str(), P().Printer().c_str(), L"FILE:", P().Driver().c_str()));
    ASSERT_EQ(frame->StartUp(), 1);
    EXPECT_TRUE(frame->IsRtlMenu());
    HMENU hPopup = GetSubMenu(frame->GetMenu(), 0);
    ASSERT_NE(hPopup, nullptr);
    EXPECT_EQ(frame->IsRtlOS(hPopup), 1);
    constexpr UINT kRtl = MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
    for (const int nCmd : {kCmdStatus, kCmdPreferences}) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE;
        ASSERT_TRUE(GetMenuItemInfoW(hPopup, UINT(nCmd), FALSE, &mii));
        EXPECT_EQ(mii.fType & kRtl, kRtl) << nCmd;
        EXPECT_EQ((mii.fState & MFS_DEFAULT) != 0, nCmd == kCmdStatus) << nCmd;
    }
    wchar_t sz[260] = {};
    GetMenuStringW(hPopup, 0, sz, 260, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(sz), P().Printer());

    // The extra item: its bitmap at the right edge, the text ending left of it.
    constexpr int kWidth = 200, kHeight = 24;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pBits = nullptr;
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hbm = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    ASSERT_NE(hbm, nullptr);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    const UINT uAlignBefore = GetTextAlign(hdc);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = 920;
    dis.hDC = hdc;
    dis.rcItem = {0, 0, kWidth, kHeight};
    frame->OnDrawItem(&dis);
    GdiFlush();
    EXPECT_EQ(GetTextAlign(hdc), uAlignBefore) << "the former alignment is restored";
    auto pixel = [&](int x, int y) {
        const DWORD v = static_cast<const DWORD*>(pBits)[y * kWidth + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    // 16 x 16 bitmap at x = right - 16 - 4, vertically centred.
    const int xBmp = kWidth - 16 - 4;
    EXPECT_EQ(pixel(xBmp + 8, 4 + 5), RGB(40, 90, 180)) << "the bitmap sits at the right edge";
    EXPECT_EQ(pixel(xBmp + 8, 4 + 7), RGB(255, 255, 255));
    EXPECT_EQ(pixel(4 + 8, 4 + 5), GetSysColor(COLOR_MENU)) << "nothing at the left-to-right place";
    // The text ends at right - (16 + 4) - 10 and starts no further left than its width.
    SIZE ext{};
    const std::wstring sText = frame->ExItem(920)->szText;
    GetTextExtentPoint32W(hdc, sText.c_str(), int(sText.size()), &ext);
    const int xEnd = kWidth - 20 - 10;
    int xMin = kWidth, xMax = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < xBmp; ++x)
            if (pixel(x, y) != GetSysColor(COLOR_MENU)) {
                xMin = x < xMin ? x : xMin;
                xMax = x > xMax ? x : xMax;
            }
    ASSERT_GE(xMax, 0) << "the text was drawn";
    EXPECT_LE(xMax, xEnd) << "the text ends left of the bitmap's margin";
    EXPECT_GE(xMax, xEnd - 3) << "the text ends at the margin: aligned right";
    // Drawn from the left the text would start at x = 30; its width here
    // keeps the two layouts apart.
    EXPECT_NE(ext.cx, xEnd - 30) << "pick a text whose width tells the layouts apart";
    EXPECT_GE(xMin, xEnd - ext.cx - 1) << "right-aligned, not drawn from the left";
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    frame->DestroyWindow();
}

class CTrayStartupRegTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const wchar_t* psz : {L"LumTrayRegTest A", L"LumTrayRegTest B", L"LumTrayRegTest C"})
            DeleteRunValue(psz);
        for (const std::wstring& s : m_files) DeleteFileW(s.c_str());
    }
    std::wstring NewFile() {
        m_files.push_back(WriteOwnArgFile(L"/P1 \"x\"\n"));
        return m_files.back();
    }
    std::vector<std::wstring> m_files;
};

TEST_F(CTrayStartupRegTest, DelOldIconRegFileDeletesOnlyTheQuotedArgumentFile) {
    const std::wstring sFile = NewFile();
    ASSERT_FALSE(sFile.empty());
    ASSERT_TRUE(SetRunValue(L"LumTrayRegTest A",
                            L"\"C:\\Program Files\\lumtray64.exe\" /FU \"" + sFile + L"\" /EF \"HKCU\""));
    CTrayIconApp::DelOldIconRegFile(L"LumTrayRegTest A");
    EXPECT_FALSE(FileExistsW(sFile));
    EXPECT_TRUE(HasRunValue(L"LumTrayRegTest A")) << "the value itself stays";

    // A missing file: nothing happens.
    CTrayIconApp::DelOldIconRegFile(L"LumTrayRegTest A");
    EXPECT_TRUE(HasRunValue(L"LumTrayRegTest A"));

    // The registry text must not pick any other file for deletion.
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring sOther = std::wstring(szTemp) + L"lumtray_keep.txt";
    m_files.push_back(sOther);
    FILE* f = _wfopen(sOther.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_TRUE(SetRunValue(L"LumTrayRegTest B", L"lumtray64.exe /FU \"" + sOther + L"\""));
    CTrayIconApp::DelOldIconRegFile(L"LumTrayRegTest B");
    EXPECT_TRUE(FileExistsW(sOther));
}

// Without a printer name the logon entry is found by its argument file: only
// an entry whose "/FU" file is that file in the user's temporary directory
// goes, never another program's entry that merely mentions the name.
TEST_F(CTrayStartupRegTest, DeleteStartupRegByPrinterOrByArgumentFile) {
    const std::wstring sFile = NewFile();
    ASSERT_FALSE(sFile.empty());
    const std::wstring sName = sFile.substr(sFile.rfind(L'\\') + 1);
    struct CCase {
        const wchar_t* pszValue;
        std::wstring sText;
        bool fDeleted;
    } const cases[] = {
        // Enumerated first: an old-style match on the text alone would take them.
        {L"LumTrayRegTest A", L"other.exe /FU \"C:\\Elsewhere\\" + sName + L"\"", false},
        {L"LumTrayRegTest B", L"other.exe " + sName + L" /F \"" + sFile + L".keep\"", false},
        {L"LumTrayRegTest C", L"lumtray64.exe /FU \"" + sFile + L"\" /EF \"HKCU\"", true},
    };
    for (const CCase& c : cases) ASSERT_TRUE(SetRunValue(c.pszValue, c.sText));
    CTrayIconApp::DeleteStartupReg(L"", L"Q_LFFFF.tmp");
    for (const CCase& c : cases) EXPECT_TRUE(HasRunValue(c.pszValue)) << "no entry names that file: nothing goes";
    CTrayIconApp::DeleteStartupReg(L"", sName.c_str());
    for (const CCase& c : cases) EXPECT_EQ(HasRunValue(c.pszValue), !c.fDeleted) << c.pszValue;
    CTrayIconApp::DeleteStartupReg(L"LumTrayRegTest A", sName.c_str());
    EXPECT_FALSE(HasRunValue(L"LumTrayRegTest A")) << "by printer name";
    EXPECT_TRUE(HasRunValue(L"LumTrayRegTest B"));
}

}  // namespace
