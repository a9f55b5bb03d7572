/*
 * Shows in a modal dialog what a printer cartridge's chip reports. DoModal resets the state and
 * runs the dialog. On WM_INITDIALOG the four fields are cleared, and StartExchange opens a command
 * channel (network or local) and sends the "ii" request with m_nRequestState at 1. OnNbSendRev
 * takes the matching WM_NBSENDREV once, moves the state to 2 and parses the reply into m_info.
 * ShowInkInfo then fills the fields, looking the chip's two codes up among the profile's
 * hexadecimal "COLOR%02d" keys. Cancel, close and the end of DoModal all go through
 * CloseCommandChannel, which puts the state back to 0.
 */
#include "dialogs/inkinfo.h"

#include <cwchar>
#include <new>
#include <string>

#include "foundation/loadedformat.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"
#include "monitor/windowmsgs.h"

namespace {

// A pair of characters as wcstoul with base 16 reads it: the leading hex
// digits, 0 when there are none.
unsigned HexPair(wchar_t c1, wchar_t c2) noexcept {
    // Maps one hex digit of either case to 0-15, and anything else to -1.
    auto digit = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9') return c - L'0';
        if (c >= L'a' && c <= L'f') return c - L'a' + 10;
        if (c >= L'A' && c <= L'F') return c - L'A' + 10;
        return -1;
    };
    const int d1 = digit(c1);
    // With no leading digit the pair is 0, whatever follows; with one digit only, that digit
    // alone: "4Z" gives 4, "41" gives 0x41.
    if (d1 < 0) return 0;
    const int d2 = digit(c2);
    return d2 < 0 ? unsigned(d1) : unsigned(d1 * 16 + d2);
}

// The chip's logo bytes as text: one character per byte.
CRefString LogoText(const std::string& strLogo) {
    std::wstring s;
    // Each byte is widened to a wchar_t of the same value (0-255), with no code-page conversion.
    for (unsigned char c : strLogo) s.push_back(wchar_t(c));
    return CRefString(s.c_str());
}

}  // namespace

int DecodeHexText(LPCWSTR pszText, int cchText, LPWSTR pszOut) noexcept {
    if (!pszOut) return 0;
    // The output is made empty before any check, so every failing call still leaves a terminated
    // string.
    pszOut[0] = L'\0';
    if (!pszText || cchText < 0 || cchText % 2 != 0) return 0;
    CRefString strMark;
    // Loaded once per call; it is inserted wherever a pair decodes to 0x40.
    strMark.LoadString(IDS_INKINFO_MARK);
    int nOut = 0;
    auto append = [&](wchar_t c) {
        // Keeps at most MAX_PATH - 1 characters, so the terminator written after the loop always
        // fits the 260-character buffer; characters past the cap are dropped silently.
        if (nOut < MAX_PATH - 1) pszOut[nOut++] = c;
    };
    // The count is even here, so each step consumes one full pair; an empty text decodes to an
    // empty string and still returns 1.
    for (int i = 0; i + 1 < cchText; i += 2) {
        const unsigned v = HexPair(pszText[i], pszText[i + 1]);
        if (v == 0x40) {
            // The mark is copied character by character through append, so it is cut by the same
            // cap: "4140" gives 'A' followed by the whole mark.
            for (LPCWSTR p = strMark.GetString(); p && *p; ++p) append(*p);
        } else {
            append(wchar_t(v));
        }
    }
    pszOut[nOut] = L'\0';
    return 1;
}

// ------------------------------------------------------------ dialog

CInkInfoDlg::CInkInfoDlg(CVuZidBase* pBase) noexcept : CModalDialog(nullptr, IDD_INKINFO), m_pBase(pBase) {}

CInkInfoDlg::~CInkInfoDlg() { CloseCommandChannel(); }

INT_PTR CInkInfoDlg::DoModal(LPCWSTR pszInfoFile, LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CInkInfoDlg::DoModal");
    // Null arguments become empty strings, so later uses never see null.
    m_strInfoFile = pszInfoFile ? pszInfoFile : L"";
    m_strPrinter = pszPrinter ? pszPrinter : L"";
    // Drops any channel left from an earlier run before the state is reset, so a late reply from
    // it is not taken as this run's answer.
    CloseCommandChannel();
    m_nRequestState = 0;
    m_nParsed = 0;
    m_info.Reset();
    // OpenInkInfoDialog reads this flag to refuse a second run while this one is modal.
    m_fRunning = 1;
    const INT_PTR n = CModalDialog::DoModal();
    // A dialog that could not be made leaves nothing open behind it.
    CloseCommandChannel();
    m_fRunning = 0;
    return n;
}

