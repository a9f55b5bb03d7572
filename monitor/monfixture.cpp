/*
 * Builds the lummon test printer's driver package, installs it through CPrinterFixture, and sets
 * or clears a printer's offline flag through the spooler. Install turns the options into a fixture
 * spec: data-file keys naming the install script and auxiliary library, a script whose registry
 * entries point the driver key at the install folder and the model's profile, a profile naming the
 * monitor, resource and utility libraries, and the files to copy. MonitorLibrary reports a path
 * only when Install copied the monitor library.
 */
#include "monitor/monfixture.h"

#include <winspool.h>

#include <memory>

const wchar_t* LumMonLibraryName() noexcept {
#ifdef _WIN64
    return L"lummon64.dll";
#else
    return L"lummon32.dll";
#endif
}

std::wstring CLumMonPrinter::MonitorLibrary() const {
    // Empty before any Install, since the field starts false, and after an Install with
    // fMonitorLibrary off.
    return m_fMonitorLibrary ? m_fx.InstallDir() + L"\\" + LumMonLibraryName() : std::wstring();
}

bool CLumMonPrinter::Install(const CLumMonPrinterOptions& options) {
    CPrinterFixtureSpec spec = CPrinterFixture::DefaultSpec(options.sBase);
    const std::wstring sInstall = CPrinterFixture::InstallDirFor(spec.sDriverName);
    const std::wstring sBin = CPrinterFixture::ProgramDir() + L"\\";
#ifdef _WIN64
    // The data-file key for the auxiliary library depends on build bitness, as the monitor library
    // name does.
    const wchar_t* pszAuxKey = L"NVDRVAUX64";
#else
    const wchar_t* pszAuxKey = L"NVDRVAUX";
#endif
    spec.dataFile.Section(L"User Mode Printer Driver Information")
        .Key(L"SADatI", L"lummon.dat")
        .Key(pszAuxKey, L"lummonaux.dll");
    if (!options.sInkCartridge.empty()) spec.dataFile.Section(L"InkInfo").Key(L"CL", options.sInkCartridge);

    const std::wstring sProfile = sInstall + L"\\lummon.prf";
    CDatScriptText script;
    // Path "1" is the driver's own key and "2" the profile key; the last entry maps the model name
    // to the profile file, and InstallPath keeps its trailing backslash inside the quotes.
    script.RegPath(L"1", L"Software\\NORVA\\LUM3\\Driver\\" + spec.sDriverName)
        .RegPath(L"2", L"Software\\NORVA\\LUM3\\Profile")
        .RegEnter(L"1", L"InstallPath", L"\"" + sInstall + L"\\\"")
        .RegEnter(L"1", L"Profile", L"\"" + sProfile + L"\"")
        .RegEnter(L"1", L"ModelID", std::wstring(L"\"") + kLumMonModel + L"\"")
        .RegEnter(L"2", kLumMonModel, L"\"" + sProfile + L"\"");
    // Timer texts are written as given, e.g. "30,10"; an empty option writes no entry at all.
    if (!options.sLocalTimer.empty())
        script.RegEnter(L"1", L"LocalMonitoringTimer", L"\"" + options.sLocalTimer + L"\"");
    if (!options.sNetworkTimer.empty())
        script.RegEnter(L"1", L"NetworkMonitoringTimer", L"\"" + options.sNetworkTimer + L"\"");
    for (const auto& value : options.driverValues) script.RegEnter(L"1", value.first, L"\"" + value.second + L"\"");
    if (!options.sInkTankType.empty())
        script.RegPath(L"3", L"Software\\NORVA\\LUM3\\Driver\\" + spec.sDriverName + L"\\InkOrder")
            .RegEnter(L"3", L"InkTankType", L"\"" + options.sInkTankType + L"\"");
    spec.driverFiles.push_back(CFixtureFile::Text(L"lummon.dat", script.Text()));
    spec.driverFiles.push_back(CFixtureFile::Copy(L"lummonaux.dll", sBin + L"drvaux_standin.dll"));

    CIniText profile;
    auto& model = profile.Section(kLumMonModel);
    if (options.fMonitorLibrary) model.Key(L"PrnDll", LumMonLibraryName());
    if (!options.sBitmapLibrary.empty()) model.Key(L"BmpDll", options.sBitmapLibrary);
    // ITEMNUM is the count of kLumMonNotifyDefaults, here 4, followed by one ITEM<code> key per
    // entry, e.g. ITEM012 = 1.
    model.Key(L"SoundNotifyEnable", std::to_wstring(kLumMonSoundNotify))
        .Key(L"TrayIconEnable", std::to_wstring(kLumMonTrayIconEnable))
        .Key(L"TrayIconSelected", std::to_wstring(kLumMonTrayIconSelected))
        .Key(L"UTILITY", L"lumutil.dll")
        .Key(L"ITEMNUM", std::to_wstring(std::size(kLumMonNotifyDefaults)));
    for (const auto& item : kLumMonNotifyDefaults)
        model.Key(std::wstring(L"ITEM") + item.pszName, std::to_wstring(item.dwValue));
    if (options.fChipWarningByCountry) profile.Section(L"VREX").Key(L"MKIWT", L"1");
    profile.Section(L"Language").Key(L"English", L"9,1");
    profile.Section(L"English").Key(L"ResDll", L"lumres.dll");
    spec.installFiles.push_back(CFixtureFile::Text(L"lummon.prf", profile.Text()));
    spec.installFiles.push_back(CFixtureFile::Copy(L"lumres.dll", sBin + L"lumres.dll"));
    if (options.fMonitorLibrary)
        spec.installFiles.push_back(CFixtureFile::Copy(LumMonLibraryName(), sBin + LumMonLibraryName()));
    if (!options.sHelpFile.empty())
        spec.installFiles.push_back(CFixtureFile::Text(options.sHelpFile, L"help file of the test printer"));
    for (const auto& file : options.installFiles) spec.installFiles.push_back(file);
    // Set before the fixture install runs, so MonitorLibrary follows the options even when that
    // install fails.
    m_fMonitorLibrary = options.fMonitorLibrary;
    return m_fx.Install(spec);
}

bool LumMonSetPrinterOffline(const std::wstring& sPrinter, bool fOffline) {
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(sPrinter.c_str()), &h, &pd)) return false;
    DWORD cb = 0;
    // The first call only asks for the size; a size below PRINTER_INFO_2W leaves pb null and the
    // result false.
    GetPrinterW(h, 2, nullptr, 0, &cb);
    std::unique_ptr<BYTE[]> pb(cb >= sizeof(PRINTER_INFO_2W) ? new BYTE[cb] : nullptr);
    bool fOk = false;
    if (pb && GetPrinterW(h, 2, pb.get(), cb, &cb)) {
        auto* pInfo = reinterpret_cast<PRINTER_INFO_2W*>(pb.get());
        if (fOffline)
            pInfo->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
        else
            pInfo->Attributes &= ~DWORD(PRINTER_ATTRIBUTE_WORK_OFFLINE);
        // A null security descriptor makes the level-2 SetPrinterW leave the printer's security
        // unchanged.
        pInfo->pSecurityDescriptor = nullptr;
        fOk = SetPrinterW(h, 2, pb.get(), 0) != FALSE;
    }
    // Reached on every path once OpenPrinterW succeeded, so the handle is always closed.
    ClosePrinter(h);
    return fOk;
}
