/*
 * Holds the ink-order and ink-monitor rules, working only on wide strings and the status record.
 * Driver texts become numbers through LeadingDecimal and the hex helpers. DecideInkOrder turns the
 * lowest ink level, the stored level, the last value and the four border lines into what to write
 * and whether to pop up. InkOrderModeText then names the chosen border. The argument builders
 * append quoted switches one line each. The ink-monitor helpers, read together with the stored
 * "Popup" value, form a ladder of popup kinds.
 */
#include "dialogs/inkorderrules.h"

#include <cwchar>

namespace {

// True for null as well as for a zero-length text, so callers need no separate null check.
bool Empty(const wchar_t* psz) noexcept { return !psz || !*psz; }

// Rows of the library's cartridge code table: ink code, sub-index,
// cartridge number; the two further words of a row are unused here.
struct CartridgeCodeRow {
    uint16_t wInkCode;
    uint16_t wSubIndex;
    uint32_t dwNumber;
};
// Sentinel of the last row: the lookup stops on it, so this code is never matched.
constexpr uint16_t kCartridgeTableEnd = 0xFFFF;
// When rows share an ink code, the first row's number is returned; the sub-index is never read.
constexpr CartridgeCodeRow kCartridgeCodes[] = {
    {0x40, 2, 4}, {0x40, 0, 4}, {0x40, 3, 4}, {0x40, 1, 4}, {kCartridgeTableEnd, 0, 0}};

// Appends the switch, the value in double quotes and a newline; a null value gives empty quotes.
void AppendQuoted(std::wstring& s, const wchar_t* pszSwitch, const wchar_t* pszValue) {
    s += pszSwitch;
    s += L'"';
    s += pszValue ? pszValue : L"";
    s += L"\"\n";
}

// Upper-case digits of the low byte only, e.g. 253 gives "FD".
void AppendHex2(std::wstring& s, unsigned v) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    s += kHex[(v >> 4) & 0xF];
    s += kHex[v & 0xF];
}

// "%02d" of a number that may have more digits.
void AppendDec2(std::wstring& s, uint32_t v) {
    // Each remainder is inserted at the front, so digits come out most significant first; zero
    // gives "0", padded to "00", while 511 stays "511".
    std::wstring digits;
    do {
        digits.insert(digits.begin(), wchar_t(L'0' + v % 10));
        v /= 10;
    } while (v);
    if (digits.size() < 2) digits.insert(digits.begin(), L'0');
    s += digits;
}

// Returns -1 for any non-hex character; callers use that to reject a text or to skip a digit.
int HexDigit(wchar_t ch) noexcept {
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
    return -1;
}

}  // namespace

// Skips only spaces and tabs, then reads digits up to the first non-digit; null or no digits gives
// 0.
uint32_t LeadingDecimal(const wchar_t* psz) noexcept {
    if (!psz) return 0;
    while (*psz == L' ' || *psz == L'\t') ++psz;
    uint32_t v = 0;
    for (; *psz >= L'0' && *psz <= L'9'; ++psz) {
        // A percentage never needs more; a longer run must not wrap round.
        if (v > 100000000u) return v;
        // At most 100000000 reaches this line, so v*10+9 stays below 2^32; twenty nines stop at
        // 999999999.
        v = v * 10 + uint32_t(*psz - L'0');
    }
    return v;
}

void ParseBorderLineList(const wchar_t* pszList, InkBorderLines& lines) noexcept {
    if (Empty(pszList)) return;
    const wchar_t* p = pszList;
    // Reads at p, then moves past the next comma; with no comma left p stays, so "20,10" gives 20,
    // 10, 10, 10, and a gap without a number reads 0.
    for (uint32_t& dw : lines.dw) {
        dw = LeadingDecimal(p);
        if (const wchar_t* pComma = wcschr(p, L',')) p = pComma + 1;
    }
}

// Clamps the reply's count to the array size, so loops over byInkLevel and wInkCode stay inside
// them.
int InkRecordCount(const StatusBuff& sb) noexcept {
    return sb.byInkCount < LUM_STATUS_MAX_INKS ? sb.byInkCount : LUM_STATUS_MAX_INKS;
}

