// The ink meter under Wine: its commands as a table of the state they leave,
// the click notification, and pixel probes of each drawing family captured
// from a real window.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "dialogs/inkmeter.h"
#include "dialogs/inkmeterdata.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// Plain colours that the pixel probes compare against.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kHostColour = RGB(0, 160, 0);   // what shows through a transparent meter

// The library is loaded once for the process and never freed. Tests that need it assert it is not
// null.
HMODULE Resources() {
    static HMODULE h = LoadLibraryW(L"lumres.dll");
    return h;
}

// Every WM_COMMAND the host receives, as (wParam, lParam) in arrival order.
struct CHostLog {
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};
// Global because HostProc has no per-window state. It is set only while a CMeterHost exists.
CHostLog* g_pLog = nullptr;

LRESULT CALLBACK HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_COMMAND && g_pLog) g_pLog->commands.emplace_back(wParam, lParam);
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A shown window painted in kHostColour holding meters.
class CMeterHost {
public:
    // The host class stays registered across tests while its brush must outlive every host window.
    // The brush is therefore static, and later RegisterClassW calls simply fail.
    CMeterHost() {
        RegisterMeterClasses(GetModuleHandleW(nullptr));
        static CBrush s_brush(CreateSolidBrush(kHostColour));
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = s_brush.Get();
        wc.lpszClassName = L"InkMeterTestHost";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, L"InkMeterTestHost", L"Meters", WS_POPUP | WS_VISIBLE, 40, 40, 420, 200, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        g_pLog = &m_log;
    }
    ~CMeterHost() {
        // Logging stops before the window goes, then the meter classes are unregistered once their
        // windows are destroyed with the host.
        g_pLog = nullptr;
        DestroyWindow(m_hWnd);
        UnregisterMeterClasses(GetModuleHandleW(nullptr));
    }
    // Each meter gets child id 100, 101, and so on, in creation order.
    HWND Add(int x, int y, int cx, int cy) {
        return CreateWindowExW(0, kInkMeterClass, L"", WS_CHILD | WS_VISIBLE, x, y, cx, cy, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100 + m_cMeters++)),
                               GetModuleHandleW(nullptr), nullptr);
    }
    HWND Get() const { return m_hWnd; }
    CHostLog m_log;

private:
    HWND m_hWnd = nullptr;
    int m_cMeters = 0;
};

// Reads the block the window keeps in its first long. The reference is valid only while that meter
// exists.
const CInkMeterData& Data(HWND hMeter) { return *reinterpret_cast<const CInkMeterData*>(GetWindowLongPtrW(hMeter, 0)); }

struct CSlot { int n; int v; };
// The module is written after the plain slots. Pointer-sized, it overrides nModuleSlot and, on
// 64-bit builds, the slot after it.
void Send(HWND hMeter, int nCommand, std::initializer_list<CSlot> slots, HMODULE hModule = nullptr, int nModuleSlot = -1) {
    InkMeterParam p{};
    for (const CSlot& s : slots) p.nSlot[s.n] = s.v;
    if (nModuleSlot >= 0) SetInkMeterModule(p, nModuleSlot, hModule);
    SendMessageW(hMeter, WM_USER, static_cast<WPARAM>(nCommand), reinterpret_cast<LPARAM>(&p));
}
// Sends the command with lParam 0, so the meter gets no record.
void SendBare(HWND hMeter, int nCommand) { SendMessageW(hMeter, WM_USER, static_cast<WPARAM>(nCommand), 0); }

// ------------------------------------------------------------ commands

struct CStep {
    int nCommand;
    std::vector<CSlot> slots;
    // When set, the step is sent without a record and its slots are ignored.
    bool fNoRecord = false;
};
// A field left at kAny is not checked.
constexpr int kAny = -999;
struct CCommandCase {
    const char* pszWhy;
    std::vector<CStep> steps;
    // Only nonzero levels are listed. Every slot from 1 to kInkMeterSlots not listed must be 0.
    std::vector<CSlot> levels;   // slot, expected level (others 0)
    int nShown = kAny;
    int nType = kAny, nCurrent = kAny, nShowPercent = kAny, nClickId = kAny;
    int nMarkKind = kAny, nMarkFlag = kAny;
};

class CInkMeterCommandTest : public ::testing::TestWithParam<CCommandCase> {};

