// Test fixture of the tray program: a NORVA Lumen 3 printer on the real
// spooler whose driver names the stand-ins (host program, dependent and
// driver-update programs, utility library, ink-shop module) and carries a
// Menu key with the extra items, plus readers for the stand-ins' records
// and the logon entries (the tray program's line log: traytest_linelog.h).
// Test code only.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/printerfixture/lumenfixture.h"
#include "trayapp/traytest_linelog.h"

struct CTrayTestOptions {
    std::wstring sBase = L"Lumen Tray";
    int nEndTime = 0;          // profile "TrayIconEndTime"; 0 writes none
    int nIconSelected = 0;     // profile "TrayIconSelected" (the default the monitor library writes)
    int nIconEnable = 1;       // profile "TrayIconEnable"
    std::wstring sSeparators;  // Menu "Separators"; empty writes none
    bool fDriverUpdate = true; // driver value "DriverUpdateName"
    bool fRtlMenu = false;     // the resource library whose menu reads right to left
};

// Menu values of the fixture's driver (command, text with "<dir>" for the
// stand-in folder).
struct CTrayMenuValue {
    int nCommand;
    const wchar_t* pszText;
};
extern const CTrayMenuValue kTrayMenuValues[];
extern const size_t kTrayMenuValueCount;

class CTrayTestPrinter {
public:
    CTrayTestPrinter() = default;
    CTrayTestPrinter(const CTrayTestPrinter&) = delete;
    CTrayTestPrinter& operator=(const CTrayTestPrinter&) = delete;
    ~CTrayTestPrinter();

    bool Install(const CTrayTestOptions& options = CTrayTestOptions());
    const std::wstring& Printer() const noexcept { return m_fx.PrinterName(); }
    const std::wstring& Driver() const noexcept { return m_fx.DriverName(); }
    const std::wstring& Model() const noexcept { return m_sModel; }
    const std::wstring& Dir() const noexcept { return m_sDir; }   // install folder, no trailing backslash
    std::wstring Tool(const wchar_t* pszName) const { return m_sDir + L"\\" + pszName; }
    std::wstring MenuText(int nCommand) const;   // the fixture's value with the folder filled in
    CPrinterFixture& Fixture() noexcept { return m_fx; }
    // Removes the stand-ins' records, the logon entry and the target key.
    void ClearTraces();

private:
    CPrinterFixture m_fx;
    CLumenFixtureSpec* m_pSpec = nullptr;
    std::wstring m_sModel;
    std::wstring m_sDir;
};

// One start recorded by the host-program stand-in.
struct CHostRecCall {
    std::wstring sProgram;
    std::wstring sCommandLine;
    std::wstring sArgFileName;
    std::vector<BYTE> argFile;
    bool fHasArgFile = false;
};
DWORD HostRecCalls();
bool HostRecCall(DWORD n, CHostRecCall& out);
void ClearHostRec();
// The ink-shop stand-in's record: calls and last printer.
DWORD TavrimCalls(std::wstring* psPrinter = nullptr);

// Logon entries of the current user.
bool SetRunValue(const std::wstring& sName, const std::wstring& sText);
bool HasRunValue(const std::wstring& sName);
void DeleteRunValue(const std::wstring& sName);
// The printer's target key path under HKCU; empty when it has none.
std::wstring TargetKeyOf(const std::wstring& sPrinter);
DWORD TargetDword(const std::wstring& sPrinter, const wchar_t* pszName, DWORD dwMissing = 0xFFFFFFFF);
bool SetTargetDword(const std::wstring& sPrinter, const wchar_t* pszName, DWORD dwValue);

// A new argument file of the system's own kind holding the text and its
// terminating zero unit; its full path.
std::wstring WriteOwnArgFile(const std::wstring& sText);
bool FileExistsW(const std::wstring& sPath);
// The text as the bytes an argument file holds (UTF-16 and a zero unit).
std::vector<BYTE> ArgBytes(const std::wstring& sText);

// The whole file (the utility stand-in's call log); empty when it is missing.
std::string ReadFileText(const std::wstring& sPath);
