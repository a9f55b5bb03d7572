// The ink-shop variant of the monitoring preferences: the ink-order popup,
// the shop's promotion and the package popup beside the common choices.
#include <windowsx.h>

#include "dialogs/prefsdlg.h"
#include "foundation/registrykey.h"
#include "monitor/regsetup.h"

namespace {

// Adds three check boxes to the common monitoring preferences: the ink-order popup, the promotion
// and the package notice. At WM_INITDIALOG, DialogProc2 stores the object, centres the dialog and
// calls OnInitDialog2, which labels or hides the boxes depending on whether the driver's IO_URL
// key exists, and records that in flags before handing on to OnInitDialog. GetFromReg and SetToReg
// wrap the base registry transfer and use the same flags to skip options that are hidden or
// unusable. UpdateData moves the three values between members and boxes, and every other message
// goes to the common DialogProc.
enum : int {
    kIdInkOrder = IDC_PREFS_INKORDER,
    kIdPromotion = IDC_PREFS_PROMOTION,
    kIdPackage = IDC_PREFS_PACKAGE,
    kIdSelector = IDC_PREFS_SELECTOR,
};
constexpr UINT kPromotionTextId = IDS_PREFS_PROMOTION, kPackageTextId = IDS_PREFS_PACKAGE;

// Only a stored 1 checks the box; 0 and any other value, such as 7, leave it clear.
void SetCheck(HWND hDlg, int nId, DWORD dw) noexcept {
    CheckDlgButton(hDlg, nId, dw == 1 ? BST_CHECKED : BST_UNCHECKED);
}
// Maps the box back to exactly 0 or 1, so values read from the dialog never fall outside 0..1.
DWORD GetCheck(HWND hDlg, int nId) noexcept { return IsDlgButtonChecked(hDlg, nId) == BST_CHECKED ? 1 : 0; }

void SetTextFromString(HWND hDlg, int nId, HMODULE hModule, UINT uString) noexcept {
    CRefString str;
    str.LoadString(uString, hModule);
    SetDlgItemTextW(hDlg, nId, str);
}

// Appends the driver name and " IO_URL" to a fixed path under Software; both helpers below build
// the key this way, so they agree on which key they mean.
CRefString IoUrlKeyPath(const CRefString& strDriver) { return CRefString(L"Software\\NORVA\\") + strDriver + L" IO_URL"; }

// Whether the driver's ink-order key exists, plainly or through the
// driver's auxiliary route.
bool IoUrlKeyExists(const CRefString& strDriver) noexcept {
    // The machine key is tried first, and the auxiliary route is tried only when it cannot be
    // opened.
    const CRefString strPath = IoUrlKeyPath(strDriver);
    CRegistryKey key(HKEY_LOCAL_MACHINE, strPath, FALSE, KEY_READ);
    if (key.IsOpen()) return true;
    CDrvAuxRegKey aux(strPath);
    return aux.IsOpen();
}

// "EnablePopup" of the ink-order key (0 when missing or not a DWORD).
DWORD IoUrlEnablePopup(const CRefString& strDriver) noexcept {
    // Same order as IoUrlKeyExists: a directly opened key decides alone, and the auxiliary route
    // answers only when the direct open failed.
    const CRefString strPath = IoUrlKeyPath(strDriver);
    CRegKey hKey;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, strPath, 0, KEY_READ, hKey.Put()) == ERROR_SUCCESS) {
        DWORD dw = 0;
        return prefs::ReadDword(hKey.Get(), L"EnablePopup", dw) ? dw : 0;
    }
    CDrvAuxRegKey aux(strPath);
    return aux.IsOpen() ? aux.QueryDWORD(L"EnablePopup") : 0;
}

}  // namespace

CLumEnvDlg2::CLumEnvDlg2() noexcept { m_fShopVariant = true; }

CLumEnvDlg2::~CLumEnvDlg2() = default;

