/*
 * Runs the genuine-cartridge check for one printer and reports it through a result record and a
 * self-describing detail buffer. ProcMain checks the arguments, routes the driver registry by
 * printer, and finds the driver, port and model ID. It then confirms that the connected printer
 * reports that model and loads the resource and bitmap libraries. While the library-wide modules
 * point at those libraries, CBaxterWaitDlg runs the chip checks in OnInitDialog, either inside a
 * modeless wait window or directly when no window is wanted or one cannot be made. DispError then
 * records the logo outcome, shows the chip warning only when a window exists, and EndWait closes
 * the wait.
 */
#include "dialogs/genuinecheck.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "dialogs/chipwarning.h"
#include "dialogs/vrexcheck.h"
#include "foundation/drvaux.h"
#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"
#include "monitor/chiprules.h"
#include "monitor/globalinfo.h"
#include "monitor/vuzidbase.h"

namespace {

// The library-wide modules a check switches to its own resource and bitmap
// libraries; given back before those libraries are freed, so that nothing
// is left pointing into an unloaded module.
class CModuleSwitch {
public:
    // Saves the modules current at construction, so Restore puts back whatever was current before
    // Use.
    CModuleSwitch() noexcept
        : m_hDialog(LumDialogModule()), m_hString(GetLumResourceModule()), m_hBitmap(LumBitmapModule()) {}
    ~CModuleSwitch() { Restore(); }
    void Use(HMODULE hResource, HMODULE hBitmap) noexcept {
        m_fSwitched = true;
        LumSetDialogModule(hResource);
        SetLumResourceModule(hResource);
        LumSetBitmapModule(hBitmap);
    }
    // Restores only after a Use and only once, so an explicit Restore followed by the destructor
    // puts the saved modules back a single time.
    void Restore() noexcept {
        if (!m_fSwitched) return;
        m_fSwitched = false;
        LumSetDialogModule(m_hDialog);
        SetLumResourceModule(m_hString);
        LumSetBitmapModule(m_hBitmap);
    }

private:
    HMODULE m_hDialog, m_hString, m_hBitmap;
    bool m_fSwitched = false;
};

// Calls EndDrvAuxRegistry at scope exit only when Begin did not return -1, which covers every
// early return of ProcMain.
class CAuxRoute {
public:
    ~CAuxRoute() {
        if (m_fOn) EndDrvAuxRegistry();
    }
    bool Begin(LPCWSTR pszPrinter) noexcept {
        m_fOn = BeginDrvAuxRegistry(DRVAUX_BY_PRINTER, pszPrinter) != -1;
        return m_fOn;
    }

private:
    bool m_fOn = false;
};

// Converts an ANSI-code-page name; null input, a failed size query or a failed allocation gives
// null, which ProcMain answers with GENUINE_ERR_NONAME.
std::unique_ptr<wchar_t[]> Widen(LPCSTR psz) noexcept {
    if (!psz) return nullptr;
    // With a length of -1 the count includes the terminator, and the () zero-fills the buffer.
    const int cch = MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (cch <= 0) return nullptr;
    std::unique_ptr<wchar_t[]> p(new (std::nothrow) wchar_t[size_t(cch)]());
    if (p) MultiByteToWideChar(CP_ACP, 0, psz, -1, p.get(), cch);
    return p;
}

}  // namespace

int CheckModelID(LPCWSTR pszPrinter, LPCWSTR pszModel) noexcept {
    CTraceLog log(L"CheckModelID");
    CVuZid vz;
    // -1 also when the device ID query's last result is negative; otherwise the device ID's model
    // text is compared with pszModel ignoring case, and a null pszModel compares as empty.
    if (!vz.IsEnabled() || !pszPrinter || !*pszPrinter) return -1;
    const CRefString strId = vz.NBGetDeviceID(VUZID_NAME_PRINTER, pszPrinter);
    if (vz.GetBase()->GetLastDeviceIdResult(VUZID_NAME_PRINTER, pszPrinter) < 0) return -1;
    const std::wstring strModel = DeviceIdModelText(strId.IsEmpty() ? L"" : strId.GetString());
    return _wcsicmp(strModel.c_str(), pszModel ? pszModel : L"") == 0 ? 1 : -1;
}

// ------------------------------------------------------------ wait dialog

CBaxterWaitDlg::CBaxterWaitDlg(bool fWithWindow) noexcept
    : CModelessDialog(nullptr, LUM_IDD_CHIPWAIT), m_fWithWindow(fWithWindow ? 1 : 0) {}

