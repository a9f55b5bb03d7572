// What the ink-order dialog shows: the record the ink-order program handed
// over, completed from the driver's ink-order key.
#pragma once
#include <windows.h>

#include <cstdint>

#include "dialogs/inkorderrules.h"
#include "foundation/refstring.h"

// Handed over by the ink-order back-end; stays the caller's, the texts are copied.
struct InkOrderExpInfo {
    LPCWSTR pszPrinterName;
    LPCWSTR pszDriverName;
    LPCWSTR pszPortName;
    LPCWSTR pszModelID;
    int nOrderType;            // 3 "MENU", 4 "AUTO20", 5 "AUTO10", 6 "AUTO05", 7 "AUTO00"
    LPCWSTR pszInkRemain;
    LPCWSTR pszOrderURL;
    LPCWSTR pszInkTankType;
    LPCWSTR pszNotifyCode;
    LPCWSTR pszInkCode;
};

struct CartridgeEntry {
    CRefString strBuff1;   // first cartridge-number text
    CRefString strBuff2;   // second cartridge-number text
    int nNotifyCode = 0;
};

class CInkOrderInfo {
public:
    CInkOrderInfo() = default;
    virtual ~CInkOrderInfo();
    CInkOrderInfo(const CInkOrderInfo&) = delete;
    CInkOrderInfo& operator=(const CInkOrderInfo&) = delete;

    bool ReBuildOrderInfo(HMODULE hModule, const InkOrderExpInfo* pInfo);
    void SetInkCode(LPCWSTR pszText);
    void ParseNotifyCode();
    void ParseInkRemain();
    void ReadBorderLine();
    void ReadCustomTexts();
    int ReadCartridgeNumbers(HMODULE hModule);
    bool IsPopupEnabled() const;
    int GetInkQuantity(int nIndex) const;
    bool GetCartridgeText(int nIndex, int nKind, CRefString& strOut) const;

    CRefString m_strPrinterName, m_strDriverName, m_strModelID, m_strPortName;
    int m_nOrderType = 0;
    CRefString m_strInkRemain;
    CRefString m_strInkTankType, m_strOrderURL, m_strNotifyCode;
    InkBorderLines m_borders;
    // Where-to-buy, remind-me-later, cancel; menu, 20, 10, 5 and 0 % messages.
    CRefString m_strCustom[8];
    int m_fLevelsValid = 0;
    CartridgeEntry m_cartridge[1];
    uint16_t m_wInkCode = 0;
    uint32_t m_dwInkLevel[4] = {};
    int m_nLevelCount = 0;
    int m_nShutOff = 2;   // 0 disabled, 1 enabled, 2 unknown
};

// Cartridge-number texts of a cartridge index (0 to 3); 1 found, 0 not.
int GetCartridgeNumber(const CInkOrderInfo& info, HMODULE hModule, int nIndex, CRefString& strFirst,
                       CRefString& strSecond);
