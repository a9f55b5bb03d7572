// The ink-order dialog: its set-up from the ink-order information (with a
// fresh status from the printer when the caller's levels cannot be used),
// the three level displays and the buttons.
#include "dialogs/inkorderdlg.h"

#include <algorithm>
#include <memory>
#include <new>

#include "dialogs/buynowurl.h"
#include "dialogs/inkmeter.h"
#include "dialogs/inkordertext.h"
#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/printerstatus.h"
#include "monitor/statusinfo.h"
#include "monitor/vuzidchannel.h"

namespace {

// Short names for the template's ids; each one equals the IDC_INKORDER_ id with the same suffix.
constexpr int IDC_SHUTOFF_TITLE = IDC_INKORDER_SHUTOFF_TITLE, IDC_MESSAGE = IDC_INKORDER_MESSAGE,
              IDC_GAUGE = IDC_INKORDER_GAUGE, IDC_GAUGE_TEXT1 = IDC_INKORDER_GAUGE_TEXT1,
              IDC_GAUGE_TEXT2 = IDC_INKORDER_GAUGE_TEXT2, IDC_BAR = IDC_INKORDER_BAR, IDC_METER = IDC_INKORDER_METER,
              IDC_CARTRIDGES = IDC_INKORDER_CARTRIDGES, IDC_TANK_FIRST = IDC_INKORDER_TANK1,
              IDC_BUYNOW = IDC_INKORDER_BUYNOW, IDC_REMIND = IDC_INKORDER_REMIND, IDC_CANCEL = IDC_INKORDER_CANCEL,
              IDC_POPUP = IDC_INKORDER_POPUP, IDC_LABEL_METER = IDC_INKORDER_LABEL_METER,
              IDC_LABEL = IDC_INKORDER_LABEL, IDC_PICTURE = IDC_INKORDER_PICTURE, IDC_TITLE = IDC_INKORDER_TITLE,
              IDC_TANK_LABEL1 = IDC_INKORDER_TANK_LABEL1, IDC_TANK_LABEL2 = IDC_INKORDER_TANK_LABEL2;

constexpr UINT kPictureBitmap = 595;
// Pixels from the top of the shut-off bar to its state icons.
constexpr int kBarIconTop = 140;
// Both button endings and every early failure of the export return this code.
constexpr int kEndCode = 2;

// A status reply larger than this is no status of these printers.
constexpr uint32_t kMaxStatusBytes = 64 * 1024;

// Levels 253 to 255 are codes, not percentages. Each display below treats 253 differently from 254
// and 255.
bool IsLevelCode(uint32_t v) noexcept { return v >= 253 && v <= 255; }

// These statics are painted on the white face: the fixed text ids plus the first eight labels of
// each tank label row, 31450–31457 and 31470–31477.
bool IsWhiteStatic(int nId) noexcept {
    switch (nId) {
    case IDC_SHUTOFF_TITLE:
    case IDC_TITLE:
    case IDC_MESSAGE:
    case IDC_GAUGE_TEXT1:
    case IDC_GAUGE_TEXT2:
    case IDC_POPUP:
    case IDC_LABEL_METER:
    case IDC_LABEL:
        return true;
    default:
        return (nId >= IDC_TANK_LABEL1 && nId <= IDC_TANK_LABEL1 + 7) ||
               (nId >= IDC_TANK_LABEL2 && nId <= IDC_TANK_LABEL2 + 7);
    }
}

// Callers pass the result to SetLabel, which leaves the control unchanged when the text is empty.
CRefString ResourceString(UINT uId, HMODULE hModule) {
    CRefString s;
    s.LoadString(uId, hModule);
    return s;
}

// A meter command is sent as WM_USER, with the command in wParam and the record in lParam. A
// control missing from the template gives 0 without any send.
LRESULT SendMeter(HWND hDlg, int nId, int nCommand, const InkMeterParam* pParam) noexcept {
    HWND hMeter = GetDlgItem(hDlg, nId);
    if (!hMeter) return 0;
    return SendMessageW(hMeter, WM_USER, WPARAM(nCommand), reinterpret_cast<LPARAM>(pParam));
}

// The text after "MDL:" up to the next ";"; empty when the identifier has none.
CRefString ModelOfDeviceId(LPCWSTR pszId) {
    // For example, "MFG:X;MDL:ABC 100;CMD:Y;" gives "ABC 100". The offsets are measured from pszId
    // and cut out of a copy of it.
    const wchar_t* p = pszId ? wcsstr(pszId, L"MDL:") : nullptr;
    if (!p) return {};
    p += 4;
    const wchar_t* pEnd = wcschr(p, L';');
    // An MDL field without a closing ";" gives empty rather than the rest of the text.
    if (!pEnd) return {};
    return CRefString(pszId).Sub(int(p - pszId), int(pEnd - p));
}

// The lowest of levels (unsigned, as the printer's bytes are).
uint32_t Lowest(const uint32_t* p, int n) noexcept {
    // n must be at least 1, because p[0] is always read. For example, {40, 253, 7} gives 7.
    uint32_t m = p[0];
    for (int i = 1; i < n; ++i) m = std::min(m, p[i]);
    return m;
}

}  // namespace

