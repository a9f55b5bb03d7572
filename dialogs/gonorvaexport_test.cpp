// The web-address export end to end under Wine: a fixture printer whose
// driver values are written to the machine registry by each case, the
// simulated printer for the ink levels, the URL module stand-in, and
// resource libraries of the test's own for the address prefix and broken
// ink-status texts. The shop opener is watched through the shell recorder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dialogs/buynowurl.h"
#include "dialogs/gonorvaexport.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "monitor/globalinfo.h"
#include "monitor/monfixture.h"
#include "standins/vuzid/lumsim.h"
#include "tests/winharness/winharness.h"
#include "tests/winharness/endoncrash.h"

using namespace winharness;

namespace {

// The call sits in a namespace-scope initializer, so it is made during static initialization,
// before the first test case runs.
const bool g_fFilter = winharness::EndProcessOnCrash();

constexpr wchar_t kBase[] = L"Lumen3 Web Addresses";
// The address the URL module answers with for this printer. The expected values add the category
// number, plus "&x=" and the additional text when there is one. For example, category 6 with "q=1"
// gives "...cat=6&x=q=1", while category 11 with no text gives "...cat=11".
constexpr wchar_t kModuleBase[] = L"https://www.norva.example/lumen3/support?model=Lumen 3 Test&cat=";
// Copied next to the program at install time. A case selects one by writing its name into the
// English section's ResDll value, and SetUp and TearDown set that value back to lumres.dll.
const wchar_t* const kTestResources[] = {L"gonorva_prefix.dll", L"gonorva_badheader.dll", L"gonorva_badlevel.dll"};

// Shared by every case for the whole run. g_fInstalled records whether Install worked, and each
// SetUp asserts it, so a failed install fails every case instead of letting them run against a
// half-made printer.
std::unique_ptr<CLumMonPrinter> g_pPrinter;
bool g_fInstalled = false;

class WebAddressEnvironment : public ::testing::Environment {
public:
    // The printer is installed once, with the URL module enabled and the three resource libraries
    // included in its install files.
    void SetUp() override {
        g_pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = kBase;
        options.fUrlModule = true;
        const std::wstring sBin = CPrinterFixture::ProgramDir() + L"\\";
        for (const wchar_t* psz : kTestResources) options.installFiles.push_back(CFixtureFile::Copy(psz, sBin + psz));
        g_fInstalled = g_pPrinter->Install(options);
    }
    // Destroying the printer here, after the last case, removes it before the process ends.
    void TearDown() override { g_pPrinter.reset(); }
};
// Registered from a namespace-scope initializer so the environment exists before the tests start.
// Google Test takes ownership of the object and calls SetUp and TearDown around the whole run.
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new WebAddressEnvironment);

std::wstring Driver() { return g_pPrinter->Driver(); }
// Built the same way as the export's registry lookups: "software\NORVA\<driver> IO_URL" holds the
// shop values, and "... TS_URL" holds the support sub-keys.
std::wstring IoUrlKey() { return L"software\\NORVA\\" + Driver() + L" IO_URL"; }
std::wstring TsUrlKey() { return L"software\\NORVA\\" + Driver() + L" TS_URL"; }

// Creates the key in the given view (0 means the process's default view) and writes a REG_SZ value
// whose byte count includes the terminator. A null name only creates the key, which is how the
// cases make a TS_URL sub-key with no TSupportURL value.
void SetMachineText(const std::wstring& sKey, const wchar_t* pszName, const wchar_t* pszText,
                    REGSAM view = 0) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    if (pszName)
        RegSetValueExW(h, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                       static_cast<DWORD>((wcslen(pszText) + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

// Both registry views: a key left in the 32-bit view would answer the next case.
void DeleteMachineKey(const std::wstring& sKey) {
    // Splits off the last path component so the tree can be deleted from its parent. In each view,
    // a parent that fails to open is skipped, so deleting a key that was never written does
    // nothing.
    const size_t cut = sKey.rfind(L'\\');
    const std::wstring sParent = sKey.substr(0, cut), sName = sKey.substr(cut + 1);
    for (REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)}) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sParent.c_str(), 0, KEY_ALL_ACCESS | view, &h) != ERROR_SUCCESS) continue;
        RegDeleteTreeW(h, sName.c_str());
        RegCloseKey(h);
    }
}