// Each row gets a fresh host and meter. Every row checks that the last step's command is recorded
// and nEnabled is 1.
TEST_P(CInkMeterCommandTest, LeavesTheState) {
    const CCommandCase& c = GetParam();
    CMeterHost host;
    HWND hMeter = host.Add(10, 10, 60, 100);
    ASSERT_NE(hMeter, nullptr);
    for (const CStep& s : c.steps) {
        if (s.fNoRecord) {
            SendBare(hMeter, s.nCommand);
            continue;
        }
        InkMeterParam p{};
        for (const CSlot& slot : s.slots) p.nSlot[slot.n] = slot.v;
        // WM_USER always returns 0 from the meter.
        EXPECT_EQ(SendMessageW(hMeter, WM_USER, static_cast<WPARAM>(s.nCommand), reinterpret_cast<LPARAM>(&p)), 0);
    }
    const CInkMeterData& d = Data(hMeter);
    EXPECT_EQ(d.nLastCommand, c.steps.back().nCommand) << c.pszWhy;
    EXPECT_EQ(d.nEnabled, 1) << c.pszWhy;
    for (int n = 1; n <= kInkMeterSlots; ++n) {
        int nWant = 0;
        for (const CSlot& l : c.levels)
            if (l.n == n) nWant = l.v;
        EXPECT_EQ(d.nLevel[n], nWant) << c.pszWhy << ": level " << n;
    }
    if (c.nShown != kAny) { EXPECT_EQ(InkMeterShownLevel(d), c.nShown) << c.pszWhy; }
    if (c.nType != kAny) { EXPECT_EQ(d.nType, c.nType) << c.pszWhy; }
    if (c.nCurrent != kAny) { EXPECT_EQ(d.nCurrent, c.nCurrent) << c.pszWhy; }
    if (c.nShowPercent != kAny) { EXPECT_EQ(d.nShowPercent, c.nShowPercent) << c.pszWhy; }
    if (c.nClickId != kAny) { EXPECT_EQ(d.nClickId, c.nClickId) << c.pszWhy; }
    if (c.nMarkKind != kAny) { EXPECT_EQ(d.nMarkKind, c.nMarkKind) << c.pszWhy; }
    if (c.nMarkFlag != kAny) { EXPECT_EQ(d.nMarkFlag, c.nMarkFlag) << c.pszWhy; }
}

CStep Bare(int n) { return CStep{n, {}, true}; }

