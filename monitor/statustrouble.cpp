// Troubleshooting information of a status: which help the status window
// offers for it (a maintenance utility, a utility window, or guide pages).
#include <cstdio>

#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/resmodule.h"
#include "foundation/tracelog.h"
#include "monitor/statusinfo.h"
#include "monitor/statusplatform.h"

namespace {

constexpr int IDR_TROUBLESHOOT_BASE = 11010;   // guide pages: RCDATA 11010 + troubleshooting number
constexpr int TS_SUPPORT_INK_REPLACEMENT = 0;  // UtIsSupportTypeW kinds
constexpr int TS_SUPPORT_PAPER_JAM = 4;

using PFN_UtIsSupportTypeW = int(WINAPI*)(LPCWSTR pszPrinter, LPCWSTR pszDriver, int nType);

}  // namespace

// The language section's switch for this troubleshooting number; 0 turns the
// help off. Missing section or key leaves it on.
bool CStatusInfo::TroubleshootingSwitchedOff(int nTsNo) const noexcept {
    // The language section is looked up once per object and cached: 0 means not yet tried, 1
    // found, -1 none, and with none every switch stays on.
    if (m_nLangSectionState == 0) {
        WCHAR szSection[LUM_PATH_UNITS] = {};
        int cch = LUM_PATH_UNITS;
        const bool fFound = SelectLangSection(szSection, &cch, m_strProfile) == LANGSEL_OK && szSection[0];
        m_strLangSection = fFound ? szSection : L"";
        m_nLangSectionState = fFound && !m_strLangSection.IsEmpty() ? 1 : -1;
    }
    if (m_nLangSectionState < 0) return false;
    // Only numbers 0 to kTsSwitches-1 keep their answer in m_anTsSwitch (0 not yet read, -1 off, 1
    // on); other numbers read the profile on every call.
    const bool fCached = nTsNo >= 0 && nTsNo < kTsSwitches;
    if (fCached && m_anTsSwitch[nTsNo] != 0) return m_anTsSwitch[nTsNo] < 0;
    WCHAR szKey[16];
    // Three digits at least, so number 7 gives the key "TSS007" and 123 gives "TSS123".
    swprintf(szKey, std::size(szKey), L"TSS%03d", nTsNo);
    // The default of 1 means only an explicit 0 switches the help off.
    const bool fOff = GetPrivateProfileIntW(m_strLangSection, szKey, 1, m_strProfile) == 0;
    if (fCached) m_anTsSwitch[nTsNo] = fOff ? -1 : 1;
    return fOff;
}

// Picks the help in order: nothing if switched off, then what the printer's utility library
// exports, then a guide page resource.
void CStatusInfo::SetTroubleDialogInfo(const StatusInfoEntry& row, TsInfo& ts) const noexcept {
    CTraceLog log(L"CStatusInfo::SetTroubleDialogInfo");
    // Reset first so that every early return leaves no help offered.
    ts.dwType = TROUBLESHOOT_TYPE_NONE;
    ts.strText.Clear();
    ts.hResource = nullptr;
    ts.nValue = 0;

    if (TroubleshootingSwitchedOff(row.nTsNo)) {
        log.Print(L"CStatusInfo::SetTroubleDialogInfo GetCurLangInt() == 0\n");
        return;
    }

    // Only the low 16 bits decide, so an nUtility of 0x10000 still consults the utility library
    // here.
    if (static_cast<int16_t>(row.nUtility & 0xFFFF) == 0) {
        StatusPrinterInfo info;
        const bool bPrinter = StatusPlatform().pfnGetPrinterInfo(info);
        const bool bUsable = bPrinter && StatusPlatform().pfnLocalCommandChannelUsable(info.strPrinter, info.strPort);
        CLibrary lib;
        // With no printer info or no utility library named, lib stays empty and all the library
        // branches below are skipped.
        if (bPrinter && !info.strUtilityDll.IsEmpty()) lib.Reset(LumLoadLibrary(info.strUtilityDll));
        if (lib) {
            HMODULE h = lib.Get();
            auto pfnSupport = reinterpret_cast<PFN_UtIsSupportTypeW>(
                reinterpret_cast<void*>(GetProcAddress(h, "UtIsSupportTypeW")));
            auto has = [h](const char* pszName) { return GetProcAddress(h, pszName) != nullptr; };
            // Because these branches form one else-if chain, a matching status whose export is
            // missing gets no other library help and goes on to the guide pages.
            if (bUsable && row.nRealStatusNo == 19 && info.nSetupUtility != 0) {
                if (has("UtSetupfromLumW")) {
                    ts.dwType = TROUBLESHOOT_TYPE_SETUP;
                    log.Print(L"Setup Utility\n");
                }
            } else if (row.nRealStatusNo == 6) {
                // Status 6 does not need a usable channel, but a library without UtIsSupportTypeW
                // never offers the paper jam window.
                if (pfnSupport && pfnSupport(info.strPrinter, info.strDriver, TS_SUPPORT_PAPER_JAM) != 0 &&
                    has("WndMethodPaperJamW")) {
                    ts.dwType = TROUBLESHOOT_TYPE_PAPERJAM;
                    log.Print(L"Paper Jam Window\n");
                }
            } else if (bUsable) {
                // A library without the support query counts as supporting ink replacement, so the
                // utility is tried; an explicit "unsupported" leads to the window instead, which
                // receives nUtility in nValue.
                if (!pfnSupport || pfnSupport(info.strPrinter, info.strDriver, TS_SUPPORT_INK_REPLACEMENT) != 0) {
                    if (has("UtInkReplacementW")) {
                        ts.dwType = TROUBLESHOOT_TYPE_UTILITY;
                        log.Print(L"Ink Replacement Utility\n");
                    }
                } else if (has("WndInkReplacementW")) {
                    ts.dwType = TROUBLESHOOT_TYPE_WINDOW;
                    ts.nValue = row.nUtility;
                    log.Print(L"Ink Replacement Window\n");
                }
            } else if (has("WndInkReplacementW")) {
                ts.dwType = TROUBLESHOOT_TYPE_WINDOW;
                ts.nValue = row.nUtility;
                log.Print(L"Ink Replacement Window\n");
            }
        }
    }

    // Guide pages are only a fallback when the library chose nothing.
    if (ts.dwType != TROUBLESHOOT_TYPE_NONE) return;
    // Without a resource library there is nothing to search: a null module
    // would search the host program instead.
    const HMODULE hRes = GetLumResourceModule();
    // For troubleshooting number 5 the resource searched is RCDATA 11015.
    HRSRC hRsrc = hRes ? FindResourceW(hRes, MAKEINTRESOURCEW(IDR_TROUBLESHOOT_BASE + row.nTsNo), RT_RCDATA)
                       : nullptr;
    if (hRsrc) {
        ts.dwType = TROUBLESHOOT_TYPE_RESOURCE;
        ts.hResource = hRsrc;
        return;
    }
    // No help found: ts keeps the reset values from the start.
    log.Print(L"CStatusInfo::SetTroubleDialogInfo pTsInfo->dwType = 0 return\n");
}