// The dialog's module also becomes the library-wide resource module, which OnInitDialog reads for
// the Buy Now caption. The export restores the previous module afterwards.
CInkOrderDialog::CInkOrderDialog(HMODULE hModule) noexcept : CModelessDialog(hModule, kInkOrderTemplate) {
    SetLumResourceModule(hModule);
}

CInkOrderDialog::~CInkOrderDialog() = default;

void CInkOrderDialog::AttachControls(HWND) noexcept {}

// No message is handled before dispatch.
BOOL CInkOrderDialog::PreTranslateMessage(MSG*) noexcept { return FALSE; }

// Returns 1 for messages handled here and 0 to leave them to the dialog manager. WM_INITDIALOG
// passes on OnInitDialog's own result.
INT_PTR CInkOrderDialog::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        // Closing from the caption acts like Cancel: the popup check is saved and InkOrderDisable
        // is set.
        OnClose();
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BUYNOW:
            OnBuyNowBtn();
            return 1;
        case IDC_REMIND:
            OnRemindLater();
            return 1;
        case IDC_CANCEL:
            OnClose();
            return 1;
        default:
            return 0;
        }
    case WM_DRAWITEM: {
        const auto* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Only the owner-drawn Buy Now button is painted here; for WM_DRAWITEM, wParam is the
        // control id.
        if (wParam != IDC_BUYNOW || !pItem) return 0;
        m_buyNow.DrawItem(pItem);
        return 1;
    }
    case WM_CTLCOLORDLG:
        // Only the dialog's own background gets the white brush.
        if (reinterpret_cast<HWND>(lParam) != hWnd) return 0;
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    case WM_CTLCOLORSTATIC: {
        const auto hDC = reinterpret_cast<HDC>(wParam);
        const int nId = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        // The title is also in the white set below, so it gets both its colour and the white
        // background.
        if (nId == IDC_TITLE) SetTextColor(hDC, m_title.m_crText);
        if (!IsWhiteStatic(nId)) return 0;
        // The text cells on the white face, not on the button colour.
        SetBkColor(hDC, RGB(255, 255, 255));
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    }
    default:
        return 0;
    }
}

