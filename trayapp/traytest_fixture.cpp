/*
 * Test support for the tray program. CTrayTestPrinter installs a fixture printer whose driver Menu
 * key holds kTrayMenuValues, with <dir> replaced by the install folder, and copies built test
 * programs in under the driver's file names. It removes the printer and its traces when destroyed.
 * The free functions read what the test programs recorded under kStandinRoot in HKEY_CURRENT_USER,
 * and they set, query or delete the per-user Run values and per-printer target-key values that the
 * tray program uses. Install clears earlier traces first, so each test starts from empty records.
 */
#include "trayapp/traytest_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "foundation/cmdinfo.h"
#include "foundation/handles.h"
#include "foundation/targetkey.h"
#include "tests/winharness/endoncrash.h"

namespace {

constexpr wchar_t kStandinRoot[] = L"Software\\NORVA\\LUM3Standin";
constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Path of a file in CPrinterFixture::ProgramDir().
std::wstring Built(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

#ifdef _WIN64
// The library copied in as lumprn.dll matches the build's pointer width.
constexpr wchar_t kMonitorLibrary[] = L"lummon64.dll";
#else
constexpr wchar_t kMonitorLibrary[] = L"lummon32.dll";
#endif

// The install script is appended as narrow bytes, so text is converted to the ANSI code page. A
// failed conversion gives an empty string.
std::string ToAnsi(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), int(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, s.c_str(), int(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Replaces every occurrence, resuming past the inserted text so a replacement containing sFrom is
// not replaced again. For example, "<dir>\a" with C:\x gives "C:\x\a".
std::wstring Replace(std::wstring s, const std::wstring& sFrom, const std::wstring& sTo) {
    for (size_t at = s.find(sFrom); at != std::wstring::npos; at = s.find(sFrom, at + sTo.size()))
        s.replace(at, sFrom.size(), sTo);
    return s;
}

}  // namespace

// MenuText replaces <dir> with the install folder. The %s in 930 is left for the tray program,
// which fills it with the update folder. 950 holds two paths joined by |.
const CTrayMenuValue kTrayMenuValues[] = {
    {920, L"<dir>\\lummaint.dll /U1"},
    {921, L"<dir>\\lummaint.dll /U2"},
    {922, L"<dir>\\lummaint.dll /U3"},
    {923, L"<dir>\\lummaint.dll /U11"},
    {924, L"<dir>\\lummaint.dll /U4"},
    {925, L"lummaint.dll /U2"},   // the profile's bare UTILITY name; no string resource: never shown
    {930, L"%slumupd.exe /Q /R"},
    {931, L"<dir>\\lumdep.exe MENU"},
    {932, L"<dir>\\lumdep.exe /A 1"},
    {933, L"<dir>\\lumdep.exe"},
    {940, L"<dir>\\lumdep.exe /B"},   // no string resource: never shown
    {950, L"<dir>\\lumdep.exe|<dir>\\guide.txt"},
    {960, L"<dir>\\lumdep.exe /X /Y"},
};
const size_t kTrayMenuValueCount = sizeof kTrayMenuValues / sizeof kTrayMenuValues[0];

// Traces are cleared before m_fx.Remove(), while the printer's name and target key can still be
// looked up.
CTrayTestPrinter::~CTrayTestPrinter() {
    ClearTraces();
    m_fx.Remove();
    delete m_pSpec;
}

// Model keys set the tray icon state and UTILITY, and the driver values quote their paths.
// DriverUpdateName is added only when asked for, and TrayIconEndTime only when nonzero.
bool CTrayTestPrinter::Install(const CTrayTestOptions& o) {
    CLumenFixtureOptions opt;
    opt.sBase = o.sBase;
    m_sDir = CPrinterFixture::InstallDirFor(o.sBase + L" Driver");
    opt.modelKeys = {{L"TrayIconEnable", std::to_wstring(o.nIconEnable)},
                     {L"TrayIconSelected", std::to_wstring(o.nIconSelected)},
                     {L"SoundNotifyEnable", L"0"},
                     {L"UTILITY", L"lummaint.dll"}};
    if (o.nEndTime) opt.modelKeys.push_back({L"TrayIconEndTime", std::to_wstring(o.nEndTime)});
    opt.driverValues = {{L"SMRT_TAVRIM", L"\"" + m_sDir + L"\\lumshop.dll\""},
                        {L"DepExe", L"\"" + m_sDir + L"\\lumdep.exe\""}};
    if (o.fDriverUpdate) opt.driverValues.push_back({L"DriverUpdateName", L"\"" + m_sDir + L"\\lumupd.exe\""});
    // A second Install replaces the spec. m_pSpec is owned and freed here and in the destructor.
    delete m_pSpec;
    m_pSpec = new CLumenFixtureSpec(opt);
    m_sModel = m_pSpec->sModel;
    CPrinterFixtureSpec& spec = m_pSpec->spec;

    // The Menu key of the driver, in the install script.
    std::wstring sMenu = L"REGPATH = 9, \"HKEY_LOCAL_MACHINE\\Software\\NORVA\\LUM3\\Driver\\" + spec.sDriverName +
                         L"\\Menu\"\r\n";
    // Each table entry adds a script line such as REGENTER = 9, "931", "<install dir>\lumdep.exe
    // MENU" after the REGPATH line.
    for (size_t i = 0; i < kTrayMenuValueCount; ++i)
        sMenu += L"REGENTER = 9, \"" + std::to_wstring(kTrayMenuValues[i].nCommand) + L"\", \"" +
                 MenuText(kTrayMenuValues[i].nCommand) + L"\"\r\n";
    if (!o.sSeparators.empty()) sMenu += L"REGENTER = 9, \"Separators\", \"" + o.sSeparators + L"\"\r\n";
    // Only the driver file named sScriptName receives the Menu lines.
    for (CFixtureFile& f : spec.driverFiles)
        if (f.sName == m_pSpec->sScriptName) f.sBytes += ToAnsi(sMenu);

    spec.installFiles.push_back(CFixtureFile::Copy(L"lumprn.dll", Built(kMonitorLibrary)));
    // lumpanel1.EXE, lumdep.exe and lumupd.exe are all copies of one built program, so every
    // launch is recorded the same way.
    spec.installFiles.push_back(CFixtureFile::Copy(L"lumpanel1.EXE", Built(L"hostrec_standin.exe")));
    spec.installFiles.push_back(CFixtureFile::Copy(L"lumdep.exe", Built(L"hostrec_standin.exe")));
    spec.installFiles.push_back(CFixtureFile::Copy(L"lumupd.exe", Built(L"hostrec_standin.exe")));
    spec.installFiles.push_back(CFixtureFile::Copy(L"lummaint.dll", Built(L"lummaint_full.dll")));
    spec.installFiles.push_back(CFixtureFile::Copy(L"lumshop.dll", Built(L"tavrim_standin.dll")));
    spec.installFiles.push_back(CFixtureFile::Text(L"guide.txt", L"guide"));
    if (o.fRtlMenu) {
        // Every route to the resource library ends at the right-to-left one.
        for (CFixtureFile& f : spec.installFiles)
            if (f.sName == CLumenFixtureSpec::kResDll || f.sName == CLumenFixtureSpec::kLmwResDll)
                f = CFixtureFile::Copy(f.sName, Built(L"lumres_rtl.dll"));
    }
    // Clearing before installing keeps records from an earlier test out of this one.
    ClearTraces();
    return m_fx.Install(spec);
}

// Unknown commands give empty text.
std::wstring CTrayTestPrinter::MenuText(int nCommand) const {
    for (size_t i = 0; i < kTrayMenuValueCount; ++i)
        if (kTrayMenuValues[i].nCommand == nCommand) return Replace(kTrayMenuValues[i].pszText, L"<dir>", m_sDir);
    return {};
}

// Deletes the HostRec and Tavrim record trees, and, when a printer is known, its Run value and its
// whole target key.
void CTrayTestPrinter::ClearTraces() {
    ClearHostRec();
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kStandinRoot) + L"\\Tavrim").c_str());
    if (!Printer().empty()) {
        DeleteRunValue(Printer());
        const std::wstring sKey = TargetKeyOf(Printer());
        if (!sKey.empty()) DeleteHkcuKeyTree(sKey.c_str());
    }
}

