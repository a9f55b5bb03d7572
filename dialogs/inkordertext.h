// The ink-order dialog's and exports' rules that need no window: order modes,
// button enabling, the main message's string and arguments, a format check
// for message texts that come from outside, and the command line that starts
// the host program once per printer of a driver. Windows-free, so the tables
// of cases run natively.
#pragma once
#include <cstdint>
#include <string>

#include "dialogs/inkorderrules.h"
#include "foundation/formatcheck.h"

// Order type of an order mode ("MENU" 3, "AUTO20" 4, "AUTO10" 5, "AUTO05" 6,
// "AUTO00" 7, any case); 0 for any other text.
int InkOrderTypeOfMode(const wchar_t* pszMode) noexcept;

struct InkOrderButtons {
    bool fBuyNow, fRemindLater, fCancel;
};
// Which of the three buttons the order type enables (all off for an unknown type).
InkOrderButtons InkOrderButtonsFor(int nOrderType) noexcept;

// Main-message string of an order type: shut-off state 1 picks the first
// set, 0 the second; 0 when the type or state has none.
unsigned InkOrderMessageString(int nOrderType, int nShutOff) noexcept;
// The message's arguments in order, one letter each: 'B' buy-now name,
// 'C' cartridge text, 'R' remind-me-later name, '0'-'3' border line n as a
// whole number. Null when the type, state or word order (1 or 3) has none.
const char* InkOrderMessageArgs(int nOrderType, int nShutOff, int nWordOrder) noexcept;

// One argument of a message: a text or a whole number.
using InkMessageArg = FormatArg;
// The message text comes from a resource or the driver: formatted only
// through the checked path of foundation/formatcheck.h (false, sOut empty,
// when its conversions do not fit the arguments).
bool FormatInkMessage(const wchar_t* pszFormat, const InkMessageArg* pArgs, int nArgs, std::wstring& sOut);

// Level "InkOrderLevel_1" gets on remind-me-later: border line 1, 2, 3 for
// order types 4, 5, 6; false for the others (nothing is written).
bool InkOrderRemindLevel(int nOrderType, const InkBorderLines& lines, uint32_t* pdwLevel) noexcept;

struct SameDriversNames {
    const wchar_t* pszProgram;   // the calling program's full path
    bool fSmart;                 // "/ASMRT" instead of "/A"
    const wchar_t* pszMode;
    const wchar_t* pszPrinter;
    const wchar_t* pszPort;
    const wchar_t* pszDriver;
    const wchar_t* pszModel;
};
// The command line that starts the host program for one printer. The program
// path is quoted so that a path with blanks names only itself. False (and no
// text) when a name is missing or holds a double quote, which would end its
// quoted field and add switches of its own.
bool SameDriversCommandLine(const SameDriversNames& names, std::wstring& sOut);
