// The ink-order and ink-monitor decisions that need no window or registry:
// border lines, the popup decision, the mode texts, the argument texts of the
// two outside programs, the ink monitor's popup state and the help-context
// number of the status window's help button. Windows-free, so the tables of
// cases run natively.
#pragma once
#include <cstdint>
#include <string>

#include "monitor/statusbuff.h"

inline constexpr int LUM_INK_BORDER_COUNT = 4;
struct InkBorderLines {
    uint32_t dw[LUM_INK_BORDER_COUNT] = {20, 10, 5, 0};   // percent of remaining ink
};

// Leading decimal integer of a text; 0 when it has none.
uint32_t LeadingDecimal(const wchar_t* psz) noexcept;
// The driver's "BorderLine" list taken apart four times; a null or empty text
// leaves the lines as they are.
void ParseBorderLineList(const wchar_t* pszList, InkBorderLines& lines) noexcept;

// Inks of a status record that really hold a level: the reply's count, never
// more than the record has room for.
int InkRecordCount(const StatusBuff& sb) noexcept;
// Lowest level among the first nMax inks (level codes 253-255 count as large
// numbers); false when the record has no ink at all.
bool LowestInkLevel(const StatusBuff& sb, int nMax, uint8_t* pbyMin) noexcept;

// Everything the ink-order popup decision reads, and what it decides.
struct InkOrderFacts {
    bool fPopupOn = false;          // effective popup switch is 1
    bool fTankType = false;         // the driver has an ink tank type
    bool fKeyOpen = false;          // the per-printer key opens
    uint32_t dwLastStored = 100;    // "InkOrderLast_1" (default 100)
    bool fLevelStored = false;      // "InkOrderLevel_1" exists
    uint32_t dwLevelStored = 0;
    bool fDisabled = false;         // "InkOrderDisable" is 1
    bool fDialogOpen = false;       // the ink-order dialog of the printer is on screen
    uint8_t byMin = 0;              // lowest ink level
    InkBorderLines borders;
};
struct InkOrderDecision {
    bool fStop = false;             // popups are switched off: nothing more happens
    bool fWriteLevel = false;       // "InkOrderLevel_1" = dwNewLevel (the ink has risen)
    uint32_t dwNewLevel = 0;
    bool fPopup = false;            // start the ink-order program with dwModeBorder
    uint32_t dwModeBorder = 0;
    bool fWriteLast = false;        // "InkOrderLast_1" = byMin
};
InkOrderDecision DecideInkOrder(const InkOrderFacts& f) noexcept;

// "AUTO20", "AUTO10", "AUTO05", "AUTO00" by the border the popup is for (the
// last equal line wins); empty when none is equal.
const wchar_t* InkOrderModeText(uint32_t dwModeBorder, const InkBorderLines& lines) noexcept;
// Cartridge number of an ink code from the library's cartridge code table; 0
// when the code is not in it.
uint32_t CartridgeNumberOfInkCode(uint16_t wInkCode) noexcept;
// The ink-order program's argument text, without its terminating zero.
std::wstring InkOrderArguments(const wchar_t* pszMode, const wchar_t* pszPrinter, const wchar_t* pszDriver,
                               const wchar_t* pszModel, const wchar_t* pszPort, const StatusBuff& sb);
// Name of the mutex the ink-order dialog holds: "/P " + the text after the
// last backslash of the per-printer key path + "/M " + the ink-order
// program's file name; empty when a part is longer than 259 units.
std::wstring InkOrderMutexName(const wchar_t* pszKeyPath, const wchar_t* pszProgram);

// The remaining-ink text of the ink-order program: two characters per ink,
// "NA" 255, "RE"/"WE" 254, "CI" 253 (any case), else hexadecimal (a non-digit
// first character gives 0, a non-digit second adds nothing). Fills up to four
// levels and returns how many pairs the text began; an empty text clears them.
int ParseInkRemainText(const wchar_t* psz, uint32_t (&levels)[4]) noexcept;
// The first two characters of a text read as a decimal number (0 when none).
uint32_t FirstPairDecimal(const wchar_t* psz) noexcept;

// ---- the ink monitor
std::wstring ReplaceBackslashes(const wchar_t* psz);
// The ink-monitor program's single-instance mutex: the printer with "/" for
// every "\", then "00".
std::wstring InkMonitorMutexName(const wchar_t* pszPrinter);
// Whether the popup state allows the popup kind ("L", "LH", "E" or another).
bool InkMonitorKindAllowed(uint32_t dwIsPopup, uint32_t dwPopup, const wchar_t* pszKind) noexcept;
// The "Popup" value written after a start of that kind.
uint32_t InkMonitorPopupValue(const wchar_t* pszKind) noexcept;
enum class EInkMonitorArgs { Ok, NoPrinter, NoDriver, NoPort, NoModel, NoKind };
// The ink-monitor program's argument text (without terminator), or the first
// missing item.
EInkMonitorArgs InkMonitorArguments(const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
                                    const wchar_t* pszModel, const wchar_t* pszKind, std::wstring& sText);
// The popup kind the status window asks the ink monitor for at a warning:
// "L" at the first warning (bWriteLow: remember byMin as "LowRemain"), "LH"
// once the level has fallen to half the level seen then.
const wchar_t* InkMonitorLowKind(uint32_t dwLowRemain, uint8_t byMin, bool* pfWriteLow) noexcept;
// Whether a warning code is one of the ink warnings that trigger the ink
// monitor (0x43, and 0x10 + i for the model's inks, at most ten).
bool IsInkMonitorWarning(uint8_t byCode, int nInkColors) noexcept;

// ---- the status window's help button
// Context number of a help string: "0x" and hexadecimal digits (anything
// else makes it 0), else decimal.
long HelpContextId(const wchar_t* psz) noexcept;
// Top of a window of height nHeight that must fit a screen of usable height
// nFull, or -1 when the window can stay where it is.
int KeepOnScreenTop(int nTop, int nHeight, int nFull) noexcept;
