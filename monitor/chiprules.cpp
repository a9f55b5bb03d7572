/*
 * Builds the country table at compile time from per-group country lists. static_assert checks that
 * it holds exactly 170 rows and that no country appears twice. Lookups scan the table from the
 * front. Chip dates use the text form "year,month,day", with parsing limited to six digits per
 * number. IsCheckDue first drops a stored date that lies after today, then decides by check type,
 * using a 365-day year for the weekly case.
 */
#include "monitor/chiprules.h"

#include <cwchar>
#include <iterator>

namespace {

// The countries of each (design, check type, help flag) group.
struct Group {
    // These key values are copied into every row built from the group.
    int32_t nDesign, nCheckType, nHelp;
    const int32_t* pCountries;
    int nCount;
};

// Each array's name spells its group's values, design then check type then help, as they appear in
// kGroups.
constexpr int32_t k100[] = {12, 39, 183, 244};
constexpr int32_t k121[] = {122, 134};
constexpr int32_t k131[] = {104, 151, 237};
constexpr int32_t k210[] = {11, 18, 26, 32, 46, 51, 54, 65, 66, 72, 99, 106, 124, 166, 182, 185, 187, 192, 225, 246, 249};
constexpr int32_t k231[] = {23, 27, 34, 37, 40, 42, 111, 113, 138, 165, 167, 178, 190, 201, 215, 227, 251, 7299303};
constexpr int32_t k331[] = {45, 154};
constexpr int32_t k031[] = {
    3,   4,   5,   6,   7,   8,   9,   14,  17,  19,  21,  25,  28,  29,  35,  38,  41,  43,  49,  50,
    57,  59,  61,  62,  67,  68,  69,  70,  71,  73,  75,  77,  81,  84,  86,  87,  88,  89,  90,  93,
    94,  98,  100, 108, 109, 110, 117, 118, 121, 125, 126, 129, 136, 139, 140, 141, 142, 143, 145, 146,
    147, 148, 149, 152, 156, 157, 159, 160, 162, 163, 164, 168, 173, 175, 176, 177, 184, 191, 193, 196,
    197, 198, 200, 203, 204, 205, 208, 209, 210, 212, 213, 214, 216, 217, 220, 221, 223, 224, 232, 233,
    234, 235, 239, 240, 241, 242, 245, 253, 254, 260, 261, 263, 264, 269, 306, 331, 334, 343, 15126, 19618};

// The order of the groups fixes the order of the rows. Since no country appears twice, a lookup
// does not depend on that order.
constexpr Group kGroups[] = {
    {1, 0, 0, k100, int(std::size(k100))}, {1, 2, 1, k121, int(std::size(k121))},
    {1, 3, 1, k131, int(std::size(k131))}, {2, 1, 0, k210, int(std::size(k210))},
    {2, 3, 1, k231, int(std::size(k231))}, {3, 3, 1, k331, int(std::size(k331))},
    {0, 3, 1, k031, int(std::size(k031))},
};

constexpr int CountRows() {
    int n = 0;
    for (const Group& g : kGroups) n += g.nCount;
    return n;
}
constexpr int kRowCount = CountRows();
// Adding or removing a country means changing 170 here and in the tests.
static_assert(kRowCount == 170, "the country table holds 170 rows");

struct Table {
    ChipCountryRow rows[kRowCount];
};

// Rows are filled group by group. i ends exactly at kRowCount because CountRows sums the same
// nCount values.
constexpr Table BuildTable() {
    Table t{};
    int i = 0;
    for (const Group& g : kGroups)
        for (int k = 0; k < g.nCount; ++k) t.rows[i++] = {g.pCountries[k], g.nDesign, g.nCheckType, g.nHelp};
    return t;
}
constexpr Table kTable = BuildTable();

// Compares every pair of rows at compile time, 170 × 169 / 2 comparisons, so a repeated country
// stops the build.
constexpr bool NoCountryTwice() {
    for (int i = 0; i < kRowCount; ++i)
        for (int j = i + 1; j < kRowCount; ++j)
            if (kTable.rows[i].nCountry == kTable.rows[j].nCountry) return false;
    return true;
}
static_assert(NoCountryTwice(), "no country is listed twice");

// Days before each month in a non-leap year; March, for example, starts at 31 + 28 = 59.
constexpr int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Advances p past the digits. The six-digit limit keeps n below one million, so it cannot
// overflow. The result is false when there is no digit at all.
bool ParseNumber(const wchar_t*& p, int& out) noexcept {
    int n = 0, digits = 0;
    while (*p >= L'0' && *p <= L'9') {
        if (++digits > 6) return false;
        n = n * 10 + (*p++ - L'0');
    }
    out = n;
    return digits > 0;
}

}  // namespace

