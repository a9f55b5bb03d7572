// The chip warning designs: each captured as a picture with its buttons
// probed, the how-to-buy address through the shell seam, the design choice
// by profile switch and country, and the web-address rule.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dialogs/chipwarning.h"
#include "dialogs/dialog_testutil.h"
#include "foundation/webaddress.h"
#include "foundation/handles.h"
#include "monitor/globalinfo.h"
#include "standins/vuzid/lumsim.h"
#include "tests/tracecapture.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

// Every test runs with the resource library as the dialog module and gives back the module it
// found, so that no test leaves its module choice to the next one.
class ChipWarningTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsValid());
        m_hRes.Reset(LoadLibraryW(L"lumres.dll"));
        ASSERT_TRUE(m_hRes.IsValid());
        // The current module is saved before the switch, so that TearDown can put it back.
        m_hBefore = LumDialogModule();
        LumSetDialogModule(m_hRes.Get());
    }
    // gtest calls TearDown before the fixture's members are destroyed, so the old module is
    // restored while m_hRes still holds the library loaded.
    void TearDown() override { LumSetDialogModule(m_hBefore); }
    CLumSimSandbox m_sandbox;   // private HKEY_CURRENT_USER for the country
    CLibrary m_hRes;
    HMODULE m_hBefore = nullptr;
};

constexpr wchar_t kPrinter[] = L"Lumen Warning Printer";

// This is false both for a control that the template lacks and for one that is hidden, so a false
// result does not tell these two cases apart.
bool Visible(HWND hDlg, int nId) {
    HWND h = GetDlgItem(hDlg, nId);
    return h && IsWindowVisible(h);
}

// All four designs share one script shape: wait until the dialog has painted, probe and capture
// it, then close it. Odd designs close with Cancel and even ones with OK, so each class is checked
// on both buttons.
TEST_F(ChipWarningTest, EachDesignCapturedAndProbed) {
    for (int nDesign = 0; nDesign <= 3; ++nDesign) {
        SCOPED_TRACE(nDesign);
        // A new recorder is made for each design, so the ShellExecute calls checked below belong
        // to that design alone.
        CUiCallRecorder recorder;
        CUiScript script(lumtest::WindowMs());
        // fProbed shows after DoModal returns that the probe step really ran, and did not time out
        // before it.
        bool fProbed = false;
        std::wstring sPicture;
        script.Then(dialogtest::ShownAndPainted);
        script.Then([&](CUiScript& s) {
            HWND h = s.Dialog();
            wchar_t sz[256] = {};
            GetDlgItemTextW(h, IDC_VREX_TEXT1, sz, 256);
            EXPECT_NE(sz[0], L'\0');
            GetDlgItemTextW(h, IDC_VREX_TEXT2, sz, 256);
            EXPECT_STREQ(sz, L"Cartridge ");   // the cartridge caption of a logo error (no data file here)
            GetWindowTextW(h, sz, 256);
            EXPECT_STREQ(sz, L"Ink Cartridge Check");
            EXPECT_TRUE(Visible(h, IDC_VREX_OK));
            EXPECT_TRUE(Visible(h, IDCANCEL));
            EXPECT_FALSE(Visible(h, IDC_VREX_HELP));
            EXPECT_FALSE(Visible(h, IDC_VREX_HIDDEN));
            // Control 32115 must be visible only in designs 2 and 3, and the how-to-buy button
            // only in design 3.
            EXPECT_EQ(Visible(h, 32115), nDesign >= 2);
            EXPECT_EQ(Visible(h, IDC_VREX_HOWTOBUY), nDesign == 3);
            CPicture pic;
            // A capture can fail. sPicture then stays empty, and the check after the run fails.
            if (CaptureWindow(h, pic)) sPicture = SavePicture(pic, L"chip_warning_design" + std::to_wstring(nDesign));
            // This click must leave the dialog open, so that the next step still finds it to
            // close. It is also the only source of the one ShellExecute call expected for design
            // 3.
            if (nDesign == 3) Click(h, IDC_VREX_HOWTOBUY);   // the dialog stays
            fProbed = true;
            return true;
        });
        script.Then([nDesign](CUiScript& s) {
            // For example, design 3 gives 3 % 2 = 1 and closes with IDCANCEL, the result that is
            // expected later.
            Click(s.Dialog(), nDesign % 2 ? IDCANCEL : IDC_VREX_OK);
            return true;
        });
        // The script starts before DoModal, which returns only when a step clicks a closing
        // button.
        script.Start();
        // The capture starts just before the dialog runs, so it holds only this design's log.
        CTraceCapture trace;
        // Each case builds the subclass itself, so the design number comes from its constructor. A
        // logo value of 1 and a printer name give the cartridge caption that the probe expects.
        const int nRet = [&] {
            // Runs the design's class as the genuine check does.
            switch (nDesign) {
            case 1: { CVrexFY06WrDlg2 d; d.m_nLogoValue = 1; d.m_strPrinter = kPrinter; return int(d.DoModal()); }
            case 2: { CVrexFY06WrDlg3 d; d.m_nLogoValue = 1; d.m_strPrinter = kPrinter; return int(d.DoModal()); }
            case 3: { CVrexFY06WrDlg4 d; d.m_nLogoValue = 1; d.m_strPrinter = kPrinter; return int(d.DoModal()); }
            default: { CVrexFY06WrDlg d; d.m_nLogoValue = 1; d.m_strPrinter = kPrinter; return int(d.DoModal()); }
            }
        }();
        EXPECT_TRUE(fProbed);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ(nRet, nDesign % 2 ? IDCANCEL : IDOK);
        EXPECT_FALSE(sPicture.empty());
        // The log names the design's own class.
        static const wchar_t* const kScope[] = {L"CVrexFY06WrDlg::OnInitDialog", L"CVrexFY06WrDlg2::OnInitDialog",
                                                L"CVrexFY06WrDlg3::OnInitDialog", L"CVrexFY06WrDlg4::OnInitDialog"};
        // Exactly one scope may appear: the one whose index equals nDesign.
        for (int k = 0; k <= 3; ++k) EXPECT_EQ(trace.Has(kScope[k]), k == nDesign) << k;
        const auto shell = recorder.CallsOf(L"ShellExecute");
        if (nDesign == 3) {
            ASSERT_EQ(shell.size(), 1u);
            EXPECT_EQ(shell[0].sText1, L"open");
            EXPECT_EQ(shell[0].sText2, L"https://www.norva.example/lumen3/ink");
        } else {
            EXPECT_TRUE(shell.empty());
        }
    }
}

