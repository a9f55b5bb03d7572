/*
 * The hidden window object behind one printer's notification-area icon. Create registers the class
 * and makes the window, passing this object so WndProc can route every message to OnMessage.
 * StartUp then runs in order: DuplicationChk claims the printer's record in the shared table or
 * hands over to a live instance, LoadRegSet reads the icon settings, LoadResDll loads the resource
 * libraries, SetTrayIcon adds the icon, and the menu is loaded and adjusted before the libraries
 * are freed and the timers start. SetNames must come first, since every key, profile and table
 * lookup is built from those names.
 */
#include "trayapp/mainframe.h"

#include <shlwapi.h>

#include <cwchar>
#include <new>

#include "foundation/libraryload.h"
#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "foundation/sharedmap.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "foundation/traywindow.h"

namespace {
// Handed to CheckMapPrinter as this instance's window while its record is made; SethWindow records
// the real handle afterwards.
const HWND kTrayStarting = reinterpret_cast<HWND>(INT_PTR(-1));
}  // namespace

CMainFrame::CMainFrame() {
    // With nothrow a failed allocation leaves the pointer null instead of throwing.
    m_pExItems.reset(new (std::nothrow) EXMENU_ITEM[kExMenuCount]());
    m_nExItems = m_pExItems ? kExMenuCount : 0;   // without records no extra item is ever drawn
}

CMainFrame::~CMainFrame() {
    // Clearing the user data first makes WndProc send every later message straight to
    // DefWindowProcW.
    if (m_hWnd) {
        // The window must not call back into an object that is going away.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
    DestroyWindow();
    // The extra items' bitmaps, the icons and the libraries belong to this object and are released
    // here.
    for (int i = 0; i < m_nExItems; ++i)
        if (m_pExItems[i].hBitmap) DeleteObject(m_pExItems[i].hBitmap);
    for (HICON& h : m_hIcons)
        if (h) DestroyIcon(h);
    // When the bitmap library is not owned it is the resource library itself, which is freed just
    // below, so freeing it here too would free it twice.
    if (m_hBmpDll && m_fBmpOwn) FreeLibrary(m_hBmpDll);
    if (m_hResDll) {
        // The shared resource module is cleared before the library unloads, so nothing reads
        // resources from an unloaded module.
        if (GetLumResourceModule() == m_hResDll) SetLumResourceModule(nullptr);
        FreeLibrary(m_hResDll);
    }
}

// Every name is checked before any is stored, so a rejected call changes nothing; a null name is
// stored as an empty string.
bool CMainFrame::SetNames(LPCWSTR pszModel, LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszDriver) {
    for (LPCWSTR psz : {pszModel, pszPrinter, pszPort, pszDriver})
        if (psz && wcslen(psz) > kTrayNameMax) return false;
    m_sModel = pszModel ? pszModel : L"";
    m_sPrinter = pszPrinter ? pszPrinter : L"";
    m_sPort = pszPort ? pszPort : L"";
    m_sDriver = pszDriver ? pszDriver : L"";
    return true;
}

// The class is registered only when the lookup fails. A second object in the same process reuses
// it.
BOOL CMainFrame::Create(HINSTANCE hInstance) {
    WNDCLASSW wc{};
    if (!GetClassInfoW(hInstance, kTrayWindowClass, &wc)) {
        wc = WNDCLASSW{};
        wc.style = CS_BYTEALIGNWINDOW;
        wc.lpfnWndProc = &CMainFrame::WndProc;
        wc.hInstance = hInstance;
        wc.lpszClassName = kTrayWindowClass;
        if (!RegisterClassW(&wc)) return FALSE;
    }
    m_hWnd = CreateWindowExW(0, kTrayWindowClass, kTrayWindowName, WS_MINIMIZE | WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, hInstance, this);
    return m_hWnd != nullptr;
}

// WM_NCCREATE is the first message that carries the create parameter. Messages arriving before it
// find no pointer and go to DefWindowProcW.
LRESULT CALLBACK CMainFrame::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        const auto* pcs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* pThis = static_cast<CMainFrame*>(pcs->lpCreateParams);
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
        // m_hWnd is set here so handlers running during creation already have the handle, before
        // CreateWindowExW returns.
        if (pThis) pThis->m_hWnd = hWnd;
    }
    auto* pThis = reinterpret_cast<CMainFrame*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (!pThis) return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    return pThis->OnMessage(uMsg, wParam, lParam);
}

