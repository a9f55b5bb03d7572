// Driver values of the printer-sharing agent.
#include "dialogs/agentdriver.h"

#include "foundation/datreader.h"

namespace {

// A null pointer and an empty string both count as no text.
bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// The driver name is appended unchanged to form the driver's own subkey.
std::wstring DriverKey(LPCWSTR pszDriver) { return std::wstring(L"Software\\NORVA\\LUM3\\Driver\\") + pszDriver; }

}  // namespace

// With no driver name, returns empty without reading anything. With a printer, the value is read
// for that printer; otherwise it is read by driver.
std::wstring AgentDriverString(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszValue) {
    if (IsNoText(pszDriver)) return {};
    const std::wstring sKey = DriverKey(pszDriver);
    CDatReader reader;
    const CRefString s = IsNoText(pszPrinter) ? reader.GetPrivateRegStringByDriver(pszDriver, sKey.c_str(), pszValue)
                                              : reader.GetPrivateRegString(pszPrinter, sKey.c_str(), pszValue);
    return std::wstring(static_cast<LPCWSTR>(s));
}

// With no driver name, returns -1 without reading, the same result as a missing value.
int AgentDriverInt(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszValue) {
    if (IsNoText(pszDriver)) return -1;
    const std::wstring sKey = DriverKey(pszDriver);
    CDatReader reader;
    return IsNoText(pszPrinter) ? reader.GetPrivateRegIntByDriver(pszDriver, sKey.c_str(), pszValue)
                                : reader.GetPrivateRegInt(pszPrinter, sKey.c_str(), pszValue);
}

std::wstring AgentDriverFolder(LPCWSTR pszDriver, LPCWSTR pszPrinter) {
    std::wstring s = AgentDriverString(pszDriver, pszPrinter, L"InstallPath");
    while (!s.empty() && s.back() == L'\\') s.pop_back();
    if (s.empty()) return {};
    const DWORD dwAttr = GetFileAttributesW(s.c_str());
    // A path that does not exist, or names a file rather than a folder, gives empty.
    if (dwAttr == INVALID_FILE_ATTRIBUTES || !(dwAttr & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return s + L"\\";
}
