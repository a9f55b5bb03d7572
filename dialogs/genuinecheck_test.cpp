// The genuine-cartridge exports through the built library, against the
// simulated printer: argument codes, the size answer, the record and the
// detail buffer of each chip state, and the chip checks' failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/genuinecheck.h"
#include "foundation/handles.h"
#include "monitor/monfixture.h"
#include "standins/vuzid/lumsim.h"
#include "tests/waitbudget.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

const bool g_fFilter = winharness::EndProcessOnCrash();

std::unique_ptr<CLumMonPrinter> g_pPrinter;
bool g_fInstalled = false;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        g_pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = L"Lumen3 Genuine";
        options.sBitmapLibrary = L"lumres.dll";
        options.sInkCartridge = L"NORVA 33";
        options.fChipWarningByCountry = true;
        options.sHelpFile = L"lumhelp.chm";
        g_fInstalled = g_pPrinter->Install(options);
    }
    void TearDown() override { g_pPrinter.reset(); }
};
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

template <class TFn>
TFn Entry(HMODULE h, const char* pszName) {
    return reinterpret_cast<TFn>(reinterpret_cast<void*>(GetProcAddress(h, pszName)));
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

struct Setting {
    const wchar_t* pszName;
    const wchar_t* pszText;
    int nNumber;
};

class GenuineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        ASSERT_TRUE(m_sandbox.IsValid());
        m_hLib.Reset(LoadLibraryW(g_pPrinter->MonitorLibrary().c_str()));
        ASSERT_TRUE(m_hLib);
        m_pfnA = Entry<PFN_PrCheckGenuineCartridgeA>(m_hLib.Get(), "PrCheckGenuineCartridgeA");
        m_pfnW = Entry<PFN_PrCheckGenuineCartridgeW>(m_hLib.Get(), "PrCheckGenuineCartridgeW");
        ASSERT_TRUE(m_pfnA && m_pfnW);
    }
    const wchar_t* Printer() const { return g_pPrinter->Printer().c_str(); }
    void SetPrinter(const std::vector<Setting>& settings, const wchar_t* pszInk = nullptr,
                    const wchar_t* pszModel = kLumMonModel) {
        LumSimClear(Printer());
        LumSimPrinter p;
        p.pszModel = pszModel;
        p.pszInk = pszInk;
        ASSERT_TRUE(LumSimSetPrinter(Printer(), p));
        for (const Setting& s : settings) {
            if (s.pszText) {
                ASSERT_TRUE(LumSimSetString(Printer(), s.pszName, s.pszText));
            } else {
                ASSERT_TRUE(LumSimSetNumber(Printer(), s.pszName, s.nNumber));
            }
        }
    }

    CLumSimSandbox m_sandbox;
    CLibrary m_hLib;
    PFN_PrCheckGenuineCartridgeA m_pfnA = nullptr;
    PFN_PrCheckGenuineCartridgeW m_pfnW = nullptr;
};

TEST_F(GenuineTest, ArgumentCodesAndTheSizeAnswer) {
    GenuineResult res{7, 7};
    alignas(8) uint8_t detail[64];
    memset(detail, 0xAB, sizeof detail);
    uint32_t cb = sizeof detail;
    EXPECT_EQ(m_pfnW(nullptr, &res, detail, &cb), GENUINE_ERR_NONAME);
    EXPECT_EQ(m_pfnW(L"", &res, detail, &cb), GENUINE_ERR_NONAME);
    EXPECT_EQ(m_pfnA(nullptr, &res, detail, &cb), GENUINE_ERR_NONAME);
    EXPECT_EQ(m_pfnW(Printer(), &res, detail, nullptr), GENUINE_ERR_NOSIZE);

    SetPrinter({});
    cb = LUM_GENUINE_DETAIL_MIN - 1;
    EXPECT_EQ(m_pfnW(Printer(), &res, detail, &cb), GENUINE_ERR_BUFFSIZE);
    EXPECT_EQ(cb, LUM_GENUINE_DETAIL_MIN);
#ifdef _WIN64
    EXPECT_EQ(cb, 20u);
#else
    EXPECT_EQ(cb, 16u);
#endif
    EXPECT_EQ(res.nLogoError, 7);   // nothing else written
    EXPECT_EQ(detail[0], 0xAB);
    cb = 64;
    EXPECT_EQ(m_pfnW(Printer(), nullptr, detail, &cb), GENUINE_ERR_BUFFSIZE);
    cb = 64;
    EXPECT_EQ(m_pfnW(Printer(), &res, nullptr, &cb), GENUINE_ERR_BUFFSIZE);
    EXPECT_EQ(cb, LUM_GENUINE_DETAIL_MIN);
}

