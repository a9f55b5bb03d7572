// Feeds arbitrary bytes to both chip-reply parsers. The parsers read only
// what they are given (AddressSanitizer sees the exact length); a parsed
// record is checked against what the input can hold.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "monitor/chipreply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy so a read one byte past the end is caught.
    std::vector<uint8_t> buf(data, data + size);
    const uint8_t* pb = buf.empty() ? nullptr : buf.data();
    VrexIIInfo info;
    const int r = ParseIIReply(pb, buf.size(), info, 0);
    if (r != 1 && r != -1) std::abort();
    if (r == 1 && info.strLogo.size() > size) std::abort();
    if (r == -1 && info.strLogo.size() > size) std::abort();
    int n1 = -5, n2 = -5;
    const int q = ParseIRReply(pb, buf.size(), n1, n2);
    if (q < -1 || q > 1) std::abort();
    if (q != 1 && (n1 != 0 || n2 != 0)) std::abort();
    if (n1 < 0 || n1 > 0xFFFF || n2 < 0 || n2 > 0xFFFF) std::abort();
    return 0;
}
