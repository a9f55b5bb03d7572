// The spooler facts the driver configuration reads (driver name, files and
// directory of a printer or of an installed driver). All spooler queries of
// this piece go through these functions.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct CDriverFiles {
    std::wstring sDriverName;
    std::wstring sDriverPath;   // driver file, full path
    std::wstring sDataFile;     // as the spooler reports it
    std::wstring sHelpFile;
    std::wstring sPortName;     // printer queries only
    // Directory of the driver file without trailing backslash (the whole path
    // when it holds no backslash).
    std::wstring DriverDir() const;
    // Data file, prefixed with the driver directory when it names no directory.
    std::wstring DataFilePath() const;
};

// Files of the printer's driver (level-3 driver information); false when the
// printer cannot be opened or queried.
bool GetPrinterDriverFiles(const wchar_t* pszPrinter, CDriverFiles& out);
// Files of an installed driver of the local machine; bExactCase compares the
// name case-sensitively.
bool GetInstalledDriverFiles(const wchar_t* pszDriver, bool bExactCase, CDriverFiles& out);
// Driver and port name of a printer (level-2 printer information).
bool GetPrinterDriverAndPort(const wchar_t* pszPrinter, std::wstring& sDriver, std::wstring& sPort);

// A value of an INI-format file, at most nMaxUnits units; empty when missing.
std::wstring ReadIniString(const std::wstring& sFile, const wchar_t* pszSection, const wchar_t* pszKey,
                           unsigned nMaxUnits);
bool FileExists(const std::wstring& sPath);

// Level-2 information of an open printer, in a buffer of the size the
// spooler asks for; empty when it has none.
std::vector<BYTE> PrinterInfo2(HANDLE hPrinter);
