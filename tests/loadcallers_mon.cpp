// The monitor library's callers of the library loader, for the table in
// loadcallers_test.cpp: the version dialog's environment note, the one-shot
// status read, the communication-library wrapper and the troubleshooting help.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/handles.h"
#include "monitor/getprnstatus.h"
#include "monitor/globalinfo.h"
#include "monitor/monfixture.h"
#include "monitor/printerstatus.h"
#include "monitor/statusinfo.h"
#include "monitor/statusplatform.h"
#include "monitor/vuzidbase.h"
#include "statuswindow/versiondlg.h"
#include "tests/loadcallers.h"
#include "tests/winharness/winharness.h"

namespace {

// Returned in place of a caller's result whenever the test's own preparation fails, so a broken
// set-up never equals a table case's expected "did not load" value (0 or -53).
constexpr int kNoFixture = -1000;   // the test's own set-up failed

// One printer for the one-shot read, whose install script is rewritten per case.
std::unique_ptr<CLumMonPrinter> g_pPrinter;
// Read once in SetUp; RunOneShot writes this text plus one REGENTER line per case, so lines from
// earlier cases never pile up.
std::string g_sScript;   // the install script as installed

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::wstring sBuilt = BuiltFile(L"");
        CPrinterFixture::SetProgramDir(sBuilt.substr(0, sBuilt.size() - 1));
        auto pPrinter = std::make_unique<CLumMonPrinter>();
        CLumMonPrinterOptions options;
        options.sBase = L"Lumen3 Load Callers";
        // On a failed install g_pPrinter stays empty and every one-shot case reports kNoFixture.
        if (!pPrinter->Install(options)) return;
        const std::wstring sScript = pPrinter->Fixture().DriverDir() + L"\\lummon.dat";
        // The script is read as raw bytes so that the rewritten file keeps its original bytes
        // ahead of the appended line.
        std::ifstream in(std::string(sScript.begin(), sScript.end()), std::ios::binary);
        g_sScript.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        g_pPrinter = std::move(pPrinter);
    }
    void TearDown() override { g_pPrinter.reset(); }
};
// Registering at namespace scope makes gtest run SetUp before the first test and TearDown after
// the last; gtest owns the object.
const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// 1 when the note that the library lacks its environment entry shows, 0 when not.
int RunVersionNote(const std::wstring& sName) {
    if (sName != L"VUZID.DLL") return kNoFixture;   // the dialog asks for this name only
    CLibrary hRes(LoadLibraryW(BuiltFile(L"lumres.dll").c_str()));
    if (!hRes) return kNoFixture;
    // The dialog module is saved and put back afterwards, so later code sees the one in place
    // before this case.
    const HMODULE hBefore = LumDialogModule();
    LumSetDialogModule(hRes.Get());
    bool fNote = false;
    CVersionDlg dlg;
    winharness::CUiScript script;
    // Step one waits until the dialog exists and is visible; step two reads whether control 294 is
    // visible, then clicks OK, which ends DoModal.
    script.Then([](winharness::CUiScript& s) { return s.Dialog() && IsWindowVisible(s.Dialog()); });
    script.Then([&](winharness::CUiScript& s) {
        fNote = (GetWindowLongW(GetDlgItem(s.Dialog(), 294), GWL_STYLE) & WS_VISIBLE) != 0;
        winharness::Click(s.Dialog(), IDOK);
        return true;
    });
    // Started before DoModal because DoModal blocks until the dialog closes.
    script.Start();
    dlg.DoModal();
    LumSetDialogModule(hBefore);
    // A timeout means the script never ran its steps, so fNote says nothing.
    if (script.TimedOut()) return kNoFixture;
    return fNote ? 1 : 0;
}

