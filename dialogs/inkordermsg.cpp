// The ink-order dialog's main message: a text of the driver or the resource
// library filled with the button names, the cartridge text and the border
// lines in the order the word-order string asks for.
#include <string>

#include "dialogs/inkorder_ids.h"
#include "dialogs/inkorderinfo.h"
#include "dialogs/inkordertext.h"
#include "foundation/tracelog.h"

int CInkOrderInfo::GetMainMessage(HMODULE hModule, CRefString& strOut) const {
    CTraceLog log(L"CInkOrderInfo::GetMainMessage");
    strOut.Clear();
    const int nType = m_nOrderType;
    const uint32_t dwCurBorder = nType >= 4 && nType <= 7 ? m_borders.dw[nType - 4] : 100;
    const CRefString& strCartridge = m_cartridge[0].strBuff1;
    log.Print(L"iOrderType : %d\n", nType);
    log.Print(L"dwCurBorder : %d\n", int(dwCurBorder));
    log.Print(L"Cartridge Code:%s\n", static_cast<LPCWSTR>(strCartridge));
    log.Print(L"Printer Name:%s\n", static_cast<LPCWSTR>(m_strPrinterName));

    CRefString strWordOrder;
    if (!strWordOrder.LoadString(IDS_INKORDER_WORD_ORDER, hModule)) return 0;
    const uint32_t nWordOrder = LeadingDecimal(strWordOrder);
    if (nWordOrder != 1 && nWordOrder != 3) return 0;
    if (nType < 3 || nType > 7) return 0;
    // Shut-off unknown: no message, but one was asked for.
    const char* pszArgs = InkOrderMessageArgs(nType, m_nShutOff, int(nWordOrder));
    if (!pszArgs) return 1;

    CRefString strFormat = m_strCustom[3 + (nType - 3)];
    if (strFormat.IsEmpty()) strFormat.LoadString(InkOrderMessageString(nType, m_nShutOff), hModule);
    CRefString strBuy = m_strCustom[0];
    if (strBuy.IsEmpty()) strBuy.LoadString(31081, hModule);
    CRefString strRemind = m_strCustom[1];
    if (strRemind.IsEmpty()) strRemind.LoadString(31082, hModule);

    InkMessageArg args[8] = {};
    int nArgs = 0;
    for (const char* p = pszArgs; *p && nArgs < 8; ++p) {
        InkMessageArg& a = args[nArgs++];
        switch (*p) {
        case 'B': a = {true, strBuy, 0}; break;
        case 'C': a = {true, strCartridge, 0}; break;
        case 'R': a = {true, strRemind, 0}; break;
        default: a = {false, nullptr, int(m_borders.dw[*p - '0'])}; break;
        }
    }
    std::wstring sText;
    // The text comes from the driver or a resource: one that does not fit
    // its arguments shows nothing rather than reading what is not there.
    if (!FormatInkMessage(strFormat, args, nArgs, sText)) {
        log.Print(L"message format refused\n");
        return 1;
    }
    strOut = sText.c_str();
    return 1;
}