int CBaxterWaitDlg::DoModal(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CBaxterWaitDlg::DoModal");
    m_nErrorCode = 0;
    m_strPrinter = pszPrinter ? pszPrinter : L"";
    log.Print(L"csPrinterName = %s\n", m_strPrinter.GetString());
    // An empty name sets the error code and returns without running any check.
    if (m_strPrinter.IsEmpty()) {
        m_nErrorCode = GENUINE_ERR_NONAME;
        return 1;
    }
    m_nLogoError = 0;
    // The answer stays 1 unless the warning ends with Cancel.
    m_nUserAnswer = 1;
    m_byM1 = m_byM2 = 0;
    m_byReserved[0] = m_byReserved[1] = 0;
    m_nLogoValue = 0;
    if (m_fWithWindow) {
        const int n = CModelessDialog::DoModal();
        // If the window cannot be made, m_fWithWindow is cleared so DispError shows no warning and
        // EndWait calls no EndModeless; the checks then run without a window.
        if (n != -1) return n;
        log.Print(L"Failed to create dialog window\n");
        m_fWithWindow = 0;
        OnInitDialog();
        return 1;
    }
    log.Print(L"Not create window\n");
    OnInitDialog();
    return 1;
}

INT_PTR CBaxterWaitDlg::WindowProc(HWND, UINT uMsg, WPARAM, LPARAM) noexcept {
    if (uMsg != WM_INITDIALOG) return 0;
    // A failed check never reaches DispError, so the window is ended here.
    if (OnInitDialog() == 0) EndWait(IDOK);
    return 1;
}

int CBaxterWaitDlg::OnInitDialog() noexcept {
    CTraceLog log(L"CBaxterWaitDlg::OnInitDialog()");
    // m_fEnded is cleared before the checks; if EndWait has run by the time DispError is called,
    // DispError only ends the window.
    m_fEnded = 0;
    // The checks are told a window exists only when one was actually made.
    const GenuineOutcome o = RunGenuineChecks(m_strPrinter, m_fWithWindow && m_hWnd);
    m_byM1 = o.byM1;
    m_byM2 = o.byM2;
    // On error the chip bytes are copied but the logo fields keep their DoModal defaults; ProcMain
    // then reads only m_nErrorCode.
    if (o.nError != 0) {
        m_nErrorCode = o.nError;
        return 0;
    }
    DispError(o.nLogoValue);
    if (o.fChipDecided) log.Print(L"Exit CBaxterWaitDlg::OnResultNBStatus\n");
    return 1;
}

void CBaxterWaitDlg::DispError(int nLogoValue) noexcept {
    CTraceLog log(L"CBaxterWaitDlg::DispError");
    if (m_fEnded) {
        EndWait(IDOK);
        return;
    }
    m_nLogoValue = nLogoValue;
    // Only the value 1 counts as a logo error; e.g. 2 gives a record value of 0 and ends with
    // IDOK, yet 2 still reaches the detail entry through m_nLogoValue.
    m_nLogoError = nLogoValue == 1 ? 1 : 0;
    m_nUserAnswer = 1;
    if (nLogoValue != 1) {
        log.Print(L"Check result : all OK\n");
        EndWait(IDOK);
        return;
    }
    log.Print(L"Check result : logo error occured\n");
    // Without a window, a logo error still records (1, 1) and shows no warning.
    if (!m_fWithWindow || !m_hWnd) {
        EndWait(IDOK);
        return;
    }
    int nHelp = 0;
    const int nDesign = ChooseWarningDesign(BaseInfo().ProfileName, nHelp);
    const int nRet = RunChipWarning(nDesign, m_hWnd, nullptr, nHelp, nLogoValue, m_strPrinter);
    log.Print(L"Warning result : iRet = %s\n", nRet == 1 ? L"IDOK" : nRet == 2 ? L"IDCANCEL" : L"OtherID");
    // Only IDCANCEL gives answer 2; IDOK or any other button gives 1.
    if (nRet == IDCANCEL) {
        m_nUserAnswer = 2;
        EndWait(IDCANCEL);
    } else {
        m_nUserAnswer = 1;
        EndWait(IDOK);
    }
}

void CBaxterWaitDlg::EndWait(int nCode) noexcept {
    // Set even without a window, so a later DispError only ends the wait.
    m_fEnded = 1;
    if (m_fWithWindow && m_hWnd) EndModeless(nCode);
}

// ------------------------------------------------------------ the check

