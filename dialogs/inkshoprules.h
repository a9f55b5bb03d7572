// The decisions of the ink-purchase popups that need no window: colour codes,
// the level word, the ink table, the shop address and the sample print's
// placement. Built natively too, for the table tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/inkshop_ids.h"

// Ink index of a colour code for the version-2 popup's ink table; unknown
// codes give 0 and clear *pfKnown.
int InkIndexOfColor(const wchar_t* pszColor, bool* pfKnown = nullptr) noexcept;
// Picture bitmap of a colour code for the version-1 popup; unknown codes give
// 31200 and clear *pfKnown.
uint16_t PictureOfColor(const wchar_t* pszColor, bool* pfKnown = nullptr) noexcept;

// The popup's kind from the caller's ink status: "L" -> "Low", "LH" -> "Low2"
// (version 2; "End" in version 1), anything else -> "End".
const wchar_t* PurchaseLevelWord(const wchar_t* pszInkStatus, bool fVersion2) noexcept;

constexpr uint16_t kInkTableEnd = 0xFFFF;
constexpr uint16_t kDefaultPicture = IDB_INK_BK;

struct InkTableRecord {
    int nIndex = -1;        // position of the record in the table
    uint16_t wInkNo = 0;
    uint16_t wBmpId = 0;
    uint16_t wStrId = 0;
    bool fFound = false;    // false: the ink index is not in the table, the first record stands in
};
// Looks for the ink index in an ink table (6-byte records of ink index,
// bitmap, string, little-endian, ended by ink index 0xFFFF). The table comes
// from an outside library: a table cut short ends where its bytes end. False
// when not even a first record is there.
bool SelectInkTableRecord(const uint8_t* pb, size_t cb, uint16_t wInkNo, InkTableRecord& rec) noexcept;

// The shop address: the first three "%s" of the format take the three fields
// in order (the caller encodes them for an address); a further "%s" takes
// nothing; "%%" is a percent sign; every other character, including any other
// "%" sequence, stays as written. The format is a resource string: it is
// never handed to printf.
std::wstring FormatShopAddress(const std::wstring& sFormat, const std::wstring& sModel, const std::wstring& sInk,
                               const std::wstring& sSite);

// Where the sample print puts the picture: its on-screen physical size kept,
// centred in an area 80 mm wide and 100 mm high at the top left of the
// printable page. All in printer dots.
struct SamplePlacement {
    int x = 0, y = 0;
    int cx = 0, cy = 0;
};
// Screen (sx, sy) and printer (px, py) dots per inch; false when one of them
// is not positive (nothing sensible can be printed).
bool ComputeSamplePlacement(int cxBitmap, int cyBitmap, int sx, int sy, int px, int py,
                            SamplePlacement& out) noexcept;

// The popup's single-instance mutex: the printer name with every "\" made
// "/" (a kernel object name cannot hold one), then the ink number.
std::wstring PackagePopupMutexName(const std::wstring& sPrinter, const std::wstring& sInkNumber);
