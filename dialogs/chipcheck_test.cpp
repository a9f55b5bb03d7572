// The two cartridge-chip checks against the simulated printer: the result
// codes and logo verdicts of each chip state, on a local and a network
// printer, without a window and with the wait window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/genuinecheck.h"
#include "dialogs/vrexcheck.h"
#include "foundation/handles.h"
#include "monitor/globalinfo.h"
#include "standins/vuzid/lumsim.h"
#include "tests/tracecapture.h"
#include "tests/winharness/endoncrash.h"

namespace {

const bool g_fFilter = winharness::EndProcessOnCrash();

constexpr wchar_t kPrinter[] = L"Lumen Chips";

struct Setting {
    const wchar_t* pszName;
    const wchar_t* pszText;   // string value, or null for the number
    int nNumber;
};

class ChipCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsValid());
        VrexCheckSetPausesForTests(0);
    }
    void TearDown() override { VrexCheckSetPausesForTests(1); }
    void SetPrinter(const wchar_t* pszKind, const std::vector<Setting>& settings, const wchar_t* pszInk = nullptr) {
        LumSimClear(kPrinter);
        LumSimPrinter p;
        p.pszKind = pszKind;
        p.pszInk = pszInk;
        ASSERT_TRUE(LumSimSetPrinter(kPrinter, p));
        for (const Setting& s : settings) {
            if (s.pszText) {
                ASSERT_TRUE(LumSimSetString(kPrinter, s.pszName, s.pszText));
            } else {
                ASSERT_TRUE(LumSimSetNumber(kPrinter, s.pszName, s.nNumber));
            }
        }
    }
    CLumSimSandbox m_sandbox;
};

// What the genuine-cartridge check asks: the status check in mode 0, then,
// when the status carries no LOGO word, the chip check in mode 1 with option 1.
struct ChipCase {
    const char* pszWhat;
    std::vector<Setting> settings;
    const wchar_t* pszInk;
    int nStatusResult;       // VrexStatusCheck, mode 0
    int nStatusLogoError;
    int nLogoWord;           // GetLogoResult
    int nChipResult[2];      // VrexIIStatusCheck mode 1 option 1: local, network
    int nChipLogoError[2];
};

const ChipCase kCases[] = {
    {"genuine", {{L"ChipState", L"genuine", 0}}, nullptr, 0, 0, -1, {0, 0}, {0, 0}},
    {"non-genuine chip", {{L"ChipState", L"nongenuine", 0}}, nullptr, 0, 0, -1, {0, 0}, {1, 1}},
    {"unknown chip (version 0)", {{L"ChipState", L"unknown", 0}}, nullptr, 0, 0, -1, {0, 0}, {0, 0}},
    {"refilled", {{L"ChipState", L"refilled", 0}}, nullptr, 0, 0, -1, {0, 0}, {0, 0}},
    {"mixed: second cartridge flagged", {{L"ChipState", L"mixed", 0}}, nullptr, 0, 0, 2, {0, 0}, {0, 0}},
    {"status flags the first cartridge", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 3}}, nullptr, 0, 1, 1,
     {0, 0}, {0, 0}},
    {"RC code 4: no chip command applies", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 4}}, nullptr, 0, 1, 1,
     {VREX_ERR_NOCOMMAND, VREX_ERR_NOCOMMAND}, {0, 0}},
    {"cut-off chip reply", {{L"ChipMalformed", nullptr, 1}}, nullptr, 0, 0, -1, {0, VREX_ERR_MALFORMED}, {0, 0}},
    {"field past the end", {{L"ChipMalformed", nullptr, 2}}, nullptr, 0, 0, -1, {0, VREX_ERR_MALFORMED}, {0, 0}},
    {"no end mark", {{L"ChipMalformed", nullptr, 3}}, nullptr, 0, 0, -1, {0, VREX_ERR_MALFORMED}, {0, 0}},
    {"version not hex", {{L"ChipMalformed", nullptr, 4}}, nullptr, 0, 0, -1, {0, VREX_ERR_MALFORMED}, {0, 0}},
    {"three inks", {}, L"80,70,60", VREX_ERR_STATUS, 0, -1, {VREX_ERR_STATUS, VREX_ERR_STATUS}, {0, 0}},
    // The print server's D4 query goes unanswered too: no usable network channel.
    {"printer gives no reply", {{L"SendResult", nullptr, -3}}, nullptr, 0, 0, -1,
     {VREX_ERR_EXCHANGE, VREX_ERR_CHANNEL}, {0, 0}},
};

