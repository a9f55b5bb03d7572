// The wait dialog of the printer-sharing switch and the two ways it switches:
// the agent-control library, or the communication set-up program.
#include "dialogs/waitdlg.h"

#include <cstdint>
#include <cwchar>
#include <vector>

#include "dialogs/sharedagent.h"
#include "foundation/libraryload.h"
#include "foundation/refstring.h"
#include "foundation/tracelog.h"
#include "monitor/launchtext.h"

namespace {

// Machine key whose InstallDir value names the folder of the set-up program.
constexpr wchar_t kVuZidInfoKey[] = L"Software\\NORVA\\VUZIDInfo";
constexpr wchar_t kSetupProgram[] = L"nbapiset.exe";
// Bounds in UTF-16 units; the program path and the finished command line are each checked against
// them after being built.
constexpr size_t kMaxPathUnits = 259;
constexpr size_t kMaxCommandUnits = 259;

bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }

// "InstallDir" of the communication library's machine key, read within its
// bound; empty when missing, of another type or too long.
std::wstring SetupFolder() {
    CRegKey h;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVuZidInfoKey, 0, KEY_READ, h.Put()) != ERROR_SUCCESS) return {};
    // The buffer is one unit longer than the byte count offered, so the null written below stays
    // in range even for a full 259-unit value with no null of its own.
    wchar_t sz[kMaxPathUnits + 1] = {};
    DWORD dwType = 0, cb = kMaxPathUnits * sizeof(wchar_t);
    if (RegQueryValueExW(h.Get(), L"InstallDir", nullptr, &dwType, reinterpret_cast<BYTE*>(sz), &cb) !=
        ERROR_SUCCESS)
        return {};
    // Only string types are accepted; a REG_EXPAND_SZ value is used as stored, without expansion.
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) return {};
    // Registry strings need not end with a null, so the text is cut at the returned byte count.
    sz[cb / sizeof(wchar_t)] = L'\0';
    return sz;
}

}  // namespace

bool FormatSetupCommandLine(const std::wstring& sProgram, HWND hWnd, bool fOn, std::wstring& sOut) {
    // The output is cleared first, so every false return leaves it empty.
    sOut.clear();
    std::wstring sQuoted;
    if (!QuoteProgramPath(sProgram, sQuoted)) return false;
    // The set-up program posts back to a window handle, whose value fits in
    // 32 bits on every platform.
    const unsigned uWnd = static_cast<unsigned>(reinterpret_cast<uintptr_t>(hWnd));
    wchar_t szTail[96] = {};
    // The count of 95 in a zeroed 96-unit buffer keeps the last unit null. The agent text brings
    // its own leading space, so two spaces come before /Agt. Handle and message are written in
    // hex.
    _snwprintf(szTail, 95, L" /Act=Ch /NBP=A:NC /Ret=WM:%x;%x %s", uWnd, static_cast<unsigned>(WM_NBAPISETUP),
               fOn ? L" /Agt=On" : L" /Agt=Off");
    std::wstring s = sQuoted + szTail;
    // Checked after quoting, since the quotes add to the length.
    if (s.size() > kMaxCommandUnits) return false;
    sOut = std::move(s);
    return true;
}

CWaitDlg::CWaitDlg(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszResource, HWND hOwner) noexcept
    : m_hOwner(hOwner) {
    // The constructor is noexcept, so a failed string assignment is swallowed; binding then uses
    // whatever the strings hold.
    try {
        m_sDriver = pszDriver ? pszDriver : L"";
        m_sPrinter = pszPrinter ? pszPrinter : L"";
    } catch (...) {
    }
    // Without a resource library Switch returns m_nResult (0) at once and never switches.
    if (!IsNoText(pszResource)) m_hResource.Reset(LumLoadLibrary(pszResource));
    m_agent.Bind(m_sDriver.c_str(), m_sPrinter.c_str());
}

CWaitDlg::~CWaitDlg() = default;   // the agent control waits for its worker first, then the library goes

int CWaitDlg::Switch(int nMode) noexcept {
    if (!m_hResource) return m_nResult;
    m_nMode = nMode;
    // With the template, the dialog's start timer runs the switch. Without it the switch runs at
    // once with no window, so m_hWnd is null and no reply message is asked for.
    if (FindResourceW(m_hResource.Get(), MAKEINTRESOURCEW(kTemplate), MAKEINTRESOURCEW(5) /* RT_DIALOG */)) {
        DialogBoxParamW(m_hResource.Get(), MAKEINTRESOURCEW(kTemplate), m_hOwner, DialogProc,
                        reinterpret_cast<LPARAM>(this));
    } else {
        m_nResult = SetSAgentEx(nMode);
    }
    return m_nResult;
}