// Fields after the steps are expected levels, shown level, then nType, nCurrent, nShowPercent,
// nClickId, nMarkKind, nMarkFlag. In "init level", command 0 sets only type and module, so
// showPercent 1 and click id -1 are the block's starting state. "single ink of an unknown kind"
// has type 200 fail the range check, so slots 1 and 12 stay 0. "cartridges, layout 4" clamps 150
// to 100 and -3 to 0, and leaves 7 unread.
const CCommandCase kCommandCases[] = {
    {"init level", {{0, {{0, 1}, {1, 70}}}}, {}, 0, 1, kAny, 1, -1},
    {"level", {{0, {{0, 1}}}, {1, {{1, 42}}}}, {{1, 42}}, 42},
    {"level above 100 shows 100", {{1, {{1, 150}}}}, {{1, 100}}, 100},
    {"level below 0 shows 0", {{1, {{1, -3}}}}, {}, 0},
    {"level code 253 shows 100", {{1, {{1, 253}}}}, {{1, 100}}, 100},
    {"low sets 5", {{1, {{1, 80}}}, Bare(2)}, {{1, 5}}, 5},
    {"end sets 0", {{1, {{1, 80}}}, Bare(3)}, {}, 0},
    {"blank keeps the levels", {{1, {{1, 80}}}, Bare(4)}, {{1, 80}}, 0},
    {"a command without its record reads nothing", {{1, {{1, 80}}}, Bare(1)}, {{1, 80}}, 80},
    {"cartridges, layout 4",
     {{5, {{0, 4}}}, {6, {{2, 10}, {3, 150}, {4, -3}, {5, 40}, {6, 50}, {7, 60}}}},
     {{2, 10}, {3, 100}, {5, 40}, {6, 50}}, 0, 4},
    {"cartridges, layout 7 copies slot 7",
     {{5, {{0, 7}}}, {6, {{2, 90}, {3, 80}, {4, 70}, {5, 60}, {6, 50}, {7, 40}}}},
     {{2, 90}, {3, 80}, {4, 70}, {5, 60}, {6, 50}, {7, 40}}, 40, 7},
    {"cartridges, layout 5 shows the smallest of 2..5",
     {{5, {{0, 5}}}, {6, {{2, 90}, {3, 80}, {4, 70}, {5, 60}, {6, 5}}}},
     {{2, 90}, {3, 80}, {4, 70}, {5, 60}, {6, 5}}, 60, 5},
    {"cartridges low, layout 4: levels become 5",
     {{5, {{0, 4}}}, {6, {{2, 60}, {3, 60}, {4, 60}}}, Bare(7)},
     {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}, 5},
    {"cartridges low, layout 2: levels copied",
     {{5, {{0, 2}}}, {7, {{2, 30}, {5, 70}}}},
     {{2, 30}, {5, 70}}, 30},
    {"cartridges low, layout 3 shows slots 3 and 6",
     {{5, {{0, 3}}}, {7, {{3, 45}, {6, 25}}}},
     {{3, 45}, {6, 25}}, 25},
    {"cartridges end", {{5, {{0, 4}}}, {6, {{2, 60}, {3, 60}, {4, 60}}}, Bare(8)}, {}, 0},
    {"cartridge marks", {{5, {{0, 4}}}, {20, {{2, 100}, {3, 100}, {4, 100}, {68, 1}, {69, 1}}}},
     {{2, 100}, {3, 100}, {4, 100}}, 100, kAny, kAny, kAny, kAny, 1, 1},
    {"single ink", {{9, {{0, 3}}}, {10, {{3, 77}}}}, {{3, 77}}, 77, 3},
    {"single ink low", {{9, {{0, 5}}}, {11, {{5, 12}}}}, {{5, 12}}, 12, 5},
    {"single ink end", {{9, {{0, 5}}}, {10, {{5, 50}}}, {12, {}}}, {}, 0, 5},
    {"single ink of an unknown kind", {{9, {{0, 200}}}, {10, {{1, 50}, {12, 50}}}, {11, {}}}, {}, 0, 200},
    {"tank set-up",
     {{13, {{0, 2}, {66, 4}, {67, 80}, {68, 1}, {69, 31012}}}},
     {}, 0, 2, 4, 1, 31012},
    {"tank level", {{13, {{0, 2}, {66, 4}, {67, 100}}}, {14, {{4, 66}}}}, {{4, 66}}, 66, kAny, 4},
    {"tank low sets the percentage switch",
     {{13, {{0, 2}, {66, 4}, {67, 100}}}, {15, {{4, 12}, {68, 0}}}}, {{4, 12}}, 12, kAny, 4, 0},
    {"tank end", {{13, {{0, 2}, {66, 4}}}, {14, {{4, 66}}}, {16, {}}}, {}, 0},
    {"no percentage", {{13, {{0, 2}, {66, 4}}}, Bare(17)}, {}, kAny, kAny, kAny, 0},
    {"tank marks", {{13, {{0, 1}, {66, 2}}}, {18, {{2, 40}, {68, 1}, {69, 0}}}}, {{2, 40}}, 40,
     kAny, 2, kAny, kAny, 1, 0},
    {"level marks", {{19, {{1, 100}, {68, 0}, {69, 1}}}}, {{1, 100}}, 100, kAny, kAny, kAny, kAny, 0, 1},
    {"3-D tank", {{21, {{0, 4}, {66, 1}, {67, 100}, {69, 31012}}}, {22, {{1, 55}}}}, {{1, 55}}, 55, 4, 1, 1, 31012},
    {"3-D tank low", {{21, {{0, 4}, {66, 2}}}, {23, {{2, 9}, {68, 1}}}}, {{2, 9}}, 9, kAny, 2, 1},
    {"3-D tank end sets 1", {{21, {{0, 4}, {66, 2}}}, {22, {{2, 60}}}, {24, {}}}, {{2, 1}}, 1},
    {"3-D tank dimmed", {{21, {{0, 4}, {66, 3}}}, {25, {{3, 30}, {68, 1}, {69, 1}}}}, {{3, 30}}, 30,
     kAny, 3, kAny, kAny, 1, 1},
    {"a current index of 70 reads nothing", {{21, {{0, 4}, {66, 70}}}, {22, {{1, 55}, {12, 55}}}, {23, {}}}, {}, 0,
     kAny, 70},
    {"a negative current index reads nothing", {{13, {{0, 4}, {66, -1}}}, {14, {{1, 55}}}, {24, {}}}, {}, 0},
    {"unknown command keeps the levels", {{1, {{1, 30}}}, {99, {{1, 80}}}}, {{1, 30}}, 0},
};
// Each row of kCommandCases runs as its own test.
INSTANTIATE_TEST_SUITE_P(Commands, CInkMeterCommandTest, ::testing::ValuesIn(kCommandCases));

// Command 0 reads the module from slot 2 and command 21 from slot 64. The handle must come back
// whole, not cut to one 32-bit slot.
TEST(InkMeter, ModulesTravelPointerSized) {
    CMeterHost host;
    HWND hMeter = host.Add(10, 10, 60, 100);
    const HMODULE hRes = Resources();
    ASSERT_NE(hRes, nullptr);
    Send(hMeter, 0, {{0, 1}}, hRes, 2);
    EXPECT_EQ(Data(hMeter).hModule, hRes);
    Send(hMeter, 21, {{0, 1}, {66, 1}}, GetModuleHandleW(nullptr), 64);
    EXPECT_EQ(Data(hMeter).hModule, GetModuleHandleW(nullptr));
}

// A new meter is transparent on 0x808000. Commands 26 and 27 set flags that later level commands
// leave alone.
TEST(InkMeter, AppearanceCommandsStay) {
    CMeterHost host;
    HWND hMeter = host.Add(10, 10, 60, 100);
    EXPECT_EQ(Data(hMeter).nOpaque, 0);
    EXPECT_EQ(Data(hMeter).crBack, 0x808000u);
    Send(hMeter, 26, {{0, 0xFFFFFF}});
    EXPECT_EQ(Data(hMeter).nOpaque, 1);
    EXPECT_EQ(Data(hMeter).crBack, 0xFFFFFFu);
    SendBare(hMeter, 27);
    EXPECT_EQ(Data(hMeter).nGrey, 1);
    Send(hMeter, 1, {{1, 30}});
    EXPECT_EQ(Data(hMeter).nOpaque, 1);
    EXPECT_EQ(Data(hMeter).nGrey, 1);
}