// A null value deletes the entry from the section, so the export falls back to its default for
// that setting.
void SetProfile(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue) {
    WritePrivateProfileStringW(pszSection, pszKey, pszValue, g_pPrinter->Profile().c_str());
}

struct CCall {
    // 99 is none of the export's result codes, so a value left over without any call would stand
    // out.
    int nResult = 99;
    int nSize = 0;
    std::wstring sAddress;
};

// The caller's two-call form: size first, then the address.
CCall Ask(BYTE byCategory, const wchar_t* pszAdditional = nullptr) {
    CCall c;
    c.nResult = PrGetGoNorvaUrl(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                                g_pPrinter->Model(), byCategory, pszAdditional, &c.nSize, nullptr);
    // Any other first answer, such as 1 for no address or -1 for bad printer information, ends
    // here with sAddress left empty. That is why the failing cases expect "".
    if (c.nResult != GNURL_EXP_TOO_SMALL) return c;
    // The needed byte count is turned into characters plus one spare, all filled with '#'. For
    // example, a 10-character address needs 22 bytes, giving 11 characters for the copy and a 12th
    // that must still read '#' afterwards.
    std::vector<wchar_t> buf(static_cast<size_t>(c.nSize) / sizeof(wchar_t) + 1, L'#');
    c.nResult = PrGetGoNorvaUrl(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                                g_pPrinter->Model(), byCategory, pszAdditional, &c.nSize, buf.data());
    if (c.nResult == GNURL_EXP_COPIED) {
        c.sAddress = buf.data();
        EXPECT_EQ(static_cast<size_t>(c.nSize), (c.sAddress.size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(buf.back(), L'#') << "nothing written past the told size";
    }
    return c;
}

class WebAddressTest : public ::testing::Test {
protected:
    // Every case starts with neither driver key in either registry view and with no ink-status,
    // model-header or ask-before-opening entries in the profile. The simulated printer is set to
    // one fixed set of ink levels.
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        DeleteMachineKey(IoUrlKey());
        DeleteMachineKey(TsUrlKey());
        SetProfile(kLumMonModel, L"EnableStatUrl", nullptr);
        SetProfile(kLumMonModel, L"IOURLMDL", nullptr);
        SetProfile(kLumMonModel, L"BuyInkMsgDlg", nullptr);
        SetProfile(L"English", L"ResDll", L"lumres.dll");
        LumSimPrinter sim;
        sim.pszModel = kLumMonModel;
        sim.pszInk = L"50,20,70,90";
        ASSERT_TRUE(LumSimSetPrinter(g_pPrinter->Printer().c_str(), sim));
        // Saved because several cases call SetLumResourceModule directly; TearDown puts this
        // module back so the next case does not start with a library that has already been freed.
        m_hSavedResource = GetLumResourceModule();
    }
    void TearDown() override {
        DeleteMachineKey(IoUrlKey());
        DeleteMachineKey(TsUrlKey());
        SetProfile(L"English", L"ResDll", L"lumres.dll");
        LumSimClear(g_pPrinter->Printer().c_str());
        SetLumResourceModule(m_hSavedResource);
    }
    HMODULE m_hSavedResource = nullptr;
};

// ------------------------------------------------------------ each category

// What the driver installed: values of IO_URL, sub-keys of TS_URL ("name=address",
// in the order written), and the profile's ink-status switch.
struct CCategoryCase {
    const char* pszWhy;
    BYTE byCategory;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> ioUrl;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> tsUrl;   // sub-key, TSupportURL (null: no value)
    const wchar_t* pszAdditional;
    bool bStatUrl;
    int nResult;
    std::wstring sAddress;
};

// The expected ink-status part when the profile enables it. The model text "Lumen 3&X" written to
// IOURLMDL appears as "Lumen%203%26X", with the space encoded as %20 and the ampersand as %26. Of
// the four simulated levels, only inkcart1=20 appears.
const std::wstring kLevels = L"model=Lumen%203%26X&country=244&inkcart1=20";

// The expectations follow the export's paths. The support entries check that the E sub-key wins
// even when written after A, and that empty values or missing TSupportURL values fall through to
// the next sub-key. An installed order address ignores the additional text ("ignored" is dropped).
// The GONORVA paths strip the leading '&' from the level part and place it before the additional
// text. An empty additional text reaches the module as null, so category 200 gets no "&x=".
const CCategoryCase kCategoryCases[] = {
    {"support: the E sub-key", GN_CT_ELINK, {}, {{L"A", L"https://a.example/"}, {L"E", L"https://e.example/"}},
     nullptr, false, 0, L"https://e.example/"},
    {"support: E empty, A empty, B has it", GN_CT_ELINK, {},
     {{L"E", L""}, {L"A", L""}, {L"B", L"https://b.example/help"}}, nullptr, false, 0, L"https://b.example/help"},
    {"support: no E, the first sub-key with a value", GN_CT_ELINK, {},
     {{L"C", nullptr}, {L"D", L"https://d.example/"}, {L"F", L"https://f.example/"}}, nullptr, false, 0,
     L"https://d.example/"},
    {"support: GONORVA asks the URL module", GN_CT_ELINK, {}, {{L"E", L"GONORVA"}}, L"q=1", false, 0,
     std::wstring(kModuleBase) + L"6&x=q=1"},
    {"support: a key without any address", GN_CT_ELINK, {}, {{L"E", L""}, {L"A", nullptr}}, nullptr, false, 1, L""},
    {"support: no key", GN_CT_ELINK, {}, {}, nullptr, false, 1, L""},
    {"introduction: the installed address", GN_CT_SINTRO, {{L"INK_IntroURL", L"https://intro.example/"}}, {},
     nullptr, false, 0, L"https://intro.example/"},
    {"introduction: GONORVA asks the URL module", GN_CT_SINTRO, {{L"INK_IntroURL", L"GONORVA"}}, {}, nullptr, false,
     0, std::wstring(kModuleBase) + L"11"},
    {"introduction: none installed", GN_CT_SINTRO, {{L"INK_OrderURL", L"https://order.example/"}}, {}, nullptr,
     false, 1, L""},
    {"smart order: the installed address", GN_CT_SMART, {{L"INK_SmartURL", L"https://smart.example/?a=1"}}, {},
     nullptr, false, 0, L"https://smart.example/?a=1"},
    {"smart order: GONORVA with an additional text", GN_CT_SMART, {{L"INK_SmartURL", L"GONORVA"}}, {}, L"p=2",
     false, 0, std::wstring(kModuleBase) + L"7&x=p=2"},
    {"smart order: an empty value is none", GN_CT_SMART, {{L"INK_SmartURL", L""}}, {}, nullptr, false, 1, L""},
    {"order: EnableStatUrl 0 and no prefix string: unchanged", GN_CT_BUYINK,
     {{L"INK_OrderURL", L"https://order.example/buy?m=1&"}}, {}, L"ignored", false, 0,
     L"https://order.example/buy?m=1&"},
    {"order: the ink levels appended", GN_CT_BUYINK, {{L"INK_OrderURL", L"https://order.example/buy?"}}, {},
     nullptr, true, 0, L"https://order.example/buy?" + kLevels},
    {"order: GONORVA with the levels before the additional text", GN_CT_BUYINK, {{L"INK_OrderURL", L"GONORVA"}}, {},
     L"&s=9", true, 0, std::wstring(kModuleBase) + L"2&x=" + kLevels + L"&s=9"},
    {"order: GONORVA without levels", GN_CT_BUYINK, {{L"INK_OrderURL", L"GONORVA"}}, {}, L"s=9", false, 0,
     std::wstring(kModuleBase) + L"2&x=s=9"},
    {"order: none installed", GN_CT_BUYINK, {{L"INK_SmartURL", L"https://smart.example/"}}, {}, nullptr, true, 1,
     L""},
    {"another category goes to the URL module", 3, {}, {}, L"z", false, 0, std::wstring(kModuleBase) + L"3&x=z"},
    {"another category without an additional text", 200, {}, {}, L"", false, 0, std::wstring(kModuleBase) + L"200"},
};

// Lets Google Test print a failing parameter by its description rather than as a raw byte dump.
void PrintTo(const CCategoryCase& c, std::ostream* os) { *os << c.pszWhy; }

class CategoryTest : public WebAddressTest, public ::testing::WithParamInterface<CCategoryCase> {};

TEST_P(CategoryTest, Address) {
    const auto& c = GetParam();
    // Each case starts from empty keys (SetUp deleted them), so only the values listed for the
    // case exist when the export reads.
    for (const auto& [pszName, pszValue] : c.ioUrl) SetMachineText(IoUrlKey(), pszName, pszValue);
    if (!c.tsUrl.empty()) SetMachineText(TsUrlKey(), nullptr, nullptr);
    for (const auto& [pszSub, pszValue] : c.tsUrl)
        SetMachineText(TsUrlKey() + L"\\" + pszSub, pszValue ? L"TSupportURL" : nullptr, pszValue);
    SetProfile(kLumMonModel, L"EnableStatUrl", c.bStatUrl ? L"1" : L"0");
    // The model text contains a space and an ampersand, so the expected level part shows that both
    // are percent-encoded.
    SetProfile(kLumMonModel, L"IOURLMDL", L"Lumen 3&X");
    const CCall call = Ask(c.byCategory, c.pszAdditional);
    EXPECT_EQ(call.nResult, c.nResult) << c.pszWhy;
    EXPECT_EQ(call.sAddress, c.sAddress) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(Categories, CategoryTest, ::testing::ValuesIn(kCategoryCases));

TEST_F(WebAddressTest, SupportAddressFromTheThirtyTwoBitView) {
    // The value exists only in the 32-bit view, so the address can only come from the export's
    // second attempt, which opens the key with OpenHklm32.
    SetMachineText(TsUrlKey() + L"\\E", L"TSupportURL", L"https://wow.example/", KEY_WOW64_32KEY);
    const CCall call = Ask(GN_CT_ELINK);
    EXPECT_EQ(call.nResult, 0);
    EXPECT_EQ(call.sAddress, L"https://wow.example/");
}

TEST_F(WebAddressTest, ThePrefixStringGoesBeforeTheOrderAddress) {
    // With the prefix library as the resource module, string 31085 loads and is placed in front of
    // the installed order address.
    SetProfile(L"English", L"ResDll", L"gonorva_prefix.dll");
    SetMachineText(IoUrlKey(), L"INK_OrderURL", L"https://order.example/buy?");
    SetProfile(kLumMonModel, L"EnableStatUrl", L"0");
    EXPECT_EQ(Ask(GN_CT_BUYINK).sAddress, L"https://redirect.example.invalid/go?to=https://order.example/buy?");
    // Without the model header the level part starts with "&": kept after an
    // installed address, dropped before the additional text of the URL module.
    SetProfile(kLumMonModel, L"EnableStatUrl", L"1");
    EXPECT_EQ(Ask(GN_CT_BUYINK).sAddress,
              L"https://redirect.example.invalid/go?to=https://order.example/buy?&inkcart1=20");
    SetMachineText(IoUrlKey(), L"INK_OrderURL", L"GONORVA");
    // On the module path the level part loses its leading '&' and goes before the caller's "&k=1".
    // The module then adds its own "cat=2&x=" in front.
    EXPECT_EQ(Ask(GN_CT_BUYINK, L"&k=1").sAddress, std::wstring(kModuleBase) + L"2&x=inkcart1=20&k=1");
}

// These libraries contain ink-status format strings that do not match their arguments. The bad
// header is left out, leaving only the level part, while a bad level string removes the whole
// part. Either way the address is still reported as copied (result 0).
TEST_F(WebAddressTest, InkStatusTextsThatDoNotFitTheirArgumentsAreNotFormatted) {
    SetMachineText(IoUrlKey(), L"INK_OrderURL", L"https://order.example/buy?");
    SetProfile(kLumMonModel, L"EnableStatUrl", L"1");
    SetProfile(L"English", L"ResDll", L"gonorva_badheader.dll");
    EXPECT_EQ(Ask(GN_CT_BUYINK).sAddress, L"https://order.example/buy?&inkcart1=20") << "the header is left out";
    SetProfile(L"English", L"ResDll", L"gonorva_badlevel.dll");
    const CCall call = Ask(GN_CT_BUYINK);
    EXPECT_EQ(call.nResult, 0);
    EXPECT_EQ(call.sAddress, L"https://order.example/buy?") << "no ink-status part at all";
}

TEST_F(WebAddressTest, AFailedStatusReadLeavesOutTheLevels) {
    SetMachineText(IoUrlKey(), L"INK_OrderURL", L"https://order.example/buy?");
    SetProfile(kLumMonModel, L"EnableStatUrl", L"1");
    // Each scenario is a status read that yields no levels. ReadInkStatusPart then returns empty,
    // so the order address is copied unchanged and the result stays 0.
    for (const wchar_t* pszScenario : {L"noanswer", L"absent", L"liberror"}) {
        LumSimPrinter sim;
        sim.pszModel = kLumMonModel;
        sim.pszScenario = pszScenario;
        ASSERT_TRUE(LumSimSetPrinter(g_pPrinter->Printer().c_str(), sim));
        const CCall call = Ask(GN_CT_BUYINK);
        EXPECT_EQ(call.nResult, 0);
        EXPECT_EQ(call.sAddress, L"https://order.example/buy?") << static_cast<const void*>(pszScenario);
    }
    // A printer of another model is not asked for its levels either.
    LumSimPrinter other;
    // Same ink levels, but the model does not match the profile's model, and the expected address
    // carries no level part.
    other.pszModel = L"OTHER-1";
    other.pszInk = L"50,20,70,90";
    ASSERT_TRUE(LumSimSetPrinter(g_pPrinter->Printer().c_str(), other));
    EXPECT_EQ(Ask(GN_CT_BUYINK).sAddress, L"https://order.example/buy?");
}

TEST_F(WebAddressTest, AnOrderWithoutResourceLibraryHasNoAddress) {
    SetMachineText(IoUrlKey(), L"INK_OrderURL", L"https://order.example/buy?");
    // A ResDll that names no loadable library makes the order path give up with 1 (no address),
    // even though an order address is installed.
    SetProfile(L"English", L"ResDll", L"no such library.dll");
    EXPECT_EQ(Ask(GN_CT_BUYINK).nResult, 1);
}

TEST_F(WebAddressTest, TheResourceModuleIsPutBackBeforeTheLibraryGoes) {
    SetMachineText(IoUrlKey(), L"INK_OrderURL", L"https://order.example/buy?");
    SetProfile(kLumMonModel, L"EnableStatUrl", L"1");
    // The program's own handle is a module that is certainly loaded, so comparing against it
    // afterwards shows whether CResourceModuleScope put the previous resource module back.
    const HMODULE hBefore = reinterpret_cast<HMODULE>(GetModuleHandleW(nullptr));
    SetLumResourceModule(hBefore);
    const HMODULE hDialogBefore = LumDialogModule();
    EXPECT_EQ(Ask(GN_CT_BUYINK).nResult, 0);
    EXPECT_EQ(GetLumResourceModule(), hBefore);
    EXPECT_EQ(LumDialogModule(), hDialogBefore);
    const std::wstring sLib = g_pPrinter->Fixture().InstallDir() + L"\\lumres.dll";
    // lumres.dll must no longer be mapped once the call returns. This shows the scope restored the
    // modules before CLibrary released the library.
    EXPECT_EQ(GetModuleHandleW(sLib.c_str()), nullptr) << "the resource library was freed";
}

// ------------------------------------------------------------ sizes

TEST_F(WebAddressTest, TooSmallABufferGetsTheNeededSizeAndStaysUntouched) {
    // 26 characters, so the needed size is (26 + 1) * 2 = 54 bytes.
    const std::wstring sAddress = L"https://intro.example/shop";
    SetMachineText(IoUrlKey(), L"INK_IntroURL", sAddress.c_str());
    const int cbNeeded = static_cast<int>((sAddress.size() + 1) * sizeof(wchar_t));
    // The sizes tried are none, one character, one character short, one byte short and a negative
    // size. Every one is below 54, so each gets 2 and the needed size. The whole 64-character
    // buffer must still read '#', which proves nothing was copied.
    for (int cbGiven : {0, 2, cbNeeded - 2, cbNeeded - 1, -5}) {
        std::vector<wchar_t> buf(64, L'#');
        int nSize = cbGiven;
        EXPECT_EQ(PrGetGoNorvaUrl(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                                  g_pPrinter->Model(), GN_CT_SINTRO, nullptr, &nSize, buf.data()),
                  2)
            << cbGiven;
        EXPECT_EQ(nSize, cbNeeded) << cbGiven;
        for (wchar_t ch : buf) ASSERT_EQ(ch, L'#') << cbGiven;
    }
    // With exactly 54 bytes the copy includes the terminator. The character after the terminator
    // must still read '#', so nothing past the told size is written.
    std::vector<wchar_t> buf(sAddress.size() + 4, L'#');
    int nSize = cbNeeded;
    EXPECT_EQ(PrGetGoNorvaUrl(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                              g_pPrinter->Model(), GN_CT_SINTRO, nullptr, &nSize, buf.data()),
              0);
    EXPECT_EQ(std::wstring(buf.data()), sAddress);
    EXPECT_EQ(buf[sAddress.size() + 1], L'#');
    // The URL module's answer is measured the same way.
    SetMachineText(IoUrlKey(), L"INK_IntroURL", L"GONORVA");
    nSize = 4;
    EXPECT_EQ(PrGetGoNorvaUrl(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                              g_pPrinter->Model(), GN_CT_SINTRO, nullptr, &nSize, buf.data()),
              2);
    // The module's address for category 11 is kModuleBase plus "11" plus the terminator, which is
    // 3 characters more than the base, counted in bytes.
    EXPECT_EQ(nSize, static_cast<int>((std::wstring(kModuleBase).size() + 3) * sizeof(wchar_t)));
}

TEST_F(WebAddressTest, ANullSizePointerOrBadPrinterInformationFails) {
    SetMachineText(IoUrlKey(), L"INK_IntroURL", L"https://intro.example/");
    wchar_t buf[64] = L"untouched";
    // A null size pointer is rejected before any printer information is set, so the buffer keeps
    // its text.
    EXPECT_EQ(PrGetGoNorvaUrl(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                              g_pPrinter->Model(), GN_CT_SINTRO, nullptr, nullptr, buf),
              1);
    EXPECT_STREQ(buf, L"untouched");
    int nSize = sizeof buf;
    // A null driver and an empty port each make SetPrinterInformation fail, giving -1. That return
    // comes before any copy, so both the buffer and nSize (128 bytes) are left as they were.
    EXPECT_EQ(PrGetGoNorvaUrl(g_pPrinter->Printer().c_str(), nullptr, g_pPrinter->Port(), g_pPrinter->Model(),
                              GN_CT_SINTRO, nullptr, &nSize, buf),
              -1);
    EXPECT_EQ(PrGetGoNorvaUrl(g_pPrinter->Printer().c_str(), Driver().c_str(), L"", g_pPrinter->Model(),
                              GN_CT_SINTRO, nullptr, &nSize, buf),
              -1);
    EXPECT_STREQ(buf, L"untouched");
    EXPECT_EQ(nSize, static_cast<int>(sizeof buf));
}

TEST_F(WebAddressTest, TheBuiltLibraryExportsItByName) {
    SetMachineText(IoUrlKey(), L"INK_IntroURL", L"https://intro.example/dll");
    // Loads the built monitor library by its path and looks the export up by its plain name. This
    // checks the export's name and signature as seen by a host program, not just the function
    // linked into the test.
    const std::wstring sLibrary = g_pPrinter->MonitorLibrary();
    ASSERT_FALSE(sLibrary.empty());
    CLibrary hLib(LoadLibraryW(sLibrary.c_str()));
    ASSERT_TRUE(hLib);
    const auto pfn = reinterpret_cast<PFN_PrGetGoNorvaUrl>(
        reinterpret_cast<void*>(GetProcAddress(hLib.Get(), "PrGetGoNorvaUrl")));
    ASSERT_NE(pfn, nullptr);
    wchar_t buf[64] = {};
    int nSize = sizeof buf;
    EXPECT_EQ(pfn(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(), g_pPrinter->Model(),
                  GN_CT_SINTRO, nullptr, &nSize, buf),
              0);
    EXPECT_STREQ(buf, L"https://intro.example/dll");
    // sizeof a wide string literal counts its terminator, matching the byte count CopyOut reports.
    EXPECT_EQ(nSize, static_cast<int>(sizeof L"https://intro.example/dll"));
    EXPECT_EQ(pfn(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(), g_pPrinter->Model(),
                  GN_CT_SINTRO, nullptr, nullptr, buf),
              1);
}

// ------------------------------------------------------------ the readers

TEST_F(WebAddressTest, InkShopReadersTakeTheDriverValues) {
    // The stale text shows that the reader empties its output before the value is found missing.
    CRefString str = L"stale";
    EXPECT_EQ(GetNewInkOrderURL(L"INK_OrderURL", Driver().c_str(), 2, str), 0);
    EXPECT_TRUE(str.IsEmpty()) << "the output is emptied first";
    SetMachineText(IoUrlKey(), L"INK_OrderURL", L"https://order.example/");
    SetMachineText(IoUrlKey(), L"INK_IntroURL", L"https://intro.example/");
    EXPECT_EQ(GetNewInkOrderURL(L"INK_OrderURL", Driver().c_str(), 2, str), 1);
    EXPECT_STREQ(str, L"https://order.example/");
    EXPECT_EQ(GetSmrtTavrimIntroURL(L"INK_IntroURL", Driver().c_str(), 2, str), 1);
    EXPECT_STREQ(str, L"https://intro.example/");
    EXPECT_EQ(GetSmrtTavrimIntroURL(L"INK_SmartURL", Driver().c_str(), 2, str), 0);
    EXPECT_TRUE(str.IsEmpty());
    // A driver name too long for a key names none.
    EXPECT_EQ(GetNewInkOrderURL(L"INK_OrderURL", std::wstring(300, L'D').c_str(), 2, str), 0);
}

TEST_F(WebAddressTest, StatusAddressesFollowTheProfileAndTheString) {
    ASSERT_GE(BaseInfo().SetPrinterInformation(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                                               g_pPrinter->Model(), nullptr, nullptr, nullptr),
              1);
    // Mapped as a data file, which gives access to the library's resources for IsEnableStatUrl's
    // string lookup without running its code.
    CLibrary hRes(LoadLibraryExW(BaseInfo().ResourceName, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(hRes);
    SetLumResourceModule(hRes.Get());
    CRefString str = L"kept";
    // While the switch is off, the output string keeps its previous text.
    EXPECT_EQ(IsEnableStatUrl(str), 0) << "off by default";
    EXPECT_STREQ(str, L"kept");
    SetProfile(kLumMonModel, L"EnableStatUrl", L"2");
    EXPECT_EQ(IsEnableStatUrl(str), 0) << "only 1 is on";
    SetProfile(kLumMonModel, L"EnableStatUrl", L"1");
    EXPECT_EQ(IsEnableStatUrl(str), 1);
    // The level template comes from the resource module's string 31086, and it is written only
    // when the profile value is exactly 1.
    EXPECT_STREQ(str, L"&inkcart%d=%s");
    // A module that certainly lacks string 31086 turns the switch off even though the profile says
    // 1, and the output is again left alone.
    SetLumResourceModule(GetModuleHandleW(L"kernel32.dll"));
    str = L"kept";
    EXPECT_EQ(IsEnableStatUrl(str), 0) << "no string 31086";
    EXPECT_STREQ(str, L"kept");
    SetLumResourceModule(m_hSavedResource);
}

// ------------------------------------------------------------ the shop in the browser

struct CBuyNowCase {
    const char* pszWhy;
    const wchar_t* pszOrder;    // INK_OrderURL
    const wchar_t* pszAsk;      // BuyInkMsgDlg (null: not set)
    int nAnswer;                // the user's answer when asked
    const wchar_t* pszSuffix;
    bool bAsked;
    const wchar_t* pszOpened;   // null: nothing opened
};

// Only http and https addresses are opened, each with the suffix appended. File, script and plain
// program paths are opened under no answer. With BuyInkMsgDlg unset the user is asked, and Cancel
// opens nothing.
const CBuyNowCase kBuyNowCases[] = {
    {"not asked when BuyInkMsgDlg is 0", L"https://order.example/?", L"0", IDCANCEL, L"a=1", false,
     L"https://order.example/?a=1"},
    {"asked by default, OK opens", L"http://order.example/", nullptr, IDOK, nullptr, true, L"http://order.example/"},
    {"asked, Cancel opens nothing", L"https://order.example/", L"1", IDCANCEL, nullptr, true, nullptr},
    {"a file address is never opened", L"file:///C:/windows/system32/calc.exe", L"0", IDOK, nullptr, false, nullptr},
    {"a script address is never opened", L"javascript:alert(1)", L"0", IDOK, nullptr, false, nullptr},
    {"a program is never started", L"C:\\windows\\system32\\cmd.exe", L"0", IDOK, L"/c", false, nullptr},
    {"no order address, no shop", nullptr, L"0", IDOK, L"?a=1", false, nullptr},
};

void PrintTo(const CBuyNowCase& c, std::ostream* os) { *os << c.pszWhy; }

class BuyNowTest : public WebAddressTest, public ::testing::WithParamInterface<CBuyNowCase> {};

TEST_P(BuyNowTest, OpensOnlyWebAddresses) {
    const auto& c = GetParam();
    if (c.pszOrder) SetMachineText(IoUrlKey(), L"INK_OrderURL", c.pszOrder);
    SetProfile(kLumMonModel, L"BuyInkMsgDlg", c.pszAsk);
    ASSERT_GE(BaseInfo().SetPrinterInformation(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                                               g_pPrinter->Model(), nullptr, nullptr, nullptr),
              1);
    CLibrary hRes(LoadLibraryExW(BaseInfo().ResourceName, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(hRes);
    // OpenBuyNowURL reads its caption and order address through the resource module set here.
    SetLumResourceModule(hRes.Get());
    CUiCallRecorder rec;
    rec.nMessageBoxAnswer = c.nAnswer;
    OpenBuyNowURL(nullptr, c.pszSuffix);
    // Restored before any expectation so that the early return below cannot leave the global
    // pointing at hRes, which is freed at the end of the scope.
    SetLumResourceModule(m_hSavedResource);
    const auto boxes = rec.CallsOf(L"MessageBox");
    EXPECT_EQ(boxes.size(), c.bAsked ? 1u : 0u) << c.pszWhy;
    if (!boxes.empty()) {
        EXPECT_EQ(boxes[0].sText2, L"Online Ink Purchase Utility") << c.pszWhy;
        // Only the low byte is compared: MB_OKCANCEL (1) together with MB_ICONINFORMATION (0x40),
        // with any higher flags in the style ignored.
        EXPECT_EQ(boxes[0].nValue1 & 0xFFu, static_cast<uintptr_t>(MB_OKCANCEL | MB_ICONINFORMATION)) << c.pszWhy;
    }
    const auto shell = rec.CallsOf(L"ShellExecute");
    if (!c.pszOpened) {
        EXPECT_TRUE(shell.empty()) << c.pszWhy;
        return;
    }
    ASSERT_EQ(shell.size(), 1u) << c.pszWhy;
    EXPECT_EQ(shell[0].sText1, L"open");
    EXPECT_EQ(shell[0].sText2, c.pszOpened) << c.pszWhy;
    EXPECT_EQ(shell[0].nValue1, static_cast<uintptr_t>(SW_SHOWNORMAL));
}

INSTANTIATE_TEST_SUITE_P(Shop, BuyNowTest, ::testing::ValuesIn(kBuyNowCases));

TEST_F(WebAddressTest, BuyNowPutsThePrefixStringFirst) {
    // Ask before opening is switched on, so the message box text and caption both come from the
    // prefix library.
    SetMachineText(IoUrlKey(), L"INK_OrderURL", L"https://order.example/?");
    SetProfile(kLumMonModel, L"BuyInkMsgDlg", L"1");
    SetProfile(L"English", L"ResDll", L"gonorva_prefix.dll");
    ASSERT_GE(BaseInfo().SetPrinterInformation(g_pPrinter->Printer().c_str(), Driver().c_str(), g_pPrinter->Port(),
                                               g_pPrinter->Model(), nullptr, nullptr, nullptr),
              1);
    CLibrary hRes(LoadLibraryExW(BaseInfo().ResourceName, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(hRes);
    SetLumResourceModule(hRes.Get());
    CUiCallRecorder rec;
    OpenBuyNowURL(nullptr, L"&l=5");
    SetLumResourceModule(m_hSavedResource);
    const auto boxes = rec.CallsOf(L"MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText1, L"Open the ink shop?");
    EXPECT_EQ(boxes[0].sText2, L"Ink Shop");
    const auto shell = rec.CallsOf(L"ShellExecute");
    ASSERT_EQ(shell.size(), 1u);
    // The prefix string goes before the order address, and the suffix is appended unchanged,
    // keeping its leading '&'.
    EXPECT_EQ(shell[0].sText2, L"https://redirect.example.invalid/go?to=https://order.example/?&l=5");
}

}  // namespace
