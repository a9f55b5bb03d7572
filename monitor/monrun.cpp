// The monitoring-run exports: start, channel, model check, poll period,
// status poll and end.
#include "monitor/monrun.h"

#include <cwchar>
#include <memory>
#include <new>

#include "foundation/datreader.h"
#include "foundation/handles.h"
#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/lumexports.h"
#include "monitor/printfile.h"
#include "monitor/runtarget.h"
#include "monitor/statusinfo.h"
#include "monitor/vuzidchannel.h"

namespace {

// Both are owned here and deleted by PrMonitoringEnd; they are plain pointers
// so that nothing is torn down at process exit while a run is still open.
CMonitorBuffer* g_pMonitorBuffer = nullptr;
CVuZid* g_pRunReference = nullptr;   // the run's own user of the library

// Status numbers of the substitute statuses.
constexpr int STATUS_COMM_ERROR_QUIET = 21;
constexpr int STATUS_COMM_ERROR = 22;
constexpr int STATUS_COMSTATUS_3 = 16;
constexpr int STATUS_OFFLINE = 59;
constexpr int SIMPLE_STATUS_PRINTING = 13;

struct CNameOf {
    LPCWSTR pszName = nullptr;
    int nKind = VUZID_NAME_PRINTER;
};

// The name the library is asked with: the printer, else the port.
CNameOf LibraryName(const CBaseInfo& info) noexcept {
    if (!info.PrinterName.IsEmpty()) return {info.PrinterName, VUZID_NAME_PRINTER};
    return {info.PortName, VUZID_NAME_PORT};
}

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// The printer's target key path; false when it has none. By port only when
// the printer name is empty.
bool FindTargetKey(LPCWSTR pszPrinter, LPCWSTR pszPort, wchar_t (&szPath)[kTargetPathUnits]) noexcept {
    szPath[0] = L'\0';
    const bool fByPort = IsNoText(pszPrinter) && !IsNoText(pszPort);
    const LPCWSTR pszName = fByPort ? pszPort : pszPrinter;
    if (IsNoText(pszName)) return false;
    return GetTargetPrnKey(pszName, fByPort, szPath, kTargetPathUnits) == 0 && szPath[0];
}

// The run's target key between polls; created by the first poll that finds
// it, deleted by PrMonitoringEnd (a plain pointer for the reason above).
CRunTarget* g_pRunTarget = nullptr;

CRunTarget* RunTarget() noexcept {
    if (!g_pRunTarget) g_pRunTarget = new (std::nothrow) CRunTarget();
    return g_pRunTarget;
}

void CloseRunTarget() noexcept {
    delete g_pRunTarget;
    g_pRunTarget = nullptr;
}

}  // namespace

CMonitorBuffer* LumMonitorBuffer() noexcept { return g_pMonitorBuffer; }
bool LumRunHoldsLibrary() noexcept { return g_pRunReference != nullptr; }

// ------------------------------------------------------- per-printer values

int GetNotifySetting(LPCWSTR pszPrinter, LPCWSTR pszPort, int nNotifyCode, int* pbSound, int* pbPopup) noexcept {
    CTraceLog log(L"GetNotifySetting");
    int nSound = 0, nPopup = 0;
    int nResult = 1;
    wchar_t szPath[kTargetPathUnits];
    if (FindTargetKey(pszPrinter, pszPort, szPath)) {
        CRegistryKey key(HKEY_CURRENT_USER, szPath, FALSE, KEY_READ);
        if (key.IsOpen()) {
            nSound = int(key.QueryDWORD(L"SoundNotifyEnable", 0));
            CRegistryKey notify(HKEY_CURRENT_USER, CRefString(szPath) + L"\\Notify", FALSE, KEY_READ);
            if (notify.IsOpen()) {
                wchar_t szName[16];
                _snwprintf(szName, 16, L"%03d", nNotifyCode);
                szName[15] = L'\0';
                nPopup = int(notify.QueryDWORD(szName, 0));
                // A sound is played only together with a popup.
                nSound = (nSound && nPopup) ? 1 : 0;
                nResult = 0;
            }
        }
    }
    if (pbSound) *pbSound = nSound;
    if (pbPopup) *pbPopup = nPopup;
    log.Print(L"NotifyCode : %d, Sound : %d, Popup : %d\n", nNotifyCode, nSound, nPopup);
    return nResult;
}

