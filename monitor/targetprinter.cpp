#include "monitor/targetprinter.h"

#include <string>

#include "foundation/datreader.h"
#include "foundation/refstring.h"
#include "foundation/spoolinfo.h"
#include "foundation/tracelog.h"

extern "C" int LUMAPI IsMyTargetPrinter(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"IsMyTargetPrinter");
    if (!pszPrinter || !*pszPrinter) return 0;
    std::wstring sDriver, sPort;
    // A driver name longer than the 260 units of a name is no driver of ours.
    if (!GetPrinterDriverAndPort(pszPrinter, sDriver, sPort) || sDriver.empty() || sDriver.size() >= MAX_PATH)
        return 0;
    const std::wstring sKey = L"Software\\NORVA\\LUM3\\Driver\\" + sDriver;
    const CRefString strHost = CDatReader().GetPrivateRegString(pszPrinter, sKey.c_str(), L"DepExe");
    if (strHost.IsEmpty()) {
        log.Print(L"can't open resigtry. (V_RUN)\n");
        return 0;
    }
    wchar_t szSelf[MAX_PATH] = {};
    const DWORD cch = GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    // A path cut at the buffer's end names no program.
    if (cch == 0 || cch >= MAX_PATH) return 0;
    return CompareStringOrdinal(strHost.GetString(), -1, szSelf, -1, TRUE) == CSTR_EQUAL ? 1 : 0;
}
