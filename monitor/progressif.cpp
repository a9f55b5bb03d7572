/*
 * Reaches a job-progress interface either as a DLL loaded from the host program's folder, called
 * by export ordinal, or as a service reached by RPC. NVMA_Load gathers facts about the OS, the
 * job's data type and the printer's EMF despooling setting, from RealFacts or a test hook, and
 * ChooseProgressTransport turns them into a binding. Every later NVMA_ call branches on
 * m_nTransport: 1 uses the RPC context m_hContext, anything else looks up a library entry in
 * m_hLibrary. NVMA_Load must come first, NVMA_Open's handle is passed to the other calls, and
 * NVMA_Free closes any open RPC handle before freeing the context and the binding.
 */
#include "monitor/progressif.h"

#include <atomic>
#include <cwchar>
#include <memory>
#include <mutex>

#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/tracelog.h"
#include "monitor/progressrpc.h"

namespace {

// Pipe endpoint used whenever the caller's service name fails IsPlainProgressName.
constexpr wchar_t kDefaultService[] = L"NORVA_PM_RPCV2_01";
// Sent where the service expects data but the call has none.
constexpr char kDummyData[] = "BNET_SZPBS_XLRX";
// The RPC calls below always send exactly 15 bytes of this literal, so its length without the
// terminator must stay 15.
static_assert(sizeof kDummyData - 1 == 15);

// Atomic so NVMA_Load can read it while a test swaps it; null selects RealFacts.
std::atomic<PFN_PROGRESSTRANSPORTFACTS> g_pfnFacts{nullptr};
// Guards g_sLibraryDir, which ProgressSetLibraryDirForTest writes and LibraryPath reads from any
// thread.
std::mutex g_libraryDirLock;
std::wstring g_sLibraryDir;   // test override of the host program's folder

// The library's entry points; stdcall on i386 like every export of the maker.
using PFN_OPEN = HANDLE(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, DWORD*);
using PFN_HANDLE = BOOL(WINAPI*)(HANDLE);
using PFN_CURRENTJOB = DWORD(WINAPI*)(HANDLE);
using PFN_TESTJOB = BOOL(WINAPI*)(HANDLE, DWORD);
using PFN_SETJOBINFO = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, const void*);
using PFN_GETJOBINFO = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, void*, DWORD, DWORD*);
using PFN_PROGRESS = void(WINAPI*)(HANDLE, DWORD);

// Entries are looked up by ordinal through MAKEINTRESOURCEA, not by name, so these numbers must
// match the library's export table.
enum : WORD {
    ORD_CLOSE = 4,
    ORD_TEST = 5,
    ORD_OPEN = 53,
    ORD_GETCURRENTJOB = 102,
    ORD_TESTJOB = 103,
    ORD_SETJOBINFO = 200,
    ORD_GETJOBINFO = 202,
    ORD_STARTPROGRESS = 300,
    ORD_ENDPROGRESS = 301,
};

// Each fact keeps its default when its query fails; if the printer cannot be opened, only the OS
// facts are filled.
void RealFacts(LPCWSTR pszPrinter, DWORD dwJobId, CProgressTransportFacts& facts) {
    OSVERSIONINFOW vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(&vi)) {
#pragma GCC diagnostic pop
        facts.fNT = vi.dwPlatformId == VER_PLATFORM_WIN32_NT;
        facts.dwMajorVersion = vi.dwMajorVersion;
    }
    CPrinterHandle hPrinter;
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), hPrinter.Put(), nullptr)) return;
    DWORD cbNeeded = 0;
    // This first call passes no buffer and is made only to learn the size of the record.
    GetJobW(hPrinter.Get(), dwJobId, 2, nullptr, 0, &cbNeeded);
    // A spooler that asks for less than the record itself answers nothing usable.
    if (cbNeeded >= sizeof(JOB_INFO_2W) && cbNeeded < 1024 * 1024) {
        // With nothrow, a failed allocation leaves the data type unset instead of throwing.
        std::unique_ptr<BYTE[]> pb(new (std::nothrow) BYTE[cbNeeded]);
        if (pb && GetJobW(hPrinter.Get(), dwJobId, 2, pb.get(), cbNeeded, &cbNeeded)) {
            const auto* pJob = reinterpret_cast<const JOB_INFO_2W*>(pb.get());
            if (pJob->pDatatype) facts.sJobDataType = pJob->pDatatype;
        }
    }
    DWORD dwType = 0, dwValue = 0, cb = sizeof dwValue;
    // Having the value at all sets fHasEmfDespooling, even when it is 0; ChooseProgressTransport
    // then looks at the value itself.
    if (GetPrinterDataW(hPrinter.Get(), const_cast<LPWSTR>(L"EMFDespoolingSetting"), &dwType,
                        reinterpret_cast<BYTE*>(&dwValue), cb, &cb) == ERROR_SUCCESS) {
        facts.fHasEmfDespooling = true;
        facts.dwEmfDespooling = dwValue;
    }
}

