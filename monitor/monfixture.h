// Test and demo fixture: a printer whose driver package names lummon as its
// monitor library, with install script, model profile, resource library and
// driver auxiliary library, installed through the real spooler on "FILE:".
// The status of the printer comes from the simulated printer (lumsim.h),
// steered by the printer's name.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/printerfixture/printerfixture.h"

// What the model profile holds; tests compare the written defaults with it.
inline constexpr wchar_t kLumMonModel[] = L"LUMTEST";
inline constexpr wchar_t kLumMonModelName[] = L"Lumen 3 Test";   // data file "ModelNameI" (with the URL module)
inline constexpr DWORD kLumMonSoundNotify = 1;
inline constexpr DWORD kLumMonTrayIconEnable = 1;
inline constexpr DWORD kLumMonTrayIconSelected = 0;
struct CLumMonNotifyDefault {
    const wchar_t* pszName;   // "%03d" of the notify code
    DWORD dwValue;
};
inline constexpr CLumMonNotifyDefault kLumMonNotifyDefaults[] = {
    {L"012", 1}, {L"011", 1}, {L"009", 0}, {L"501", 1}};

struct CLumMonPrinterOptions {
    std::wstring sBase = L"Lumen3 Monitor";
    std::wstring sLocalTimer;     // install-script "LocalMonitoringTimer"; empty: none
    std::wstring sNetworkTimer;   // "NetworkMonitoringTimer"; empty: none
    bool fMonitorLibrary = true;  // copy lummon<bits>.dll into the install folder as "PrnDll"
    std::wstring sBitmapLibrary;  // profile "BmpDll" (a file of the install folder); empty: none
    // Data file [InkInfo] "CL": the cartridge names the status texts and the
    // ink pane give ("/" between names); empty: none.
    std::wstring sInkCartridge = L"NORVA 33/NORVA 34";
    bool fChipWarningByCountry = false;   // profile "VREX" MKIWT = 1
    std::wstring sHelpFile;       // a file of this name in the install folder; empty: none
    bool fUrlModule = false;      // the driver's URL module stand-in, with the model name it is asked for
    // Further install-script texts under the driver key (name, text), the
    // "InkOrder" sub-key's "InkTankType" (empty: none), and further files of
    // the install folder.
    std::vector<std::pair<std::wstring, std::wstring>> driverValues;
    std::wstring sInkTankType;
    std::vector<CFixtureFile> installFiles;
};

class CLumMonPrinter {
public:
    bool Install(const CLumMonPrinterOptions& options);
    void Remove() { m_fx.Remove(); }

    const std::wstring& Printer() const noexcept { return m_fx.PrinterName(); }
    const std::wstring& Driver() const noexcept { return m_fx.DriverName(); }
    const wchar_t* Port() const noexcept { return L"FILE:"; }
    const wchar_t* Model() const noexcept { return kLumMonModel; }
    std::wstring Profile() const { return m_fx.InstallDir() + L"\\lummon.prf"; }
    std::wstring ResourceLibrary() const { return m_fx.InstallDir() + L"\\lumres.dll"; }
    // The copy of the monitor library the profile names (empty without one).
    std::wstring MonitorLibrary() const;
    CPrinterFixture& Fixture() noexcept { return m_fx; }

private:
    CPrinterFixture m_fx;
    bool m_fMonitorLibrary = false;
};

// Name of the built monitor library of this build ("lummon64.dll").
const wchar_t* LumMonLibraryName() noexcept;
// Whether the spooler shows the printer offline (set / clear).
bool LumMonSetPrinterOffline(const std::wstring& sPrinter, bool fOffline);