void CInkInfoDlg::AttachControls(HWND hWnd) noexcept {
    m_date.m_hWnd = GetDlgItem(hWnd, IDC_INKINFO_DATE);
    m_cartridge.m_hWnd = GetDlgItem(hWnd, IDC_INKINFO_CARTRIDGE);
    m_color.m_hWnd = GetDlgItem(hWnd, IDC_INKINFO_COLOR);
    m_brand.m_hWnd = GetDlgItem(hWnd, IDC_INKINFO_BRAND);
}

INT_PTR CInkInfoDlg::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        // Only Cancel is handled; every other command falls through to the default processing by
        // returning 0.
        if (LOWORD(wParam) != IDCANCEL) return 0;
        // The channel is stopped before the window goes away, so its thread no longer has the
        // dialog as a target.
        CloseCommandChannel();
        EndDialog(hWnd, IDCANCEL);
        return 1;
    case WM_CLOSE:
        CloseCommandChannel();
        EndDialog(hWnd, IDCANCEL);
        return 1;
    case WM_NBSENDREV:
        // The return value of OnNbSendRev is ignored: the message counts as handled either way.
        OnNbSendRev(wParam, lParam);
        return 1;
    default:
        return 0;
    }
}

bool CInkInfoDlg::StartExchange(int& nOpen) noexcept {
    CTraceLog log(L"CInkInfoDlg::StartExchange");
    // nothrow: a failed allocation gives null and the exchange reports failure instead of throwing
    // out of a noexcept method.
    m_pChannel.reset(new (std::nothrow) CNbCmdChnl(VUZID_NAME_PRINTER, m_strPrinter, VUZID_CHANNEL_NETWORK, m_pBase));
    if (!m_pChannel) return false;
    log.Print(L"Ok : 1\n");
    if (!m_pChannel->IsEnabled()) return false;
    log.Print(L"Ok : 2\n");
    auto send = [&]() {
        // The blocking thread is bound to this dialog's window before anything is sent.
        if (m_pChannel->StartBlockingThread(m_hWnd, nullptr, nullptr) != 1) return false;
        // Set before queueing: the reply is for the request in flight.
        m_nRequestState = 1;
        if (m_pChannel->SendIICmd()) return true;
        // Going back to 0 on a failed send makes OnNbSendRev ignore any later message for this
        // channel.
        m_nRequestState = 0;
        return false;
    };
    // The network path opens the channel and checks the print server; the local path first selects
    // local command mode. Both end in the same send.
    if (m_pChannel->IsChannel4()) {
        log.Print(L"Net Ok : 1\n");
        // nOpen is handed back so OnInitDialog can log the open result when the exchange fails.
        nOpen = m_pChannel->OpenChannel();
        log.Print(L"Channel Open : iRet=%d\n", nOpen);
        if (nOpen > 0) {
            log.Print(L"Net Ok : 2\n");
            if (m_pChannel->CheckPrintServer() == 1) {
                log.Print(L"Net Ok : 3\n");
                if (send()) return true;
            }
        }
        log.Print(L"Error : Channel Open : iRet=%d\n", nOpen);
        return false;
    }
    if (m_pChannel->SelectChannel(VUZID_CHANNEL_LOCAL, VUZID_MODE_COMMAND) != 1) return false;
    log.Print(L"Local Ok : 1\n");
    nOpen = m_pChannel->OpenChannel();
    log.Print(L"Channel Open : iRet=%d\n", nOpen);
    if (nOpen <= 0) return false;
    log.Print(L"Local Ok : 2\n");
    return send();
}

INT_PTR CInkInfoDlg::OnInitDialog() noexcept {
    CTraceLog log(L"CInkInfoDlg::OnInitDialog");
    for (CDlgItem* p : {&m_date, &m_cartridge, &m_color, &m_brand}) {
        // AttachControls may leave a handle null when the template lacks that control; every field
        // access checks it.
        if (!p->m_hWnd) continue;
        SetWindowTextW(p->m_hWnd, L"");
        ShowWindow(p->m_hWnd, SW_SHOW);
    }
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    int nOpen = 0;
    if (StartExchange(nOpen)) return 1;
    log.Print(L"Error : Chanel Open : iRet=%d\n", nOpen);
    // Without a channel or a sent request no reply will come, so every field shows the "unknown"
    // text at once.
    ShowInkInfo(false);
    // Returning 1 from WM_INITDIALOG lets the system set the default focus.
    return 1;
}