BOOL CInkOrderDialog::OnInitDialog() noexcept {
    CTraceLog log(L"CInkOrderDialog::OnInitDialog");
    HWND hDlg = m_hWnd;

    m_picture.Attach(GetDlgItem(hDlg, IDC_PICTURE));
    // Bitmaps come from the loaded bitmap library when there is one, otherwise from the dialog's
    // module.
    m_picture.m_hModule = LumBitmapModule() ? LumBitmapModule() : m_hModule;
    m_picture.m_cx = 120;
    m_picture.m_cy = 42;
    const UINT uPicture = kPictureBitmap;
    // A one-frame animation, set only when the template has the picture control.
    if (m_picture.m_hWnd) m_picture.SetAnimation(1, &uPicture);

    m_title.m_hWnd = GetDlgItem(hDlg, IDC_TITLE);
    // COLORREF is 0x00BBGGRR, so this value draws the title in red.
    m_title.m_crText = 0x0000FF;
    m_title.m_nPointSize = 12;
    m_title.m_nWeight = 700;
    m_title.ApplyFont();

    m_buyNow.Attach(GetDlgItem(hDlg, IDC_BUYNOW));
    // Red 255, green 204, blue 0 behind the owner-drawn caption.
    m_buyNow.m_backBrush.Reset(CreateSolidBrush(0x00CCFF));
    m_buyNow.m_strCaption = ResourceString(31299, GetLumResourceModule());
    m_buyNow.m_nWeight = 700;
    m_buyNow.ApplyFont();

    int fLevelsKnown = 1;
    // The caller's levels are replaced by a fresh read from the printer when they are marked
    // invalid, when the first cartridge has no positive notify code, or when the shut-off state is
    // unknown. The ink code is set to 64 first. If the refresh does not replace it, the first tank
    // meter then shows mark 4.
    if (m_info.m_fLevelsValid == 0 || m_info.m_cartridge[0].nNotifyCode <= 0 || m_info.m_nShutOff == 2) {
        m_info.m_wInkCode = 64;
        m_info.ReadCartridgeNumbers(m_hModule);
        fLevelsKnown = RefreshFromPrinter();
    }
    static const wchar_t* const kShutOffNames[3] = {L"DISABLE", L"ENABLE", L"UNKNOWN"};
    // Values outside 0–2 are logged as UNKNOWN.
    const int nShutOffName = m_info.m_nShutOff >= 0 && m_info.m_nShutOff <= 2 ? m_info.m_nShutOff : 2;
    log.Print(L"InkOrder ShutOFF value = %s\n", kShutOffNames[nShutOffName]);
    // If the state is still unknown after any refresh, the model profile's ShutOffDefON decides: 1
    // means on, and anything else means off. The levels then count as unknown.
    if (m_info.m_nShutOff == 2) {
        wchar_t szProfile[MAX_PATH] = {};
        GetProfilePath(szProfile, MAX_PATH, m_info.m_strDriverName, m_info.m_strModelID, m_info.m_strPrinterName);
        m_info.m_nShutOff =
            GetModelProfileInt(szProfile, m_info.m_strModelID, L"ShutOffDefON", 0) == 1 ? 1 : 0;
        fLevelsKnown = 0;
    }

    // The second label row is filled only when the template has one.
    m_fTwoLine = GetDlgItem(hDlg, IDC_TANK_LABEL2) ? 1 : 0;
    SetupMeters(fLevelsKnown);

    const bool fGauge = GetDlgItem(hDlg, IDC_GAUGE) != nullptr;
    // With shut-off off, the gauge is used if the template has one, otherwise the meters, and the
    // levels are shown as known. With shut-off on, the bar attached in SetupMeters is used, or,
    // without a bar, the gauge or meters with no levels.
    if (m_info.m_nShutOff != 1) {
        if (fGauge) ShowGaugeLevels(fLevelsKnown);
        else ShowMeterLevels(fLevelsKnown);
    } else if (m_bar.m_hWnd) {
        ShowBarLevels(fLevelsKnown);
    } else if (fGauge) {
        ShowGaugeLevels(0);
    } else {
        ShowMeterLevels(0);
    }

    CRefString strTitle;
    const int nType = m_info.m_nOrderType;
    // Order types 4–6 and 7 each try one title string and fall back to another. Any other type
    // leaves the title empty.
    if (nType >= 4 && nType <= 6) {
        if (!strTitle.LoadString(3600, m_hModule)) strTitle.LoadString(3555, m_hModule);
    } else if (nType == 7) {
        if (!strTitle.LoadString(3599, m_hModule)) strTitle.LoadString(3524, m_hModule);
    }
    if (m_title.m_hWnd) SetWindowTextW(m_title.m_hWnd, strTitle);

    if (GetDlgItem(hDlg, IDC_MESSAGE)) {
        CRefString strMessage;
        m_info.GetMainMessage(m_hModule, strMessage);
        if (!strMessage.IsEmpty()) SetDlgItemTextW(hDlg, IDC_MESSAGE, strMessage);
    }

    CheckDlgButton(hDlg, IDC_POPUP, m_info.IsPopupEnabled() ? BST_CHECKED : BST_UNCHECKED);

    const int kButtons[3] = {IDC_BUYNOW, IDC_REMIND, IDC_CANCEL};
    for (int nId : kButtons) ShowWindow(GetDlgItem(hDlg, nId), SW_HIDE);
    // The Buy Now caption also goes to m_buyNow, which paints the owner-drawn button from it.
    if (!m_info.m_strCustom[0].IsEmpty()) {
        m_buyNow.m_strCaption = m_info.m_strCustom[0];
        SetDlgItemTextW(hDlg, IDC_BUYNOW, m_info.m_strCustom[0]);
    }
    if (!m_info.m_strCustom[1].IsEmpty()) SetDlgItemTextW(hDlg, IDC_REMIND, m_info.m_strCustom[1]);
    if (!m_info.m_strCustom[2].IsEmpty()) SetDlgItemTextW(hDlg, IDC_CANCEL, m_info.m_strCustom[2]);
    for (int nId : kButtons) ShowWindow(GetDlgItem(hDlg, nId), SW_SHOW);
    SetFocus(GetDlgItem(hDlg, IDC_CANCEL));
    // Which buttons can be used depends only on the order type.
    const InkOrderButtons buttons = InkOrderButtonsFor(nType);
    EnableWindow(GetDlgItem(hDlg, IDC_BUYNOW), buttons.fBuyNow);
    EnableWindow(GetDlgItem(hDlg, IDC_REMIND), buttons.fRemindLater);
    EnableWindow(GetDlgItem(hDlg, IDC_CANCEL), buttons.fCancel);
    // The focus is placed here: the dialog manager must not move it.
    return FALSE;
}

void CInkOrderDialog::SetLabel(int nId, LPCWSTR pszText) noexcept {
    // Null or empty text leaves the template's text in place.
    if (pszText && *pszText) SetDlgItemTextW(m_hWnd, nId, pszText);
}