// dw starts at 0 and is returned as the count.
DWORD HostRecCalls() {
    DWORD dw = 0, cb = sizeof dw;
    RegGetValueW(HKEY_CURRENT_USER, (std::wstring(kStandinRoot) + L"\\HostRec").c_str(), L"Calls", RRF_RT_DWORD,
                 nullptr, &dw, &cb);
    return dw;
}

// Records are numbered from the Calls count. CommandLine must exist, while the other texts are
// optional. cb reserves the buffer's last unit, so a copy of up to 2047 units always ends in zero.
bool HostRecCall(DWORD n, CHostRecCall& out) {
    out = CHostRecCall();
    const std::wstring sKey = std::wstring(kStandinRoot) + L"\\HostRec\\" + std::to_wstring(n);
    auto text = [&](const wchar_t* pszName, std::wstring& s) {
        wchar_t sz[2048] = {};
        DWORD cb = sizeof sz - sizeof(wchar_t);
        if (RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, sz, &cb) != ERROR_SUCCESS)
            return false;
        s = sz;
        return true;
    };
    if (!text(L"CommandLine", out.sCommandLine)) return false;
    text(L"Program", out.sProgram);
    text(L"ArgFileName", out.sArgFileName);
    // The binary ArgFile is sized first, then read. fHasArgFile is set only when the second read
    // succeeds, and argFile is trimmed to the bytes read.
    DWORD cb = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), L"ArgFile", RRF_RT_REG_BINARY, nullptr, nullptr, &cb) ==
        ERROR_SUCCESS) {
        out.argFile.resize(cb);
        out.fHasArgFile = RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), L"ArgFile", RRF_RT_REG_BINARY, nullptr,
                                       out.argFile.data(), &cb) == ERROR_SUCCESS;
        out.argFile.resize(cb);
    }
    return true;
}

