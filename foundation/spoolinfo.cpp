/*
 * Reads spooler and file facts for driver configuration: a printer or installed-driver lookup
 * fills a CDriverFiles from level-3 driver information, and its helpers derive the driver
 * directory and data file path from those strings. Each spooler query runs twice, first with no
 * buffer to learn the size, then into a vector of that size, and the structure is read in place
 * from the buffer's start. GetPrinterDriverFiles opens the printer once more through
 * GetPrinterDriverAndPort, only to take the port name.
 */
#include "foundation/spoolinfo.h"

#include <windows.h>
#include <winspool.h>

#include <cwctype>
#include <vector>

#include "foundation/handles.h"

namespace {

// Null spooler strings become empty, so no CDriverFiles field needs a null check.
std::wstring Str(const wchar_t* p) { return p ? std::wstring(p) : std::wstring(); }

void FromInfo3(const DRIVER_INFO_3W& di, CDriverFiles& out) {
    out.sDriverName = Str(di.pName);
    out.sDriverPath = Str(di.pDriverPath);
    out.sDataFile = Str(di.pDataFile);
    out.sHelpFile = Str(di.pHelpFile);
}

bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring CDriverFiles::DriverDir() const {
    // For "C:\drv\a.dll" the last backslash gives "C:\drv".
    const size_t at = sDriverPath.rfind(L'\\');
    if (at == std::wstring::npos) return sDriverPath;
    return sDriverPath.substr(0, at);
}

std::wstring CDriverFiles::DataFilePath() const {
    // A data file that is empty or already holds a backslash is returned as reported; "x.ppd" with
    // driver path "C:\drv\a.dll" gives "C:\drv\x.ppd".
    if (sDataFile.empty() || sDataFile.find(L'\\') != std::wstring::npos) return sDataFile;
    return DriverDir() + L"\\" + sDataFile;
}

bool GetPrinterDriverFiles(const wchar_t* pszPrinter, CDriverFiles& out) {
    // Reset first, so every false return leaves all fields empty.
    out = CDriverFiles();
    if (!pszPrinter || !*pszPrinter) return false;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ACCESS_USE};
    CPrinterHandle hPrinter;
    if (!OpenPrinterW(const_cast<wchar_t*>(pszPrinter), hPrinter.Put(), &pd)) return false;
    DWORD cb = 0;
    // This call only learns the size and is expected to fail; the size check below judges it.
    GetPrinterDriverW(hPrinter.Get(), nullptr, 3, nullptr, 0, &cb);
    if (cb < sizeof(DRIVER_INFO_3W)) return false;   // the spooler gave no usable size
    std::vector<BYTE> buf(cb);
    if (!GetPrinterDriverW(hPrinter.Get(), nullptr, 3, buf.data(), cb, &cb)) return false;
    FromInfo3(*reinterpret_cast<const DRIVER_INFO_3W*>(buf.data()), out);
    std::wstring sDriver;
    // The result is not checked: when the port lookup fails, sPortName stays empty and true is
    // still returned.
    GetPrinterDriverAndPort(pszPrinter, sDriver, out.sPortName);
    return true;
}

bool GetInstalledDriverFiles(const wchar_t* pszDriver, bool bExactCase, CDriverFiles& out) {
    out = CDriverFiles();
    if (!pszDriver || !*pszDriver) return false;
    DWORD cb = 0, n = 0;
    EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &cb, &n);
    if (cb == 0) return false;
    std::vector<BYTE> buf(cb);
    if (!EnumPrinterDriversW(nullptr, nullptr, 3, buf.data(), cb, &cb, &n)) return false;
    // The buffer starts with n records in a row, their strings placed after them, so pInfo[i]
    // indexes them directly.
    const auto* pInfo = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
    for (DWORD i = 0; i < n; ++i) {
        const wchar_t* pName = pInfo[i].pName;
        if (!pName) continue;   // the spooler may list entries without a name
        // The first matching entry wins, so of names differing only in case, the case-insensitive
        // search takes the earliest listed.
        const bool bMatch = bExactCase ? wcscmp(pName, pszDriver) == 0 : EqualNoCase(pName, pszDriver);
        if (!bMatch) continue;
        FromInfo3(pInfo[i], out);
        return true;
    }
    return false;
}

bool GetPrinterDriverAndPort(const wchar_t* pszPrinter, std::wstring& sDriver, std::wstring& sPort) {
    sDriver.clear();
    sPort.clear();
    if (!pszPrinter || !*pszPrinter) return false;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ACCESS_USE};
    CPrinterHandle hPrinter;
    if (!OpenPrinterW(const_cast<wchar_t*>(pszPrinter), hPrinter.Put(), &pd)) return false;
    DWORD cb = 0;
    GetPrinterW(hPrinter.Get(), 2, nullptr, 0, &cb);
    if (cb < sizeof(PRINTER_INFO_2W)) return false;
    std::vector<BYTE> buf(cb);
    if (!GetPrinterW(hPrinter.Get(), 2, buf.data(), cb, &cb)) return false;
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    sDriver = Str(p->pDriverName);
    sPort = Str(p->pPortName);
    return true;
}

std::wstring ReadIniString(const std::wstring& sFile, const wchar_t* pszSection, const wchar_t* pszKey,
                           unsigned nMaxUnits) {
    // Without a directory the profile API would read a file of the Windows folder instead.
    if (sFile.find(L'\\') == std::wstring::npos || nMaxUnits == 0) return {};
    // One unit more than nMaxUnits for the terminator: with nMaxUnits 8 the buffer has 9 units and
    // a longer value is cut to 8 characters.
    std::vector<wchar_t> buf(nMaxUnits + 1, L'\0');
    GetPrivateProfileStringW(pszSection, pszKey, L"", buf.data(), nMaxUnits + 1, sFile.c_str());
    return std::wstring(buf.data());
}

bool FileExists(const std::wstring& sPath) {
    if (sPath.empty()) return false;
    const DWORD attr = GetFileAttributesW(sPath.c_str());
    // A directory counts as not existing.
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<BYTE> PrinterInfo2(HANDLE hPrinter) {
    DWORD cbNeeded = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &cbNeeded);
    // An empty vector is the only failure signal, whether the size query or the read fails.
    if (cbNeeded < sizeof(PRINTER_INFO_2W)) return {};
    std::vector<BYTE> buf(cbNeeded);
    if (!GetPrinterW(hPrinter, 2, buf.data(), cbNeeded, &cbNeeded)) return {};
    return buf;
}
