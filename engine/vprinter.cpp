/*
 * Rebuilds what a printer would put on paper from the engine's byte stream. Print walks the stream
 * once, tracking the head line y and a horizontal position that lasts one block. It splits the
 * stream into band ends (0x0D), raster blocks (ESC 0x69) and length-prefixed ESC ( commands.
 * ReadRow reads each row, using DecodeRow for run-length rows. Fire places unpaired dots, while
 * paired rows are inverted through a CPairInverse built at the first paired block. The first
 * malformed item is kept in the printout's error and ends the walk.
 */
#include "engine/vprinter.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kolt::test {
namespace {

// Little-endian 16-bit field, as raster sizes and command lengths are stored.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Little-endian signed 32-bit field, assembled in unsigned arithmetic so the top byte's shift is
// defined before the cast.
int32_t S32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// The last value fired on a spot wins. hits counts every firing, so a repeat shows in doubleHits.
void Fire(CPrintout& out, int colour, int line, int col, uint8_t v) {
    CPlane& pl = out.planes[colour];
    auto& row = pl.dots[line];
    auto& hit = pl.hits[line];
    if (col < 0) {
        // Only the first error is kept, and the dot is dropped.
        if (out.error.empty()) out.error = "dot left of the paper";
        return;
    }
    if (size_t(col) >= row.size()) {
        // Grows both rows 64 columns past the dot so nearby dots rarely resize again.
        row.resize(size_t(col) + 64, 0);
        hit.resize(size_t(col) + 64, 0);
    }
    if (hit[col]) ++out.doubleHits;
    ++hit[col];
    row[col] = v;
}

// One row of a raster block at s[i]: raw or run-length; null on success, else what was wrong.
const char* ReadRow(const std::vector<uint8_t>& s, size_t& i, bool comp, size_t rowBytes, std::vector<uint8_t>& row) {
    // On failure i is left at the row's start, so the caller's error offset points there.
    if (comp) {
        const size_t used = DecodeRow(s.data() + i, s.size() - i, rowBytes, row);
        if (!used) return "malformed compressed row";
        i += used;
        return nullptr;
    }
    if (i + rowBytes > s.size()) return "short raw row";
    row.assign(s.begin() + long(i), s.begin() + long(i + rowBytes));
    i += rowBytes;
    return nullptr;
}

// The base table's inverse (smallest source byte per entry, -1 = no byte) and
// the bits of a row byte that the dot shift carries over from the byte before.
struct CPairInverse {
    // One slot per possible 16-bit entry; -1 marks entries that no source byte produces.
    std::vector<int> inverse = std::vector<int>(65536, -1);
    uint8_t carryMask = 0;
    explicit CPairInverse(const CPrinterSetup& setup) {
        // Walking down from 255 lets the smallest byte win among equal entries, matching
        // PairedCanonical. carryMask gathers every bit any entry sets in its low byte, the part
        // that lands in the next row byte.
        for (int b = 255; b >= 0; --b) {
            inverse[setup.pairTable[b]] = b;
            carryMask = uint8_t(carryMask | (setup.pairTable[b] & 0xFF));
        }
    }
};

}  // namespace

// Linear search for an earlier byte with the same entry. If entries 3 and 7 are equal, 7 reads
// back as 3.
uint8_t PairedCanonical(const CPrinterSetup& setup, uint8_t b) {
    for (int c = 0; c < b; ++c)
        if (setup.pairTable[c] == setup.pairTable[b]) return uint8_t(c);
    return b;
}

// Positions never written, negative columns included, read as 0.
uint8_t CPlane::Dot(int line, int col) const {
    auto it = dots.find(line);
    if (it == dots.end() || col < 0 || size_t(col) >= it->second.size()) return 0;
    return it->second[col];
}

int CPlane::Hits(int line, int col) const {
    auto it = hits.find(line);
    if (it == hits.end() || col < 0 || size_t(col) >= it->second.size()) return 0;
    return it->second[col];
}

// Header h of 0..127 copies h + 1 literal bytes, and h of -1..-127 repeats the next byte 1 - h
// times; -128 is refused. For cbRow 4, bytes FE 55 00 0A give three 0x55, then 0x0A, and return 4.
size_t DecodeRow(const uint8_t* p, size_t cbIn, size_t cbRow, std::vector<uint8_t>& out) {
    out.clear();
    size_t i = 0;
    while (out.size() < cbRow) {
        if (i >= cbIn) return 0;
        const int8_t h = int8_t(p[i++]);
        if (h == -128) return 0;
        if (h >= 0) {
            const size_t n = size_t(h) + 1;
            // A run may neither read past cbIn nor overshoot cbRow, so the row must end exactly at
            // its width.
            if (i + n > cbIn || out.size() + n > cbRow) return 0;
            out.insert(out.end(), p + i, p + i + n);
            i += n;
        } else {
            const size_t n = size_t(1 - h);
            if (i >= cbIn || out.size() + n > cbRow) return 0;
            out.insert(out.end(), n, p[i++]);
        }
    }
    return i;
}

