// The one-shot and the polling status threads.
#include "monitor/statuschannel.h"

#include <cwchar>
#include <new>
#include <string>

#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/monrun.h"
#include "monitor/windowmsgs.h"

namespace {

// Wait before a status thread does its first work.
constexpr DWORD kThreadStartPauseMs = 500;
// Atomic because the test hook may set it while a polling thread reads it.
std::atomic<DWORD> g_dwPollPassMs{1000};   // one pass of the polling loop

// One-shot thread's channels: network, local, local (second form).
constexpr DWORD kOneShotChannels[] = {VUZID_CHANNEL_NETWORK, VUZID_CHANNEL_LOCAL, VUZID_CHANNEL_LOCAL_ALT};

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// The printer's target key path by printer name, else by port name.
bool FindTargetPath(LPCWSTR pszPrinter, LPCWSTR pszPort, wchar_t (&szPath)[kTargetPathUnits]) noexcept {
    // Cleared first so a failure leaves an empty path.
    szPath[0] = L'\0';
    const bool fByPort = IsNoText(pszPrinter);
    const LPCWSTR pszName = fByPort ? pszPort : pszPrinter;
    if (IsNoText(pszName)) return false;
    // Success needs both a zero result and a non-empty path.
    return GetTargetPrnKey(pszName, fByPort, szPath, kTargetPathUnits) == 0 && szPath[0];
}

}  // namespace

// Zero restores the 1000 ms default rather than allowing a zero-length pass.
void StatusThreadSetPassMsForTests(DWORD dwMs) noexcept { g_dwPollPassMs.store(dwMs ? dwMs : 1000); }

// E.g. a base of "\\srv\prn" gives "LumJobMap_//srv/prn"; a null base gives the prefix alone.
CRefString LumJobMapName(LPCWSTR pszMapBase) {
    std::wstring name = L"LumJobMap_";
    if (pszMapBase) name += pszMapBase;
    for (wchar_t& c : name)
        if (c == L'\\') c = L'/';   // kernel object names may not contain "\"
    return CRefString(name.c_str());
}

// The model is the text between "MDL:" and the next ';', e.g. "CMD:A;MDL:M1;" gives "M1"; with no
// "MDL:" or no ';' after it, false with the model left empty.
bool StatusDeviceIdModel(LPCWSTR pszDeviceId, CRefString& strModel) {
    strModel.Clear();
    if (IsNoText(pszDeviceId)) return false;
    const wchar_t* pMdl = wcsstr(pszDeviceId, L"MDL:");
    if (!pMdl) return false;
    const wchar_t* pStart = pMdl + 4;
    const wchar_t* pEnd = wcschr(pStart, L';');
    if (!pEnd) return false;
    strModel = CRefString(pszDeviceId).Sub(int(pStart - pszDeviceId), int(pEnd - pStart));
    return true;
}

// ------------------------------------------------------------ CNbStatChannel

CNbStatChannel::CNbStatChannel(int nNameKind, LPCWSTR pszName, CVuZidBase* pBase) noexcept
    : CVuZidChannel(nNameKind, pszName, 0, 0, pBase) {}

// Waits for the thread so that it never runs on a destroyed channel.
CNbStatChannel::~CNbStatChannel() { EndStatusThread(1); }

// Refused while a thread runs; the window, callback and user value are stored before the start
// because the thread reads them, and m_fRun is set first so the new thread sees itself running.
bool CNbStatChannel::StartStatusThread(HWND hWnd, PFN_LUMWORKERCALLBACK pfnCallback, void* pUser) noexcept {
    CTraceLog log(L"CNbStatChannel::StartStatusThread");
    if (m_thread.IsAlive()) return false;
    EndStatusThread(1);   // a finished thread is joined and its handle closed
    m_hWnd = hWnd;
    m_pfnCallback = pfnCallback;
    m_pUser = pUser;
    m_fRun.store(1);
    if (!m_thread.Start(ThreadProc, this)) {
        m_fRun.store(0);
        return false;
    }
    return true;
}

// Any nWait other than 1 only asks the thread to stop and returns without waiting.
void CNbStatChannel::EndStatusThread(int nWait) noexcept {
    CTraceLog log(L"CNbStatChannel::EndStatusThread");
    log.Print(L"Enter CNbStatChannel::EndStatusThread");
    m_fRun.store(0);
    m_thread.RequestStop();
    if (nWait == 1) m_thread.Join();
    log.Print(L"Exit CNbStatChannel::EndStatusThread\n");
}