// After its handler, every message still reaches DefWindowProcW. For WM_CLOSE that default
// destroys the window after it is logged.
LRESULT CMainFrame::OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_CLOSE:
        LogLine(L"WM_CLOSE");
        break;
    case WM_MEASUREITEM:
        OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        break;
    case WM_DRAWITEM:
        OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        break;
    case WM_COMMAND: {
        if (m_fDestroying) break;   // the window is going: start nothing new
        const int nCmd = LOWORD(wParam);
        if (nCmd == kCmdStatus) OnStatus();
        else if (nCmd == kCmdPreferences) OnPreferences();
        else if (nCmd >= kExMenuFirst && nCmd <= kExMenuLast) OnUniAux(nCmd);
        break;
    }
    case WM_TIMER:
        OnTimer(wParam);
        break;
    default:
        if (uMsg == WM_USERTRAYICON) OnTrayNotify(lParam);
        else if (uMsg == WM_USERRELOADICON) OnReloadIcon();
        break;
    }
    // The handle is read before WM_NCDESTROY clears it, so the last default call still gets the
    // real window.
    const HWND hWnd = m_hWnd;
    if (uMsg == WM_NCDESTROY) m_hWnd = nullptr;
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

std::wstring CMainFrame::DriverKey() const { return L"Software\\NORVA\\LUM3\\Driver\\" + m_sDriver; }

// A network printer has no printer name and is known by its port.
std::wstring CMainFrame::EntryName() const { return m_sPrinter.empty() ? m_sPort : m_sPrinter; }

// Returns 1 when the icon runs, and 0 when another instance or a removal took over or a later step
// failed. Returns -1 when the printer, its profile or its settings are unusable or the icon is
// disabled.
int CMainFrame::StartUp() {
    LogLine(L"CMainFrame::StartUp");
    if (!DuplicationChk()) return 0;
    // In removal mode this instance only drops the printer's tray record and ends.
    if (m_fRemove) {
        if (m_hMapping) ClearMapPrinter(m_hMapping.Get(), m_sPrinter.c_str(), m_sPort.c_str(), MAP_KIND_TRAY);
        m_hMapping.Reset();
        return 0;
    }
    if (IsLumInvalid(m_sPrinter.c_str())) return -1;

    wchar_t sz[LUM_PATH_UNITS] = {};
    if (!GetProfilePath(sz, LUM_PATH_UNITS, m_sDriver.c_str(), m_sModel.c_str(), m_sPrinter.c_str()) || !sz[0])
        return -1;
    m_sDatPath = sz;
    if (!LoadRegSet()) return -1;
    if (!LoadResDll(m_sResPath.c_str())) return -1;
    // From here on a failure gives 0 rather than -1.
    if (!SetTrayIcon(m_nIconIndex, TRUE)) return 0;

    m_hMenu = LoadMenuW(m_hResDll, MAKEINTRESOURCEW(kTrayMenuId));
    HMENU hPopup = m_hMenu ? GetSubMenu(m_hMenu, 0) : nullptr;
    if (!hPopup) return 0;
    m_fRtl = IsRtlOS(hPopup);

    // sTitle stays alive past SetMenuItemInfoW, which reads the text through dwTypeData.
    const std::wstring sTitle = EntryName();
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
    mii.wID = kCmdStatus;
    mii.dwTypeData = const_cast<LPWSTR>(sTitle.c_str());
    mii.fState = MFS_DEFAULT;
    if (m_fRtl) {
        mii.fMask |= MIIM_FTYPE;
        mii.fType = MFT_STRING | MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
    }
    SetMenuItemInfoW(hPopup, 0, TRUE, &mii);
    if (m_fRtl) {
        MENUITEMINFOW pref{};
        pref.cbSize = sizeof pref;
        pref.fMask = MIIM_FTYPE;
        // FALSE looks the preferences item up by its command, not by its position.
        if (GetMenuItemInfoW(hPopup, kCmdPreferences, FALSE, &pref)) {
            pref.fType |= MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
            SetMenuItemInfoW(hPopup, kCmdPreferences, FALSE, &pref);
        }
    }
    AddExMenu(hPopup);

    // Menu, icons, bitmaps and texts are loaded: the libraries can go.
    if (m_hBmpDll && m_fBmpOwn) FreeLibrary(m_hBmpDll);
    m_hBmpDll = nullptr;
    m_fBmpOwn = false;
    if (GetLumResourceModule() == m_hResDll) SetLumResourceModule(nullptr);
    FreeLibrary(m_hResDll);
    m_hResDll = nullptr;

    // A missing or non-positive "TrayIconEndTime" starts no printer check. For example, 300 arms
    // timer 2 every 300 ms. The mask check always runs every kMaskCheckMs.
    const int nEnd = GetModelProfileInt(m_sDatPath.c_str(), m_sModel.c_str(), L"TrayIconEndTime", 0);
    m_uEndTime = nEnd > 0 ? UINT(nEnd) : 0;
    if (m_uEndTime) StartTimer(kTimerPrinterCheck, m_uEndTime);
    StartTimer(kTimerMaskCheck, kMaskCheckMs);
    return 1;
}

