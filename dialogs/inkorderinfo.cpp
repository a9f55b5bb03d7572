/*
 * Builds the ink-order dialog's state from an InkOrderExpInfo. ReBuildOrderInfo copies the
 * caller's texts into owned strings, then reads the driver's border list and eight custom texts,
 * sets the ink code, fetches cartridge numbers through the resource module, and parses the
 * remaining-ink and notify texts, in that order. GetCartridgeNumber prefers values read by
 * ReadIoUrlString for the driver over the printer's own cartridge text. The getters then answer
 * the dialog from this cached state, and the code here fills cartridge slot 0 only.
 */
#include "dialogs/inkorderinfo.h"

#include "dialogs/iourl.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"
#include "monitor/prninkinfoex.h"

namespace {

// These names are read in order into m_strCustom[0] to [7]; entries 0 to 2 are the button texts
// logged afterwards.
constexpr const wchar_t* kCustomNames[8] = {L"Custom_BtnWhereToBuy", L"Custom_BtnRemindMeLater", L"Custom_BtnCancel",
                                            L"Custom_MsgMenu",       L"Custom_Msg20",            L"Custom_Msg10",
                                            L"Custom_Msg05",         L"Custom_Msg00"};

CRefString Copy(LPCWSTR psz) { return psz ? CRefString(psz) : CRefString(); }

}  // namespace

CInkOrderInfo::~CInkOrderInfo() = default;

// Returns false with nothing changed when the module or the info is null; otherwise it returns
// true.
bool CInkOrderInfo::ReBuildOrderInfo(HMODULE hModule, const InkOrderExpInfo* pInfo) {
    if (!hModule || !pInfo) return false;
    CTraceLog log(L"CInkOrderInfo::ReBuildOrderInfo");
    m_nOrderType = pInfo->nOrderType;
    m_strPrinterName = Copy(pInfo->pszPrinterName);
    m_strDriverName = Copy(pInfo->pszDriverName);
    m_strPortName = Copy(pInfo->pszPortName);
    m_strModelID = Copy(pInfo->pszModelID);
    m_strInkTankType = Copy(pInfo->pszInkTankType);
    m_strOrderURL = Copy(pInfo->pszOrderURL);
    m_strNotifyCode = Copy(pInfo->pszNotifyCode);
    m_strInkRemain = Copy(pInfo->pszInkRemain);
    log.Print(L"OderFlag = %d\n", m_nOrderType);
    log.Print(L"PrinterName = %s\n", static_cast<LPCWSTR>(m_strPrinterName));
    log.Print(L"DriverName = %s\n", static_cast<LPCWSTR>(m_strDriverName));
    log.Print(L"PortName = %s\n", static_cast<LPCWSTR>(m_strPortName));
    log.Print(L"ModelID = %s\n", static_cast<LPCWSTR>(m_strModelID));
    log.Print(L"InkTankType = %s\n", static_cast<LPCWSTR>(m_strInkTankType));
    log.Print(L"OrderURL = %s\n", static_cast<LPCWSTR>(m_strOrderURL));
    log.Print(L"NotifyCode = %s\n", static_cast<LPCWSTR>(m_strNotifyCode));
    log.Print(L"InkRemain = %s\n", static_cast<LPCWSTR>(m_strInkRemain));
    // These reads must follow the copies above, because the border, custom-text and cartridge
    // lookups key on m_strDriverName or m_strPrinterName.
    ReadBorderLine();
    log.Print(L"BorderLine[0] = %d, BorderLine[1] = %d, BorderLine[2] = %d, BorderLine[3] = %d\n",
              int(m_borders.dw[0]), int(m_borders.dw[1]), int(m_borders.dw[2]), int(m_borders.dw[3]));
    ReadCustomTexts();
    log.Print(L"BtnWhereToBuy = %s, BtnRemindMeLater = %s, BtnCancel = %s\n", static_cast<LPCWSTR>(m_strCustom[0]),
              static_cast<LPCWSTR>(m_strCustom[1]), static_cast<LPCWSTR>(m_strCustom[2]));
    // A null or empty ink code leaves m_wInkCode as it was, unlike the strings above, which are
    // always overwritten.
    SetInkCode(pInfo->pszInkCode);
    ReadCartridgeNumbers(hModule);
    ParseInkRemain();
    ParseNotifyCode();
    return true;
}

void CInkOrderInfo::SetInkCode(LPCWSTR pszText) {
    if (!pszText || !*pszText) return;
    // Only the low 16 bits of the parsed value are kept, so 70000 becomes 4464.
    m_wInkCode = uint16_t(FirstPairDecimal(pszText));
    CTraceLog log(L"CInkOrderInfo::SetInkCode");
    log.Print(L"InkCode = %#x\n", unsigned(m_wInkCode));
}

void CInkOrderInfo::ParseNotifyCode() {
    m_cartridge[0].nNotifyCode = int(FirstPairDecimal(m_strNotifyCode));
    CTraceLog log(L"CInkOrderInfo::ParseNotifyCode");
    log.Print(L"NotifyCode = %d\n", m_cartridge[0].nNotifyCode);
}

