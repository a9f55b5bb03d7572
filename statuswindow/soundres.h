// The module whose WAVE resources are the status sounds of one printer.
#pragma once
#include <windows.h>

#include "foundation/refstring.h"
#include "monitor/globalinfo.h"

class CSoundResource : public CBaseObject {
public:
    // Finds the module for the model of the printer in the information
    // store; never fails outwardly (IsReady says whether one is held).
    explicit CSoundResource(LPCWSTR pszModelId) noexcept;
    CSoundResource(const CSoundResource&) = delete;
    CSoundResource& operator=(const CSoundResource&) = delete;
    ~CSoundResource() override;

    bool IsReady() const noexcept { return m_fReady != 0; }
    HMODULE Module() const noexcept { return m_hModule; }

    CRefString m_strProfile;
    CRefString m_strLangSection;
    int m_fReady = 0;
    CRefString m_strInstallPath;   // ends with "\"
    HMODULE m_hModule = nullptr;   // may be the library-wide resource module, which is not ours to free
};

// Whether a name from outside names a file of the install folder alone (no
// folder part, no drive, no parent step).
bool IsPlainFileName(LPCWSTR pszName) noexcept;

// Whether a profile's WAVRES value names a file inside the install folder:
// a relative path ("Sounds\wav.dll") without a drive, a leading separator
// or a step out of a folder.
bool IsInstallRelativePath(LPCWSTR pszName) noexcept;