int CCheckGenuineCartridge::ProcMain(LPCWSTR pszPrinter, GenuineResult* pResult, void* pDetail,
                                     uint32_t* pcbDetail, int nWithWindow) noexcept {
    CTraceLog log(L"CCheckGenuineCartridge::ProcMain");
    log.Print(L"lpFriendlyName = %s\n", pszPrinter ? pszPrinter : L"");
    if (!pszPrinter || !*pszPrinter) {
        log.Print(L"Error lpFriendlyName\n");
        return GENUINE_ERR_NONAME;
    }
    if (!pcbDetail) {
        log.Print(L"Error lpDetailSize\n");
        return GENUINE_ERR_NOSIZE;
    }
    CAuxRoute route;
    // The registry route is tried before the buffer check, so a printer that cannot be routed
    // gives GENUINE_ERR_MODEL even with a short buffer.
    if (!route.Begin(pszPrinter)) return GENUINE_ERR_MODEL;
    // A null record or detail pointer also gets the size answer, e.g. *pcbDetail becomes 20 on
    // x86-64, so a caller can ask for the size with nulls.
    if (*pcbDetail < LUM_GENUINE_DETAIL_MIN || !pResult || !pDetail) {
        *pcbDetail = LUM_GENUINE_DETAIL_MIN;
        log.Print(L"Error VREX_ERR_BUFFSIZE\n");
        return GENUINE_ERR_BUFFSIZE;
    }
    CRefString strDriver, strPort;
    if (!GetPrnDriverAndPort(pszPrinter, strDriver, strPort))
        return strDriver.IsEmpty() ? GENUINE_ERR_NODRIVER : GENUINE_ERR_DRIVERPORT;
    log.Print(L"Driver = %s, Port = %s\n", strDriver.GetString(), strPort.GetString());
    LumDriverKeyText() = CRefString(L"software\\NORVA\\LUM3\\Driver\\") + strDriver;
    const CRefString strModel = GetDriverModelID(pszPrinter, strDriver);
    if (strModel.IsEmpty()) return GENUINE_ERR_NOMODEL;
    log.Print(L"ModelID = %s\n", strModel.GetString());
    CBaseInfo& info = BaseInfo();
    info.SetPrinterInformation(pszPrinter, strDriver, strPort, strModel, nullptr, nullptr, nullptr);
    // SetPrinterInformation fills the library names; either one empty ends the check.
    if (info.ResourceName.IsEmpty() || info.BmpResName.IsEmpty()) return GENUINE_ERR_LIBRARY;
    const int nModel = CheckModelID(pszPrinter, strModel);
    // The -1 from CheckModelID equals GENUINE_ERR_MODEL.
    if (nModel < 0) return nModel;

    CLibrary hResource(LumLoadLibrary(info.ResourceName));
    // The bitmap library is loaded only when the resource library has loaded.
    CLibrary hBitmap(hResource ? LumLoadLibrary(info.BmpResName) : nullptr);
    if (!hResource || !hBitmap) {
        log.Print(L"Error BaxterVREXcheck Result = %d\n", GENUINE_ERR_LIBRARY);
        return GENUINE_ERR_LIBRARY;
    }
    int nResult = 0;
    {
        // Declared after the libraries: given back before they are freed.
        CModuleSwitch modules;
        modules.Use(hResource.Get(), hBitmap.Get());
        CBaxterWaitDlg dlg(nWithWindow != 0);
        dlg.DoModal(pszPrinter);
        if (dlg.m_nErrorCode != 0) {
            nResult = dlg.m_nErrorCode;
            log.Print(L"Error BaxterVREXcheck Result = %d\n", nResult);
        } else {
            pResult->nLogoError = dlg.m_nLogoError;
            pResult->nUserAnswer = dlg.m_nUserAnswer;
            auto* pOut = static_cast<GenuineDetail*>(pDetail);
            pOut->dwCount = 1;
            // pEntries points into the caller's own buffer, so it is valid only while that buffer
            // stays at the same address.
            pOut->pEntries = &pOut->entry;
            pOut->entry.byM1 = dlg.m_byM1;
            pOut->entry.byM2 = dlg.m_byM2;
            pOut->entry.byReserved[0] = pOut->entry.byReserved[1] = 0;
            pOut->entry.nLogoError = dlg.m_nLogoValue;
            log.Print(L"Result idx : %d, m1 = %#x, m2 = %#x, LogoError = %s\n", 0, dlg.m_byM1, dlg.m_byM2,
                      dlg.m_nLogoValue ? L"Error" : L"Nomal");
        }
        // The modules are put back inside the block, before the CLibrary objects free the
        // libraries; the destructor then does nothing.
        modules.Restore();
    }
    // 0 on success; *pcbDetail is then left as the caller passed it.
    return nResult;
}

extern "C" int LUMAPI PrCheckGenuineCartridgeA(LPCSTR pszPrinter, GenuineResult* pResult, void* pDetail,
                                                uint32_t* pcbDetail) noexcept {
    CTraceLog log(L"PrCheckGenuineCartridgeA");
    const std::unique_ptr<wchar_t[]> pWide = Widen(pszPrinter);
    // Both exports pass 1, so they always ask for the wait window.
    const int n = CCheckGenuineCartridge::ProcMain(pWide.get(), pResult, pDetail, pcbDetail, 1);
    log.Print(L"Result : %d\n", n);
    log.Print(L"End PrCheckGenuineCartridgeA\n");
    return n;
}

extern "C" int LUMAPI PrCheckGenuineCartridgeW(LPCWSTR pszPrinter, GenuineResult* pResult, void* pDetail,
                                                uint32_t* pcbDetail) noexcept {
    CTraceLog log(L"PrCheckGenuineCartridgeW");
    const int n = CCheckGenuineCartridge::ProcMain(pszPrinter, pResult, pDetail, pcbDetail, 1);
    log.Print(L"Result : %d\n", n);
    log.Print(L"End PrCheckGenuineCartridgeW\n");
    return n;
}
