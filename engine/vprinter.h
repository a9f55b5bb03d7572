// A virtual printer for tests: it reads the engine's command stream the way
// the printer does and rebuilds the dot planes it would put on paper.
//
// Placement: the head starts at line startY. A vertical move adds its
// distance; a horizontal position applies to the next raster block only (a
// block without one starts at position 0); a raster block of colour c puts
// its row j on line y + j x pitch + offset(c), and dot o of the row on column
// x + o x gather (x in dots), or, for interleaved modes, x x hres / scale.
// The band's column bank is x mod gather; the converter table tells, per bank
// and output dot, which source column of a gather group it carries, so the
// printer checks that the bank's dots come from the columns it prints.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kolt::test {

struct CPrinterSetup {
    int pitch = 1;                      // nozzle pitch, lines
    int gather = 1;                     // columns between a nozzle's dots
    int bitsPerDot = 2;
    int startY = 0;                     // line of the head at page start
    bool interleave = false;            // positions in 1/scale inch
    int interleaveScale = 0;
    int hres = 0;
    int64_t columnOrigin = 0;           // dot column placed at column 0 (pages far to the right)
    std::map<int, int> colourOffset;    // head colour code -> line offset of its rows
    std::map<int, int> colourAlias;     // substituted code -> head colour code
    bool recordRows = false;            // fill CPrintout::inkedRowBands
    // Paired modes: a raster block whose colour is byte h of pair p (first
    // match, skipping the carried half) is half h of that pair. Its rows are not gathered: each row byte
    // is one source byte spread through the first 256 base-table entries, and
    // row r lands on nozzle j = 2r + h; a pair whose two codes are equal (other
    // than the carried pair) is one block of every nozzle, row r on nozzle r.
    bool paired = false;
    uint8_t pairCodes[4][2] = {};
    // The half that has no rows of its own (the reference pair's carried
    // half): an equal pair whose first half it is prints with its second.
    int carriedPair = -1, carriedHalf = 0;
    int pairNozzles = 0;                // the head's nozzles: rows of half h = (N - h + 1) / 2
    int pairLineOffset = 0;             // lines: offset of every paired row (the first stored plane's)
    int pairDotShift = 0;               // dots: the page's sub-byte shift, undone by the inversion
    uint16_t pairTable[256] = {};       // the page's first 256 base-table entries
};

// One row of a paired block placed on a line.
struct CPairedPlacement {
    int band;      // index of the band (0-based)
    int pair;      // pair index 0..3
    int half;      // code byte of the block
    int nozzle;    // nozzle the row landed on
    bool blank;    // the row held no dot
};

// One colour's rebuilt plane: dots[line][column] and how often each was fired.
struct CPlane {
    std::map<int, std::vector<uint8_t>> dots;
    std::map<int, std::vector<uint8_t>> hits;
    uint8_t Dot(int line, int col) const;
    int Hits(int line, int col) const;
};

struct CPrintout {
    std::map<int, CPlane> planes;       // by head colour code
    int bands = 0;                      // band ends (0D)
    int rasterBlocks = 0;
    int doubleHits = 0;                 // dots fired more than once
    int feedStarts = 0;
    bool headerSeen = false;
    std::string error;                  // first malformed item, empty when the stream parsed
    std::vector<int> bandLines;         // y of each band
    // Unpaired blocks (with recordRows): per colour and line, the band y of each row with a dot.
    std::map<int, std::map<int, std::vector<int>>> inkedRowBands;
    // Paired rows, by raster colour code: the source dots (inverted through the
    // base table, ORed over every row placed on a line) and the placements.
    std::map<int, CPlane> pairedDots;
    std::map<int, std::map<int, std::vector<CPairedPlacement>>> pairedPlaced;   // code -> line -> rows
};

// The source byte the printer reads back from a paired row byte: the smallest
// byte with the same base-table entry (the table need not keep every dot).
uint8_t PairedCanonical(const CPrinterSetup& setup, uint8_t b);

CPrintout Print(const std::vector<uint8_t>& stream, const CPrinterSetup& setup);

// Decodes one run-length row of exactly cbRow bytes from p (at most cbIn
// bytes); returns the bytes consumed, or 0 when the row is malformed.
size_t DecodeRow(const uint8_t* p, size_t cbIn, size_t cbRow, std::vector<uint8_t>& out);

}  // namespace kolt::test