int CInkInfoDlg::OnNbSendRev(WPARAM wParam, LPARAM lParam) noexcept {
    CTraceLog log(L"CInkInfoDlg::OnNbSendRev");
    // Ignores messages after the reply was taken (state 2) or after the channel was closed (state
    // 0).
    if (!m_pChannel || m_nRequestState != 1) return 0;
    const int nResult = int(lParam);
    // A negative handle compares as 0: with handle -1, wParam 0 counts as ours.
    const int nHandle = m_pChannel->GetChannelHandle() < 0 ? 0 : m_pChannel->GetChannelHandle();
    // A failed exchange comes with handle 0: it is still the answer to our
    // request, and without it the fields would stay blank for good.
    const bool fOurs = int(wParam) == nHandle || (wParam == 0 && nResult < 0);
    if (!fOurs) return 0;
    // Set before the data is read, so a second message for the same handle is ignored.
    m_nRequestState = 2;
    SendRevData rec;
    m_pChannel->GetSendRevData(rec);
    // The record is deleted right after being copied, so the channel does not hand the same reply
    // out again.
    m_pChannel->DeleteSendRevData();
    const size_t cbReply = rec.reply.size();
    rec.reply.push_back(0);   // text for the log only; the parser gets the received length
    log.Print(L"VREX reply : %S\n", cbReply ? reinterpret_cast<const char*>(rec.reply.data()) : "NULL");
    log.Print(L"VREX reply length : %d\n", nResult);
    // The parser reads no further than what was received, whatever length came with it.
    const size_t cb = nResult > 0 && size_t(nResult) < cbReply ? size_t(nResult) : cbReply;
    // A non-positive result or an empty reply gives -1 without calling the parser, so ShowInkInfo
    // shows "unknown" everywhere.
    m_nParsed = nResult > 0 && cb ? ParseIIReply(rec.reply.data(), cb, m_info, 0) : -1;
    ShowInkInfo(m_nParsed > 0);
    return 1;
}

void CInkInfoDlg::ShowInkInfo(bool fSuccess) noexcept {
    CTraceLog log(L"CInkInfoDlg::ShowInkInfo");
    CRefString strUnknown;
    strUnknown.LoadString(IDS_INKINFO_UNKNOWN);
    if (!fSuccess) {
        for (CDlgItem* p : {&m_date, &m_cartridge, &m_color, &m_brand})
            if (p->m_hWnd) SetWindowTextW(p->m_hWnd, strUnknown);
        return;
    }
    // Guards a success call that is not backed by a parsed reply; the fields then keep their
    // current text.
    if (m_nRequestState != 2 || m_nParsed <= 0) return;

    CRefString strCartridge;
    // n is the matching key's index, or the number of keys read when none matched; never above 99.
    // In either case it picks the colour string, so an unmatched chip still gets a colour name.
    const int n = FindKnownCartridge(m_strInfoFile, m_info.wIC1, m_info.wIC2, strCartridge);
    if (m_cartridge.m_hWnd) SetWindowTextW(m_cartridge.m_hWnd, strCartridge);
    CRefString strColor;
    strColor.LoadString(UINT(IDS_INKINFO_COLOR + n));
    if (m_color.m_hWnd) SetWindowTextW(m_color.m_hWnd, strColor);

    // 0xFF in the year means no date; the field stays empty and becomes "unknown" in the last
    // loop.
    if (m_info.byYear != 0xFF && m_date.m_hWnd) {
        CRefString strFormat, strDate;
        strFormat.LoadString(UINT(IDS_INKINFO_DATE));
        // A text that does not fit the year and month leaves the field empty:
        // it then shows the "unknown" text below.
        FormatLoadedText(strDate, strFormat, int(m_info.byYear % 100), int(m_info.byMonth % 100));
        SetWindowTextW(m_date.m_hWnd, strDate);
    }

    CRefString strBrand = LogoText(m_info.strLogo);
    if (IsChipBrandText(m_info.strLogo)) {
        CRefString strOwn;
        // When the replacement string cannot be loaded, the chip's own logo text stays.
        if (strOwn.LoadString(IDS_INKINFO_BRAND)) strBrand = strOwn;
    }
    if (m_brand.m_hWnd) SetWindowTextW(m_brand.m_hWnd, strBrand);

    // Runs after every field is set, so any field left empty, by a missing match, date or logo,
    // shows "unknown".
    for (CDlgItem* p : {&m_cartridge, &m_color, &m_date, &m_brand})
        if (p->m_hWnd && p->GetText().IsEmpty()) SetWindowTextW(p->m_hWnd, strUnknown);
}