// DialogProc2 casts the WM_INITDIALOG lParam back to this object, so the dialog must be started
// with the object as that parameter.
INT_PTR CLumEnvDlg2::DoModal() noexcept { return RunDialog(IDD_PREFS_SHOP, &CLumEnvDlg2::DialogProc2); }

INT_PTR CALLBACK CLumEnvDlg2::DialogProc2(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Only WM_INITDIALOG is handled here; every other message, before or after it, goes to the
    // common procedure.
    if (uMsg != WM_INITDIALOG) return DialogProc(hDlg, uMsg, wParam, lParam);
    auto* pThis = reinterpret_cast<CLumEnvDlg2*>(lParam);
    // Keeps the object in the window's DWLP_USER slot for later messages.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    pThis->m_hDlg = hDlg;
    pThis->m_selector.Attach(GetDlgItem(hDlg, kIdSelector));
    RECT rc{};
    GetWindowRect(hDlg, &rc);
    // Centres the dialog on the primary screen. For example, a 400-pixel-wide dialog on a
    // 1920-pixel screen goes to x = (1920 - 400) / 2 = 760; size and z-order are left alone.
    SetWindowPos(hDlg, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Runs after m_hDlg and the selector are set, because OnInitDialog2 works through m_hDlg.
    pThis->OnInitDialog2();
    return TRUE;
}

int CLumEnvDlg2::OnInitDialog2() noexcept {
    // Without the key, the ink-order box is hidden and m_fIoUrlMissing is set, so GetFromReg
    // forces its value to 0 and SetToReg never writes IoEnablePopup. The promotion box is labelled
    // but hidden, and m_fPromotionHidden keeps TV_GetBanner and TV_ShowPromotionDlg untouched.
    if (IoUrlKeyExists(m_strDriver)) {
        SetTextFromString(m_hDlg, kIdPromotion, m_hResource.Get(), kPromotionTextId);
        // m_fPromotionUsable holds whatever it has at this point; GetFromReg later enables or
        // disables the box again from the registry.
        EnableWindow(GetDlgItem(m_hDlg, kIdPromotion), m_fPromotionUsable);
    } else {
        m_fIoUrlMissing = true;
        ShowWindow(GetDlgItem(m_hDlg, kIdInkOrder), SW_HIDE);
        m_fPromotionHidden = true;
        SetTextFromString(m_hDlg, kIdPromotion, m_hResource.Get(), kPromotionTextId);
        ShowWindow(GetDlgItem(m_hDlg, kIdPromotion), SW_HIDE);
    }
    // Only when the template has the package box is m_fPackageAbsent cleared, so its value gets
    // read and saved; without the box the flag is left as it was.
    if (GetDlgItem(m_hDlg, kIdPackage)) {
        m_fPackageAbsent = false;
        SetTextFromString(m_hDlg, kIdPackage, m_hResource.Get(), kPackageTextId);
        EnableWindow(GetDlgItem(m_hDlg, kIdPackage), TRUE);
    }
    // The common initialisation runs last, after the shop flags are set.
    return OnInitDialog();
}

int CLumEnvDlg2::GetFromReg() noexcept {
    // Common values are read first; a failure there, or in opening the target key, returns 0 with
    // the shop values unread.
    if (!GetBaseFromReg()) return 0;
    CRegKey hKey;
    if (!OpenTargetKey(hKey)) return 0;
    if (m_fIoUrlMissing) {
        m_dwIoEnablePopup = 0;
    } else if (!prefs::ReadDword(hKey.Get(), L"IoEnablePopup", m_dwIoEnablePopup)) {
        // The first time IoEnablePopup is missing from the user's key, the machine's EnablePopup
        // is taken and written back at once, so later openings read the user's own copy.
        m_dwIoEnablePopup = IoUrlEnablePopup(m_strDriver);
        RegSetValueExW(hKey.Get(), L"IoEnablePopup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_dwIoEnablePopup),
                       sizeof(DWORD));
    }
    m_dwIoEnablePopup = prefs::NormaliseFlag(m_dwIoEnablePopup);
    if (m_fPromotionHidden) {
        m_dwGetBanner = 0;
        m_fPromotionUsable = false;
    } else {
        DWORD dw = 0;
        // Only a clear 0 or 1 is the user's choice; anything else leaves the box unusable.
        m_fPromotionUsable = prefs::ReadDword(hKey.Get(), L"TV_GetBanner", dw) && dw <= 1;
        // An unusable box shows unchecked whatever was stored.
        m_dwGetBanner = m_fPromotionUsable ? dw : 0;
        EnableWindow(GetDlgItem(m_hDlg, kIdPromotion), m_fPromotionUsable);
    }
    if (!m_fPackageAbsent) {
        int nEnvCheck = 1;
        // The package box is on when CheckIniFlagIC_JP returns 255 or leaves EnvCheck at 1;
        // nEnvCheck starts at 1, so a value the call does not touch counts as on.
        const int nIc = CheckIniFlagIC_JP(m_strDriver, &nEnvCheck);
        m_dwEnvCheck = nIc == 255 || nEnvCheck == 1 ? 1 : 0;
    }
    // Direction 0 pushes the members into the boxes.
    UpdateData(0);
    return 1;
}

int CLumEnvDlg2::SetToReg() noexcept {
    // Common values are saved first; a failure there returns 0 before any shop value is written.
    if (!SetBaseToReg()) return 0;
    CRegKey hKey;
    if (!OpenTargetKey(hKey)) return 0;
    // The write result is ignored, so a failed write still counts as saved.
    auto write = [&](HKEY h, LPCWSTR pszName, DWORD dw) {
        RegSetValueExW(h, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
    };
    if (!m_fIoUrlMissing) write(hKey.Get(), L"IoEnablePopup", m_dwIoEnablePopup);
    if (!m_fPromotionHidden && m_fPromotionUsable) {
        write(hKey.Get(), L"TV_GetBanner", m_dwGetBanner);
        DWORD dwShown = 0;
        // TV_ShowPromotionDlg is handled only when it exists and is not 1: with the banner on it
        // is set to 0, and with the banner off it is deleted. A missing value or a 1 stays as it
        // is; for example, off with 5 deletes it, and on with 1 keeps 1.
        if (prefs::ReadDword(hKey.Get(), L"TV_ShowPromotionDlg", dwShown) && dwShown != 1) {
            if (m_dwGetBanner == 1) write(hKey.Get(), L"TV_ShowPromotionDlg", 0);
            else RegDeleteValueW(hKey.Get(), L"TV_ShowPromotionDlg");
        }
    }
    if (!m_fPackageAbsent) {
        CRegKey hIc;
        // If the IC_JP subkey cannot be opened the save reports 0, even though the values above
        // were already written.
        if (RegOpenKeyExW(hKey.Get(), L"IC_JP", 0, KEY_ALL_ACCESS, hIc.Put()) != ERROR_SUCCESS) return 0;
        write(hIc.Get(), L"EnvCheck", m_dwEnvCheck);
    }
    return 1;
}

// The common boxes move first. Without a window only that base step runs; direction 1 reads the
// three shop boxes into members, and any other direction writes the members to them.
void CLumEnvDlg2::UpdateData(int nDirection) noexcept {
    CLumEnvDlg::UpdateData(nDirection);
    if (!m_hDlg) return;
    if (nDirection == 1) {
        m_dwIoEnablePopup = GetCheck(m_hDlg, kIdInkOrder);
        m_dwGetBanner = GetCheck(m_hDlg, kIdPromotion);
        m_dwEnvCheck = GetCheck(m_hDlg, kIdPackage);
        return;
    }
    SetCheck(m_hDlg, kIdInkOrder, m_dwIoEnablePopup);
    SetCheck(m_hDlg, kIdPromotion, m_dwGetBanner);
    SetCheck(m_hDlg, kIdPackage, m_dwEnvCheck);
}