int CWaitDlg::SetSAgentEx(int nMode) noexcept {
    CTraceLog log(L"CWaitDlg::SetSAgentEx");
    log.Print(L"mode = %d\n", nMode);
    if (m_agent.IsBound()) {
        // Mode 0 uninstalls, 1 installs and starts, any other value only installs.
        const int nCommand = nMode == 0 ? CSAgentControl::kUninstall
                           : nMode == 1 ? CSAgentControl::kInstallAndStart
                                        : CSAgentControl::kInstall;
        // The agent reports by WM_AGENTCONTROL only when a dialog window exists; Run returning 0
        // becomes 1.
        const int r = m_agent.Run(nCommand, m_hWnd, m_hWnd ? WM_AGENTCONTROL : 0);
        return r == 0 ? 1 : 0;
    }
    // The set-up program handles only modes 0 and 1; any other mode gives 0 on this path.
    if (nMode == 1) return RunSetupProgram(1);
    if (nMode == 0) return RunSetupProgram(0);
    return 0;
}

int CWaitDlg::RunSetupProgram(int fOn) noexcept {
    CTraceLog log(L"CWaitDlg::RunSetupProgram");
    try {
        std::wstring sProgram = SetupFolder();
        if (sProgram.empty()) return 0;
        if (sProgram.back() != L'\\') sProgram += L'\\';
        sProgram += kSetupProgram;
        if (sProgram.size() > kMaxPathUnits) return 0;
        std::wstring sCmd;
        if (!FormatSetupCommandLine(sProgram, m_hWnd, fOn != 0, sCmd)) return 0;
        log.Print(L"%s\n", sCmd.c_str());
        // CreateProcessW may write into its command line, so it gets a writable, null-terminated
        // copy.
        std::vector<wchar_t> cmd(sCmd.begin(), sCmd.end());
        cmd.push_back(L'\0');
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            log.Print(L"CreateProcess failed %lu\n", GetLastError());
            return 0;
        }
        // The program is not waited for; its reply, the WM_NBAPISETUP named on its command line,
        // closes the dialog.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return 1;
    } catch (...) {
        return 0;
    }
}

void CWaitDlg::KillDialogTimer() noexcept {
    // Does nothing without a timer or window; clearing the id makes repeated calls harmless.
    if (!m_uTimer || !m_hWnd) return;
    KillTimer(m_hWnd, m_uTimer);
    m_uTimer = 0;
}

BOOL CWaitDlg::OnInitDialog() noexcept {
    if (HMENU hMenu = GetSystemMenu(m_hWnd, FALSE)) {
        EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
        EnableMenuItem(hMenu, SC_MOVE, MF_BYCOMMAND | MF_GRAYED);
    }
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    CRefString s;
    if (s.LoadString(kCaptionString, m_hResource.Get())) SetWindowTextW(m_hWnd, s);
    if (s.LoadString(kTextString, m_hResource.Get())) SetDlgItemTextW(m_hWnd, kTextId, s);
    // The pending flag lets only the first start tick run the switch.
    m_fPending = 1;
    // The switch runs from the dialog's message loop about 100 ms later, not inside WM_INITDIALOG.
    m_uTimer = SetTimer(m_hWnd, kStartTimer, kStartDelayMs, nullptr);
    return TRUE;
}

INT_PTR CWaitDlg::OnMessage(UINT uMsg, WPARAM wParam, LPARAM) noexcept {
    switch (uMsg) {
    case WM_TIMER:
        if (wParam == kStartTimer) {
            KillDialogTimer();
            if (!m_fPending) return TRUE;
            m_fPending = 0;
            m_nResult = SetSAgentEx(m_nMode);
            // A started switch gets the ten-second limit timer; a failed one closes the dialog at
            // once.
            if (m_nResult) m_uTimer = SetTimer(m_hWnd, kLimitTimer, kLimitMs, nullptr);
            else PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        } else if (wParam == kLimitTimer) {
            KillDialogTimer();
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        }
        return TRUE;
    // Either switch path's reply ends the wait early, before the limit.
    case WM_NBAPISETUP:
    case WM_AGENTCONTROL:
        KillDialogTimer();
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    case WM_CLOSE:
        // Switch ignores the dialog's return value and reports m_nResult.
        EndDialog(m_hWnd, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        KillDialogTimer();
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK CWaitDlg::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        auto* pDlg = reinterpret_cast<CWaitDlg*>(lParam);
        // A dialog made without our creation parameter has no object to serve.
        if (!pDlg) return FALSE;
        pDlg->m_hWnd = hWnd;
        // The object pointer stored here is how all later messages find their object.
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        return pDlg->OnInitDialog();
    }
    auto* pDlg = reinterpret_cast<CWaitDlg*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no pointer and get the default handling.
    if (!pDlg) return FALSE;
    const INT_PTR r = pDlg->OnMessage(uMsg, wParam, lParam);
    // Cleared after the window is gone, so later timer or switch calls see no window.
    if (uMsg == WM_NCDESTROY) pDlg->m_hWnd = nullptr;
    return r;
}