ChipCountryRow LookupChipCountry(int32_t nCountry) noexcept {
    for (const ChipCountryRow& r : kTable.rows)
        if (r.nCountry == nCountry) return r;
    return {0, 0, 0, 0};
}

const ChipCountryRow* ChipCountryRows(int& nCount) noexcept {
    nCount = kRowCount;
    return kTable.rows;
}

int WarningDesignTemplate(int nDesign) noexcept {
    return nDesign >= 0 && nDesign <= 3 ? 132 + nDesign : 0;
}

bool ParseChipDate(const std::wstring& text, ChipDate& out) noexcept {
    const wchar_t* p = text.c_str();
    ChipDate d;
    // Each of the first two numbers must be followed directly by a comma, and *p++ steps past it.
    if (!ParseNumber(p, d.nYear) || *p++ != L',') return false;
    if (!ParseNumber(p, d.nMonth) || *p++ != L',') return false;
    // The day must end the text, so "2009,1,5x" fails.
    if (!ParseNumber(p, d.nDay) || *p != L'\0') return false;
    // Only ranges are checked, so a day of 1 to 31 is accepted in every month.
    if (d.nMonth < 1 || d.nMonth > 12 || d.nDay < 1 || d.nDay > 31) return false;
    out = d;
    return true;
}

std::wstring FormatChipDate(const ChipDate& d) {
    wchar_t sz[40];
    // %04d pads short numbers to four digits, and a six-digit year prints in full. 40 characters
    // hold three ints and two commas.
    std::swprintf(sz, std::size(sz), L"%04d,%04d,%04d", d.nYear, d.nMonth, d.nDay);
    return sz;
}

int ChipDayOfYear(const ChipDate& d) noexcept {
    // A month outside 1 to 12 is read as January, so the kMonthStart index stays in range.
    const int m = d.nMonth >= 1 && d.nMonth <= 12 ? d.nMonth : 1;
    return d.nDay + kMonthStart[m - 1];
}

int IsCheckDue(int nCheckType, int32_t nRC, const std::optional<ChipDate>& lastIn, const ChipDate& today) noexcept {
    // A stored date after today (a clock set back, a debug date taken away)
    // counts as none: it would otherwise keep a weekly check quiet for years.
    const auto later = [&](const ChipDate& d) {
        // Compares year, then month, then day, so later means strictly after today.
        if (d.nYear != today.nYear) return d.nYear > today.nYear;
        if (d.nMonth != today.nMonth) return d.nMonth > today.nMonth;
        return d.nDay > today.nDay;
    };
    const std::optional<ChipDate> last = lastIn && later(*lastIn) ? std::nullopt : lastIn;
    switch (nCheckType) {
    case 1: {
        if (!last) return 1;
        // Uses 365 days per year with no leap days. From 2008-03-10 to 2008-03-17 the count is 76
        // - 69 = 7, so the check is due.
        const int nDays = (today.nYear - last->nYear) * 365 + ChipDayOfYear(today) - ChipDayOfYear(*last);
        return nDays >= 7 ? 1 : 0;
    }
    case 2:
        if (!last) return 1;
        // last is never after today at this point, so any smaller field means an earlier date, and
        // an equal date gives 0.
        return last->nYear < today.nYear || last->nMonth < today.nMonth || last->nDay < today.nDay ? 1 : 0;
    case 3:
        return 1;
    default:
        // RC 0 is due and RC -1 never is. Otherwise the check is due when bit 0 or bit 1 is set:
        // 0x10 gives 0, and 2 gives 1.
        return nRC == 0 || (nRC != -1 && (nRC & 3) != 0) ? 1 : 0;
    }
}

std::wstring DeviceIdModelText(const std::wstring& strDeviceId) {
    const size_t nTag = strDeviceId.find(L"MDL:");
    // With no tag the model starts at index 3. With the tag it starts just after the four
    // characters "MDL:".
    const size_t nStart = nTag == std::wstring::npos ? 3 : nTag + 4;
    // A start at or past the end returns empty before find runs, so "MDL:" and "ABC" both give an
    // empty text.
    if (nStart >= strDeviceId.size()) return std::wstring();
    const size_t nEnd = strDeviceId.find(L';', nStart);
    // A model with no closing ";" gives an empty text, even when characters follow the tag.
    if (nEnd == std::wstring::npos) return std::wstring();
    return strDeviceId.substr(nStart, nEnd - nStart);
}