// A process of its own (targets-genuine.cmake): the library reads a printer's
// device ID once per process and keeps it, so this check has to be the
// first of its process, and no later check may see the other model.
TEST_F(GenuineTest, OtherModelGivesMinusOne) {
    SetPrinter({}, nullptr, L"LM-999");
    GenuineResult res{};
    alignas(8) uint8_t detail[64] = {};
    uint32_t cb = sizeof detail;
    EXPECT_EQ(m_pfnW(Printer(), &res, detail, &cb), GENUINE_ERR_MODEL);
}

// A logo error shows the warning (design 0: the printer's profile does not
// switch the country designs on); the user's button decides the answer.
TEST_F(GenuineTest, RecordAndDetailOfEachChipState) {
    const struct {
        const char* pszWhat;
        std::vector<Setting> settings;
        const wchar_t* pszInk;
        int nResult;
        int nLogoError;   // record and entry
        int nButton;      // the warning's button, 0: no warning expected
        int nAnswer;
    } cases[] = {
        {"genuine chip", {{L"ChipState", L"genuine", 0}}, nullptr, 0, 0, 0, 1},
        {"non-genuine chip, Continue", {{L"ChipState", L"nongenuine", 0}}, nullptr, 0, 1, 32102, 1},
        {"non-genuine chip, Cancel", {{L"ChipState", L"nongenuine", 0}}, nullptr, 0, 1, IDCANCEL, 2},
        {"unknown chip", {{L"ChipState", L"unknown", 0}}, nullptr, 0, 0, 0, 1},
        {"LOGO 1, RC 3, Cancel", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 3}}, nullptr, 0, 1, IDCANCEL, 2},
        {"LOGO 2, RC 3", {{L"LogoWord", nullptr, 2}, {L"RcWord", nullptr, 3}}, nullptr, 0, 0, 0, 1},
        {"RC 0 counts as 3", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 0}}, nullptr, 0, 1, 32102, 1},
        {"RC 4", {{L"LogoWord", nullptr, 1}, {L"RcWord", nullptr, 4}}, nullptr, -64, 0, 0, 1},
        {"three inks", {}, L"80,70,60", -63, 0, 0, 1},
        {"chip never answers", {{L"SendResult", nullptr, -3}}, nullptr, -65, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        SetPrinter(c.settings, c.pszInk);
        ASSERT_TRUE(LumSimSetNumber(Printer(), L"FirstInkCode", 0x5A));    // m1
        ASSERT_TRUE(LumSimSetNumber(Printer(), L"FirstInkColor", 0x3C));   // m2
        GenuineResult res{-7, -7};
        alignas(8) uint8_t detail[64];
        memset(detail, 0xCD, sizeof detail);
        uint32_t cb = sizeof detail;
        bool fWarned = false;
        std::unique_ptr<CUiScript> script;
        if (c.nButton) {
            // The wait window, then the warning.
            script = std::make_unique<CUiScript>(lumtest::WalkMs());
            script->Then([&](CUiScript& s) {
                HWND h = s.Dialog();
                if (!h || !GetDlgItem(h, 32102) || !IsWindowVisible(h)) return false;
                fWarned = true;
                Click(h, c.nButton);
                return true;
            });
            script->Start();
        }
        ASSERT_EQ(m_pfnA(Narrow(Printer()).c_str(), &res, detail, &cb), c.nResult);
        EXPECT_EQ(fWarned, c.nButton != 0);
        if (script) {
            EXPECT_FALSE(script->TimedOut());
        }
        EXPECT_EQ(cb, sizeof detail);
        if (c.nResult != 0) {
            EXPECT_EQ(res.nLogoError, -7);
            continue;
        }
        EXPECT_EQ(res.nLogoError, c.nLogoError);
        EXPECT_EQ(res.nUserAnswer, c.nAnswer);
        const auto* pOut = reinterpret_cast<const GenuineDetail*>(detail);
        EXPECT_EQ(pOut->dwCount, 1u);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(pOut->pEntries), detail + offsetof(GenuineDetail, entry));
        EXPECT_EQ(pOut->entry.nLogoError, c.nLogoError);
        EXPECT_EQ(pOut->entry.byReserved[0], 0);
        EXPECT_EQ(pOut->entry.byReserved[1], 0);
        EXPECT_EQ(pOut->entry.byM1, 0x5A);
        EXPECT_EQ(pOut->entry.byM2, 0x3C);
    }
}