// The meter stays disabled, yet the next command sets nEnabled to 1 again and copies its levels.
TEST(InkMeter, DisablingClearsTheLevelsUntilTheNextCommand) {
    CMeterHost host;
    HWND hMeter = host.Add(10, 10, 60, 100);
    Send(hMeter, 5, {{0, 7}});
    Send(hMeter, 6, {{2, 10}, {3, 20}, {4, 30}, {5, 40}, {6, 50}, {7, 60}});
    EnableWindow(hMeter, FALSE);
    EXPECT_EQ(Data(hMeter).nEnabled, 0);
    for (int n = 1; n <= kInkMeterSlots; ++n) EXPECT_EQ(Data(hMeter).nLevel[n], 0) << n;
    Send(hMeter, 6, {{2, 10}});
    EXPECT_EQ(Data(hMeter).nEnabled, 1);
    EXPECT_EQ(Data(hMeter).nLevel[2], 10);
}

// A transparent meter has its parent repaint the area beneath it (and, in a
// parent that does not clip its children, itself); an opaque one repaints
// only itself.
TEST(InkMeter, CommandsRepaintWhereTheMeterShows) {
    CMeterHost host;
    HWND hMeter = host.Add(10, 10, 60, 100);
    UpdateWindow(host.Get());
    // The host starts with no pending update, so any update area comes from the command.
    ASSERT_FALSE(GetUpdateRect(host.Get(), nullptr, FALSE));
    Send(hMeter, IMC_LEVEL, {{1, 40}});
    RECT rc{};
    // The meter sits at 10,10 and is 60x100, so the parent's update area is 10,10 to 70,110.
    EXPECT_TRUE(GetUpdateRect(host.Get(), &rc, FALSE));
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(rc.right, 70);
    EXPECT_EQ(rc.bottom, 110);
    EXPECT_TRUE(GetUpdateRect(hMeter, nullptr, FALSE));
    UpdateWindow(host.Get());
    Send(hMeter, 26, {{0, 0xFFFFFF}});
    // After command 26 the meter is opaque, so neither the command nor the disabling touches the
    // parent.
    EXPECT_FALSE(GetUpdateRect(host.Get(), nullptr, FALSE));
    EXPECT_TRUE(GetUpdateRect(hMeter, nullptr, FALSE));
    UpdateWindow(hMeter);
    EnableWindow(hMeter, FALSE);
    EXPECT_FALSE(GetUpdateRect(host.Get(), nullptr, FALSE));
    EXPECT_TRUE(GetUpdateRect(hMeter, nullptr, FALSE));
}

