/*
 * Resolves a printer or an installed driver through the spooler to its driver files, reads the
 * install script those files name, and answers value lookups from the table CDatTable builds out
 * of it. ScriptPath takes the script's file name from the driver's data file. ReadDatScriptText
 * loads the script bytes as ANSI text. BuildDatTable then hands that text, the platform facts, the
 * driver directory and the system directory to CDatTable::Build. Every CDatReader lookup builds a
 * fresh table, so each call rereads the spooler and the script and nothing is kept between calls,
 * while CDatFileFinder exposes the same spooler lookups as paths and names.
 */
#include "foundation/datreader.h"

#include <windows.h>

#include <vector>

#include "foundation/handles.h"
#include "foundation/platform.h"
#include "foundation/spoolinfo.h"

namespace {

// Section of the data file that holds the script name on NT; other platforms read a section named
// after the driver instead.
constexpr wchar_t kDriverSection[] = L"User Mode Printer Driver Information";
// Install scripts are a few kilobytes; anything far larger is not one of ours.
constexpr DWORD kMaxScriptBytes = 4u << 20;

#if LUM_BUILD_TRAY
// The tray build cuts comments at "//" and the other build at ";", so one script can give
// different tables in the two builds.
constexpr CDatComment kComment = CDatComment::DoubleSlash;
#else
constexpr CDatComment kComment = CDatComment::Semicolon;
#endif

// The script of a driver: its directory and the data file's "SADatI" value.
std::wstring ScriptPath(const CDriverFiles& files) {
    const std::wstring sDir = files.DriverDir();
    const std::wstring sData = files.DataFilePath();
    std::wstring sName;
    // On NT the name is the SADatI value; elsewhere it is the part of value "52" in the driver's
    // own section before the first comma, so "a.dat,more" gives "a.dat".
    if (IsWinNT()) {
        sName = ReadIniString(sData, kDriverSection, L"SADatI", 63);
    } else {
        sName = ReadIniString(sData, files.sDriverName.c_str(), L"52", 63);
        const size_t comma = sName.find(L',');
        if (comma != std::wstring::npos) sName.resize(comma);
    }
    // No script name gives no path at all rather than the bare directory, so ReadDatScriptText
    // then fails on the empty path.
    if (sName.empty()) return {};
    // Example: directory C:\drv and name a.dat give C:\drv\a.dat; an empty directory leaves just
    // the name.
    return sDir.empty() ? sName : sDir + L"\\" + sName;
}

bool FilesOf(const wchar_t* pszName, bool bByDriver, CDriverFiles& files) {
    // bByDriver selects the installed-driver query; otherwise pszName is taken as a printer name.
    return bByDriver ? GetInstalledDriverFiles(pszName, true, files) : GetPrinterDriverFiles(pszName, files);
}

// True for null as well as for an empty string, so callers need no separate null check.
bool Empty(const wchar_t* p) { return !p || !*p; }

}  // namespace

bool ReadDatScriptText(const std::wstring& sPath, std::wstring& sText) {
    // Cleared first so that every false return leaves sText empty.
    sText.clear();
    if (sPath.empty()) return false;
    CFileHandle hFile(CreateFileW(sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!hFile) return false;
    LARGE_INTEGER size{};
    // Files above kMaxScriptBytes (4 MiB) are refused before anything is allocated for them.
    if (!GetFileSizeEx(hFile.Get(), &size) || size.QuadPart < 0 || size.QuadPart > kMaxScriptBytes) return false;
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // A short read counts as failure, so a file that shrank between the size query and the read
    // yields no text.
    if (!bytes.empty() && (!ReadFile(hFile.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size()))
        return false;
    // An empty file counts as readable and gives empty text; the table built from it is then
    // unusable.
    if (bytes.empty()) return true;
    // Bytes become text through the ANSI code page, so that the driver's
    // localised names survive instead of turning into U+FF80..U+FFFF.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return false;
    sText.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), sText.data(), n);
    return true;
}

