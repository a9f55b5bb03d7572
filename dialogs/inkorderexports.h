// The ink-order exports for the driver package's host programs: the
// ink-order dialog for one printer (PrTavrimPopUp) and the host program
// started again for every printer of a driver (PrTavrSameDrvs), with their
// back-ends.
#pragma once
#include <windows.h>

#include "dialogs/inkorderinfo.h"
#include "foundation/refstring.h"
#include "monitor/lumexports.h"

// The record PrTavrimPopUp is handed: four texts, in this order.
struct TavrimPopUpRecord {
    LPCWSTR pszOrderMode;    // "MENU", "AUTO20", "AUTO10", "AUTO05", "AUTO00"
    LPCWSTR pszInkRemain;    // ignored for "MENU"
    LPCWSTR pszNotifyCode;
    LPCWSTR pszInkCode;
};

extern "C" {
// Always 1 (whether or not a dialog opened; also for a null record, which opens nothing).
int LUMAPI PrTavrimPopUp(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                         const TavrimPopUpRecord* pRecord) noexcept;
// Always 1.
int LUMAPI PrTavrSameDrvs(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszOrderMode) noexcept;
}
using PFN_PrTavrimPopUp = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const TavrimPopUpRecord*);
using PFN_PrTavrSameDrvs = int(LUMAPI*)(LPCWSTR, LPCWSTR, LPCWSTR);

void CallInkOrder2(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                   const TavrimPopUpRecord& record) noexcept;

class CInkOrderDlgCall {
public:
    // The dialog's result; 2 when the path is null or the library does not load.
    int DoModal(LPCWSTR pszResourcePath, const InkOrderExpInfo& info) noexcept;
};

// 1 when the printers could be enumerated, else 0 (and 0 for any mode but "MENU").
int ExecuteInkOrderWithSameDrivers(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszOrderMode) noexcept;
// 1 and the sub-key's name (260 units) when a local target has that "Name", else 0.
int GetTargetSubKeyName(LPCWSTR pszPrinter, LPWSTR pszOut) noexcept;
// The driver's "InkOrder" value of the install script (by printer); 1 when not empty.
int GetInkTankType(LPCWSTR pszValue, LPCWSTR pszPrinter, int nNameKind, CRefString& strOut) noexcept;

// Test seams (nothing ships that sets them): the dialog call and the calling
// program's path. A null member keeps the real one; null restores all.
struct CInkOrderExportHooks {
    int (*pfnDialog)(LPCWSTR pszResourcePath, const InkOrderExpInfo& info) = nullptr;
    const wchar_t* pszCallerPath = nullptr;
};
void SetInkOrderExportHooksForTest(const CInkOrderExportHooks* pHooks) noexcept;
