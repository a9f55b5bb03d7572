// The scope log's file: byte-order mark, record prefixes, indentation by the
// process-wide depth, dumps, and its registry switch.
#include "foundation/tracelog.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/coretest_util.h"
#include "foundation/logfolder.h"

namespace {

// One parsed record: the process and thread ids read back from its prefix, and the text that
// follows it up to the next prefix.
struct CRecord {
    DWORD dwProcessId;
    DWORD dwThreadId;
    std::wstring strText;   // after prefix, indentation included
};

// Splits the log (after its FF FE) into records at each prefix
// "%04X;%04X;%5u:%02u.%03u; ", checking the time fields on the way.
std::vector<CRecord> ParseRecords(const std::vector<BYTE>& bytes) {
    std::vector<CRecord> records;
    EXPECT_GE(bytes.size(), 2u);
    if (bytes.size() < 2) return records;
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes.size() % 2, 0u);
    // The text after the two mark bytes, read as UTF-16 units; an odd trailing byte would be
    // dropped by the division, which is why the size is checked to be even first.
    const std::wstring strAll(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    // Ids take four to eight hex digits because %04X pads to four but does not cut longer values.
    // Minutes come from %5u, so four blanks or digits and then a digit. Seconds are 00 to 59 from
    // (tick / 1000) % 60. Record boundaries are found only by this pattern, so a text that looked
    // like a prefix would split a record.
    static const std::wregex kPrefix(L"([0-9A-F]{4,8});([0-9A-F]{4,8});([ 0-9]{4}[0-9]):([0-5][0-9])\\.([0-9]{3}); ");
    struct CMatch {
        size_t nPos, cch;
        DWORD dwPid, dwTid;
    };
    std::vector<CMatch> matches;
    // Matches come in order of position, which is what the slicing below relies on.
    for (auto it = std::wsregex_iterator(strAll.begin(), strAll.end(), kPrefix); it != std::wsregex_iterator(); ++it)
        matches.push_back({static_cast<size_t>(it->position()), static_cast<size_t>(it->length()),
                           static_cast<DWORD>(std::stoul((*it)[1].str(), nullptr, 16)),
                           static_cast<DWORD>(std::stoul((*it)[2].str(), nullptr, 16))});
    // Anything written before the first prefix would otherwise be skipped without notice.
    EXPECT_TRUE(!matches.empty() && matches[0].nPos == 0) << "the file must start with a prefix";
    for (size_t i = 0; i < matches.size(); ++i) {
        const size_t nStart = matches[i].nPos + matches[i].cch;
        // Each text runs to the next prefix; the last one runs to the end of the file.
        const size_t nEnd = i + 1 < matches.size() ? matches[i + 1].nPos : strAll.size();
        records.push_back({matches[i].dwPid, matches[i].dwTid, strAll.substr(nStart, nEnd - nStart)});
    }
    return records;
}

// The texts alone, so that a whole log can be compared with one expected list.
std::vector<std::wstring> Texts(const std::vector<CRecord>& records) {
    std::vector<std::wstring> texts;
    for (const CRecord& r : records) texts.push_back(r.strText);
    return texts;
}

class CTraceLogTest : public ::testing::Test {
protected:
    // The log goes to a scratch folder and the switch is forced on instead of being read from the
    // registry. TearDown undoes both, so later tests see the switch off and the real folder.
    void SetUp() override {
        TraceLogOverrideFolder(m_folder.Path().c_str());
        TraceLogSetSwitch(true);
    }
    void TearDown() override {
        TraceLogSetSwitch(false);
        TraceLogOverrideFolder(nullptr);
    }
    std::wstring LogPath() const { return m_folder.File(L"LUM4.LOG"); }
    std::vector<CRecord> Records() const { return ParseRecords(ReadFileBytes(LogPath())); }

