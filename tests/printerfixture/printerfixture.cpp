/*
 * Installs a test printer through the spooler and takes it away again. Install first clears
 * leftovers of an earlier run under the same names. It then stages the data file in a temporary
 * folder, registers a driver that names it, writes the data, help, driver and install files, and
 * adds a printer on FILE:. Every path written goes into m_written, which Remove deletes in reverse
 * order before removing the emptied folders. Detach forgets all of this so the printer outlives
 * the object, while RemoveInstalled rebuilds the same paths from a spec alone; the text builders
 * produce the content that CFixtureFile::Text turns into ANSI bytes.
 */
#include "tests/printerfixture/printerfixture.h"

#include <winspool.h>

#include <fstream>
#include <iterator>

#include "foundation/handles.h"

namespace {

// Two passes over WideCharToMultiByte with the ANSI code page: the first sizes, the second
// converts. An empty string returns early because a zero length makes the call fail, and a failed
// sizing gives an empty result.
std::string ToAnsi(const std::wstring& s) {
    if (s.empty()) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring TempDir() {
    wchar_t sz[MAX_PATH + 1] = {};
    // A return above MAX_PATH is the size needed, not a length, so it gives an empty string, as
    // does 0 on failure.
    const DWORD n = GetTempPathW(MAX_PATH, sz);
    std::wstring s(sz, n <= MAX_PATH ? n : 0);
    if (!s.empty() && s.back() != L'\\') s += L'\\';
    return s;
}

// Folder names from a driver name: letters and digits only.
std::wstring Slug(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s)
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) out += c;
    return out.empty() ? std::wstring(L"fixture") : out;
}

void MakeDirs(const std::wstring& sDir) {
    // The search starts at index 3 to skip a root such as "C:\"; each parent is created in turn,
    // and failures, such as for folders already there, are ignored.
    for (size_t at = sDir.find(L'\\', 3); at != std::wstring::npos; at = sDir.find(L'\\', at + 1))
        CreateDirectoryW(sDir.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(sDir.c_str(), nullptr);
}

bool DeletePrinterByName(const std::wstring& sPrinter) {
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinterHandle h;
    // False when the printer does not exist or cannot be opened with full access.
    if (!OpenPrinterW(const_cast<LPWSTR>(sPrinter.c_str()), h.Put(), &pd)) return false;
    return DeletePrinter(h.Get()) != FALSE;
}

}  // namespace

CIniText& CIniText::Section(const std::wstring& sName) {
    // Each builder appends a CRLF-ended line and returns itself so calls chain.
    m_s += L"[" + sName + L"]\r\n";
    return *this;
}
CIniText& CIniText::Key(const std::wstring& sKey, const std::wstring& sValue) {
    m_s += sKey + L"=" + sValue + L"\r\n";
    return *this;
}
CIniText& CIniText::Line(const std::wstring& sLine) {
    m_s += sLine + L"\r\n";
    return *this;
}

// Every script starts under an [Install] header.
CDatScriptText::CDatScriptText() { m_s = L"[Install]\r\n"; }
CDatScriptText& CDatScriptText::RegPath(const std::wstring& sId, const std::wstring& sMachineKey) {
    m_s += L"REGPATH = " + sId + L", \"HKEY_LOCAL_MACHINE\\" + sMachineKey + L"\"\r\n";
    return *this;
}
CDatScriptText& CDatScriptText::RegEnter(const std::wstring& sId, const std::wstring& sName,
                                         const std::wstring& sValue, const std::wstring& sConditions) {
    // The value is written unquoted: RegEnter(L"1", L"ModelID", L"\"LUMTEST\"") gives REGENTER =
    // 1, "ModelID", "LUMTEST"; conditions follow after a comma only when given.
    m_s += L"REGENTER = " + sId + L", \"" + sName + L"\", " + sValue;
    if (!sConditions.empty()) m_s += L", " + sConditions;
    m_s += L"\r\n";
    return *this;
}
CDatScriptText& CDatScriptText::Line(const std::wstring& sLine) {
    m_s += sLine + L"\r\n";
    return *this;
}

CFixtureFile CFixtureFile::Text(const std::wstring& sName, const std::wstring& sText) {
    return CFixtureFile{sName, ToAnsi(sText)};
}

// A source that cannot be opened gives a file with no bytes rather than an error; reading goes in
// 64 KB blocks until ReadFile returns zero bytes or fails.
CFixtureFile CFixtureFile::Copy(const std::wstring& sName, const std::wstring& sSource) {
    CFixtureFile f{sName, {}};
    CFileHandle h(CreateFileW(sSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return f;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h.Get(), buf, sizeof(buf), &got, nullptr) && got > 0) f.sBytes.append(buf, got);
    return f;
}

// Base "Demo" gives driver "Demo Driver", printer "Demo" and data file "Demo.ini".
CPrinterFixtureSpec CPrinterFixture::DefaultSpec(const std::wstring& sBase) {
    CPrinterFixtureSpec spec;
    spec.sDriverName = sBase + L" Driver";
    spec.sPrinterName = sBase;
    spec.sDataFileName = Slug(sBase) + L".ini";
    return spec;
}

