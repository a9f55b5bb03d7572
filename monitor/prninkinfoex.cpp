/*
 * Builds cartridge captions for one printer: each getter loads a caption string from the resource
 * module kept by the base class and appends the printer's cartridge text for cartridge index 1,
 * read from its driver data in the plain or the vertical form. The printer name is kept in
 * m_strText1 and used for every lookup; GetCartridgeNumberText may replace the caption with a
 * registry value under the driver's key.
 */
#include "monitor/prninkinfoex.h"

#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"

namespace {

constexpr UINT IDS_INK_CARTRIDGE = 4111;
constexpr UINT IDS_VREX_CARTRIDGE = 30665;
constexpr UINT IDS_CARTRIDGE_NUMBER = 31398;
constexpr int kInkIndex = 1;       // every caption names the printer's cartridge of index 1
constexpr int kTextUnits = 260;

}  // namespace

CPrnInkInfoEx::CPrnInkInfoEx(LPCWSTR pszPrinter, HMODULE hResModule) noexcept : CPrnInkInfo(hResModule) {
    m_strText1 = pszPrinter;   // the printer the captions are for
    m_strText2.Clear();        // second name: kept empty
}

CPrnInkInfoEx::~CPrnInkInfoEx() {
    m_strText1.Clear();
    m_strText2.Clear();
}

CRefString CPrnInkInfoEx::Caption(UINT uId, bool bVertical) {
    CRefString strText;
    strText.LoadString(uId, ResModule());
    // The zeroed buffer keeps the text terminated; the cartridge text is appended only when the
    // lookup answers 1, otherwise the caption stands alone.
    WCHAR szInk[kTextUnits] = {};
    const int nFound = bVertical ? GetVifInkInfoVertical(m_strText1, kInkIndex, szInk)
                                 : GetVifInkInfo(m_strText1, kInkIndex, szInk);
    if (nFound == 1) strText += szInk;
    return strText;
}

int CPrnInkInfoEx::GetInkCartridge(CRefString& strText) {
    strText = Caption(IDS_INK_CARTRIDGE, false);
    return 1;
}

int CPrnInkInfoEx::GetVrexCartridge(CRefString& strText) {
    CTraceLog log(L"CPrnInkInfoEx::GetVrexCartridge");
    strText = Caption(IDS_VREX_CARTRIDGE, false);
    log.Print(L"csBuffer = %s\n", strText.GetString());
    return 1;
}

int CPrnInkInfoEx::GetInkCartVertical(CRefString& strText) {
    CTraceLog log(L"CPrnInkInfoEx::GetInkCartVertical");
    strText = Caption(IDS_CARTRIDGE_NUMBER, true);
    log.Print(L"csBuffer = %s\n", strText.GetString());
    return 1;
}

int CPrnInkInfoEx::GetCartridgeNumberText(CRefString& strText, CRefString& strText2) {
    CTraceLog log(L"CPrnInkInfoEx::GetCartridgeNumberText");
    strText = Caption(IDS_CARTRIDGE_NUMBER, true);
    strText2.Clear();
    // Without a driver name the caption is kept and strText2 stays empty.
    const CRefString strDriver = GetPrnDriverName(m_strText1);
    if (strDriver.IsEmpty()) return 0;
    const CRefString strKey = CRefString(L"software\\NORVA\\") + strDriver + L" IO_URL";
    CRefString strValue;
    CRegistryKey key(HKEY_LOCAL_MACHINE, strKey, FALSE, KEY_READ);
    // The machine key is read first; only when it cannot be opened is the driver's auxiliary key
    // tried.
    if (key.IsOpen()) {
        strValue = key.QueryString(L"001");
    } else {
        CDrvAuxRegKey aux(strKey, KEY_READ);
        if (aux.IsOpen()) strValue = aux.QueryString(L"001");
    }
    // A non-empty "001" value replaces the caption entirely; the answer is 0 on every path.
    if (!strValue.IsEmpty()) strText = strValue;
    return 0;
}
