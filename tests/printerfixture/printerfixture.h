// Test and demo fixture: installs a printer driver and a printer on the port
// "FILE:" through the real spooler, with the driver data file, install
// script, model profile and driver modules written from readable
// descriptions, and removes them again.
//
//   CPrinterFixture fx;
//   CPrinterFixtureSpec spec = CPrinterFixture::DefaultSpec(L"Lumen3 Fixture");
//   spec.dataFile.Section(L"User Mode Printer Driver Information").Key(L"SADatI", L"lumfx.dat");
//   spec.driverFiles.push_back({L"lumfx.dat", script.Text()});
//   ASSERT_TRUE(fx.Install(spec));
//   ... fx.PrinterName(), fx.DriverDir(), fx.InstallDir() ...
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// An INI-format text (data file, profile) built section by section.
class CIniText {
public:
    CIniText& Section(const std::wstring& sName);
    CIniText& Key(const std::wstring& sKey, const std::wstring& sValue);
    CIniText& Line(const std::wstring& sLine);   // any raw line
    const std::wstring& Text() const noexcept { return m_s; }

private:
    std::wstring m_s;
};

// An install script: section "Install" with REGPATH and REGENTER lines.
class CDatScriptText {
public:
    CDatScriptText();
    CDatScriptText& RegPath(const std::wstring& sId, const std::wstring& sMachineKey);
    // sValue as written in the script: quoted text, a bare number or a macro.
    CDatScriptText& RegEnter(const std::wstring& sId, const std::wstring& sName, const std::wstring& sValue,
                             const std::wstring& sConditions = L"");
    CDatScriptText& Line(const std::wstring& sLine);
    const std::wstring& Text() const noexcept { return m_s; }

private:
    std::wstring m_s;
};

struct CFixtureFile {
    std::wstring sName;    // file name (may hold sub-folders of the target folder)
    std::string sBytes;    // exact content
    static CFixtureFile Text(const std::wstring& sName, const std::wstring& sText);   // ANSI code page
    static CFixtureFile Copy(const std::wstring& sName, const std::wstring& sSource);  // bytes of a file
};

struct CPrinterFixtureSpec {
    std::wstring sDriverName;
    std::wstring sPrinterName;
    std::wstring sDataFileName;              // the driver data file's name
    CIniText dataFile;                       // its content
    std::wstring sHelpFileName;              // the driver's help file (optional), written empty
    std::vector<CFixtureFile> driverFiles;   // placed in the driver directory
    std::vector<CFixtureFile> installFiles;  // placed in the install directory
};

class CPrinterFixture {
public:
    CPrinterFixture() = default;
    CPrinterFixture(const CPrinterFixture&) = delete;
    CPrinterFixture& operator=(const CPrinterFixture&) = delete;
    ~CPrinterFixture() { Remove(); }

    // Names derived from one base name (driver, printer, data file).
    static CPrinterFixtureSpec DefaultSpec(const std::wstring& sBase);
    // The install directory a spec's driver gets (exists after Install).
    static std::wstring InstallDirFor(const std::wstring& sDriverName);
    // Folder of the running program (where the stand-in DLLs are built).
    static std::wstring ProgramDir();
    // For a program built one folder below the built files: where they lie.
    static void SetProgramDir(const std::wstring& sDir);

    // Removes leftovers of the same names, then installs driver and printer.
    bool Install(const CPrinterFixtureSpec& spec);
    // Deletes the printer, the driver and every file the fixture wrote.
    void Remove();
    // Removes the printer only (the driver stays), as a user deleting it would.
    bool DeletePrinterOnly();
    // Leaves what was installed in place when this object goes (for a tool
    // that installs in one run and removes in another).
    void Detach() noexcept;
    // Removes what Install(spec) puts in place, by the spec's names alone.
    static void RemoveInstalled(const CPrinterFixtureSpec& spec);

    bool WriteDriverFile(const CFixtureFile& f);
    bool WriteInstallFile(const CFixtureFile& f);
    bool RemoveDriverFile(const std::wstring& sName);
    bool RemoveInstallFile(const std::wstring& sName);
    // Printer data (GetPrinterData) of the fixture printer.
    bool SetPrinterDataDword(const wchar_t* pszName, DWORD dwValue);

    const std::wstring& PrinterName() const noexcept { return m_spec.sPrinterName; }
    const std::wstring& DriverName() const noexcept { return m_spec.sDriverName; }
    const std::wstring& DriverDir() const noexcept { return m_sDriverDir; }
    const std::wstring& InstallDir() const noexcept { return m_sInstallDir; }
    bool IsInstalled() const noexcept { return m_bInstalled; }

private:
    bool WriteFileIn(const std::wstring& sDir, const CFixtureFile& f, std::vector<std::wstring>& written);

    CPrinterFixtureSpec m_spec;
    std::wstring m_sDriverDir;
    std::wstring m_sInstallDir;
    std::wstring m_sStageDir;
    std::vector<std::wstring> m_written;   // full paths to delete on removal
    bool m_bInstalled = false;
    bool m_bPrinter = false;
};
