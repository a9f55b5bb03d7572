// The driver's settings module ("nvset64.dll" / "nvset32.dll") and the
// model's help file.
#pragma once
#include <windows.h>

#include "foundation/handles.h"
#include "foundation/refstring.h"

#ifdef _WIN64
constexpr wchar_t NVDI_MODULE_NAME[] = L"nvset64.dll";
#else
constexpr wchar_t NVDI_MODULE_NAME[] = L"nvset32.dll";
#endif

using PFN_NVDM_Close = BOOL(WINAPI*)(HANDLE hOpen);
using PFN_NVDM_DeleteDC = BOOL(WINAPI*)(HANDLE hOpen, HDC hdc);

class CNvdi {
public:
    CNvdi(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter, LPCWSTR pszPort);
    CNvdi(const CNvdi&) = delete;
    CNvdi& operator=(const CNvdi&) = delete;
    virtual ~CNvdi();

    bool IsBound() const noexcept { return m_bBound; }
    bool IsLoaded() const noexcept { return m_hModule.IsValid(); }
    // The model's help file: through the profile's "VifHelpFile" and the
    // driver data file, else the driver's own help file.
    CRefString GetHelpFile(LPCWSTR pszProfile) const;

    static constexpr int kEntryCount = 12;
    static const char* const kEntryNames[kEntryCount];

private:
    CRefString m_strDriver, m_strModel, m_strPrinter, m_strPort;
    CLibrary m_hModule;
    FARPROC m_pfn[kEntryCount] = {};
    HANDLE m_hOpen = nullptr;   // set only by callers of the module's entries
    HDC m_hdc = nullptr;
    bool m_bBound = false;
};
