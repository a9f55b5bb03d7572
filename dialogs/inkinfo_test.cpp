// The cartridge information dialog: the hexadecimal profile texts, the known
// cartridges of the model profile, and the dialog against the simulated
// printer (what each field shows for each chip and channel case), captured.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/inkinfo.h"
#include "foundation/handles.h"
#include "foundation/resmodule.h"
#include "monitor/globalinfo.h"
#include "monitor/vuzidbase.h"
#include "standins/vuzid/lumsim.h"
#include "tests/waitbudget.h"
#include "tests/winharness/stringmodule.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

// Runs during static initialisation, before any test, so a crash ends the process instead of
// hanging the run.
const bool g_fFilter = winharness::EndProcessOnCrash();

// Name under which the simulated printer is set up and the dialog asks for it.
constexpr wchar_t kPrinter[] = L"Lumen Chip Info";

// Each character's low byte as two upper-case digits: "AB" gives "4142"; upper bytes are lost.
std::wstring Hex(const std::wstring& s) {
    std::wstring out;
    wchar_t sz[8];
    for (wchar_t c : s) {
        _snwprintf(sz, 8, L"%02X", unsigned(c) & 0xFF);
        out += sz;
    }
    return out;
}

std::wstring TempProfile(const wchar_t* pszName) {
    wchar_t szDir[MAX_PATH];
    GetTempPathW(MAX_PATH, szDir);
    const std::wstring s = std::wstring(szDir) + pszName;
    // Deleting the file first keeps keys from an earlier run out of this test's profile.
    DeleteFileW(s.c_str());
    return s;
}

// Lumres as the dialog and string library while a test runs.
class CResourceScope {
public:
    // Saves the current dialog and string modules before installing the loaded library; the
    // destructor restores both in the same pairing.
    CResourceScope() : m_hRes(LoadLibraryW(L"lumres.dll")) {
        m_hDialog = LumDialogModule();
        m_hString = GetLumResourceModule();
        LumSetDialogModule(m_hRes.Get());
        SetLumResourceModule(m_hRes.Get());
    }
    ~CResourceScope() {
        LumSetDialogModule(m_hDialog);
        SetLumResourceModule(m_hString);
    }
    bool IsValid() const { return m_hRes.IsValid(); }

private:
    CLibrary m_hRes;
    HMODULE m_hDialog = nullptr, m_hString = nullptr;
};

TEST(InkInfoText, DecodeHexTextTable) {
    CResourceScope res;
    ASSERT_TRUE(res.IsValid());
    // 300 characters give 600 hex digits, more than the decoder's 259-character cap.
    const std::wstring sLong(300, L'A');
    const struct {
        std::wstring sIn;
        int nResult;
        std::wstring sOut;
    } cases[] = {
        {L"41424344", 1, L"ABCD"},
        {L"616263", 1, L"abc"},
        {L"", 1, L""},
        {L"4", 0, L""},
        {L"41424", 0, L""},
        {L"40", 1, L"NORVA "},                         // 0x40 stands for string 30696
        {L"4140", 1, L"ANORVA "},
        {L"3235382C3737322C426C61636B", 1, L"258,772,Black"},
        {L"4Z", 1, std::wstring(1, wchar_t(4))},        // read as far as the digits go
        {Hex(sLong), 1, std::wstring(259, L'A')},       // cut at 259 characters
    };
    for (const auto& c : cases) {
        wchar_t sz[MAX_PATH];
        // Filling the buffer with '#' makes a missing terminator show up as extra text in the
        // comparison.
        wmemset(sz, L'#', MAX_PATH);
        EXPECT_EQ(DecodeHexText(c.sIn.c_str(), int(c.sIn.size()), sz), c.nResult) << c.sIn;
        EXPECT_EQ(std::wstring(sz), c.sOut) << c.sIn;
    }
}

