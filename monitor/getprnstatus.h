// One-shot status for host programs: CGetPrinterStatus loads its own
// instance of the communication library, checks the model, opens a status
// channel, fetches the raw reply into a global-memory buffer and releases
// everything again. The exports PrGetPrinterStatus, PrGetPrinterStatus2 and
// PrReleasePrinterStatus are built on it.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "monitor/lumexports.h"
#include "monitor/vuzidapi.h"

// Result codes (> 0: bytes of status in the buffer).
enum : int {
    PRSTAT_ERR_NONAME = -50,
    PRSTAT_ERR_NOPOINTER = -51,
    PRSTAT_ERR_LOAD = -53,
    PRSTAT_ERR_ENTRY = -54,
    PRSTAT_ERR_NOCHANNEL = -55,
    PRSTAT_ERR_NOMEMORY = -56,
    PRSTAT_ERR_MODEL = -57,
    PRSTAT_ERR_THREAD = -58,
    PRSTAT_ERR_EXCEPTION = -99,
};

class CGetPrinterStatus {
public:
    CGetPrinterStatus() noexcept = default;
    int ProcMain(LPCWSTR pszPrinter, BYTE** ppBuffer) noexcept;

    int StartProc(LPCWSTR pszPrinter, HMODULE& hModule) noexcept;
    HMODULE LoadVuzid(LPCWSTR pszPrinter) noexcept;
    int SetVuzidFunc(HMODULE hModule) noexcept;
    static int CheckOSVersion() noexcept;
    // 1 read (the output may be empty), 204 no driver name.
    static int GetLumDrvRegData(LPCWSTR pszPrinter, LPCWSTR pszName, CRefString& strOut) noexcept;
    int CheckModelID(LPCWSTR pszPrinter) noexcept;
    int SelectChannel(LPCWSTR pszPrinter) noexcept;
    int GetPrnStatus(int hChannel, BYTE** ppBuffer) noexcept;
    void EndProc(HMODULE hModule, int hChannel) noexcept;

    DWORD GetSelectedChannel() const noexcept { return m_dwChannel; }
    WORD GetSelectedMode() const noexcept { return m_wMode; }

private:
    PFN_NBInitialize m_pfnInitialize = nullptr;
    PFN_NBRelease m_pfnRelease = nullptr;
    PFN_NBGetAvailableChannel m_pfnGetAvailableChannel = nullptr;
    PFN_NBOpenChannel m_pfnOpenChannel = nullptr;
    PFN_NBCloseChannel m_pfnCloseChannel = nullptr;
    PFN_NBGetStatus m_pfnGetStatus = nullptr;
    PFN_NBGetDeviceID m_pfnGetDeviceID = nullptr;
    DWORD m_dwChannel = 0;
    WORD m_wMode = 0;
};

extern "C" {
int LUMAPI PrGetPrinterStatus(LPCSTR pszPrinter, BYTE** ppBuffer) noexcept;
int LUMAPI PrGetPrinterStatus2(LPCWSTR pszPrinter, BYTE** ppBuffer, BYTE* pbyGenuine) noexcept;
void LUMAPI PrReleasePrinterStatus(BYTE* pBuffer) noexcept;
}
using PFN_PrGetPrinterStatus = int(LUMAPI*)(LPCSTR, BYTE**);
using PFN_PrGetPrinterStatus2 = int(LUMAPI*)(LPCWSTR, BYTE**, BYTE*);
using PFN_PrReleasePrinterStatus = void(LUMAPI*)(BYTE*);

// The genuine-cartridge verdict PrGetPrinterStatus2 asks for: 0 unknown,
// 1 a logo error, 2 none. Set by the part of the library that holds the
// check; without one the byte stays 0.
using PFN_LUMGENUINEVERDICT = BYTE (*)(LPCWSTR pszPrinter);
void LumSetGenuineVerdict(PFN_LUMGENUINEVERDICT pfn) noexcept;
