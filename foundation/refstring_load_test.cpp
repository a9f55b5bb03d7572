// String resources: the retry sizes of LoadString, resource-identifier
// construction, and formats loaded from a resource library.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "foundation/coretest_util.h"
#include "foundation/loadedformat.h"
#include "foundation/refstring.h"
#include "foundation/resmodule.h"
#include "foundation/testres/testres_ids.h"

namespace {

// Makes the test resource library the current one for a test, and restores
// the previous one afterwards.
class CRefStringLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hPrevious = GetLumResourceModule();
        ASSERT_NE(TestResourceModule(), nullptr) << "lumcoretestres.dll beside the test";
        SetLumResourceModule(TestResourceModule());
    }
    void TearDown() override { SetLumResourceModule(m_hPrevious); }

private:
    HMODULE m_hPrevious = nullptr;
};

struct CLoadCase {
    UINT uId;
    int cchText;
    int64_t cchCapacity;   // 511 and longer texts are reloaded into a string buffer
};

class CRefStringLoadSizeTest : public CRefStringLoadTest, public ::testing::WithParamInterface<CLoadCase> {};

TEST_P(CRefStringLoadSizeTest, LoadsWhole) {
    const CLoadCase& c = GetParam();
    CRefString s;
    EXPECT_TRUE(s.LoadString(c.uId));
    EXPECT_EQ(s.GetLength(), c.cchText);
    EXPECT_EQ(std::wstring(s.GetString()), ResourcePattern(static_cast<size_t>(c.cchText)));
    EXPECT_EQ(HeaderOf(s)->nCapacity, c.cchCapacity);
    EXPECT_EQ(HeaderOf(s)->nRefs, 1);
}

// 511 units fill the first 512-unit buffer, so the text is reloaded with 768
// units (a 767-unit string buffer); 767 units leave fewer than two free in that
// one and need 1024; 3000 units need 3072.
INSTANTIATE_TEST_SUITE_P(Sizes, CRefStringLoadSizeTest,
                         ::testing::Values(CLoadCase{IDS_TEST_LEN1, 1, 1}, CLoadCase{IDS_TEST_LEN510, 510, 510},
                                           CLoadCase{IDS_TEST_LEN511, 511, 767},
                                           CLoadCase{IDS_TEST_LEN512, 512, 767},
                                           CLoadCase{IDS_TEST_LEN766, 766, 767},
                                           CLoadCase{IDS_TEST_LEN767, 767, 1023},
                                           CLoadCase{IDS_TEST_LEN1000, 1000, 1023},
                                           CLoadCase{IDS_TEST_LEN3000, 3000, 3071}));

TEST_F(CRefStringLoadTest, ShortTextReusesAnOwnBlock) {
    CRefString s(L"old text");
    const LPCWSTR psz = s.GetString();
    EXPECT_TRUE(s.LoadString(IDS_TEST_PRINTER));
    EXPECT_EQ(s.GetString(), psz);
    EXPECT_STREQ(s.GetString(), L"Printer");
}

TEST_F(CRefStringLoadTest, MissingResourceGivesEmpty) {
    CRefString s(L"old text");
    EXPECT_FALSE(s.LoadString(IDS_TEST_MISSING));
    EXPECT_TRUE(s.IsEmpty());
}

TEST_F(CRefStringLoadTest, LoadingDoesNotDisturbAnotherHolder) {
    CRefString a(L"kept");
    CRefString b(a);
    EXPECT_TRUE(b.LoadString(IDS_TEST_LEN511));
    EXPECT_STREQ(a.GetString(), L"kept");
    EXPECT_EQ(HeaderOf(a)->nRefs, 1);
}

#if LUM_BUILD_TRAY
// lumtray always loads from its current resource library: no module argument.
static_assert(std::is_same_v<decltype(&CRefString::LoadString), bool (CRefString::*)(UINT) noexcept>);
#else
TEST_F(CRefStringLoadTest, ExplicitModuleWinsOverTheCurrentOne) {
    SetLumResourceModule(nullptr);
    CRefString s;
    EXPECT_TRUE(s.LoadString(IDS_TEST_PRINTER, TestResourceModule()));
    EXPECT_STREQ(s.GetString(), L"Printer");
}
#endif

