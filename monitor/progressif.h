// The job-progress interface: one instance hides whether the maker's progress
// library (bound by ordinal) or its print-progress service (RPC) answers.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/refstring.h"

// Job information ids the follower uses.
enum : DWORD {
    NVM_JOBINFO_WINJOBID = 3,
    NVM_JOBINFO_HOSTINFO = 4,       // 34 bytes
    NVM_JOBINFO_PAPER = 21,         // 3 x 16-bit
    NVM_JOBINFO_INKSET = 22,        // 64 bytes
    NVM_JOBINFO_DOCUMENT = 23,      // 130 bytes of UTF-16 text
    NVM_JOBINFO_PAPERSOURCE = 24,   // 130 bytes each
    NVM_JOBINFO_MEDIATYPE = 25,
    NVM_JOBINFO_PAPERSIZE = 26,
    NVM_JOBINFO_JOBSTATUS = 101,    // 4
    NVM_JOBINFO_SHEETS = 102,       // 8
    NVM_JOBINFO_PROGRESS = 103,     // 8
    NVM_JOBINFO_104 = 104,          // 4
    NVM_JOBINFO_COMMAND = 201,
    NVM_JOBINFO_DELREASON = 202,
    NVM_JOBINFO_WAITFLAGS = 203,    // 4
};

// What the transport choice reads from the spooler and the platform, behind
// one seam so that tests can ask for the service road.
struct CProgressTransportFacts {
    bool fNT = true;
    DWORD dwMajorVersion = 6;
    std::wstring sJobDataType;       // level-2 record of the starting job
    bool fHasEmfDespooling = false;  // printer data "EMFDespoolingSetting"
    DWORD dwEmfDespooling = 0;
};
using PFN_PROGRESSTRANSPORTFACTS = void (*)(LPCWSTR pszPrinter, DWORD dwJobId, CProgressTransportFacts& facts);
// Tests only: replaces the spooler and platform queries (null restores them).
void ProgressSetTransportFactsForTest(PFN_PROGRESSTRANSPORTFACTS pfn) noexcept;
// Tests only: the folder the library is loaded from instead of the host
// program's (null restores it).
void ProgressSetLibraryDirForTest(LPCWSTR pszDir) noexcept;

// How a load reaches the service: protocol, network address, endpoint.
struct CProgressBinding {
    bool fRpc = false;
    std::wstring sProtocol, sServer, sEndpoint;
    std::wstring sPrinterOnServer;   // the printer name without its server part
};
// The transport choice of a load (exposed for the tests): fRpc false means
// the library road.
CProgressBinding ChooseProgressTransport(LPCWSTR pszPrinter, LPCWSTR pszServiceName, const CProgressTransportFacts& facts,
                                         LPCWSTR pszComputerName);

// True for a library or service name that may be used: not empty, no path
// separator or drive (a setting must not lead the load out of its folder).
bool IsPlainProgressName(LPCWSTR pszName) noexcept;

class CProgressIF {
public:
    CProgressIF() noexcept = default;
    virtual ~CProgressIF();
    CProgressIF(const CProgressIF&) = delete;
    CProgressIF& operator=(const CProgressIF&) = delete;

    // Non-zero when loaded.
    int NVMA_Load(LPCWSTR pszInterface, LPCWSTR pszPrinter, DWORD dwStartJobId, LPCWSTR pszService) noexcept;
    int NVMA_Free() noexcept;
    // The handle, 0 when the job cannot be followed.
    UINT_PTR NVMA_Open(LPCWSTR pszPrinter, LPCWSTR pszPort, DWORD dwLevel, DWORD* pdwJobId) noexcept;
    int NVMA_Close(UINT_PTR hIF) noexcept;
    int NVMA_Test(UINT_PTR hIF) noexcept;
    DWORD NVMA_GetCurrentJob(UINT_PTR hIF) noexcept;
    int NVMA_TestJob(UINT_PTR hIF, DWORD dwJob) noexcept;
    int NVMA_SetJobInfo(UINT_PTR hIF, DWORD dwJob, DWORD dwInfo, const void* pValue) noexcept;
    int NVMA_GetJobInfo(UINT_PTR hIF, DWORD dwJob, DWORD dwInfo, void* pBuffer, DWORD cbBuffer,
                        DWORD* pcbData) noexcept;
    void NVMA_StartProgress(UINT_PTR hIF, DWORD dwJob) noexcept;
    void NVMA_EndProgress(UINT_PTR hIF, DWORD dwJob) noexcept;

    bool IsRpc() const noexcept { return m_nTransport == 1; }

private:
    // The library's entry point of that ordinal, looked up at each call.
    FARPROC EntryAddress(WORD wOrdinal) const noexcept;
    template <class TFn>
    TFn Entry(WORD wOrdinal) const noexcept {
        return reinterpret_cast<TFn>(reinterpret_cast<void (*)()>(EntryAddress(wOrdinal)));
    }
    void FreeBinding() noexcept;

    int m_nTransport = 0;             // 0 library, 1 RPC
    HMODULE m_hLibrary = nullptr;
    UINT_PTR m_hOpenRpc = 0;          // handle the service gave NVMA_Open
    void* m_hContext = nullptr;       // the service's context handle
    void* m_hBinding = nullptr;       // RPC_BINDING_HANDLE made from the string binding
    std::wstring m_sPrinterOnServer;
};
