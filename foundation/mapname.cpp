// Name of the shared window-registration mapping: the driver may name its own
// table in its install script; every other printer uses the common one.
#include <cwchar>
#include <string>

#include "foundation/datreader.h"
#include "foundation/sharedmap.h"
#include "foundation/spoolinfo.h"

int GetDriverMapFileName(const wchar_t* pszPrinter, wchar_t* pszOut) {
    if (!pszOut) return 0;
    pszOut[0] = 0;
    if (!pszPrinter || !*pszPrinter) return 0;
    std::wstring sDriver, sPort;
    if (!GetPrinterDriverAndPort(pszPrinter, sDriver, sPort) || sDriver.empty()) return 0;
    const std::wstring sKey = L"Software\\NORVA\\LUM3\\Driver\\" + sDriver;
    const CRefString sName = CDatReader().GetPrivateRegString(pszPrinter, sKey.c_str(), L"MapFileName");
    const int cch = sName.GetLength();
    if (cch <= 0 || cch >= MAX_PATH) return 0;   // the caller's buffer holds 260 units
    wmemcpy(pszOut, sName.GetString(), size_t(cch) + 1);
    return cch;
}

int GetMapFileName(const wchar_t* pszPrinter, wchar_t* pszOut) {
    if (!pszOut) return 0;
    const int cch = GetDriverMapFileName(pszPrinter, pszOut);
    if (cch > 0) return cch;
    wcscpy(pszOut, kDefaultMapFileName);
    return int(wcslen(pszOut));
}