TEST(InkInfoText, KnownCartridgesOfTheProfile) {
    CResourceScope res;
    const std::wstring sProfile = TempProfile(L"lum_inkinfo_keys.prf");
    WritePrivateProfileStringW(L"VREX", L"COLOR00", Hex(L"258,772,Black Cartridge,unused").c_str(), sProfile.c_str());
    // Seven digits: the decoder refuses them, yet the key still counts as found, with zero codes
    // and no text.
    WritePrivateProfileStringW(L"VREX", L"COLOR01", L"3235382", sProfile.c_str());   // odd count
    WritePrivateProfileStringW(L"VREX", L"COLOR02", Hex(L"70000,5").c_str(), sProfile.c_str());
    WritePrivateProfileStringW(L"VREX", L"COLOR03", Hex(L"1,2,@Photo").c_str(), sProfile.c_str());
    const struct {
        const wchar_t* pszKey;
        int nResult;
        uint16_t wIC1, wIC2;
        const wchar_t* pszText;
    } cases[] = {
        {L"COLOR00", 1, 258, 772, L"Black Cartridge"},
        {L"COLOR01", 1, 0, 0, L""},
        {L"COLOR02", 1, uint16_t(70000), 5, L""},
        {L"COLOR03", 1, 1, 2, L"NORVA Photo"},   // "@" is 0x40: string 30696
        {L"COLOR04", 0, 0, 0, L""},
    };
    for (const auto& c : cases) {
        VrexInfoData data;
        // A non-zero start value shows that the lookup clears the record even when the key is
        // missing.
        data.wIC1 = 9;
        EXPECT_EQ(CInkInfoDlg::GetInfoFileVREXData(sProfile.c_str(), c.pszKey, data), c.nResult) << c.pszKey;
        EXPECT_EQ(data.wIC1, c.wIC1) << c.pszKey;
        EXPECT_EQ(data.wIC2, c.wIC2) << c.pszKey;
        EXPECT_STREQ(data.strCartridge.GetString(), c.pszText) << c.pszKey;
    }
    VrexInfoData data;
    // A null profile path is refused before the profile is read.
    EXPECT_EQ(CInkInfoDlg::GetInfoFileVREXData(nullptr, L"COLOR00", data), 0);
    DeleteFileW(sProfile.c_str());
}

struct Setting {
    const wchar_t* pszName;
    // Each setting is applied to the simulator as a string or as a number, depending on pszText.
    const wchar_t* pszText;   // string value, or null for the number
    int nNumber;
};

struct InkInfoCase {
    const char* pszWhat;
    const wchar_t* pszKind;
    std::vector<Setting> settings;
    const wchar_t* pszDate;
    const wchar_t* pszCartridge;
    const wchar_t* pszColor;
    const wchar_t* pszBrand;
};

// The resource text expected in any field left empty.
constexpr wchar_t kNA[] = L"Not available";

// The simulated chip's default codes match the fixture's third key. With no match, three keys are
// read, so the colour comes from IDS_INKINFO_COLOR + 3.
const InkInfoCase kInkCases[] = {
    {"the third key matches", L"local", {}, L"2026 / 05", L"Gamma Cartridge", L"Magenta", L"NORVA Genuine Ink"},
    {"over the network", L"network", {}, L"2026 / 05", L"Gamma Cartridge", L"Magenta", L"NORVA Genuine Ink"},
    {"the first key matches", L"local", {{L"ChipIC1", nullptr, 1}, {L"ChipIC2", nullptr, 2}}, L"2026 / 05",
     L"Alpha Cartridge", L"Black", L"NORVA Genuine Ink"},
    {"no key matches", L"local", {{L"ChipIC1", nullptr, 7}}, L"2026 / 05", kNA, L"Yellow", L"NORVA Genuine Ink"},
    {"year unknown", L"local", {{L"ChipYear", nullptr, 0xFF}}, kNA, L"Gamma Cartridge", L"Magenta",
     L"NORVA Genuine Ink"},
    {"another brand", L"local", {{L"ChipState", L"nongenuine", 0}}, L"2026 / 05", L"Gamma Cartridge", L"Magenta",
     L"ACME INK"},
    {"no logo text", L"local", {{L"ChipState", L"unknown", 0}}, L"2026 / 05", L"Gamma Cartridge", L"Magenta", kNA},
    {"no command channel 0x10000005", L"local", {{L"Channels", L"0x10000003:0x0003", 0}}, kNA, kNA, kNA, kNA},
    {"cut-off reply", L"local", {{L"ChipMalformed", nullptr, 1}}, kNA, kNA, kNA, kNA},
    {"field past the end", L"local", {{L"ChipMalformed", nullptr, 2}}, kNA, kNA, kNA, kNA},
    {"printer gives no reply", L"local", {{L"SendResult", nullptr, -3}}, kNA, kNA, kNA, kNA},
};

class InkInfoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.IsValid());
        ASSERT_TRUE(m_res.IsValid());
        m_sProfile = TempProfile(L"lum_inkinfo_dlg.prf");
        // Three keys, so a lookup without a match returns 3.
        WritePrivateProfileStringW(L"VREX", L"COLOR00", Hex(L"1,2,Alpha Cartridge").c_str(), m_sProfile.c_str());
        WritePrivateProfileStringW(L"VREX", L"COLOR01", Hex(L"3,4,Beta Cartridge").c_str(), m_sProfile.c_str());
        WritePrivateProfileStringW(L"VREX", L"COLOR02", Hex(L"258,772,Gamma Cartridge").c_str(), m_sProfile.c_str());
    }
    void TearDown() override { DeleteFileW(m_sProfile.c_str()); }
    void SetPrinter(const InkInfoCase& c) {
        // The simulator is cleared first, so settings from an earlier case do not carry over.
        LumSimClear(kPrinter);
        LumSimPrinter p;
        p.pszKind = c.pszKind;
        ASSERT_TRUE(LumSimSetPrinter(kPrinter, p));
        for (const Setting& s : c.settings) {
            if (s.pszText) {
                ASSERT_TRUE(LumSimSetString(kPrinter, s.pszName, s.pszText));
            } else {
                ASSERT_TRUE(LumSimSetNumber(kPrinter, s.pszName, s.nNumber));
            }
        }
    }
    CLumSimSandbox m_sandbox;
    CResourceScope m_res;
    std::wstring m_sProfile;
};

std::wstring ItemText(HWND hDlg, int nId) {
    wchar_t sz[256] = {};
    GetDlgItemTextW(hDlg, nId, sz, 256);
    return sz;
}

