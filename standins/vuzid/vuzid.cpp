// Stand-in for the printer maker's communication library "VUZID.DLL": the
// thirteen entry points of the contract in monitor/vuzidapi.h, answering as
// the simulated printers described in lumsim.h would. Every call reads the
// printer's state afresh from the registry (unless the library was loaded in
// memory mode, see lumsim.h) and adds itself to the counters.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "monitor/vuzidapi.h"
#include "standins/vuzid/lumsim.h"
#include "standins/vuzid/simprinter.h"

namespace {

// Returned for bad arguments, unknown handles, absent printers and channels the printer does not
// list.
constexpr int32_t SIM_E_ARG = -2;        // bad argument, unknown printer, channel or handle
// The exception code that MaybeFault raises for every simulated fault.
constexpr DWORD SIM_FAULT_CODE = 0xE0564A44;

// The counter block mapped in DllMain. It is null when the mapping failed, and every counter
// update below is then skipped.
LUMSIM_COUNTERS* g_pCounters = nullptr;
HANDLE g_hCounters = nullptr;

// One open channel. The printer is kept by name, so each call re-reads its state and sees registry
// changes made while the channel is open.
struct CSimHandle {
    std::string strName;
    int32_t nKind = 0;
    uint32_t dwChannel = 0;
    // True only when pending holds at least one byte, because NBSend sets it from a non-empty
    // reply.
    bool fPending = false;
    std::vector<uint8_t> pending;   // reply waiting for NBReceive
};
// Guards g_handles and every change to a handle's pending reply.
std::mutex g_handlesLock;
std::map<int32_t, CSimHandle> g_handles;
// Starts at 1 and only grows, so handles are positive and never reused while the library is
// loaded.
std::atomic<int32_t> g_nextHandle{1};
// A lock separate from g_handlesLock, so recording a command never holds up handle lookups.
std::mutex g_recordLock;

void Count(EVuZidEntry e) {
    // Interlocked because the entry points may run on several threads at once.
    if (g_pCounters) InterlockedIncrement(&g_pCounters->nCalls[e]);
}

std::wstring Widen(const char* psz) {
    if (!psz) return {};
    // The length includes the terminator, which the final resize drops. A failed conversion gives
    // an empty string.
    const int n = MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, psz, -1, w.data(), n);
    w.resize(size_t(n - 1));
    return w;
}