void CInkOrderDialog::SetupMeters(int fLevelsKnown) noexcept {
    HWND hDlg = m_hWnd;
    // Attached in every case; m_bar.m_hWnd stays null when the template has no bar.
    m_bar.Attach(GetDlgItem(hDlg, IDC_BAR));
    const CRefString& strFirst = m_info.m_cartridge[0].strBuff1;

    if (m_info.m_nShutOff == 1 && m_bar.m_hWnd) {
        // The icons come from the bitmap library when one is loaded, else
        // from the dialog's resource library, and sit lower than in the
        // status window.
        m_bar.m_hModule = LumBitmapModule() ? LumBitmapModule() : m_hModule;
        m_bar.m_outIcon.nY = kBarIconTop;
        m_bar.m_lowIcon.nY = kBarIconTop;
        m_bar.m_crBar = 0x00FF00;
        m_bar.m_crBack = 0xFFFFFF;
        m_bar.m_nMin = 0;
        m_bar.m_nMax = 100;
        m_bar.m_nPos = 0;
        m_bar.OnSize();
        // The first border line is the warning level; ShowBarLevels and ShowGaugeLevels use 20
        // when it is 0 or less.
        m_nWarningLevel = int(m_info.m_borders.dw[0]);
        SetLabel(IDC_LABEL, strFirst);
        const CRefString strTitle = ResourceString(IDS_INKORDER_SHUTOFF_TITLE, m_hModule);
        // Cleared first, so a missing title string leaves the control blank rather than showing
        // the template's text.
        SetDlgItemTextW(hDlg, IDC_SHUTOFF_TITLE, L"");
        SetLabel(IDC_SHUTOFF_TITLE, strTitle);
        // The bar takes the place of the gauge and its two texts.
        for (int nId : {IDC_GAUGE, IDC_GAUGE_TEXT1, IDC_GAUGE_TEXT2}) ShowWindow(GetDlgItem(hDlg, nId), SW_HIDE);
        return;
    }
    // Without shut-off the bar is hidden, and the gauge, meter and tank controls found in the
    // template are set up instead.
    if (m_bar.m_hWnd) ShowWindow(m_bar.m_hWnd, SW_HIDE);
    if (GetDlgItem(hDlg, IDC_GAUGE)) {
        m_gauge.m_hModule = m_hModule;
        m_gauge.Create(hDlg, IDC_GAUGE);
        m_text1.m_hWnd = GetDlgItem(hDlg, IDC_GAUGE_TEXT1);
        m_text2.m_hWnd = GetDlgItem(hDlg, IDC_GAUGE_TEXT2);
        for (CBoldStatic* p : {&m_text1, &m_text2}) {
            p->m_fBold = 1;
            p->ApplyFont();
        }
        SetLabel(IDC_GAUGE_TEXT1, ResourceString(2600, m_hModule));
        SetLabel(IDC_GAUGE_TEXT2, ResourceString(2601, m_hModule));
        m_nWarningLevel = int(m_info.m_borders.dw[0]);
        SetLabel(IDC_LABEL, strFirst);
    }
    InkMeterParam param{};
    if (GetDlgItem(hDlg, IDC_METER)) {
        param = {};
        param.nSlot[0] = 1;
        SetInkMeterModule(param, 2, m_hModule);
        SendMeter(hDlg, IDC_METER, IMC_INIT_LEVEL, &param);
        SetLabel(IDC_LABEL_METER, strFirst);
    }
    if (GetDlgItem(hDlg, IDC_CARTRIDGES)) {
        param = {};
        param.nSlot[0] = 4;
        SetInkMeterModule(param, 2, m_hModule);
        SendMeter(hDlg, IDC_CARTRIDGES, IMC_INIT_CARTRIDGES, &param);
    }
    // Tanks: 31012 and every consecutive id the template has after it.
    for (int k = 1; GetDlgItem(hDlg, IDC_TANK_FIRST + k - 1); ++k) {
        // Each tank is initialized and then given a level of 0. The loop stops at the first id
        // missing from the template, e.g. controls 31012–31015 give tanks 1 to 4.
        param = {};
        SetInkMeterModule(param, 64, m_hModule);
        param.nSlot[66] = k;
        param.nSlot[67] = 100;
        param.nSlot[68] = 0;
        param.nSlot[69] = -1;
        // With known levels, tank 1 shows the first cartridge's notify code and every other tank
        // -1. With unknown levels, tank 1 shows 4 only while the ink code is still the 64 set in
        // OnInitDialog, and every other tank 0.
        if (fLevelsKnown) param.nSlot[0] = k == 1 ? m_info.m_cartridge[0].nNotifyCode : -1;
        else param.nSlot[0] = k == 1 && m_info.m_wInkCode == 64 ? 4 : 0;
        SendMeter(hDlg, IDC_TANK_FIRST + k - 1, IMC_INIT_TANK, &param);
        param.nSlot[0] = 0;
        // Slot k carries tank k's level; it is set only while k is below 70.
        if (k < 70) param.nSlot[k] = 0;
        SendMeter(hDlg, IDC_TANK_FIRST + k - 1, IMC_TANK_LEVEL, &param);
        // Only the first tank is labelled; the labels of the others are emptied.
        if (k == 1) SetLabel(IDC_TANK_LABEL1 + k - 1, strFirst);
        else SetDlgItemTextW(hDlg, IDC_TANK_LABEL1 + k - 1, L"");
        if (m_fTwoLine && k == 1 && !m_info.m_cartridge[0].strBuff2.IsEmpty()) {
            std::wstring s;
            // Each "/" becomes a line break, e.g. "Black/XL" shows on two lines.
            for (const wchar_t* p = m_info.m_cartridge[0].strBuff2; *p; ++p) {
                if (*p == L'/') s += L"\r\n";
                else s += *p;
            }
            SetLabel(IDC_TANK_LABEL2 + k - 1, s.c_str());
        }
    }
}

