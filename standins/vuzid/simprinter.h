// The simulated printer's state and the bytes it answers with. The builders
// need no Windows API; simstate.cpp fills CSimPrinter from the registry.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/vuzidapi.h"

enum class ESimScenario { Ready, Printing, InkLow, InkOut, NoPaper, Jam, NoAnswer, LibError, Fault, Absent };
enum class ESimKind { Local, Network, NetworkPlain, Shared };
enum class ESimForm { Binary, Text };

struct CSimPrinter {
    ESimScenario eScenario = ESimScenario::Ready;
    ESimKind eKind = ESimKind::Local;
    ESimForm eForm = ESimForm::Binary;
    std::string strModel = "LM-300";
    std::vector<uint8_t> inks;             // levels 0-100, 253 (CI), 254 (RE), 255 (NA)
    uint32_t dwProgress = 0;               // per cent
    uint32_t dwJobId = 0;
    std::optional<int32_t> statusResult;   // forced first answer of NBGetStatus
    int32_t nLibError = -3;
    uint32_t dwFaultMask = 0;              // bit per EVuZidEntry
    bool fFaultAv = false;                 // access violation instead of RaiseException
    std::optional<uint32_t> logoWord;
    std::optional<uint32_t> rcWord;
    // Binary replies carry the shut-off record with this mode (0, 1, 2);
    // none: no record, which the decoder reads as mode 2 (levels not shown).
    std::optional<uint32_t> shutOffMode = 0;
    std::optional<uint32_t> firstInkCode;  // binary replies: the first ink's code (else 1)
    std::optional<uint32_t> firstInkColor; // binary replies: the first ink's colour (else 0)
    std::string strChipLogo = "NORVA";
    uint8_t bChipVersion = 1;
    uint32_t nChipMalformed = 0;           // 1 cut off, 2 a field past the end, 3 no end mark, 4 not hex
    uint8_t byChipIK = 0x01;               // IK1 and IK2 (0xFF: the ink key was cleared by a refill)
    uint16_t wChipIC1 = 0x0102;            // IC1 and IC2: the cartridge's codes
    uint16_t wChipIC2 = 0x0304;
    uint8_t byChipYear = 0x1A;             // PDY, PDM: production year (0xFF unknown) and month
    uint8_t byChipMonth = 0x05;
    std::string strIrCounts = "00640032";   // "ir" reply: two counts (or "NAVL", "BUSY")
    std::string strRjReply;                 // the job reset's answer ("rj:BUSY;"); empty: by the command
    uint32_t dwReceiveWaitMs = 50;
    std::optional<uint32_t> sizeAnswer;    // size told on a first call (a broken library's lie)
    std::optional<int32_t> countAnswer;    // channel count told on the second call
    std::vector<ChannelEntry> channels;    // replaces the kind's own list when not empty
    std::optional<std::string> deviceId;   // replaces the whole device identifier
    std::optional<int32_t> sendResult;     // forced answer of NBSend (nothing is then answered)
    std::string strCommunity = "kestra";   // the print server answers only this community
    uint8_t bySnmpErrorStatus = 0;         // error status and index of its answers
    uint8_t bySnmpErrorIndex = 0;
    uint32_t dwSnmpBindings = 1;           // variable bindings in its answers (1 or 2)
};

// Entry names ("NBSend,NBReceive", "*") to a mask of EVuZidEntry bits.
uint32_t SimParseFaultList(const std::string& text) noexcept;
// "80,65,NA,RE" to levels; false on a bad item or more than 10.
bool SimParseInk(const std::string& text, std::vector<uint8_t>& out);
bool SimParseScenario(const std::string& text, ESimScenario& out) noexcept;
// "0x10000005:0x0007,4:0x8007" (id:mode pairs) to channel entries; false on a bad item.
bool SimParseChannels(const std::string& text, std::vector<ChannelEntry>& out);
bool SimParseKind(const std::string& text, ESimKind& out) noexcept;
// A named cartridge-chip state to the chip fields: genuine, nongenuine,
// unknown (format version 0), refilled (genuine marking, ink key cleared),
// mixed (status LOGO word: the second cartridge is not genuine); false when unknown.
bool SimApplyChipState(const std::string& text, CSimPrinter& p);
// The scenario's own ink levels when none are given.
std::vector<uint8_t> SimDefaultInks(ESimScenario e);

std::vector<ChannelEntry> SimChannelList(const CSimPrinter& p);
std::string SimDeviceId(const CSimPrinter& p);
// Status reply on a channel (empty: the printer does not answer).
std::vector<uint8_t> SimStatusReply(const CSimPrinter& p, uint32_t dwChannel);
std::vector<uint8_t> SimStatusBinary(const CSimPrinter& p);
std::vector<uint8_t> SimStatusText(const CSimPrinter& p);
std::vector<uint8_t> SimStatusHbm(const CSimPrinter& p);
// Reply to one command sent on a channel; empty: no reply.
std::vector<uint8_t> SimCommandReply(const CSimPrinter& p, uint32_t dwChannel, const uint8_t* pb, size_t cb);
// Local command (already unwrapped) to its reply.
std::vector<uint8_t> SimLocalCommand(const CSimPrinter& p, const uint8_t* pb, size_t cb);
// SNMP GetResponse for the given object identifier carrying the value bytes
// as an OCTET STRING; the printer's scripted error status and index, and a
// second binding (the same one again) when it asks for two.
std::vector<uint8_t> SimSnmpResponse(const CSimPrinter& p, const std::vector<uint8_t>& oid,
                                     const std::vector<uint8_t>& value);
