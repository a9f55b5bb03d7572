// lumtray's line log: its lines, its switch and its path limit; in lummon's
// build the same functions never write.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/coretest_util.h"
#include "foundation/tracelog.h"

namespace {

// Each test points the trace log folder at its own scratch folder, so every log it writes lands
// where LogPath and LogText read. TearDown turns the switch off and drops the folder override, so
// the next test starts with the log off and the default folder.
class CLineLogTest : public ::testing::Test {
protected:
    void SetUp() override { TraceLogOverrideFolder(m_folder.Path().c_str()); }
    void TearDown() override {
        LineLogSetSwitch(false);
        TraceLogOverrideFolder(nullptr);
    }
    std::wstring LogPath() const { return m_folder.File(L"lumtrlog.LOG"); }
    std::string LogText() const {
        // The file is read as raw bytes, so the CR LF line ends stay visible to the checks.
        const std::vector<BYTE> bytes = ReadFileBytes(LogPath());
        return std::string(bytes.begin(), bytes.end());
    }
    // Sets "LumTrLogOn" in a sandboxed user hive and reads the switch.
    void InitWithValue(DWORD dwType, const std::vector<BYTE>& value) {
        CUserHiveSandbox sandbox;
        ASSERT_TRUE(sandbox.IsReady());
        CRegKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\NORVA\\LUM3", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Put(), nullptr),
                  ERROR_SUCCESS);
        // REG_NONE stands for "no value": the key is still created, but LumTrLogOn stays unset, so
        // LineLogInit finds it missing.
        if (dwType != REG_NONE) {
            ASSERT_EQ(RegSetValueExW(key.Get(), L"LumTrLogOn", 0, dwType, value.data(),
                                     static_cast<DWORD>(value.size())),
                      ERROR_SUCCESS);
        }
        // The switch is read while the sandboxed hive is still in place; the sandbox goes when
        // this function returns.
        LineLogInit();
    }

    CScratchFolder m_folder;
};

#if LUM_BUILD_TRAY

TEST_F(CLineLogTest, FramedRunWritesCrLfLines) {
    LineLogSetSwitch(true);
    ASSERT_TRUE(LineLogIsOn());
    LineLogStart();
    EXPECT_EQ(LogLine(L"hello"), 1);
    EXPECT_EQ(LogLineStr(L"Printer", L"Lumen 3"), 1);
    EXPECT_EQ(LogLineInt(L"Status", -5), 1);
    EXPECT_EQ(LogLine(L"100% %s %n"), 1);   // a text is never a format
    LineLogEnd();

    const std::string strAll = LogText();
    // A line is a process id of 4 to 8 hex digits, a blank-padded five-place number, a 00 to 59
    // part and a three-digit part, then "; ", the body and CR LF.
    static const std::regex kLine("([0-9A-F]{4,8});([ 0-9]{4}[0-9]):([0-5][0-9])\\.([0-9]{3}); ([^\r\n]*)\r\n");
    std::vector<std::string> bodies;
    size_t cchMatched = 0;
    for (auto it = std::sregex_iterator(strAll.begin(), strAll.end(), kLine); it != std::sregex_iterator(); ++it) {
        // Each match must start where the last one ended, and the total must equal the file size,
        // so no stray bytes may lie between or after lines.
        EXPECT_EQ(static_cast<size_t>(it->position()), cchMatched) << "lines must follow each other";
        // The first field is read as hex and must equal the id of this process.
        EXPECT_EQ(std::stoul((*it)[1].str(), nullptr, 16), GetCurrentProcessId());
        bodies.push_back((*it)[5].str());
        cchMatched += static_cast<size_t>(it->length());
    }
    EXPECT_EQ(cchMatched, strAll.size());
    // The frame lines come from LineLogStart and LineLogEnd; every line between them is written
    // exactly as passed.
    const std::vector<std::string> expected = {"***** LOG START ******", "hello", "Printer : Lumen 3", "Status : -5",
                                               "100% %s %n", "***** LOG END ******"};
    EXPECT_EQ(bodies, expected);
}