int RunOneShot(const std::wstring& sName) {
    if (!g_pPrinter) return kNoFixture;
    const std::string sValue(sName.begin(), sName.end());
    // With sName "sub\LUMPLANTOS2.DLL" the added line is: REGENTER = 1, "VUZID32",
    // "sub\LUMPLANTOS2.DLL"; the names in the table are ASCII, which the char-by-char narrowing
    // above keeps intact.
    if (!g_pPrinter->Fixture().WriteDriverFile(
            CFixtureFile{L"lummon.dat", g_sScript + "REGENTER = 1, \"VUZID32\", \"" + sValue + "\"\r\n"}))
        return kNoFixture;
    CGetPrinterStatus status;
    BYTE* p = nullptr;
    const int n = status.ProcMain(g_pPrinter->Printer().c_str(), &p);
    // ProcMain may hand back a buffer, which this side frees with GlobalFree whatever the result.
    if (p) GlobalFree(p);
    return n;
}

std::wstring g_sCommFile;
// The lookup is a plain function with no context, so the case's name reaches it through the global
// above.
CRefString CommFileLookup() { return CRefString(g_sCommFile.c_str()); }

// 1 when the wrapper is enabled (its library loaded, bound and initialised).
int RunComm(const std::wstring& sName) {
    g_sCommFile = sName;
    // The lookup is set before the wrapper is built and cleared after, so no later test sees this
    // case's name.
    VuZidSetFileLookup(CommFileLookup);
    CVuZidBase base;
    int n = 0;
    {
        // IsEnabled is read while a CVuZid user exists; the inner scope destroys that user before
        // the lookup is cleared.
        CVuZid user(&base);
        n = base.IsEnabled() ? 1 : 0;
    }
    VuZidSetFileLookup(nullptr);
    return n;
}

std::wstring g_sUtility;
bool UtilityPrinter(StatusPrinterInfo& info) noexcept {
    info.strPrinter = L"Lumen3 Load Callers";
    info.strDriver = L"Lumen3 Load Callers Driver";
    info.strUtilityDll = g_sUtility.c_str();
    return true;
}
// Reports the local command channel as unusable for every printer and command.
bool NoCommandChannel(LPCWSTR, LPCWSTR) noexcept { return false; }

// The kind of help offered (0: none).
int RunTroubleshooting(const std::wstring& sName) {
    g_sUtility = sName;
    // The whole hook table is copied and assigned back afterwards, so the two replaced hooks last
    // for this case only.
    const CStatusPlatform saved = StatusPlatform();
    StatusPlatform().pfnGetPrinterInfo = UtilityPrinter;
    StatusPlatform().pfnLocalCommandChannelUsable = NoCommandChannel;
    CStatusInfo info;
    // Only nTsNo is set, to 1; every other field is zero.
    const StatusInfoEntry row{.nKind = 0, .nRealStatusNo = 0, .nSimpleStatusNo = 0, .nNotifyCode = 0,
                              .nOutlineId = 0, .nStatusStrId = 0, .nIconState = 0, .nUtility = 0, .nTsNo = 1,
                              .nReserved = 0, .nSoundId = 0, .nButton1 = 0, .nButton2 = 0};
    TsInfo ts;
    info.SetTroubleDialogInfo(row, ts);
    StatusPlatform() = saved;
    // ts.dwType holds the kind of help chosen; 0 means none was offered.
    return int(ts.dwType);
}

}  // namespace

// This program links every caller except the tray utility; the tray program's version links only
// that one.
bool LinksLoadCaller(ELoadCaller eCaller) { return eCaller != ELoadCaller::TrayUtility; }

int RunLoadCaller(ELoadCaller eCaller, const std::wstring& sName) {
    switch (eCaller) {
    case ELoadCaller::VersionNote: return RunVersionNote(sName);
    case ELoadCaller::OneShotStatus: return RunOneShot(sName);
    case ELoadCaller::CommLibrary: return RunComm(sName);
    case ELoadCaller::Troubleshooting: return RunTroubleshooting(sName);
    case ELoadCaller::TrayUtility: break;
    }
    // TrayUtility, or any value the switch does not name, yields kNoFixture.
    return kNoFixture;
}
