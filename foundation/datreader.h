// Answers per-driver settings from the driver's install script: the value a
// given registry key path and value name would get on the running system.
#pragma once
#include <string>

#include "foundation/datscript.h"
#include "foundation/refstring.h"

class CDatFileFinder {
public:
    CRefString GetDriverDir(const wchar_t* pszPrinter) const;
    CRefString GetDataFile(const wchar_t* pszPrinter) const;
    CRefString GetDatPath(const wchar_t* pszPrinter) const;
    CRefString GetDriverName(const wchar_t* pszPrinter) const;
    CRefString GetDatPathByDriver(const wchar_t* pszDriver) const;
    // Driver directory and data file of an installed driver; false when none has that name.
    bool GetDriverFilesByDriver(const wchar_t* pszDriver, CRefString& sDriverDir, CRefString& sDataFile) const;
};

class CDatReader {
public:
    CRefString GetPrivateRegString(const wchar_t* pszPrinter, const wchar_t* pszKeyPath,
                                   const wchar_t* pszName) const;
    int GetPrivateRegInt(const wchar_t* pszPrinter, const wchar_t* pszKeyPath, const wchar_t* pszName) const;
    CRefString GetPrivateRegStringByDriver(const wchar_t* pszDriver, const wchar_t* pszKeyPath,
                                           const wchar_t* pszName) const;
    int GetPrivateRegIntByDriver(const wchar_t* pszDriver, const wchar_t* pszKeyPath,
                                 const wchar_t* pszName) const;
    // On behalf of the printer when one is named, else of the driver: a
    // printer known only by its network port has no spooler entry to ask.
    CRefString GetPrivateRegStringFor(const wchar_t* pszPrinter, const wchar_t* pszDriver,
                                      const wchar_t* pszKeyPath, const wchar_t* pszName) const;
};

// Builds the table of one printer's (bByDriver: one driver's) install script;
// false when there is no usable table. Exposed for the tests.
bool BuildDatTable(const wchar_t* pszName, bool bByDriver, CDatTable& table);
// The whole script file as text (ANSI code page); false when unreadable or too large.
bool ReadDatScriptText(const std::wstring& sPath, std::wstring& sText);