// pParam is the channel passed by StartStatusThread.
DWORD WINAPI CNbStatChannel::ThreadProc(LPVOID pParam) {
    static_cast<CNbStatChannel*>(pParam)->NbStatusThreadMain();
    return 0;
}

void CNbStatChannel::Report(UINT uMsg, WPARAM wParam) noexcept {
    LumWorkerReport(m_hWnd, m_pfnCallback, m_pUser, uMsg, wParam, 0);
}

// Indexes 0-2 give the fixed channels; any other index, including a negative one turned into a
// large unsigned, gives 0, which ends the search.
DWORD CNbStatChannel::EnumChannel(int nIndex) noexcept {
    const unsigned u = unsigned(nIndex);
    return u < sizeof(kOneShotChannels) / sizeof(kOneShotChannels[0]) ? kOneShotChannels[u] : 0;
}

// Tries channels in order: SelectChannel 1 takes that channel, -1 stops the search, any other
// value moves on. -1 when none was taken, else 1 or 0 by whether OpenChannel succeeded.
int CNbStatChannel::OpenStatusChannel() noexcept {
    CTraceLog log(L"CNbStatChannel::OpenStatusChannel");
    DWORD dwFound = 0;
    for (int i = 0;; ++i) {
        const DWORD dwChannel = EnumChannel(i);
        if (dwChannel == 0) break;
        const int n = SelectChannel(dwChannel, VUZID_MODE_STATUS);
        if (n == 1) {
            dwFound = dwChannel;
            break;
        }
        if (n == -1) break;
    }
    log.Print(L"SelChannelNo. = %#x\n", unsigned(dwFound));
    if (dwFound == 0) return -1;
    return OpenChannel() > 0 ? 1 : 0;
}

// Size query first (null buffer), then the read. 0 means no status, a negative value is the
// library's error, -2 a refused size or failed allocation, 1 a stored status.
int CNbStatChannel::GetPrinterStatus() noexcept {
    CTraceLog log(L"CNbStatChannel::GetPrinterStatus");
    if (m_hChannel <= 0) return -1;
    uint32_t cbSize = 0;
    int n = NBGetStatus(m_hChannel, nullptr, &cbSize);
    log.Print(L"NBGetStatus(1st) : %d\n", n);
    if (n == 0) return 0;
    if (n < 0 && n != VUZID_E_SIZE) return n;
    if (cbSize == 0) return 0;
    if (cbSize > LUM_MAX_STATUS_BYTES) return -2;   // a size no status reply has: refuse, never allocate it
    // One zeroed byte more than the reply, so a zero byte always follows the data.
    std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[size_t(cbSize) + 1]());
    if (!p) return -2;
    uint32_t cbGot = cbSize;
    n = NBGetStatus(m_hChannel, p.get(), &cbGot);
    log.Print(L"NBGetStatus(2nd) : %d\n", n);
    if (n == 0) return 0;
    if (n < 0) return n;
    // Only what was allocated counts, whatever size the library claims.
    m_cbStatus = int(cbGot < cbSize ? cbGot : cbSize);
    // Replaces the previously stored status.
    m_pStatus = std::move(p);
    return 1;
}

// One-shot: one status read, one report, then the thread ends.
void CNbStatChannel::NbStatusThreadMain() noexcept {
    CTraceLog log(L"CNbStatChannel::NbStatusThreadMain");
    Pause(kThreadStartPauseMs);
    if (!IsRunFlagSet()) return;
    if (m_hChannel <= 0) {
        const int n = OpenStatusChannel();
        if (n <= 0) {
            Report(WM_RESULT_NBSTCHANNEL, WPARAM(n));
            return;
        }
    }
    const int n = GetPrinterStatus();
    // A stop request during the read suppresses the report.
    if (IsRunFlagSet()) Report(WM_RESULT_NBSTATUS, WPARAM(n));
    log.Print(L"CNbStatChannel::Status loop end\n");
}

// ----------------------------------------------------------- CDetailNbStatus

CDetailNbStatus::CDetailNbStatus(int nNameKind, LPCWSTR pszName, CVuZidBase* pBase) noexcept
    : CNbStatChannel(nNameKind, pszName, pBase) {}

CDetailNbStatus::~CDetailNbStatus() { EndStatusThread(1); }

// Enumerates the base class's status channels instead of the one-shot table.
DWORD CDetailNbStatus::EnumChannel(int nIndex) noexcept { return CVuZidChannel::EnumStatusChannel(nIndex); }