TEST(InkMeter, ClickNotifiesOnlyWithAnId) {
    CMeterHost host;
    HWND hMeter = host.Add(10, 10, 60, 100);
    SendMessageW(hMeter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // A fresh meter's click id is -1, so this click sends nothing.
    EXPECT_TRUE(host.m_log.commands.empty());
    Send(hMeter, IMC_INIT_TANK, {{0, 4}, {66, 1}, {67, 100}, {69, 31012}});
    SendMessageW(hMeter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_EQ(host.m_log.commands.size(), 1u);
    // Click id 31012 arrives as wParam 31012, meaning low word 31012 and notification code 0.
    EXPECT_EQ(host.m_log.commands[0].first, static_cast<WPARAM>(31012));
    EXPECT_EQ(host.m_log.commands[0].second, reinterpret_cast<LPARAM>(hMeter));
    Send(hMeter, IMC_INIT_TANK, {{0, 4}, {66, 1}, {69, -1}});
    SendMessageW(hMeter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Resetting the id to -1 stops notifications, so the log still holds one entry.
    EXPECT_EQ(host.m_log.commands.size(), 1u);
}

// Entry n must be MulDiv(n, 255, 64) in all three channels with no flags.
TEST(InkMeter, PaletteIs64Greys) {
    CPalette pal(CreateInkMeterPalette());
    ASSERT_TRUE(pal);
    PALETTEENTRY e[64];
    ASSERT_EQ(GetPaletteEntries(pal.Get(), 0, 64, e), 64u);
    for (int n = 0; n < 64; ++n) {
        EXPECT_EQ(e[n].peRed, MulDiv(n, 255, 64)) << n;
        EXPECT_EQ(e[n].peGreen, e[n].peRed);
        EXPECT_EQ(e[n].peBlue, e[n].peRed);
        EXPECT_EQ(e[n].peFlags, 0);
    }
}

// ------------------------------------------------------------ pixels

// The box of a bar family, as the meter lays it out in a w x h client.
struct CBox {
    // The test's own copy of the bar layout. For a 60x120 single meter, d = min(13, 9) = 9, L =
    // 20, R = 43, U = 13, f = 105 and bottom = 117.
    int L, R, d, U, f, bottom;
    // For that box, YLevel(50) = 50 * 105 / 100 + 13 = 65. XMid = (20 + 43 - 9) / 2 = 27.
    int YLevel(int nLevel) const { return (100 - nLevel) * f / 100 + U; }
    int XMid() const { return (L + R - d) / 2; }
};
CBox BoxOf(int w, int h, bool fSingle) {
    CBox b{};
    // A single meter is narrowed by a quarter of the width on each side before the margins are
    // applied.
    b.d = std::min(h / 10 + 1, w / 7 + 1);
    int left = 0, right = w;
    if (fSingle) {
        left += w / 4;
        right -= w / 4;
    }
    b.L = left + 5;
    b.R = right - 2;
    b.U = b.d * 3 / 2;
    b.f = h - b.d * 3 / 2 - 2;
    b.bottom = h - 3;
    return b;
}

// Captures the whole host, then crops to the meter's rectangle within it, so transparent pixels
// show the host's green.
CPicture Capture(const CMeterHost& host, HWND hMeter) {
    CPicture all;
    EXPECT_TRUE(CaptureWindow(host.Get(), all, true));
    return all.Crop(ChildRectIn(host.Get(), hMeter, true));
}

// Probes 3 pixels above and below the level line. At 0 there is nothing below it, and at 100 there
// is nothing above it.
TEST(InkMeterPixels, SingleLevelFillsBlackToTheLevel) {
    CMeterHost host;
    const int w = 60, h = 120;
    const CBox b = BoxOf(w, h, true);
    for (int nLevel : {0, 50, 100}) {
        HWND hMeter = host.Add(10, 10, w, h);
        Send(hMeter, IMC_INIT_LEVEL, {{0, 1}});
        Send(hMeter, IMC_LEVEL, {{1, nLevel}});
        const CPicture p = Capture(host, hMeter);
        SavePicture(p, L"inkmeter_single_" + std::to_wstring(nLevel));
        const int x = b.XMid(), y = b.YLevel(nLevel);
        if (nLevel < 100) { EXPECT_EQ(p.At(x, y - 3), kWhite) << nLevel; }
        if (nLevel > 0) { EXPECT_EQ(p.At(x, y + 3), kBlack) << nLevel; }
        if (nLevel == 0) { EXPECT_EQ(p.At(x, b.bottom - 3), kWhite); }
        if (nLevel == 100) { EXPECT_EQ(p.At(x, b.U + 3), kBlack); }
        // Outside the box the parent shows through.
        EXPECT_EQ(p.At(2, h - 2), kHostColour) << nLevel;
        EXPECT_EQ(p.At(w - 1, h - 1), kHostColour) << nLevel;
        DestroyWindow(hMeter);
    }
}

TEST(InkMeterPixels, OpaqueBackgroundHidesTheParent) {
    CMeterHost host;
    HWND hMeter = host.Add(10, 10, 60, 120);
    Send(hMeter, 26, {{0, 0xFFFFFF}});
    CPicture p = Capture(host, hMeter);
    // White covers all 60 * 120 pixels, so the background fill reaches every pixel of the client.
    EXPECT_EQ(p.Count(RECT{0, 0, 60, 120}, kWhite), 60 * 120);   // nothing but the background
    Send(hMeter, IMC_INIT_LEVEL, {{0, 1}});
    Send(hMeter, IMC_LEVEL, {{1, 50}});
    p = Capture(host, hMeter);
    SavePicture(p, L"inkmeter_opaque_white");
    EXPECT_EQ(p.At(2, 118), kWhite);
    EXPECT_EQ(p.Count(RECT{0, 0, 60, 120}, kHostColour), 0);
    const CBox b = BoxOf(60, 120, true);
    EXPECT_EQ(p.At(b.XMid(), b.YLevel(50) + 3), kBlack);

    // A transparent meter with nothing to draw shows only the parent.
    HWND hBlank = host.Add(100, 10, 60, 120);
    // Command 4 changes only the last command, so nothing is drawn over the key colour.
    SendBare(hBlank, 4);
    p = Capture(host, hBlank);
    EXPECT_EQ(p.Count(RECT{0, 0, 60, 120}, kHostColour), 60 * 120);
}

TEST(InkMeterPixels, SingleInkColours) {
    CMeterHost host;
    const int w = 50, h = 100;
    const CBox b = BoxOf(w, h, false);
    // Kind 11 is left out here and tested as a gradient.
    const struct { int nKind; COLORREF cr; } cases[] = {
        {1, 0x000000}, {2, 0xFFFF00}, {3, 0xFF00FF}, {4, 0x00FFFF}, {5, 0xFFFF80}, {6, 0xFF80FF},
        {7, 0x008080}, {8, 0x808080}, {9, 0x5000FF}, {10, 0xFF0050}, {12, 0xC4C4C4}, {13, 0x000000},
    };
    for (const auto& c : cases) {
        HWND hMeter = host.Add(10, 10, w, h);
        Send(hMeter, 9, {{0, c.nKind}});
        // For kinds above 12 the value goes to slot 1, so command 10 reads slot 13 as 0 and the
        // box stays white.
        Send(hMeter, 10, {{c.nKind <= 12 ? c.nKind : 1, 100}});
        const CPicture p = Capture(host, hMeter);
        if (c.nKind == 4) SavePicture(p, L"inkmeter_single_ink_4");
        if (c.nKind <= 12) { EXPECT_EQ(p.At(b.XMid(), (b.U + b.bottom) / 2), c.cr) << c.nKind; }
        else EXPECT_EQ(p.At(b.XMid(), (b.U + b.bottom) / 2), kWhite) << "an unknown kind has no level";
        DestroyWindow(hMeter);
    }
}

TEST(InkMeterPixels, Type11IsAGreyGradient) {
    CMeterHost host;
    const int w = 50, h = 100;
    const CBox b = BoxOf(w, h, false);
    HWND hMeter = host.Add(10, 10, w, h);
    // Type 11 at 100%: pure white at the foot, a grey of 190..199 near the top, with equal
    // channels.
    Send(hMeter, 9, {{0, 11}});
    Send(hMeter, 10, {{11, 100}});
    const CPicture p = Capture(host, hMeter);
    SavePicture(p, L"inkmeter_gradient");
    const COLORREF crBottom = p.At(b.XMid(), b.bottom - 1), crTop = p.At(b.XMid(), b.U + 2);
    EXPECT_EQ(GetRValue(crBottom), 255);
    EXPECT_LT(GetRValue(crTop), 200);
    EXPECT_GE(GetRValue(crTop), 190);
    EXPECT_EQ(GetRValue(crTop), GetBValue(crTop));
}

TEST(InkMeterPixels, CartridgeLayoutsShowTheirColours) {
    CMeterHost host;
    const int w = 120, h = 100;
    const CBox b = BoxOf(w, h, false);
    // Each layout's expected colours from left to right, with each segment's share of the front
    // face in percent.
    const struct { int nLayout; std::vector<COLORREF> colours; int nPercent; } cases[] = {
        {2, {0xFFFF00, 0xFFFF80}, 50},
        {3, {0xFF00FF, 0xFF80FF}, 50},
        {4, {0xFFFF00, 0xFF00FF, 0x00FFFF}, 34},
        {5, {0xFFFF00, 0x00FFFF, 0x000000, 0xFF00FF}, 25},
        {6, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x00FFFF}, 20},
        {7, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x008080, 0x00FFFF}, 17},
        {8, {0x000000, 0xFF00FF, 0xFFFF00, 0x00FFFF}, 25},
    };
    for (const auto& c : cases) {
        HWND hMeter = host.Add(10, 10, w, h);
        Send(hMeter, IMC_INIT_CARTRIDGES, {{0, c.nLayout}});
        Send(hMeter, IMC_CARTRIDGES, {{2, 100}, {3, 100}, {4, 100}, {5, 100}, {6, 100}, {7, 100}});
        const CPicture p = Capture(host, hMeter);
        SavePicture(p, L"inkmeter_cartridges_" + std::to_wstring(c.nLayout));
        // The front is R - d - L wide. For 120x100, d = 11, L = 5, R = 118, giving 102. Layout 4's
        // first segment spans 5..39 and is probed at 22.
        const int cxFront = b.R - b.d - b.L;
        for (size_t i = 0; i < c.colours.size(); ++i) {
            const int x1 = b.L + cxFront * c.nPercent * static_cast<int>(i) / 100;
            // The last segment ends at the front's right edge, so it absorbs the rounding.
            const int x2 = i + 1 == c.colours.size() ? b.L + cxFront : b.L + cxFront * c.nPercent * static_cast<int>(i + 1) / 100;
            EXPECT_EQ(p.At((x1 + x2) / 2, (b.U + b.bottom) / 2), c.colours[i]) << c.nLayout << " segment " << i;
        }
        DestroyWindow(hMeter);
    }
}

// A disabled meter has zero levels and draws in the 3-D face colour with no black inside the box.
TEST(InkMeterPixels, DisabledLooksFlat) {
    CMeterHost host;
    const int w = 60, h = 120;
    const CBox b = BoxOf(w, h, true);
    HWND hMeter = host.Add(10, 10, w, h);
    Send(hMeter, IMC_INIT_LEVEL, {{0, 1}});
    Send(hMeter, IMC_LEVEL, {{1, 50}});
    EnableWindow(hMeter, FALSE);
    const CPicture p = Capture(host, hMeter);
    SavePicture(p, L"inkmeter_disabled");
    const COLORREF crFace = GetSysColor(COLOR_3DFACE);
    EXPECT_EQ(p.At(b.XMid(), b.YLevel(50) - 3), crFace);
    EXPECT_EQ(p.At(b.XMid(), b.bottom - 3), crFace);
    EXPECT_EQ(p.Count(RECT{b.L + 1, b.U + 1, b.R - b.d - 1, b.bottom - 1}, kBlack), 0);
}

// A checkerboard alternates along a row and repeats diagonally, using only black and white.
TEST(InkMeterPixels, MarkCommandsDrawACheckerboard) {
    CMeterHost host;
    const int w = 60, h = 120;
    const CBox b = BoxOf(w, h, true);
    HWND hMeter = host.Add(10, 10, w, h);
    Send(hMeter, IMC_INIT_LEVEL, {{0, 1}});
    Send(hMeter, IMC_LEVEL_MARK, {{1, 50}});
    const CPicture p = Capture(host, hMeter);
    const int x = b.XMid(), y = b.YLevel(50) + 4;
    EXPECT_NE(p.At(x, y), p.At(x + 1, y));
    EXPECT_EQ(p.At(x, y), p.At(x + 1, y + 1));
    const COLORREF cr = p.At(x, y);
    EXPECT_TRUE(cr == kBlack || cr == kWhite);
}

bool HasColour(const CPicture& p, COLORREF cr) { return p.Count(RECT{0, 0, p.Width(), p.Height()}, cr) > 0; }

// Pixels of a magenta shade: red and blue equal and well above green.
int CountMagentas(const CPicture& p) {
    int n = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const COLORREF cr = p.At(x, y);
            if (GetRValue(cr) == GetBValue(cr) && GetGValue(cr) + 100 < GetRValue(cr)) ++n;
        }
    return n;
}