TEST_F(ChipCheckTest, ResultCodesOfEachChipStateLocalAndNetwork) {
    const wchar_t* kinds[2] = {L"local", L"network"};
    for (const ChipCase& c : kCases) {
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(std::string(c.pszWhat) + (k ? " / network" : " / local"));
            SetPrinter(kinds[k], c.settings, c.pszInk);
            CVuZidBase base;
            VrexStatusCheck status(&base);
            status.SetWindowed(false);
            EXPECT_EQ(status.CheckPrnStatus(kPrinter, 0), c.nStatusResult);
            EXPECT_EQ(status.GetLogoError(), c.nStatusLogoError);
            if (c.nStatusResult == 0) {
                EXPECT_EQ(status.GetLogoResult(), c.nLogoWord);
            }
            EXPECT_EQ(status.StatusSeen(), c.nLogoWord != -1);

            VrexIIStatusCheck chip(nullptr, &base);
            chip.SetWindowed(false);
            EXPECT_EQ(chip.CheckComInkStatus(kPrinter, 1, 1), c.nChipResult[k]);
            EXPECT_EQ(chip.GetLogoError(), c.nChipLogoError[k]);
        }
    }
}

TEST_F(ChipCheckTest, ChipRecordOfAGenuineCartridge) {
    SetPrinter(L"local", {{L"ChipState", L"genuine", 0}});
    CVuZidBase base;
    VrexIIStatusCheck chip(nullptr, &base);
    chip.SetWindowed(false);
    ASSERT_EQ(chip.CheckComInkStatus(kPrinter, 0, 0), 0);
    EXPECT_EQ(chip.GetSlotResult(0), 1);
    EXPECT_EQ(chip.GetChipInfo().strLogo, "NORVA");
    EXPECT_EQ(chip.GetChipInfo().wIC1, 0x0102);
    EXPECT_EQ(chip.GetChipInfo().byYear, 0x1A);
}

TEST_F(ChipCheckTest, ModeRules) {
    CVuZidBase base;
    // Mode 2 always uses RC flags 3: the LOGO bit alone decides.
    SetPrinter(L"local", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 2}});
    {
        VrexStatusCheck status(&base);
        status.SetWindowed(false);
        ASSERT_EQ(status.CheckPrnStatus(kPrinter, 2), 0);
        EXPECT_EQ(status.GetLogoError(), 1);
        EXPECT_EQ(status.GetRCFlags(), -1);
    }
    // Mode 1 takes the RC word's two low bits: bit 0 clear, no error.
    {
        VrexStatusCheck status(&base);
        status.SetWindowed(false);
        ASSERT_EQ(status.CheckPrnStatus(kPrinter, 1), 0);
        EXPECT_EQ(status.GetLogoError(), 0);
        EXPECT_EQ(status.GetRCFlags(), 2);
    }
    // RC word 0 counts as 3.
    SetPrinter(L"local", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 0}});
    {
        VrexStatusCheck status(&base);
        status.SetWindowed(false);
        ASSERT_EQ(status.CheckPrnStatus(kPrinter, 1), 0);
        EXPECT_EQ(status.GetRCFlags(), 3);
        EXPECT_EQ(status.GetLogoError(), 1);
    }
    // Mode 1 without an RC code and option 0: no chip command.
    SetPrinter(L"local", {{L"ChipState", L"nongenuine", 0}});
    {
        VrexIIStatusCheck chip(nullptr, &base);
        chip.SetWindowed(false);
        EXPECT_EQ(chip.CheckComInkStatus(kPrinter, 1, 0), VREX_ERR_NOCOMMAND);
    }
}