int GetNotifyItem(HMODULE hModule, int* pnIndex, LPWSTR pszText, int* pnNotifyCode) noexcept {
    struct CItem {
        UINT uTextId;
        int nCode;
    };
    static constexpr CItem kItems[] = {{1001, 12}, {1002, 11}, {1003, 9}, {1004, 501}, {0, 0}};
    constexpr int kTableItems = 4;
    if (!pnIndex) return 1;   // nowhere to keep the position
    wchar_t szCount[8] = {};
    int nCount = 0;
    if (LoadStringW(hModule, 1000, szCount, 8) > 0) nCount = _wtoi(szCount);
    const int nIndex = *pnIndex;
    if (nCount <= 0 || nIndex < 0 || nIndex >= nCount) {
        *pnIndex = 0;
        return 1;
    }
    const UINT uTextId = nIndex < kTableItems ? kItems[nIndex].uTextId : UINT(1001 + nIndex);
    const int nCode = nIndex < kTableItems ? kItems[nIndex].nCode : 0;
    if (pszText) {
        pszText[0] = L'\0';
        LoadStringW(hModule, uTextId, pszText, 260);
    }
    if (pnNotifyCode) *pnNotifyCode = nCode;
    *pnIndex = nIndex + 1;
    return 0;
}

int SetStatusData(LPCWSTR pszPrinter, LPCWSTR pszPort, const BYTE* pbStatus, DWORD cbStatus, DWORD dwChannel) noexcept {
    CTraceLog log(L"SetStatusData");
    wchar_t szPath[kTargetPathUnits];
    if (!FindTargetKey(pszPrinter, pszPort, szPath)) return 1;
    CRegistryKey key(HKEY_CURRENT_USER, szPath, TRUE);
    if (!key.IsOpen()) return 2;
    RegSetValueExW(key.GetHandle(), L"Status", 0, REG_BINARY, pbStatus, pbStatus ? cbStatus : 0);
    key.SetDWORD(L"Channel", dwChannel);
    return 0;
}

void SetComStatus(LPCWSTR pszPrinter, LPCWSTR pszPort, DWORD dwComStatus) noexcept {
    wchar_t szPath[kTargetPathUnits];
    if (!FindTargetKey(pszPrinter, pszPort, szPath)) return;
    CRegistryKey key(HKEY_CURRENT_USER, szPath, TRUE);
    if (key.IsOpen()) key.SetDWORD(L"ComStatus", dwComStatus);
}

