// Round trip of the row compressor: any row, any threshold of +-1..+-128
// encodes within its bound into the same groups as the plain step-by-step
// encoding, the estimate equals the encoded length, and the expansion returns
// the row. The raw input is also fed to the expander as an
// encoding, which must never read or write outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/compress.h"
#include "engine/rle_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb) {
    if (cb < 1)
        return 0;
    const int b = (pb[0] & 0x7F) + 1;             // 1..128
    const int t = (pb[0] & 0x80) ? -b : b;
    const uint8_t* pRow = pb + 1;
    const uint32_t n = uint32_t(cb - 1);

    std::vector<uint8_t> enc(kolt::RleBound(n));
    const uint32_t cbEnc = kolt::RleEncode(pRow, n, t, enc.data());
    if (cbEnc > kolt::RleBound(n) || cbEnc != kolt::RleEstimate(pRow, n, t))
        std::abort();
    // The same groups as the plain step-by-step encoding.
    const std::vector<uint8_t> ref = kolt::testref::RefRleEncode(pRow, n, t);
    if (ref.size() != cbEnc || (cbEnc && std::memcmp(ref.data(), enc.data(), cbEnc) != 0))
        std::abort();
    std::vector<uint8_t> dec(n);
    uint32_t cbDec = 0;
    if (!kolt::RleExpand(enc.data(), cbEnc, dec.data(), n, &cbDec) || cbDec != n ||
        (n && std::memcmp(dec.data(), pRow, n) != 0))
        std::abort();

    std::vector<uint8_t> any(512);
    kolt::RleExpand(pRow, n, any.data(), uint32_t(any.size()), &cbDec);
    return 0;
}
