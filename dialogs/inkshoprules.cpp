/*
 * Maps colour codes to version-2 ink indexes and version-1 pictures through one shared table, and
 * turns the caller's ink status into the popup's level word. It also picks a record from the ink
 * table resource, fills the shop address format, places the sample print and names the
 * single-instance mutex. Each function works only on its arguments, so they can be called in any
 * order.
 */
#include "dialogs/inkshoprules.h"

#include <cwchar>

#include "monitor/replyreader.h"

namespace {

struct ColorEntry {
    const wchar_t* pszCode;
    int nInkIndex;       // version 2
    uint16_t wPicture;   // version 1
};
// Blue and orange share a cartridge slot and its picture.
constexpr ColorEntry kColors[] = {
    {L"BK", 0, IDB_INK_BK},    {L"C", 1, IDB_INK_C},       {L"M", 2, IDB_INK_M},     {L"Y", 3, IDB_INK_Y},
    {L"LC", 4, IDB_INK_LC},    {L"LM", 5, IDB_INK_LM},     {L"DY", 6, IDB_INK_DY},   {L"GR", 7, IDB_INK_GR},
    {L"PH", 8, IDB_INK_PH},    {L"MB", 9, IDB_INK_MB},     {L"RD", 10, IDB_INK_RD},  {L"BL", 11, IDB_INK_BL},
    {L"CLR", 12, IDB_INK_CLR}, {L"CL", 99, IDB_INK_CL},    {L"OR", 11, IDB_INK_BL},  {L"LGY", 13, IDB_INK_LGY},
};

// An exact, case-sensitive linear search: the first matching entry wins, and null text finds
// nothing.
const ColorEntry* FindColor(const wchar_t* pszColor) noexcept {
    if (!pszColor) return nullptr;
    for (const ColorEntry& e : kColors)
        if (std::wcscmp(e.pszCode, pszColor) == 0) return &e;
    return nullptr;
}

constexpr size_t kRecordBytes = 6;

}  // namespace

int InkIndexOfColor(const wchar_t* pszColor, bool* pfKnown) noexcept {
    const ColorEntry* p = FindColor(pszColor);
    if (pfKnown) *pfKnown = p != nullptr;
    // Unknown codes fall back to 0, black's index; *pfKnown is what tells them apart from black.
    return p ? p->nInkIndex : 0;
}

uint16_t PictureOfColor(const wchar_t* pszColor, bool* pfKnown) noexcept {
    const ColorEntry* p = FindColor(pszColor);
    if (pfKnown) *pfKnown = p != nullptr;
    return p ? p->wPicture : kDefaultPicture;
}

const wchar_t* PurchaseLevelWord(const wchar_t* pszInkStatus, bool fVersion2) noexcept {
    if (!pszInkStatus) return L"End";
    if (std::wcscmp(pszInkStatus, L"L") == 0) return L"Low";
    if (std::wcscmp(pszInkStatus, L"LH") == 0) return fVersion2 ? L"Low2" : L"End";
    return L"End";
}

bool SelectInkTableRecord(const uint8_t* pb, size_t cb, uint16_t wInkNo, InkTableRecord& rec) noexcept {
    rec = InkTableRecord{};
    CReplyReader reader(pb, cb);
    InkTableRecord first;
    // Only whole 6-byte records are read: a 16-byte table gives two records and leaves 4 bytes
    // unread.
    for (int i = 0; reader.Remaining() >= kRecordBytes; ++i) {
        InkTableRecord r;
        r.nIndex = i;
        r.wInkNo = reader.ReadU16LE();
        r.wBmpId = reader.ReadU16LE();
        r.wStrId = reader.ReadU16LE();
        // The end marker is tested before the first record is kept, so a table that starts with it
        // has no first record.
        if (r.wInkNo == kInkTableEnd) break;
        if (i == 0) first = r;
        if (r.wInkNo == wInkNo) {
            r.fFound = true;
            rec = r;
            return true;
        }
    }
    // Not found: the first record stands in; a table with none has nothing to show.
    if (first.nIndex != 0) return false;
    rec = first;
    return true;
}

std::wstring FormatShopAddress(const std::wstring& sFormat, const std::wstring& sModel, const std::wstring& sInk,
                               const std::wstring& sSite) {
    const std::wstring* fields[] = {&sModel, &sInk, &sSite};
    size_t nUsed = 0;
    std::wstring out;
    for (size_t i = 0; i < sFormat.size(); ++i) {
        if (sFormat[i] == L'%' && i + 1 < sFormat.size()) {
            if (sFormat[i + 1] == L's') {
                // Field text is appended as it is and never scanned, so a %s inside a field stays
                // literal; a fourth %s adds nothing.
                if (nUsed < 3) out += *fields[nUsed++];
                ++i;
                continue;
            }
            if (sFormat[i + 1] == L'%') {
                out += L'%';
                ++i;
                continue;
            }
        }
        out += sFormat[i];
    }
    return out;
}

bool ComputeSamplePlacement(int cxBitmap, int cyBitmap, int sx, int sy, int px, int py,
                            SamplePlacement& out) noexcept {
    out = SamplePlacement{};
    // A device that reports no resolution would divide by zero.
    if (sx <= 0 || sy <= 0 || px <= 0 || py <= 0 || cxBitmap <= 0 || cyBitmap <= 0) return false;
    constexpr double kMmPerInch = 25.4;
    constexpr double kAreaWidthMm = 80.0, kAreaHeightMm = 100.0;
    const double w = static_cast<double>(cxBitmap) * px / sx;   // printer dots
    const double h = static_cast<double>(cyBitmap) * py / sy;
    const double dotsPerMmX = px / kMmPerInch, dotsPerMmY = py / kMmPerInch;
    // The offset is half the space left in the 80 mm width, converted back to dots. For example,
    // 100 pixels at 96 and 360 dpi give w = 375 dots, which is 26.46 mm, so x = (80 - 26.46) / 2 x
    // 14.17 = 379.
    const double x = (kAreaWidthMm - w / dotsPerMmX) * 0.5 * dotsPerMmX;
    const double y = (kAreaHeightMm - h / dotsPerMmY) * 0.5 * dotsPerMmY;
    // A size no int holds would make the conversion undefined.
    if (w >= 2147483647.0 || h >= 2147483647.0) return false;
    out.cx = static_cast<int>(w);
    out.cy = static_cast<int>(h);
    // A picture larger than the area gives a negative offset, which is clamped to the corner.
    out.x = x > 0 ? static_cast<int>(x) : 0;
    out.y = y > 0 ? static_cast<int>(y) : 0;
    return true;
}

std::wstring PackagePopupMutexName(const std::wstring& sPrinter, const std::wstring& sInkNumber) {
    std::wstring s = sPrinter;
    for (wchar_t& c : s)
        if (c == L'\\') c = L'/';
    return s + sInkNumber;
}