void ClearHostRec() { RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kStandinRoot) + L"\\HostRec").c_str()); }

// psPrinter, when given, receives the recorded Printer text.
DWORD TavrimCalls(std::wstring* psPrinter) {
    const std::wstring sKey = std::wstring(kStandinRoot) + L"\\Tavrim";
    DWORD dw = 0, cb = sizeof dw;
    RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), L"Calls", RRF_RT_DWORD, nullptr, &dw, &cb);
    if (psPrinter) {
        wchar_t sz[512] = {};
        DWORD cbText = sizeof sz - sizeof(wchar_t);
        RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), L"Printer", RRF_RT_REG_SZ, nullptr, sz, &cbText);
        *psPrinter = sz;
    }
    return dw;
}

// Stores the text with its terminator, so "ab" is 6 bytes.
bool SetRunValue(const std::wstring& sName, const std::wstring& sText) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, sName.c_str(), REG_SZ, sText.c_str(),
                           DWORD((sText.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// RRF_RT_ANY with no buffer only checks that a value of any type exists.
bool HasRunValue(const std::wstring& sName) {
    return RegGetValueW(HKEY_CURRENT_USER, kRunKey, sName.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void DeleteRunValue(const std::wstring& sName) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, sName.c_str()); }

// A nonzero result from GetTargetPrnKey counts as failure and gives an empty key, which the
// callers below test before touching the registry.
std::wstring TargetKeyOf(const std::wstring& sPrinter) {
    wchar_t sz[kTargetPathUnits] = {};
    if (GetTargetPrnKey(sPrinter.c_str(), FALSE, sz, kTargetPathUnits) != 0) return {};
    return sz;
}

// dwMissing comes back when the key is unknown or the value cannot be read as a DWORD.
DWORD TargetDword(const std::wstring& sPrinter, const wchar_t* pszName, DWORD dwMissing) {
    const std::wstring sKey = TargetKeyOf(sPrinter);
    DWORD dw = 0, cb = sizeof dw;
    if (sKey.empty() ||
        RegGetValueW(HKEY_CURRENT_USER, sKey.c_str(), pszName, RRF_RT_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
        return dwMissing;
    return dw;
}

bool SetTargetDword(const std::wstring& sPrinter, const wchar_t* pszName, DWORD dwValue) {
    const std::wstring sKey = TargetKeyOf(sPrinter);
    return !sKey.empty() && RegSetKeyValueW(HKEY_CURRENT_USER, sKey.c_str(), pszName, REG_DWORD, &dwValue,
                                            sizeof dwValue) == ERROR_SUCCESS;
}

// The text's bytes plus its zero terminator, the same layout WriteArgFile uses in the tray
// program.
std::vector<BYTE> ArgBytes(const std::wstring& sText) {
    const auto* p = reinterpret_cast<const BYTE*>(sText.c_str());
    return std::vector<BYTE>(p, p + (sText.size() + 1) * sizeof(wchar_t));
}

// Returns an empty path when the write fails.
std::wstring WriteOwnArgFile(const std::wstring& sText) {
    CTempCmdFile file;
    const std::vector<BYTE> bytes = ArgBytes(sText);
    DWORD cb = 0;
    if (!file.Write(bytes.data(), DWORD(bytes.size()), &cb)) return {};
    return file.GetPath();
}

// Any readable attributes count, so a folder also counts as existing.
bool FileExistsW(const std::wstring& sPath) { return GetFileAttributesW(sPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The binary read keeps the bytes as stored, and a file that cannot be opened gives empty text.
std::string ReadFileText(const std::wstring& sPath) {
    std::ifstream f(std::filesystem::path(sPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {
// Initialising this constant calls EndProcessOnCrash when the module's statics are initialised.
const bool g_fCrashFilter = winharness::EndProcessOnCrash();
}  // namespace