std::wstring CPrinterFixture::InstallDirFor(const std::wstring& sDriverName) {
    return TempDir() + L"lumfixture\\" + Slug(sDriverName);
}

namespace {
// A function-local static is built on first use, so callers in other files find it ready whenever
// they call.
std::wstring& ProgramDirOverride() {
    static std::wstring s_sDir;
    return s_sDir;
}
}  // namespace

void CPrinterFixture::SetProgramDir(const std::wstring& sDir) { ProgramDirOverride() = sDir; }

// Without an override, the program's own folder is used; a path that fills MAX_PATH gives an empty
// string.
std::wstring CPrinterFixture::ProgramDir() {
    if (!ProgramDirOverride().empty()) return ProgramDirOverride();
    wchar_t sz[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring s(sz, n < MAX_PATH ? n : 0);
    const size_t at = s.rfind(L'\\');
    return at == std::wstring::npos ? std::wstring() : s.substr(0, at);
}

bool CPrinterFixture::WriteFileIn(const std::wstring& sDir, const CFixtureFile& f, std::vector<std::wstring>& written) {
    // The name may hold subfolders; MakeDirs creates them first, and CREATE_ALWAYS overwrites an
    // existing file.
    if (sDir.empty() || f.sName.empty()) return false;
    const std::wstring sPath = sDir + L"\\" + f.sName;
    const size_t at = sPath.rfind(L'\\');
    MakeDirs(sPath.substr(0, at));
    CFileHandle h(CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    DWORD put = 0;
    if (!f.sBytes.empty() &&
        (!WriteFile(h.Get(), f.sBytes.data(), static_cast<DWORD>(f.sBytes.size()), &put, nullptr) ||
         put != f.sBytes.size()))
        return false;
    // A path is recorded only after its whole content is written; empty content creates the file
    // without any write.
    written.push_back(sPath);
    return true;
}

bool CPrinterFixture::Install(const CPrinterFixtureSpec& spec) {
    // Clears whatever this object installed before, so one object can install again.
    Remove();
    m_spec = spec;
    // Leftovers of an earlier run that ended early.
    DeletePrinterByName(spec.sPrinterName);
    DeletePrinterDriverW(nullptr, nullptr, const_cast<LPWSTR>(spec.sDriverName.c_str()));

    m_sStageDir = TempDir() + L"lumfixture\\stage\\" + Slug(spec.sDriverName);
    m_sInstallDir = InstallDirFor(spec.sDriverName);
    MakeDirs(m_sStageDir);
    MakeDirs(m_sInstallDir);
    if (!WriteFileIn(m_sStageDir, CFixtureFile::Text(spec.sDataFileName, spec.dataFile.Text()), m_written))
        return false;

    // The spooler's own PostScript driver serves as driver and configuration
    // file: a home-made driver DLL is not reliable under this spooler.
    DRIVER_INFO_3W di{};
    // Version 3 matches the "\3" subfolder that m_sDriverDir uses below.
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(spec.sDriverName.c_str());
    di.pDriverPath = const_cast<LPWSTR>(L"wineps.drv");
    di.pConfigFile = const_cast<LPWSTR>(L"wineps.drv");
    const std::wstring sStaged = m_sStageDir + L"\\" + spec.sDataFileName;
    di.pDataFile = const_cast<LPWSTR>(sStaged.c_str());
    di.pDefaultDataType = const_cast<LPWSTR>(L"RAW");
    std::wstring sHelpStaged;
    if (!spec.sHelpFileName.empty()) {
        if (!WriteFileIn(m_sStageDir, CFixtureFile{spec.sHelpFileName, {}}, m_written)) return false;
        sHelpStaged = m_sStageDir + L"\\" + spec.sHelpFileName;
        di.pHelpFile = const_cast<LPWSTR>(sHelpStaged.c_str());
    }
    // From here on m_bInstalled is set, so Remove deletes the driver even if a later step fails.
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES)) return false;
    m_bInstalled = true;

    wchar_t szDir[MAX_PATH] = {};
    DWORD cb = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(szDir), sizeof(szDir), &cb))
        return false;
    // The driver folder is known only after this point, so WriteDriverFile before a successful
    // Install is refused for its empty folder.
    m_sDriverDir = std::wstring(szDir) + L"\\3";
    // The data file is ours to remove; write it again in case it was not copied.
    if (!WriteFileIn(m_sDriverDir, CFixtureFile::Text(spec.sDataFileName, spec.dataFile.Text()), m_written))
        return false;
    if (!spec.sHelpFileName.empty() && !WriteFileIn(m_sDriverDir, CFixtureFile{spec.sHelpFileName, {}}, m_written))
        return false;
    for (const CFixtureFile& f : spec.driverFiles)
        if (!WriteFileIn(m_sDriverDir, f, m_written)) return false;
    for (const CFixtureFile& f : spec.installFiles)
        if (!WriteFileIn(m_sInstallDir, f, m_written)) return false;

    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(spec.sPrinterName.c_str());
    pi.pPortName = const_cast<LPWSTR>(L"FILE:");
    pi.pDriverName = const_cast<LPWSTR>(spec.sDriverName.c_str());
    pi.pPrintProcessor = const_cast<LPWSTR>(L"WinPrint");
    pi.pDatatype = const_cast<LPWSTR>(L"RAW");
    // The handle from AddPrinterW is closed when h leaves scope; only the printer's existence
    // matters afterwards.
    CPrinterHandle h(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)));
    if (!h) return false;
    m_bPrinter = true;
    return true;
}