// Runs the dialog against the simulated printer until its four fields are
// filled, reads them (date, cartridge, colour, brand) and cancels it.
std::vector<std::wstring> RunInkInfoDialog(const std::wstring& sProfile, bool fCapture) {
    std::vector<std::wstring> texts(4);
    // Each run gets its own wrapper, so nothing one case learnt about the printer leaks into the
    // next.
    CVuZidBase base;   // a fresh wrapper: it keeps what it learnt of a printer
    CInkInfoDlg dlg(&base);
    CUiScript script(lumtest::WindowMs());
    // A value the call never returns: if the script step does not run, the check against 0 fails.
    INT_PTR nSecond = -5;
    // The steps run in order, each waiting until its condition holds or the budget runs out.
    script.Then([](CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    // The four fields are filled once the reply (or the failure) is in.
    script.Then([](CUiScript& s) { return !ItemText(s.Dialog(), IDC_INKINFO_COLOR).empty(); });
    script.Then([&](CUiScript& s) {
        HWND h = s.Dialog();
        texts[0] = ItemText(h, IDC_INKINFO_DATE);
        texts[1] = ItemText(h, IDC_INKINFO_CARTRIDGE);
        texts[2] = ItemText(h, IDC_INKINFO_COLOR);
        texts[3] = ItemText(h, IDC_INKINFO_BRAND);
        // The status window's button does nothing while the dialog runs.
        nSecond = OpenInkInfoDialog(dlg, nullptr, sProfile.c_str(), kPrinter);
        if (fCapture) {
            CPicture pic;
            if (CaptureWindow(h, pic)) SavePicture(pic, L"ink_info_dialog");
        }
        // Cancel ends the modal loop, so the outer OpenInkInfoDialog returns IDCANCEL.
        Click(h, IDCANCEL);
        return true;
    });
    // The script is started before the blocking modal call, because the dialog is driven from the
    // script's steps.
    script.Start();
    const INT_PTR nRet = OpenInkInfoDialog(dlg, nullptr, sProfile.c_str(), kPrinter);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ(nRet, IDCANCEL);
    EXPECT_EQ(nSecond, 0);
    EXPECT_FALSE(dlg.IsRunning());
    // A 0 shows that the state was reset when the channel closed, not left at 2.
    EXPECT_EQ(dlg.GetRequestState(), 0);   // the channel was closed with the dialog
    return texts;
}

TEST_F(InkInfoDialogTest, FieldsOfEachChipAndChannelCase) {
    bool fFirst = true;
    for (const InkInfoCase& c : kInkCases) {
        SCOPED_TRACE(c.pszWhat);
        SetPrinter(c);
        // Only the first case saves a picture of the dialog.
        const std::vector<std::wstring> texts = RunInkInfoDialog(m_sProfile, fFirst);
        fFirst = false;
        EXPECT_EQ(texts[0], c.pszDate);
        EXPECT_EQ(texts[1], c.pszCartridge);
        EXPECT_EQ(texts[2], c.pszColor);
        EXPECT_EQ(texts[3], c.pszBrand);
    }
}

// The date format is a resource text and may be translated: one whose
// conversions do not fit the year and month shows the "unknown" text, and
// nothing reads an argument that was not passed.
TEST_F(InkInfoDialogTest, DateFormatsThatDoNotFitShowUnknown) {
    // The third key matches, so the cartridge field has a known text against which to check that
    // the other fields stay the same.
    SetPrinter(kInkCases[0]);
    struct Case { const wchar_t* pszFormat; const wchar_t* pszDate; };
    // Only a format fitting two ints yields a date; every other conversion, string, store, extra
    // or width argument, must leave the field "unknown".
    const Case cases[] = {{L"%02d.%02d", L"26.05"}, {L"%s", kNA},   {L"%n", kNA}, {L"%d%d%d", kNA},
                          {L"%*d", kNA},            {L"%ls", kNA}, {L"%d %s", kNA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pszFormat);
        // The patched copy of the resource library replaces only the date format string.
        CStringPatchedModule res(L"lumres.dll", 30691, c.pszFormat);
        ASSERT_NE(res.Get(), nullptr);
        // The current string module is saved and put back after the run, so later cases see the
        // scope's module again.
        const HMODULE hBefore = GetLumResourceModule();
        SetLumResourceModule(res.Get());
        const std::vector<std::wstring> texts = RunInkInfoDialog(m_sProfile, false);
        SetLumResourceModule(hBefore);
        EXPECT_EQ(texts[0], c.pszDate);
        EXPECT_EQ(texts[1], L"Gamma Cartridge") << "the other fields are unchanged";
    }
}

TEST(InkInfoText, ColourNameIndexStaysInItsRange) {
    CResourceScope res;
    const std::wstring sProfile = TempProfile(L"lum_inkinfo_many.prf");
    // More cartridges than the colour names can name, the last one matching.
    const int nKeys = LUM_INKINFO_MAX_KEYS + 20;
    for (int n = 0; n < nKeys; ++n) {
        wchar_t szKey[16];
        _snwprintf(szKey, 16, L"COLOR%02d", n);
        // Index 2 and the default codes lie inside the range read; the last key, index 118, lies
        // outside it, so its codes are never found.
        const std::wstring sText = n == nKeys - 1 ? L"5,6,Last" : n == 2 ? L"3,4,Third" : L"9,9,Other";
        WritePrivateProfileStringW(L"VREX", szKey, Hex(sText).c_str(), sProfile.c_str());
    }
    const struct {
        uint16_t wIC1, wIC2;
        int nIndex;
        const wchar_t* pszText;
    } cases[] = {
        {3, 4, 2, L"Third"},
        {9, 9, 0, L"Other"},
        {5, 6, LUM_INKINFO_MAX_KEYS, L""},   // past the keys a colour name can have
        {7, 7, LUM_INKINFO_MAX_KEYS, L""},
    };
    for (const auto& c : cases) {
        CRefString str;
        EXPECT_EQ(CInkInfoDlg::FindKnownCartridge(sProfile.c_str(), c.wIC1, c.wIC2, str), c.nIndex) << c.wIC1;
        EXPECT_STREQ(str.GetString(), c.pszText) << c.wIC1;
        // Checks that every returned index stays inside the range of colour strings.
        EXPECT_LE(IDS_INKINFO_COLOR + c.nIndex, 30899);
    }
    CRefString str;
    // An empty profile path yields no key, so the search returns 0.
    EXPECT_EQ(CInkInfoDlg::FindKnownCartridge(L"", 1, 1, str), 0);
    DeleteFileW(sProfile.c_str());
}

}  // namespace
