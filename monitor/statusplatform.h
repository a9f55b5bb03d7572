// What the status model asks of the rest of lummon and of the platform, kept
// behind one table of functions: the current printer's information (owned by
// the library's printer information store), the local command channel test
// (the communication wrapper), and the spooler questions Wine cannot answer
// (job data types, waiting jobs). The defaults make the real calls; tests and
// the library's start-up replace entries.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"

struct StatusPrinterInfo {
    CRefString strPrinter;
    CRefString strDriver;
    CRefString strPort;
    CRefString strModel;
    CRefString strProfile;      // model profile path
    CRefString strUtilityDll;   // path of the driver's maintenance-utility library
    int nSetupUtility = 0;      // model profile "SetupUtility": the set-up utility is offered
};

struct CStatusPlatform {
    // The printer the library works for now; false when none is known.
    bool (*pfnGetPrinterInfo)(StatusPrinterInfo& info) noexcept;
    // Whether the local command channel (0x10000005, command mode) can be
    // selected for the printer (name kind 1) or, without one, the port (kind 0).
    bool (*pfnLocalCommandChannelUsable)(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept;
    // Data type of a spooled job ("RAW", "NT EMF 1.008"); false when unknown.
    bool (*pfnGetJobDataType)(DWORD dwJobId, LPCWSTR pszPrinter, LPCWSTR pszPort, CRefString& strType) noexcept;
    // Whether the printer's queue holds a job.
    bool (*pfnPrinterHasJobs)(LPCWSTR pszPrinter) noexcept;
    // The user's country code, -1 when none is set.
    int (*pfnGetNation)() noexcept;
    // Cartridge caption of the printer's status texts.
    bool (*pfnGetInkCartridgeText)(LPCWSTR pszPrinter, HMODULE hResModule, CRefString& strText) noexcept;
};

CStatusPlatform& StatusPlatform() noexcept;
// The table with every entry at its real default.
CStatusPlatform DefaultStatusPlatform() noexcept;
