/*
 * Holds the status model's three constant tables and the two lookups over them. Per its comment,
 * the status-code table is read in order to turn a reply's status, error, warning and ink state
 * into a status number. SearchStatusInfoIndex turns a reply kind and that number into a row of
 * kStatusInfo. FindStatusIcon then finds that row's icon state in kIcons. The getters return spans
 * over the static arrays, so callers see every row, including kStatusInfo's closing end row.
 */
#include "monitor/statustables.h"

#include <iterator>

namespace {

// Short aliases keep each row of the code table on one line.
constexpr int A = LUM_MATCH_ANY;
constexpr int N = LUM_MATCH_NONE;

// Searched in order, first match wins. Error 5 is "ink out"; its rows tell the
// cartridges apart by the ink state (see GetInkState).
constexpr StatusCodeEntry kStatusCodes[] = {
    {0, N, N, 0, 21},
    {0, 0, A, 0, 14},
    {0, 1, A, 0, 18},
    {0, 4, A, 0, 6},
    {0, 5, A, 0x120, 34},
    {0, 5, A, 0x20, 23},
    {0, 5, A, 0x100, 24},
    {0, 5, A, 0x240, 25},
    {0, 5, A, 0x40, 26},
    {0, 5, A, 0x200, 27},
    {0, 5, A, 0x14, 2},
    {0, 5, A, 0x4, 3},
    {0, 5, A, 0x10, 4},
    {0, 5, A, 0x480, 34},
    {0, 5, A, 0x80, 23},
    {0, 5, A, 0x400, 24},
    {0, 6, A, 0, 5},
    {0, 16, A, 0, 31},
    {0, 26, A, 0, 44},
    {0, 44, A, 0, 60},
    {0, 50, A, 0, 65},
    {0, 51, A, 0, 66},
    {0, 52, A, 0, 67},
    {0, A, A, 0, 9},
    {8, A, A, 0, 19},
    {A, A, 67, 0, 20},
    {A, A, 32, 0, 32},
    {2, A, A, 0, 11},
    {3, A, A, 0, 11},
    {4, A, A, 0, 1},
    {7, A, A, 0, 10},
    {A, A, A, 0, 21},
};
// Pins the row count, so adding or dropping a row fails to compile until this is updated. Order
// matters for error 5 because a row's mask bits must all be set. For example, ink state 0x120
// meets row 0x120 (number 34) before row 0x20 (23) or row 0x100 (24). Likewise 0x14 gives 2, while
// 0x4 alone gives 3. The final all-match row sends anything unmatched to 21.
static_assert(std::size(kStatusCodes) == 32);

// kind, real, simple, notify, outline, status string, icon, utility, ts no,
// reserved, sound, button 1, button 2
constexpr StatusInfoEntry kStatusInfo[] = {
    {1, 14, 12, 12, 3506, 3006, 7, 65535, 0, 0, 16010, 1601, 0},
    {1, 18, 999, 12, 3507, 3007, 1, 65535, 0, 0, 0, 1612, 0},
    {1, 6, 5, 12, 3510, 3010, 4, 65535, 2, 0, 16003, 1605, 0},
    {1, 2, 10, 12, 3524, 3024, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 3, 10, 12, 3524, 3024, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 4, 10, 12, 3524, 3024, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 25, 10, 12, 3533, 3029, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 26, 10, 12, 3533, 3029, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 27, 10, 12, 3533, 3029, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 34, 10, 12, 3536, 3032, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 23, 10, 12, 3536, 3032, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 24, 10, 12, 3536, 3032, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 5, 3, 12, 3512, 3012, 3, 65535, 0, 0, 16001, 1606, 1608},
    {1, 31, 12, 12, 3532, 3028, 7, 65535, 0, 0, 16010, 1601, 0},
    {1, 44, 6, 12, 3550, 3046, 9, 65535, 0, 0, 16004, 1601, 0},
    {1, 60, 12, 12, 3587, 3084, 2, 0, 1, 0, 16008, 1606, 0},
    {1, 65, 12, 12, 4005, 3098, 7, 0, 1, 0, 16008, 1612, 0},
    {1, 66, 12, 12, 4006, 3099, 7, 0, 1, 0, 16008, 1606, 0},
    {1, 67, 12, 12, 4007, 3100, 7, 0, 1, 0, 16008, 1606, 1617},
    {1, 9, 12, 12, 3514, 3014, 7, 65535, 0, 0, 16010, 1601, 0},
    {1, 11, 999, 999, 3502, 3002, 1, 65535, 0, 0, 0, 1600, 0},
    {1, 1, 1, 1, 3504, 3004, 1, 65535, 0, 0, 0, 1600, 0},
    {1, 10, 1, 1, 3523, 3023, 1, 65535, 0, 0, 0, 1601, 0},
    {1, 19, 12, 12, 3526, 3026, 2, 0, 1, 0, 16010, 1601, 0},
    {1, 20, 9, 9, 4008, 3101, 5, 0, 1, 0, 16007, 1601, 0},
    {1, 32, 13, 501, 3541, 3036, 8, 65535, 0, 0, 16011, 1601, 0},
    {1, 16, 12, 12, 3525, 3025, 7, 65535, 0, 0, 16010, 1601, 0},
    {1, 21, 11, 11, 3528, 2002, 6, 65535, 0, 0, 16009, 1601, 0},
    {1, 22, 14, 14, 3528, 2002, 6, 65535, 0, 0, 16009, 1601, 0},
    {1, 59, 12, 12, 3582, 3079, 7, 65535, 0, 0, 16010, 1600, 1614},
    {1, -1, 12, 12, 3529, 2101, 7, 65535, 0, 0, 16010, 1601, 0},
    {2, 22, 11, 11, 3528, 2002, 6, 65535, 0, 0, 16009, 1601, 0},
    {2, -1, 11, 11, 3530, 2102, 6, 65535, 0, 0, 16009, 1601, 0},
    {0, 1000, 1, 1, 3527, 2001, 1, 65535, 0, 0, 0, 1600, 0},
    {0, -1, 11, 11, 3528, 2002, 6, 65535, 0, 0, 16009, 1600, 0},
};
// Pins the info table at 35 rows, the last being the end row of kind 0 and number -1.
static_assert(std::size(kStatusInfo) == 35);

// icon state, picture frame, 1, status bitmap, overlay icon, animated
constexpr StatusIconEntry kIcons[] = {
    {1, 511, 1, 759, 0, 0},
    {2, 512, 1, 761, 0, 1},
    {3, 512, 1, 760, 824, 1},
    {4, 512, 1, 752, 0, 1},
    {5, 510, 1, 761, 0, 1},
    {6, 512, 1, 750, 0, 1},
    {7, 512, 1, 758, 0, 1},
    {8, 510, 1, 758, 0, 1},
    {9, 512, 1, 762, 825, 1},
};

}  // namespace