// Collects what OutputDebugString sends: the platform raises it as an
// exception that a vectored handler sees first (narrow, or wide first on
// newer systems), and the search then goes on as usual.
class CDebugOutputCapture {
public:
    CDebugOutputCapture() {
        s_pLines = &m_lines;
        m_hHandler = AddVectoredExceptionHandler(1, &OnException);
    }
    ~CDebugOutputCapture() {
        if (m_hHandler) RemoveVectoredExceptionHandler(m_hHandler);
        s_pLines = nullptr;
    }
    CDebugOutputCapture(const CDebugOutputCapture&) = delete;
    CDebugOutputCapture& operator=(const CDebugOutputCapture&) = delete;
    bool IsReady() const { return m_hHandler != nullptr; }
    const std::vector<std::wstring>& Lines() const { return m_lines; }

private:
    static LONG CALLBACK OnException(EXCEPTION_POINTERS* pInfo) {
        const EXCEPTION_RECORD* pRec = pInfo->ExceptionRecord;
        constexpr DWORD kPrintNarrow = 0x40010006;
        constexpr DWORD kPrintWide = 0x4001000A;
        if (!s_pLines || pRec->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
        if (pRec->ExceptionCode == kPrintWide) {
            s_pLines->push_back(reinterpret_cast<const wchar_t*>(pRec->ExceptionInformation[1]));
            s_fWideSeen = true;
        } else if (pRec->ExceptionCode == kPrintNarrow && !s_fWideSeen) {
            const char* psz = reinterpret_cast<const char*>(pRec->ExceptionInformation[1]);
            s_pLines->push_back(std::wstring(psz, psz + strlen(psz)));
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static inline std::vector<std::wstring>* s_pLines = nullptr;
    static inline bool s_fWideSeen = false;
    std::vector<std::wstring> m_lines;
    PVOID m_hHandler = nullptr;
};

TEST_F(CRefStringLoadTest, MissingIdentifierSaysSoOnTheDebugOutput) {
    CDebugOutputCapture capture;
    ASSERT_TRUE(capture.IsReady());
    const CRefString missing(MAKEINTRESOURCEW(IDS_TEST_MISSING));
    const CRefString null(static_cast<LPCWSTR>(nullptr));
    const CRefString found(MAKEINTRESOURCEW(IDS_TEST_PRINTER));
    EXPECT_EQ(capture.Lines(), std::vector<std::wstring>{L"Warning: implicit LoadString(999) failed\n"});
}

TEST_F(CRefStringLoadTest, ConstructFromIdentifier) {
    const CRefString s(MAKEINTRESOURCEW(IDS_TEST_PRINTER));
    EXPECT_STREQ(s.GetString(), L"Printer");
    const CRefString missing(MAKEINTRESOURCEW(IDS_TEST_MISSING));
    EXPECT_EQ(missing.GetString(), CRefString().GetString());
    const CRefString null(static_cast<LPCWSTR>(nullptr));
    EXPECT_EQ(null.GetString(), CRefString().GetString());
}

// A text loaded from a resource library is used as a format only through the
// checked path: it formats when its conversions fit the arguments, and is
// refused (empty result) when they do not or when it holds %n.
TEST_F(CRefStringLoadTest, LoadedFormatGoesThroughTheCheckedPath) {
    CRefString strFormat;
    CRefString s(L"old");
    ASSERT_TRUE(strFormat.LoadString(IDS_TEST_FORMAT_COUNT));
    EXPECT_TRUE(FormatLoadedText(s, strFormat.GetString(), 3, L"LPT1:"));
    EXPECT_STREQ(s.GetString(), L"Total 3 of LPT1:");

    ASSERT_TRUE(strFormat.LoadString(IDS_TEST_FORMAT_I64));
    s = L"old";
    EXPECT_FALSE(FormatLoadedText(s, strFormat.GetString(), -98765, L"units")) << "%I64d is no int";
    EXPECT_TRUE(s.IsEmpty());

    // A resource library is outside text: its %n must never reach the run time.
    ASSERT_TRUE(strFormat.LoadString(IDS_TEST_FORMAT_PERCENT_N));
    s = L"old";
    EXPECT_FALSE(FormatLoadedText(s, strFormat.GetString(), L"text"));
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
