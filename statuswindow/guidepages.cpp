// Reading a troubleshooting guide's page resource within its size.
#include "statuswindow/guidepages.h"

#include "monitor/replyreader.h"

namespace {

constexpr size_t kPageRecordBytes = 8;

}  // namespace

EGuideRead ReadGuidePages(const void* pData, size_t cbData, CGuidePages& pages) {
    if (!pData || cbData == 0) return EGuideRead::NoData;
    CReplyReader reader(static_cast<const uint8_t*>(pData), cbData);
    const uint16_t nPages = reader.ReadU16LE();
    if (!reader.Ok()) return EGuideRead::Short;
    // A guide without pages has nothing to show; its page 0 would be caption bytes.
    if (nPages == 0) return EGuideRead::NoPages;
    // The count comes from the resource: the records it claims must lie inside it.
    if (reader.Remaining() / kPageRecordBytes < nPages) return EGuideRead::PagesPastEnd;

    CGuidePages read;
    read.pages.reserve(nPages);
    for (uint16_t i = 0; i < nPages; ++i) {
        CGuidePage page{};
        page.wTextId = reader.ReadU16LE();
        page.wPictures = reader.ReadU16LE();
        page.wFirstBitmap = reader.ReadU16LE();
        page.wFlags = reader.ReadU16LE();
        read.pages.push_back(page);
    }
    // The caption ends at its zero, which must come before the resource does.
    while (reader.Remaining() > 0) {
        const uint8_t b = reader.ReadU8();
        if (b == 0) {
            pages = std::move(read);
            return EGuideRead::Ok;
        }
        read.strCaption.push_back(static_cast<char>(b));
    }
    return EGuideRead::NoCaptionEnd;
}