    CScratchFolder m_folder;
};

// Indentation is added to every record, blank ones included. The inner scope opens at depth 1, so
// its "\n" and "---\n" come out with two blanks, and its own lines at depth 2 get four.
TEST_F(CTraceLogTest, NestedScopesIndentAndDump) {
    {
        CTraceLog outer(L"CMonitor::Start");
        outer.Print(L"printer %s, %d\n", L"Lumen", 5);
        {
            CTraceLog inner(L"CChannel::Open");
            inner.Print(L"inside\n");
            const BYTE data[] = {0x01, 0xAB, 0xFF};
            inner.Dump(data, 3, L"Reply: ");
        }
        outer.Print(L"back\n");
    }
    // Opened after both scopes ended, so the depth is back to 0 and its records have no blanks.
    CTraceLog after(L"CNext::Run");

    const std::vector<CRecord> records = Records();
    const std::vector<std::wstring> expected = {
        L"\n",   L"---\n",   L"CMonitor::Start\n", L"  printer Lumen, 5\n", L"  \n",
        L"  ---\n", L"  CChannel::Open\n", L"    inside\n", L"    Reply: 01 AB FF\n", L"  back\n",
        L"\n",   L"---\n",   L"CNext::Run\n"};
    EXPECT_EQ(Texts(records), expected);
    for (const CRecord& r : records) {
        EXPECT_EQ(r.dwProcessId, GetCurrentProcessId());
        EXPECT_EQ(r.dwThreadId, GetCurrentThreadId());
    }
}

TEST_F(CTraceLogTest, ExactBytesOfOneScope) {
    {
        // Print runs at depth 1 here, so its text gets two blanks.
        CTraceLog scope(nullptr);   // no name: only the two opening records
        scope.Print(L"x=%d\n", 7);
    }
    const std::vector<BYTE> bytes = ReadFileBytes(LogPath());
    wchar_t szPid[16];
    // The ids may be longer than four digits, so their length is taken with wcslen. _snwprintf
    // leaves the buffer unterminated when it fills it, which is why the last unit is set by hand.
    _snwprintf(szPid, 15, L"%04X;%04X;", GetCurrentProcessId(), GetCurrentThreadId());
    szPid[15] = 0;
    const std::wstring strAll(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    // Three records, each "<pid>;<tid>;mmmmm:ss.mmm; " and its text.
    const size_t cchPrefix = wcslen(szPid) + 14;
    // Three prefixes plus the texts "\n" (1 unit), "---\n" (4) and "  x=7\n" (6).
    ASSERT_EQ(strAll.size(), 3 * cchPrefix + 1 + 4 + 6);
    EXPECT_EQ(strAll.substr(0, wcslen(szPid)), szPid);
    EXPECT_EQ(strAll.substr(cchPrefix, 1), L"\n");
    EXPECT_EQ(strAll.substr(2 * cchPrefix + 1, 4), L"---\n");
    // The third prefix starts at 2 * cchPrefix + 5, so its text starts at 3 * cchPrefix + 5.
    EXPECT_EQ(strAll.substr(3 * cchPrefix + 5), L"  x=7\n");
    EXPECT_EQ(strAll[cchPrefix - 1], L' ');
    EXPECT_EQ(strAll[cchPrefix - 2], L';');
}

// Each scope writes three records. Only the first Append finds the file empty and writes FF FE.
// Pairs are scanned only at even offsets, matching UTF-16 alignment.
TEST_F(CTraceLogTest, ByteOrderMarkOnlyOnAnEmptyFile) {
    { CTraceLog a(L"First"); }
    { CTraceLog b(L"Second"); }
    const std::vector<BYTE> bytes = ReadFileBytes(LogPath());
    int nMarks = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xFE) ++nMarks;
    EXPECT_EQ(nMarks, 1);
    EXPECT_EQ(Records().size(), 6u);
}

// The file already holds bytes before the first record, so Append writes no mark. ParseRecords is
// not used because it expects one.
TEST_F(CTraceLogTest, ExistingFileGetsNoMark) {
    {
        CFileHandle file(CreateFileW(LogPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        DWORD cb = 0;
        // Six bytes are the three UTF-16 units of "old" without the terminator.
        ASSERT_TRUE(WriteFile(file.Get(), L"old", 6, &cb, nullptr));
    }
    { CTraceLog scope(L"Later"); }
    const std::vector<BYTE> bytes = ReadFileBytes(LogPath());
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), 3), L"old");
    // Byte 6 is the low byte of the first prefix's first hex digit, never 0xFF.
    EXPECT_NE(bytes[6], 0xFF);   // the first record follows at once
}