// The arrays have static storage, so the returned spans stay valid for the life of the program.
std::span<const StatusCodeEntry> GetStatusCodeTable() noexcept { return kStatusCodes; }
std::span<const StatusInfoEntry> GetStatusInfoTable() noexcept { return kStatusInfo; }
std::span<const StatusIconEntry> GetStatusIconTable() noexcept { return kIcons; }

// Walks the rows in order and returns the first whose kind and number both match. For example, (1,
// 21) gives index 27, (2, -1) gives 32, (0, 1000) gives 33, and (3, 5) runs to the end row and
// gives -1.
int SearchStatusInfoIndex(int nKind, int nStatusNo) noexcept {
    for (int i = 0; i < int(std::size(kStatusInfo)); ++i) {
        const StatusInfoEntry& e = kStatusInfo[i];
        if (e.nKind == nKind && e.nRealStatusNo == nStatusNo) return i;
        // The stop test comes after the match test, so asking for kind 0 and number -1 still finds
        // the end row at index 34.
        if (e.nKind == 0 && e.nRealStatusNo == -1) break;   // the end row closes the search
    }
    return -1;
}

// For example, state 3 gives the row with overlay 824, while state 10 matches no row and gives
// null.
const StatusIconEntry* FindStatusIcon(int nIconState) noexcept {
    for (const StatusIconEntry& e : kIcons) {
        // A row with state 0 would end the walk. kIcons holds none, so all nine rows are checked.
        if (e.nIconState == 0) break;
        if (e.nIconState == nIconState) return &e;
    }
    return nullptr;
}