// Refused while the thread runs, since the thread reads these strings; a null argument becomes
// empty.
bool CDetailNbStatus::Initialize(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel, LPCWSTR pszMapBase) noexcept {
    CTraceLog log(L"CDetailNbStatus::Initialize");
    if (m_thread.IsAlive()) return false;
    m_strPrinter = pszPrinter ? pszPrinter : L"";
    m_strPort = pszPort ? pszPort : L"";
    m_strModel = pszModel ? pszModel : L"";
    m_strJobMap = LumJobMapName(pszMapBase);
    log.Print(L"MonitorMapFile = %s\n", m_strJobMap.GetString());
    return true;
}

// COM status 1 becomes 1 (go on to read), 0, 3, 4 and 5 become -1 to -4 (reported as device-ID
// errors), and any other value, 2 included, becomes 0 (no report).
int CDetailNbStatus::GetComStatusResult() noexcept {
    switch (GetComStatus(m_strPrinter, m_strPort)) {
    case 0: return -1;
    case 1: return 1;
    case 3: return -2;
    case 4: return -3;
    case 5: return -4;
    default: return 0;
    }
}

// Asks by printer name when one is set, else by port. 1 for a case-insensitive match, -2 for
// another model, -1 when the device ID has no model.
int CDetailNbStatus::CheckModelIDFromVUZID() noexcept {
    CTraceLog log(L"CDetailNbStatus::CheckModelIDFromVUZID");
    const bool fByPrinter = !m_strPrinter.IsEmpty();
    const CRefString strId =
        NBGetDeviceID(fByPrinter ? VUZID_NAME_PRINTER : VUZID_NAME_PORT, fByPrinter ? m_strPrinter : m_strPort);
    CRefString strModel;
    if (!StatusDeviceIdModel(strId, strModel)) return -1;
    return strModel.CompareNoCase(m_strModel) == 0 ? 1 : -2;
}

// Interval counted in passes: 1 while printing, the network period only with an open network
// channel, else the local period.
int CDetailNbStatus::GetStatusInterval() const noexcept {
    if (m_fPrinting.load()) return 1;
    if (m_hChannel <= 0 || !IsNetworkChannel()) return m_nLocalPeriod;
    return m_nNetworkPeriod;
}

// A job mapping that exists means a job is printing; the handle only tests for it and is closed on
// return.
bool CDetailNbStatus::JobMappingExists() const noexcept {
    CKernelHandle hMap(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, m_strJobMap));
    return hMap.IsValid();
}

// While printing, only checks that a Status value exists under the printer's key; the value itself
// is not read.
int CDetailNbStatus::StatusFromRegistry() noexcept {
    CTraceLog log(L"CDetailNbStatus::GetPrinterStatus");
    log.Print(L"from Registry\n");
    wchar_t szPath[kTargetPathUnits];
    if (!FindTargetPath(m_strPrinter, m_strPort, szPath)) return -1;
    CRegistryKey key(HKEY_CURRENT_USER, szPath, FALSE, KEY_READ);
    if (!key.IsOpen()) return -1;
    DWORD dwType = 0, cb = 0;
    if (RegQueryValueExW(key.GetHandle(), L"Status", nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS) return -1;
    return 1;
}

// Reads the status from the printer and stores it under the printer's key. -2 for VUZID_E_STATUS,
// an oversized reply or failed allocation; -1 for other library errors; 0 for no status or no key;
// 1 once stored.
int CDetailNbStatus::StatusFromPrinter() noexcept {
    CTraceLog log(L"CDetailNbStatus::GetPrinterStatus");
    log.Print(L"from NBGetStatus\n");
    if (m_hChannel <= 0) return -1;
    uint32_t cbSize = 0;
    int n = NBGetStatus(m_hChannel, nullptr, &cbSize);
    if (n == 0) return 0;
    if (n == VUZID_E_STATUS) return -2;
    if (n < 0 && n != VUZID_E_SIZE) return -1;
    if (cbSize == 0) return 0;
    if (cbSize > LUM_MAX_STATUS_BYTES) return -2;   // never allocate what no status reply needs
    std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[size_t(cbSize) + 1]());
    if (!p) return -2;
    uint32_t cbGot = cbSize;
    n = NBGetStatus(m_hChannel, p.get(), &cbGot);
    if (n == 0) return 0;
    if (n < 0) return -1;
    const DWORD cbStore = cbGot < cbSize ? cbGot : cbSize;
    // The printer's key stays open from one read to the next; a key deleted
    // meanwhile (the printer's keys purged) is looked up and opened again.
    for (int nTry = 0; nTry < 2; ++nTry) {
        if (!m_hStatusKey) {
            BOOL fNetwork = FALSE, fCreated = FALSE;
            wchar_t szPath[kTargetPathUnits] = {};
            GetOrCreateTargetPrnKey(m_strPrinter, m_strPort, m_strModel, &fNetwork, szPath, &fCreated);
            if (!szPath[0] ||
                RegOpenKeyExW(HKEY_CURRENT_USER, szPath, 0, KEY_READ | KEY_WRITE, m_hStatusKey.Put()) != ERROR_SUCCESS)
                return 0;
        }
        if (RegSetValueExW(m_hStatusKey.Get(), L"Status", 0, REG_BINARY, p.get(), cbStore) == ERROR_SUCCESS) {
            // The channel is stored beside the status, 0 when none is selected; the result of this
            // write is not checked.
            const DWORD dwChannel = IsSelected() ? GetSelectedChannel() : 0;
            RegSetValueExW(m_hStatusKey.Get(), L"Channel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwChannel),
                           sizeof dwChannel);
            return 1;
        }
        // A failed write drops the handle, so the second try looks the key up, creating it if
        // needed, and opens it again.
        m_hStatusKey.Reset();
    }
    return 0;
}