void CInkOrderDialog::ShowMeterLevels(int fLevelsKnown) noexcept {
    HWND hDlg = m_hWnd;
    InkMeterParam shortRec{};   // {type 0, L0..L3}; the slots behind it go as 0
    InkMeterParam longRec{};
    // Unknown levels send the all-zero record as a mark to both meters.
    if (!fLevelsKnown) {
        SendMeter(hDlg, IDC_METER, IMC_LEVEL_MARK, &longRec);
        SendMeter(hDlg, IDC_CARTRIDGES, IMC_CARTRIDGES_MARK, &longRec);
        return;
    }
    const uint32_t* L = m_info.m_dwInkLevel;
    for (int i = 0; i < 4; ++i) shortRec.nSlot[1 + i] = int32_t(L[i]);
    bool fCodeInCartridges = false;
    // Only the first code among the three cartridge levels is used. It sets all three cartridge
    // slots to 100, and slot 68 separates 253 (0) from 254 and 255 (1).
    for (int i = 1; i <= 3; ++i) {
        if (!IsLevelCode(L[i])) continue;
        longRec.nSlot[2] = longRec.nSlot[3] = longRec.nSlot[4] = 100;
        longRec.nSlot[68] = L[i] == 253 ? 0 : 1;
        longRec.nSlot[69] = 1;
        fCodeInCartridges = true;
        break;
    }
    // If the first level is also a code, slot 68 then holds its value, and that same record is
    // used for the cartridge mark below.
    if (IsLevelCode(L[0])) {
        longRec.nSlot[1] = 100;
        longRec.nSlot[68] = L[0] == 253 ? 0 : 1;
        longRec.nSlot[69] = 1;
        SendMeter(hDlg, IDC_METER, IMC_LEVEL_MARK, &longRec);
    } else {
        SendMeter(hDlg, IDC_METER, IMC_LEVEL, &shortRec);
        // 0 sends the end mark and 1–19 the low mark; 20 or more adds nothing. For example, 15
        // sends low.
        if (L[0] == 0) SendMeter(hDlg, IDC_METER, IMC_LEVEL_END, nullptr);
        else if (L[0] < 20) SendMeter(hDlg, IDC_METER, IMC_LEVEL_LOW, nullptr);
    }
    if (fCodeInCartridges) {
        SendMeter(hDlg, IDC_CARTRIDGES, IMC_CARTRIDGES_MARK, &longRec);
        return;
    }
    SendMeter(hDlg, IDC_CARTRIDGES, IMC_CARTRIDGES, &shortRec);
    // The lowest of the three cartridge levels decides, e.g. {60, 0, 30} sends end.
    const uint32_t m = Lowest(L + 1, 3);
    if (m == 0) SendMeter(hDlg, IDC_CARTRIDGES, IMC_CARTRIDGES_END, nullptr);
    else if (m < 20) SendMeter(hDlg, IDC_CARTRIDGES, IMC_CARTRIDGES_LOW, nullptr);
}