// The first five dumps fail Dump's argument checks and write nothing, so the log holds the scope's
// three records plus one dump. The caption is copied as text, so its percent signs come out
// unchanged. Depth 1 adds two blanks.
TEST_F(CTraceLogTest, DumpIgnoresBadArgumentsAndWritesCaptionUnchanged) {
    CTraceLog scope(L"Dumps");
    const BYTE data[] = {0x00, 0x7F};
    scope.Dump(nullptr, 2, L"null data ");
    scope.Dump(data, 0, L"no bytes ");
    scope.Dump(data, -1, L"negative ");
    scope.Dump(data, 2, nullptr);
    scope.Dump(data, 2, L"");
    scope.Dump(data, 2, L"%s%n%d ");   // a caption is no format
    const std::vector<CRecord> records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].strText, L"  %s%n%d 00 7F\n");
}

// The depth is process-wide. The worker's scope, opened while Main is open, is indented as nested
// although it runs on another thread, and its records carry the worker's thread id. After the join
// that scope has ended, so Main prints at depth 1 again.
TEST_F(CTraceLogTest, DepthIsSharedByAllThreads) {
    CTraceLog outer(L"Main");
    DWORD dwOtherThread = 0;
    std::thread worker([&dwOtherThread] {
        dwOtherThread = GetCurrentThreadId();
        CTraceLog scope(L"Worker");
        scope.Print(L"work\n");
    });
    worker.join();
    outer.Print(L"main again\n");
    const std::vector<CRecord> records = Records();
    ASSERT_EQ(records.size(), 8u);
    const std::vector<std::wstring> expected = {L"\n",   L"---\n",   L"Main\n",       L"  \n",
                                                L"  ---\n", L"  Worker\n", L"    work\n", L"  main again\n"};
    EXPECT_EQ(Texts(records), expected);
    EXPECT_EQ(records[5].dwThreadId, dwOtherThread);
    EXPECT_EQ(records[7].dwThreadId, GetCurrentThreadId());
}

TEST_F(CTraceLogTest, RecordIsDroppedWhileAnotherWriterHoldsTheFile) {
    CTraceLog scope(L"Held");
    {
        // The holder has write access, but Append shares only reading. Append's open therefore
        // fails while the holder lives, and "lost" is dropped.
        CFileHandle holder(CreateFileW(LogPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.IsValid());
        scope.Print(L"lost\n");
    }
    scope.Print(L"kept\n");
    const std::vector<CRecord> records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].strText, L"  kept\n");
}

// While off, the constructor returns before setting the path. No file appears, and the destructor
// does not lower the depth, so the later scope is written without indentation.
TEST_F(CTraceLogTest, NoFileWhileOff) {
    TraceLogSetSwitch(false);
    {
        CTraceLog scope(L"Silent");
        scope.Print(L"text %d\n", 1);
        const BYTE b = 1;
        scope.Dump(&b, 1, L"caption ");
    }
    EXPECT_FALSE(FileExists(LogPath()));
    // A scope opened while off must not have moved the depth.
    TraceLogSetSwitch(true);
    { CTraceLog scope(L"On"); }
    EXPECT_EQ(Texts(Records()), (std::vector<std::wstring>{L"\n", L"---\n", L"On\n"}));
}

