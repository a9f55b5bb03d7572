// A complete NORVA Lumen 3 driver for the printer fixture: install script
// (install path, profile, version, model), driver data file (script name,
// auxiliary library, language module, URL module, model name, cartridge
// names), model profile with an English section, and the stand-in modules,
// all built beside the test program.
//
//   CLumenFixtureOptions opt;
//   opt.sBase = L"Demo Lumen";
//   opt.modelKeys = {{L"INKCOLORNUM", L"6"}};
//   CLumenFixtureSpec lumen(opt);
//   CPrinterFixture fx;
//   fx.Install(lumen.spec);   // then lumen.sModel, lumen.sProfile, fx.PrinterName()...
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/printerfixture/printerfixture.h"

using CKeyValues = std::vector<std::pair<std::wstring, std::wstring>>;

struct CLumenFixtureOptions {
    std::wstring sBase = L"Lumen Fixture";   // printer name; the driver is "<base> Driver"
    std::wstring sModel = L"LUMTEST";        // model identifier (the profile's model section)
    std::wstring sModelName = L"Lumen 3 Test";
    CKeyValues modelKeys;      // more keys of the profile's model section
    CKeyValues languageKeys;   // more keys of the profile's "English" section
    CKeyValues driverValues;   // more values under the driver key: name, value as the script writes it
    CKeyValues dataFileKeys;   // more keys of "User Mode Printer Driver Information"
    CKeyValues inkInfo = {{L"BK", L"Black/Pigment"}, {L"CL", L"Colour"}, {L"LLK", L"Light Light Black"}};
    bool bAuxLibrary = true;       // the driver auxiliary library stand-in
    bool bLanguageModule = true;   // the language module stand-in (names lumres_lmw.dll)
    bool bUrlModule = true;        // the URL module stand-in
    bool bSettingsModule = true;   // the settings module stand-in
};

class CLumenFixtureSpec {
public:
    explicit CLumenFixtureSpec(const CLumenFixtureOptions& opt);

    CPrinterFixtureSpec spec;
    std::wstring sModel;
    std::wstring sInstallDir;   // no trailing backslash
    std::wstring sProfile;      // full path
    // Files of the shared driver directory, named after the base so that fixtures do not collide.
    std::wstring sScriptName, sAuxName, sUrlName;
    // Files of the install directory.
    static constexpr const wchar_t* kProfileName = L"lumen.prf";
    static constexpr const wchar_t* kResDll = L"lumres.dll";
    static constexpr const wchar_t* kLmwResDll = L"lumres_lmw.dll";
    static constexpr const wchar_t* kLanguageModule = L"lumlmw.dll";
};
