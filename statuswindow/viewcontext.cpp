/*
 * Answers the ink and tips panes' questions about their printer from the untyped context handed to
 * CBaseView::Initialize. Model profile values are read from the context's profile file and model
 * section, and the tips setting from a per-user registry value under the printer's key. Each falls
 * back to a default when the context, one of its strings or the key is missing.
 */
#include "statuswindow/viewcontext.h"

#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "monitor/globalinfo.h"

namespace {

const CViewContext* AsContext(const void* pContext) noexcept { return static_cast<const CViewContext*>(pContext); }

bool HasProfile(const CViewContext* p) noexcept {
    // A profile value needs both a non-empty profile path and a non-empty model section; without
    // either, each reader returns its default.
    return p && p->pszProfile && *p->pszProfile && p->pszModel && *p->pszModel;
}

}  // namespace

int ContextInkColorCount(const void* pContext) noexcept {
    const CViewContext* p = AsContext(pContext);
    const int nDefault = GlobalInfo().INKCOLORNUM;
    if (!HasProfile(p)) return nDefault;
    return GetModelProfileInt(p->pszProfile, p->pszModel, L"INKCOLORNUM", nDefault);
}

int ContextShutOffDefault(const void* pContext) noexcept {
    const CViewContext* p = AsContext(pContext);
    if (!HasProfile(p)) return 0;
    // Any profile value other than 1 reads as 0, and so does a missing profile.
    return GetModelProfileInt(p->pszProfile, p->pszModel, L"ShutOffDefON", 0) == 1 ? 1 : 0;
}

int ContextDisplayTips(const void* pContext) noexcept {
    const CViewContext* p = AsContext(pContext);
    if (!p || !p->pszPrinterKey || !*p->pszPrinterKey) return 1;
    CRegistryKey key(HKEY_CURRENT_USER, p->pszPrinterKey);
    if (!key.IsOpen()) return 1;
    return key.QueryDWORD(L"DisplayTips", 1) != 0 ? 1 : 0;
}
