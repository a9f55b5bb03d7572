// libFuzzer target over the status reply decoders: the first byte picks the
// channel (and so the reply form), the rest is the reply. Any read past the
// input or a record left with counts beyond its fields is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "monitor/statusdecode.h"
#include "monitor/statusreply.h"

namespace {

void CheckRecord(const StatusBuff& sb) {
    if (sb.byInkCount > LUM_STATUS_MAX_INKS || sb.byInkRecordCount > LUM_STATUS_MAX_INK_WORDS ||
        sb.byWarningCount > LUM_STATUS_MAX_WARNINGS || sb.nExtDataCount < 0 ||
        sb.nExtDataCount > LUM_STATUS_EXTDATA_BYTES || sb.nShutOffMode < 0 || sb.nShutOffMode > 2)
        std::abort();
    for (int i = 0; i < sb.byInkCount; ++i) {
        if (sb.byInkLevel[i] > 100 && sb.byInkLevel[i] < LUM_INK_LEVEL_CI) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb) {
    static constexpr uint32_t kChannels[] = {4, 0x10000005, 0x10010003, 0x10000003, 0x02000001, 0, 7};
    if (cb == 0) return 0;
    const uint8_t bySel = pData[0];
    const uint8_t* pb = pData + 1;
    const size_t cbReply = cb - 1;

    StatusBuff sb;
    InitStatusBuff(sb);
    if (DecodeBinaryStatus(pb, cbReply, sb)) CheckRecord(sb);
    InitStatusBuff(sb);
    if (DecodeTextStatus(pb, cbReply, sb)) CheckRecord(sb);
    int nStatusNo = 0;
    if (DecodeHbmStatus(pb, cbReply, nStatusNo) && (nStatusNo < 0 || nStatusNo > 255)) std::abort();

    StatusDecodeRequest req;
    req.dwChannel = kChannels[bySel % std::size(kChannels)];
    req.nForcedStatusNo = (bySel & 0x80) ? 1000 : 0;
    req.bButtonFlag = (bySel & 0x40) != 0;
    req.nButtonValue = (bySel >> 5) & 1;
    req.bShutOffDefOn = (bySel & 0x10) != 0;
    DecodedStatus d;
    if (DecodeStatusReply(req, pb, cbReply, d)) {
        if (d.nRowIndex < 0 || d.nRowIndex >= int(GetStatusInfoTable().size())) std::abort();
        if (d.bValid) CheckRecord(d.sb);
        if (d.icon.nIconState != d.row.nIconState) std::abort();   // every row's icon resolves
    }
    return 0;
}