DWORD GetComStatus(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept {
    wchar_t szPath[kTargetPathUnits];
    if (!FindTargetKey(pszPrinter, pszPort, szPath)) return 1;
    CRegistryKey key(HKEY_CURRENT_USER, szPath, FALSE, KEY_READ);
    if (!key.IsOpen()) return 1;
    return key.QueryDWORD(L"ComStatus", 2);
}

bool GetDeviceIdModel(LPCWSTR pszDeviceId, CRefString& strModel) {
    strModel.Clear();
    if (IsNoText(pszDeviceId)) return false;
    const size_t cch = wcslen(pszDeviceId);
    const wchar_t* pMdl = wcsstr(pszDeviceId, L"MDL:");
    // Without "MDL:" the text is taken from the fourth character on, as the
    // driver's identifiers have always been read; a shorter one has no model.
    const size_t nStart = pMdl ? size_t(pMdl - pszDeviceId) + 4 : 3;
    if (nStart >= cch) return false;
    const wchar_t* pEnd = wcschr(pszDeviceId + nStart, L';');
    if (!pEnd) return false;
    strModel = CRefString(pszDeviceId).Sub(int(nStart), int(pEnd - (pszDeviceId + nStart)));
    return true;
}

int ParseTimerValue(LPCWSTR pszValue) noexcept {
    if (IsNoText(pszValue)) return -1;
    long long n = 0;
    int nDigits = 0;
    const wchar_t* p = pszValue;
    while (*p == L' ' || *p == L'\t') ++p;
    for (; *p >= L'0' && *p <= L'9'; ++p, ++nDigits) {
        n = n * 10 + (*p - L'0');
        if (n > 0x7FFFFFFF) return -1;   // no period is that long
    }
    if (nDigits == 0 || n == 0) return -1;
    return int(n);
}

// ------------------------------------------------------------------ exports

extern "C" int LUMAPI PrMonitoringStart(HWND hMonWnd, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                                        LPCWSTR pszModel, LPCWSTR pszProfile, LPCWSTR pszResource,
                                        const void* pJobInfo) noexcept {
    CTraceLog log(L"PrMonitoringStart");
    try {
        const int nInfo =
            BaseInfo().SetPrinterInformation(pszPrinter, pszDriver, pszPort, pszModel, pszProfile, pszResource, nullptr);
        if (pJobInfo) {
            int nJobId = 0;
            if (IsPrintingPortFile(pJobInfo, &nJobId)) {
                // The export's own names: the store may still hold another printer's.
                WaitForPrintingCompletion(pszPrinter, pszPort, nJobId);
                return 1;
            }
        }
        CVuZid vuzid;
        if (!vuzid.IsEnabled()) {
            log.Print(L"error : communication library not usable\n");
            return 1;
        }
        if (nInfo < 0) {
            log.Print(L"error : 0 > pBaseInfo->IsEnablePrnInfo()\n");
            return 1;
        }
        if (!g_pMonitorBuffer) {
            g_pMonitorBuffer = new (std::nothrow) CMonitorBuffer(hMonWnd);
            if (!g_pMonitorBuffer) return 1;
        }
        // One extra user per run keeps the library loaded between the calls;
        // a repeated start must not add another that no end would drop.
        if (!g_pRunReference) g_pRunReference = new (std::nothrow) CVuZid();
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int LUMAPI PrGetChannel(DWORD* pdwStatusChannelNo) noexcept {
    CTraceLog log(L"PrGetChannel");
    if (pdwStatusChannelNo) *pdwStatusChannelNo = 0;
    try {
        if (!g_pMonitorBuffer) {
            log.Print(L"PrGetChannel : error : NULL == pMonitorBuffer\n");
            return 1;
        }
        const CBaseInfo& info = BaseInfo();
        if (info.IsEnablePrnInfo() < 0) {
            log.Print(L"PrGetChannel : error : 0 > pBaseInfo->IsEnablePrnInfo()\n");
            return 1;
        }
        const CNameOf name = LibraryName(info);
        CVuZidChannel channel(name.nKind, name.pszName, 0, VUZID_MODE_COMMAND);
        if (!channel.IsEnabled()) return 1;
        // A second call in one run opens a new channel: the earlier one is
        // closed first, or it would stay open inside the library.
        if (g_pMonitorBuffer->m_hChannel > 0) {
            channel.NBCloseChannel(g_pMonitorBuffer->m_hChannel);
            g_pMonitorBuffer->m_hChannel = 0;
            g_pMonitorBuffer->m_dwStatusChannel = 0;
            g_pMonitorBuffer->m_wChannelMode = 0;
        }
        DWORD dwChannel = 0;
        WORD wMode = 0;
        for (int i = 0; (dwChannel = CVuZidChannel::EnumStatusChannel(i)) != 0; ++i) {
            if (channel.SelectChannel(dwChannel, VUZID_MODE_STATUS) == 1) {
                wMode = channel.GetSelectedMode();
                break;
            }
        }
        if (dwChannel == 0) {
            log.Print(L"PrGetChannel : error : 0 == dwStatusChannelNo\n");
            return 1;
        }
        if (pdwStatusChannelNo) *pdwStatusChannelNo = dwChannel;
        const int hChannel = channel.OpenChannel();
        if (hChannel <= 0) {
            log.Print(L"PrGetChannel : error : NBOpenChannel %d\n", hChannel);
            return 1;
        }
        g_pMonitorBuffer->m_dwStatusChannel = dwChannel;
        g_pMonitorBuffer->m_wChannelMode = wMode;
        g_pMonitorBuffer->m_hChannel = hChannel;
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int LUMAPI PrCheckModelID() noexcept {
    CTraceLog log(L"PrCheckModelID");
    try {
        const CBaseInfo& info = BaseInfo();
        if (!g_pMonitorBuffer || info.IsEnablePrnInfo() < 0) return 0;
        CVuZid vuzid;
        if (!vuzid.IsEnabled()) return 0;
        const CNameOf name = LibraryName(info);
        const CRefString strDeviceId = vuzid.NBGetDeviceID(name.nKind, name.pszName);
        CRefString strModel;
        if (!GetDeviceIdModel(strDeviceId, strModel)) return 0;
        log.Print(L"Model : %s, ModelID : %s\n", static_cast<LPCWSTR>(strModel), static_cast<LPCWSTR>(info.ModelID));
        return strModel.CompareNoCase(info.ModelID) == 0 ? 1 : 2;
    } catch (...) {
        return 0;
    }
}

extern "C" int LUMAPI PrGetTimerValue(DWORD dwStatusChannelNo, int* pbNetwork) noexcept {
    CTraceLog log(L"PrGetTimerValue");
    try {
        const CBaseInfo& info = BaseInfo();
        if (info.IsEnablePrnInfo() < 0 || !g_pMonitorBuffer) return -1;
        CVuZidChannel channel(VUZID_NAME_PRINTER, info.PrinterName, 0, VUZID_MODE_COMMAND);
        WORD wMode = g_pMonitorBuffer->m_wChannelMode;
        bool fSelectedHere = false;
        if (dwStatusChannelNo != 0 && wMode == 0) {
            if (!channel.IsEnabled()) return -1;
            if (channel.SelectChannel(dwStatusChannelNo, VUZID_MODE_STATUS) != 1) return -1;
            wMode = channel.GetSelectedMode();
            fSelectedHere = true;
        }
        const bool fNetwork = (wMode & VUZID_MODE_NETWORK) != 0;
        if (pbNetwork) *pbNetwork = fNetwork ? 1 : 0;
        const CRefString strKey = CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + info.DriverName;
        const CRefString strValue = CDatReader().GetPrivateRegString(
            info.PrinterName, strKey, fNetwork ? L"NetworkMonitoringTimer" : L"LocalMonitoringTimer");
        if (!strValue.IsEmpty()) {
            const int nPeriod = ParseTimerValue(strValue);
            log.Print(L"Timer : %d\n", nPeriod);
            return nPeriod;
        }
        if (info.ResourceName.IsEmpty()) return -1;
        // Only strings are read from it: no code of the library runs.
        CLibrary hRes(LoadLibraryExW(info.ResourceName, nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (!hRes) return -1;
        wchar_t sz[260] = {};
        int nPeriod = 0;
        if (LoadStringW(hRes.Get(), 1340, sz, 260) > 0) {
            nPeriod = _wtoi(sz);
            // A channel chosen here for the network polls three times slower.
            if (fSelectedHere && fNetwork) nPeriod *= 3;
        }
        log.Print(L"Timer : %d\n", nPeriod);
        return nPeriod;
    } catch (...) {
        return -1;
    }
}

extern "C" int LUMAPI PrGetStatus(int iEnableGetStatusErr, int* pbPopup, int* pbSoundPlay, int* bPrinting,
                                  int* pnRealStatusNo, int* pnSimpleStatusNo) noexcept {
    CTraceLog log(L"PrGetStatus");
    // Callers must pass all five outputs; a missing one is refused, not written through.
    if (!pbPopup || !pbSoundPlay || !bPrinting || !pnRealStatusNo || !pnSimpleStatusNo) {
        log.Print(L"PrGetStatus : error : NULL output\n");
        return 1;
    }
    try {
        CBaseInfo& info = BaseInfo();
        if (!g_pMonitorBuffer) {
            log.Print(L"PrGetStatus : error : NULL == pMonitorBuffer\n");
            return 1;
        }
        if (info.IsEnablePrnInfo() < 0) {
            log.Print(L"PrGetStatus : error : 0 > pBaseInfo->IsEnablePrnInfo()\n");
            return 1;
        }
        CVuZid vuzid;
        if (!vuzid.IsEnabled()) return 1;
        // Without a profile the decoder leaves out the troubleshooting part of
        // the status, which a poll does not return: it reads the profile and
        // loads the utility library, and would do so on every poll.
        CStatusInfo decoder;
        decoder.Initialize(nullptr, nullptr);
        *pbSoundPlay = 0;
        *pbPopup = 0;
        *bPrinting = 0;
        *pnRealStatusNo = 0;

        const DWORD dwChannel = g_pMonitorBuffer->m_dwStatusChannel;
        const int hChannel = g_pMonitorBuffer->m_hChannel;
        if (dwChannel != 0 && hChannel != 0) {
            uint32_t cbSize = 0;
            int n = vuzid.NBGetStatus(hChannel, nullptr, &cbSize);
            if (n == 0) return 0;   // nothing to read yet
            if (n == VUZID_E_STATUS) return -1;
            if (n == VUZID_E_SIZE || n > 0) {
                // The reply may be at most the size the library asked room
                // for; whatever it claims to have written is capped at that.
                if (cbSize == 0 || cbSize > LUM_MAX_STATUS_BYTES) return -1;
                const uint32_t cbAlloc = cbSize;
                std::unique_ptr<BYTE[]> pReply(new (std::nothrow) BYTE[cbAlloc + 1]());
                if (!pReply) return -1;
                n = vuzid.NBGetStatus(hChannel, pReply.get(), &cbSize);
                if (n == 0) return 0;
                if (n == VUZID_E_STATUS) return -1;
                if (n > 0) {
                    const DWORD cbReply = DWORD(n) < cbAlloc ? DWORD(n) : cbAlloc;
                    log.Dump(pReply.get(), int(cbReply), L"Status : ");
                    std::unique_ptr<CPrinterStatus> pStatus(
                        decoder.CreateStatusObject(dwChannel, pReply.get(), cbReply, 0, FALSE, 0));
                    const int nReal = pStatus ? pStatus->GetRealStatusNo() : -1;
                    if (pStatus && nReal != STATUS_COMM_ERROR_QUIET && nReal != STATUS_COMM_ERROR) {
                        CRunTarget* pTarget = RunTarget();
                        if (pTarget && !pTarget->Open(info.PrinterName, info.PortName)) pTarget = nullptr;
                        if (pTarget) pTarget->WritePoll(pReply.get(), cbReply, dwChannel);
                        pReply.reset();
                        *pnRealStatusNo = nReal;
                        *pnSimpleStatusNo = pStatus->GetSimpleStatusNo();
                        const int nNotifyCode = pStatus->GetNotifyCode();
                        *bPrinting = pStatus->GetStatusState();
                        pStatus.reset();
                        log.Print(L"RealStatusNo : %d, SimpleStatusNo : %d\n", *pnRealStatusNo, *pnSimpleStatusNo);
                        CGlobalInfo& g = GlobalInfo();
                        // The same printing status again: the driver has already been told.
                        if (*bPrinting == 1 && *pnSimpleStatusNo == SIMPLE_STATUS_PRINTING &&
                            *pnRealStatusNo == g.m_nLastRealStatus) {
                            *pbPopup = 0;
                            *pbSoundPlay = 0;
                            return 1;
                        }
                        g.m_nLastRealStatus = *pnRealStatusNo;
                        if (pTarget) {
                            pTarget->ReadNotify(nNotifyCode, pbSoundPlay, pbPopup);
                        } else {
                            CTraceLog notifyLog(L"GetNotifySetting");
                            notifyLog.Print(L"NotifyCode : %d, Sound : 0, Popup : 0\n", nNotifyCode);
                        }
                        return 1;
                    }
                }
            }
        }

        // Error path: a substitute status in place of the printer's own.
        int nStatusNo = 0;
        if (dwChannel != 0 && hChannel != 0) {
            if (CStatusInfo::CheckPrinterOffline(info.PrinterName)) {
                SetComStatus(info.PrinterName, info.PortName, 5);
                nStatusNo = STATUS_OFFLINE;
            } else if (iEnableGetStatusErr <= 0) {
                SetComStatus(info.PrinterName, info.PortName, 0);
                nStatusNo = STATUS_COMM_ERROR_QUIET;
            } else {
                SetComStatus(info.PrinterName, info.PortName, 4);
                nStatusNo = STATUS_COMM_ERROR;
            }
        } else if (GetComStatus(info.PrinterName, info.PortName) == 3) {
            nStatusNo = STATUS_COMSTATUS_3;
        } else if (CStatusInfo::CheckPrinterOffline(info.PrinterName)) {
            SetComStatus(info.PrinterName, info.PortName, 5);
            nStatusNo = STATUS_OFFLINE;
        } else {
            nStatusNo = iEnableGetStatusErr <= 0 ? STATUS_COMM_ERROR_QUIET : STATUS_COMM_ERROR;
        }
        log.Print(L"Substitute StatusNo : %d\n", nStatusNo);
        std::unique_ptr<CPrinterStatus> pStatus(decoder.CreateStatusObject(dwChannel, nullptr, 0, nStatusNo, FALSE, 0));
        if (!pStatus) return -1;
        *pnSimpleStatusNo = pStatus->GetSimpleStatusNo();
        const int nNotifyCode = pStatus->GetNotifyCode();
        pStatus.reset();
        GetNotifySetting(info.PrinterName, info.PortName, nNotifyCode, pbSoundPlay, pbPopup);
        return 1;
    } catch (...) {
        return -1;
    }
}

extern "C" int LUMAPI PrMonitoringEnd() noexcept {
    CTraceLog log(L"PrMonitoringEnd");
    try {
        CVuZid vuzid;
        if (!vuzid.IsEnabled()) return 1;
        // The run's extra user goes first; the library is released once the
        // last user (this call's) is gone.
        delete g_pRunReference;
        g_pRunReference = nullptr;
        CloseRunTarget();
        if (g_pMonitorBuffer) {
            if (g_pMonitorBuffer->m_hChannel > 0) vuzid.NBCloseChannel(g_pMonitorBuffer->m_hChannel);
            delete g_pMonitorBuffer;
            g_pMonitorBuffer = nullptr;
        }
        return 0;
    } catch (...) {
        return 1;
    }
}