// Every null text or caption gives 0, and the log file is never created.
TEST_F(CLineLogTest, NullArgumentsWriteNothing) {
    LineLogSetSwitch(true);
    EXPECT_EQ(LogLine(nullptr), 0);
    EXPECT_EQ(LogLineStr(nullptr, L"text"), 0);
    EXPECT_EQ(LogLineStr(L"caption", nullptr), 0);
    EXPECT_EQ(LogLineInt(nullptr, 1), 0);
    EXPECT_FALSE(FileExists(LogPath()));
}

TEST_F(CLineLogTest, AppendsToAnExistingLog) {
    LineLogSetSwitch(true);
    EXPECT_EQ(LogLine(L"one"), 1);
    EXPECT_EQ(LogLine(L"two"), 1);
    const std::string strAll = LogText();
    EXPECT_NE(strAll.find("; one\r\n"), std::string::npos);
    EXPECT_NE(strAll.find("; two\r\n"), std::string::npos);
    // The second call appends after the first line instead of rewriting the file.
    EXPECT_LT(strAll.find("; one"), strAll.find("; two"));
}

TEST_F(CLineLogTest, PathThatDoesNotFitKeepsTheLogOff) {
    // The folder alone is 253 units, so adding the 12-unit file name passes the 260-unit MAX_PATH
    // and turning the switch on is refused.
    const std::wstring strLong = L"C:\\" + std::wstring(250, L'd');
    TraceLogOverrideFolder(strLong.c_str());
    LineLogSetSwitch(true);
    EXPECT_FALSE(LineLogIsOn());
    EXPECT_EQ(LogLine(L"x"), 0);
}

// pszWhy labels a failing case; dwType and value are written to the registry; fOn is the state the
// switch must then be in.
struct CLineSwitchCase {
    const char* pszWhy;
    DWORD dwType;
    std::vector<BYTE> value;
    bool fOn;
};

class CLineLogSwitchTest : public CLineLogTest, public ::testing::WithParamInterface<CLineSwitchCase> {};

TEST_P(CLineLogSwitchTest, ReadsTheUserKey) {
    const CLineSwitchCase& c = GetParam();
    InitWithValue(c.dwType, c.value);
    // When the log is on, the probe line is written and the file exists; when it is off, neither
    // happens.
    EXPECT_EQ(LineLogIsOn(), c.fOn) << c.pszWhy;
    EXPECT_EQ(LogLine(L"probe"), c.fOn ? 1 : 0) << c.pszWhy;
    EXPECT_EQ(FileExists(LogPath()), c.fOn) << c.pszWhy;
}

// A value turns the log on only when it is exactly four bytes long and nonzero, whatever its type:
// the binary {0,0,2,0} counts, while two bytes, or eight bytes holding 1, do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CLineLogSwitchTest,
    ::testing::Values(CLineSwitchCase{"no value", REG_NONE, {}, false},
                      CLineSwitchCase{"zero", REG_DWORD, {0, 0, 0, 0}, false},
                      CLineSwitchCase{"one", REG_DWORD, {1, 0, 0, 0}, true},
                      CLineSwitchCase{"four nonzero bytes", REG_BINARY, {0, 0, 2, 0}, true},
                      CLineSwitchCase{"two bytes are too short", REG_BINARY, {1, 0}, false},
                      CLineSwitchCase{"eight bytes are too long", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false}));

#else

// The key is set to 1 and the switch is forced on, yet every write still gives 0 and no file
// appears.
TEST_F(CLineLogTest, MonitorBuildNeverWrites) {
    InitWithValue(REG_DWORD, {1, 0, 0, 0});
    LineLogSetSwitch(true);
    EXPECT_FALSE(LineLogIsOn());
    LineLogStart();
    EXPECT_EQ(LogLine(L"text"), 0);
    EXPECT_EQ(LogLineStr(L"caption", L"text"), 0);
    EXPECT_EQ(LogLineInt(L"caption", 3), 0);
    LineLogEnd();
    EXPECT_FALSE(FileExists(LogPath()));
}

#endif

}  // namespace