// Mark ids are at least 15000. A warning is a multiple of 4 and an end is one more. The colour
// probes confirm that the module's bitmap was actually drawn.
TEST(InkMeterPixels, WarningAndEndMarksComeFromTheModule) {
    CMeterHost host;
    ASSERT_NE(Resources(), nullptr);
    const COLORREF kWarning = RGB(255, 200, 0), kEnd = RGB(210, 30, 30);
    HWND hMeter = host.Add(10, 10, 160, 140);
    Send(hMeter, IMC_INIT_LEVEL, {{0, 1}}, Resources(), 2);
    Send(hMeter, IMC_LEVEL, {{1, 50}});
    CPicture p = Capture(host, hMeter);
    EXPECT_FALSE(HasColour(p, kWarning));
    SendBare(hMeter, IMC_LEVEL_LOW);
    p = Capture(host, hMeter);
    SavePicture(p, L"inkmeter_low");
    EXPECT_EQ(Data(hMeter).nLevel[1], 5);
    EXPECT_EQ(Data(hMeter).mark.nBitmapId % 4, 0);
    EXPECT_GE(Data(hMeter).mark.nBitmapId, 15000);
    EXPECT_TRUE(HasColour(p, kWarning));
    SendBare(hMeter, IMC_LEVEL_END);
    p = Capture(host, hMeter);
    SavePicture(p, L"inkmeter_end");
    EXPECT_EQ(Data(hMeter).mark.nBitmapId % 4, 1);
    EXPECT_TRUE(HasColour(p, kEnd));
    EXPECT_FALSE(HasColour(p, kWarning));
    // The largest mark that fits: a narrow meter takes a smaller one.
    EXPECT_EQ(Data(hMeter).mark.nBitmapId, 15001);
    HWND hNarrow = host.Add(180, 10, 60, 140);
    Send(hNarrow, IMC_INIT_LEVEL, {{0, 1}}, Resources(), 2);
    SendBare(hNarrow, IMC_LEVEL_END);
    Capture(host, hNarrow);
    // BoxOf(60, 140, true) gives L = 20, R = 43 and d = 9, so the front is 14 wide. The 12-pixel
    // mark goes at x = 43 - 9 - 12 = 22.
    EXPECT_EQ(Data(hNarrow).mark.nBitmapId, 15013);   // 12 pixels in a 14-pixel front
    EXPECT_EQ(Data(hNarrow).mark.size.cx, 12);
    const CBox b = BoxOf(60, 140, true);
    EXPECT_EQ(Data(hNarrow).mark.ptBitmap.x, b.R - b.d - 12) << "at the front face's right edge";
    // Disabled meters draw no mark.
    EnableWindow(hMeter, FALSE);
    p = Capture(host, hMeter);
    EXPECT_FALSE(HasColour(p, kEnd));
}

