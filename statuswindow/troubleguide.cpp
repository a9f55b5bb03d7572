// The troubleshooting guide window (template 103).
#include "statuswindow/troubleguide.h"

#include <vector>

#include "foundation/refstring.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"

namespace {

constexpr UINT kLastBitmapId = 0xFFFF;   // resource identifiers are 16-bit

// Sets the enabled state and the visibility together; a missing control handle is ignored.
void ShowEnabled(HWND hWnd, bool fShow, bool fEnable) noexcept {
    if (!hWnd) return;
    EnableWindow(hWnd, fEnable ? TRUE : FALSE);
    ShowWindow(hWnd, fShow ? SW_SHOW : SW_HIDE);
}

// The caption in the system code page, as wide text.
CRefString CaptionText(const std::string& strCaption) {
    if (strCaption.empty()) return CRefString();
    // The first call, with no buffer, returns the number of wide characters needed; the buffer is
    // one longer so that its extra zero ends the string, since the converted text has none.
    const int cch = MultiByteToWideChar(CP_ACP, 0, strCaption.data(), static_cast<int>(strCaption.size()), nullptr, 0);
    if (cch <= 0) return CRefString();
    std::vector<wchar_t> wide(static_cast<size_t>(cch) + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, strCaption.data(), static_cast<int>(strCaption.size()), wide.data(), cch);
    return CRefString(wide.data());
}

}  // namespace

// The animation is stopped before the picture object goes away with the dialog.
CTroubleGuideDlg::~CTroubleGuideDlg() { m_picture.StopAnimation(); }

INT_PTR CTroubleGuideDlg::DoModal(HRSRC hResource) noexcept {
    // The resource handle is kept for OnInitDialog, which runs inside the modal loop started next.
    m_hResource = hResource;
    return CModalDialog::DoModal();
}

void CTroubleGuideDlg::AttachControls(HWND hWnd) noexcept {
    m_picture.Attach(GetDlgItem(hWnd, IDC_GUIDE_PICTURE));
    m_hSkip = GetDlgItem(hWnd, IDC_GUIDE_SKIP);
    m_hBack = GetDlgItem(hWnd, IDC_GUIDE_BACK);
    m_hNext = GetDlgItem(hWnd, IDC_GUIDE_NEXT);
    m_hOK = GetDlgItem(hWnd, IDOK);
}

void CTroubleGuideDlg::EndDialog() noexcept {
    // The animation stops before the window ends; with no window yet, stopping it is all that
    // happens.
    m_picture.StopAnimation();
    if (m_hWnd) ::EndDialog(m_hWnd, IDOK);
}

INT_PTR CTroubleGuideDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        // Closing from the caption or with Alt+F4 also ends with IDOK, as OK and Skip do.
        EndDialog();
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDC_GUIDE_SKIP:
            EndDialog();
            return 1;
        case IDC_GUIDE_BACK:
            // Back on the first page has nowhere to go.
            if (m_nPage > 0) ShowPage(m_nPage - 1);
            return 1;
        case IDC_GUIDE_NEXT:
            // Next on the last page does nothing, just as Back does on the first.
            if (m_nPage + 1 < PageCount()) ShowPage(m_nPage + 1);
            return 1;
        default:
            // Unhandled messages return 0 so that default dialog processing takes them.
            return 0;
        }
    default:
        return 0;
    }
}