std::string Narrow(const wchar_t* psz) {
    const int n = WideCharToMultiByte(CP_ACP, 0, psz, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, psz, -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

bool ReadString(HKEY hKey, const wchar_t* pszValue, std::string& out) {
    wchar_t sz[512];
    DWORD cb = sizeof(sz);
    // Accepts only REG_SZ. A value of another type, or one longer than the 512-character buffer,
    // fails and counts as absent, so the field keeps its default.
    if (RegGetValueW(hKey, nullptr, pszValue, RRF_RT_REG_SZ, nullptr, sz, &cb) != ERROR_SUCCESS) return false;
    out = Narrow(sz);
    return true;
}

std::optional<uint32_t> ReadNumber(HKEY hKey, const wchar_t* pszValue) {
    DWORD dw = 0, cb = sizeof(dw);
    // Accepts only REG_DWORD. A string in the same value is ignored here, which lets ShutOffMode
    // be read again as the string "none".
    if (RegGetValueW(hKey, nullptr, pszValue, RRF_RT_REG_DWORD, nullptr, &dw, &cb) != ERROR_SUCCESS)
        return std::nullopt;
    return dw;
}

// Memory mode: the environment variable LUMSIM_FROM_MEMORY is "1" when the
// library loads. Each printer's state and the library-wide values are then
// read once and answered from memory, so that a benchmark of the caller does
// not measure the simulator's own registry reads.
bool g_fFromMemory = false;
std::mutex g_memoryLock;

// The printer's state as the registry holds it now.
CSimPrinter ReadPrinterNow(const std::string& strName) {
    // Every field starts at its default, and each registry value read overrides only its own
    // field.
    CSimPrinter p;
    const std::wstring wide = Widen(strName.c_str());
    HKEY hKey = nullptr;
    if (wide.empty() ||
        RegOpenKeyExW(HKEY_CURRENT_USER, LumSimKeyPath(wide.c_str()).c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return p;   // a name without a key is a ready local printer
    std::string s;
    // An unparsable scenario or kind leaves the default, because the parsers write only when they
    // find a match.
    if (ReadString(hKey, L"Scenario", s)) SimParseScenario(s, p.eScenario);
    if (ReadString(hKey, L"Kind", s)) SimParseKind(s, p.eKind);
    if (ReadString(hKey, L"Model", s)) p.strModel = s;
    // A bad ink list is cleared so that the scenario's default levels apply. The Channels value
    // below works the same way and falls back to the kind's list.
    if (ReadString(hKey, L"Ink", s) && !SimParseInk(s, p.inks)) p.inks.clear();
    // Only "text" or "Text" selects the text form; anything else keeps binary.
    if (ReadString(hKey, L"Form", s) && (s == "text" || s == "Text")) p.eForm = ESimForm::Text;
    if (ReadString(hKey, L"Fault", s)) p.dwFaultMask = SimParseFaultList(s);
    if (ReadString(hKey, L"FaultKind", s)) p.fFaultAv = (s == "av");
    if (ReadString(hKey, L"ChipLogo", s)) p.strChipLogo = s;
    if (ReadString(hKey, L"IrCounts", s)) p.strIrCounts = s;
    if (ReadString(hKey, L"RjReply", s)) p.strRjReply = s;
    if (ReadString(hKey, L"Channels", s) && !SimParseChannels(s, p.channels)) p.channels.clear();
    if (auto n = ReadNumber(hKey, L"Progress")) p.dwProgress = *n;
    if (auto n = ReadNumber(hKey, L"JobId")) p.dwJobId = *n;
    if (auto n = ReadNumber(hKey, L"StatusResult")) p.statusResult = int32_t(*n);
    if (auto n = ReadNumber(hKey, L"LibError")) p.nLibError = int32_t(*n);
    if (auto n = ReadNumber(hKey, L"LogoWord")) p.logoWord = *n;
    if (auto n = ReadNumber(hKey, L"RcWord")) p.rcWord = *n;
    // A number sets the mode, and the string "none" removes the record. Otherwise the mode stays
    // 0.
    if (auto n = ReadNumber(hKey, L"ShutOffMode")) p.shutOffMode = *n;
    else if (ReadString(hKey, L"ShutOffMode", s) && s == "none") p.shutOffMode.reset();
    if (auto n = ReadNumber(hKey, L"FirstInkCode")) p.firstInkCode = *n;
    if (auto n = ReadNumber(hKey, L"FirstInkColor")) p.firstInkColor = *n;
    if (auto n = ReadNumber(hKey, L"ChipVersion")) p.bChipVersion = uint8_t(*n);
    if (auto n = ReadNumber(hKey, L"ChipMalformed")) p.nChipMalformed = *n;
    if (auto n = ReadNumber(hKey, L"ChipIC1")) p.wChipIC1 = uint16_t(*n);
    if (auto n = ReadNumber(hKey, L"ChipIC2")) p.wChipIC2 = uint16_t(*n);
    if (auto n = ReadNumber(hKey, L"ChipYear")) p.byChipYear = uint8_t(*n);
    if (auto n = ReadNumber(hKey, L"ChipMonth")) p.byChipMonth = uint8_t(*n);
    // Applied after ChipLogo and ChipVersion, so a named state overrides them. "mixed" keeps a
    // RcWord read above.
    if (ReadString(hKey, L"ChipState", s)) SimApplyChipState(s, p);
    if (auto n = ReadNumber(hKey, L"SizeAnswer")) p.sizeAnswer = *n;
    if (auto n = ReadNumber(hKey, L"CountAnswer")) p.countAnswer = int32_t(*n);
    // Capped at one minute, which bounds NBReceive's sleep.
    if (auto n = ReadNumber(hKey, L"ReceiveWaitMs")) p.dwReceiveWaitMs = std::min<uint32_t>(*n, 60000);
    if (ReadString(hKey, L"DeviceId", s)) p.deviceId = s;
    if (auto n = ReadNumber(hKey, L"SendResult")) p.sendResult = int32_t(*n);
    if (ReadString(hKey, L"Community", s)) p.strCommunity = s;
    if (auto n = ReadNumber(hKey, L"SnmpErrorStatus")) p.bySnmpErrorStatus = uint8_t(*n);
    if (auto n = ReadNumber(hKey, L"SnmpErrorIndex")) p.bySnmpErrorIndex = uint8_t(*n);
    if (auto n = ReadNumber(hKey, L"SnmpBindings")) p.dwSnmpBindings = *n;
    // The Fault scenario makes every entry point fault, whatever the Fault list says.
    if (p.eScenario == ESimScenario::Fault) p.dwFaultMask = 0xFFFFFFFFu;
    RegCloseKey(hKey);
    return p;
}

struct CSimLibrary {
    int32_t nInitResult = 0;
    int32_t nReleaseResult = 0;
    uint32_t dwFaultMask = 0;
};

// Library-wide values live at the root key. Without that key, init and release succeed and nothing
// faults.
CSimLibrary ReadLibraryNow() {
    CSimLibrary lib;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, LUMSIM_ROOT, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS) return lib;
    std::string s;
    if (ReadString(hKey, L"Fault", s)) lib.dwFaultMask = SimParseFaultList(s);
    if (auto n = ReadNumber(hKey, L"InitResult")) lib.nInitResult = int32_t(*n);
    if (auto n = ReadNumber(hKey, L"ReleaseResult")) lib.nReleaseResult = int32_t(*n);
    RegCloseKey(hKey);
    return lib;
}

CSimPrinter ReadPrinter(const std::string& strName) {
    // In memory mode, each name is read once and then served from the map, so later registry
    // changes go unseen.
    if (!g_fFromMemory) return ReadPrinterNow(strName);
    static std::map<std::string, CSimPrinter> s_printers;
    std::lock_guard<std::mutex> lock(g_memoryLock);
    auto it = s_printers.find(strName);
    // Names without a key are cached too, as the ready local printer.
    if (it == s_printers.end()) it = s_printers.emplace(strName, ReadPrinterNow(strName)).first;
    // Returned by value, so no caller shares or changes the cached state.
    return it->second;
}

CSimLibrary ReadLibrary() {
    if (!g_fFromMemory) return ReadLibraryNow();
    // Read on first use only; static local initialisation is thread-safe.
    static const CSimLibrary s_library = ReadLibraryNow();
    return s_library;
}

// A printer whose state asks for it makes the library fail hard, the way a
// crashing driver component would.
void MaybeFault(uint32_t dwMask, EVuZidEntry e, bool fAv) {
    // One bit per entry point. The Fault scenario's all-ones mask matches every one of them.
    if (!(dwMask & (1u << e))) return;
    // Counted before the fault, so the count is kept even though the call does not return
    // normally.
    if (g_pCounters) InterlockedIncrement(&g_pCounters->nFaults);
    if (fAv) {
        // A page that allows no access: a write to it faults on every system
        // (the null page is not reliably unmapped everywhere).
        static void* s_pNoAccess = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
        // The volatile pointer keeps the compiler from dropping the write.
        int* volatile p = static_cast<int*>(s_pNoAccess);
        *p = 1;
    }
    // Reached directly when fAv is false.
    RaiseException(SIM_FAULT_CODE, 0, 0, nullptr);
}

// Library-wide faults apply to every entry point.
void MaybeFaultLibrary(EVuZidEntry e) {
    // Depends on no printer, so each entry point calls it before any argument check.
    MaybeFault(ReadLibrary().dwFaultMask, e, false);
}

// The two-call size protocol over a finished answer.
int32_t TwoCall(const void* pSrc, size_t cbSrc, void* pBuffer, uint32_t* pcbSize, int32_t nSuccess) {
    // Two-call protocol: a first call with no buffer learns the size, and a second call with a
    // large enough buffer gets the bytes.
    if (!pcbSize) return SIM_E_ARG;
    // A missing or short buffer gets the needed size and VUZID_E_SIZE. For example, a caller
    // passing 10 bytes for a 40-byte identifier gets 40 back.
    if (!pBuffer || *pcbSize < cbSrc) {
        *pcbSize = uint32_t(cbSrc);
        return VUZID_E_SIZE;
    }
    // An empty answer copies nothing but still succeeds, with size 0.
    if (cbSrc) memcpy(pBuffer, pSrc, cbSrc);
    *pcbSize = uint32_t(cbSrc);
    return nSuccess;
}

// Copies the handle out so the lock is held only for the lookup. Changes made to the copy are not
// stored back.
bool FindHandle(int32_t h, CSimHandle& out) {
    std::lock_guard<std::mutex> lock(g_handlesLock);
    const auto it = g_handles.find(h);
    if (it == g_handles.end()) return false;
    out = it->second;
    return true;
}

// A wNeeded of 0 only asks that the channel be listed. A channel listed twice is judged by its
// first entry.
bool HasChannel(const CSimPrinter& p, uint32_t dwChannel, uint16_t wNeeded) {
    for (const ChannelEntry& e : SimChannelList(p))
        if (e.dwChannel == dwChannel) return (e.wMode & wNeeded) == wNeeded;
    return false;
}

}  // namespace

extern "C" {

__declspec(dllexport) int32_t VUZIDAPI NBInitialize() {
    Count(VUZID_NBInitialize);
    MaybeFaultLibrary(VUZID_NBInitialize);
    // The result is scripted. Only a result of 0 raises the initialized count.
    const int32_t n = ReadLibrary().nInitResult;
    if (n == 0 && g_pCounters) InterlockedIncrement(&g_pCounters->nInitialized);
    return n;
}

__declspec(dllexport) int32_t VUZIDAPI NBRelease() {
    Count(VUZID_NBRelease);
    MaybeFaultLibrary(VUZID_NBRelease);
    const int32_t n = ReadLibrary().nReleaseResult;
    // The count drops for any non-negative result.
    if (n >= 0 && g_pCounters) InterlockedDecrement(&g_pCounters->nInitialized);
    return n;
}

__declspec(dllexport) int32_t VUZIDAPI NBGetAvailableChannel(int32_t nNameKind, const char* pszName, void* pBuffer,
                                                             uint32_t* pcbSize) {
    Count(VUZID_NBGetAvailableChannel);
    MaybeFaultLibrary(VUZID_NBGetAvailableChannel);
    // Only port and printer names are accepted, and they are checked before any state is read.
    if (!pszName || !*pszName || (nNameKind != VUZID_NAME_PORT && nNameKind != VUZID_NAME_PRINTER)) return SIM_E_ARG;
    const CSimPrinter p = ReadPrinter(pszName);
    MaybeFault(p.dwFaultMask, VUZID_NBGetAvailableChannel, p.fFaultAv);
    // LibError is checked before Absent and before any size handling.
    if (p.eScenario == ESimScenario::LibError) return p.nLibError;
    if (p.eScenario == ESimScenario::Absent) return SIM_E_ARG;
    const std::vector<ChannelEntry> list = SimChannelList(p);
    // A scripted size answers only the size query (no buffer), so the caller can be told a wrong
    // size. A later call with a buffer still goes through the true size.
    if (!pBuffer && pcbSize && p.sizeAnswer) {
        *pcbSize = *p.sizeAnswer;
        return VUZID_E_SIZE;
    }
    const int32_t n = TwoCall(list.data(), list.size() * sizeof(ChannelEntry), pBuffer, pcbSize, int32_t(list.size()));
    // A scripted count replaces only a successful, positive count.
    return (n > 0 && p.countAnswer) ? *p.countAnswer : n;
}

__declspec(dllexport) int32_t VUZIDAPI NBGetDeviceID(int32_t nNameKind, const char* pszName, char* pBuffer,
                                                     uint32_t* pcbSize) {
    Count(VUZID_NBGetDeviceID);
    MaybeFaultLibrary(VUZID_NBGetDeviceID);
    if (!pszName || !*pszName || (nNameKind != VUZID_NAME_PORT && nNameKind != VUZID_NAME_PRINTER)) return SIM_E_ARG;
    const CSimPrinter p = ReadPrinter(pszName);
    MaybeFault(p.dwFaultMask, VUZID_NBGetDeviceID, p.fFaultAv);
    if (p.eScenario == ESimScenario::LibError) return p.nLibError;
    if (p.eScenario == ESimScenario::Absent) return SIM_E_ARG;
    // Here NoAnswer gives a timeout, whereas the channel query above ignores it.
    if (p.eScenario == ESimScenario::NoAnswer) return VUZID_E_TIMEOUT;
    const std::string id = SimDeviceId(p);
    if (!pBuffer && pcbSize && p.sizeAnswer) {
        *pcbSize = *p.sizeAnswer;
        return VUZID_E_SIZE;
    }
    // The identifier is copied without a terminator, and success returns its length.
    return TwoCall(id.data(), id.size(), pBuffer, pcbSize, int32_t(id.size()));
}

__declspec(dllexport) int32_t VUZIDAPI NBOpenChannel(int32_t nNameKind, const char* pszName, uint32_t dwChannel) {
    Count(VUZID_NBOpenChannel);
    MaybeFaultLibrary(VUZID_NBOpenChannel);
    if (!pszName || !*pszName || (nNameKind != VUZID_NAME_PORT && nNameKind != VUZID_NAME_PRINTER)) return SIM_E_ARG;
    const CSimPrinter p = ReadPrinter(pszName);
    MaybeFault(p.dwFaultMask, VUZID_NBOpenChannel, p.fFaultAv);
    if (p.eScenario == ESimScenario::LibError) return p.nLibError;
    // Because wNeeded is 0, any listed channel can be opened, status-only ones included.
    if (p.eScenario == ESimScenario::Absent || !HasChannel(p, dwChannel, 0)) return SIM_E_ARG;
    CSimHandle h;
    h.strName = pszName;
    h.nKind = nNameKind;
    h.dwChannel = dwChannel;
    // fetch_add gives each of several concurrent openers a distinct handle without taking the
    // lock.
    const int32_t hNew = g_nextHandle.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(g_handlesLock);
        g_handles[hNew] = std::move(h);
    }
    if (g_pCounters) InterlockedIncrement(&g_pCounters->nOpenHandles);
    return hNew;
}

__declspec(dllexport) int32_t VUZIDAPI NBCloseChannel(int32_t hChannel) {
    Count(VUZID_NBCloseChannel);
    MaybeFaultLibrary(VUZID_NBCloseChannel);
    CSimHandle h;
    if (!FindHandle(hChannel, h)) return SIM_E_ARG;
    const CSimPrinter p = ReadPrinter(h.strName);
    // The fault comes before the erase, so a close that faults leaves the handle in the table and
    // the open count unchanged.
    MaybeFault(p.dwFaultMask, VUZID_NBCloseChannel, p.fFaultAv);
    {
        std::lock_guard<std::mutex> lock(g_handlesLock);
        g_handles.erase(hChannel);
    }
    if (g_pCounters) InterlockedDecrement(&g_pCounters->nOpenHandles);
    return VUZID_OK;
}

#ifndef LUMSIM_LACK_SETOPTION   // the variant "VUZIDLACK.DLL" lacks this entry point
// Accepts any option and value for a known handle, and stores nothing.
__declspec(dllexport) int32_t VUZIDAPI NBSetOption(int32_t hChannel, int32_t, const void*, uint32_t) {
    Count(VUZID_NBSetOption);
    MaybeFaultLibrary(VUZID_NBSetOption);
    CSimHandle h;
    return FindHandle(hChannel, h) ? VUZID_OK : SIM_E_ARG;
}
#endif

__declspec(dllexport) int32_t VUZIDAPI NBGetOption(int32_t hChannel, int32_t, void* pValue, uint32_t* pcbValue) {
    Count(VUZID_NBGetOption);
    MaybeFaultLibrary(VUZID_NBGetOption);
    CSimHandle h;
    if (!FindHandle(hChannel, h)) return SIM_E_ARG;
    const uint32_t dwNone = 0;   // the simulated printer has no options set
    // Every option reads back as four zero bytes, through the size protocol.
    return TwoCall(&dwNone, sizeof(dwNone), pValue, pcbValue, VUZID_OK);
}

__declspec(dllexport) int32_t VUZIDAPI NBReceiveCancel(int32_t hChannel) {
    Count(VUZID_NBReceiveCancel);
    MaybeFaultLibrary(VUZID_NBReceiveCancel);
    // Touches only the handle table and reads no printer state, so only library-wide faults apply
    // here.
    std::lock_guard<std::mutex> lock(g_handlesLock);
    const auto it = g_handles.find(hChannel);
    if (it == g_handles.end()) return SIM_E_ARG;
    it->second.fPending = false;
    it->second.pending.clear();
    return VUZID_OK;
}

__declspec(dllexport) int32_t VUZIDAPI NBGetStatus(int32_t hChannel, uint8_t* pBuffer, uint32_t* pcbSize) {
    Count(VUZID_NBGetStatus);
    MaybeFaultLibrary(VUZID_NBGetStatus);
    CSimHandle h;
    if (!FindHandle(hChannel, h)) return SIM_E_ARG;
    const CSimPrinter p = ReadPrinter(h.strName);
    MaybeFault(p.dwFaultMask, VUZID_NBGetStatus, p.fFaultAv);
    if (p.eScenario == ESimScenario::LibError) return p.nLibError;
    // A scripted result applies only to the size query; a call with a buffer gets the real status.
    if (!pBuffer && p.statusResult) return *p.statusResult;
    const std::vector<uint8_t> reply = SimStatusReply(p, h.dwChannel);
    // A silent printer yields 0 rather than an error code.
    if (reply.empty()) return 0;   // the printer gave no status
    // Success returns the reply's length.
    return TwoCall(reply.data(), reply.size(), pBuffer, pcbSize, int32_t(reply.size()));
}

__declspec(dllexport) int32_t VUZIDAPI NBReceive(int32_t hChannel, uint8_t* pBuffer, uint32_t* pcbSize,
                                                 uint32_t dwTimeoutMs) {
    Count(VUZID_NBReceive);
    MaybeFaultLibrary(VUZID_NBReceive);
    CSimHandle h;
    if (!FindHandle(hChannel, h)) return SIM_E_ARG;
    const CSimPrinter p = ReadPrinter(h.strName);
    MaybeFault(p.dwFaultMask, VUZID_NBReceive, p.fFaultAv);
    if (p.eScenario == ESimScenario::LibError) return p.nLibError;
    // Checked after the state read, so LibError wins over a missing size pointer.
    if (!pcbSize) return SIM_E_ARG;
    if (!h.fPending) {
        // With no pending reply, waits the shorter of the caller's timeout and the scripted wait
        // (50 ms by default), then times out.
        Sleep(std::min(dwTimeoutMs, p.dwReceiveWaitMs));
        return VUZID_E_TIMEOUT;
    }
    const int32_t n = TwoCall(h.pending.data(), h.pending.size(), pBuffer, pcbSize, int32_t(h.pending.size()));
    // Only a non-negative result consumes the reply. A negative result leaves it pending for the
    // next call.
    if (n >= 0) {
        std::lock_guard<std::mutex> lock(g_handlesLock);
        const auto it = g_handles.find(hChannel);
        // The handle may have been closed since FindHandle; there is then nothing to clear.
        if (it != g_handles.end()) {
            it->second.fPending = false;
            it->second.pending.clear();
        }
    }
    return n;
}

__declspec(dllexport) int32_t VUZIDAPI NBSend(int32_t hChannel, const uint8_t* pData, uint32_t cbData) {
    Count(VUZID_NBSend);
    MaybeFaultLibrary(VUZID_NBSend);
    CSimHandle h;
    // Null or empty data is an argument error.
    if (!FindHandle(hChannel, h) || !pData || cbData == 0) return SIM_E_ARG;
    const CSimPrinter p = ReadPrinter(h.strName);
    MaybeFault(p.dwFaultMask, VUZID_NBSend, p.fFaultAv);
    if (p.eScenario == ESimScenario::LibError) return p.nLibError;
    if (!HasChannel(p, h.dwChannel, VUZID_MODE_COMMAND)) return SIM_E_ARG;   // a status-only channel takes no commands
    {
        std::lock_guard<std::mutex> record(g_recordLock);   // two senders must not lose each other's entry
        // Recorded before the scripted send result is checked, so sends that are scripted to fail
        // are recorded too.
        LumSimRecordCommand(Widen(h.strName.c_str()).c_str(), pData, cbData);
    }
    // A scripted result leaves any earlier unread reply in place.
    if (p.sendResult) return *p.sendResult;
    // The reply is built before the handle lock is taken.
    std::vector<uint8_t> reply = SimCommandReply(p, h.dwChannel, pData, cbData);
    std::lock_guard<std::mutex> lock(g_handlesLock);
    const auto it = g_handles.find(hChannel);
    // The handle was closed after the lookup above.
    if (it == g_handles.end()) return SIM_E_ARG;
    // A new reply replaces any unread one. A command without a reply clears it, so the next
    // NBReceive times out.
    it->second.fPending = !reply.empty();
    it->second.pending = std::move(reply);
    // Success returns the number of bytes taken.
    return int32_t(cbData);
}

__declspec(dllexport) int32_t VUZIDAPI NBGetEnvInfo(void* pBuffer, uint32_t* pcbSize) {
    Count(VUZID_NBGetEnvInfo);
    MaybeFaultLibrary(VUZID_NBGetEnvInfo);
    static const char s_szInfo[] = "LumSim VUZID 1.0";
    // sizeof counts the terminating zero, so the caller receives a terminated string.
    return TwoCall(s_szInfo, sizeof(s_szInfo), pBuffer, pcbSize, VUZID_OK);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        wchar_t szMode[4] = {};
        // The value must be exactly "1". The call returns the length without the terminator, so
        // "10" gives 2 and memory mode stays off.
        g_fFromMemory = GetEnvironmentVariableW(L"LUMSIM_FROM_MEMORY", szMode, 4) == 1 && szMode[0] == L'1';
        // The mapping's name comes from the process id, so every load of the library within one
        // process shares one counter block.
        const std::wstring name = LumSimCountersName(GetCurrentProcessId());
        // Backed by the paging file. A new mapping starts zeroed; if one with this name already
        // exists, it is opened and keeps its counts.
        g_hCounters = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LUMSIM_COUNTERS),
                                         name.c_str());
        if (g_hCounters)
            g_pCounters = static_cast<LUMSIM_COUNTERS*>(MapViewOfFile(g_hCounters, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        // Counted only when the view was mapped.
        if (g_pCounters) InterlockedIncrement(&g_pCounters->nAttach);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        if (g_pCounters) {
            InterlockedIncrement(&g_pCounters->nDetach);
            // The view is unmapped before the handle is closed.
            UnmapViewOfFile(g_pCounters);
            g_pCounters = nullptr;
        }
        if (g_hCounters) CloseHandle(g_hCounters);
        g_hCounters = nullptr;
    }
    return TRUE;
}