// Command 11 for kind 2 at 12% places the percentage text. Its rectangle must contain some pixel
// that is neither white nor face colour.
TEST(InkMeterPixels, SingleInkLowShowsThePercentage) {
    CMeterHost host;
    HWND hMeter = host.Add(10, 10, 90, 150);
    Send(hMeter, 9, {{0, 2}}, Resources(), 2);
    Send(hMeter, 11, {{2, 12}});
    const CPicture p = Capture(host, hMeter);
    SavePicture(p, L"inkmeter_single_ink_low");
    const CInkMeterMarkPlace& m = Data(hMeter).mark;
    ASSERT_NE(m.nBitmapId, 0);
    ASSERT_GT(m.rcText.bottom, m.rcText.top);
    const int nText = (m.rcText.right - m.rcText.left) * (m.rcText.bottom - m.rcText.top);
    const int nPlain = p.Count(m.rcText, kWhite) + p.Count(m.rcText, GetSysColor(COLOR_3DFACE));
    EXPECT_LT(nPlain, nText) << "the text left no pixel";
}

// The three tanks differ only in level and dimming. Each is checked by how much magenta it shows
// and whether the 0xC8 grey appears.
TEST(InkMeterPixels, TankFillsInTheInkColour) {
    CMeterHost host;
    const COLORREF kMagenta = 0xFF00FF;
    HWND hFull = host.Add(10, 10, 60, 90);
    Send(hFull, IMC_INIT_TANK, {{0, 3}, {66, 1}, {67, 100}, {69, -1}});
    Send(hFull, IMC_TANK_LEVEL, {{1, 100}});
    HWND hEmpty = host.Add(90, 10, 60, 90);
    Send(hEmpty, IMC_INIT_TANK, {{0, 3}, {66, 1}, {67, 100}, {69, -1}});
    Send(hEmpty, IMC_TANK_LEVEL, {{1, 0}});
    HWND hDim = host.Add(170, 10, 60, 90);
    Send(hDim, IMC_INIT_TANK, {{0, 3}, {66, 1}, {67, 100}, {69, -1}});
    Send(hDim, 25, {{1, 60}});
    const CPicture pFull = Capture(host, hFull), pEmpty = Capture(host, hEmpty), pDim = Capture(host, hDim);
    SavePicture(pFull, L"inkmeter_tank_full");
    SavePicture(pDim, L"inkmeter_tank_dimmed");
    EXPECT_GT(CountMagentas(pFull), 60 * 90 / 3);
    EXPECT_EQ(CountMagentas(pEmpty), 0);
    EXPECT_GT(pEmpty.Count(RECT{0, 0, 60, 90}, kWhite), 200);
    EXPECT_GT(CountMagentas(pDim), 60 * 90 / 6);
    EXPECT_GT(pDim.Count(RECT{0, 0, 60, 90}, RGB(0xC8, 0xC8, 0xC8)), 20);
    EXPECT_EQ(pDim.Count(RECT{0, 0, 60, 90}, kMagenta), 0) << "dimmed: no full magenta";
    EXPECT_EQ(pFull.Count(RECT{0, 0, 60, 90}, RGB(0xC8, 0xC8, 0xC8)), 0);
}

