// The tray program's one main window object: a hidden window that owns the
// printer's notification-area icon, its popup menu, the registration in the
// shared window table, the timers that end the program when the printer goes
// and the utility caller.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "foundation/handles.h"
#include "trayapp/tray_ids.h"
#include "trayapp/traytext.h"
#include "trayapp/utycall.h"

struct EXMENU_ITEM {
    UINT32 nID;        // command 920 + record index
    HBITMAP hBitmap;   // may be null; owned by the main window object
    WCHAR szText[260];
};

// Message texts of the main window object.
inline constexpr wchar_t kTrayCaption[] = L"NORVA Lumen 3";
inline constexpr wchar_t kTrayNoStatus[] = L"\r\nUnable to open Printer Status window for this printer.";
inline constexpr wchar_t kTrayNoPreferences[] = L"\r\nUnable to open Monitoring Preferences window for this printer.";
inline constexpr wchar_t kTrayNoMemory[] = L"Insufficient memory.";
inline constexpr wchar_t kTrayNoFile[] = L"Could not find specified file.";

// Timers of the main window.
inline constexpr UINT_PTR kTimerPrinterCheck = 2;
inline constexpr UINT_PTR kTimerMaskCheck = 4;
inline constexpr UINT kMaskCheckMs = 3000;

// Menu resources of the model's resource library (trayapp/tray_ids.h).
inline constexpr int kTrayMenuId = IDM_TRAY_MENU;
inline constexpr int kCmdStatus = IDC_TRAY_STATUS;
inline constexpr int kCmdPreferences = IDC_TRAY_PREFERENCES;
inline constexpr int kTrayIconFirst = IDI_TRAY_ICON0;   // icons 700, 701, 702

class CMainFrame {
public:
    CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;
    virtual int DestroyWindow();
    virtual ~CMainFrame();

    // Registers the class (once per process) and creates the hidden window.
    BOOL Create(HINSTANCE hInstance);
    // Names from the command line; false when one exceeds 259 units.
    bool SetNames(LPCWSTR pszModel, LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszDriver);
    void SetFlags(int fRemove, int fIconInstall) noexcept {
        m_fRemove = fRemove;
        m_fIconInstall = fIconInstall;
    }

    int StartUp();
    int DuplicationChk();
    int LoadRegSet();
    int LoadResDll(LPCWSTR pszPath);
    int SetTrayIcon(int nIndex, BOOL fAdd);
    int AddExMenu(HMENU hPopup);
    int IsRtlOS(HMENU hPopup);
    int DisableIconReg();

    // Message handlers (the window procedure routes every message here).
    LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnTrayNotify(LPARAM lMouse);
    void OnReloadIcon();
    void OnStatus();
    void OnPreferences();
    void OnUniAux(int nCommand);
    void OnTimer(UINT_PTR nId);
    void OnMeasureItem(MEASUREITEMSTRUCT* pmis);
    void OnDrawItem(const DRAWITEMSTRUCT* pdis);
    int ChkDelPrn();

    int StartLUMExe(LPCWSTR pszPath, int fPreferences);
    // Starts a command line (an unquoted program path with blanks is quoted first).
    static int StartExe(LPCWSTR pszCommandLine);

    // Driver values behind the extra items.
    std::wstring GetDepExeName() const;
    int IsEnableInkOrder() const;
    int IsInkOrderMenu(int nCommand, const std::wstring& sDepExe) const;
    bool GetDriverUpdateExeName(std::wstring& sName, std::wstring* psFolder) const;
    int IsDriverUpdateMenu(int nCommand, const std::wstring& sName) const;
    // The command text of an extra item (Menu key value named by the command).
    std::wstring ReadMenuValue(int nCommand) const;

    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    HMENU GetMenu() const noexcept { return m_hMenu; }
    int GetIconIndex() const noexcept { return m_nIconIndex; }
    HICON GetShownIcon() const noexcept { return m_nid.hIcon; }
    bool IsRtlMenu() const noexcept { return m_fRtl != 0; }
    const EXMENU_ITEM* ExItem(int nCommand) const noexcept;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    void ShowTrayMenu();
    std::wstring DriverKey() const;
    std::wstring EntryName() const;   // printer, else port
    void StartTimer(UINT_PTR nId, UINT uPeriod);
    void KillTimerIfRunning(UINT_PTR nId);
    void RemovePrinterTraces();

    std::unique_ptr<EXMENU_ITEM[]> m_pExItems;
    int m_nExItems = 0;

    std::wstring m_sPort, m_sModel, m_sPrinter, m_sDriver;
    std::wstring m_sRegPath;   // target key under the current user's hive

    HWND m_hWnd = nullptr;
    HMENU m_hMenu = nullptr;   // the loaded menu resource (its first popup is shown)
    CKernelHandle m_hMapping;

    int m_fRemove = 0;
    int m_fIconInstall = 0;
    HICON m_hIcons[3] = {};
    int m_nIconIndex = 0;
    NOTIFYICONDATAW m_nid = {};
    bool m_fIconAdded = false;

    std::wstring m_sResPath;
    HMODULE m_hResDll = nullptr;   // freed once menu, icons and texts are loaded
    HMODULE m_hBmpDll = nullptr;
    bool m_fBmpOwn = false;
    std::wstring m_sDatPath;   // the model profile

    CUtyCall m_uty;
    int m_fRtl = 0;

    UINT_PTR m_nTimer2 = 0;
    UINT m_uEndTime = 0;   // "TrayIconEndTime", milliseconds
    UINT_PTR m_nTimer4 = 0;
    bool m_fCleanedUp = false;
    bool m_fDestroying = false;
};
