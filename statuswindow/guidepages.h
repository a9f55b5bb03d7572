// The page resource of a troubleshooting guide (RCDATA 11010 + number in the
// resource library), read within the resource's own size. Windows-free, so
// the reader is also tested natively under the sanitizers.
//
// Layout (little-endian, packed): N (2 bytes), N page records of 8 bytes
// {text string id, picture count, first bitmap id, flags}, then the window
// caption as zero-terminated 8-bit text in the system code page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Flags of a page.
enum : uint16_t {
    GUIDE_PAGE_LAST = 0x1,   // OK shown and default, Next hidden
    GUIDE_PAGE_NEXT = 0x2,   // Next shown and enabled, OK hidden (LAST is then ignored)
    GUIDE_PAGE_BACK = 0x4,   // Back enabled
    GUIDE_PAGE_SKIP = 0x8,   // control 234 shown and enabled
};

struct CGuidePage {
    uint16_t wTextId;        // string identifier of the page's text
    uint16_t wPictures;      // number of bitmaps (0 = none)
    uint16_t wFirstBitmap;   // bitmap identifier of the first; the others follow it
    uint16_t wFlags;         // GUIDE_PAGE_*
};

struct CGuidePages {
    std::vector<CGuidePage> pages;
    std::string strCaption;   // system code page bytes, without the terminator
};

// Why a page resource was refused (Ok when it was read).
enum class EGuideRead {
    Ok,
    NoData,          // no resource bytes at all
    Short,           // fewer than the 2 bytes of the page count
    NoPages,         // a page count of 0: nothing to show
    PagesPastEnd,    // the page records the count claims do not fit
    NoCaptionEnd,    // the caption runs to the resource's end without its zero
};

// Reads the page resource of cbData bytes. Never reads past cbData, whatever
// the count claims; the result says why a resource was refused, and pages is
// filled only when it was read (EGuideRead::Ok).
EGuideRead ReadGuidePages(const void* pData, size_t cbData, CGuidePages& pages);
