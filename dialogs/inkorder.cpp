/*
 * Reads the ink-order settings of the current printer and driver, and starts the outside ink-order
 * program. The constructor reads the program path, the ink tank type and the border-line list from
 * the driver's keys. m_fTankType and m_strInkOrderExe then decide what the other calls do.
 * CheckPopupState reports whether the ink-order dialog is on screen by testing for a named mutex.
 * CallInkOrder passes the status to the program through a temporary command file.
 */
#include "dialogs/inkorder.h"

#include <string>

#include "dialogs/iourl.h"
#include "foundation/cmdinfo.h"
#include "foundation/datreader.h"
#include "foundation/handles.h"
#include "foundation/lumhelpers.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"

CInkOrder::CInkOrder() {
    // When this is empty the program path stays empty, and CallInkOrder later returns 1 without
    // starting anything.
    const CRefString& strDriverKey = LumDriverKeyText();
    if (!strDriverKey.IsEmpty())
        m_strInkOrderExe = CDatReader().GetPrivateRegString(BaseInfo().PrinterName, strDriverKey, L"DepExe");
    // The flag is 1 only when the InkTankType value under the driver's InkOrder subkey is
    // non-empty.
    m_fTankType = ReadInkTankType(L"InkTankType", BaseInfo().DriverName, m_strInkTankType) ? 1 : 0;
    GetBorderLine(BaseInfo().DriverName);
}

CInkOrder::~CInkOrder() = default;

bool CInkOrder::ReadInkTankType(LPCWSTR pszValue, LPCWSTR pszDriver, CRefString& strOut) {
    // Cleared first, so every failure leaves the output empty.
    strOut.Clear();
    std::wstring sKey = L"Software\\NORVA\\LUM3\\Driver\\";
    sKey += pszDriver ? pszDriver : L"";
    sKey += L"\\InkOrder";
    if (sKey.size() >= MAX_PATH) return false;   // the path buffer holds 260 units
    strOut = CDatReader().GetPrivateRegString(BaseInfo().PrinterName, sKey.c_str(), pszValue);
    return !strOut.IsEmpty();
}

void CInkOrder::GetBorderLine(LPCWSTR pszDriver) {
    CRefString strKey;
    // When the driver has no I/O URL key name nothing is read, and m_borders keeps what it held.
    if (!IoUrlKeyName(pszDriver, strKey)) return;
    const CRefString strList = ReadIoUrlString(pszDriver, L"BorderLine");
    ParseBorderLineList(strList, m_borders);
}

void CInkOrder::SetDisableState(LPCWSTR pszPrinterKey) {
    // Acts only for tank-type drivers and a non-empty key. The value written is always 0, while
    // the dialog's OnClose writes 1 under the same value name.
    if (!m_fTankType || !pszPrinterKey || !*pszPrinterKey) return;
    CTraceLog log(L"CInkOrder::SetDisableState");
    CRegistryKey key(HKEY_CURRENT_USER, pszPrinterKey, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return;
    const DWORD dwValue = 0;
    key.SetDWORD(L"InkOrderDisable", dwValue);
    log.Print(L"dwValue : %d\n", int(dwValue));
}

int CInkOrder::CheckPopupState(LPCWSTR pszPrinterKey) {
    CTraceLog log(L"CInkOrder::CheckPopupState");
    log.Print(L"Registry Key Name : %s\n", pszPrinterKey ? pszPrinterKey : L"");
    // Without a program path no program can hold the mutex, so the answer is 0.
    if (m_strInkOrderExe.IsEmpty()) return 0;
    try {
        // The name is built from the key and the program path. An empty name also counts as not on
        // screen.
        const std::wstring sName = InkOrderMutexName(pszPrinterKey, m_strInkOrderExe);
        if (sName.empty()) return 0;
        log.Print(L"Mutex Name : %s\n", sName.c_str());
        // Only whether it exists matters: ask for no more than waiting needs,
        // so that a mutex the other program guards closely is still seen.
        CKernelHandle h(OpenMutexW(SYNCHRONIZE, FALSE, sName.c_str()));
        return h.IsValid() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

CRefString CInkOrder::GetCustomBtnWhereToBuy(LPCWSTR pszDriver) {
    return ReadIoUrlString(pszDriver, L"Custom_BtnWhereToBuy");
}

// Returns 0 when the driver has no ink tank type, and 1 when no program is set. Otherwise it
// returns 1 only after a successful start.
int CInkOrder::CallInkOrder(const StatusBuff& sb, DWORD dwModeBorder) {
    CTraceLog log(L"CInkOrder::CallInkOrder");
    if (!m_fTankType) return 0;
    if (m_strInkOrderExe.IsEmpty()) return 1;
    try {
        const CBaseInfo& info = BaseInfo();
        // The mode text is chosen by comparing dwModeBorder with the border lines read in the
        // constructor.
        const std::wstring sText = InkOrderArguments(InkOrderModeText(dwModeBorder, m_borders), info.PrinterName,
                                                     info.DriverName, info.ModelID, info.PortName, sb);
        CTempCmdFile file;
        DWORD cbWritten = 0;
        // The byte count includes the terminating null.
        if (!file.Write(sText.c_str(), DWORD((sText.size() + 1) * sizeof(wchar_t)), &cbWritten)) return 0;
        file.Close();
        const std::wstring sArgs = L"/FU \"" + std::wstring(file.GetPath()) + L"\"";
        log.Print(L"CmdLine = \"%s\" /FU \"%s\"\n", static_cast<LPCWSTR>(m_strInkOrderExe), file.GetPath());
        // The path is quoted by the start; a path with a quote of its own is refused there.
        if (!StartProgram(m_strInkOrderExe, sArgs.c_str())) {
            // No program will read the file, so it is removed.
            file.Delete();
            return 0;
        }
        // The file now belongs to the started program.
        return 1;
    } catch (...) {
        return 0;
    }
}