int CDetailNbStatus::GetPrinterStatus() noexcept {
    return m_fPrinting.load() ? StatusFromRegistry() : StatusFromPrinter();
}

// Counts down in passes; each interval it checks printing, verifies the model or COM status, opens
// a channel if needed and reports one result.
void CDetailNbStatus::NbStatusThreadMain() noexcept {
    CTraceLog log(L"CDetailNbStatus::NbStatusThreadMain");
    Pause(kThreadStartPauseMs);
    log.Print(L"Status loop start\n");
    int nCountdown = 0;
    bool fModelVerified = false;
    while (IsRunFlagSet()) {
        if (nCountdown <= 0) {
            log.Print(L"Status loop head\n");
            const bool fPrinting = JobMappingExists();
            m_fPrinting.store(fPrinting ? 1 : 0);
            log.Print(L"Printing = %s\n", fPrinting ? L"TRUE" : L"FALSE");
            int nResult = 1;
            if (fPrinting) {
                nResult = GetComStatusResult();
                if (nResult == 1) {
                    // COM status 1 is answered by setting it to 2 and also counts as the model
                    // being verified.
                    SetComStatus(m_strPrinter, m_strPort, 2);
                    fModelVerified = true;
                }
            } else if (!fModelVerified) {
                nResult = CheckModelIDFromVUZID();
                if (nResult == 1) fModelVerified = true;
            }
            // A stop request during the checks skips the report.
            if (!IsRunFlagSet()) break;
            if (nResult < 0) {
                log.Print(L"Error deviceID process\n");
                Report(WM_RESULT_NBDEVICEID, WPARAM(nResult));
            } else {
                int nChannel = 1;
                if (m_hChannel <= 0) nChannel = OpenStatusChannel();
                // A result of 0 opens the channel but reads no status and reports nothing.
                if (m_hChannel > 0) {
                    if (nResult == 1) {
                        nResult = GetPrinterStatus();
                        log.Print(L"Before PostMessage(WM_RESULT_NBSTATUS), iResult = %d\n", nResult);
                        Report(WM_RESULT_NBSTATUS, WPARAM(nResult));
                        log.Print(L"After PostMessage(WM_RESULT_NBSTATUS), iResult = %d\n", nResult);
                    }
                } else {
                    // Either way the reported value is OpenStatusChannel's result.
                    if (nChannel == -1) {
                        nResult = -1;
                        log.Print(L"Error:GetChannel(), Result : %d\n", nResult);
                    } else {
                        nResult = nChannel;
                    }
                    log.Print(L"Error status channel process\n");
                    Report(WM_RESULT_NBSTCHANNEL, WPARAM(nResult));
                }
            }
            // A stop request ends the loop only after the wait below.
            nCountdown = GetStatusInterval();
        }
        // Nothing happens between two status reads: the passes of one
        // interval are waited out at once, so that an idle thread wakes only
        // to read (a stop request still ends the wait at once).
        const int nPasses = nCountdown > 0 ? nCountdown : 1;
        // E.g. interval 5 at 1000 ms is one 5000 ms pause; the countdown then reaches 0 and the
        // next pass reads again.
        Pause(g_dwPollPassMs.load() * DWORD(nPasses));
        nCountdown -= nPasses;
    }
    log.Print(L"Exit CDetailNbStatus::NbStatusThreadMain\n");
}