bool BuildDatTable(const wchar_t* pszName, bool bByDriver, CDatTable& table) {
    // Cleared up front so every failure path hands back an empty table.
    table.Clear();
    if (Empty(pszName)) return false;
    CDriverFiles files;
    if (!FilesOf(pszName, bByDriver, files)) return false;
    std::wstring sText;
    if (!ReadDatScriptText(ScriptPath(files), sText)) return false;
    wchar_t szSystem[MAX_PATH + 1] = {};
    const UINT n = GetSystemDirectoryW(szSystem, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and the needed size when MAX_PATH units are too
    // few; both cases pass an empty system directory, and a value that is just SYSTEMDIR then
    // expands to nothing and is dropped.
    if (n == 0 || n > MAX_PATH) szSystem[0] = L'\0';
    // The driver directory comes from the same files; when it is empty Build reads no value lines
    // and returns false.
    return table.Build(sText, LumPlatformEnv(), files.DriverDir(), szSystem, kComment);
}

// ---------------------------------------------------------------------------

CRefString CDatFileFinder::GetDriverDir(const wchar_t* pszPrinter) const {
    // Each finder call asks the spooler afresh; a printer it cannot resolve gives an empty string.
    CDriverFiles files;
    if (!GetPrinterDriverFiles(pszPrinter, files)) return CRefString();
    return CRefString(files.DriverDir().c_str());
}

CRefString CDatFileFinder::GetDataFile(const wchar_t* pszPrinter) const {
    CDriverFiles files;
    if (!GetPrinterDriverFiles(pszPrinter, files)) return CRefString();
    return CRefString(files.DataFilePath().c_str());
}

CRefString CDatFileFinder::GetDatPath(const wchar_t* pszPrinter) const {
    CDriverFiles files;
    if (!GetPrinterDriverFiles(pszPrinter, files)) return CRefString();
    // Empty when the data file names no script.
    return CRefString(ScriptPath(files).c_str());
}

CRefString CDatFileFinder::GetDriverName(const wchar_t* pszPrinter) const {
    CDriverFiles files;
    if (!GetPrinterDriverFiles(pszPrinter, files)) return CRefString();
    return CRefString(files.sDriverName.c_str());
}

CRefString CDatFileFinder::GetDatPathByDriver(const wchar_t* pszDriver) const {
    CDriverFiles files;
    if (!GetInstalledDriverFiles(pszDriver, true, files)) return CRefString();
    return CRefString(ScriptPath(files).c_str());
}

bool CDatFileFinder::GetDriverFilesByDriver(const wchar_t* pszDriver, CRefString& sDriverDir,
                                            CRefString& sDataFile) const {
    // Both outputs are reset first, so on false they hold empty strings rather than earlier
    // contents.
    sDriverDir = CRefString();
    sDataFile = CRefString();
    CDriverFiles files;
    if (!GetInstalledDriverFiles(pszDriver, true, files)) return false;
    sDriverDir = CRefString(files.DriverDir().c_str());
    sDataFile = CRefString(files.DataFilePath().c_str());
    return true;
}

// ---------------------------------------------------------------------------

namespace {

CRefString LookupString(const wchar_t* pszName, bool bByDriver, const wchar_t* pszKey, const wchar_t* pszValue) {
    // Any null or empty argument answers "missing" before the spooler or the file is touched.
    if (Empty(pszName) || Empty(pszKey) || Empty(pszValue)) return CRefString();
    // Exceptions from building or searching, such as allocation failures, become "missing", so
    // none escapes the lookup.
    try {
        CDatTable table;
        std::wstring s;
        // The table is built and dropped per call, so repeated lookups on one printer reread the
        // script each time.
        if (!BuildDatTable(pszName, bByDriver, table) || !table.FindString(pszKey, pszValue, s)) return CRefString();
        return CRefString(s.c_str());
    } catch (...) {
        return CRefString();
    }
}

int LookupInt(const wchar_t* pszName, bool bByDriver, const wchar_t* pszKey, const wchar_t* pszValue) {
    // -1 marks "missing", so a script value of -1 reads the same as an absent one.
    if (Empty(pszName) || Empty(pszKey) || Empty(pszValue)) return -1;
    try {
        CDatTable table;
        int32_t n = -1;
        if (!BuildDatTable(pszName, bByDriver, table) || !table.FindInt(pszKey, pszValue, n)) return -1;
        return n;
    } catch (...) {
        return -1;
    }
}

}  // namespace

CRefString CDatReader::GetPrivateRegString(const wchar_t* pszPrinter, const wchar_t* pszKeyPath,
                                           const wchar_t* pszName) const {
    // false selects the printer route: pszPrinter is resolved through the spooler to its driver.
    return LookupString(pszPrinter, false, pszKeyPath, pszName);
}
int CDatReader::GetPrivateRegInt(const wchar_t* pszPrinter, const wchar_t* pszKeyPath,
                                 const wchar_t* pszName) const {
    return LookupInt(pszPrinter, false, pszKeyPath, pszName);
}
CRefString CDatReader::GetPrivateRegStringByDriver(const wchar_t* pszDriver, const wchar_t* pszKeyPath,
                                                   const wchar_t* pszName) const {
    return LookupString(pszDriver, true, pszKeyPath, pszName);
}
int CDatReader::GetPrivateRegIntByDriver(const wchar_t* pszDriver, const wchar_t* pszKeyPath,
                                         const wchar_t* pszName) const {
    return LookupInt(pszDriver, true, pszKeyPath, pszName);
}
CRefString CDatReader::GetPrivateRegStringFor(const wchar_t* pszPrinter, const wchar_t* pszDriver,
                                              const wchar_t* pszKeyPath, const wchar_t* pszName) const {
    // A null or empty printer falls through to the driver; when that is empty too the result is
    // empty.
    if (pszPrinter && *pszPrinter) return LookupString(pszPrinter, false, pszKeyPath, pszName);
    return LookupString(pszDriver, true, pszKeyPath, pszName);
}