TEST_F(ChipWarningTest, RunChipWarningFallsBackToDesignZero) {
    // No module holds templates 133-135: design 0 (template 132) runs.
    CUiScript script(lumtest::WindowMs());
    int nTemplateSeen = -1;
    script.Then([&](CUiScript& s) {
        // While this returns false, the script keeps polling this step until the dialog is on
        // screen.
        if (!s.Dialog() || !IsWindowVisible(s.Dialog())) return false;
        // GetDlgItem is used here rather than visibility, because only presence in the template
        // tells the templates apart.
        nTemplateSeen = GetDlgItem(s.Dialog(), 32115) ? 1 : 0;
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    script.Start();
    // A design of -1, with no partner, no meter, help 0 and logo value 1.
    EXPECT_EQ(RunChipWarning(-1, nullptr, nullptr, 0, 1, kPrinter), IDCANCEL);
    EXPECT_EQ(nTemplateSeen, 0);
}

TEST_F(ChipWarningTest, DesignChosenByProfileSwitchAndCountry) {
    wchar_t szDir[MAX_PATH];
    GetTempPathW(MAX_PATH, szDir);
    const std::wstring on = std::wstring(szDir) + L"lumchip_on.prf";
    const std::wstring off = std::wstring(szDir) + L"lumchip_off.prf";
    ASSERT_TRUE(WritePrivateProfileStringW(L"VREX", L"MKIWT", L"1", on.c_str()));
    // The off profile has a [VREX] section but no MKIWT key, so the switch reads as off even
    // though the file exists.
    ASSERT_TRUE(WritePrivateProfileStringW(L"VREX", L"COLOR00", L"41", off.c_str()));
    auto setNation = [](const wchar_t* psz) {
        CRegKey hKey;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Norva\\LUM3\\Debug", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, hKey.Put(), nullptr),
                  ERROR_SUCCESS);
        // The byte count includes the terminator. For example, "45" gives (2 + 1) * 2 = 6 bytes.
        RegSetValueExW(hKey.Get(), L"Debug_Nation", 0, REG_SZ, reinterpret_cast<const BYTE*>(psz),
                       DWORD((wcslen(psz) + 1) * sizeof(wchar_t)));
    };
    const struct {
        const wchar_t* pszNation;
        bool fOn;
        int nDesign, nHelp;
    } cases[] = {
        {L"244", true, 1, 0}, {L"45", true, 3, 1}, {L"154", true, 3, 1}, {L"1", true, 0, 0},
        {L"11", true, 2, 0},  {L"244", false, -1, 0}, {L"45", false, -1, 0},
    };
    // With the switch off, each country gives -1 and help 0. For example, "244" gives design 1
    // with the switch on and -1 with it off.
    for (const auto& c : cases) {
        setNation(c.pszNation);
        // -5 is never a valid flag, so an output that was left unwritten fails the check.
        int nHelp = -5;
        EXPECT_EQ(ChooseWarningDesign((c.fOn ? on : off).c_str(), nHelp), c.nDesign) << c.pszNation;
        EXPECT_EQ(nHelp, c.nHelp) << c.pszNation;
    }
    DeleteFileW(on.c_str());
    DeleteFileW(off.c_str());
}

// Only an http or https scheme in any case, at the very start and followed by more text, counts as
// a web address. A bare "https:", a leading blank, an empty string and null are all refused.
TEST(ChipWarningRules, OnlyWebAddressesGoToTheShell) {
    const struct {
        const wchar_t* psz;
        bool fWeb;
    } cases[] = {
        {L"https://www.norva.example/", true}, {L"http://x", true},   {L"HTTPS://X", true},
        {L"file:///c:/windows", false},        {L"c:\\windows\\notepad.exe", false},
        {L"mailto:a@b", false},                {L"https:", false},    {L"", false},
        {nullptr, false},                      {L" https://x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.psz), c.fWeb) << (c.psz ? c.psz : L"(null)");
}

}  // namespace
