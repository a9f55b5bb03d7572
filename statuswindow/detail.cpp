// The status window's start and end: the run, the duplicate check, the
// worker threads, caption, icon and system menu, and the orderly end.
#include "statuswindow/detail.h"

#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "foundation/datreader.h"
#include "foundation/lumhelpers.h"
#include "foundation/registrykey.h"
#include "foundation/sharedmap.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "foundation/uicalls.h"
#include "monitor/cmdchannel.h"
#include "monitor/globalinfo.h"
#include "monitor/statuschannel.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/detailrules.h"
#include "statuswindow/soundres.h"

namespace {

// The status windows that run, in the order they started. Each runs on its
// caller's thread and may end before or after the others, so each takes out
// only itself: handing back "the one before" could name a window long gone.
std::mutex g_runningLock;
std::vector<CDetail*> g_running;

constexpr UINT kIdsCaption = 1100;
constexpr UINT kIdsVersionMenu = 1131;
constexpr UINT kIdsMappingFailed = 1202;
constexpr UINT kIdsNoDriverKey = 1223;
constexpr UINT kIdsLocalTimer = 1340;
constexpr UINT kIconStatus = 621;
constexpr int kWatchDogRunPeriod = 45;
constexpr wchar_t kDriverKeyBase[] = L"Software\\NORVA\\LUM3\\Driver\\";

// Channel-id lists of the command threads (ending with 0).
constexpr DWORD kCommandIds[] = {0x10000005, 0};
constexpr DWORD kResetIds[] = {4, 0x10000005, 0};

int Message(HWND hOwner, UINT uText, UINT uType) noexcept {
    CRefString strText, strCaption;
    strText.LoadString(uText);
    strCaption.LoadString(kIdsCaption);
    return MessageBoxRtl(hOwner, strText, strCaption, uType);
}

// A decimal setting text; 0 for none or no number.
int SettingSeconds(const CRefString& str) noexcept {
    if (str.IsEmpty()) return 0;
    wchar_t* pEnd = nullptr;
    const long n = std::wcstol(str.GetString(), &pEnd, 10);
    return n > 0 && n < 0x7FFFFFFF ? static_cast<int>(n) : 0;
}

}  // namespace

CDetail* LumRunningDetail() noexcept {
    std::lock_guard<std::mutex> hold(g_runningLock);
    return g_running.empty() ? nullptr : g_running.back();
}

void LumAddRunningDetail(CDetail* pDetail) noexcept {
    std::lock_guard<std::mutex> hold(g_runningLock);
    try {
        g_running.push_back(pDetail);
    } catch (...) {
        // Without memory the window runs unrecorded: nothing it does depends on the record.
    }
}

void LumRemoveRunningDetail(CDetail* pDetail) noexcept {
    std::lock_guard<std::mutex> hold(g_runningLock);
    g_running.erase(std::remove(g_running.begin(), g_running.end(), pDetail), g_running.end());
}

const wchar_t* CDetail::NameOfPrinter() const noexcept {
    return m_strPrinter.IsEmpty() ? m_strPort.GetString() : m_strPrinter.GetString();
}

int CDetail::DoModal(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel, LPCWSTR pszProfile, int,
                     int nDialogType, const void* pRequest, DWORD cbRequest, HMODULE hResource) noexcept {
    CTraceLog log(L"CDetail::DoModal");
    m_iDialogType = nDialogType;
    m_hResource = hResource;
    if (hResource) m_hModule = hResource;
    // Only a progress start carries a request, and only one that can hold its size word.
    if (nDialogType == 3 && pRequest && cbRequest > 3) {
        m_pRequest = pRequest;
        m_cbRequest = cbRequest;
    }
    m_strPrinter = pszPrinter ? pszPrinter : L"";
    m_strPort = pszPort ? pszPort : L"";
    m_strModel = pszModel ? pszModel : L"";
    m_strProfile = pszProfile ? pszProfile : L"";
    m_fByPort = m_strPrinter.IsEmpty() ? 1 : 0;

    if (!BaseInfo().CurrentUserKey.IsEmpty()) {
        m_strPrinterKey = BaseInfo().CurrentUserKey;
    } else {
        wchar_t szKey[kTargetPathUnits] = {};
        if (GetTargetPrnKey(m_fByPort ? m_strPort.GetString() : m_strPrinter.GetString(), m_fByPort, szKey,
                            kTargetPathUnits) == 0)
            m_strPrinterKey = szKey;
    }

    const CRefString& strDriver = BaseInfo().DriverName;
    if (strDriver.IsEmpty()) {
        LumDriverKeyText().Clear();
        Message(m_hWnd, kIdsNoDriverKey, MB_ICONWARNING);
        return IDCANCEL;
    }
    LumDriverKeyText() = CRefString(kDriverKeyBase) + strDriver;

    if (m_progress.Initialize(m_strPrinter, m_strPort) == -1) return IDCANCEL;
    const int nResult = CModelessDialog::DoModal();
    log.Print(L"Result : %d\n", nResult);
    if (nResult == -1) return -1;
    return nResult == IDOK ? IDOK : IDCANCEL;
}