void CInkOrderInfo::ParseInkRemain() {
    // The level count is set even for empty text; only the validity flag depends on the text being
    // non-empty.
    m_nLevelCount = ParseInkRemainText(m_strInkRemain, m_dwInkLevel);
    if (m_strInkRemain.IsEmpty()) return;   // the levels-valid flag stays as it was
    m_fLevelsValid = 1;
}

void CInkOrderInfo::ReadBorderLine() {
    ParseBorderLineList(ReadIoUrlString(m_strDriverName, L"BorderLine"), m_borders);
}

void CInkOrderInfo::ReadCustomTexts() {
    for (int i = 0; i < 8; ++i) m_strCustom[i] = ReadIoUrlString(m_strDriverName, kCustomNames[i]);
}

int CInkOrderInfo::ReadCartridgeNumbers(HMODULE hModule) {
    CRefString strFirst, strSecond;
    GetCartridgeNumber(*this, hModule, 0, strFirst, strSecond);
    m_cartridge[0].strBuff1 = strFirst;
    m_cartridge[0].strBuff2 = strSecond;
    CTraceLog log(L"CInkOrderInfo::ReadCartridgeNumbers");
    log.Print(L"Buff1 = %s, Buff2 = %s\n", static_cast<LPCWSTR>(strFirst), static_cast<LPCWSTR>(strSecond));
    return 1;
}

// The on/off setting is read from the current user key for this driver, so it needs
// ReBuildOrderInfo to have set m_strDriverName first.
bool CInkOrderInfo::IsPopupEnabled() const { return IsInkOrderPopupOn(BaseInfo().CurrentUserKey, m_strDriverName); }

int CInkOrderInfo::GetInkQuantity(int nIndex) const {
    // Indexes outside 0 to 3 give -1 instead of reading past the four stored levels.
    const int n = nIndex >= 0 && nIndex < 4 ? int(m_dwInkLevel[nIndex]) : -1;
    CTraceLog log(L"CInkOrderInfo::GetInkQuantity");
    log.Print(L"iInkQnt = %d\n", n);
    return n;
}

// Only index 0 with kind 1 or 2 can return text. Anything else, or an empty stored string, clears
// strOut and returns false.
bool CInkOrderInfo::GetCartridgeText(int nIndex, int nKind, CRefString& strOut) const {
    strOut.Clear();
    if (nIndex != 0) return false;
    if (nKind == 1) strOut = m_cartridge[0].strBuff1;
    if (nKind == 2) strOut = m_cartridge[0].strBuff2;
    return !strOut.IsEmpty();
}

int GetCartridgeNumber(const CInkOrderInfo& info, HMODULE hModule, int nIndex, CRefString& strFirst,
                       CRefString& strSecond) {
    CTraceLog log(L"GetCartridgeNumber");
    log.Print(L"LeftIdx = %d\n", nIndex);
    // Indexes above 3 are refused because kFirst and kSecond hold four names each.
    if (!hModule || nIndex < 0 || nIndex > 3) return 0;
    CPrnInkInfoEx inks(info.m_strPrinterName, hModule);
    CRefString t1, t2;
    // Slots 0 and 1 first try the single value "001" or "002" over the printer's first text,
    // leaving strSecond untouched. When the printer gives no first text, they fall through to the
    // paired lookup.
    if (nIndex <= 1) {
        inks.GetCartridgeNumberText(t1, t2);
        if (!t1.IsEmpty()) {
            const CRefString strValue = ReadIoUrlString(info.m_strDriverName, nIndex == 0 ? L"001" : L"002");
            strFirst = strValue.IsEmpty() ? t1 : strValue;
            return 1;
        }
    }
    // The texts are fetched again; if the first is still empty, 0 is returned and both outputs
    // keep their earlier values.
    t1.Clear();
    t2.Clear();
    inks.GetCartridgeNumberText(t1, t2);
    if (t1.IsEmpty()) return 0;
    static const wchar_t* const kFirst[4] = {L"011", L"012", L"013", L"014"};
    static const wchar_t* const kSecond[4] = {L"111", L"112", L"113", L"114"};
    const CRefString strValue1 = ReadIoUrlString(info.m_strDriverName, kFirst[nIndex]);
    // A stored first value wins, and the second is replaced only when its own value exists,
    // otherwise keeping its prior value. Without a first value, both come from the printer.
    if (!strValue1.IsEmpty()) {
        strFirst = strValue1;
        const CRefString strValue2 = ReadIoUrlString(info.m_strDriverName, kSecond[nIndex]);
        if (!strValue2.IsEmpty()) strSecond = strValue2;
    } else {
        strFirst = t1;
        strSecond = t2;
    }
    log.Print(L"csBuff1 = %s, csBuff2 = %s\n", static_cast<LPCWSTR>(strFirst), static_cast<LPCWSTR>(strSecond));
    return 1;
}