void CInkOrderDialog::ShowGaugeLevels(int fLevelsKnown) noexcept {
    CTraceLog log(L"CInkOrderDialog::ShowGaugeLevels");
    HWND hDlg = m_hWnd;
    m_gauge.ShowView(1);
    if (!fLevelsKnown) {
        log.Print(L"Ink status : Disable\n");
        m_gauge.SetNoStatus();
        EnableWindow(GetDlgItem(hDlg, IDC_GAUGE_TEXT1), FALSE);
        EnableWindow(GetDlgItem(hDlg, IDC_GAUGE_TEXT2), FALSE);
        return;
    }
    log.Print(L"Ink status : Enable\n");
    m_gauge.SetReady();
    EnableWindow(GetDlgItem(hDlg, IDC_GAUGE_TEXT1), TRUE);
    EnableWindow(GetDlgItem(hDlg, IDC_GAUGE_TEXT2), TRUE);
    const uint32_t* L = m_info.m_dwInkLevel;
    InkLevelArray levels{5, 100};
    for (int i = 0; i < 4; ++i) levels[2 + i] = int(L[i]);
    // Any code among the four levels puts the gauge into an error state instead of showing levels:
    // 253 without an icon, 254 and 255 with one.
    for (int i = 0; i < 4; ++i) {
        if (!IsLevelCode(L[i])) continue;
        if (L[i] == 253) m_gauge.SetErrorNoIcon();
        else m_gauge.SetError();
        return;
    }
    // A warning level of 0 or less falls back to 20.
    m_gauge.SetWarningLevel(m_nWarningLevel > 0 ? m_nWarningLevel : 20);
    m_gauge.SetInkLevels(levels);
    // For example, levels {80, 12, 50, 40} give 12, which shows low.
    const uint32_t m = Lowest(L, 4);
    if (m == 0) m_gauge.SetOut();
    else if (m < 20) m_gauge.SetLow();
}

void CInkOrderDialog::ShowBarLevels(int fLevelsKnown) noexcept {
    CTraceLog log(L"CInkOrderDialog::ShowBarLevels");
    ShowWindow(m_bar.m_hWnd, SW_SHOW);
    EnableWindow(m_bar.m_hWnd, TRUE);
    if (!fLevelsKnown) {
        log.Print(L"Ink status : Disable\n");
        // Unknown levels show a full grey bar.
        m_bar.m_crBar = m_bar.m_crGrey;
        m_bar.m_nPos = 100;
        m_bar.UpdateBar(TRUE);
        return;
    }
    log.Print(L"Ink status : Enable\n");
    const uint32_t* L = m_info.m_dwInkLevel;
    InkLevelArray levels{5, 0};
    for (int i = 0; i < 4; ++i) levels[2 + i] = int(L[i]);
    for (int i = 0; i < 4; ++i) {
        if (!IsLevelCode(L[i])) continue;
        // A code empties the bar. 253 removes the icon; 254 and 255 show the out icon.
        m_bar.SetIcon(L[i] == 253 ? nullptr : &m_bar.m_outIcon);
        m_bar.m_nPos = 0;
        m_bar.UpdateBar(TRUE);
        return;
    }
    m_bar.m_nWarningLevel = m_nWarningLevel > 0 ? m_nWarningLevel : 20;
    m_bar.SetLevel(levels);
    const uint32_t m = Lowest(L, 4);
    // 0 empties the bar and shows the out icon. 1–19 keeps the position set by SetLevel but
    // changes the colour and shows the low icon.
    if (m == 0) {
        m_bar.SetIcon(&m_bar.m_outIcon);
        m_bar.m_nPos = 0;
        m_bar.UpdateBar(TRUE);
    } else if (m < 20) {
        m_bar.SetIcon(&m_bar.m_lowIcon);
        m_bar.m_crBar = m_bar.m_crLow;
        m_bar.UpdateBar(TRUE);
    }
}

bool CInkOrderDialog::CheckModelID(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CInkOrderDialog::CheckModelID");
    // Without a model id or a printer name there is nothing to compare, so the answer is false.
    if (m_info.m_strModelID.IsEmpty() || !pszPrinter || !*pszPrinter) return false;
    CVuZid vuzid;
    if (!vuzid.IsEnabled()) {
        log.Print(L"Error : nbapi is disable\n");
        return false;
    }
    const CRefString strId = vuzid.NBGetDeviceID(VUZID_NAME_PRINTER, pszPrinter);
    if (strId.IsEmpty()) return false;
    log.Print(L"DeviceID : %s\n", static_cast<LPCWSTR>(strId));
    const CRefString strModel = ModelOfDeviceId(strId);
    log.Print(L"ModelID : %s\n", static_cast<LPCWSTR>(strModel));
    // The comparison ignores case. An identifier without an MDL field gives an empty model and
    // false.
    return !strModel.IsEmpty() && strModel.CompareNoCase(m_info.m_strModelID) == 0;
}

