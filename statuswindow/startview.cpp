// PrStartView: the export that runs the status window of a printer on the
// caller's thread until the window closes.
#include "statuswindow/startview.h"

#include <memory>

#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/lumhelpers.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"
#include "monitor/globalinfo.h"
#include "monitor/targetprinter.h"
#include "statuswindow/detail.h"

namespace {

// The library-wide modules switched to the libraries this run loaded; given
// back before those libraries are freed, so nothing points into an unloaded module.
class CViewModules {
public:
    CViewModules() noexcept
        : m_hDialog(LumDialogModule()), m_hString(GetLumResourceModule()), m_hBitmap(LumBitmapModule()) {}
    ~CViewModules() {
        LumSetDialogModule(m_hDialog);
        SetLumResourceModule(m_hString);
        LumSetBitmapModule(m_hBitmap);
    }
    CViewModules(const CViewModules&) = delete;
    CViewModules& operator=(const CViewModules&) = delete;

private:
    HMODULE m_hDialog, m_hString, m_hBitmap;
};

// Records the running window while it lives. It takes out only its own
// record: windows on other threads end in any order.
class CRunningDetail {
public:
    explicit CRunningDetail(CDetail* p) noexcept : m_p(p) { LumAddRunningDetail(p); }
    ~CRunningDetail() { LumRemoveRunningDetail(m_p); }
    CRunningDetail(const CRunningDetail&) = delete;
    CRunningDetail& operator=(const CRunningDetail&) = delete;

private:
    CDetail* m_p;
};

void ReadProfileIntegers(LPCWSTR pszProfile, LPCWSTR pszModel) noexcept {
    CGlobalInfo& g = GlobalInfo();
    const wchar_t* pszFile = pszProfile ? pszProfile : L"";
    const wchar_t* pszSection = pszModel ? pszModel : L"";
    g.INKCOLORNUM = static_cast<int>(GetPrivateProfileIntW(pszSection, L"INKCOLORNUM", 4, pszFile));
    g.SetupUtility = static_cast<int>(GetPrivateProfileIntW(pszSection, L"SetupUtility", 0, pszFile));
    g.CommErrDisableTime = static_cast<int>(GetPrivateProfileIntW(pszSection, L"CommErrDisableTime", 0, pszFile));
}

int StartView(int nViewType, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
              LPCWSTR pszProfile, LPCWSTR pszResource, const void* pRequest, DWORD cbRequest) {
    CTraceLog log(L"PrStartView");
    if (pszPrinter && *pszPrinter && IsLumInvalid(pszPrinter)) return 1;
    if (BaseInfo().SetPrinterInformation(pszPrinter, pszDriver, pszPort, pszModel, pszProfile, pszResource,
                                         nullptr) < 0)
        return 1;
    if (!pszResource || !*pszResource) return 1;
    CLibrary hResource(LumLoadLibrary(pszResource));
    if (!hResource) {
        log.Print(L"resource library not loaded : %s\n", pszResource);
        return 1;
    }
    CLibrary hBitmap;
    if (!BaseInfo().BmpResName.IsEmpty()) hBitmap.Reset(LumLoadLibrary(BaseInfo().BmpResName));

    {
        // Declared after the libraries: given back before they are freed.
        CViewModules modules;
        LumSetDialogModule(hResource.Get());
        SetLumResourceModule(hResource.Get());
        if (hBitmap) LumSetBitmapModule(hBitmap.Get());

        AskForTrayIconEntry(pszPrinter, pszDriver, pszPort, pszModel);
        ReadProfileIntegers(pszProfile, pszModel);

        // Only a progress start hands over a request, and only one that can hold its size word.
        const bool fRequest = nViewType == 3 && pRequest && cbRequest >= 4;
        auto pDetail = std::make_unique<CDetail>();
        CRunningDetail running(pDetail.get());
        pDetail->DoModal(pszPrinter, pszPort, pszModel, pszProfile, 0, nViewType, fRequest ? pRequest : nullptr,
                         fRequest ? cbRequest : 0, hResource.Get());
        pDetail.reset();
    }
    return 0;
}

}  // namespace

extern "C" int LUMAPI PrStartView(int nViewType, LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort,
                                  LPCWSTR pszModel, LPCWSTR pszProfile, LPCWSTR pszResource, void* pRequest,
                                  DWORD cbRequest) noexcept {
    try {
        return StartView(nViewType, pszPrinter, pszDriver, pszPort, pszModel, pszProfile, pszResource, pRequest,
                         cbRequest);
    } catch (...) {
        // Nothing escapes an export: an allocation that failed ends the run as "not shown".
        return 1;
    }
}

// Exported as "IsMyTargetPrinter" (lummon.def): the host programs ask it directly.
extern "C" int LUMAPI LumExportIsMyTargetPrinter(LPCWSTR pszPrinter) noexcept { return IsMyTargetPrinter(pszPrinter); }