// Returns 1 when this instance should go on and 0 when it must end.
int CMainFrame::DuplicationChk() {
    const std::wstring sName = EntryName();
    wchar_t szMap[MAX_PATH] = {};
    CKernelHandle hMapping;
    if (GetMapFileName(m_sPrinter.c_str(), szMap) <= 0) {
        MessageBoxRtl(nullptr, kTrayNoMemory, kTrayCaption, MB_OK);
        return 0;
    }
    if (!CreateMapTable(szMap, hMapping)) {
        // Without a table the icon runs unregistered.
        SethWindow(m_sPrinter.c_str(), m_sPort.c_str(), m_hWnd);
        return 1;
    }
    HWND hLive = nullptr;
    int nResult = CheckMapPrinter(hMapping.Get(), sName.c_str(), MAP_KIND_TRAY, kTrayStarting, &hLive);
    if (nResult == MAP_ALREADY_OPEN && !IsTrayWindow(hLive)) {
        // The recorded handle now belongs to some other window (its tray
        // program is gone and the handle was reused): take the record over
        // instead of sending a stranger our messages.
        ClearMapPrinter(hMapping.Get(), m_sPrinter.c_str(), m_sPort.c_str(), MAP_KIND_TRAY);
        // The retry runs only after the stale record was cleared. If it still reports an open
        // entry held by a non-tray window, the code below ends quietly.
        nResult = CheckMapPrinter(hMapping.Get(), sName.c_str(), MAP_KIND_TRAY, kTrayStarting, &hLive);
    }
    if (nResult == MAP_REGISTERED) {
        m_hMapping = std::move(hMapping);
        SethWindow(m_sPrinter.c_str(), m_sPort.c_str(), m_hWnd);
        return 1;
    }
    // A live tray instance is asked to close (removal) or to reload with this instance's icon
    // index, and this one ends.
    if (nResult == MAP_ALREADY_OPEN && IsTrayWindow(hLive)) {
        if (m_fRemove) PostMessageW(hLive, WM_CLOSE, 0, 0);
        else PostMessageW(hLive, WM_USERRELOADICON, 0, LPARAM(m_nIconIndex));
    } else if (nResult != MAP_ALREADY_OPEN) {
        // Any result other than an open entry is reported as lack of memory.
        MessageBoxRtl(nullptr, kTrayNoMemory, kTrayCaption, MB_OK);
    }
    return 0;
}

int CMainFrame::LoadRegSet() {
    // The target is treated as network only when the printer name is empty and a port is given.
    const BOOL fNetwork = m_sPrinter.empty() && !m_sPort.empty();
    const std::wstring sName = fNetwork ? m_sPort : m_sPrinter;
    wchar_t szPath[kTargetPathUnits] = {};
    // A non-zero result means no key was found, so one is created.
    if (GetTargetPrnKey(sName.c_str(), fNetwork, szPath, kTargetPathUnits) != 0) {
        // Cleared so a failed lookup leaves no partial path behind.
        szPath[0] = 0;
        CreateTargetPrnKey(m_sPrinter.c_str(), m_sPort.c_str(), m_sModel.c_str(), fNetwork, szPath,
                           m_sDriver.c_str());
    }
    // Stored up to kTrayNameMax units. An empty path means no key exists.
    m_sRegPath.assign(szPath, wcsnlen(szPath, kTrayNameMax));

    // Without a target key the settings are missing: the profile must not
    // stand in, or the icon would run with nowhere to reload them from.
    if (m_sRegPath.empty()) {
        LogLine(L"CMainFrame::LoadRegSet : no target key");
        return 0;
    }
    CRegistryKey key;
    DWORD dwEnable = 0;
    if (key.Open(HKEY_CURRENT_USER, m_sRegPath.c_str(), KEY_READ) && key.IsOpen()) {
        const DWORD dwSel = key.QueryDWORD(L"TrayIconSelected");
        // 0xFFFFFFFF is taken as no value and keeps the current index. Otherwise an out-of-range
        // setting such as 7 is clamped to the last icon.
        if (dwSel != 0xFFFFFFFF) m_nIconIndex = ClampIconIndex(dwSel);
        const DWORD dw = key.QueryDWORD(L"TrayIconEnable");
        dwEnable = dw == 0xFFFFFFFF ? 0 : dw;
    } else if (!m_sDatPath.empty()) {
        m_nIconIndex = ClampIconIndex(GetModelProfileInt(m_sDatPath.c_str(), m_sModel.c_str(), L"TrayIconSelected", 0));
        dwEnable = DWORD(GetModelProfileInt(m_sDatPath.c_str(), m_sModel.c_str(), L"TrayIconEnable", 0));
    }
    LogLineInt(L"TrayIconEnable", int(dwEnable));
    // A disabled icon makes StartUp return -1.
    if (dwEnable == 0) return 0;

    wchar_t szRes[LUM_PATH_UNITS] = {};
    // The result is not checked. An empty path makes LoadResDll fail.
    GetResPath(szRes, LUM_PATH_UNITS, m_sDriver.c_str(), m_sModel.c_str(), m_sPrinter.c_str());
    m_sResPath = szRes;
    return 1;
}

