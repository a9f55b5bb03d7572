/*
 * Builds the whole printer-fixture spec for a driver from one set of options. Names come from the
 * base: the data file name's stem gives the script, auxiliary, URL and help names. The data file,
 * the install script of registry entries and the model profile are assembled as text, and each
 * option list of extra keys is appended after the fixed keys of its section. Files are split
 * between driverFiles, for the shared driver folder, and installFiles, for this driver's install
 * folder, and CPrinterFixture::Install writes both.
 */
#include "tests/printerfixture/lumenfixture.h"

namespace {
constexpr wchar_t kUmpdi[] = L"User Mode Printer Driver Information";
#ifdef _WIN64
// The pointer width picks both the data-file key and the settings module's file name, so a 64-bit
// build writes the 64-bit names.
constexpr wchar_t kAuxKey[] = L"NVDRVAUX64";
constexpr wchar_t kSettingsModule[] = L"nvset64.dll";
#else
constexpr wchar_t kAuxKey[] = L"NVDRVAUX";
constexpr wchar_t kSettingsModule[] = L"nvset32.dll";
#endif

// Resolved through ProgramDir, so SetProgramDir redirects every module copied below.
std::wstring Built(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

std::wstring Stem(const std::wstring& sDataFileName) {
    // Only the last extension goes: "DemoLumen.ini" gives "DemoLumen"; a name without a dot comes
    // back whole.
    const size_t dot = sDataFileName.rfind(L'.');
    return dot == std::wstring::npos ? sDataFileName : sDataFileName.substr(0, dot);
}
}  // namespace

CLumenFixtureSpec::CLumenFixtureSpec(const CLumenFixtureOptions& opt) {
    spec = CPrinterFixture::DefaultSpec(opt.sBase);
    sModel = opt.sModel;
    sInstallDir = CPrinterFixture::InstallDirFor(spec.sDriverName);
    sProfile = sInstallDir + L"\\" + kProfileName;
    // Base "Demo Lumen" gives "DemoLumen.ini", stem "DemoLumen", then "DemoLumen.dat",
    // "DemoLumenaux.dll", "DemoLumenurl.dll" and "DemoLumen.hlp".
    const std::wstring sStem = Stem(spec.sDataFileName);
    sScriptName = sStem + L".dat";
    sAuxName = sStem + L"aux.dll";
    sUrlName = sStem + L"url.dll";
    spec.sHelpFileName = sStem + L".hlp";

    // The Key calls that follow without a Section stay in this section until Section(L"InkInfo").
    spec.dataFile.Section(kUmpdi).Key(L"SADatI", sScriptName);
    if (opt.bAuxLibrary) spec.dataFile.Key(kAuxKey, sAuxName);
    if (opt.bLanguageModule) spec.dataFile.Key(L"LMWModuleI", kLanguageModule).Key(L"LUM3UIRESModuleI", kLmwResDll);
    if (opt.bUrlModule) spec.dataFile.Key(L"GoNorvaModuleI", sUrlName);
    spec.dataFile.Key(L"ModelNameI", opt.sModelName).Key(L"HelpKey", L"lumhelp.chm");
    // A key that repeats a fixed one is written as a second line, not a replacement.
    for (const auto& [k, v] : opt.dataFileKeys) spec.dataFile.Key(k, v);
    spec.dataFile.Section(L"InkInfo");
    for (const auto& [k, v] : opt.inkInfo) spec.dataFile.Key(k, v);

    CDatScriptText script;
    // Ids "1" and "2" name the two keys, and each RegEnter refers to its key by id; InstallPath is
    // quoted with a trailing backslash, unlike sInstallDir.
    script.RegPath(L"1", L"Software\\NORVA\\LUM3\\Driver\\" + spec.sDriverName)
        .RegPath(L"2", L"Software\\NORVA\\LUM3\\Profile")
        .RegEnter(L"1", L"InstallPath", L"\"" + sInstallDir + L"\\\"")
        .RegEnter(L"1", L"Profile", L"\"" + sProfile + L"\"")
        .RegEnter(L"1", L"VUZID_VERSION", L"3")
        .RegEnter(L"1", L"ModelID", L"\"" + sModel + L"\"");
    // Values are written as given, so string values need their own quotes.
    for (const auto& [k, v] : opt.driverValues) script.RegEnter(L"1", k, v);
    script.RegEnter(L"2", sModel, L"\"" + sProfile + L"\"");
    spec.driverFiles.push_back(CFixtureFile::Text(sScriptName, script.Text()));
    // Copy reads the source at this point; a missing source gives an empty file, not a failure.
    if (opt.bAuxLibrary) spec.driverFiles.push_back(CFixtureFile::Copy(sAuxName, Built(L"drvaux_standin.dll")));
    if (opt.bUrlModule) spec.driverFiles.push_back(CFixtureFile::Copy(sUrlName, Built(L"gourl_standin.dll")));

    CIniText profile;
    profile.Section(sModel).Key(L"PrnDll", L"lumprn.dll").Key(L"BmpDll", L"lumbmp.dll");
    for (const auto& [k, v] : opt.modelKeys) profile.Key(k, v);
    profile.Section(L"Language").Key(L"German", L"7,1").Key(L"English", L"9,1");
    profile.Section(L"German").Key(L"ResDll", L"lumres_de.dll").Key(L"VifHelpFile", L"HelpKey");
    profile.Section(L"English").Key(L"ResDll", kResDll).Key(L"VifHelpFile", L"HelpKey");
    // These keys land in the "English" section because it is the last one opened.
    for (const auto& [k, v] : opt.languageKeys) profile.Key(k, v);
    spec.installFiles.push_back(CFixtureFile::Text(kProfileName, profile.Text()));
    spec.installFiles.push_back(CFixtureFile::Copy(kResDll, Built(L"lumres.dll")));
    if (opt.bLanguageModule) {
        // The same resource library is installed a second time under the language module's
        // resource name.
        spec.installFiles.push_back(CFixtureFile::Copy(kLmwResDll, Built(L"lumres.dll")));
        spec.installFiles.push_back(CFixtureFile::Copy(kLanguageModule, Built(L"langmod_standin.dll")));
    }
    if (opt.bSettingsModule) spec.installFiles.push_back(CFixtureFile::Copy(kSettingsModule, Built(L"nvset_standin.dll")));
}
