// Each situation of the simulated printer, in every reply form it speaks,
// decodes to the status the user should see.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "foundation/resmodule.h"
#include "monitor/statusinfo.h"
#include "monitor/statusplatform.h"
#include "standins/vuzid/lumsim.h"
#include "standins/vuzid/simprinter.h"

namespace {

// One simulated situation: pszWhy only labels failure messages, and the two numbers are expected
// for every reply form and every channel.
struct CSimCase {
    const char* pszWhy;
    ESimScenario eScenario;
    int nRealStatusNo;   // local and network channels
    int nOutlineId;
};

// Each pair matches a kind-1 row of the status-info table. For example, ink out expects real
// status 4, whose row carries outline 3524.
const CSimCase kSimCases[] = {
    {"ready", ESimScenario::Ready, 1, 3504},
    {"printing", ESimScenario::Printing, 11, 3502},
    {"ink low", ESimScenario::InkLow, 20, 4008},
    {"ink out", ESimScenario::InkOut, 4, 3524},
    {"out of paper", ESimScenario::NoPaper, 5, 3512},
    {"paper jam", ESimScenario::Jam, 6, 3510},
};

class CSimStatusTest : public ::testing::TestWithParam<CSimCase> {};

// Each case is decoded eight times, over two reply forms and four channels, by one decoder that is
// initialized once before the loops.
TEST_P(CSimStatusTest, EveryFormShowsTheSituation) {
    const auto& c = GetParam();
    CStatusInfo decoder;
    decoder.Initialize(nullptr, nullptr);
    CSimPrinter printer;
    printer.eScenario = c.eScenario;
    printer.dwJobId = 42;
    for (ESimForm eForm : {ESimForm::Binary, ESimForm::Text}) {
        printer.eForm = eForm;
        for (uint32_t dwChannel : {VUZID_CHANNEL_LOCAL, VUZID_CHANNEL_NETWORK, VUZID_CHANNEL_LOCAL_ALT,
                                   VUZID_CHANNEL_LOCAL_ST}) {
            // The simulator builds the reply bytes that the printer would send for this channel
            // and form.
            const std::vector<uint8_t> reply = SimStatusReply(printer, dwChannel);
            std::unique_ptr<CPrinterStatus> p(decoder.CreateStatusObject(dwChannel, reply.data(),
                                                                         DWORD(reply.size()), 0, FALSE, 0));
            ASSERT_TRUE(p) << c.pszWhy << " channel " << std::hex << dwChannel;
            EXPECT_EQ(p->GetRealStatusNo(), c.nRealStatusNo) << c.pszWhy << " channel " << std::hex << dwChannel;
            EXPECT_EQ(p->GetStatusInfo().nOutlineId, c.nOutlineId) << c.pszWhy;
            // The status state is 2 only for the printing scenario and 1 for every other case
            // here.
            EXPECT_EQ(p->GetStatusState(), c.eScenario == ESimScenario::Printing ? 2 : 1) << c.pszWhy;
        }
    }
}
// One test is created per row of kSimCases, six in all.
INSTANTIATE_TEST_SUITE_P(Scenarios, CSimStatusTest, ::testing::ValuesIn(kSimCases));

TEST(SimStatusTest, PrintingCarriesTheJob) {
    CSimPrinter printer;
    printer.eScenario = ESimScenario::Printing;
    printer.dwJobId = 0x1234;
    const std::vector<uint8_t> reply = SimStatusBinary(printer);
    CStatusInfo decoder;
    std::unique_ptr<CPrinterStatus> p(
        decoder.CreateStatusObject(VUZID_CHANNEL_LOCAL, reply.data(), DWORD(reply.size()), 0, FALSE, 0));
    ASSERT_TRUE(p);
    DWORD dwJob = 0;
    // A result of 1 means a job id was found, and dwJob must then hold the id the simulator was
    // given.
    ASSERT_EQ(p->GetStatusJobID(dwJob), 1);
    EXPECT_EQ(dwJob, 0x1234u);
}

// The simulator yields an empty reply. The decoder is then given no bytes plus the
// communication-error flag, which should land on real status 21, outline 3528.
TEST(SimStatusTest, NoAnswerIsACommunicationError) {
    CSimPrinter printer;
    printer.eScenario = ESimScenario::NoAnswer;
    EXPECT_TRUE(SimStatusReply(printer, VUZID_CHANNEL_LOCAL).empty());
    // The status threads force the communication error when nothing arrives.
    CStatusInfo decoder;
    std::unique_ptr<CPrinterStatus> p(decoder.CreateStatusObject(VUZID_CHANNEL_LOCAL, nullptr, 0,
                                                                 CStatusInfo::COMMUNICATION_ERROR, FALSE, 0));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetRealStatusNo(), 21);
    EXPECT_EQ(p->GetStatusInfo().nOutlineId, 3528);
}

TEST(SimStatusTest, SharedPrinterShowsTheShortForm) {
    // The short form carries only the communication error in the tables; any
    // other number takes that form's fallback row.
    CStatusInfo decoder;
    CSimPrinter printer;
    // Both a ready printer and a jammed one give the same result, so the short form's status
    // number is not read as either situation.
    for (ESimScenario e : {ESimScenario::Ready, ESimScenario::Jam}) {
        printer.eScenario = e;
        const std::vector<uint8_t> reply = SimStatusReply(printer, VUZID_CHANNEL_SHARED);
        std::unique_ptr<CPrinterStatus> p(
            decoder.CreateStatusObject(VUZID_CHANNEL_SHARED, reply.data(), DWORD(reply.size()), 0, TRUE, 0));
        ASSERT_TRUE(p);
        // Real status -1 under kind 2 is that kind's catch-all row; 22 is the only other kind-2
        // number.
        EXPECT_FALSE(p->IsValid());
        EXPECT_EQ(p->GetStatusInfo().nKind, 2);
        EXPECT_EQ(p->GetRealStatusNo(), -1);
    }
}

// The troubleshooting lookup offers the maintenance utility only over a local
// command channel of the printer.
TEST(SimStatusTest, LocalCommandChannelOnlyForLocalPrinters) {
    // The sandbox must be valid before any simulated printer is set.
    CLumSimSandbox sandbox;
    ASSERT_TRUE(sandbox.IsValid());
    const auto pfnUsable = DefaultStatusPlatform().pfnLocalCommandChannelUsable;
    const struct {
        const wchar_t* pszKind;
        const char* pszWhy;
        bool bUsable;
    } cases[] = {{L"local", "local", true}, {L"network", "network", false}, {L"shared", "shared", false}};
    for (const auto& c : cases) {
        LumSimPrinter printer;
        printer.pszKind = c.pszKind;
        // The first check finds the printer by name; the second gives an empty name and finds it
        // by port.
        ASSERT_TRUE(LumSimSetPrinter(L"Lumen Sim", printer));
        EXPECT_EQ(pfnUsable(L"Lumen Sim", L"USB001"), c.bUsable) << c.pszWhy;
        ASSERT_TRUE(LumSimSetPrinter(L"USB007", printer));
        EXPECT_EQ(pfnUsable(L"", L"USB007"), c.bUsable) << c.pszWhy << " by port";
    }
    // With neither a printer name nor a port, the answer is false.
    EXPECT_FALSE(pfnUsable(nullptr, nullptr));
    LumSimClear(nullptr);
}

}  // namespace