// Returns 1 only when the status carries four ink levels. Channels that are disabled or do not
// open are skipped. The first channel that opens is the only one read, because every path after
// the open returns.
int CInkOrderDialog::RefreshFromPrinter() noexcept {
    CTraceLog log(L"CInkOrderDialog::RefreshFromPrinter");
    try {
        if (!CheckModelID(m_info.m_strPrinterName)) return 0;
        DWORD dwChannel = 0;
        for (int i = 0; (dwChannel = CVuZidChannel::EnumStatusChannel(i)) != 0; ++i) {
            CVuZidChannel channel(VUZID_NAME_PRINTER, m_info.m_strPrinterName, dwChannel, VUZID_MODE_STATUS);
            if (!channel.IsEnabled()) continue;
            const int hChannel = channel.OpenChannel();
            if (hChannel <= 0) continue;
            uint32_t cb = 0;
            // The size query passes no buffer, so VUZID_E_SIZE is an expected answer rather than a
            // failure.
            int n = channel.NBGetStatus(hChannel, nullptr, &cb);
            // The size is the only thing the library tells before the read; it is held to a status's size.
            if ((n != VUZID_E_SIZE && n < 0) || cb == 0 || cb > kMaxStatusBytes) {
                channel.CloseChannel();
                return 0;
            }
            // One extra zeroed byte follows the reply.
            std::unique_ptr<uint8_t[]> pReply(new (std::nothrow) uint8_t[size_t(cb) + 1]());
            if (!pReply) {
                channel.CloseChannel();
                return 0;
            }
            uint32_t cbRead = cb;
            n = channel.NBGetStatus(hChannel, pReply.get(), &cbRead);
            channel.CloseChannel();
            if (n < 0) return 0;
            // Never more than was allocated, whatever the library says it wrote.
            const DWORD cbReply = DWORD(std::min(cbRead, cb));
            CStatusInfo statusInfo;
            const bool fNetwork = (channel.GetSelectedMode() & VUZID_MODE_NETWORK) != 0;
            std::unique_ptr<CPrinterStatus> pStatus(
                statusInfo.CreateStatusObject(dwChannel, pReply.get(), cbReply, 0, fNetwork ? TRUE : FALSE, 0));
            StatusBuff sb{};
            if (!pStatus || !pStatus->GetStatusBuffer(sb)) return 0;
            int nResult = 0;
            // Shut-off modes 0 and 1 are kept, and any other value becomes 2 (unknown).
            m_info.m_nShutOff = sb.nShutOffMode == 0 || sb.nShutOffMode == 1 ? sb.nShutOffMode : 2;
            m_info.m_wInkCode = sb.wInkCode[0];
            // The cartridge numbers are read again for the new ink code.
            m_info.ReadCartridgeNumbers(m_hModule);
            const uint32_t dwNumber = CartridgeNumberOfInkCode(sb.wInkCode[0]);
            // An ink code with no cartridge number leaves the levels unknown.
            if (dwNumber == 0) return 0;
            wchar_t szNotify[16] = {};
            // Only the last two decimal places are kept, as two digits: 1234 gives "34" and 5
            // gives "05".
            _snwprintf(szNotify, 15, L"%02u", unsigned(dwNumber % 100));
            m_info.m_strNotifyCode = szNotify;
            m_info.ParseNotifyCode();
            // Levels are taken only from a four-ink status, as eight hex digits; for example 100,
            // 50, 7, 0 give "64320700".
            if (sb.byInkCount == 4) {
                wchar_t szRemain[9] = {};
                _snwprintf(szRemain, 8, L"%02X%02X%02X%02X", sb.byInkLevel[0], sb.byInkLevel[1], sb.byInkLevel[2],
                           sb.byInkLevel[3]);
                m_info.m_strInkRemain = szRemain;
                m_info.ParseInkRemain();
                nResult = 1;
            }
            return nResult;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

void CInkOrderDialog::OnBuyNowBtn() noexcept {
    BYTE levels[4] = {LUM_INK_LEVEL_NONE, LUM_INK_LEVEL_NONE, LUM_INK_LEVEL_NONE, LUM_INK_LEVEL_NONE};
    // The count is clamped to 0–4, e.g. 6 gives 4 and -1 gives 0. Slots beyond it stay
    // LUM_INK_LEVEL_NONE, and each level is cut to a byte.
    const int nCount = std::clamp(m_info.m_nLevelCount, 0, 4);
    for (int i = 0; i < nCount; ++i) levels[i] = BYTE(m_info.m_dwInkLevel[i]);
    const CRefString strSuffix = CPrinterStatus::GetInkStatusURL(levels);
    OpenBuyNowURL(m_buyNow.m_hWnd, strSuffix);
}

void CInkOrderDialog::WritePrinterValue(LPCWSTR pszName, DWORD dwValue) noexcept {
    wchar_t szKey[kTargetPathUnits] = {};
    // Nothing is written when the printer's target key cannot be found, which is a non-zero
    // result.
    if (GetTargetPrnKey(m_info.m_strPrinterName, FALSE, szKey, kTargetPathUnits) != 0) return;
    CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_ALL_ACCESS);
    if (key.IsOpen()) key.SetDWORD(pszName, dwValue);
}

void CInkOrderDialog::OnRemindLater() noexcept {
    // The border lines are read again before the remind level is chosen. When InkOrderRemindLevel
    // gives none, only the popup check is saved.
    m_info.ReadBorderLine();
    uint32_t dwLevel = 0;
    if (InkOrderRemindLevel(m_info.m_nOrderType, m_info.m_borders, &dwLevel))
        WritePrinterValue(L"InkOrderLevel_1", dwLevel);
    SavePopupCheck();
    EndModeless(kEndCode);
}

void CInkOrderDialog::OnClose() noexcept {
    SavePopupCheck();
    // Unlike Remind Later, closing also sets InkOrderDisable to 1 under the printer's target key.
    WritePrinterValue(L"InkOrderDisable", 1);
    EndModeless(kEndCode);
}

void CInkOrderDialog::SavePopupCheck() noexcept {
    HWND hCheck = GetDlgItem(m_hWnd, IDC_POPUP);
    // A template without the check box saves nothing.
    if (!hCheck) return;
    const DWORD dwValue = IsDlgButtonChecked(m_hWnd, IDC_POPUP) == BST_CHECKED ? 1 : 0;
    const CRefString& strKey = BaseInfo().CurrentUserKey;
    if (strKey.IsEmpty()) return;
    CRegistryKey key(HKEY_CURRENT_USER, strKey, FALSE, KEY_ALL_ACCESS);
    // 1 means checked. The value goes under the current user's printer key and is skipped when
    // that key is empty.
    if (key.IsOpen()) key.SetDWORD(L"IoEnablePopup", dwValue);
}

// ------------------------------------------------------------ the export's body

namespace {

// The library-wide resource and bitmap modules go back to what they were
// before the libraries this call used are freed.
class CInkOrderModules {
public:
    // The modules are captured at construction and put back by the destructor.
    CInkOrderModules() noexcept : m_hString(GetLumResourceModule()), m_hBitmap(LumBitmapModule()) {}
    ~CInkOrderModules() {
        SetLumResourceModule(m_hString);
        LumSetBitmapModule(m_hBitmap);
    }
    CInkOrderModules(const CInkOrderModules&) = delete;
    CInkOrderModules& operator=(const CInkOrderModules&) = delete;

private:
    HMODULE m_hString, m_hBitmap;
};

class CMeterClasses {
public:
    // The meter classes are registered with the resource module for the whole call. They are
    // declared before the dialog, so they are unregistered only after the dialog is gone.
    explicit CMeterClasses(HMODULE hModule) noexcept : m_hModule(hModule) { RegisterMeterClasses(hModule); }
    ~CMeterClasses() { UnregisterMeterClasses(m_hModule); }
    CMeterClasses(const CMeterClasses&) = delete;
    CMeterClasses& operator=(const CMeterClasses&) = delete;

private:
    HMODULE m_hModule;
};

}  // namespace

extern "C" int ExpInkOrderDoModal(HMODULE hResource, const InkOrderExpInfo* pInfo) noexcept {
    CTraceLog log(L"ExpInkOrderDoModal");
    try {
        log.Print(L"Resource = %#x, lpExpInfo = %#x\n", unsigned(reinterpret_cast<uintptr_t>(hResource)),
                  unsigned(reinterpret_cast<uintptr_t>(pInfo)));
        // Missing arguments end the call without showing anything.
        if (!hResource || !pInfo) return kEndCode;
        CMeterClasses classes(hResource);
        // Must come first: BmpResName below, and the dialog's reads, come from this store.
        BaseInfo().SetPrinterInformation(pInfo->pszPrinterName, pInfo->pszDriverName, pInfo->pszPortName,
                                         pInfo->pszModelID, nullptr, nullptr, nullptr);
        // Stays empty when no bitmap name is set; the dialog then takes its bitmaps from the
        // resource module.
        CLibrary hBitmap;
        // Declared after the library, so the modules are back before it is freed.
        CInkOrderModules modules;
        const CRefString strBitmap = BaseInfo().BmpResName;
        if (!strBitmap.IsEmpty()) {
            log.Print(L"BmpResName : %s\n", static_cast<LPCWSTR>(strBitmap));
            hBitmap.Reset(LumLoadLibrary(strBitmap));
            // The bitmap module is changed only when the load succeeded.
            if (hBitmap) LumSetBitmapModule(hBitmap.Get());
        }
        // The constructor makes hResource the resource module; modules restores the previous one.
        CInkOrderDialog dialog(hResource);
        // ReBuildOrderInfo fills m_info from the export's information. A failure ends the call
        // without showing the dialog.
        if (!dialog.m_info.ReBuildOrderInfo(dialog.m_hModule, pInfo)) return kEndCode;
        // The dialog's end code is passed on unchanged.
        return dialog.DoModal();
    } catch (...) {
        return kEndCode;
    }
}
