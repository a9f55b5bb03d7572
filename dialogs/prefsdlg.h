// The monitoring preferences of one printer: which events pop up a notice,
// the status sound, the tray icon and its picture, printer sharing through
// the status agent and, in the ink-shop variant, three ink-shop options. The
// choices live in the printer's target key of the current user.
#pragma once
#include <windows.h>

#include <htmlhelp.h>

#include <memory>

#include "dialogs/entryicon_ids.h"
#include "dialogs/lumensetting.h"
#include "dialogs/prefs_ids.h"
#include "dialogs/prefslists.h"
#include "dialogs/sharedagent.h"
#include "foundation/handles.h"
#include "foundation/refstring.h"
#include "statuswindow/gdiobjects.h"


struct NOTIFY_ITEM {
    DWORD dwNotifyCode = 0;        // status notification code of the event
    int nNotifyFlag = 0;           // 0 or 1
    wchar_t szValueName[260] = {};  // the code as "%03d"
    wchar_t szItemText[260] = {};
};

// One entry of the help context table (ended by a zero control).
struct HELP_CONTEXT_ENTRY {
    DWORD dwControl;
    DWORD dwContext;
};

class CLumEnvDlg {
public:
    CLumEnvDlg() noexcept;
    CLumEnvDlg(const CLumEnvDlg&) = delete;
    CLumEnvDlg& operator=(const CLumEnvDlg&) = delete;

    virtual int IsInitialized() const noexcept { return m_fInitialized ? 1 : 0; }
    virtual int GetTrayIconEnable() const noexcept { return m_dwTrayIconEnable; }
    virtual int GetFromReg() noexcept;
    virtual int SetToReg() noexcept;
    virtual ~CLumEnvDlg();
    virtual int Initialize() noexcept;
    // 1: from the dialog into the object; 0: from the object into the dialog.
    virtual void UpdateData(int nDirection) noexcept;
    virtual INT_PTR DoModal() noexcept;

    void SetPrinter(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel, LPCWSTR pszProfile,
                    LPCWSTR pszResource) noexcept;

