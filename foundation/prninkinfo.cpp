/*
 * Maps a cartridge index to its key in the "InkInfo" section and reads that key's text from the
 * printer driver's data file. GetVifInkInfo remembers the data file path for the last printer
 * name, compared without case, so repeated calls for one printer look up the driver files once.
 * GetVifInkInfoVertical builds on it by turning each "/" into a line break. Every entry point
 * clears the output first, so any failure leaves an empty string.
 */
#include "foundation/prninkinfo.h"

#include <string>

#include "foundation/spoolinfo.h"
#include "foundation/tracelog.h"

namespace {
// The array position is the cartridge index: 0 reads key "BK" and 15 reads key "OR". Any index
// outside 0 to 15 has no key.
constexpr LPCWSTR kInkKeys[] = {L"BK", L"CL", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY",
                                L"PK", L"LK", L"MK", L"RD", L"BL", L"LLK", L"CB", L"OR"};
}

CPrnInkInfo::~CPrnInkInfo() = default;

LPCWSTR CPrnInkInfo::InkKey(int nCartridge) noexcept {
    if (nCartridge < 0 || nCartridge >= static_cast<int>(std::size(kInkKeys))) return nullptr;
    return kInkKeys[nCartridge];
}

int CPrnInkInfo::ReadInkInfo(LPCWSTR pszDataFile, int nCartridge, LPWSTR pszOut) {
    if (!pszOut) return 0;
    pszOut[0] = L'\0';
    const LPCWSTR pszKey = InkKey(nCartridge);
    if (!pszKey || !pszDataFile || !*pszDataFile) return 0;
    try {
        // A text of at most 126 units, plus its terminator, stays inside the 128-unit buffer
        // callers pass.
        const std::wstring s = ReadIniString(pszDataFile, L"InkInfo", pszKey, 126);
        wmemcpy(pszOut, s.c_str(), s.size() + 1);
        return s.empty() ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

int CPrnInkInfo::GetVifInkInfo(LPCWSTR pszPrinter, int nCartridge, LPWSTR pszOut) {
    if (!pszOut) return 0;
    pszOut[0] = L'\0';
    if (!pszPrinter || !*pszPrinter) return 0;
    // The data file kept from an earlier call belongs to that call's printer.
    if (m_strPrinter.CompareNoCase(pszPrinter) != 0) m_strDataFile.Clear();
    m_strPrinter = pszPrinter;
    try {
        if (m_strDataFile.IsEmpty()) {
            CDriverFiles files;
            // On failure the cache stays empty, so the next call for this printer tries again.
            if (!GetPrinterDriverFiles(pszPrinter, files)) return 0;
            m_strDataFile = files.DataFilePath().c_str();
        }
    } catch (...) {
        return 0;
    }
    return ReadInkInfo(m_strDataFile, nCartridge, pszOut);
}

int CPrnInkInfo::GetVifInkInfoVertical(LPCWSTR pszPrinter, int nCartridge, LPWSTR pszOut) {
    if (!pszOut) return 0;
    pszOut[0] = L'\0';
    CTraceLog log(L"CPrnInkInfo::GetVifInkInfoVertical");
    log.Print(L"lpPrnName = %s, enCardridgeNum = %d\n", pszPrinter ? pszPrinter : L"", nCartridge);
    wchar_t sz[PRNINK_TEXT_UNITS] = {};
    if (!GetVifInkInfo(pszPrinter, nCartridge, sz)) return 0;
    std::wstring s;
    for (const wchar_t* p = sz; *p; ++p) {
        if (*p == L'/') s += L"\r\n";
        else s += *p;
    }
    if (s.size() + 1 > PRNINK_TEXT_UNITS) return 0;   // the caller's buffer holds 128 units
    wmemcpy(pszOut, s.c_str(), s.size() + 1);
    log.Print(L"lpCardridgeType = %s\n", pszOut);
    return 1;
}