// Scans min(count, nMax) levels; on false, or with a null pointer, the caller's byte is left
// unchanged.
bool LowestInkLevel(const StatusBuff& sb, int nMax, uint8_t* pbyMin) noexcept {
    int n = InkRecordCount(sb);
    if (nMax < n) n = nMax;
    if (n <= 0) return false;
    uint8_t m = sb.byInkLevel[0];
    for (int i = 1; i < n; ++i)
        if (sb.byInkLevel[i] < m) m = sb.byInkLevel[i];
    if (pbyMin) *pbyMin = m;
    return true;
}

InkOrderDecision DecideInkOrder(const InkOrderFacts& f) noexcept {
    InkOrderDecision d;
    // With popups off, only fStop is set; nothing is written.
    if (!f.fPopupOn) {
        d.fStop = true;
        return d;
    }
    const uint32_t m = f.byMin;
    const uint32_t* b = f.borders.dw;
    // Without a tank type and an open key, the last value reads 0 and the level keeps the marker,
    // so any minimum below it counts as due.
    const uint32_t dwLast = f.fTankType && f.fKeyOpen ? f.dwLastStored : 0;
    uint32_t dwLevel = 0xFFFFFFFFu;   // -1: no level yet, above every minimum
    if (f.fTankType && f.fKeyOpen && f.fLevelStored) dwLevel = f.dwLevelStored;
    if (m > dwLast && f.fTankType) {
        // The ink has risen since the last decision: back to its band.
        uint32_t v = b[0];
        // Each border above m moves v down one band, so v ends as the first border not above m: m
        // 7 gives 5, m 100 gives 20.
        if (b[0] > m) v = b[1];
        if (b[1] > m) v = b[2];
        if (b[2] > m) v = b[3];
        if (f.fKeyOpen) {
            d.fWriteLevel = true;
            d.dwNewLevel = v;
            dwLevel = v;
        }
    }
    // Empty ink asks for border 0 whatever the stored level; the disable and open-dialog rules
    // below can still cancel it.
    if (m == 0) {
        d.fPopup = true;
        d.dwModeBorder = 0;
    } else if (dwLevel > m) {
        uint32_t v = 0;
        if (b[0] > m) v = b[0];
        if (b[1] > m) v = b[1];
        if (b[2] > m) v = b[2];
        if (b[3] == m) v = b[3];
        d.fPopup = true;
        d.dwModeBorder = v;
    }
    // The user's disable counts only with a tank type, an open dialog always cancels, and neither
    // touches fWriteLast.
    if (f.fTankType && f.fDisabled) d.fPopup = false;
    if (f.fDialogOpen) d.fPopup = false;
    // Storing the minimum makes the next call's risen test compare against this minimum.
    d.fWriteLast = f.fTankType && f.fKeyOpen;
    return d;
}

// A later equal line overwrites an earlier one, so four lines of 15 give "AUTO00".
const wchar_t* InkOrderModeText(uint32_t dwModeBorder, const InkBorderLines& lines) noexcept {
    const wchar_t* psz = L"";
    if (dwModeBorder == lines.dw[0]) psz = L"AUTO20";
    if (dwModeBorder == lines.dw[1]) psz = L"AUTO10";
    if (dwModeBorder == lines.dw[2]) psz = L"AUTO05";
    if (dwModeBorder == lines.dw[3]) psz = L"AUTO00";
    return psz;
}

// The scan stops at the end row, so the sentinel code returns 0 like any absent code.
uint32_t CartridgeNumberOfInkCode(uint16_t wInkCode) noexcept {
    for (const CartridgeCodeRow& row : kCartridgeCodes) {
        if (row.wInkCode == kCartridgeTableEnd) break;
        if (row.wInkCode == wInkCode) return row.dwNumber;
    }
    return 0;
}

