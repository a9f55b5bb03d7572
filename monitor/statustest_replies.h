// Builders of hand-made status replies for the decoder tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace statustest {

using Bytes = std::vector<uint8_t>;

inline Bytes Rec(uint8_t byType, std::initializer_list<uint8_t> data) {
    Bytes b{byType, uint8_t(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
inline Bytes Rec(uint8_t byType, const Bytes& data) {
    Bytes b{byType, uint8_t(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// "@BDC ST2\r\n", the length of the records, the records.
inline Bytes Binary(std::initializer_list<Bytes> records) {
    Bytes body;
    for (const Bytes& r : records) body.insert(body.end(), r.begin(), r.end());
    Bytes b{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
    b.push_back(uint8_t(body.size() & 0xFF));
    b.push_back(uint8_t(body.size() >> 8));
    b.insert(b.end(), body.begin(), body.end());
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
    for (const Bytes& r : items) b.insert(b.end(), r.begin(), r.end());
    return b;
}

}  // namespace statustest