bool CPrinterFixture::DeletePrinterOnly() {
    // The flag is cleared before the delete, so Remove skips the printer whatever the result.
    if (!m_bPrinter) return false;
    m_bPrinter = false;
    return DeletePrinterByName(m_spec.sPrinterName);
}

void CPrinterFixture::Remove() {
    // The printer goes before its driver, because the spooler does not delete a driver that a
    // printer still uses.
    if (m_bPrinter) DeletePrinterByName(m_spec.sPrinterName);
    m_bPrinter = false;
    if (m_bInstalled) DeletePrinterDriverW(nullptr, nullptr, const_cast<LPWSTR>(m_spec.sDriverName.c_str()));
    m_bInstalled = false;
    for (auto it = m_written.rbegin(); it != m_written.rend(); ++it) DeleteFileW(it->c_str());
    m_written.clear();
    // RemoveDirectoryW removes only empty folders, so folders still holding files, or shared with
    // another fixture, stay.
    if (!m_sInstallDir.empty()) RemoveDirectoryW(m_sInstallDir.c_str());
    if (!m_sStageDir.empty()) RemoveDirectoryW(m_sStageDir.c_str());
    // The shared parents go once the last fixture has left them empty.
    RemoveDirectoryW((TempDir() + L"lumfixture\\stage").c_str());
    RemoveDirectoryW((TempDir() + L"lumfixture").c_str());
}

void CPrinterFixture::Detach() noexcept {
    // Files and folders are left in place, and a later Remove touches none of them.
    m_bPrinter = false;
    m_bInstalled = false;
    m_written.clear();
    m_sInstallDir.clear();
    m_sStageDir.clear();
}

// Every step is best effort and failures are ignored; only files the spec names are deleted, so
// files added later through WriteDriverFile or WriteInstallFile stay.
void CPrinterFixture::RemoveInstalled(const CPrinterFixtureSpec& spec) {
    DeletePrinterByName(spec.sPrinterName);
    DeletePrinterDriverW(nullptr, nullptr, const_cast<LPWSTR>(spec.sDriverName.c_str()));
    wchar_t szDir[MAX_PATH] = {};
    DWORD cb = 0;
    std::wstring sDriverDir;
    if (GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(szDir), sizeof(szDir), &cb))
        sDriverDir = std::wstring(szDir) + L"\\3";
    const std::wstring sStage = TempDir() + L"lumfixture\\stage\\" + Slug(spec.sDriverName);
    const std::wstring sInstall = InstallDirFor(spec.sDriverName);
    auto remove = [](const std::wstring& sDir, const std::wstring& sName) {
        if (!sDir.empty() && !sName.empty()) DeleteFileW((sDir + L"\\" + sName).c_str());
    };
    remove(sStage, spec.sDataFileName);
    remove(sStage, spec.sHelpFileName);
    remove(sDriverDir, spec.sDataFileName);
    remove(sDriverDir, spec.sHelpFileName);
    for (const CFixtureFile& f : spec.driverFiles) remove(sDriverDir, f.sName);
    for (const CFixtureFile& f : spec.installFiles) remove(sInstall, f.sName);
    RemoveDirectoryW(sInstall.c_str());
    RemoveDirectoryW(sStage.c_str());
    RemoveDirectoryW((TempDir() + L"lumfixture\\stage").c_str());
    RemoveDirectoryW((TempDir() + L"lumfixture").c_str());
}

bool CPrinterFixture::WriteDriverFile(const CFixtureFile& f) { return WriteFileIn(m_sDriverDir, f, m_written); }
bool CPrinterFixture::WriteInstallFile(const CFixtureFile& f) { return WriteFileIn(m_sInstallDir, f, m_written); }
// The path stays in m_written; Remove's later delete of it just fails.
bool CPrinterFixture::RemoveDriverFile(const std::wstring& sName) {
    return DeleteFileW((m_sDriverDir + L"\\" + sName).c_str()) != FALSE;
}
bool CPrinterFixture::RemoveInstallFile(const std::wstring& sName) {
    return DeleteFileW((m_sInstallDir + L"\\" + sName).c_str()) != FALSE;
}

bool CPrinterFixture::SetPrinterDataDword(const wchar_t* pszName, DWORD dwValue) {
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinterHandle h;
    if (!OpenPrinterW(const_cast<LPWSTR>(m_spec.sPrinterName.c_str()), h.Put(), &pd)) return false;
    // The value is stored as a four-byte REG_DWORD under the given name in the printer's data.
    return SetPrinterDataW(h.Get(), const_cast<LPWSTR>(pszName), REG_DWORD, reinterpret_cast<LPBYTE>(&dwValue),
                           sizeof(dwValue)) == ERROR_SUCCESS;
}
