#include "dialogs/prefs_testutil.h"

#include "foundation/cmdinfo.h"
#include "foundation/handles.h"
#include "foundation/targetkey.h"
#include "monitor/iconlaunch.h"
#include "monitor/launchtext.h"
#include "monitor/windowexports.h"
#include "tests/winharness/endoncrash.h"

namespace prefstest {

namespace {

// Root key of the start records: a Calls DWORD with the count and one numbered subkey per start
// holding Program and CommandLine.
constexpr wchar_t kStartKey[] = L"Software\\NORVA\\LUM3Standin\\HostRec";
#ifdef _WIN64
// The monitor library matching the build's bitness; Install copies it in under the name
// lumprn.dll.
constexpr wchar_t kMonitorLibrary[] = L"lummon64.dll";
#else
constexpr wchar_t kMonitorLibrary[] = L"lummon32.dll";
#endif

// Full path of a file built next to the test program, e.g. ProgramDir() plus \hostrec_standin.exe.
std::wstring Built(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

// Allocated by Install and freed by Remove; every CPrefsFixture accessor dereferences these, so
// they hold only while the printer is installed.
CLumenFixtureSpec* g_pSpec = nullptr;
CPrinterFixture* g_pFx = nullptr;
// Set by Install before the options are built, because the driver value LumIconExe quotes it.
std::wstring g_sTray;

// Returns empty when the value is missing, is not a string or does not fit the buffer; pfFound,
// when given, tells a missing value from an empty one.
std::wstring ReadText(HKEY hRoot, const std::wstring& sKey, const wchar_t* pszName, bool* pfFound = nullptr) {
    wchar_t sz[2048] = {};
    // One unit short of the buffer, so the zeroed last unit always stays a terminator.
    DWORD cb = sizeof sz - sizeof(wchar_t);
    const bool f = RegGetValueW(hRoot, sKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, sz, &cb) == ERROR_SUCCESS;
    if (pfFound) *pfFound = f;
    return f ? sz : L"";
}

// Set during static construction, so the crash handling is in place before the environment or any
// test runs.
const bool g_fFilter = winharness::EndProcessOnCrash();

bool g_fInstalled = false;

// gtest calls SetUp once before the first test and TearDown once after the last, so the printer is
// installed a single time.
class CPrinterEnvironment : public ::testing::Environment {
public:
    // The result is kept rather than asserted here; each test checks it in its own SetUp.
    void SetUp() override { g_fInstalled = CPrefsFixture::Install(); }
    void TearDown() override { CPrefsFixture::Remove(); }
};
::testing::Environment* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new CPrinterEnvironment);

}  // namespace

void CPrefsTest::SetUp() {
    ASSERT_TRUE(g_fInstalled);
    // Starts recorded before this test; TearDown cleans up only those numbered after it.
    m_nStartsSeen = RecordedStarts();
    CPrefsFixture::DeleteRunValue();
}

void CPrefsTest::TearDown() {
    CPrefsFixture::DeleteRunValue();
    // Records run from 1 to the Calls count, so this visits only the starts made during this test.
    for (int n = m_nStartsSeen + 1; n <= RecordedStarts(); ++n) {
        std::wstring sName;
        // Only command lines of the fixture's tray program in the /FU form count, and BareFileOf
        // refuses names with a backslash, so the deletion stays inside the temporary folder.
        if (BareFileOf(RecordedStart(n).sCommandLine, CPrefsFixture::TrayPath(), sName))
            DeleteFileW((TempDir() + sName).c_str());
    }
}

winharness::CUiScript& Opened(winharness::CUiScript& script) {
    // The step's condition holds once the script has a dialog window and that window is visible.
    return script.Then([](winharness::CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
}

std::wstring TempDir() {
    wchar_t sz[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, sz);
    std::wstring s = sz;
    // Adds the separator only when it is missing, so file names can be appended directly.
    if (!s.empty() && s.back() != L'\\') s += L'\\';
    return s;
}

bool BareFileOf(const std::wstring& sCommandLine, const std::wstring& sProgram, std::wstring& sName) {
    // Example: program C:\p\t.exe gives the head "C:\p\t.exe" /FU " and the line "C:\p\t.exe" /FU
    // "a.tmp" yields a.tmp.
    const std::wstring sHead = L"\"" + sProgram + L"\" /FU \"";
    if (sCommandLine.size() <= sHead.size() || sCommandLine.compare(0, sHead.size(), sHead) != 0 ||
        sCommandLine.back() != L'"')
        return false;
    sName = sCommandLine.substr(sHead.size(), sCommandLine.size() - sHead.size() - 1);
    // A name with a backslash or a quote is refused: it would be a path or a malformed line, not a
    // bare file name.
    return sName.find(L'\\') == std::wstring::npos && sName.find(L'"') == std::wstring::npos;
}

int RecordedStarts() {
    DWORD dw = 0, cb = sizeof dw;
    // No Calls value, before any start or after Remove deletes the key, counts as zero starts.
    if (RegGetValueW(HKEY_CURRENT_USER, kStartKey, L"Calls", RRF_RT_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
        return 0;
    return int(dw);
}

CStartRecord RecordedStart(int n) {
    const std::wstring sKey = std::wstring(kStartKey) + L"\\" + std::to_wstring(n);
    return CStartRecord{ReadText(HKEY_CURRENT_USER, sKey, L"Program"),
                        ReadText(HKEY_CURRENT_USER, sKey, L"CommandLine")};
}

bool WaitForStarts(int nAtLeast, lumtest::Ms nBudgetMs) {
    return lumtest::WaitUntil([nAtLeast] { return RecordedStarts() >= nAtLeast; }, nBudgetMs);
}

bool CPrefsFixture::Install() {
    CLumenFixtureOptions opt;
    opt.sBase = L"Lumen Prefs";
    // Must name the same folder that ShopFlagPath builds from Lumen Prefs Driver.
    g_sTray = CPrinterFixture::InstallDirFor(opt.sBase + L" Driver") + L"\\tray dir\\lumtray_rec.exe";
    opt.modelKeys = {{L"TrayIconEnable", L"1"},   {L"TrayIconSelected", L"2"}, {L"SoundNotifyEnable", L"1"},
                     {L"ShowSharedChk", L"1"},    {L"ITEMNUM", L"4"},          {L"ITEM012", L"1"},
                     {L"ITEM011", L"0"},          {L"ITEM009", L"1"},          {L"ITEM501", L"0"}};
    opt.languageKeys = {{L"SOUND", L"1"}, {L"HelpFile", L"lumhelp.chm"}};
    opt.driverValues = {{L"LumIconExe", L"\"" + g_sTray + L"\""}, {L"SMRT_TAVRIM", L"\"" + ShopFlagPath() + L"\""}};
    g_pSpec = new CLumenFixtureSpec(opt);
    CPrinterFixtureSpec& spec = g_pSpec->spec;
    spec.installFiles.push_back(CFixtureFile::Copy(L"lumprn.dll", Built(kMonitorLibrary)));
    spec.installFiles.push_back(CFixtureFile::Copy(L"lumbmp.dll", Built(L"lumres.dll")));
    spec.installFiles.push_back(CFixtureFile::Copy(L"tray dir\\lumtray_rec.exe", Built(L"hostrec_standin.exe")));
    spec.installFiles.push_back(CFixtureFile::Copy(L"sagentctl.dll", Built(L"sagentctl_standin.dll")));
    g_pFx = new CPrinterFixture();
    // On failure the fixture and the spec stay allocated until Remove frees them.
    if (!g_pFx->Install(spec)) return false;
    // The printer's target key, as the monitor makes it at its first run.
    wchar_t szPath[kTargetPathUnits] = {};
    BOOL fNetwork = FALSE, fCreated = FALSE;
    GetOrCreateTargetPrnKey(Printer().c_str(), Port().c_str(), Model().c_str(), &fNetwork, szPath, &fCreated,
                            Driver().c_str());
    // Success means the target key now resolves for the printer.
    return !TargetPath().empty();
}

void CPrefsFixture::Remove() {
    // The run value is looked up by printer name, which needs g_pFx, so it is touched only while
    // the fixture exists.
    SetShopFlag(false);
    if (g_pFx) DeleteRunValue();
    RegDeleteTreeW(HKEY_CURRENT_USER, kStartKey);
    // The fixture goes before the spec, then both pointers are cleared so a second Remove deletes
    // nothing twice.
    delete g_pFx;
    delete g_pSpec;
    g_pFx = nullptr;
    g_pSpec = nullptr;
}

const std::wstring& CPrefsFixture::Printer() { return g_pFx->PrinterName(); }
const std::wstring& CPrefsFixture::Driver() { return g_pFx->DriverName(); }
const std::wstring& CPrefsFixture::Model() { return g_pSpec->sModel; }
const std::wstring& CPrefsFixture::Profile() { return g_pSpec->sProfile; }
std::wstring CPrefsFixture::ResourcePath() { return g_pSpec->sInstallDir + L"\\" + CLumenFixtureSpec::kResDll; }
std::wstring CPrefsFixture::TrayPath() { return g_sTray; }
std::wstring CPrefsFixture::ShopFlagPath() {
    return CPrinterFixture::InstallDirFor(L"Lumen Prefs Driver") + L"\\shop site.dat";
}
void CPrefsFixture::SetShopFlag(bool fPresent) {
    if (!fPresent) {
        DeleteFileW(ShopFlagPath().c_str());
        return;
    }
    // CREATE_ALWAYS leaves an empty file whether or not one existed; only its presence matters.
    HANDLE h = CreateFileW(ShopFlagPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

std::wstring CPrefsFixture::TargetPath() {
    wchar_t sz[kTargetPathUnits] = {};
    // Any non-zero result from GetTargetPrnKey counts as no target and gives an empty path.
    if (GetTargetPrnKey(Printer().c_str(), FALSE, sz, kTargetPathUnits) != 0) return L"";
    return sz;
}

void CPrefsFixture::DeleteTarget() {
    const std::wstring s = TargetPath();
    // Deletes the subtree first, then the now empty key itself.
    if (!s.empty()) RegDeleteTreeW(HKEY_CURRENT_USER, s.c_str()), RegDeleteKeyW(HKEY_CURRENT_USER, s.c_str());
}

static std::wstring SubPath(const std::wstring& sSubKey) {
    const std::wstring s = CPrefsFixture::TargetPath();
    // Without a target a value would land at the root of the user's hive.
    if (s.empty()) return L"Software\\LumPrefsTestNoTarget";
    // An empty subkey means the target key itself; otherwise the subkey is joined with a
    // backslash.
    return sSubKey.empty() ? s : s + L"\\" + sSubKey;
}

DWORD CPrefsFixture::TargetDword(const std::wstring& sSubKey, const wchar_t* pszName) {
    DWORD dw = 0, cb = sizeof dw;
    if (RegGetValueW(HKEY_CURRENT_USER, SubPath(sSubKey).c_str(), pszName, RRF_RT_REG_DWORD, nullptr, &dw, &cb) !=
        ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return dw;
}

void CPrefsFixture::SetTargetDword(const std::wstring& sSubKey, const wchar_t* pszName, DWORD dw) {
    SetTargetValue(sSubKey, pszName, REG_DWORD, &dw, sizeof dw);
}

void CPrefsFixture::SetTargetValue(const std::wstring& sSubKey, const wchar_t* pszName, DWORD dwType, const void* pv,
                                   DWORD cb) {
    // RegSetKeyValueW creates the subkey when it does not yet exist.
    RegSetKeyValueW(HKEY_CURRENT_USER, SubPath(sSubKey).c_str(), pszName, dwType, pv, cb);
}

void CPrefsFixture::DeleteTargetValue(const std::wstring& sSubKey, const wchar_t* pszName) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, SubPath(sSubKey).c_str(), pszName);
}

std::wstring CPrefsFixture::RunValue(bool* pfFound) {
    return ReadText(HKEY_CURRENT_USER, kLogonRunKey, Printer().c_str(), pfFound);
}

// Run values fire at the prefix's next boot: never leave one behind.
void CPrefsFixture::DeleteRunValue() {
    std::wstring sFile;
    // The argument file named by the run text is deleted only when IsOwnArgumentFile accepts it,
    // and this happens before the value itself is removed.
    if (ArgFileOfRunText(RunValue(), sFile) && IsOwnArgumentFile(sFile.c_str())) DeleteFileW(sFile.c_str());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonRunKey, Printer().c_str());
}

bool CPrefsFixture::SetSharingAgent(bool fOn) {
    constexpr wchar_t kShare4Key[] = L"Software\\NORVA\\NBPrinter4\\SHARE4";
    // The installed script must contain this line; without it nothing is changed and false is
    // returned.
    const std::string sInstalled = "REGENTER = 1, \"VUZID_VERSION\", 3\r\n";
    for (const CFixtureFile& f : g_pSpec->spec.driverFiles) {
        if (f.sName != g_pSpec->sScriptName) continue;
        // Each call starts from the spec's installed bytes, so switching off writes the script
        // back as installed.
        std::string sScript = f.sBytes;
        const size_t at = sScript.find(sInstalled);
        if (at == std::string::npos) return false;
        if (fOn) {
            sScript.replace(at, sInstalled.size(),
                            "REGENTER = 1, \"VUZID_VERSION\", 4\r\nREGENTER = 1, \"SAgentType\", 1\r\n"
                            "REGENTER = 1, \"SAgentControlDll\", \"sagentctl.dll\"\r\n");
            CRegKey hKey;
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kShare4Key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, hKey.Put(), nullptr);
        } else {
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kShare4Key);
        }
        // In both cases the script file is rewritten, and the result is that of WriteDriverFile.
        return g_pFx->WriteDriverFile(CFixtureFile{g_pSpec->sScriptName, sScript});
    }
    // No driver file carries the script's name.
    return false;
}

void CPrefsFixture::SetProfileKey(const wchar_t* pszSection, const wchar_t* pszKey, const wchar_t* pszValue) {
    WritePrivateProfileStringW(pszSection, pszKey, pszValue, Profile().c_str());
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, Profile().c_str());   // flush the cache
}

int RunPreferences(winharness::CUiScript& script) {
    // The script is started first so that it can drive the dialog while the call below runs.
    script.Start();
    return PrStartPreference(CPrefsFixture::Printer().c_str(), CPrefsFixture::Driver().c_str(),
                             CPrefsFixture::Port().c_str(), CPrefsFixture::Model().c_str(),
                             CPrefsFixture::Profile().c_str(), CPrefsFixture::ResourcePath().c_str());
}

bool IsChecked(HWND hDlg, int nId) { return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED; }

int ListRowImage(HWND hList, int nRow) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    // -1 when the row cannot be read.
    return ListView_GetItem(hList, &item) ? item.iImage : -1;
}

std::wstring ListText(HWND hList, int nRow, int nColumn) {
    wchar_t sz[260] = {};
    // Text longer than 259 characters is cut off.
    ListView_GetItemText(hList, nRow, nColumn, sz, 260);
    return sz;
}

int SelectedPicture(HWND hSelector) {
    // Searching from -1 finds the first selected item.
    const int i = ListView_GetNextItem(hSelector, -1, LVNI_SELECTED);
    return i < 0 ? -1 : ListRowImage(hSelector, i);
}

void ClickAt(HWND hWnd, POINT pt) {
    // SetCursorPos takes screen coordinates, and the inputs carry no position, so the click lands
    // at the cursor.
    ClientToScreen(hWnd, &pt);
    SetCursorPos(pt.x, pt.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

void PressKey(WORD wVk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    // Key down and then key up of the same virtual key, sent as one batch.
    in[0].ki.wVk = in[1].ki.wVk = wVk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

}  // namespace prefstest