int CDetail::InitVuzidObject(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept {
    const bool fByPrinter = pszPrinter && *pszPrinter;
    const int nKind = fByPrinter ? 1 : 0;
    const wchar_t* pszName = fByPrinter ? pszPrinter : (pszPort ? pszPort : L"");
    m_pStatusThread = std::make_unique<CDetailNbStatus>(nKind, pszName);
    m_pCmdChannel = std::make_unique<CNbCmdChnl>(nKind, pszName, 0);
    m_pCartridgeChannel = std::make_unique<CNbCmdChnl>(nKind, pszName, 0);
    m_pResetChannel = std::make_unique<CNbCmdChnl>(nKind, pszName, 0);
    if (!m_pStatusThread->Initialize(m_strPrinter, m_strPort, m_strModel, pszName)) return 0;
    return 1;
}

void CDetail::EndWindow(int nCode) noexcept { EndModeless(nCode); }

BOOL CDetail::OnInitDialog() noexcept {
    CTraceLog log(L"CDetail::OnInitDialog");
    // 1. One status window per printer among every process of the user.
    // The window keeps its own handle on the mapping: a second start in the
    // same process must not close the handle the first window registered with.
    HWND hLive = nullptr;
    const int nCheck = MultiExecuteCheck(m_strPrinter, m_strPort, MAP_KIND_STATUS, m_hWnd, &hLive, m_hMapping);
    if (nCheck == MAP_FAILED) Message(nullptr, kIdsMappingFailed, MB_OK);
    if (nCheck == MAP_ALREADY_OPEN && hLive) {
        log.Print(L"Dialog has already opened.\n");
        HandOverToOpenWindow(hLive, m_hWnd, m_iDialogType, m_pRequest, m_cbRequest);
        m_fKeepRegistration = 1;
    }
    if (nCheck != MAP_REGISTERED) {
        EndProc();
        EndWindow(IDCANCEL);
        return TRUE;
    }

    // 2. The worker objects.
    if (!InitVuzidObject(m_strPrinter, m_strPort)) {
        EndProc();
        EndWindow(IDCANCEL);
        return TRUE;
    }

    // 3. The watchdog, at the running period.
    m_fEnd = 0;
    m_fTroubleshooting = 0;
    m_watchDog.SetPeriodSecond(kWatchDogRunPeriod);
    // The watchdog asks this window, by the handle it has now: another
    // window of the process (on another thread) may start or end meanwhile.
    m_watchDog.Wakeup(NameOfPrinter(), [hWnd = m_hWnd] { CDetail::EmergencyProc(hWnd); });

    // 4. Sounds only when the model has a module for them.
    m_pSound = std::make_unique<CSoundResource>(m_strModel);
    if (!m_pSound->IsReady() || !m_pSound->Module()) m_pSound.reset();

    // 5. System menu: the version item; no sizing, no maximising.
    if (HMENU hMenu = GetSystemMenu(m_hWnd, FALSE)) {
        CRefString strVersion;
        strVersion.LoadString(kIdsVersionMenu);
        if (!strVersion.IsEmpty()) {
            AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(hMenu, MF_STRING, LUM_SYSCMD_VERSION, strVersion);
        }
        DeleteMenu(hMenu, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(hMenu, SC_MAXIMIZE, MF_BYCOMMAND);
    }

    // 6. Icon from the bitmap library, else the resource library.
    HMODULE hIcons = LumBitmapModule() ? LumBitmapModule() : m_hResource;
    if (hIcons) {
        m_hIconSmall = static_cast<HICON>(LoadImageW(hIcons, MAKEINTRESOURCEW(kIconStatus), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        m_hIconBig = static_cast<HICON>(LoadImageW(hIcons, MAKEINTRESOURCEW(kIconStatus), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
        if (m_hIconSmall) SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIconSmall));
        if (m_hIconBig) SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIconBig));
    }

    // 7. Caption: the template's text, then the printer.
    wchar_t szTitle[260] = {};
    GetWindowTextW(m_hWnd, szTitle, 260);
    const CRefString strCaption = CRefString(szTitle) + L" : " + NameOfPrinter();
    SetWindowTextW(m_hWnd, strCaption);

    // 8. Decoder and progress follower.
    m_statusInfo.Initialize(m_strProfile, m_strModel);
    m_progress.SetParam(1, reinterpret_cast<LONG_PTR>(m_hWnd));
    m_progress.SetParam(2, -2);

    // 9. The panes.
    ViewInitialize();

    // 10. The first status, by the kind of start.
    switch (m_iDialogType) {
    case 1:
        m_fPositionMemory = 1;
        m_fAutoHide = 1;
        SetDefStatus();
        m_iDialogType = 2;
        break;
    case 3:
    case 4:
        m_fPositionMemory = 1;
        m_fAutoHide = 1;
        SetSearchingStatus();
        if (m_pRequest) {
            COPYDATASTRUCT cds{0, m_cbRequest, const_cast<void*>(m_pRequest)};
            OnCopyData(&cds);
        }
        m_iDialogType = 4;
        break;
    default:
        m_fPositionMemory = 0;
        m_fAutoHide = 0;
        SetSearchingStatus();
        break;
    }

    // 11. Support and ink-order addresses.
    GetSupportURL();
    CRegKey hHtm;
    const bool fHtm = RegOpenKeyExW(HKEY_CLASSES_ROOT, L".HTM", 0, KEY_READ, hHtm.Put()) == ERROR_SUCCESS;
    ViewSetSupport(fHtm, !m_strSupportURL.IsEmpty());
    CheckInkOrderURL();
    SetWhereToBuyCaption();

    // 12. Arrange, place and show.
    ViewMarkShown(false);
    ::ShowWindow(m_hWnd, SW_HIDE);
    ViewSetStatus();
    SetSoundStatus(m_pPrinterStatus.get());
    ViewChangeType(m_iDialogType);
    SetWindowPosition();
    ViewMarkShown(true);
    ::ShowWindow(m_hWnd, m_iDialogType == 4 ? SW_HIDE : SW_SHOW);
    ViewShowByType();

    // 13. Poll periods.
    ReadPollPeriods();

    // 14. Communication errors are held back for a while after a detail start.
    if (m_iDialogType == 2 && GlobalInfo().CommErrDisableTime != 0) {
        m_fErrorsVisible = 0;
        m_hCommErrTimer = SetTimer(m_hWnd, LUM_TIMER_COMMERROR, UINT(GlobalInfo().CommErrDisableTime), nullptr);
    } else {
        m_fErrorsVisible = 1;
    }

    // 15. Ink-order borders.
    InitInkOrderBorders();

    // 16, 17. The workers.
    m_bDispWaitDlg = 0;
    if (!StartWorkers()) {
        log.Print(L"worker start failed\n");
        EndProc();
        EndWindow(IDCANCEL);
        return TRUE;
    }
    // 18.
    m_hHighlightBrush = CreateSolidBrush(RGB(255, 204, 0));
    return TRUE;
}

void CDetail::ReadPollPeriods() noexcept {
    const CRefString strKey = CRefString(kDriverKeyBase) + BaseInfo().DriverName;
    CDatReader reader;
    CRefString strLocal = reader.GetPrivateRegString(m_strPrinter, strKey, L"LocalMonitoringTimer");
    if (strLocal.IsEmpty()) strLocal.LoadString(kIdsLocalTimer);
    CRefString strNetwork = reader.GetPrivateRegString(m_strPrinter, strKey, L"NetworkMonitoringTimer");
    if (strNetwork.IsEmpty()) strNetwork = L"30";
    const int nLocal = SettingSeconds(strLocal);
    const int nNetwork = SettingSeconds(strNetwork);
    if (!m_strPrinterKey.IsEmpty()) {
        CRegistryKey key(HKEY_CURRENT_USER, m_strPrinterKey, FALSE, KEY_READ | KEY_WRITE);
        if (key.IsOpen()) key.SetDWORD(L"Timer", DWORD(nLocal));
    }
    if (m_pStatusThread) m_pStatusThread->SetIntervals(nLocal, nNetwork);
}

bool CDetail::StartWorkers() noexcept {
    if (!m_pStatusThread || !m_pStatusThread->StartStatusThread(m_hWnd, nullptr, nullptr)) return false;
    if (!m_pCmdChannel->StartBlockingThread(m_hWnd, kCommandIds, sizeof kCommandIds)) return false;
    if (!m_pCartridgeChannel->StartBlockingThread(m_hWnd, kCommandIds, sizeof kCommandIds)) return false;
    if (!m_pResetChannel->StartBlockingThread(m_hWnd, kResetIds, sizeof kResetIds)) return false;
    return true;
}

int CDetail::EndProc() noexcept {
    CTraceLog log(L"CDetail::EndProc");
    // 1. Nothing a worker posts from now on is handled.
    m_fEnd = 1;
    m_watchDog.Shutdown();
    // 2, 3.
    ViewEndPanes();
    if (ViewInkInfoOpen()) ViewCloseInkInfo();
    // 4.
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    // 5. The registration stays when it belongs to the window that was open first.
    if (!m_fKeepRegistration && m_hMapping.IsValid())
        ClearMapPrinter(m_hMapping.Get(), m_strPrinter, m_strPort, MAP_KIND_STATUS);
    m_hMapping.Reset();
    // 6.
    if (m_pSound) {
        if (m_pSound->Module() && m_fSoundStarted) UiCalls().pfnPlaySound(nullptr, nullptr, SND_PURGE);
        m_pSound.reset();
    }
    // 7.
    if (m_pStatusThread) {
        m_pStatusThread->EndStatusThread(1);
        if (m_pStatusThread->GetChannelHandle() > 0) m_pStatusThread->CloseChannel();
        m_pStatusThread.reset();
    }
    // 8.
    if (m_hWnd) {
        if (m_hProgressTimer) KillTimer(m_hWnd, m_hProgressTimer);
        if (m_hWaitTimer) KillTimer(m_hWnd, m_hWaitTimer);
        if (m_hCommErrTimer) KillTimer(m_hWnd, m_hCommErrTimer);
    }
    m_hProgressTimer = m_hWaitTimer = m_hCommErrTimer = 0;
    m_bUseProgressTimer = 0;
    // 9.
    m_pPrinterStatus.reset();
    // 10.
    for (auto* p : {&m_pCmdChannel, &m_pCartridgeChannel, &m_pResetChannel}) {
        if (!*p) continue;
        (*p)->EndBlockingThread(1);
        if ((*p)->GetChannelHandle() > 0) (*p)->CloseChannel();
        p->reset();
    }
    return 0;
}

void CDetail::EmergencyProc(HWND hWnd) noexcept {
    CTraceLog log(L"CDetail::Emergency");
    // Runs on the watchdog's thread: it only posts.
    if (hWnd) PostMessageW(hWnd, WM_USERUPDATESTATUS, 1, 0);
}

void HandOverToOpenWindow(HWND hOpen, HWND hOwn, int nDialogType, const void* pRequest, DWORD cbRequest) noexcept {
    switch (nDialogType) {
    case 1:
        SendMessageW(hOpen, WM_USERPOPUP, 0, 0);
        SetForegroundWindow(hOpen);
        break;
    case 2:
        SetForegroundWindow(hOpen);
        PostMessageW(hOpen, WM_USERDETAIL, 0, 0);
        break;
    case 3:
        if (pRequest && cbRequest >= sizeof(DWORD)) {
            // The block names its own size, but no more than the caller's
            // bytes may go: a larger claim would send memory past its block.
            DWORD cbBlock = 0;
            std::memcpy(&cbBlock, pRequest, sizeof cbBlock);
            if (cbBlock > cbRequest) cbBlock = cbRequest;
            COPYDATASTRUCT cds{0, cbBlock, const_cast<void*>(pRequest)};
            SendMessageW(hOpen, WM_COPYDATA, reinterpret_cast<WPARAM>(hOwn), reinterpret_cast<LPARAM>(&cds));
        }
        break;
    default:
        break;
    }
}
