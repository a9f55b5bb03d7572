// The cartridge information dialog (template 106): what the chip of the
// printer's cartridge reports (production date, cartridge name, colour name,
// brand text), asked with "ii" over a command channel of its own.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "foundation/refstring.h"
#include "monitor/chipreply.h"
#include "monitor/cmdchannel.h"
#include "statuswindow/dialogbase.h"
#include "statuswindow/dlgitem.h"

enum : int {
    IDD_INKINFO = 106,
    IDC_INKINFO_DATE = 30615,
    IDC_INKINFO_CARTRIDGE = 30616,
    IDC_INKINFO_COLOR = 30618,
    IDC_INKINFO_BRAND = 30619,
    IDS_INKINFO_UNKNOWN = 30690,   // shown in a field that stays empty
    IDS_INKINFO_DATE = 30691,      // format of (year % 100, month % 100)
    IDS_INKINFO_BRAND = 30692,     // shown in place of the maker's own brand text
    IDS_INKINFO_MARK = 30696,      // stands for a decoded 0x40 in a cartridge text
    IDS_INKINFO_COLOR = 30800,     // + n: colour name of the n-th known cartridge
};
// The colour names own 30800-30899: the search reads at most this many
// "COLOR%02d" keys, so 30800 + n (n the match, or the keys read) stays there.
inline constexpr int LUM_INKINFO_MAX_KEYS = 99;

// A known cartridge of the model profile's "VREX" section.
struct VrexInfoData {
    uint16_t wIC1 = 0;
    uint16_t wIC2 = 0;
    CRefString strCartridge;
};

class CInkInfoDlg : public CModalDialog {
public:
    // pBase: the communication wrapper to use (null: the process-wide one).
    explicit CInkInfoDlg(CVuZidBase* pBase = nullptr) noexcept;
    ~CInkInfoDlg() override;

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;
    void AttachControls(HWND hWnd) noexcept override;
    // Runs the dialog for the printer; its result (IDCANCEL in practice).
    virtual INT_PTR DoModal(LPCWSTR pszInfoFile, LPCWSTR pszPrinter) noexcept;
    virtual INT_PTR OnInitDialog() noexcept;

    bool IsRunning() const noexcept { return m_fRunning != 0; }
    int GetRequestState() const noexcept { return m_nRequestState; }
    const VrexIIInfo& GetChipInfo() const noexcept { return m_info; }

    // 1 with the record filled, 0 when the key is missing or empty.
    static int GetInfoFileVREXData(LPCWSTR pszInfoFile, LPCWSTR pszKey, VrexInfoData& data) noexcept;
    // The index of the first "COLOR%02d" key whose codes match (its text
    // out), else the number of keys read; never above LUM_INKINFO_MAX_KEYS.
    static int FindKnownCartridge(LPCWSTR pszInfoFile, uint16_t wIC1, uint16_t wIC2, CRefString& strText) noexcept;

private:
    using CModalDialog::DoModal;
    int OnNbSendRev(WPARAM wParam, LPARAM lParam) noexcept;
    void ShowInkInfo(bool fSuccess) noexcept;
    void CloseCommandChannel() noexcept;
    bool StartExchange(int& nOpen) noexcept;

    CVuZidBase* m_pBase;
    CRefString m_strInfoFile;
    CRefString m_strPrinter;
    std::unique_ptr<CNbCmdChnl> m_pChannel;
    int m_fRunning = 0;
    int m_nRequestState = 0;   // 0 none, 1 "ii" sent, 2 reply taken
    int m_nParsed = 0;         // the parser's verdict on the reply taken
    VrexIIInfo m_info;
    CDlgItem m_date, m_cartridge, m_color, m_brand;
};

// 1 with the text of the hexadecimal pairs (0x40 becomes string 30696), cut
// at 259 characters; 0 for an odd count (the output is then empty).
int DecodeHexText(LPCWSTR pszText, int cchText, LPWSTR pszOut /* 260 */) noexcept;

// The status window's cartridge-information button: runs the dialog modally
// over hOwner with the model profile and the printer, unless it runs already
// (then 0 and nothing happens). Otherwise the dialog's result.
INT_PTR OpenInkInfoDialog(CInkInfoDlg& dlg, HWND hOwner, LPCWSTR pszInfoFile, LPCWSTR pszPrinter) noexcept;
