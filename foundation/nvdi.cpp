/*
 * Loads the driver's settings module from the install directory and binds its twelve entries by
 * name into m_pfn, in the order of kEntryNames. IsBound is true only when every entry resolves.
 * The destructor calls the DeleteDC and Close entries on handles that callers have set.
 * GetHelpFile finds the model's help file without using the module.
 */
#include "foundation/libraryload.h"
#include "foundation/nvdi.h"

#include <string>

#include "foundation/profile.h"
#include "foundation/spoolinfo.h"

// Each name's position is its index into m_pfn, so kDeleteDC (8) and kClose (11) must keep
// matching the positions of NVDM_DeleteDC and NVDM_Close.
const char* const CNvdi::kEntryNames[CNvdi::kEntryCount] = {
    "NVDM_OpenW",   "NVDM_GetDriverInfo", "NVDM_GetCommandLevel", "NVDM_GetRange",
    "NVDM_GetData", "NVDM_SetData",       "NVDM_CreateDC",        "NVDM_ResetDC",
    "NVDM_DeleteDC", "NVDM_GetDevMode",   "NVDM_UpdateDevMode",   "NVDM_Close"};

namespace {
constexpr int kDeleteDC = 8;
constexpr int kClose = 11;
template <class T>
T Entry(FARPROC p) noexcept { return reinterpret_cast<T>(reinterpret_cast<void*>(p)); }
}  // namespace

CNvdi::CNvdi(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter, LPCWSTR pszPort)
    : m_strDriver(pszDriver), m_strModel(pszModel), m_strPrinter(pszPrinter), m_strPort(pszPort) {
    wchar_t szInstall[LUM_PATH_UNITS] = {};
    // Loaded from the install directory only: a bare name would go through the
    // search path and could pick up a stranger's DLL of that name.
    if (!GetInstallPath(szInstall, pszDriver, pszModel, pszPrinter)) return;
    // The install path already ends in exactly one backslash, so the module name is appended
    // directly.
    const std::wstring sPath = std::wstring(szInstall) + NVDI_MODULE_NAME;
    if (!FileExists(sPath)) return;
    m_hModule.Reset(LumLoadLibrary(sPath.c_str()));
    if (!m_hModule) return;
    bool bAll = true;
    // A missing entry leaves its slot null, so the object is loaded but not bound.
    for (int i = 0; i < kEntryCount; ++i) {
        m_pfn[i] = GetProcAddress(m_hModule.Get(), kEntryNames[i]);
        bAll = bAll && m_pfn[i];
    }
    m_bBound = bAll;
}

CNvdi::~CNvdi() {
    // DeleteDC runs before Close because it still takes the open handle.
    if (m_hdc && m_pfn[kDeleteDC]) Entry<PFN_NVDM_DeleteDC>(m_pfn[kDeleteDC])(m_hOpen, m_hdc);
    if (m_hOpen && m_pfn[kClose]) Entry<PFN_NVDM_Close>(m_pfn[kClose])(m_hOpen);
}

CRefString CNvdi::GetHelpFile(LPCWSTR pszProfile) const {
    try {
        CDriverFiles files;
        const bool bFiles = GetPrinterDriverFiles(m_strPrinter, files);
        if (pszProfile && *pszProfile && bFiles) {
            wchar_t szKey[LUM_PATH_UNITS] = {};
            // The size is passed in bytes (520, that is 260 units), and a result of 0 means the
            // key was found in the chosen language section.
            if (GetLangProfileString(L"VifHelpFile", szKey, sizeof(szKey), pszProfile) == 0) {
                const std::wstring sName =
                    ReadIniString(files.DataFilePath(), L"User Mode Printer Driver Information", szKey, 259);
                wchar_t szInstall[LUM_PATH_UNITS] = {};
                if (!sName.empty() && GetInstallPath(szInstall, m_strDriver, m_strModel, m_strPrinter))
                    return CRefString((std::wstring(szInstall) + sName).c_str());
            }
        }
        // Also reached when the profile route yields nothing; without the driver files the result
        // is empty.
        return bFiles ? CRefString(files.sHelpFile.c_str()) : CRefString();
    } catch (...) {
        return CRefString();
    }
}
