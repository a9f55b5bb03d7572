// Builders of hand-made status replies for the decoder tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace statustest {

using Bytes = std::vector<uint8_t>;

// Grows by resize and index: g++ 12 warns falsely on vector::insert here.
template <class TRange>
inline void Append(Bytes& b, const TRange& r) {
    const size_t n = b.size();
    b.resize(n + r.size());
    size_t i = n;
    for (uint8_t v : r) b[i++] = v;
}

inline Bytes Rec(uint8_t byType, const Bytes& data) {
    Bytes b{byType, uint8_t(data.size())};
    Append(b, data);
    return b;
}
inline Bytes Rec(uint8_t byType, std::initializer_list<uint8_t> data) { return Rec(byType, Bytes(data)); }

// "@BDC ST2\r\n", the length of the records, the records.
inline Bytes Binary(std::initializer_list<Bytes> records) {
    Bytes body;
    for (const Bytes& r : records) Append(body, r);
    Bytes b{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
    b.push_back(uint8_t(body.size() & 0xFF));
    b.push_back(uint8_t(body.size() >> 8));
    Append(b, body);
    return b;
}

// "@BDC ST\r\n", the fields as given, the end mark 0x0C.
inline Bytes Text(const std::string& fields, uint8_t byEnd = 0x0C) {
    const std::string s = "@BDC ST\r\n" + fields;
    Bytes b(s.begin(), s.end());
    b.push_back(byEnd);
    return b;
}
inline Bytes TextNoEnd(const std::string& fields) {
    const std::string s = "@BDC ST\r\n" + fields;
    return Bytes(s.begin(), s.end());
}

inline Bytes Hbm(std::initializer_list<Bytes> items) {
    Bytes b{'h', 'b', 'm'};
    for (const Bytes& r : items) Append(b, r);
    return b;
}

}  // namespace statustest