CPrintout Print(const std::vector<uint8_t>& s, const CPrinterSetup& setup) {
    CPrintout out;
    // x comes from the position command and is used up by the next raster block; band ends reset
    // it.
    int64_t y = setup.startY;
    int64_t x = 0;
    bool xSet = false;
    int blocksInBand = 0;
    // With 2 bits per dot this gives 4 dots per byte and mask 3, with the first dot in the top
    // bits.
    const int dotsPerByte = 8 / setup.bitsPerDot;
    const uint8_t dotMask = uint8_t((1 << setup.bitsPerDot) - 1);
    size_t i = 0;
    // Keeps the first error, with i as it stands when the fault is found.
    auto fail = [&](const char* what) {
        if (out.error.empty()) out.error = std::string(what) + " at byte " + std::to_string(i);
    };
    std::vector<uint8_t> row;
    std::unique_ptr<CPairInverse> inverse;   // built at the first paired block
    while (i < s.size() && out.error.empty()) {
        if (s[i] == 0x0D) {
            // An empty band is reported but still counted, so bands matches the 0x0D bytes read.
            if (blocksInBand == 0) fail("band end without a raster block");
            ++out.bands;
            blocksInBand = 0;
            xSet = false;
            x = 0;
            ++i;
            continue;
        }
        if (s[i] != 0x1B || i + 1 >= s.size()) {
            fail("stray byte");
            break;
        }
        if (s[i + 1] == 0x69) {   // raster block
            // Header: ESC 0x69, colour, compression flag, one unread byte, then row bytes and row
            // count as 16-bit fields.
            if (i + 9 > s.size()) {
                fail("short raster header");
                break;
            }
            int colour = s[i + 2];
            const bool comp = s[i + 3] != 0;
            const size_t rowBytes = U16(s.data() + i + 5);
            const int rows = U16(s.data() + i + 7);
            i += 9;
            int pair = -1, half = 0;
            // Pairs are tried in order, half 0 before half 1, so the first matching code wins; the
            // carried half is skipped.
            for (int p = 0; setup.paired && p < 4 && pair < 0; ++p)
                for (int h = 0; h < 2 && pair < 0; ++h)
                    if (setup.pairCodes[p][h] == colour && !(p == setup.carriedPair && h == setup.carriedHalf)) {
                        pair = p;
                        half = h;
                    }
            if (pair >= 0) {
                if (!inverse) inverse = std::make_unique<CPairInverse>(setup);
                if (blocksInBand == 0) out.bandLines.push_back(int(y));
                ++blocksInBand;
                ++out.rasterBlocks;
                // The position applies to this block only.
                int64_t col0 = xSet ? x : 0;
                xSet = false;
                // Interleaved positions are in 1/scale inch: with hres 1440 and scale 360, x 10
                // becomes column 40.
                if (setup.interleave && setup.interleaveScale > 0) col0 = col0 * setup.hres / setup.interleaveScale;
                col0 -= setup.columnOrigin;
                // An equal pair (not the carried one's) is one block of every nozzle.
                const bool whole = setup.pairCodes[pair][0] == setup.pairCodes[pair][1] && pair != setup.carriedPair;
                // With 15 nozzles, a whole pair needs 15 rows, half 0 needs 8 and half 1 needs 7.
                if (setup.pairNozzles > 0 && rows != (whole ? setup.pairNozzles : (setup.pairNozzles - half + 1) / 2)) {
                    fail("paired row count");
                    break;
                }
                std::vector<uint8_t> src;
                for (int r = 0; r < rows && out.error.empty(); ++r) {
                    if (const char* e = ReadRow(s, i, comp, rowBytes, row)) {
                        fail(e);
                        break;
                    }
                    // Each source byte's entry straddles two row bytes: its high
                    // byte here, the shifted-out dots at the top of the next.
                    src.assign(row.size(), 0);
                    bool blank = true;
                    for (size_t k = 0; k < row.size(); ++k) {
                        const uint8_t next = k + 1 < row.size() ? row[k + 1] : 0;
                        // The entry's high byte is this byte without the carried bits. Its low
                        // byte is the next byte's carried bits, or 0 past the row's end.
                        const int v = (row[k] & ~inverse->carryMask & 0xFF) << 8 | (next & inverse->carryMask);
                        if (inverse->inverse[v] < 0) {
                            fail("paired row byte outside the table");
                            break;
                        }
                        src[k] = uint8_t(inverse->inverse[v]);
                        blank = blank && row[k] == 0;
                    }
                    {
                        // Half 1, row 3 lands on nozzle 7, which is 7 x pitch lines below the
                        // paired offset.
                        const int n = whole ? r : 2 * r + half;
                        const int line = int(y + setup.pairLineOffset + int64_t(n) * setup.pitch);
                        out.pairedPlaced[colour][line].push_back({out.bands, pair, whole ? n % 2 : half, n, blank});
                        CPlane& pl = out.pairedDots[colour];
                        for (size_t k = 0; k < src.size(); ++k) {
                            if (!src[k]) continue;
                            for (int o = 0; o < dotsPerByte; ++o) {
                                const uint8_t v = uint8_t(src[k] >> (8 - setup.bitsPerDot * (o + 1))) & dotMask;
                                if (!v) continue;
                                // Paired dots are not spread by gather; only the page's shift is
                                // added.
                                const int64_t col = col0 + int64_t(k) * dotsPerByte + o + setup.pairDotShift;
                                if (col < 0) {
                                    fail("dot left of the paper");
                                    break;
                                }
                                auto& dots = pl.dots[line];
                                if (size_t(col) >= dots.size()) dots.resize(size_t(col) + 64, 0);
                                // Paired dots are ORed over all rows on the line and are not
                                // counted as hits.
                                dots[size_t(col)] = uint8_t(dots[size_t(col)] | v);
                            }
                        }
                    }
                }
                continue;
            }
            // The alias is resolved first, so planes and offsets are keyed by the head code.
            if (auto a = setup.colourAlias.find(colour); a != setup.colourAlias.end()) colour = a->second;
            const auto off = setup.colourOffset.find(colour);
            if (off == setup.colourOffset.end()) {
                fail("unknown colour");
                break;
            }
            if (blocksInBand == 0) out.bandLines.push_back(int(y));
            ++blocksInBand;
            ++out.rasterBlocks;
            const int64_t bx = xSet ? x : 0;
            xSet = false;
            int64_t col0 = bx;
            int step = setup.gather;
            if (setup.interleave && setup.interleaveScale > 0) col0 = bx * setup.hres / setup.interleaveScale;
            col0 -= setup.columnOrigin;
            for (int j = 0; j < rows; ++j) {
                if (const char* e = ReadRow(s, i, comp, rowBytes, row)) {
                    fail(e);
                    break;
                }
                const int line = int(y + int64_t(j) * setup.pitch + off->second);
                // Records the band's y once per inked row, so a line reached by two bands lists
                // both.
                if (setup.recordRows && std::any_of(row.begin(), row.end(), [](uint8_t b) { return b != 0; }))
                    out.inkedRowBands[colour][line].push_back(int(y));
                for (size_t k = 0; k < row.size(); ++k) {
                    if (!row[k]) continue;
                    for (int o = 0; o < dotsPerByte; ++o) {
                        const uint8_t v = uint8_t(row[k] >> (8 - setup.bitsPerDot * (o + 1))) & dotMask;
                        // With 2-bit dots and gather 2, byte 1's last dot lands at col0 + (4 + 3)
                        // x 2 = col0 + 14. Fire refuses negative columns.
                        if (v) Fire(out, colour, line, int(col0 + int64_t(k * dotsPerByte + o) * step), v);
                    }
                }
            }
            continue;
        }
        // Other commands are ESC (, a code, a 16-bit length, then that many argument bytes.
        if (s[i + 1] != 0x28 || i + 5 > s.size()) {
            fail("unknown command");
            break;
        }
        const uint8_t cmd = s[i + 2];
        const size_t len = U16(s.data() + i + 3);
        if (i + 5 + len > s.size()) {
            fail("short command");
            break;
        }
        const uint8_t* a = s.data() + i + 5;
        switch (cmd) {
        case 0x76: y += S32(a); break;                   // vertical move
        case 0x24: x = S32(a); xSet = true; break;        // horizontal position
        case 0x64: ++out.feedStarts; break;
        case 0x44: case 0x6D: case 0x66: case 0x65: out.headerSeen = true; break;
        default: fail("unknown command"); break;
        }
        // Skips the whole argument, whatever the command read from it.
        i += 5 + len;
    }
    // Blocks after the last 0x0D leave a band open.
    if (blocksInBand && out.error.empty()) out.error = "stream ends inside a band";
    return out;
}

}  // namespace kolt::test
