/*
 * Saves a command's switches to a temporary argument file, and reads them back from a command line
 * and from such a file. One table, kSwitches, ties each switch name to its kind and member; it
 * drives clearing (Reset), writing (FormatSwitches) and reading (ApplySwitch). WriteCmdFile
 * creates a "Q_L" temporary file and writes one UTF-16 line per set switch. ParseCommandLine
 * applies the command line, then the file named by /FU, then fills in driver, port and model from
 * the printer name. Deletion only touches files that IsOwnArgumentFile accepts.
 */
#include "foundation/cmdinfo.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string_view>

#include "foundation/cmdtoken.h"
#include "foundation/profile.h"

namespace {

// The kind decides how a switch is written and what the reader stores.
enum class EKind {
    Text,        // "/X<len> \"value\"" when not empty
    Flag,        // "/X" when not 0
    FlagIfOne,   // "/X" only when exactly 1
    Window,      // "/HWND<len> \"number\"" when set
    IconFrom,    // parser only
    CmdFile,     // parser only
};

// Text and CmdFile use pText. Flag, FlagIfOne and IconFrom use pFlag. Window uses neither and goes
// through m_nWindow.
struct CSwitch {
    const char* pszName;
    EKind kind;
    CRefString CCmdInfo::*pText;
    int CCmdInfo::*pFlag;
};

// In the order the writer writes them.
const CSwitch kSwitches[] = {
    {"P", EKind::Text, &CCmdInfo::m_szPrinterName, nullptr},
    {"D", EKind::Text, &CCmdInfo::m_szDriverName, nullptr},
    {"O", EKind::Text, &CCmdInfo::m_szPortName, nullptr},
    {"M", EKind::Text, &CCmdInfo::m_szModelID, nullptr},
    {"J", EKind::Text, &CCmdInfo::m_szJob, nullptr},
    {"S", EKind::Flag, nullptr, &CCmdInfo::m_fS},
    {"R", EKind::Flag, nullptr, &CCmdInfo::m_fRemove},
    {"E", EKind::Flag, nullptr, &CCmdInfo::m_fE},
    {"U", EKind::Flag, nullptr, &CCmdInfo::m_fU},
    {"C", EKind::Flag, nullptr, &CCmdInfo::m_fC},
    {"NVM", EKind::Text, &CCmdInfo::m_szNvm, nullptr},
    {"I", EKind::Flag, nullptr, &CCmdInfo::m_fIconInstall},
    {"HWND", EKind::Window, nullptr, nullptr},
    {"SPL", EKind::Flag, nullptr, &CCmdInfo::m_fSpl},
    {"DP", EKind::FlagIfOne, nullptr, &CCmdInfo::m_fDp},
    {"A", EKind::FlagIfOne, nullptr, &CCmdInfo::m_fA},
    {"T", EKind::Text, &CCmdInfo::m_szT, nullptr},
    {"L", EKind::Text, &CCmdInfo::m_szL, nullptr},
    {"N", EKind::Text, &CCmdInfo::m_szN, nullptr},
    {"IC", EKind::Text, &CCmdInfo::m_szIc, nullptr},
    {"CN", EKind::Text, &CCmdInfo::m_szCn, nullptr},
    {"ASMRT", EKind::FlagIfOne, nullptr, &CCmdInfo::m_fAsmrt},
    {"TC", EKind::Text, &CCmdInfo::m_szTc, nullptr},
    {"PPOP", EKind::FlagIfOne, nullptr, &CCmdInfo::m_fPpop},
    {"X", EKind::Text, &CCmdInfo::m_szX, nullptr},
    {"PS", EKind::Text, &CCmdInfo::m_szPs, nullptr},
    {"BSR", EKind::FlagIfOne, nullptr, &CCmdInfo::m_fBsr},
    {"RP", EKind::Text, &CCmdInfo::m_szRp, nullptr},
    {"TD", EKind::FlagIfOne, nullptr, &CCmdInfo::m_fTd},
    {"EF", EKind::IconFrom, nullptr, &CCmdInfo::m_IconFrom},
    {"FU", EKind::CmdFile, &CCmdInfo::m_szCmdFile, nullptr},
};

constexpr size_t kLineMax = 275;   // units of one written line, with its terminator
constexpr DWORD kReadMax = 1u << 20;   // argument files are a few kilobytes; refuse anything huge

std::u16string_view View(LPCWSTR psz, size_t cch) noexcept {
    return {reinterpret_cast<const char16_t*>(psz), cch};
}

bool NameIs(LPCWSTR pszName, const char* pszAscii) noexcept {
    return CmdNameEquals(View(pszName, wcslen(pszName)), pszAscii);
}

bool EqualsNoCase(LPCWSTR a, LPCWSTR b) noexcept {
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// Signed decimal, clamped to 64 bits: leading blanks, a sign, then digits.
int64_t ParseWindowNumber(LPCWSTR psz) noexcept {
    while (*psz == L' ' || *psz == L'\t') ++psz;
    bool fNeg = false;
    if (*psz == L'-' || *psz == L'+') fNeg = *psz++ == L'-';
    uint64_t v = 0;
    // A negative value may reach 2^63 so that INT64_MIN fits, while a positive one stops at
    // INT64_MAX.
    const uint64_t vMax = fNeg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; *psz >= L'0' && *psz <= L'9'; ++psz) {
        const unsigned d = unsigned(*psz - L'0');
        // The test holds exactly when v x 10 + d would pass vMax. Once clamped, later digits keep
        // v at vMax, so "-99999999999999999999" gives INT64_MIN.
        v = v > (vMax - d) / 10 ? vMax : v * 10 + d;   // clamp instead of overflowing
    }
    // Unsigned negation wraps, turning 2^63 into INT64_MIN. No digits give 0, and parsing stops at
    // the first non-digit.
    return fNeg ? int64_t(0 - v) : int64_t(v);
}

// fOk only ever turns false here. For name P and value Lab the line is /P3 "Lab" plus a newline,
// 10 units.
void AppendValueLine(std::wstring& sText, bool& fOk, const char* pszName, LPCWSTR pszValue) {
    const size_t cch = wcslen(pszValue);
    // A value the reader cannot take back would end its parse and lose every
    // switch after it: refuse it here instead.
    if (cch > kCmdValueMax) {
        fOk = false;
        return;
    }
    std::wstring sLine = L"/";
    for (const char* p = pszName; *p; ++p) sLine += wchar_t(*p);
    // The length makes quotes and "/" inside the value safe to read back.
    sLine += std::to_wstring(cch) + L" \"" + pszValue + L"\"\n";
    // The name and the length digits count too, so a value within kCmdValueMax can still be
    // refused.
    if (sLine.size() + 1 > kLineMax) {
        fOk = false;
        return;
    }
    sText += sLine;
}

// Only checks that the path opens for reading. Sharing every mode keeps a file held open elsewhere
// from failing the check.
bool CanOpenForRead(LPCWSTR pszPath) {
    CFileHandle h(CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return h.IsValid();
}

// "Q_L" followed by one to four hexadecimal digits and ".tmp": the names the
// platform's unique temporary file names take for our prefix.
bool IsOwnArgumentFileName(LPCWSTR pszName) {
    // The name is the prefix, one to four hex digits and ".tmp", so 8 to 11 units long, e.g.
    // Q_L1A2F.tmp.
    const size_t cch = wcslen(pszName);
    if (cch < 3 + 1 + 4 || cch > 3 + 4 + 4) return false;
    if (CompareStringOrdinal(pszName, 3, L"Q_L", 3, TRUE) != CSTR_EQUAL) return false;
    if (CompareStringOrdinal(pszName + cch - 4, 4, L".tmp", 4, TRUE) != CSTR_EQUAL) return false;
    for (size_t i = 3; i < cch - 4; ++i) {
        if (!iswxdigit(pszName[i])) return false;
    }
    return true;
}

// The long form of an existing directory path, for comparison.
std::wstring LongDirectory(const std::wstring& sDir) {
    // Falls back to the given path when the long form fails or does not fit. A trailing backslash
    // is added so both sides compare alike.
    wchar_t sz[MAX_PATH];
    const DWORD n = GetLongPathNameW(sDir.c_str(), sz, MAX_PATH);
    std::wstring s = n > 0 && n < MAX_PATH ? std::wstring(sz, n) : sDir;
    if (!s.empty() && s.back() != L'\\') s += L'\\';
    return s;
}

}  // namespace

// Falls back to the current directory. The temporary path ends with a backslash, so names are
// joined by plain concatenation.
CRefString GetCmdTempDir() {
    wchar_t sz[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, sz);
    if (n == 0 || n >= MAX_PATH) return CRefString(L".\\");
    return CRefString(sz);
}

// Resolves the full path and checks the file name's pattern. It then compares the directory with
// the full temporary path, both in long form and without case, so a relative or short-form path to
// the same directory still matches.
bool IsOwnArgumentFile(LPCWSTR pszPath) {
    if (!pszPath || !*pszPath) return false;
    wchar_t szFull[MAX_PATH];
    LPWSTR pszFilePart = nullptr;
    const DWORD n = GetFullPathNameW(pszPath, MAX_PATH, szFull, &pszFilePart);
    if (n == 0 || n >= MAX_PATH || !pszFilePart || !*pszFilePart) return false;
    if (!IsOwnArgumentFileName(pszFilePart)) return false;
    const std::wstring sDir(szFull, size_t(pszFilePart - szFull));
    wchar_t szTemp[MAX_PATH];
    const DWORD nTemp = GetTempPathW(MAX_PATH, szTemp);
    if (nTemp == 0 || nTemp >= MAX_PATH) return false;
    wchar_t szTempFull[MAX_PATH];
    const DWORD nTempFull = GetFullPathNameW(szTemp, MAX_PATH, szTempFull, nullptr);
    if (nTempFull == 0 || nTempFull >= MAX_PATH) return false;
    return EqualsNoCase(LongDirectory(sDir).c_str(), LongDirectory(szTempFull).c_str());
}

// The window number is cleared separately; the command line and paths are left as they are.
void CCmdInfo::Reset() {
    for (const CSwitch& s : kSwitches) {
        if (s.pText) (this->*s.pText).Clear();
        if (s.pFlag) this->*s.pFlag = 0;
    }
    m_nWindow = 0;
}

// Writes switches in table order, texts only when not empty.
bool CCmdInfo::FormatSwitches(std::wstring& sText) const {
    sText.clear();
    bool fOk = true;
    for (const CSwitch& s : kSwitches) {
        switch (s.kind) {
        case EKind::Text:
            if (!(this->*s.pText).IsEmpty()) AppendValueLine(sText, fOk, s.pszName, this->*s.pText);
            break;
        case EKind::Flag:
        case EKind::FlagIfOne: {
            const int v = this->*s.pFlag;
            if (s.kind == EKind::Flag ? v != 0 : v == 1) {
                sText += L'/';
                for (const char* p = s.pszName; *p; ++p) sText += wchar_t(*p);
                sText += L'\n';
            }
            break;
        }
        case EKind::Window:
            if (m_nWindow != 0) AppendValueLine(sText, fOk, s.pszName, std::to_wstring(m_nWindow).c_str());
            break;
        case EKind::IconFrom:
        case EKind::CmdFile:
            break;
        }
        // Stops at the first refused value, returning false with the text so far.
        if (!fOk) return false;
    }
    return true;
}

// With unique number 0 the platform picks a free name and creates the empty file, reserving it.
// Directory and name are kept apart and joined when writing.
int CCmdInfo::MakeCmdFileName() {
    const CRefString sDir = GetCmdTempDir();
    wchar_t szPath[MAX_PATH];
    if (!GetTempFileNameW(sDir, L"Q_L", 0, szPath)) return 0;   // also creates the empty file
    LPCWSTR pszName = wcsrchr(szPath, L'\\');
    m_szTempDir = sDir;
    m_szFileName = pszName ? pszName + 1 : szPath;
    return 1;
}

int CCmdInfo::WriteSwitches() {
    std::wstring sText;
    if (!FormatSwitches(sText)) return 0;
    const CRefString sPath = m_szTempDir + m_szFileName;
    std::unique_ptr<FILE, int (*)(FILE*)> f(_wfopen(sPath, L"wb"), fclose);
    if (!f) return 0;
    // UTF-16 little-endian without byte-order mark and without terminator.
    if (!sText.empty() && fwrite(sText.data(), sizeof(wchar_t), sText.size(), f.get()) != sText.size()) return 0;
    // Released before fclose, so fclose's result, which covers flushing, decides success.
    return fclose(f.release()) == 0 ? 1 : 0;
}

// Printer, port and model replace earlier values, and the other switches go out as they are.
int CCmdInfo::WriteCmdFile(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel) {
    if (!MakeCmdFileName()) return 0;
    m_szPrinterName = pszPrinter;
    m_szPortName = pszPort;
    m_szModelID = pszModel;
    if (WriteSwitches()) return 1;
    // The file was made by MakeCmdFileName just now: delete it by its full path.
    DeleteFileW(m_szTempDir + m_szFileName);
    return 0;
}

// The name is tried as given, then under the temporary directory, which is filled in on first use.
int CCmdInfo::DeleteCmdFile(LPCWSTR pszName) {
    if (!pszName || !*pszName) return 0;
    if (m_szTempDir.IsEmpty()) m_szTempDir = GetCmdTempDir();
    CRefString sPath;
    if (CanOpenForRead(pszName)) {
        sPath = pszName;
    } else {
        sPath = m_szTempDir + pszName;
        if (!CanOpenForRead(sPath)) return 0;
    }
    // A name from a command line may point anywhere: only our own temporary
    // argument files are ever deleted.
    if (!IsOwnArgumentFile(sPath)) return 0;
    return DeleteFileW(sPath) ? 1 : 0;
}

// Both outputs are emptied first, so a missing token leaves empty strings and -1. A name that does
// not fit cchName with its terminator stays empty.
int CCmdInfo::GetToken(int nIndex, LPWSTR pszName, int cchName, LPWSTR pszValue) const {
    if (pszName && cchName > 0) pszName[0] = 0;
    if (pszValue) pszValue[0] = 0;
    CCmdToken tok;
    const int n = FindCmdToken(View(m_szCmdLine, size_t(m_szCmdLine.GetLength())), nIndex, tok);
    if (n < 0) return -1;
    if (pszName && cchName > 0 && tok.name.size() < size_t(cchName)) {
        wmemcpy(pszName, reinterpret_cast<const wchar_t*>(tok.name.data()), tok.name.size());
        pszName[tok.name.size()] = 0;
    }
    if (pszValue) {
        wmemcpy(pszValue, reinterpret_cast<const wchar_t*>(tok.value.data()), tok.value.size());
        pszValue[tok.value.size()] = 0;
    }
    return n;
}

// The first entry with the name wins, and unknown names are ignored. Flags are set to 1 whatever
// the value. /EF takes only HKCU (1) or HKLM (2).
void CCmdInfo::ApplySwitch(LPCWSTR pszName, LPCWSTR pszValue) {
    if (!pszName || !*pszName) return;
    if (!pszValue) pszValue = L"";
    for (const CSwitch& s : kSwitches) {
        if (!NameIs(pszName, s.pszName)) continue;
        switch (s.kind) {
        case EKind::Text:
        case EKind::CmdFile: this->*s.pText = pszValue; break;
        case EKind::Flag:
        case EKind::FlagIfOne: this->*s.pFlag = 1; break;
        case EKind::Window: m_nWindow = ParseWindowNumber(pszValue); break;
        case EKind::IconFrom:
            if (EqualsNoCase(pszValue, L"HKCU")) m_IconFrom = 1;
            else if (EqualsNoCase(pszValue, L"HKLM")) m_IconFrom = 2;
            break;
        }
        return;
    }
}

#if LUM_BUILD_TRAY
// Tokens apply in order until the scan stops, so a later switch overrides an earlier one.
void CCmdInfo::ParseText(bool fFromFile) {
    CCmdTokenizer tokenizer(View(m_szCmdLine, size_t(m_szCmdLine.GetLength())));
    CCmdToken tok;
    wchar_t szName[kCmdNameMax + 1];
    wchar_t szValue[kCmdValueMax + 1];
    while (tokenizer.Next(tok) == ECmdScan::Token) {
        wmemcpy(szName, reinterpret_cast<const wchar_t*>(tok.name.data()), tok.name.size());
        szName[tok.name.size()] = 0;
        wmemcpy(szValue, reinterpret_cast<const wchar_t*>(tok.value.data()), tok.value.size());
        szValue[tok.value.size()] = 0;
        // The writers never put "/FU" into a file; following one there could
        // read files without end, so only the command line's counts.
        if (fFromFile && NameIs(szName, "FU")) continue;
        ApplySwitch(szName, szValue);
    }
}

// File switches come after the command line's and override them. A file unreadable both ways ends
// with 0 after DeleteCmdFile, which removes only our own files.
int CCmdInfo::ParseCommandLine(LPCWSTR pszCmdLine) {
    m_szCmdLine = pszCmdLine;
    ParseText(false);

    if (!m_szCmdFile.IsEmpty()) {
        CTempCmdFile file;
        const BYTE* pData = nullptr;
        DWORD cbData = 0;
        CRefString sPath = m_szCmdFile;
        if (!file.Read(sPath, &pData, &cbData)) {
            sPath = GetCmdTempDir() + m_szCmdFile;
            if (!file.Read(sPath, &pData, &cbData)) {
                DeleteCmdFile(m_szCmdFile);
                return 0;
            }
        }
        m_szReadPath = sPath;
        // The block ends with two zero bytes: the text is terminated.
        m_szCmdLine = reinterpret_cast<LPCWSTR>(pData);
        ParseText(true);
        // A file named by the Run entry ("/EF") stays for the next logon.
        if (m_IconFrom == 0 && IsOwnArgumentFile(m_szReadPath)) DeleteFileW(m_szReadPath);
    }

    // Driver and port are looked up together when either is missing, and both are replaced on
    // success.
    if ((m_szDriverName.IsEmpty() || m_szPortName.IsEmpty()) && !m_szPrinterName.IsEmpty()) {
        CRefString sDriver, sPort;
        if (GetPrnDriverAndPort(m_szPrinterName, sDriver, sPort)) {
            m_szDriverName = sDriver;
            m_szPortName = sPort;
        }
    }
    if (m_szModelID.IsEmpty() && !m_szDriverName.IsEmpty())
        m_szModelID = GetDriverModelID(m_szPrinterName, m_szDriverName);
    return 1;
}
#endif

// Reset first drops any earlier path without deleting that file. On success m_sPath keeps the path
// for a later Delete.
BOOL CTempCmdFile::Write(const void* pData, DWORD cbData, DWORD* pcbWritten) {
    if (pcbWritten) *pcbWritten = 0;
    Reset();
    if (cbData == 0 || !pData) return FALSE;
    const CRefString sDir = GetCmdTempDir();
    wchar_t szPath[MAX_PATH];
    if (!GetTempFileNameW(sDir, L"Q_L", 0, szPath)) return FALSE;
    m_sPath = szPath;
    // CREATE_ALWAYS reopens and truncates the empty file just made.
    m_hFile.Reset(CreateFileW(szPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr));
    DWORD cbWritten = 0;
    BOOL fOk = m_hFile.IsValid() && WriteFile(m_hFile.Get(), pData, cbData, &cbWritten, nullptr);
    if (fOk && cbWritten != cbData) fOk = FALSE;   // a short write is a failed one
    Close();
    if (!fOk) {
        Delete();   // no half-written argument file is left behind
        m_sPath.clear();
    }
    // The count is reported even on failure, after the file has been deleted.
    if (pcbWritten) *pcbWritten = cbWritten;
    return fOk;
}

#if LUM_BUILD_TRAY
// The returned pointer stays valid until the next Read or Reset clears m_data.
int CTempCmdFile::Read(LPCWSTR pszPath, const BYTE** ppData, DWORD* pcbData) {
    if (ppData) *ppData = nullptr;
    if (pcbData) *pcbData = 0;
    m_data.clear();
    if (!pszPath || !*pszPath) return 0;
    CFileHandle h(CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!h) return 0;
    LARGE_INTEGER size{};
    // A file over 1 MiB is refused before any buffer is made.
    if (!GetFileSizeEx(h.Get(), &size) || size.QuadPart < 0 || size.QuadPart > kReadMax) return 0;
    const DWORD cb = DWORD(size.QuadPart);
    // The zero-filled buffer, sized by CmdFileBlockBytes, leaves the bytes past the data at zero.
    m_data.assign(CmdFileBlockBytes(cb), 0);
    DWORD cbDone = 0;
    while (cbDone < cb) {
        DWORD cbRead = 0;
        // A read of 0 bytes before cb means the file shrank, and the data is dropped.
        if (!ReadFile(h.Get(), m_data.data() + cbDone, cb - cbDone, &cbRead, nullptr) || cbRead == 0) {
            m_data.clear();
            return 0;
        }
        cbDone += cbRead;
    }
    if (ppData) *ppData = m_data.data();
    if (pcbData) *pcbData = cb;
    return 1;
}
#endif

void CTempCmdFile::Close() { m_hFile.Reset(); }

// Returns FALSE when no path is kept or the file no longer exists.
BOOL CTempCmdFile::Delete() {
    if (m_sPath.empty() || GetFileAttributesW(m_sPath.c_str()) == INVALID_FILE_ATTRIBUTES) return FALSE;
    return DeleteFileW(m_sPath.c_str());
}

// Frees the buffer's memory as well. A file at the kept path is not deleted.
void CTempCmdFile::Reset() {
    Close();
    m_sPath.clear();
    m_data.clear();
    m_data.shrink_to_fit();
}
