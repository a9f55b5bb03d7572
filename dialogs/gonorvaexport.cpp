#include "dialogs/gonorvaexport.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>

#include "dialogs/buynowurl.h"
#include "foundation/drvaux.h"
#include "foundation/gonorvaurl.h"
#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/registrykey.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"
#include "monitor/getprnstatus.h"
#include "monitor/globalinfo.h"
#include "monitor/printerstatus.h"
#include "monitor/statusinfo.h"

namespace {

constexpr wchar_t kAskUrlModule[] = L"GONORVA";
constexpr UINT kIdsAddressPrefix = 31085;

bool IsAskUrlModule(const CRefString& str) noexcept { return str.Compare(kAskUrlModule) == 0; }

// The resource library is the current dialog and string module only while it
// is loaded: made after the library, this puts the previous modules back
// before the library is freed, so nothing reads from an unloaded module.
class CResourceModuleScope {
public:
    explicit CResourceModuleScope(HMODULE hResource) noexcept
        : m_hDialog(LumDialogModule()), m_hString(GetLumResourceModule()) {
        LumSetDialogModule(hResource);
        SetLumResourceModule(hResource);
    }
    ~CResourceModuleScope() {
        LumSetDialogModule(m_hDialog);
        SetLumResourceModule(m_hString);
    }
    CResourceModuleScope(const CResourceModuleScope&) = delete;
    CResourceModuleScope& operator=(const CResourceModuleScope&) = delete;

private:
    HMODULE m_hDialog, m_hString;
};

struct CGlobalFreeDeleter {
    void operator()(BYTE* p) const noexcept { GlobalFree(p); }
};

// The ink-status part of the ink-order address from one status read of the
// printer; empty when the printer does not answer or the reply has no levels.
CRefString ReadInkStatusPart(LPCWSTR pszPrinter) {
    CTraceLog log(L"ReadInkStatusPart");
    CGetPrinterStatus status;
    BYTE* pbRaw = nullptr;
    const int cb = status.ProcMain(pszPrinter, &pbRaw);
    std::unique_ptr<BYTE, CGlobalFreeDeleter> pb(pbRaw);
    log.Print(L"status bytes : %d\n", cb);
    if (cb <= 0 || !pb) return CRefString();
    const CBaseInfo& info = BaseInfo();
    CStatusInfo decoder;
    decoder.Initialize(info.ProfileName, info.ModelID);
    std::unique_ptr<CPrinterStatus> pStatus(
        decoder.CreateStatusObject(status.GetSelectedChannel(), pb.get(), static_cast<DWORD>(cb), 0, FALSE, 0));
    StatusBuff sb{};
    if (!pStatus || !pStatus->GetStatusBuffer(sb)) return CRefString();
    return CPrinterStatus::GetInkStatusURL(sb);
}

// Copies the address with its terminator when the caller's size allows; the
// size receives the bytes needed in every case.
int CopyOut(const CRefString& strAddress, int* pnSize, LPWSTR pszBuffer) noexcept {
    const int cbNeeded = (strAddress.GetLength() + 1) * static_cast<int>(sizeof(wchar_t));
    const int cbHave = *pnSize;
    *pnSize = cbNeeded;
    // A caller without a buffer asks for the size only.
    if (!pszBuffer || cbHave < cbNeeded) return GNURL_EXP_TOO_SMALL;
    std::memcpy(pszBuffer, strAddress.GetString(), static_cast<size_t>(cbNeeded));
    return GNURL_EXP_COPIED;
}

// The driver's URL module answers for the category.
int AskUrlModule(LPCWSTR pszPrinter, int nCategory, const CRefString& strExtra, int* pnSize, LPWSTR pszBuffer) {
    CGoNorvaUrl url(pszPrinter);
    DWORD cb = *pnSize > 0 ? static_cast<DWORD>(*pnSize) : 0;
    LPVOID pExtra = strExtra.IsEmpty() ? nullptr : const_cast<LPWSTR>(strExtra.GetString());
    const int nResult = url.GetGoNorvaUrl(pszBuffer, pExtra, nCategory, &cb);
    if ((nResult == GNURL_OK || nResult == GNURL_TOO_SMALL) && cb <= static_cast<DWORD>(INT_MAX))
        *pnSize = static_cast<int>(cb);
    return nResult;
}

// The technical-support address: "TSupportURL" of the sub-key "E" of the
// driver's TS_URL key, else of the first sub-key that has one. False when the
// key is missing in both registry views.
bool ReadSupportAddress(LPCWSTR pszDriver, CRefString& strAddress) {
    CTraceLog log(L"ReadSupportAddress");
    wchar_t szKey[MAX_PATH];
    // A driver name that does not fit names no key.
    const int n = _snwprintf(szKey, MAX_PATH, L"software\\NORVA\\%s TS_URL", pszDriver ? pszDriver : L"");
    if (n < 0 || n >= MAX_PATH) return false;
    szKey[MAX_PATH - 1] = L'\0';
    CRegistryKey key(HKEY_LOCAL_MACHINE, szKey, FALSE, KEY_READ);
    if (!key.IsOpen() && !(key.OpenHklm32(szKey) && key.IsOpen())) {
        log.Print(L"can't open resigtry. (%s)\n", szKey);
        return false;
    }
    constexpr DWORD cbValue = MAX_PATH * sizeof(wchar_t);
    {
        const CRefString strSub = CRefString(szKey) + L"\\E";
        CRegistryKey sub(HKEY_LOCAL_MACHINE, strSub, FALSE, KEY_READ);
        if (!sub.IsOpen()) sub.OpenHklm32(strSub);
        if (sub.IsOpen()) strAddress = sub.QueryString(L"TSupportURL", L"", cbValue);
    }
    for (DWORD i = 0; strAddress.IsEmpty(); ++i) {
        const CRefString strName = key.EnumKey(i);
        if (strName.IsEmpty()) break;
        CRegistryKey sub(key.GetHandle(), strName, FALSE, KEY_READ);
        if (sub.IsOpen()) strAddress = sub.QueryString(L"TSupportURL", L"", cbValue);
    }
    log.Print(L"TSupportURL = %s\n", static_cast<LPCWSTR>(strAddress));
    return true;
}

int GetGoNorvaUrl(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel, BYTE byCategory,
                  LPCWSTR pszAdditional, int* pnSize, LPWSTR pszBuffer) {
    CTraceLog log(L"PrGetGoNorvaUrl");
    log.Print(L"category : %d\n", static_cast<int>(byCategory));
    // Without the size there is neither a buffer length to trust nor a place
    // for the needed size.
    if (!pnSize) return GNURL_EXP_NONE;
    CBaseInfo& info = BaseInfo();
    if (info.SetPrinterInformation(pszPrinter, pszDriver, pszPort, pszModel, nullptr, nullptr, nullptr) < 0) {
        log.Print(L"0 > pBaseInfo->IsEnablePrnInfo()\n");
        return GNURL_EXP_BAD_PRINTER;
    }
    const CRefString strPrinter = pszPrinter;
    CRefString strExtra = pszAdditional;
    CRefString strAddress;
    switch (byCategory) {
    case GN_CT_ELINK:
        if (!ReadSupportAddress(info.DriverName, strAddress)) return GNURL_EXP_NONE;
        // An installed key without any address has none to give: reporting
        // an empty text as copied would be a failure told as success.
        if (strAddress.IsEmpty()) return GNURL_EXP_NONE;
        break;
    case GN_CT_SINTRO:
        if (!GetSmrtTavrimIntroURL(L"INK_IntroURL", info.DriverName, 2, strAddress)) return GNURL_EXP_NONE;
        break;
    case GN_CT_SMART:
        if (!GetNewInkOrderURL(L"INK_SmartURL", info.DriverName, 2, strAddress)) return GNURL_EXP_NONE;
        break;
    case GN_CT_BUYINK: {
        CRefString strOrder;
        if (!GetNewInkOrderURL(L"INK_OrderURL", info.DriverName, 2, strOrder)) return GNURL_EXP_NONE;
        CLibrary hResource(info.ResourceName.IsEmpty() ? nullptr : LumLoadLibrary(info.ResourceName));
        if (!hResource) {
            log.Print(L"can't load the resource library\n");
            EndDrvAuxRegistry();
            return GNURL_EXP_NONE;
        }
        CRefString strPart;
        {
            CResourceModuleScope modules(hResource.Get());
            CRefString strStatText;
            const bool bStatus = IsEnableStatUrl(strStatText) == 1;
            if (IsAskUrlModule(strOrder)) {
                if (bStatus) {
                    strPart = ReadInkStatusPart(strPrinter);
                    if (!strPart.IsEmpty() && strPart.GetString()[0] == L'&') strPart = strPart.Sub(1);
                    strExtra = strPart + strExtra;
                }
            } else {
                CRefString strPrefix;
                strAddress = strPrefix.LoadString(kIdsAddressPrefix) ? strPrefix + strOrder : strOrder;
                if (bStatus) strPart = ReadInkStatusPart(strPrinter);
            }
        }
        hResource.Reset();
        if (IsAskUrlModule(strOrder)) return AskUrlModule(strPrinter, byCategory, strExtra, pnSize, pszBuffer);
        strAddress += strPart;
        log.Print(L"URL : %s\n", static_cast<LPCWSTR>(strAddress));
        return CopyOut(strAddress, pnSize, pszBuffer);
    }
    default:
        return AskUrlModule(strPrinter, byCategory, strExtra, pnSize, pszBuffer);
    }
    if (IsAskUrlModule(strAddress)) return AskUrlModule(strPrinter, byCategory, strExtra, pnSize, pszBuffer);
    log.Print(L"URL : %s\n", static_cast<LPCWSTR>(strAddress));
    return CopyOut(strAddress, pnSize, pszBuffer);
}

}  // namespace

extern "C" int LUMAPI PrGetGoNorvaUrl(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                      BYTE byCategory, LPCWSTR pszAdditional, int* pnSize,
                                      LPWSTR pszBuffer) noexcept {
    try {
        return GetGoNorvaUrl(pszPrinter, pszDriver, pszPort, pszModel, byCategory, pszAdditional, pnSize, pszBuffer);
    } catch (...) {
        return GNURL_EXP_NONE;
    }
}