// With full scale 50, a 100% level fills half the box. Slot 68 = 1 aligns it to the bottom;
// otherwise it hangs from the top.
TEST(InkMeterPixels, FamilyBoxTankUsesItsFullScale) {
    CMeterHost host;
    const int w = 50, h = 100;
    HWND hLow = host.Add(10, 10, w, h);
    Send(hLow, 13, {{0, 2}, {66, 1}, {67, 50}, {68, 1}});
    Send(hLow, 14, {{1, 100}});
    HWND hHigh = host.Add(80, 10, w, h);
    Send(hHigh, 13, {{0, 2}, {66, 1}, {67, 50}, {68, 0}});
    Send(hHigh, 14, {{1, 100}});
    const CPicture pLow = Capture(host, hLow), pHigh = Capture(host, hHigh);
    SavePicture(pLow, L"inkmeter_tank_half_bottom");
    const CBox b = BoxOf(w, h, false);
    // Aligned to the bottom: cyan at the foot, the parent above; else the reverse.
    EXPECT_EQ(pLow.At(b.XMid(), b.bottom - 3), 0xFFFF00u);
    EXPECT_EQ(pLow.At(b.XMid(), b.U + 3), kHostColour);
    EXPECT_EQ(pHigh.At(b.XMid(), b.U + 3), 0xFFFF00u);
    EXPECT_EQ(pHigh.At(b.XMid(), b.bottom - 3), kHostColour);
}

// Paints with a mark, a gradient, a low tank and cartridge marks. After the meter is destroyed,
// every GDI object those created must be gone.
TEST(InkMeterPixels, PaintingLeavesNoGdiObjects) {
    CMeterHost host;
    CGdiObjectCounter counter;
    ASSERT_GT(counter.Hooked(), 0);
    {
        HWND hMeter = host.Add(10, 10, 80, 140);
        Send(hMeter, IMC_INIT_LEVEL, {{0, 1}}, Resources(), 2);
        SendBare(hMeter, IMC_LEVEL_LOW);
        Capture(host, hMeter);
        Send(hMeter, 9, {{0, 11}}, Resources(), 2);
        Send(hMeter, 11, {{11, 40}});
        Capture(host, hMeter);
        Send(hMeter, IMC_INIT_TANK, {{0, 3}, {66, 1}, {67, 100}}, Resources(), 64);
        Send(hMeter, 23, {{1, 10}, {68, 1}});
        Capture(host, hMeter);
        Send(hMeter, IMC_INIT_CARTRIDGES, {{0, 5}}, Resources(), 2);
        Send(hMeter, IMC_CARTRIDGES_MARK, {{2, 40}, {68, 1}, {69, 1}});
        Capture(host, hMeter);
        DestroyWindow(hMeter);
    }
    EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
