/*
 * Runs the chip check behind a wait dialog and keeps, per printer, the date of the last accepted
 * warning in the registry. DoModal checks its inputs, and Initialize fixes today's date from the
 * system or from a debug value. WM_INITDIALOG then runs the whole decision synchronously in
 * OnInitDialog: a status check, an optional country-based path and, when needed, a chip check.
 * DispErrorAndSendEXCmd finishes the check, showing the warning when the logo result is 1 and
 * ending the dialog with kGoOn, kCancelled or kDropped. The stored date, found under the key from
 * VrexTargetKey, feeds IsCheckDue on the country path.
 */
#include "dialogs/vrexwait.h"

#include <cwchar>
#include <string>

#include "dialogs/chipwarning.h"
#include "dialogs/vrexcheck.h"
#include "foundation/handles.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"
#include "monitor/progressmeter.h"
#include "monitor/regsetup.h"

namespace {

// Dialog end codes, which DoModal passes back to its caller.
constexpr int kGoOn = IDOK;
constexpr int kCancelled = IDCANCEL;
constexpr int kDropped = LUM_WARNING_DROPPED;

// A short text value; empty when missing, not text or too long for a date.
std::wstring ReadShortText(HKEY hRoot, LPCWSTR pszKey, LPCWSTR pszValue) {
    CRegKey hKey;
    if (RegOpenKeyExW(hRoot, pszKey, 0, KEY_QUERY_VALUE, hKey.Put()) != ERROR_SUCCESS) return std::wstring();
    wchar_t sz[64] = {};
    // One character is kept free so the terminator written below always fits, even when the stored
    // string has none: 64 units give cb 126 bytes, and a 63-character value ends at index 63.
    DWORD dwType = 0, cb = sizeof(sz) - sizeof(wchar_t);   // room kept for the terminator
    if (RegQueryValueExW(hKey.Get(), pszValue, nullptr, &dwType, reinterpret_cast<BYTE*>(sz), &cb) != ERROR_SUCCESS)
        return std::wstring();
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ) return std::wstring();
    // cb / sizeof(wchar_t) is the index just past the returned data.
    sz[cb / sizeof(wchar_t)] = L'\0';
    return sz;
}

// Keeps year, month and day only; the time of day is not part of a chip date.
ChipDate DateOf(const SYSTEMTIME& st) noexcept { return ChipDate{st.wYear, st.wMonth, st.wDay}; }

}  // namespace

// Empty for a null or empty name. A case-insensitive match with the printer in BaseInfo reuses its
// stored key; otherwise GetTargetPrnKey must return 0, and any other result gives an empty key.
CRefString VrexTargetKey(LPCWSTR pszPrinter) {
    if (!pszPrinter || !*pszPrinter) return CRefString();
    // The store knows the printer's key already when it holds this printer
    // (a network printer's key is named by its port).
    const CBaseInfo& info = BaseInfo();
    if (!info.CurrentUserKey.IsEmpty() && !info.PrinterName.IsEmpty() && _wcsicmp(info.PrinterName, pszPrinter) == 0)
        return info.CurrentUserKey;
    wchar_t szPath[kTargetPathUnits] = {};
    if (GetTargetPrnKey(pszPrinter, FALSE, szPath, kTargetPathUnits) != 0) return CRefString();
    return CRefString(szPath);
}

std::optional<ChipDate> ReadVrexLastCheck(LPCWSTR pszPrinter) noexcept {
    // Any failure, including an exception while building the key or the text, reads as no stored
    // date.
    try {
        const CRefString strKey = VrexTargetKey(pszPrinter);
        if (strKey.IsEmpty()) return std::nullopt;
        ChipDate d;
        if (!ParseChipDate(ReadShortText(HKEY_CURRENT_USER, strKey, LUM_VREX_LASTCHECK), d)) return std::nullopt;
        return d;
    } catch (...) {
        return std::nullopt;
    }
}