    // The choices (also read by the tests through the dialog's registry values).
    DWORD m_dwSoundNotifyEnable = 0;
    DWORD m_dwTrayIconEnable = 0;
    DWORD m_dwTrayIconSelected = 0;   // 0 to 2
    int m_nSharedChoice = 0;          // the shared-printer check box
    int m_nSharedAtStart = 0;         // the agent state found at start

protected:
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The messages both variants handle the same way; false when not handled.
    bool OnCommonMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult) noexcept;
    INT_PTR RunDialog(UINT uTemplate, DLGPROC pfnProc) noexcept;

    int OnInitDialog() noexcept;
    void OnOK() noexcept;
    void OnDefault() noexcept;
    void OnIconEnable() noexcept;
    void OnIconSelected(int nPicture) noexcept;
    void OnDestroy() noexcept;
    void CreateNtfyList() noexcept;
    void ShowPreview() noexcept;
    // The registry part shared by both variants' GetFromReg / SetToReg.
    int GetBaseFromReg() noexcept;
    int SetBaseToReg() noexcept;
    // The target key of the printer (or port), found or created; false when
    // it cannot be opened.
    bool OpenTargetKey(CRegKey& hKey) noexcept;

    // Printer sharing through the status agent.
    int InitSharedCheck() noexcept;
    void OnSharedCheck() noexcept;
    void SwitchAgentAtOK() noexcept;
    void ReadSharedState() noexcept;

    // Help.
    void OnHelpButton() noexcept;
    BOOL OnHelpInfo(const HELPINFO* pInfo) noexcept;
    void OnContextMenu(HWND hWnd, int x, int y) noexcept;
    bool PopUpHelpMenu() noexcept;
    void SetHelpWinType() noexcept;
    void InitHtmlHelp() noexcept;
    void EndHtmlHelp() noexcept;
    void ChooseHelpFile() noexcept;
    const HELP_CONTEXT_ENTRY* HelpTable() const noexcept;
    DWORD ContextOf(HWND hWnd) const noexcept;
    bool IsOnButton(POINT pt) const noexcept;
    void ShowTopic(HWND hOwner, DWORD dwContext) noexcept;
    bool IsChm() const noexcept;

    UINT m_uTemplate = IDD_PREFS;
    bool m_fShopVariant = false;

    // Notification items.
    std::unique_ptr<NOTIFY_ITEM[]> m_pItems;
    int m_nItems = 0;

    // Help file, window type record, HTML Help cookie.
    CRefString m_strHelpFile;
    HH_WINTYPE m_winType{};
    DWORD_PTR m_dwHelpCookie = 0;
    bool m_fHtmlHelpStarted = false;

    // Previews: 501, 502, 503 for the pictures, 500 for a disabled icon.
    CBitmap m_hPreview[4];
    CIcon m_hTrayPicture;    // icon 611
    CIcon m_hSoundPicture;   // icon 612
    CLibrary m_hResource;
    CLibrary m_hBitmapOwned;          // loaded when the bitmap library is one of its own
    HMODULE m_hBitmaps = nullptr;     // the bitmap library, or the resource library standing in
    bool m_fBitmapOwnModule = false;
    HMODULE m_hFormerResource = nullptr;   // the resource module before ours

    bool m_fSmart = false;
    bool m_fSharedShown = true;
    bool m_fSharedUsable = true;
    bool m_fSoundHidden = false;
    bool m_fInitialized = false;
    bool m_fClosedAsDuplicate = false;
    bool m_fFocusOnSelector = false;

    CRefString m_strServiceName;   // driver value LUMSRV_INTERNALNAME
    int m_nGeneration = 1;

    CRefString m_strModel, m_strPort, m_strPrinter, m_strDriver, m_strTargetKey, m_strResource, m_strProfile;
    int m_nPlatform = VER_PLATFORM_WIN32_NT;
    HWND m_hOwner = nullptr;
    HWND m_hDlg = nullptr;
    CKernelHandle m_hRegistration;   // the window's slot in the shared mapping

    CIconSelector m_selector;
    CNotifyList m_list;
    CSharedPrinterOption m_shared;
};

class CLumEnvDlg2 : public CLumEnvDlg {
public:
    CLumEnvDlg2() noexcept;
    int GetFromReg() noexcept override;
    int SetToReg() noexcept override;
    ~CLumEnvDlg2() override;
    void UpdateData(int nDirection) noexcept override;
    INT_PTR DoModal() noexcept override;

    DWORD m_dwIoEnablePopup = 0;
    DWORD m_dwGetBanner = 0;
    DWORD m_dwEnvCheck = 1;

protected:
    static INT_PTR CALLBACK DialogProc2(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
    int OnInitDialog2() noexcept;

    bool m_fIoUrlMissing = false;
    bool m_fPromotionHidden = false;
    bool m_fPromotionUsable = false;
    bool m_fPackageAbsent = true;
};

// Registry values of the preferences, read with their type and size checked.
namespace prefs {
// The DWORD value, or false when it is missing or not a 4-byte REG_DWORD.
bool ReadDword(HKEY hKey, LPCWSTR pszName, DWORD& dw) noexcept;
// 1 stays 1, anything else counts as 0.
constexpr DWORD NormaliseFlag(DWORD dw) noexcept { return dw == 1 ? 1 : 0; }
// 0, 1 and 2 stay; anything else counts as 0.
constexpr DWORD NormalisePicture(DWORD dw) noexcept { return dw <= 2 ? dw : 0; }
static_assert(NormaliseFlag(2) == 0 && NormaliseFlag(1) == 1 && NormalisePicture(3) == 0 && NormalisePicture(2) == 2);
}  // namespace prefs
