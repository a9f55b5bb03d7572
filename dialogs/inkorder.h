// The ink-order object of the status window: whether an ink-order popup is
// due, whether the ink-order dialog of the printer is on screen, and the
// start of the outside ink-order program. Built fresh for each use.
#pragma once
#include <windows.h>

#include "dialogs/inkorderrules.h"
#include "foundation/refstring.h"
#include "monitor/statusbuff.h"

class CInkOrder {
public:
    // Reads the program path, the ink tank type and the border lines for the
    // printer and driver of the printer information store.
    CInkOrder();
    virtual ~CInkOrder();
    CInkOrder(const CInkOrder&) = delete;
    CInkOrder& operator=(const CInkOrder&) = delete;

    bool ReadInkTankType(LPCWSTR pszValue, LPCWSTR pszDriver, CRefString& strOut);
    void GetBorderLine(LPCWSTR pszDriver);
    void SetDisableState(LPCWSTR pszPrinterKey);
    // 1 when the ink-order dialog of this printer is on screen, else 0.
    int CheckPopupState(LPCWSTR pszPrinterKey);
    CRefString GetCustomBtnWhereToBuy(LPCWSTR pszDriver);
    // 1 started or nothing to do, 0 failure.
    int CallInkOrder(const StatusBuff& sb, DWORD dwModeBorder);

    CRefString m_strInkTankType;
    CRefString m_strInkOrderExe;
    int m_fTankType = 0;
    InkBorderLines m_borders;
};