int CMainFrame::LoadResDll(LPCWSTR pszPath) {
    // Only a full path: a bare name would be looked up along the search path.
    m_hResDll = pszPath && *pszPath && !PathIsRelativeW(pszPath)
                    ? LumLoadLibrary(pszPath)
                    : nullptr;
    if (!m_hResDll) {
        MessageBoxRtl(m_hWnd, kTrayNoFile, kTrayCaption, MB_OK);
        return 0;
    }
    SetLumResourceModule(m_hResDll);
    wchar_t szBmp[LUM_PATH_UNITS] = {};
    if (GetBmpDllPath(szBmp, LUM_PATH_UNITS, m_sDriver.c_str(), m_sModel.c_str(), m_sPrinter.c_str()) && szBmp[0] &&
        !PathIsRelativeW(szBmp))
        m_hBmpDll = LumLoadLibrary(szBmp);
    // Only a library loaded here is freed later. The fallback below is only an alias.
    m_fBmpOwn = m_hBmpDll != nullptr;
    if (!m_hBmpDll) m_hBmpDll = m_hResDll;   // the resource library stands in
    return 1;
}

// With fAdd the three icons are reloaded and the icon is added. Without it only the icon of an
// already added entry changes.
int CMainFrame::SetTrayIcon(int nIndex, BOOL fAdd) {
    const std::wstring sTip = EntryName();
    // szTip holds 128 units, so 127 characters plus the terminator is the limit.
    if (sTip.size() > 127) return 0;
    nIndex = ClampIconIndex(nIndex);
    if (fAdd) {
        for (int i = 0; i < 3; ++i) {
            if (m_hIcons[i]) DestroyIcon(m_hIcons[i]);
            m_hIcons[i] = static_cast<HICON>(
                LoadImageW(m_hBmpDll, MAKEINTRESOURCEW(kTrayIconFirst + i), IMAGE_ICON, 16, 16, 0));
        }
    }
    // A missing picture falls back to one of the others that exists.
    HICON hIcon = m_hIcons[nIndex];
    // For example, if index 2 has no icon, icon 0 is tried, then icon 1.
    for (int i = 0; !hIcon && i < 3; ++i) hIcon = m_hIcons[i];
    if (!hIcon) return 0;

    if (!fAdd) {
        if (!m_fIconAdded) return 0;
        m_nid.hIcon = hIcon;
        return Shell_NotifyIconW(NIM_MODIFY, &m_nid) ? 1 : 0;
    }
    m_nid = NOTIFYICONDATAW{};
    m_nid.cbSize = sizeof m_nid;
    m_nid.hWnd = m_hWnd;
    m_nid.uID = 0;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_USERTRAYICON;
    m_nid.hIcon = hIcon;
    // The copy includes the terminator.
    wmemcpy(m_nid.szTip, sTip.c_str(), sTip.size() + 1);
    m_fIconAdded = Shell_NotifyIconW(NIM_ADD, &m_nid) != FALSE;
    return m_fIconAdded ? 1 : 0;
}

int CMainFrame::DisableIconReg() {
    // Here the target counts as network whenever the printer name is empty.
    const BOOL fNetwork = m_sPrinter.empty();
    wchar_t szPath[kTargetPathUnits] = {};
    if (GetTargetPrnKey(fNetwork ? m_sPort.c_str() : m_sPrinter.c_str(), fNetwork, szPath, kTargetPathUnits) != 0)
        return 0;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, szPath, KEY_ALL_ACCESS) || !key.IsOpen()) return 0;
    return key.SetDWORD(L"TrayIconEnable", 0) ? 1 : 0;
}

// The returned timer id is kept so KillTimerIfRunning knows whether the timer is set.
void CMainFrame::StartTimer(UINT_PTR nId, UINT uPeriod) {
    const UINT_PTR n = SetTimer(m_hWnd, nId, uPeriod, nullptr);
    if (nId == kTimerPrinterCheck) m_nTimer2 = n;
    else if (nId == kTimerMaskCheck) m_nTimer4 = n;
}

// KillTimer runs only when a timer was recorded and the window still exists. The record is zeroed
// in every case.
void CMainFrame::KillTimerIfRunning(UINT_PTR nId) {
    UINT_PTR& n = nId == kTimerPrinterCheck ? m_nTimer2 : m_nTimer4;
    if (n && m_hWnd) KillTimer(m_hWnd, nId);
    n = 0;
}
