#include "dialogs/buynowurl.h"

#include "dialogs/iourl.h"
#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/tracelog.h"
#include "foundation/webaddress.h"
#include "monitor/globalinfo.h"

namespace {
constexpr UINT kIdsAddressPrefix = 31085;
constexpr UINT kIdsBuyNowText = 31080;
constexpr UINT kIdsBuyNowCaption = 31090;
constexpr UINT kIdsInkStatusUrl = 31086;
constexpr wchar_t kBuyNowCaption[] = L"Online Ink Purchase Utility";
}  // namespace

namespace {

// The driver's ink-shop value of "software\NORVA\<driver> IO_URL": read
// directly when the key opens, else through the driver auxiliary library.
int ReadInkShopValue(CTraceLog& log, LPCWSTR pszValue, LPCWSTR pszDriver, CRefString& strOut) {
    strOut.Clear();
    CRefString strKey;
    if (!IoUrlKeyName(pszDriver, strKey)) return 0;
    {
        CRegistryKey key(HKEY_LOCAL_MACHINE, strKey, FALSE, KEY_READ);
        if (key.IsOpen()) {
            strOut = key.QueryString(pszValue, L"", MAX_PATH * sizeof(wchar_t));
            if (strOut.IsEmpty()) log.Print(L"can't query value resigtry. (%s)\n", pszValue ? pszValue : L"");
            return strOut.IsEmpty() ? 0 : 1;
        }
    }
    CDrvAuxRegKey aux(strKey, KEY_READ);
    if (!aux.IsOpen()) {
        log.Print(L"can't open resigtry. (%s)\n", static_cast<LPCWSTR>(strKey));
        return 0;
    }
    strOut = aux.QueryString(pszValue, L"", MAX_PATH * sizeof(wchar_t));
    if (strOut.IsEmpty()) log.Print(L"can't query value resigtry. (%s)\n", pszValue ? pszValue : L"");
    return strOut.IsEmpty() ? 0 : 1;
}

}  // namespace

int GetNewInkOrderURL(LPCWSTR pszValue, LPCWSTR pszDriver, int nNameKind, CRefString& strOut) {
    CTraceLog log(L"GetNewInkOrderURL");
    log.Print(L"kind %d\n", nNameKind);
    return ReadInkShopValue(log, pszValue, pszDriver, strOut);
}

int GetSmrtTavrimIntroURL(LPCWSTR pszValue, LPCWSTR pszDriver, int nNameKind, CRefString& strOut) {
    CTraceLog log(L"GetSmrtTavrimIntroURL");
    log.Print(L"kind %d\n", nNameKind);
    return ReadInkShopValue(log, pszValue, pszDriver, strOut);
}

int IsEnableStatUrl(CRefString& strOut) {
    CTraceLog log(L"IsEnableStatUrl");
    const CBaseInfo& info = BaseInfo();
    if (info.ProfileName.IsEmpty()) return 0;
    if (GetModelProfileInt(info.ProfileName, info.ModelID, L"EnableStatUrl", 0) != 1) return 0;
    CRefString str;
    if (!str.LoadString(kIdsInkStatusUrl)) return 0;
    strOut = str;
    return 1;
}

void OpenBuyNowURL(HWND hOwner, LPCWSTR pszSuffix) {
    CTraceLog log(L"OpenBuyNowURL");
    const CBaseInfo& info = BaseInfo();
    CRefString strOrder;
    GetNewInkOrderURL(L"INK_OrderURL", info.DriverName, 2, strOrder);
    // No profile counts as asking first.
    const int nAsk = info.ProfileName.IsEmpty() ? 1 : GetModelProfileInt(info.ProfileName, info.ModelID, L"BuyInkMsgDlg", 1);
    if (nAsk == 1) {
        CRefString strText, strCaption;
        strText.LoadString(kIdsBuyNowText);
        strCaption.LoadString(kIdsBuyNowCaption);
        if (strCaption.IsEmpty()) strCaption = kBuyNowCaption;
        const int nAnswer = MessageBoxRtl(hOwner, strText, strCaption, MB_OKCANCEL | MB_ICONINFORMATION);
        if (hOwner) RedrawWindow(hOwner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (nAnswer != IDOK) return;
    }
    CRefString strAddress;
    strAddress.LoadString(kIdsAddressPrefix);
    strAddress += strOrder;
    if (pszSuffix && *pszSuffix) strAddress += pszSuffix;
    log.Print(L"URL : %s\n", static_cast<LPCWSTR>(strAddress));
    // The address comes from the machine registry and the resource library:
    // only a web address may reach the shell.
    OpenWebAddress(hOwner, strAddress);
}