// Refuses the first dialog window made on this thread while it lives; a
// watch made before it does not see the refused one.
class CRefuseFirstDialog {
public:
    CRefuseFirstDialog() {
        s_fRefused = false;
        m_hHook = SetWindowsHookExW(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
    }
    ~CRefuseFirstDialog() {
        if (m_hHook) UnhookWindowsHookEx(m_hHook);
    }
    CRefuseFirstDialog(const CRefuseFirstDialog&) = delete;
    CRefuseFirstDialog& operator=(const CRefuseFirstDialog&) = delete;
    bool IsHooked() const { return m_hHook != nullptr; }
    bool Refused() const { return s_fRefused; }

private:
    static LRESULT CALLBACK HookProc(int nCode, WPARAM wParam, LPARAM lParam) {
        if (nCode == HCBT_CREATEWND && !s_fRefused) {
            wchar_t szClass[16] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), szClass, 16);
            if (wcscmp(szClass, L"#32770") == 0) {
                s_fRefused = true;
                return 1;
            }
        }
        return CallNextHookEx(nullptr, nCode, wParam, lParam);
    }
    static inline bool s_fRefused = false;
    HHOOK m_hHook = nullptr;
};

// The wait window cannot be made: the check runs without any window, and a
// logo error still gives the record (1, 1) with no warning shown.
TEST_F(GenuineTest, NoWaitWindowDecidesWithoutAWarning) {
    SetPrinter({{L"ChipState", L"nongenuine", 0}});
    CUiScript script(lumtest::WalkMs());   // answers a warning, should one wrongly appear
    script.Then([](CUiScript& s) {
        if (!s.Dialog() || !IsWindowVisible(s.Dialog())) return false;
        Click(s.Dialog(), IDCANCEL);
        return true;
    });
    script.Start();
    CRefuseFirstDialog refuse;
    ASSERT_TRUE(refuse.IsHooked());
    GenuineResult res{-7, -7};
    alignas(8) uint8_t detail[64] = {};
    uint32_t cb = sizeof detail;
    EXPECT_EQ(m_pfnW(Printer(), &res, detail, &cb), 0);
    EXPECT_TRUE(refuse.Refused());
    EXPECT_TRUE(script.Watch().Created().empty());
    EXPECT_EQ(res.nLogoError, 1);
    EXPECT_EQ(res.nUserAnswer, 1);
    EXPECT_EQ(reinterpret_cast<const GenuineDetail*>(detail)->entry.nLogoError, 1);
}

// The country design of the profile switch: text 2 names the printer's
// cartridge from its data file, and the help file beside the driver shows
// the Help button.
TEST_F(GenuineTest, CountryDesignNamesTheCartridgeAndFindsTheHelpFile) {
    SetPrinter({{L"ChipState", L"nongenuine", 0}});
    const struct {
        const wchar_t* pszNation;
        int nDesign;       // by the buttons the window has
        bool fHelp;
    } cases[] = {
        {L"45", 3, true},     // design 3 with help
        {L"244", 1, false},   // design 1 without help
        {nullptr, 0, false},  // no country: design 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszNation ? Narrow(c.pszNation) : "none");
        CRegKey hKey;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Norva\\LUM3\\Debug", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, hKey.Put(), nullptr),
                  ERROR_SUCCESS);
        if (c.pszNation) {
            RegSetValueExW(hKey.Get(), L"Debug_Nation", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.pszNation),
                           DWORD((wcslen(c.pszNation) + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(hKey.Get(), L"Debug_Nation");
        }
        std::wstring sText2, sText1;
        bool fHelpShown = false, fHowToBuy = false, fSixth = false;
        CUiScript script(lumtest::WalkMs());   // the wait window, then the warning
        script.Then([&](CUiScript& s) {
            HWND h = s.Dialog();
            if (!h || !GetDlgItem(h, 32102) || !IsWindowVisible(h)) return false;
            wchar_t sz[256] = {};
            GetDlgItemTextW(h, 32900, sz, 256);
            sText2 = sz;
            fHelpShown = IsWindowVisible(GetDlgItem(h, 32103)) != FALSE;
            fHowToBuy = GetDlgItem(h, 32104) && IsWindowVisible(GetDlgItem(h, 32104));
            fSixth = GetDlgItem(h, 32115) != nullptr;
            Click(h, 32102);
            return true;
        });
        script.Start();
        GenuineResult res{};
        alignas(8) uint8_t detail[64];
        uint32_t cb = sizeof detail;
        ASSERT_EQ(m_pfnW(Printer(), &res, detail, &cb), 0);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ(res.nLogoError, 1);
        EXPECT_EQ(res.nUserAnswer, 1);
        EXPECT_EQ(sText2, L"Cartridge NORVA 33");   // caption 30665 and the data file's text
        EXPECT_EQ(fHelpShown, c.fHelp);
        EXPECT_EQ(fHowToBuy, c.nDesign == 3);
        EXPECT_EQ(fSixth, c.nDesign >= 2);
    }
}

}  // namespace