bool WriteVrexLastCheck(LPCWSTR pszPrinter, const SYSTEMTIME& st) noexcept {
    try {
        const CRefString strKey = VrexTargetKey(pszPrinter);
        if (strKey.IsEmpty()) return false;
        CRegKey hKey;
        // The key must already exist, since RegOpenKeyExW does not create it; a missing key makes
        // the write fail.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, strKey, 0, KEY_ALL_ACCESS, hKey.Put()) != ERROR_SUCCESS) return false;
        const std::wstring s = FormatChipDate(DateOf(st));
        // The byte count includes the terminator.
        return RegSetValueExW(hKey.Get(), LUM_VREX_LASTCHECK, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                              DWORD((s.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

// ------------------------------------------------------------ dialog

CVrexWaitDialog::CVrexWaitDialog(CVuZidBase* pBase) noexcept
    : CModelessDialog(nullptr, LUM_IDD_CHIPWAIT), m_pBase(pBase) {}

int CVrexWaitDialog::DoModal(LPCWSTR pszPrinter, LPCWSTR pszInfoFile, CProgressMeter* pMeter) noexcept {
    CTraceLog log(L"CVrexWaitDialog::DoModal");
    log.Print(L"csPrinterName = %s, csInfoFileName = %s\n", pszPrinter ? pszPrinter : L"",
              pszInfoFile ? pszInfoFile : L"");
    // Without a meter no window is made, and the call ends as dropped.
    if (!pMeter) return kDropped;
    m_pMeter = pMeter;
    m_strPrinter = pszPrinter ? pszPrinter : L"";
    m_strInfoFile = pszInfoFile ? pszInfoFile : L"";
    if (Initialize() != 0) return kDropped;
    const int n = CModelessDialog::DoModal();
    // A window that cannot be created also reads as dropped.
    return n == -1 ? kDropped : n;
}

int CVrexWaitDialog::Initialize() noexcept {
    CTraceLog log(L"CVrexWaitDialog::Initialize");
    if (m_strPrinter.IsEmpty()) return -1;
    // GetSystemTime gives the UTC date.
    GetSystemTime(&m_today);
    try {
        ChipDate d;
        // A debug date stored under HKEY_LOCAL_MACHINE replaces today; only year, month and day
        // are set, and the other fields are zeroed.
        if (ParseChipDate(ReadShortText(HKEY_LOCAL_MACHINE, LUM_VREX_DEBUG_KEY, LUM_VREX_DEBUG_DATE), d)) {
            m_today = SYSTEMTIME{};
            m_today.wYear = WORD(d.nYear);
            m_today.wMonth = WORD(d.nMonth);
            m_today.wDay = WORD(d.nDay);
        }
    } catch (...) {
        // No room to read the debug date: today stays the system's.
    }
    log.Print(L"Year = %d, Month = %d, Day = %d\n", int(m_today.wYear), int(m_today.wMonth), int(m_today.wDay));
    return 0;
}

INT_PTR CVrexWaitDialog::WindowProc(HWND, UINT uMsg, WPARAM, LPARAM) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog();
        return 1;
    case WM_CLOSE:
        EndWait(kDropped);
        return 1;
    default:
        return 0;
    }
}

void CVrexWaitDialog::EndWait(int nCode) noexcept {
    // Marks the wait ended even when no window exists yet, so a later DispErrorAndSendEXCmd drops
    // instead of showing a warning.
    m_fEnded = 1;
    if (m_hWnd && !IsEnding()) EndModeless(nCode);
}

int CVrexWaitDialog::IsCheckDue(int nCheckType, int nRC) const noexcept {
    // Passes the stored last-check date, or nullopt when none can be read, with today's date to
    // the free IsCheckDue.
    return ::IsCheckDue(nCheckType, nRC, ReadVrexLastCheck(m_strPrinter), DateOf(m_today));
}

bool CVrexWaitDialog::RunChipCheck(int nMode, int& nLogoValue) noexcept {
    // Uses a new chip check with option 0, so in RC mode a missing RC word is fatal there. Any
    // nonzero code ends the dialog, and false tells the caller to return at once.
    VrexIIStatusCheck chip(m_strInfoFile, m_pBase);
    const int n = chip.CheckComInkStatus(m_strPrinter, nMode, 0);
    if (n != 0) {
        CTraceLog log(L"CVrexWaitDialog::RunChipCheck");
        log.Print(L"Error VrexIIStatusCheck : %d\n", n);
        EndWait(kDropped);
        return false;
    }
    nLogoValue = chip.GetLogoError();
    return true;
}

void CVrexWaitDialog::OnInitDialog() noexcept {
    CTraceLog log(L"CVrexWaitDialog::OnInitDialog()");
    m_fEnded = 0;
    m_fWarningShown = 0;
    DWORD dwReason = 0;
    // Without a wait reason from the meter the check is dropped before anything is sent.
    if (!m_pMeter->GetWaitReason(&dwReason)) {
        EndWait(kDropped);
        return;
    }
    // The country path is on only when the VREX section's MKIWT entry in the info file equals 1.
    m_fProfileSwitch = GetPrivateProfileIntW(L"VREX", L"MKIWT", 0, m_strInfoFile) == 1 ? 1 : 0;
    log.Print(m_fProfileSwitch ? L"MKIWT On\n" : L"MKIWT Off\n");

    VrexStatusCheck status(m_pBase);
    // Mode 0 is not kModeRC, so the status check evaluates the LOGO word with flags 3.
    const int nStatus = status.CheckPrnStatus(m_strPrinter, 0);
    if (nStatus != 0) {
        log.Print(L"Error VrexStatusCheck : %d\n", nStatus);
        EndWait(kDropped);
        return;
    }
    int nRC = status.GetRCcode();
    log.Print(L"RCcode : %#x\n", nRC);
    const int nLogo = status.GetLogoResult();
    log.Print(L"LOGO result : %#x\n", nLogo);

    // Every supported system is of the NT family: the country is asked whenever the switch is on.
    bool fByCountry = false;
    if (m_fProfileSwitch) {
        const int nCountry = GetNation();
        log.Print(L"GeoID = %#x\n", nCountry);
        // An unknown country leaves design and check type at -1 and help at 0, and the RC path
        // below decides instead.
        if (nCountry == -1) {
            m_nDesign = -1;
            m_nCheckType = -1;
            m_nHelp = 0;
        } else {
            const ChipCountryRow row = LookupChipCountry(nCountry);
            m_nDesign = row.nDesign;
            m_nCheckType = row.nCheckType;
            m_nHelp = row.nHelp;
            // A known RC word with flag bits, or one equal to 0, bypasses the date check. nRC 1
            // gives true, while nRC 4 (no low bits, nonzero) gives false, leaving IsCheckDue to
            // decide.
            const bool fByRC = nRC != -1 && ((nRC & 3) != 0 || nRC == 0);
            if (!fByRC && IsCheckDue(m_nCheckType, nRC) != 1) {
                EndWait(kDropped);
                return;
            }
            fByCountry = true;
        }
    }

    int nLogoValue = 0;
    if (fByCountry) {
        // A missing LOGO word needs the chip check (mode 0); otherwise the status check's own logo
        // error is used.
        if (nLogo == -1) {
            if (!RunChipCheck(0, nLogoValue)) return;
        } else {
            nLogoValue = status.GetLogoError();
        }
        DispErrorAndSendEXCmd(nLogoValue);
        return;
    }

    if (nRC == -1) {
        EndWait(kDropped);
        return;
    }
    // As in the status check, RC 0 counts as both flags.
    if (nRC == 0) nRC = 3;
    if (nLogo != -1) {
        // For example, nLogo 1 with nRC 3 passes flags 3 to CheckLOGOflagErr.
        VrexWrDlg::CheckLOGOflagErr(nLogo, nRC & 3, nLogoValue);
        DispErrorAndSendEXCmd(nLogoValue);
        return;
    }
    // A known RC word without a LOGO word falls back to the chip check in mode 1, which is
    // kModeRC.
    if (!RunChipCheck(1, nLogoValue)) return;
    DispErrorAndSendEXCmd(nLogoValue);
    log.Print(L"Exit CVrexWaitDialog::OnResultNBStatus\n");
}

void CVrexWaitDialog::DispErrorAndSendEXCmd(int nLogoValue) noexcept {
    CTraceLog log(L"CVrexWaitDialog::DispErrorAndSendEXCmd");
    // An earlier EndWait, such as a failed chip check, makes this a drop.
    if (m_fEnded) {
        EndWait(kDropped);
        return;
    }
    // Only a logo value of exactly 1 leads to the warning; any other value lets the job go on.
    if (nLogoValue != 1) {
        log.Print(L"Check result : all OK\n");
        EndWait(kGoOn);
        return;
    }
    m_fWarningShown = 1;
    const int nRet = RunChipWarning(m_nDesign, m_hPartner, m_pMeter, m_nHelp, nLogoValue, m_strPrinter);
    m_fWarningShown = 0;
    log.Print(L"Warning result : iRet = %s\n", nRet == 1 ? L"IDOK" : nRet == 2 ? L"IDCANCEL" : L"OtherID");
    // Dropped and cancelled results are passed through. OK stores today as the last check before
    // going on, and every other result drops.
    if (nRet == kDropped || nRet == kCancelled) {
        EndWait(nRet);
    } else if (nRet == kGoOn) {
        WriteVrexLastCheck(m_strPrinter, m_today);
        EndWait(kGoOn);
    } else {
        EndWait(kDropped);
    }
}