TEST_F(ChipCheckTest, ChannelFailures) {
    CVuZidBase base;
    VrexStatusCheck none(&base);
    none.SetWindowed(false);
    EXPECT_EQ(none.CheckPrnStatus(L"", 0), VREX_ERR_NONAME);
    // A printer offering no channel at all.
    SetPrinter(L"local", {{L"Channels", L"0x20000000:0x0001", 0}});
    VrexStatusCheck status(&base);
    status.SetWindowed(false);
    EXPECT_EQ(status.CheckPrnStatus(kPrinter, 0), VREX_ERR_CHANNEL);
    // Status channel, but no command channel: the chip check has none.
    SetPrinter(L"local", {{L"Channels", L"0x10000003:0x0004", 0}});
    VrexIIStatusCheck chip(nullptr, &base);
    chip.SetWindowed(false);
    EXPECT_EQ(chip.CheckComInkStatus(kPrinter, 0, 0), VREX_ERR_CHANNEL);
}

// With the wait window (template 107 of the resource library).
class ChipCheckWindowTest : public ChipCheckTest {
protected:
    void SetUp() override {
        ChipCheckTest::SetUp();
        m_hRes.Reset(LoadLibraryW(L"lumres.dll"));
        ASSERT_TRUE(m_hRes.IsValid());
        m_hBefore = LumDialogModule();
        LumSetDialogModule(m_hRes.Get());
    }
    void TearDown() override {
        LumSetDialogModule(m_hBefore);
        ChipCheckTest::TearDown();
    }
    CLibrary m_hRes;
    HMODULE m_hBefore = nullptr;
};

TEST_F(ChipCheckWindowTest, WindowedChecksGiveTheSameVerdicts) {
    // A fresh wrapper per printer set-up: it keeps what it learnt of a printer.
    {
        CVuZidBase base;
        SetPrinter(L"network", {{L"ChipState", L"nongenuine", 0}});
        VrexIIStatusCheck chip(nullptr, &base);
        EXPECT_EQ(chip.CheckComInkStatus(kPrinter, 1, 1), 0);
        EXPECT_EQ(chip.GetLogoError(), 1);
    }
    {
        CVuZidBase base;
        SetPrinter(L"local", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 3}});
        VrexStatusCheck status(&base);
        EXPECT_EQ(status.CheckPrnStatus(kPrinter, 0), 0);
        EXPECT_EQ(status.GetLogoError(), 1);
        EXPECT_TRUE(status.IsWindowed());
    }
    {
        CVuZidBase base;
        SetPrinter(L"local", {{L"ChipMalformed", nullptr, 2}});
        VrexIIStatusCheck local(nullptr, &base);
        EXPECT_EQ(local.CheckComInkStatus(kPrinter, 0, 0), 0);
        EXPECT_EQ(local.GetSlotResult(0), -1);
        EXPECT_EQ(local.GetLogoError(), 0);
    }
}

TEST_F(ChipCheckTest, NoWaitWindowTemplateRunsWithoutWindow) {
    // No resource module holds template 107: the check still completes.
    const HMODULE hBefore = LumDialogModule();
    LumSetDialogModule(GetModuleHandleW(nullptr));
    CVuZidBase base;
    SetPrinter(L"local", {{L"ChipState", L"nongenuine", 0}});
    VrexIIStatusCheck chip(nullptr, &base);
    EXPECT_EQ(chip.CheckComInkStatus(kPrinter, 0, 0), 0);
    EXPECT_EQ(chip.GetLogoError(), 1);
    LumSetDialogModule(hBefore);
}

// The genuine-cartridge wait step without its window: the log marks the end
// of a decision that the chip-information check made.
TEST_F(ChipCheckTest, GenuineWaitLogsTheChipDecision) {
    const struct {
        const char* pszWhat;
        std::vector<Setting> settings;
        bool fByChip;
    } cases[] = {
        {"the chip decides", {{L"ChipState", L"nongenuine", 0}}, true},
        {"the status decides", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 3}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        SetPrinter(L"local", c.settings);
        CTraceCapture trace;
        CBaxterWaitDlg dlg(false);
        EXPECT_EQ(dlg.DoModal(kPrinter), 1);
        EXPECT_EQ(dlg.m_nErrorCode, 0);
        EXPECT_EQ(dlg.m_nLogoError, 1);
        EXPECT_EQ(trace.Has(L"Exit CBaxterWaitDlg::OnResultNBStatus\n"), c.fByChip);
    }
}

}  // namespace