TEST(CLogFolder, LogsLieUnderTheCommonApplicationData) {
    wchar_t szFolder[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szFolder)));
    const std::wstring strFolder = std::wstring(szFolder) + L"\\NORVA\\LUM3\\";
    EXPECT_EQ(std::wstring(LumLogFilePath(L"LUM4.LOG").GetString()), strFolder + L"LUM4.LOG");
    EXPECT_EQ(std::wstring(LumLogFilePath(L"lumtrlog.LOG").GetString()), strFolder + L"lumtrlog.LOG");
    // The override folder is given without a trailing backslash, and the file name is still joined
    // with one.
    SetLumLogFolderOverride(L"D:\\elsewhere");
    EXPECT_EQ(std::wstring(LumLogFilePath(L"LUM4.LOG").GetString()), L"D:\\elsewhere\\LUM4.LOG");
    SetLumLogFolderOverride(nullptr);
    EXPECT_EQ(std::wstring(LumLogFilePath(L"LUM4.LOG").GetString()), strFolder + L"LUM4.LOG");
}

// fCreateKey says whether the key exists; value holds the raw bytes stored under "log" with type
// dwType.
struct CSwitchCase {
    const char* pszWhy;
    bool fCreateKey;
    DWORD dwType;   // REG_NONE: no value
    std::vector<BYTE> value;
    bool fOn;
};

class CTraceLogSwitchTest : public ::testing::TestWithParam<CSwitchCase> {};

TEST_P(CTraceLogSwitchTest, ReadsTheUserKey) {
    const CSwitchCase& c = GetParam();
    CScratchFolder folder;
    // The folder is overridden before the probe scope, so a switch read as on writes to the
    // scratch folder and never to the real log.
    TraceLogOverrideFolder(folder.Path().c_str());
    {
        CUserHiveSandbox sandbox;
        ASSERT_TRUE(sandbox.IsReady());
        if (c.fCreateKey) {
            CRegKey key;
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Norva\\LUM3", 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, key.Put(), nullptr),
                      ERROR_SUCCESS);
            if (c.dwType != REG_NONE) {
                ASSERT_EQ(RegSetValueExW(key.Get(), L"log", 0, c.dwType, c.value.data(),
                                         static_cast<DWORD>(c.value.size())),
                          ERROR_SUCCESS);
            }
        }
        // The switch is read inside the sandbox block; the value it stored stays in effect after
        // the block ends.
        TraceLogReadSwitch();
    }
    EXPECT_EQ(TraceLogIsOn(), c.fOn) << c.pszWhy;
    { CTraceLog scope(L"Probe"); }
    // The file exists only if the switch that was read actually turns CTraceLog on.
    EXPECT_EQ(FileExists(folder.File(L"LUM4.LOG")), c.fOn) << c.pszWhy;
    // Reset, so later tests start with the switch off and the real folder.
    TraceLogSetSwitch(false);
    TraceLogOverrideFolder(nullptr);
}

// Values are little-endian, so "high bits" is 0x01000000, which is nonzero and on. The REG_SZ
// value also has four bytes but the wrong type. The REG_QWORD value fails on both type and size.
INSTANTIATE_TEST_SUITE_P(
    Cases, CTraceLogSwitchTest,
    ::testing::Values(CSwitchCase{"no key", false, REG_NONE, {}, false},
                      CSwitchCase{"no value", true, REG_NONE, {}, false},
                      CSwitchCase{"zero", true, REG_DWORD, {0, 0, 0, 0}, false},
                      CSwitchCase{"one", true, REG_DWORD, {1, 0, 0, 0}, true},
                      CSwitchCase{"high bits", true, REG_DWORD, {0, 0, 0, 1}, true},
                      CSwitchCase{"a text is no switch", true, REG_SZ, {'1', 0, 0, 0}, false},
                      CSwitchCase{"a longer number is no switch", true, REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false}));

}  // namespace
