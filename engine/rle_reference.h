#pragma once
// The row encoding written the plain way, step by step as the printer's
// format describes it, with no scanning shortcuts: the fast encoder must give
// byte for byte the same groups (tests and the fuzzer compare the two).
#include <cstdint>
#include <vector>

namespace kolt::testref {

inline uint32_t RefRun(const uint8_t* p, uint32_t cbLeft) {
    uint32_t n = 1;
    while (n < cbLeft && n < 128 && p[n] == p[0])
        ++n;
    return n;
}

inline std::vector<uint8_t> RefRleEncode(const uint8_t* p, uint32_t n, int t) {
    std::vector<uint8_t> out;
    const int b = t > 0 ? t : -t;
    uint32_t pos = 0;
    while (n - pos >= uint32_t(b)) {
        const uint32_t r = RefRun(p + pos, n - pos);
        if (r >= uint32_t(b)) {
            out.push_back(uint8_t(1 - int(r)));
            out.push_back(p[pos]);
            pos += r;
            continue;
        }
        uint32_t d = t > 0 ? uint32_t(b) : r;
        for (;;) {
            if (d >= 128) {
                d = 127;
                break;
            }
            if (d == n - pos)
                break;
            const uint32_t s = RefRun(p + pos + d, n - pos - d);
            if (s >= uint32_t(b))
                break;
            d += s;
        }
        out.push_back(uint8_t(d - 1));
        out.insert(out.end(), p + pos, p + pos + d);
        pos += d;
    }
    if (pos < n) {
        out.push_back(uint8_t(n - pos - 1));
        out.insert(out.end(), p + pos, p + n);
    }
    return out;
}

}  // namespace kolt::testref
