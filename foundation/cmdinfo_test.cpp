// Argument files: the writer's exact bytes, the parser's reading of the
// command line and of the "/FU" file, and which files may be deleted. Built
// against both variants; the parser exists in the tray variant only.
#include "foundation/cmdinfo.h"

#include <gtest/gtest.h>

#include "foundation/keys_printer.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads a whole file back as UTF-16 units in one read of at most 64 KiB, with no byte-order mark
// stripped. A missing file or an odd byte count returns a marker text that no expected string
// equals, so the comparison fails visibly instead of the test crashing.
std::wstring ReadWide(const std::wstring& sPath) {
    CFileHandle h(CreateFileW(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return L"<missing>";
    std::vector<char> bytes(1 << 16);
    DWORD cb = 0;
    ReadFile(h.Get(), bytes.data(), DWORD(bytes.size()), &cb, nullptr);
    if (cb % 2) return L"<odd byte count>";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), cb / 2);
}

bool Exists(const std::wstring& sPath) { return GetFileAttributesW(sPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Replaces any existing file and writes the units raw, two bytes each, with no byte-order mark and
// no terminator. This is the same layout the writer produces.
void WriteFileBytes(const std::wstring& sPath, const std::wstring& sText) {
    CFileHandle h(CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD cb = 0;
    WriteFile(h.Get(), sText.data(), DWORD(sText.size() * 2), &cb, nullptr);
}

// The directory ends in a backslash, so callers append bare file names to it directly.
std::wstring TempDir() { return std::wstring(GetCmdTempDir()); }

// Sets every switch the writer knows to a value of its own.
void FillAll(CCmdInfo& c, const std::wstring& sTricky) {
    // Only the printer name varies between callers. Every other value is fixed so that the
    // expected texts can be written out literally.
    c.m_szPrinterName = sTricky.c_str();
    c.m_szDriverName = L"Driver \"D\"";
    c.m_szPortName = L"USB001";
    c.m_szModelID = L"M/10";
    c.m_szJob = L"j";
    // The chained assignment sets all five flags to 1, the one value that every flag is written
    // for.
    c.m_fS = c.m_fRemove = c.m_fE = c.m_fU = c.m_fC = 1;
    c.m_szNvm = L"nvm";
    c.m_fIconInstall = 1;
    // A negative value checks that the sign survives. "-1234567890123" is 14 units, hence
    // "/HWND14".
    c.m_nWindow = -1234567890123;
    c.m_fSpl = c.m_fDp = c.m_fA = 1;
    c.m_szT = L"t";
    // The newline inside the value is kept because the stated length, not the end of the line,
    // ends the value.
    c.m_szL = L"l\nl";
    c.m_szN = L"n";
    c.m_szIc = L"ic";
    c.m_szCn = L"cn";
    c.m_fAsmrt = 1;
    c.m_szTc = L"tc";
    c.m_fPpop = 1;
    c.m_szX = L"x";
    // A lone quote gives /PS1 """: the reader takes one unit after the opening quote and ignores
    // the quote that follows.
    c.m_szPs = L"\"";
    c.m_fBsr = 1;
    c.m_szRp = L"rp";
    c.m_fTd = 1;
}

// Each text is written as "/" name, its length in units, a space and the value in quotes; each
// flag is written as its bare name. Every line ends in "\n", in a fixed order. For example,
// "Printer \"A\" /x" counts 7+1+1+1+1+1+1+1 = 14 units, so it becomes /P14.
TEST(CmdInfoWriter, WritesEverySwitchInOrderWithLengths) {
    CCmdInfo c;
    FillAll(c, L"Printer \"A\" /x");
    std::wstring s;
    ASSERT_TRUE(c.FormatSwitches(s));
    EXPECT_EQ(s,
              L"/P14 \"Printer \"A\" /x\"\n/D10 \"Driver \"D\"\"\n/O6 \"USB001\"\n/M4 \"M/10\"\n/J1 \"j\"\n"
              L"/S\n/R\n/E\n/U\n/C\n/NVM3 \"nvm\"\n/I\n/HWND14 \"-1234567890123\"\n/SPL\n/DP\n/A\n"
              L"/T1 \"t\"\n/L3 \"l\nl\"\n/N1 \"n\"\n/IC2 \"ic\"\n/CN2 \"cn\"\n/ASMRT\n/TC2 \"tc\"\n/PPOP\n"
              L"/X1 \"x\"\n/PS1 \"\"\"\n/BSR\n/RP2 \"rp\"\n/TD\n");
}

TEST(CmdInfoWriter, OmitsEmptyTextsAndFlagsThatAreNotSet) {
    CCmdInfo c;
    c.m_szModelID = L"M";
    c.m_fS = 2;     // written when not 0
    c.m_fDp = 2;    // written only when exactly 1
    c.m_fBsr = 2;
    c.m_IconFrom = 1;           // never written
    c.m_szCmdFile = L"x.tmp";   // never written
    std::wstring s;
    ASSERT_TRUE(c.FormatSwitches(s));
    // Only /M and /S appear. /DP and /BSR are skipped at 2, and /EF and /FU are never written.
    EXPECT_EQ(s, L"/M1 \"M\"\n/S\n");
    CCmdInfo empty;
    // An object with nothing set still succeeds and yields an empty text.
    ASSERT_TRUE(empty.FormatSwitches(s));
    EXPECT_EQ(s, L"");
}

TEST(CmdInfoWriter, FileHoldsExactlyTheTextAndLiesInTheTempDirectory) {
    CCmdInfo c;
    c.m_fRemove = 1;
    // The three arguments supply /P, /O and /M. Flags already set on the object, here /R, follow
    // them.
    ASSERT_EQ(c.WriteCmdFile(L"Prn", L"FILE:", L"MX"), 1);
    const std::wstring sPath = std::wstring(c.m_szTempDir) + std::wstring(c.m_szFileName);
    EXPECT_EQ(std::wstring(c.m_szTempDir), TempDir());
    EXPECT_EQ(std::wstring(c.m_szFileName).substr(0, 3), L"Q_L");
    // The lengths follow the units: "Prn" is 3, "FILE:" is 5 and "MX" is 2.
    EXPECT_EQ(ReadWide(sPath), L"/P3 \"Prn\"\n/O5 \"FILE:\"\n/M2 \"MX\"\n/R\n") << "no byte-order mark, no terminator";
    EXPECT_TRUE(IsOwnArgumentFile(sPath.c_str()));
    // The bare name is enough, because DeleteCmdFile falls back to the temporary directory.
    EXPECT_EQ(c.DeleteCmdFile(c.m_szFileName), 1);
    EXPECT_FALSE(Exists(sPath));
}

// 259 units is the longest value that is written; 260 makes the whole write fail.
TEST(CmdInfoWriter, ValueBeyond259UnitsFailsAndLeavesNoFile) {
    CCmdInfo ok;
    // An empty port is simply omitted, so only /P and /M decide the outcome here.
    ASSERT_EQ(ok.WriteCmdFile(std::wstring(259, L'p').c_str(), L"", L"M"), 1);
    ok.DeleteCmdFile(ok.m_szFileName);
    CCmdInfo c;
    ASSERT_EQ(c.WriteCmdFile(std::wstring(260, L'p').c_str(), L"", L"M"), 0);
    // A name was made, so the file existed empty before the write. Its absence shows the failed
    // write deleted it.
    ASSERT_FALSE(c.m_szFileName.IsEmpty());
    EXPECT_FALSE(Exists(std::wstring(c.m_szTempDir) + std::wstring(c.m_szFileName)));
}

// Token 0 is the first switch; the program name is not counted.
TEST(CmdInfoTokens, GetTokenFillsNameAndValueBuffers) {
    CCmdInfo c;
    c.m_szCmdLine = L"prog.exe /P4 \"a\"/b\" /LONGNAME \"v\"";
    wchar_t szName[80], szValue[260];
    // The stated length 4 takes the quote and the "/b" into the value, so they do not start a new
    // token.
    EXPECT_EQ(c.GetToken(0, szName, 80, szValue), 4);
    EXPECT_STREQ(szName, L"P");
    EXPECT_STREQ(szValue, L"a\"/b");
    // "LONGNAME" is 8 units and does not fit a 5-unit buffer. The value is still returned, and
    // without a stated length it ends at the closing quote.
    EXPECT_EQ(c.GetToken(1, szName, 5, szValue), 1);
    EXPECT_STREQ(szName, L"") << "a name that does not fit the caller's buffer is dropped";
    EXPECT_STREQ(szValue, L"v");
    EXPECT_EQ(c.GetToken(2, szName, 80, szValue), -1);
}

// Names are matched without case, and so are the two /EF values. A flag is set whatever its value
// is. An unknown name changes nothing.
TEST(CmdInfoTokens, ApplySwitchRecognisesNamesWithoutCase) {
    CCmdInfo c;
    c.ApplySwitch(L"ef", L"hklm");
    EXPECT_EQ(c.m_IconFrom, 2);
    c.ApplySwitch(L"EF", L"other");
    EXPECT_EQ(c.m_IconFrom, 2) << "other values leave it unchanged";
    c.ApplySwitch(L"Ef", L"HKCU");
    EXPECT_EQ(c.m_IconFrom, 1);
    c.ApplySwitch(L"asmrt", L"");
    EXPECT_EQ(c.m_fAsmrt, 1);
    // Twenty digits exceed the int64_t range, and the parsed value stops at INT64_MAX.
    c.ApplySwitch(L"hwnd", L"99999999999999999999");
    EXPECT_EQ(c.m_nWindow, INT64_MAX) << "clamped, not overflowed";
    c.ApplySwitch(L"unknown", L"v");
    c.ApplySwitch(L"p", L"prn");
    EXPECT_STREQ(c.m_szPrinterName, L"prn");
    // Reset clears texts, flags, m_IconFrom and m_nWindow alike.
    c.Reset();
    EXPECT_TRUE(c.m_szPrinterName.IsEmpty());
    EXPECT_EQ(c.m_IconFrom, 0);
    EXPECT_EQ(c.m_fAsmrt, 0);
    EXPECT_EQ(c.m_nWindow, 0);
}

// The accepted names take "Q_L", one to four hexadecimal digits and ".tmp", in any case, directly
// inside the temporary directory. Five digits, non-hex letters, a subdirectory, "..", another
// directory and an empty path are all refused.
TEST(CmdInfoFiles, OnlyOwnTempArgumentFilesCountAsOwn) {
    const std::wstring sTemp = TempDir();
    struct {
        std::wstring sPath;
        bool fOwn;
    } cases[] = {
        {sTemp + L"Q_L1A2F.tmp", true},
        {sTemp + L"q_l7.TMP", true},
        {sTemp + L"Q_L12345.tmp", false},
        {sTemp + L"Q_LXYZ.tmp", false},
        {sTemp + L"notes.txt", false},
        {sTemp + L"sub\\Q_L1.tmp", false},
        {sTemp + L"..\\Q_L1.tmp", false},
        {L"C:\\windows\\Q_L1.tmp", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOwnArgumentFile(c.sPath.c_str()), c.fOwn) << std::string(c.sPath.begin(), c.sPath.end());
}

// A foreign file is refused whether it is given by full path or by bare name, and DeleteCmdFile
// returns 0. An own-looking name whose file is missing also gives 0.
TEST(CmdInfoFiles, DeleteCmdFileLeavesForeignFilesAlone) {
    const std::wstring sForeign = TempDir() + L"lum_keep_me.txt";
    WriteFileBytes(sForeign, L"/P \"x\"");
    CCmdInfo c;
    EXPECT_EQ(c.DeleteCmdFile(sForeign.c_str()), 0);
    EXPECT_EQ(c.DeleteCmdFile(L"lum_keep_me.txt"), 0);
    EXPECT_TRUE(Exists(sForeign));
    DeleteFileW(sForeign.c_str());
    EXPECT_EQ(c.DeleteCmdFile(L"Q_LFFFF.tmp"), 0) << "a missing file";
}

TEST(TempCmdFile, WritesANewTemporaryFileAndCleansUp) {
    const wchar_t szText[] = L"/P5 \"a b c\"\n";
    CTempCmdFile f;
    DWORD cbWritten = 0;
    // sizeof counts the terminating zero, so the file holds it too.
    ASSERT_TRUE(f.Write(szText, sizeof szText, &cbWritten));
    EXPECT_EQ(cbWritten, sizeof szText);
    const std::wstring sPath = f.GetPath();
    EXPECT_EQ(f.GetPathLength(), sPath.size());
    EXPECT_TRUE(IsOwnArgumentFile(sPath.c_str()));
    // std::size also counts the terminator, so the expected text ends in a zero unit.
    EXPECT_EQ(ReadWide(sPath), std::wstring(szText, std::size(szText))) << "written with its terminator";
    EXPECT_TRUE(f.Delete());
    EXPECT_FALSE(Exists(sPath));
    // The file is already gone, so a second delete fails.
    EXPECT_FALSE(f.Delete());
    f.Reset();
    EXPECT_STREQ(f.GetPath(), L"");
    // Zero bytes fail the write, and no path is kept afterwards.
    EXPECT_FALSE(f.Write(szText, 0, &cbWritten)) << "nothing to write, no file";
    EXPECT_STREQ(f.GetPath(), L"");
}

#if LUM_BUILD_TRAY
// Names the file by its bare name only, so ParseCommandLine has to find it outside the current
// directory.
std::wstring FuLine(const CCmdInfo& c) { return L"lumtray.exe /FU \"" + std::wstring(c.m_szFileName) + L"\""; }

// The three printer names cover a value holding its own switch text, the longest value that fits
// (259 non-ASCII units), and quotes, a slash and control characters.
TEST(CmdInfoParse, WriteThenParseRoundTripsEverySwitch) {
    for (const std::wstring& sPrinter : {std::wstring(L"Printer \"A\" /P3 \"x\""), std::wstring(259, L'\u00e9'),
                                         std::wstring(L"\"\"\"/\"\n\r\t")}) {
        CCmdInfo w;
        FillAll(w, sPrinter);
        // The arguments repeat what FillAll set, so /P, /O and /M keep the same values.
        ASSERT_EQ(w.WriteCmdFile(sPrinter.c_str(), L"USB001", L"M/10"), 1);
        const std::wstring sPath = std::wstring(w.m_szTempDir) + std::wstring(w.m_szFileName);
        CCmdInfo r;
        ASSERT_EQ(r.ParseCommandLine(FuLine(w).c_str()), 1);
        EXPECT_STREQ(r.m_szPrinterName, sPrinter.c_str());
        EXPECT_STREQ(r.m_szDriverName, L"Driver \"D\"");
        EXPECT_STREQ(r.m_szPortName, L"USB001");
        EXPECT_STREQ(r.m_szModelID, L"M/10");
        for (auto [a, b] : {std::pair{&CCmdInfo::m_szJob, L"j"}, {&CCmdInfo::m_szNvm, L"nvm"}, {&CCmdInfo::m_szT, L"t"},
                            {&CCmdInfo::m_szL, L"l\nl"}, {&CCmdInfo::m_szN, L"n"}, {&CCmdInfo::m_szIc, L"ic"},
                            {&CCmdInfo::m_szCn, L"cn"}, {&CCmdInfo::m_szTc, L"tc"}, {&CCmdInfo::m_szX, L"x"},
                            {&CCmdInfo::m_szPs, L"\""}, {&CCmdInfo::m_szRp, L"rp"}})
            EXPECT_STREQ(r.*a, b);
        for (int CCmdInfo::*p : {&CCmdInfo::m_fS, &CCmdInfo::m_fRemove, &CCmdInfo::m_fE, &CCmdInfo::m_fU,
                                 &CCmdInfo::m_fC, &CCmdInfo::m_fIconInstall, &CCmdInfo::m_fSpl, &CCmdInfo::m_fDp,
                                 &CCmdInfo::m_fA, &CCmdInfo::m_fAsmrt, &CCmdInfo::m_fPpop, &CCmdInfo::m_fBsr,
                                 &CCmdInfo::m_fTd})
            EXPECT_EQ(r.*p, 1);
        EXPECT_EQ(r.m_nWindow, -1234567890123);
        // /EF is never written, so it reads back as 0.
        EXPECT_EQ(r.m_IconFrom, 0);
        // The file is an own file named without /EF, and it is deleted after reading.
        EXPECT_FALSE(Exists(sPath)) << "read and deleted";
    }
}

TEST(CmdInfoParse, RunEntryFileStaysAndBareNameIsFoundInTempDirectory) {
    CCmdInfo w;
    ASSERT_EQ(w.WriteCmdFile(L"Prn", L"FILE:", L"MX"), 1);
    const std::wstring sPath = std::wstring(w.m_szTempDir) + std::wstring(w.m_szFileName);
    // The current directory does not hold the file: the temp directory does.
    wchar_t szOld[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szOld);
    // With the current directory moved, the bare name can only resolve through the temporary
    // directory.
    SetCurrentDirectoryW(L"C:\\");
    CCmdInfo r;
    // /EF after /FU still applies, in lower case, and with it present the file is kept.
    const int n = r.ParseCommandLine((FuLine(w) + L" /ef \"hkcu\"").c_str());
    // The directory is restored before any assertion, so a failing test does not leave it changed.
    SetCurrentDirectoryW(szOld);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(r.m_szPrinterName, L"Prn");
    EXPECT_EQ(r.m_IconFrom, 1);
    EXPECT_TRUE(Exists(sPath)) << "kept for the next logon";
    // The Run entry names it by its full path.
    CCmdInfo r2;
    // Here /EF comes before /FU and the file is named by full path; the file is still kept.
    ASSERT_EQ(r2.ParseCommandLine((L"x /EF \"HKCU\" /FU \"" + sPath + L"\"").c_str()), 1);
    EXPECT_STREQ(r2.m_szModelID, L"MX");
    EXPECT_TRUE(Exists(sPath));
    DeleteFileW(sPath.c_str());
}

TEST(CmdInfoParse, MissingFileFailsTheParse) {
    CCmdInfo r;
    // The switches before /FU are already applied when the missing file makes the parse return 0.
    EXPECT_EQ(r.ParseCommandLine(L"x /P \"prn\" /FU \"Q_L0.tmp\""), 0);
    EXPECT_STREQ(r.m_szPrinterName, L"prn");
}

// Only own files are deleted after reading. An own-looking name outside the temporary directory
// and a foreign name inside it are read but both survive.
TEST(CmdInfoParse, ForeignFilesAreReadButNeverDeleted) {
    // A file outside the temp directory with an own-looking name, and a
    // foreign name inside the temp directory.
    wchar_t szCwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szCwd);
    const std::wstring sOutside = std::wstring(szCwd) + L"\\Q_L1.tmp";
    const std::wstring sForeign = TempDir() + L"settings.txt";
    for (const std::wstring& sPath : {sOutside, sForeign}) {
        WriteFileBytes(sPath, L"/M2 \"MX\"\n");
        CCmdInfo r;
        ASSERT_EQ(r.ParseCommandLine((L"x /FU \"" + sPath + L"\"").c_str()), 1);
        EXPECT_STREQ(r.m_szModelID, L"MX");
        EXPECT_TRUE(Exists(sPath)) << std::string(sPath.begin(), sPath.end());
        DeleteFileW(sPath.c_str());
    }
}

TEST(CmdInfoParse, FileSwitchesAddToTheCommandLineAndFuInsideIsNotFollowed) {
    CTempCmdFile inner;
    const wchar_t szInner[] = L"/M2 \"IN\"";
    ASSERT_TRUE(inner.Write(szInner, sizeof szInner, nullptr));
    CTempCmdFile outer;
    const std::wstring sOuter = L"/M3 \"OUT\"\n/FU \"" + std::wstring(inner.GetPath()) + L"\"\n/r\n";
    // The outer text is written with its terminator, (size + 1) × 2 bytes.
    ASSERT_TRUE(outer.Write(sOuter.c_str(), DWORD((sOuter.size() + 1) * 2), nullptr));
    CCmdInfo r;
    // Command-line switches are applied first, then the file's, so the file's /M overrides "cmd".
    ASSERT_EQ(r.ParseCommandLine((L"x /P \"cmdline\" /M \"cmd\" /FU \"" + std::wstring(outer.GetPath()) + L"\"").c_str()), 1);
    EXPECT_STREQ(r.m_szPrinterName, L"cmdline");
    EXPECT_STREQ(r.m_szModelID, L"OUT") << "the file replaces the command line's value";
    // A lower-case "/r" read from the file still sets the flag.
    EXPECT_EQ(r.m_fRemove, 1);
    EXPECT_FALSE(Exists(outer.GetPath()));
    EXPECT_TRUE(Exists(inner.GetPath())) << "the nested file was neither read nor deleted";
    inner.Delete();
}

TEST(CmdInfoParse, DriverAndPortComeFromThePrinterWhenMissing) {
    // The process id keeps the printer name unique across concurrent runs.
    CKeysTestPrinter printer(L"LumKeys Parse " + std::to_wstring(GetCurrentProcessId()));
    ASSERT_TRUE(printer.IsOk());
    CCmdInfo r;
    // Neither /D nor /O is given, so both come from the installed printer.
    ASSERT_EQ(r.ParseCommandLine((L"x /P \"" + std::wstring(printer.Name()) + L"\" /M \"MX\"").c_str()), 1);
    EXPECT_STREQ(r.m_szDriverName, printer.DriverName());
    EXPECT_STREQ(r.m_szPortName, L"FILE:");
    EXPECT_STREQ(r.m_szModelID, L"MX");
    CCmdInfo unknown;
    // An unknown printer leaves the driver empty, and the parse still succeeds.
    ASSERT_EQ(unknown.ParseCommandLine(L"x /P \"No Such Printer 0815\""), 1);
    EXPECT_TRUE(unknown.m_szDriverName.IsEmpty());
    EXPECT_TRUE(unknown.m_szModelID.IsEmpty());
}

TEST(CmdInfoParse, ValueOf260UnitsEndsTheParse) {
    CCmdInfo r;
    // /M, before the oversized value, is applied. The 260-unit /P stops the parse, so /R is never
    // reached, yet the result is still 1.
    ASSERT_EQ(r.ParseCommandLine((L"x /M \"m\" /P260 \"" + std::wstring(260, L'p') + L"\" /R").c_str()), 1);
    EXPECT_STREQ(r.m_szModelID, L"m");
    EXPECT_TRUE(r.m_szPrinterName.IsEmpty());
    EXPECT_EQ(r.m_fRemove, 0);
}

TEST(TempCmdFile, TextEndsInsideTheBlockWhateverTheFileSize) {
    // For example, 3 bytes give 3 + 1 + 2 = 6 bytes, 3 units; 4 bytes give 4 + 0 + 2 = 6.
    for (size_t cb = 0; cb < 12; ++cb) {
        const size_t cbBlock = CmdFileBlockBytes(cb);
        EXPECT_EQ(cbBlock % sizeof(wchar_t), 0u) << cb << " bytes: the block is whole units";
        EXPECT_GE(cbBlock, cb + sizeof(wchar_t) + (cb & 1)) << cb << " bytes: a zero unit follows the last";
    }
}

struct COddFileCase {
    size_t cbFile;   // bytes of kOddText written (one more: a trailing space byte)
    const wchar_t* pszModel;
    const char* pszWhy;
};

// 16 bytes of UTF-16 text; the files are cut from it or made one byte longer.
constexpr wchar_t kOddText[] = L"/M2 \"MX\"";
// The text is 8 units: / M 2 space " M X ". Fifteen bytes lose the closing quote's high byte,
// which the padding zero completes. Thirteen bytes keep only the low byte of "X", again completed.
// Eleven bytes leave just "M" of the stated two, so /M is not set. Fourteen bytes lack the closing
// quote, but the length 2 still yields "MX".
const COddFileCase kOddFileCases[] = {
    {16, L"MX", "whole text, even size"},
    {17, L"MX", "odd size: the extra byte becomes a unit of its own"},
    {15, L"MX", "odd size: the last unit's zero high byte is missing"},
    {14, L"MX", "even size: the stated length needs no closing quote"},
    {13, L"MX", "odd size: the value's last unit lacks only its zero high byte"},
    {11, L"", "odd size: cut inside the value"},
    {1, L"", "a single byte"},
};

TEST(CmdInfoParse, ArgumentFilesOfOddAndEvenSizes) {
    for (const COddFileCase& c : kOddFileCases) {
        std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(kOddText), reinterpret_cast<const BYTE*>(kOddText) + 16);
        // The 17th byte exists only for the 17-byte case. Padded with a zero, it becomes a space
        // unit after the closing quote.
        bytes.push_back(' ');
        CTempCmdFile w;
        ASSERT_TRUE(w.Write(bytes.data(), DWORD(c.cbFile), nullptr)) << c.pszWhy;
        CTempCmdFile r;
        const BYTE* p = nullptr;
        DWORD cb = 0;
        ASSERT_EQ(r.Read(w.GetPath(), &p, &cb), 1) << c.pszWhy;
        ASSERT_EQ(cb, c.cbFile);
        const size_t cchBlock = CmdFileBlockBytes(cb) / sizeof(wchar_t);
        // A length below the block's unit count proves a zero unit lies inside the block.
        EXPECT_LT(wcsnlen(reinterpret_cast<const wchar_t*>(p), cchBlock), cchBlock) << c.pszWhy;
        CCmdInfo info;
        ASSERT_EQ(info.ParseCommandLine((L"x /FU \"" + std::wstring(w.GetPath()) + L"\"").c_str()), 1) << c.pszWhy;
        EXPECT_STREQ(info.m_szModelID, c.pszModel) << c.pszWhy;
        w.Delete();
    }
}

// For 3 bytes, p[3] is the zero completing the unit of 'b', and p[4] and p[5] form the zero unit.
// The block is 6 bytes.
TEST(TempCmdFile, ReadAppendsTwoZeroBytesAndRefusesHugeFiles) {
    CTempCmdFile w;
    const char bytes[] = {'a', 0, 'b'};
    ASSERT_TRUE(w.Write(bytes, 3, nullptr));
    CTempCmdFile r;
    const BYTE* p = nullptr;
    DWORD cb = 0;
    ASSERT_EQ(r.Read(w.GetPath(), &p, &cb), 1);
    ASSERT_EQ(cb, 3u);
    EXPECT_EQ(p[0], 'a');
    EXPECT_EQ(p[2], 'b');
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[5], 0) << "the odd byte's unit is followed by a whole zero unit";
    w.Delete();
    // A failed read returns 0 and clears the output pointer.
    EXPECT_EQ(r.Read(L"C:\\no\\such\\file.tmp", &p, &cb), 0);
    EXPECT_EQ(p, nullptr);

    // The file is one byte over 1 MiB, which is just past the limit.
    std::vector<char> big((1 << 20) + 1, 'x');
    CTempCmdFile wb;
    ASSERT_TRUE(wb.Write(big.data(), DWORD(big.size()), nullptr));
    EXPECT_EQ(r.Read(wb.GetPath(), &p, &cb), 0);
    wb.Delete();
}
#endif

}  // namespace
