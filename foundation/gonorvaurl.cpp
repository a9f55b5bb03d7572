/*
 * Fetches a URL for a printer's model from the URL module its driver names. ReadDriverInfo finds
 * the driver's data file and model name, at construction and again at the start of each
 * GetGoNorvaUrl call. GetUrlModulePath joins the data file's directory with the module name listed
 * in it; GetGoNorvaUrl loads that module, calls GN_GetURLW, copies the answer into the GlobalAlloc
 * block held in m_hUrl, and then into the caller's buffer when it is large enough. m_hUrl keeps
 * only the latest URL and is freed on the next call or on destruction.
 */
#include "foundation/gonorvaurl.h"

#include <cwchar>
#include <string>

#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/spoolinfo.h"
#include "foundation/tracelog.h"

namespace {
constexpr wchar_t kDriverSection[] = L"User Mode Printer Driver Information";
// No address of ours comes near this; a longer answer is a broken module.
constexpr int kMaxUrlUnits = 64 * 1024;
}  // namespace

CGoNorvaUrl::CGoNorvaUrl(LPCWSTR pszPrinter) : m_strPrinter(pszPrinter) { ReadDriverInfo(); }

CGoNorvaUrl::~CGoNorvaUrl() {
    if (m_hUrl) GlobalFree(m_hUrl);
}

// Returns 1 only when a model name was found: ModelNameI in the driver section first, then
// DeviceName in the section named after the driver. Any exception gives 0 and keeps whatever was
// assigned before it.
int CGoNorvaUrl::ReadDriverInfo() {
    try {
        CDriverFiles files;
        if (!GetPrinterDriverFiles(m_strPrinter, files)) return 0;
        const std::wstring sData = files.DataFilePath();
        // Set before the model lookup, so the module path can still be found when no model name
        // is.
        m_strDataFile = sData.c_str();
        std::wstring sModel = ReadIniString(sData, kDriverSection, L"ModelNameI", 259);
        if (sModel.empty()) sModel = ReadIniString(sData, files.sDriverName.c_str(), L"DeviceName", 259);
        m_strModel = sModel.c_str();
        return sModel.empty() ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

CRefString CGoNorvaUrl::GetUrlModulePath() const {
    try {
        const std::wstring sData(static_cast<LPCWSTR>(m_strDataFile));
        const size_t at = sData.rfind(L'\\');
        if (at == std::wstring::npos) return CRefString();   // modules are loaded by full path only
        std::wstring sName = ReadIniString(sData, kDriverSection, L"GoNorvaModuleI32", 259);
        if (sName.empty()) sName = ReadIniString(sData, kDriverSection, L"GoNorvaModuleI", 259);
        if (sName.empty()) return CRefString();
        return CRefString((sData.substr(0, at + 1) + sName).c_str());
    } catch (...) {
        return CRefString();
    }
}

int CGoNorvaUrl::GetGoNorvaUrl(LPWSTR pszOut, LPVOID pExtra, int nCategory, DWORD* pcbSize) {
    CTraceLog log(L"CGoNorvaUrl::GetGoNorvaUrl");
    if (m_strPrinter.IsEmpty() || !pcbSize) return GNURL_FAILED;
    ReadDriverInfo();
    const CRefString strDll = GetUrlModulePath();
    log.Print(L"csGoNorvaDll = %s\n", static_cast<LPCWSTR>(strDll));
    if (strDll.IsEmpty()) return GNURL_FAILED;
    CLibrary hModule(LumLoadLibrary(strDll));
    if (!hModule) return GNURL_FAILED;
    const auto pfnGet =
        reinterpret_cast<PFN_GN_GetURLW>(reinterpret_cast<void*>(GetProcAddress(hModule.Get(), "GN_GetURLW")));
    const auto pfnFree =
        reinterpret_cast<PFN_GN_freeW>(reinterpret_cast<void*>(GetProcAddress(hModule.Get(), "GN_freeW")));
    if (!pfnGet) return GNURL_FAILED;
    LPWSTR pszUrl = nullptr;
    log.Print(L"Before: GN_GetURLW\n");
    const int nLen = pfnGet(nCategory, m_strModel, pExtra, &pszUrl);
    log.Print(L"After: GN_GetURLW\n");
    log.Print(L"lpURLPtr = %s\n", pszUrl ? pszUrl : L"");
    log.Print(L"nUrlSize = %d\n", nLen);
    // Frees the module's copy with its own GN_freeW when exported, else with GlobalFree, and
    // clears the pointer so a second call does nothing; it must run before the module is unloaded
    // because GN_freeW lives in it.
    auto release = [&] {
        if (!pszUrl) return;
        if (pfnFree) pfnFree(pszUrl);
        else GlobalFree(pszUrl);
        pszUrl = nullptr;
    };
    if (nLen <= 0 || nLen > kMaxUrlUnits || !pszUrl) {
        release();
        return GNURL_FAILED;
    }
    // The length is the module's word; never copy past its own terminator.
    const size_t cch = wcsnlen(pszUrl, static_cast<size_t>(nLen));
    // Bytes for the units plus a terminator: 20 units need 42.
    const DWORD cbNeeded = static_cast<DWORD>(cch * 2 + 2);
    if (m_hUrl) GlobalFree(m_hUrl);
    m_hUrl = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, cbNeeded);
    if (!m_hUrl) {
        log.Print(L"GoNORVA Error = %d\n", nLen);
        release();
        return GNURL_FAILED;
    }
    auto* pszCopy = static_cast<LPWSTR>(m_hUrl);
    wmemcpy(pszCopy, pszUrl, cch);
    pszCopy[cch] = L'\0';
    release();
    hModule.Reset();
    int nResult = GNURL_TOO_SMALL;
    // A null pszOut or a buffer under cbNeeded writes nothing and gives GNURL_TOO_SMALL; either
    // way *pcbSize then holds cbNeeded.
    if (pszOut && *pcbSize >= cbNeeded) {
        memcpy(pszOut, pszCopy, cbNeeded);
        nResult = GNURL_OK;
    }
    *pcbSize = cbNeeded;
    log.Print(L"nSize = %d\n", static_cast<int>(cbNeeded));
    return nResult;
}
