/*
 * Maps an ink-order mode name to an order type 3..7. From that type it derives the enabled
 * buttons, the message string id and argument letters, and the border line a remind-later stores.
 * It also formats messages only through the checked formatter and builds the quoted command line
 * for the host program. Each function range-checks its inputs and answers 0, null, false or
 * all-off instead of indexing out of range. The order type from InkOrderTypeOfMode is the key
 * every other lookup takes.
 */
#include "dialogs/inkordertext.h"

#include "dialogs/inkorder_ids.h"
#include "foundation/formatcheck.h"

#include <cwchar>
#include <cwctype>

namespace {

// Compares with towupper on each pair and stops at the shorter text, so the final check is true
// only when both end together; "MENU " therefore differs from "MENU".
bool EqualNoCase(const wchar_t* a, const wchar_t* b) noexcept {
    for (; *a && *b; ++a, ++b)
        if (std::towupper(*a) != std::towupper(*b)) return false;
    return *a == *b;
}

bool IsEmptyText(const wchar_t* psz) noexcept { return !psz || !*psz; }

// Rows by order type 3..7; columns: shut-off 1 word order 1, shut-off 1
// word order 3, shut-off 0 word order 1, shut-off 0 word order 3.
constexpr const char* kMessageArgs[5][4] = {
    {"BC", "BC", "BC", "B"},
    {"BCR", "CBR", "0BCR1", "C0BR1"},
    {"BCR", "CBR", "1BCR2", "C1BR2"},
    {"BCR", "CBR", "2BCR3", "C2BR"},
    {"BC", "CB", "BC", "CB"},
};

}  // namespace

int InkOrderTypeOfMode(const wchar_t* pszMode) noexcept {
    if (IsEmptyText(pszMode)) return 0;
    static constexpr const wchar_t* kModes[5] = {L"MENU", L"AUTO20", L"AUTO10", L"AUTO05", L"AUTO00"};
    for (int i = 0; i < 5; ++i)
        if (EqualNoCase(pszMode, kModes[i])) return i + 3;
    return 0;
}

InkOrderButtons InkOrderButtonsFor(int nOrderType) noexcept {
    switch (nOrderType) {
    case 3:
    case 7:
        return {true, false, true};
    case 4:
    case 5:
    case 6:
        return {true, true, true};
    default:
        return {false, false, false};
    }
}

unsigned InkOrderMessageString(int nOrderType, int nShutOff) noexcept {
    if (nOrderType < 3 || nOrderType > 7) return 0;
    // Ids run in two consecutive blocks indexed by type minus 3, e.g. type 5 with shut-off 0 gives
    // IDS_INKORDER_MSG + 2; a shut-off other than 0 or 1 has no string.
    if (nShutOff == 1) return IDS_INKORDER_MSG_SHUTOFF + unsigned(nOrderType - 3);
    if (nShutOff == 0) return IDS_INKORDER_MSG + unsigned(nOrderType - 3);
    return 0;
}

const char* InkOrderMessageArgs(int nOrderType, int nShutOff, int nWordOrder) noexcept {
    if (nOrderType < 3 || nOrderType > 7) return nullptr;
    if (nShutOff != 0 && nShutOff != 1) return nullptr;
    if (nWordOrder != 1 && nWordOrder != 3) return nullptr;
    // Shut-off 1 picks column 0 or 1, shut-off 0 picks 2 or 3, and word order 3 adds one; e.g.
    // type 4, shut-off 0, word order 3 gives row 1, column 3, "C0BR1".
    const int nColumn = (nShutOff == 1 ? 0 : 2) + (nWordOrder == 3 ? 1 : 0);
    return kMessageArgs[nOrderType - 3][nColumn];
}

bool FormatInkMessage(const wchar_t* pszFormat, const InkMessageArg* pArgs, int nArgs, std::wstring& sOut) {
    // A negative count is passed on as zero arguments rather than converted to a huge size.
    return FormatCheckedText(pszFormat, pArgs, nArgs > 0 ? size_t(nArgs) : 0, sOut);
}

bool InkOrderRemindLevel(int nOrderType, const InkBorderLines& lines, uint32_t* pdwLevel) noexcept {
    if (nOrderType < 4 || nOrderType > 6) return false;
    // Types 4..6 read dw[1..3], so dw[0] is never returned here; a null pdwLevel still yields
    // true, letting a caller just ask whether the type stores a level.
    if (pdwLevel) *pdwLevel = lines.dw[nOrderType - 3];
    return true;
}

bool SameDriversCommandLine(const SameDriversNames& names, std::wstring& sOut) {
    sOut.clear();
    const wchar_t* const fields[] = {names.pszProgram, names.pszMode,   names.pszPrinter,
                                     names.pszPort,    names.pszDriver, names.pszModel};
    // Every field is checked before anything is built, so any failure leaves sOut as cleared
    // above.
    for (const wchar_t* psz : fields) {
        if (!psz) return false;
        // A quote would close the field early and let the rest of the name act as switches.
        if (std::wcschr(psz, L'"')) return false;
    }
    // An empty program path would start the line with an empty quoted name.
    if (IsEmptyText(names.pszProgram)) return false;
    std::wstring s = L"\"";
    s += names.pszProgram;
    s += names.fSmart ? L"\" /ASMRT" : L"\" /A";
    s += L" /T \"";
    s += names.pszMode;
    s += L"\" /P \"";
    s += names.pszPrinter;
    // The port switch has no blank before its quote, unlike the other switches; the tests pin this
    // exact form.
    s += L"\" /O\"";
    s += names.pszPort;
    s += L"\" /D \"";
    s += names.pszDriver;
    s += L"\" /M \"";
    s += names.pszModel;
    s += L"\"";
    // Built in a local and swapped in at the end, so sOut holds either the whole line or nothing.
    sOut.swap(s);
    return true;
}
