// The two cartridge-chip checks. VrexStatusCheck reads one status reply and
// evaluates its LOGO and RC words; VrexIIStatusCheck runs that first and then
// asks the chip itself ("ii") and checks its logo text. Both run as a small
// wait dialog (template 107) or, when no window can be made or none is
// wanted, with their worker calling them back while the caller waits.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

#include "foundation/handles.h"
#include "foundation/refstring.h"
#include "monitor/chipreply.h"
#include "monitor/cmdchannel.h"
#include "monitor/printerstatus.h"
#include "monitor/statuschannel.h"
#include "monitor/statusinfo.h"
#include "statuswindow/dialogbase.h"

// Result codes of both checks.
enum : int {
    VREX_OK = 0,
    VREX_ERR_NONAME = -51,
    VREX_ERR_NOMEMORY = -59,
    VREX_ERR_CHANNEL = -61,
    VREX_ERR_LIBRARY = -62,
    VREX_ERR_STATUS = -63,
    VREX_ERR_NOCOMMAND = -64,
    VREX_ERR_EXCHANGE = -65,
    VREX_ERR_MALFORMED = -66,
    VREX_ERR_WINDOW = -99,
};

inline constexpr UINT LUM_IDD_CHIPWAIT = 107;

class VrexWrDlg {
public:
    // 1 when bit 0 is set in both the LOGO word and the RC flags.
    static int CheckLOGOflagErr(int nLogo, int nRcFlags, int& nOut) noexcept;
};

class VrexStatusCheck : public CModelessDialog {
public:
    explicit VrexStatusCheck(CVuZidBase* pBase = nullptr) noexcept;
    ~VrexStatusCheck() override;

    int DoModal() noexcept override;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;

    // Result code (table in the header of the codes).
    int CheckPrnStatus(LPCWSTR pszPrinter, int nMode) noexcept;
    // The RC and LOGO words of the status; -1 without a valid status.
    int GetRCcode() const noexcept;
    int GetLogoResult() const noexcept;
    int GetRCFlags() const noexcept { return m_nRCCode; }
    int GetLogoError() const noexcept { return m_nLogoError; }
    bool StatusSeen() const noexcept { return m_fStatusSeen; }
    const CPrinterStatus* GetStatus() const noexcept { return m_pStatus.get(); }
    // 0: never make a window (the caller has none either).
    void SetWindowed(bool f) noexcept { m_fWindowed = f; }
    bool IsWindowed() const noexcept { return m_fWindowed; }

private:
    static void Callback(void* pUser, UINT uMsg, WPARAM wParam, LPARAM lParam);
    int Run() noexcept;
    void Start(HWND hWnd) noexcept;
    void OnMessage(UINT uMsg, WPARAM wParam) noexcept;
    void OnResultNBStatus(int nResult) noexcept;
    void End(int nResult) noexcept;

    CVuZidBase* m_pBase;
    CStatusInfo m_info;
    std::unique_ptr<CPrinterStatus> m_pStatus;
    CRefString m_strPrinter;
    int m_nMode = 0;
    std::unique_ptr<CNbStatChannel> m_pChannel;
    int m_nResult = 0;
    bool m_fStatusSeen = false;
    bool m_fReplyHandled = false;
    int m_nRCCode = -1;
    int m_nLogoError = 0;
    bool m_fWindowed = true;
    std::atomic<bool> m_fEnded{false};
    CKernelHandle m_hDone;   // windowless: set when the check has ended
};

class VrexIIStatusCheck : public CModelessDialog {
public:
    explicit VrexIIStatusCheck(LPCWSTR pszInfoFile = nullptr, CVuZidBase* pBase = nullptr) noexcept;
    ~VrexIIStatusCheck() override;

    int DoModal() noexcept override;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;

    int CheckComInkStatus(LPCWSTR pszPrinter, int nMode, int nOption) noexcept;
    int GetLogoError() const noexcept { return m_nLogoError; }
    const VrexIIInfo& GetChipInfo() const noexcept { return m_info; }
    int GetSlotResult(int nSlot) const noexcept { return nSlot >= 0 && nSlot < kSlots ? m_anSlot[nSlot] : 0; }
    int GetRetryCount() const noexcept { return m_nRetry; }
    const VrexStatusCheck& GetStatusCheck() const noexcept { return m_status; }
    void SetWindowed(bool f) noexcept { m_fWindowed = f; }

private:
    static constexpr int kSlots = 4;
    static void Callback(void* pUser, UINT uMsg, WPARAM wParam, LPARAM lParam);
    int Initialize() noexcept;
    int Run() noexcept;
    void Start(HWND hWnd) noexcept;
    bool SendNext(bool fFirstOnly) noexcept;
    void OnNbSendRev(WPARAM wParam, LPARAM lParam) noexcept;
    void CheckLOGOstringErr() noexcept;
    void End(int nResult) noexcept;

    CVuZidBase* m_pBase;
    VrexStatusCheck m_status;
    CRefString m_strInfoFile;
    CRefString m_strPrinter;
    int m_nMode = 0;
    int m_nOption = 0;
    std::unique_ptr<CNbCmdChnl> m_pChannel;
    int m_nResult = 0;
    int m_nState = 0;   // 0 idle, 1 "ii" sent, 2 done
    int m_nRCBits = -1;
    int m_nMask = 0;
    int m_nSlot = -1;
    int m_nLogoError = 0;
    int m_anSlot[kSlots] = {};
    int m_nRetry = 0;
    VrexIIInfo m_info;
    bool m_fWindowed = true;
    std::atomic<bool> m_fEnded{false};
    CKernelHandle m_hDone;   // windowless: set when the check has ended
};

// Test seam (tests only): the pauses of the chip check (800 ms after the
// start, 1500 ms before a retry), 1 = as shipped; 0 skips them.
void VrexCheckSetPausesForTests(int nOn) noexcept;