BOOL CTroubleGuideDlg::OnInitDialog() noexcept {
    CTraceLog log(L"CTroubleGuideDlg::OnInitDialog");
    m_nPage = 0;
    // The page resource is loaded from m_hPageModule when it is set, and otherwise from the
    // current resource library.
    const HMODULE hModule = m_hPageModule ? m_hPageModule : GetLumResourceModule();
    HGLOBAL hData = hModule && m_hResource ? LoadResource(hModule, m_hResource) : nullptr;
    const void* pData = hData ? LockResource(hData) : nullptr;
    // The pages are read only as far as the resource reaches, whatever its counts say.
    const DWORD cbData = pData ? SizeofResource(hModule, m_hResource) : 0;
    // ReadGuidePages reports why it refuses the data; a missing resource counts as NoData.
    m_eRead = pData ? ReadGuidePages(pData, cbData, m_pages) : EGuideRead::NoData;
    if (m_eRead != EGuideRead::Ok) {
        log.Print(L"guide pages refused (%d, %lu bytes)\n", static_cast<int>(m_eRead), cbData);
        // On refusal the pages are emptied, so PageCount is 0 and the window ends without being
        // shown.
        m_pages = CGuidePages{};
        EndDialog();
        return TRUE;
    }
    SetWindowTextW(m_hWnd, CaptionText(m_pages.strCaption));
    // The picture size is fixed before the first page sets an animation.
    m_picture.m_cx = kPictureWidth;
    m_picture.m_cy = kPictureHeight;
    ShowPage(0);
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CTroubleGuideDlg::ShowPage(int nPage) noexcept {
    // Out-of-range pages are ignored and the current page stays.
    if (nPage < 0 || nPage >= PageCount()) return;
    m_nPage = nPage;
    const CGuidePage& page = m_pages.pages[static_cast<size_t>(nPage)];

    CRefString strText;
    // A missing string shows an empty text.
    if (!strText.LoadString(page.wTextId)) strText.Clear();
    SetDlgItemTextW(m_hWnd, IDC_GUIDE_TEXT, strText);

    HWND hPicture = m_picture.m_hWnd;
    if (page.wPictures > 0) {
        // Identifiers past 0xFFFF would wrap to other bitmaps: the list stops there.
        const UINT nFirst = page.wFirstBitmap;
        UINT nCount = page.wPictures;
        // Clamps the count so that the last id is 0xFFFF: a first id of 65534 with 3 pictures
        // gives 65535 - 65534 + 1 = 2 frames, 65534 and 65535.
        if (nCount > kLastBitmapId - nFirst + 1) nCount = kLastBitmapId - nFirst + 1;
        std::vector<UINT> frames(nCount);
        for (UINT i = 0; i < nCount; ++i) frames[i] = nFirst + i;
        m_picture.SetAnimation(nCount, frames.data());
        if (hPicture) ShowWindow(hPicture, SW_SHOW);
    } else {
        // A page without pictures stops any animation left from the previous page and hides the
        // control.
        m_picture.StopAnimation();
        if (hPicture) ShowWindow(hPicture, SW_HIDE);
    }

    SetButtons(page);

    // On the first page, Next becomes the default button and takes the focus, while the other
    // buttons go back to the plain push style.
    if (nPage == 0) {
        for (HWND h : {m_hSkip, m_hBack, m_hOK})
            if (h) SendMessageW(h, BM_SETSTYLE, 0, TRUE);
        if (m_hNext) {
            SendMessageW(m_hNext, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            SendMessageW(m_hWnd, DM_SETDEFID, IDC_GUIDE_NEXT, 0);
            SetActiveWindow(m_hWnd);
            SetFocus(m_hNext);
        }
    }
}

void CTroubleGuideDlg::SetButtons(const CGuidePage& page) noexcept {
    const WORD wFlags = page.wFlags;
    // GUIDE_PAGE_NEXT wins over GUIDE_PAGE_LAST when both are set.
    if (wFlags & GUIDE_PAGE_NEXT) {
        ShowEnabled(m_hNext, true, true);
        ShowEnabled(m_hOK, false, false);
    } else if (wFlags & GUIDE_PAGE_LAST) {
        ShowEnabled(m_hNext, false, false);
        ShowEnabled(m_hOK, true, true);
        if (m_hOK) {
            if (m_hNext) SendMessageW(m_hNext, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            SendMessageW(m_hOK, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            SendMessageW(m_hWnd, DM_SETDEFID, IDOK, 0);
            SetActiveWindow(m_hWnd);
            SetFocus(m_hOK);
        }
    } else {
        // With neither flag set, Next shows but is disabled, and OK stays hidden.
        ShowEnabled(m_hNext, true, false);
        ShowEnabled(m_hOK, false, false);
    }
    // Back is enabled only by its own flag; its visibility is left as it is.
    if (m_hBack) EnableWindow(m_hBack, (wFlags & GUIDE_PAGE_BACK) ? TRUE : FALSE);
    ShowEnabled(m_hSkip, (wFlags & GUIDE_PAGE_SKIP) != 0, (wFlags & GUIDE_PAGE_SKIP) != 0);
}
