// Cartridge names of a printer, read from its driver's data file (section
// "InkInfo"). Base of the extended reader of the status texts.
#pragma once
#include <windows.h>

#include <memory>

#include "foundation/refstring.h"

constexpr int PRNINK_TEXT_UNITS = 128;

class CPrnInkInfo {
public:
    explicit CPrnInkInfo(void* pOwner = nullptr) noexcept : m_pOwner(pOwner) {}
    CPrnInkInfo(const CPrnInkInfo&) = delete;
    CPrnInkInfo& operator=(const CPrnInkInfo&) = delete;
    virtual ~CPrnInkInfo();

    // The cartridge text for index nCartridge into pszOut (128 units); 1 when found.
    int GetVifInkInfo(LPCWSTR pszPrinter, int nCartridge, LPWSTR pszOut);
    // As GetVifInkInfo with every "/" made a line break; 0 when that no longer fits.
    int GetVifInkInfoVertical(LPCWSTR pszPrinter, int nCartridge, LPWSTR pszOut);
    // Reads the "InkInfo" key of the index from the data file (up to 126 units).
    static int ReadInkInfo(LPCWSTR pszDataFile, int nCartridge, LPWSTR pszOut);
    // Key of section "InkInfo" for a cartridge index; null for an unknown index.
    static LPCWSTR InkKey(int nCartridge) noexcept;

protected:
    void* m_pOwner = nullptr;              // kept for the derived reader
    std::unique_ptr<BYTE[]> m_pBuffer;     // used by the derived reader
    CRefString m_strPrinter;
    CRefString m_strText1;                 // used by the derived reader
    CRefString m_strText2;                 // used by the derived reader
    CRefString m_strDataFile;              // filled on first use
};