int CInkInfoDlg::GetInfoFileVREXData(LPCWSTR pszInfoFile, LPCWSTR pszKey, VrexInfoData& data) noexcept {
    CTraceLog log(L"CInkInfoDlg::GetInfoFileVREXData");
    log.Print(L"KeyName : %s\n", pszKey ? pszKey : L"");
    // Cleared first, so every failing return leaves a zeroed record.
    data = VrexInfoData();
    if (!pszInfoFile || !*pszInfoFile || !pszKey) return 0;
    wchar_t szValue[MAX_PATH] = {};
    const DWORD cch = GetPrivateProfileStringW(L"VREX", pszKey, L"", szValue, MAX_PATH, pszInfoFile);
    if (cch == 0 || !szValue[0]) return 0;
    wchar_t szText[MAX_PATH] = {};
    // An odd-length value decodes to an empty text; the key then still counts as found, with both
    // codes 0 and no cartridge text.
    DecodeHexText(szValue, int(cch), szText);
    // IC1 "," IC2 "," cartridge text, up to a further comma.
    std::wstring s(szText);
    const size_t c1 = s.find(L',');
    const size_t c2 = c1 == std::wstring::npos ? std::wstring::npos : s.find(L',', c1 + 1);
    const std::wstring sIC1 = s.substr(0, c1);
    // For "258,772,Black Cartridge,unused": c1 is 3 and c2 is 7, so IC1 is "258", IC2 is the 3
    // characters from 4, "772", and the cartridge text starts at 8.
    const std::wstring sIC2 = c1 == std::wstring::npos ? L"" : s.substr(c1 + 1, c2 == std::wstring::npos ? c2 : c2 - c1 - 1);
    std::wstring sCartridge = c2 == std::wstring::npos ? L"" : s.substr(c2 + 1);
    sCartridge = sCartridge.substr(0, sCartridge.find(L','));
    // _wtoi gives 0 for text without digits; larger values wrap into 16 bits, so 70000 becomes
    // 4464.
    data.wIC1 = uint16_t(_wtoi(sIC1.c_str()));
    data.wIC2 = uint16_t(_wtoi(sIC2.c_str()));
    data.strCartridge = sCartridge.c_str();
    log.Print(L"IC1 : %s\n", sIC1.c_str());
    log.Print(L"IC2 : %s\n", sIC2.c_str());
    log.Print(L"cartridge : %s\n", sCartridge.c_str());
    return 1;
}

int CInkInfoDlg::FindKnownCartridge(LPCWSTR pszInfoFile, uint16_t wIC1, uint16_t wIC2, CRefString& strText) noexcept {
    strText.Clear();
    int n = 0;
    // The bound keeps IDS_INKINFO_COLOR + n within the colour strings, however many keys the
    // profile has.
    for (; n < LUM_INKINFO_MAX_KEYS; ++n) {
        wchar_t szKey[16];
        _snwprintf(szKey, 16, L"COLOR%02d", n);
        szKey[15] = L'\0';
        VrexInfoData data;
        // The first missing or empty key ends the search, so keys after a gap are never read.
        if (!GetInfoFileVREXData(pszInfoFile, szKey, data)) break;
        if (data.wIC1 == wIC1 && data.wIC2 == wIC2) {
            strText = data.strCartridge;
            break;
        }
    }
    return n;
}

void CInkInfoDlg::CloseCommandChannel() noexcept {
    if (m_pChannel) {
        // The blocking thread is ended before the channel is closed and freed.
        m_pChannel->EndBlockingThread(1);
        m_pChannel->CloseChannel();
        m_pChannel.reset();
    }
    // Cleared even without a channel, so a reply arriving later is never taken.
    m_nRequestState = 0;
}

INT_PTR OpenInkInfoDialog(CInkInfoDlg& dlg, HWND hOwner, LPCWSTR pszInfoFile, LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"OpenInkInfoDialog");
    // A second call while the dialog is modal returns 0 and leaves the running dialog untouched.
    if (dlg.IsRunning()) return 0;
    dlg.m_hOwner = hOwner;
    return dlg.DoModal(pszInfoFile, pszPrinter);
}