std::wstring InkOrderArguments(const wchar_t* pszMode, const wchar_t* pszPrinter, const wchar_t* pszDriver,
                               const wchar_t* pszModel, const wchar_t* pszPort, const StatusBuff& sb) {
    std::wstring sLevels, sNotify, sCodes;
    // Only inks the reply really holds, and never more than the program reads.
    const int n = InkRecordCount(sb) < 4 ? InkRecordCount(sb) : 4;
    // Each level is two hex digits. Number and code are each at least two decimal digits, so codes
    // from 100 up widen, e.g. 0x1FF gives "511".
    for (int i = 0; i < n; ++i) {
        AppendHex2(sLevels, sb.byInkLevel[i]);
        AppendDec2(sNotify, CartridgeNumberOfInkCode(sb.wInkCode[i]));
        AppendDec2(sCodes, sb.wInkCode[i]);
    }
    std::wstring s = L" /A\n";
    AppendQuoted(s, L" /T ", pszMode);
    AppendQuoted(s, L" /P ", pszPrinter);
    AppendQuoted(s, L" /D ", pszDriver);
    AppendQuoted(s, L" /M ", pszModel);
    AppendQuoted(s, L" /O ", pszPort);
    AppendQuoted(s, L"/L ", sLevels.c_str());
    AppendQuoted(s, L"/N ", sNotify.c_str());
    AppendQuoted(s, L"/IC ", sCodes.c_str());
    return s;
}

std::wstring InkOrderMutexName(const wchar_t* pszKeyPath, const wchar_t* pszProgram) {
    // Text after the last backslash, or the whole text; null gives an empty string.
    auto lastPart = [](const wchar_t* psz) {
        const wchar_t* p = psz ? wcsrchr(psz, L'\\') : nullptr;
        return std::wstring(p ? p + 1 : (psz ? psz : L""));
    };
    const std::wstring sKey = lastPart(pszKeyPath);
    const std::wstring sProgram = lastPart(pszProgram);
    // One overlong part empties the whole name, so an empty result means no name.
    if (sKey.size() > 259 || sProgram.size() > 259) return {};
    return L"/P " + sKey + L"/M " + sProgram;
}

int ParseInkRemainText(const wchar_t* psz, uint32_t (&levels)[4]) noexcept {
    // Other texts leave the slots past the returned count untouched.
    if (!psz || !*psz) {
        for (uint32_t& v : levels) v = 0;
        return 0;
    }
    const size_t n = wcslen(psz);
    int nCount = 0;
    // At most four pairs, each starting inside the text; a lone last character pairs with zero, so
    // "5" gives 0x50.
    for (size_t i = 0; i < 4 && 2 * i < n; ++i) {
        const wchar_t a = psz[2 * i];
        const wchar_t b = 2 * i + 1 < n ? psz[2 * i + 1] : L'\0';
        // Adding 32 lower-cases the ASCII capitals compared here, making the match
        // case-insensitive.
        auto is = [a, b](wchar_t x, wchar_t y) {
            return (a == x || a == wchar_t(x + 32)) && (b == y || b == wchar_t(y + 32));
        };
        uint32_t v = 0;
        if (is(L'N', L'A')) {
            v = 255;
        } else if (is(L'R', L'E') || is(L'W', L'E')) {
            v = 254;
        } else if (is(L'C', L'I')) {
            v = 253;
        } else if (HexDigit(a) >= 0) {
            v = uint32_t(HexDigit(a)) << 4;
            if (HexDigit(b) >= 0) v |= uint32_t(HexDigit(b));
        }
        levels[i] = v;
        nCount = int(i) + 1;
    }
    return nCount;
}

uint32_t FirstPairDecimal(const wchar_t* psz) noexcept {
    if (!psz) return 0;
    // The second character is read only after a non-terminator, so "7" is not read past its end;
    // "6401" gives 64.
    wchar_t sz[3] = {psz[0], psz[0] ? psz[1] : L'\0', L'\0'};
    return LeadingDecimal(sz);
}

std::wstring ReplaceBackslashes(const wchar_t* psz) {
    std::wstring s = psz ? psz : L"";
    for (wchar_t& ch : s)
        if (ch == L'\\') ch = L'/';
    return s;
}

std::wstring InkMonitorMutexName(const wchar_t* pszPrinter) { return ReplaceBackslashes(pszPrinter) + L"00"; }

// With PopupValue this forms a ladder: after "L", Popup 1 still lets "LH", "E" and others pass;
// after "E", Popup 3 lets only other kinds pass. The comparison is case-sensitive, so "l" is
// another kind.
bool InkMonitorKindAllowed(uint32_t dwIsPopup, uint32_t dwPopup, const wchar_t* pszKind) noexcept {
    if (dwIsPopup != 0) return false;
    if (Empty(pszKind)) return false;
    if (wcscmp(pszKind, L"L") == 0) return dwPopup == 0;
    if (wcscmp(pszKind, L"LH") == 0) return dwPopup <= 1;
    if (wcscmp(pszKind, L"E") == 0) return dwPopup <= 2;
    return true;
}

