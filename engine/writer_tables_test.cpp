// The converters and the command writer set up from the generated model tables
// through the loader's records: every shipped mode builds its converters and
// dot masks, and writes the page header the printer expects.
#include <gtest/gtest.h>

#include <vector>

#include "engine/cmdwriter.h"
#include "engine/convert.h"
#include "engine/kolt_tables.h"
#include "engine/test_host.h"

namespace kolt {
namespace {

struct CShippedMode {
    uint8_t bKey;
    uint8_t bMethod;  // the mode table's id byte
};

class CShippedModeTest : public ::testing::TestWithParam<CShippedMode> {};

TEST_P(CShippedModeTest, ConvertersAndWriterComeUpFromTheLoadedTables) {
    const CShippedMode& c = GetParam();
    CTestHost host;
    host.tables = ShippedTables();
    KoltTableSet* pSet = nullptr;
    ASSERT_EQ(KoltLoadTablesBoundedForTest(host.callbacks, c.bKey, 0, CTestHost::TableBytes, &pSet), 0);
    const KoltModeRecord& m = *pSet->mode;

    CDotConverter* pConv = nullptr;
    ASSERT_EQ(CDotConverter::Create({host.callbacks.Alloc, host.callbacks.Free}, MakeConvertSetup(m), &pConv), 0);
    EXPECT_EQ(pConv->Gather(), m.gather);
    for (int d = 3; d >= 0; --d)
        pConv->StartPage(d);
    for (uint32_t i = 0; i < pConv->TableEntries(); ++i)
        ASSERT_EQ(pConv->BaseTable()[i], m.converterTable[i]) << "shift 0 leaves the table as loaded";
    EXPECT_EQ(pConv->HasSlot(CONV_MASK1), m.mask1Used != 0);
    EXPECT_EQ(pConv->HasSlot(CONV_MASK2), m.mask2Used != 0);
    if (m.mask1Used) {
        // Every (row, index) of the mask is the complement of its inverse.
        for (int r = 0; r < m.dotMaskRowCount; ++r)
            for (int e = 0; e < m.mask1Count; ++e) {
                const uint8_t* pb = pConv->MaskRow(1, false, uint32_t(r), uint32_t(e));
                const uint8_t* pbInv = pConv->MaskRow(1, true, uint32_t(r), uint32_t(e));
                ASSERT_TRUE(pb && pbInv);
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(uint8_t(pb[i] ^ pbInv[i]), 0xFF);
            }
    }
    // A full line through every bank of the plain slot stays inside its row.
    const uint32_t cbLine = 720;
    std::vector<uint8_t> line(cbLine, 0x5A), row(pConv->OutputBytes(cbLine) + 1, 0xCC);
    for (int bank = 0; bank < pConv->Banks(); ++bank) {
        EXPECT_EQ(pConv->Convert(CONV_PLAIN, {bank, line.data(), cbLine, 0, cbLine, 0, 0}, row.data(),
                                 uint32_t(row.size() - 1)),
                  int32_t(row.size() - 1));
        EXPECT_EQ(row.back(), 0xCC);
    }
    CDotConverter::Release(pConv);

    CCmdWriter* pWriter = nullptr;
    const WriterHost wh{host.callbacks.Alloc, host.callbacks.Free, host.callbacks.Write, nullptr};
    ASSERT_EQ(CCmdWriter::Create(wh, MakeWriterParams(*pSet->writer), 512, &pWriter), 0);
    host.output.clear();
    ASSERT_EQ(pWriter->PageHeader(0, false), 0);
    EXPECT_EQ(host.output, (std::vector<uint8_t>{0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x78, 0x14, 0x1B, 0x28,
                                                 0x6D, 0x01, 0x00, c.bMethod, 0x1B, 0x28, 0x65, 0x02, 0x00, 0x00,
                                                 0x11}));
    CCmdWriter::Release(pWriter);
    KoltReleaseTables(host.callbacks, pSet);
}

INSTANTIATE_TEST_SUITE_P(Shipped, CShippedModeTest,
                         ::testing::Values(CShippedMode{0x70, 112}, CShippedMode{0x71, 113}, CShippedMode{0x72, 114},
                                           CShippedMode{0x73, 115}, CShippedMode{0xD0, 208}));

bool Ssse3Runs() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
#else
    return false;
#endif
}

// Every shipped mode, at 1440 dpi (g = 2) and at 2880 (g = 4), has tables
// whose lines can be stored already converted, bank by bank, at every dot
// shift a page can have, where the processor has the kernel for it.
TEST(ShippedModes, StoreTheirLinesBankByBankWhereTheProcessorAllows) {
    for (uint8_t key : {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0xD0, 0xD1, 0xD2, 0xD3}) {
        CTestHost host;
        host.tables = ShippedTables();
        KoltTableSet* pSet = nullptr;
        ASSERT_EQ(KoltLoadTablesBoundedForTest(host.callbacks, key, 0, CTestHost::TableBytes, &pSet), 0);
        const KoltModeRecord& m = *pSet->mode;
        CDotConverter* pConv = nullptr;
        ASSERT_EQ(CDotConverter::Create({host.callbacks.Alloc, host.callbacks.Free}, MakeConvertSetup(m), &pConv), 0);
        EXPECT_EQ(m.gather, key >= 0xD0 ? 4 : 2) << int(key);
        for (int d = 0; d < 8 / m.bitsPerDot; ++d) {
            pConv->StartPage(d);
            EXPECT_EQ(pConv->StoresByBank(), Ssse3Runs()) << "key " << int(key) << " dot shift " << d;
        }
        CDotConverter::Release(pConv);
        KoltReleaseTables(host.callbacks, pSet);
    }
}

}  // namespace
}  // namespace kolt