// This computer's name, read once (at most 15 characters).
const std::wstring& ComputerName() {
    // Computed once by a static initializer; a failure is stored as an empty string and is not
    // retried.
    static const std::wstring s = [] {
        wchar_t sz[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD cch = MAX_COMPUTERNAME_LENGTH + 1;
        if (!GetComputerNameW(sz, &cch)) return std::wstring();
        return std::wstring(sz, cch > 15 ? 15 : cch);
    }();
    return s;
}

// Example: with no override and the host at C:\App\host.exe, "iface.dll" becomes C:\App\iface.dll;
// if the folder cannot be found, the bare name is returned and the loader's search decides.
std::wstring LibraryPath(LPCWSTR pszInterface) {
    std::wstring sDir;
    {
        // The directory is copied so the lock is not held during GetModuleFileNameW.
        std::lock_guard<std::mutex> hold(g_libraryDirLock);
        sDir = g_sLibraryDir;
    }
    if (sDir.empty()) {
        wchar_t sz[MAX_PATH] = {};
        const DWORD cch = GetModuleFileNameW(nullptr, sz, MAX_PATH);
        // A cut-off path names some other folder.
        if (cch == 0 || cch >= MAX_PATH) return pszInterface;
        std::wstring sExe(sz, cch);
        const size_t nSlash = sExe.rfind(L'\\');
        if (nSlash == std::wstring::npos) return pszInterface;
        sDir = sExe.substr(0, nSlash);
    }
    return sDir + L"\\" + pszInterface;
}

// Size the service expects with a value of the given id.
DWORD RpcValueSize(DWORD dwInfo) {
    // Ids without a size here return 0, which makes NVMA_SetJobInfo send the dummy bytes instead.
    if (dwInfo == NVM_JOBINFO_PROGRESS) return 8;
    if (dwInfo == NVM_JOBINFO_104 || (dwInfo >= 200 && dwInfo <= 203)) return 4;
    return 0;
}

}  // namespace

void ProgressSetTransportFactsForTest(PFN_PROGRESSTRANSPORTFACTS pfn) noexcept { g_pfnFacts.store(pfn); }

void ProgressSetLibraryDirForTest(LPCWSTR pszDir) noexcept {
    std::lock_guard<std::mutex> hold(g_libraryDirLock);
    g_sLibraryDir = pszDir ? pszDir : L"";
}

// Example: "iface.dll" passes; null, "", ".", "..", "a/b" and "C:x" are all rejected.
bool IsPlainProgressName(LPCWSTR pszName) noexcept {
    if (!pszName || !*pszName) return false;
    // A separator or drive would take the load (or the pipe) out of the
    // folder (or pipe space) the setting is meant to name.
    return !wcspbrk(pszName, L"\\/:") && wcscmp(pszName, L".") != 0 && wcscmp(pszName, L"..") != 0;
}

// RPC is chosen only for an NT system, a \\server\printer name with a server of 1 to 259
// characters, and a job data type containing "EMF"; any other case returns the default binding.
CProgressBinding ChooseProgressTransport(LPCWSTR pszPrinter, LPCWSTR pszServiceName,
                                         const CProgressTransportFacts& facts, LPCWSTR pszComputerName) {
    CProgressBinding b;
    if (!facts.fNT || !pszPrinter || pszPrinter[0] != L'\\' || pszPrinter[1] != L'\\') return b;
    const wchar_t* pServer = pszPrinter + 2;
    const wchar_t* pSlash = wcschr(pServer, L'\\');
    const size_t cchServer = pSlash ? size_t(pSlash - pServer) : 0;
    if (!pSlash || cchServer < 1 || cchServer > 259) return b;
    if (facts.sJobDataType.find(L"EMF") == std::wstring::npos) return b;
    // Example: major version 6 with despooling set to 1 needs RPC; major version 6 with no setting
    // stays on the library.
    const bool fNeeded = facts.dwMajorVersion < 6 || (facts.fHasEmfDespooling && facts.dwEmfDespooling != 0);
    if (!fNeeded) return b;
    b.fRpc = true;
    const std::wstring sServer(pServer, cchServer);
    b.sPrinterOnServer = pSlash + 1;
    // Local means a server name starting with '.' or equal to this computer's name, ignoring case.
    // "\\.\Lumen" therefore uses ncalrpc, while "\\localhost\Lumen" uses a named pipe unless the
    // computer is itself named localhost.
    const bool fLocal = sServer[0] == L'.' || (pszComputerName && *pszComputerName &&
                                               CompareStringOrdinal(sServer.c_str(), -1, pszComputerName, -1, TRUE) ==
                                                   CSTR_EQUAL);
    if (fLocal) {
        b.sProtocol = L"ncalrpc";
        return b;
    }
    b.sProtocol = L"ncacn_np";
    b.sServer = sServer;
    b.sEndpoint = std::wstring(L"\\pipe\\") + (IsPlainProgressName(pszServiceName) ? pszServiceName : kDefaultService);
    return b;
}

