/*
 * Opens the driver's ink-order page in the browser. GetNewInkOrderURL reads the order address from
 * the driver's IO_URL data. OpenBuyNowURL calls it and asks the user first unless the model
 * profile turns the question off. It then joins a resource prefix, the address and an optional
 * suffix, and hands the result to the shell's "open" verb.
 */
#include "dialogs/buynowurl.h"

#include "dialogs/iourl.h"
#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"
#include "foundation/uicalls.h"
#include "monitor/globalinfo.h"

namespace {
// String resource IDs; kBuyNowCaption is used only when the caption resource is missing or empty.
constexpr UINT kIdsAddressPrefix = 31085;
constexpr UINT kIdsBuyNowText = 31080;
constexpr UINT kIdsBuyNowCaption = 31090;
constexpr wchar_t kBuyNowCaption[] = L"Online Ink Purchase Utility";
}  // namespace

// nNameKind is only written to the log. The value name and driver go straight to ReadIoUrlString,
// and strOut is overwritten even when the result is empty.
int GetNewInkOrderURL(LPCWSTR pszValue, LPCWSTR pszDriver, int nNameKind, CRefString& strOut) {
    CTraceLog log(L"GetNewInkOrderURL");
    log.Print(L"kind %d\n", nNameKind);
    strOut = ReadIoUrlString(pszDriver, pszValue);
    return strOut.IsEmpty() ? 0 : 1;
}

void OpenBuyNowURL(HWND hOwner, LPCWSTR pszSuffix) {
    CTraceLog log(L"OpenBuyNowURL");
    const CBaseInfo& info = BaseInfo();
    CRefString strOrder;
    // The return code is not checked; strOrder is used exactly as read.
    GetNewInkOrderURL(L"INK_OrderURL", info.DriverName, 2, strOrder);
    // No profile counts as asking first.
    const int nAsk = info.ProfileName.IsEmpty() ? 1 : GetModelProfileInt(info.ProfileName, info.ModelID, L"BuyInkMsgDlg", 1);
    // Only a profile value of 1 asks; any other value, for example 0, goes straight to opening the
    // page.
    if (nAsk == 1) {
        CRefString strText, strCaption;
        strText.LoadString(kIdsBuyNowText);
        strCaption.LoadString(kIdsBuyNowCaption);
        if (strCaption.IsEmpty()) strCaption = kBuyNowCaption;
        const int nAnswer = MessageBoxRtl(hOwner, strText, strCaption, MB_OKCANCEL | MB_ICONINFORMATION);
        // Repaints the owner and its children at once, so the area the message box covered is
        // redrawn before the browser starts.
        if (hOwner) RedrawWindow(hOwner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (nAnswer != IDOK) return;
    }
    CRefString strAddress;
    // The address is built as prefix resource, then the order address, then the suffix when one is
    // given.
    strAddress.LoadString(kIdsAddressPrefix);
    strAddress += strOrder;
    if (pszSuffix && *pszSuffix) strAddress += pszSuffix;
    log.Print(L"URL : %s\n", static_cast<LPCWSTR>(strAddress));
    // The call goes through the UiCalls function table, and its result is not checked.
    UiCalls().pfnShellExecute(hOwner, L"open", strAddress, nullptr, nullptr, SW_SHOWNORMAL);
}
