// The host-program test shared by the document-settings export and the tray launch.
#include "monitor/targetprinter.h"

#include "foundation/datreader.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"

int IsMyTargetPrinter(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"IsMyTargetPrinter");
    try {
        if (!pszPrinter || !*pszPrinter) return 0;
        const CRefString sDriver = GetPrnDriverName(pszPrinter);
        if (sDriver.IsEmpty()) return 0;
        const CRefString sKey = CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + sDriver;
        const CRefString sDepExe = CDatReader().GetPrivateRegString(pszPrinter, sKey, L"DepExe");
        if (sDepExe.IsEmpty()) {
            log.Print(L"can't open resigtry. (V_RUN)\n");
            return 0;
        }
        wchar_t szSelf[MAX_PATH] = {};
        const DWORD cch = GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
        // A path cut at the buffer's end names another file: never a match.
        if (cch == 0 || cch >= MAX_PATH) return 0;
        return sDepExe.CompareNoCase(szSelf) == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