uint32_t InkMonitorPopupValue(const wchar_t* pszKind) noexcept {
    if (pszKind && wcscmp(pszKind, L"L") == 0) return 1;
    if (pszKind && wcscmp(pszKind, L"LH") == 0) return 2;
    return 3;
}

EInkMonitorArgs InkMonitorArguments(const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
                                    const wchar_t* pszModel, const wchar_t* pszKind, std::wstring& sText) {
    // The header is set first, so on a missing item sText keeps the switches appended before it.
    sText = L"/PPOP\n";
    if (Empty(pszPrinter)) return EInkMonitorArgs::NoPrinter;
    AppendQuoted(sText, L" /p", pszPrinter);
    if (Empty(pszDriver)) return EInkMonitorArgs::NoDriver;
    AppendQuoted(sText, L" /d", pszDriver);
    if (Empty(pszPort)) return EInkMonitorArgs::NoPort;
    AppendQuoted(sText, L" /o", pszPort);
    if (Empty(pszModel)) return EInkMonitorArgs::NoModel;
    AppendQuoted(sText, L" /m", pszModel);
    if (Empty(pszKind)) return EInkMonitorArgs::NoKind;
    AppendQuoted(sText, L" /PS ", pszKind);
    AppendQuoted(sText, L" /X ", L"00");
    return EInkMonitorArgs::Ok;
}

const wchar_t* InkMonitorLowKind(uint32_t dwLowRemain, uint8_t byMin, bool* pfWriteLow) noexcept {
    // 0xFFFFFFFF marks no stored low level, so byMin is to be stored.
    if (pfWriteLow) *pfWriteLow = dwLowRemain == 0xFFFFFFFFu;
    if (dwLowRemain == 0xFFFFFFFFu) return L"L";
    // Integer halving: with 19 stored, 9 gives "LH" and 10 gives "L".
    return dwLowRemain / 2 >= byMin ? L"LH" : L"L";
}

bool IsInkMonitorWarning(uint8_t byCode, int nInkColors) noexcept {
    if (byCode == 0x43) return true;
    // The count is clamped to 0..10, so at most codes 0x10 to 0x19 qualify.
    const int n = nInkColors < 0 ? 0 : (nInkColors > 10 ? 10 : nInkColors);
    return byCode >= 0x10 && byCode < 0x10 + n;
}

long HelpContextId(const wchar_t* psz) noexcept {
    if (!psz) return 0;
    // "0x" must start the text with no spaces; "0x" alone gives 0, and any non-hex character makes
    // the result 0.
    if (psz[0] == L'0' && (psz[1] == L'x' || psz[1] == L'X')) {
        uint32_t v = 0;
        for (const wchar_t* p = psz + 2; *p; ++p) {
            const int d = HexDigit(*p);
            if (d < 0) return 0;
            v = (v << 4) | uint32_t(d);
        }
        // The bits are read as signed, so "0xFFFFFFFF" gives -1.
        return long(int32_t(v));
    }
    // Decimal with an optional sign; a run beyond the 32-bit range stops growing.
    const wchar_t* p = psz;
    while (*p == L' ' || *p == L'\t') ++p;
    bool fNeg = false;
    if (*p == L'-' || *p == L'+') fNeg = *p++ == L'-';
    int64_t v = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
        if (v < 0x80000000LL) v = v * 10 + (*p - L'0');
    if (v > 0x7FFFFFFFLL) v = fNeg ? 0x80000000LL : 0x7FFFFFFFLL;
    return long(fNeg ? -v : v);
}

int KeepOnScreenTop(int nTop, int nHeight, int nFull) noexcept {
    // A 64-bit sum, so a top near INT_MAX plus the height cannot overflow.
    const int64_t nRoom = int64_t(nFull) - nHeight;
    // -1 when the bottom is within nFull: top 468 with height 300 ends at 768 and stays; top 500
    // gives 468.
    if (nRoom >= 0 && int64_t(nTop) + nHeight <= nFull) return -1;
    return nRoom < 0 ? 0 : int(nRoom);
}