// Releases whichever transport is loaded.
CProgressIF::~CProgressIF() { NVMA_Free(); }

FARPROC CProgressIF::EntryAddress(WORD wOrdinal) const noexcept {
    if (!m_hLibrary) return nullptr;
    // Returns null both when no library is loaded and when the ordinal is not exported.
    return GetProcAddress(m_hLibrary, MAKEINTRESOURCEA(wOrdinal));
}

void CProgressIF::FreeBinding() noexcept { ProgressRpcUnbind(&m_hBinding); }

// Any earlier load is freed first, so reloading does not leak. Exceptions such as failed string
// allocations become 0, because the method is noexcept.
int CProgressIF::NVMA_Load(LPCWSTR pszInterface, LPCWSTR pszPrinter, DWORD dwStartJobId, LPCWSTR pszService) noexcept {
    try {
        NVMA_Free();
        CProgressTransportFacts facts;
        const PFN_PROGRESSTRANSPORTFACTS pfn = g_pfnFacts.load();
        (pfn ? pfn : RealFacts)(pszPrinter ? pszPrinter : L"", dwStartJobId, facts);
        const CProgressBinding b = ChooseProgressTransport(pszPrinter, pszService, facts, ComputerName().c_str());
        if (b.fRpc) {
            // Set before binding, so a later NVMA_Free goes through the RPC branch even after a
            // partial failure.
            m_nTransport = 1;
            if (ProgressRpcBind(b, &m_hBinding) != 0) return 0;
            m_sPrinterOnServer = b.sPrinterOnServer;
            if (ProgressRpcLoad(m_hBinding, &m_hContext, pszPrinter, pszInterface) == 0 || !m_hContext) {
                // The load's error is saved around FreeBinding so the caller still sees it, not a
                // later error from unbinding.
                const DWORD dwError = GetLastError();
                FreeBinding();
                SetLastError(dwError);
                return 0;
            }
            return 1;
        }
        m_nTransport = 0;
        // The library road loads only plain names, so the load stays in the host's folder.
        if (!IsPlainProgressName(pszInterface)) return 0;
        m_hLibrary = LumLoadLibrary(LibraryPath(pszInterface).c_str());
        return m_hLibrary ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// RPC: returns 1 only when the context was freed with result 1. Library: returns 0 when nothing is
// loaded.
int CProgressIF::NVMA_Free() noexcept {
    if (m_nTransport == 1) {
        int n = 0;
        if (m_hContext) {
            if (m_hOpenRpc) NVMA_Close(m_hOpenRpc);
            n = ProgressRpcFree(&m_hContext) == 1 ? 1 : 0;
        }
        FreeBinding();
        m_nTransport = 0;
        return n;
    }
    if (!m_hLibrary) return 0;
    FreeLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    return 1;
}

// Over RPC, the server-side printer name (the part after \\server\) is sent instead of pszPrinter,
// and the handle is remembered so NVMA_Free can close it.
UINT_PTR CProgressIF::NVMA_Open(LPCWSTR pszPrinter, LPCWSTR pszPort, DWORD dwLevel, DWORD* pdwJobId) noexcept {
    if (m_nTransport == 1) {
        if (!m_hContext) return 0;
        const long n = ProgressRpcOpen(m_hContext, m_sPrinterOnServer.c_str(), pszPort ? pszPort : L"", dwLevel,
                                       pdwJobId);
        // Going through ULONG zero-extends the value, so on 64-bit a result of -1 becomes
        // 0xFFFFFFFF rather than all ones.
        m_hOpenRpc = UINT_PTR(ULONG(n));
        return m_hOpenRpc;
    }
    const auto pfn = Entry<PFN_OPEN>(ORD_OPEN);
    return pfn ? reinterpret_cast<UINT_PTR>(pfn(pszPrinter, pszPort, dwLevel, pdwJobId)) : 0;
}

// Over RPC, hIF only has to be nonzero; the context's single open handle is the one closed.
int CProgressIF::NVMA_Close(UINT_PTR hIF) noexcept {
    if (!hIF) return 0;
    if (m_nTransport == 1) {
        if (!m_hContext) return 0;
        m_hOpenRpc = 0;
        return ProgressRpcClose(m_hContext) ? 1 : 0;
    }
    const auto pfn = Entry<PFN_HANDLE>(ORD_CLOSE);
    return pfn && pfn(reinterpret_cast<HANDLE>(hIF)) ? 1 : 0;
}

int CProgressIF::NVMA_Test(UINT_PTR hIF) noexcept {
    if (!hIF) return 0;
    // RPC calls identify the job stream by m_hContext; hIF serves only as a nonzero gate.
    if (m_nTransport == 1) return m_hContext ? int(ProgressRpcTest(m_hContext)) : 0;
    const auto pfn = Entry<PFN_HANDLE>(ORD_TEST);
    return pfn ? pfn(reinterpret_cast<HANDLE>(hIF)) : 0;
}

DWORD CProgressIF::NVMA_GetCurrentJob(UINT_PTR hIF) noexcept {
    if (!hIF) return 0;
    if (m_nTransport == 1) return m_hContext ? DWORD(ProgressRpcGetCurrentJob(m_hContext)) : 0;
    const auto pfn = Entry<PFN_CURRENTJOB>(ORD_GETCURRENTJOB);
    return pfn ? pfn(reinterpret_cast<HANDLE>(hIF)) : 0;
}

int CProgressIF::NVMA_TestJob(UINT_PTR hIF, DWORD dwJob) noexcept {
    if (!hIF) return 0;
    if (m_nTransport == 1) return m_hContext ? int(ProgressRpcTestJob(m_hContext, dwJob)) : 0;
    const auto pfn = Entry<PFN_TESTJOB>(ORD_TESTJOB);
    return pfn ? pfn(reinterpret_cast<HANDLE>(hIF), dwJob) : 0;
}

// RPC needs a byte count. With NVM_JOBINFO_PROGRESS and a value it is 8; with a null value or an
// id RpcValueSize does not know, the 15 dummy bytes are sent instead.
int CProgressIF::NVMA_SetJobInfo(UINT_PTR hIF, DWORD dwJob, DWORD dwInfo, const void* pValue) noexcept {
    if (!hIF) return 0;
    if (m_nTransport == 1) {
        if (!m_hContext) return 0;
        DWORD cb = pValue ? RpcValueSize(dwInfo) : 0;
        const BYTE* pb = static_cast<const BYTE*>(pValue);
        if (cb == 0) {
            cb = 15;
            pb = reinterpret_cast<const BYTE*>(kDummyData);
        }
        return int(ProgressRpcSetJobInfo(m_hContext, dwJob, dwInfo, cb, pb));
    }
    const auto pfn = Entry<PFN_SETJOBINFO>(ORD_SETJOBINFO);
    return pfn ? pfn(reinterpret_cast<HANDLE>(hIF), dwJob, dwInfo, pValue) : 0;
}

int CProgressIF::NVMA_GetJobInfo(UINT_PTR hIF, DWORD dwJob, DWORD dwInfo, void* pBuffer, DWORD cbBuffer,
                                 DWORD* pcbData) noexcept {
    if (!hIF) return 0;
    if (m_nTransport == 1) {
        if (!m_hContext) return 0;
        if (!pBuffer || cbBuffer == 0) {
            // Copied into a writable local, since the RPC call takes a non-const buffer and
            // kDummyData is const.
            BYTE dummy[15];
            memcpy(dummy, kDummyData, 15);
            return int(ProgressRpcGetJobInfo(m_hContext, dwJob, dwInfo, 15, dummy, pcbData));
        }
        return int(ProgressRpcGetJobInfo(m_hContext, dwJob, dwInfo, cbBuffer, static_cast<BYTE*>(pBuffer), pcbData));
    }
    const auto pfn = Entry<PFN_GETJOBINFO>(ORD_GETJOBINFO);
    return pfn ? pfn(reinterpret_cast<HANDLE>(hIF), dwJob, dwInfo, pBuffer, cbBuffer, pcbData) : 0;
}

// Start and end report nothing back; they are silently skipped when the handle, the context or the
// entry is missing.
void CProgressIF::NVMA_StartProgress(UINT_PTR hIF, DWORD dwJob) noexcept {
    if (!hIF) return;
    if (m_nTransport == 1) {
        if (m_hContext) ProgressRpcStartProgress(m_hContext, dwJob);
        return;
    }
    if (const auto pfn = Entry<PFN_PROGRESS>(ORD_STARTPROGRESS)) pfn(reinterpret_cast<HANDLE>(hIF), dwJob);
}

void CProgressIF::NVMA_EndProgress(UINT_PTR hIF, DWORD dwJob) noexcept {
    if (!hIF) return;
    if (m_nTransport == 1) {
        if (m_hContext) ProgressRpcEndProgress(m_hContext, dwJob);
        return;
    }
    if (const auto pfn = Entry<PFN_PROGRESS>(ORD_ENDPROGRESS)) pfn(reinterpret_cast<HANDLE>(hIF), dwJob);
}
