// What the simulated printer answers: channel lists, device identifier,
// status replies in the three forms, command and chip replies, and the SNMP
// wrapping a print server uses. Built from the scenario alone, so the same
// state always gives the same bytes.
#include "standins/vuzid/simprinter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "monitor/printerproto.h"

namespace {

// Fixed status codes of one scenario. The binary, text and short status forms all draw on them, so
// the three forms always report the same condition.
struct CScenarioCodes {
    uint8_t bStatus;    // "ST" status code
    int nError;         // "ER" error code, -1 = none
    int nWarning;       // one warning code, -1 = none
    uint8_t bHbmNo;     // status number of the short form
};

// Ready and every scenario without its own case, such as NoAnswer, LibError, Fault or Absent, get
// the default codes.
CScenarioCodes CodesOf(ESimScenario e) {
    switch (e) {
    case ESimScenario::Printing: return {0x03, -1, -1, 11};
    case ESimScenario::InkLow: return {0x04, -1, 0x43, 20};   // ink near end
    case ESimScenario::InkOut: return {0x00, 0x05, -1, 4};
    case ESimScenario::NoPaper: return {0x00, 0x06, -1, 5};
    case ESimScenario::Jam: return {0x00, 0x04, -1, 6};
    default: return {0x04, -1, -1, 1};
    }
}

// Lowers ASCII letters only and leaves every other byte unchanged. The parsers below use it to
// match their keywords without regard to case.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Strips only spaces and tabs, at both ends. An item made only of blanks becomes empty.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// Splits at every comma and keeps empty items. "a,,b" gives three items, and an empty text gives
// one empty item, which each item parser then rejects or ignores.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The <= gives a trailing comma a final empty item, so "a," yields "a" and "".
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        out.push_back(Trim(text.substr(start, end - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Appends the characters without the terminating zero.
void Append(std::vector<uint8_t>& v, const char* psz) {
    v.insert(v.end(), psz, psz + strlen(psz));
}

// Prints only the low byte, always as two upper-case hex digits, so 0x1234 gives "34".
std::string Hex2(unsigned v) {
    char sz[8];
    snprintf(sz, sizeof(sz), "%02X", v & 0xFF);
    return sz;
}

// BER length (definite form).
void PutLength(std::vector<uint8_t>& v, size_t n) {
    // Uses the short form for 0 to 127. Larger lengths take one or two length bytes: 200 becomes
    // 81 C8 and 300 becomes 82 01 2C.
    if (n < 0x80) {
        v.push_back(uint8_t(n));
    } else if (n <= 0xFF) {
        v.push_back(0x81);
        v.push_back(uint8_t(n));
    } else {
        v.push_back(0x82);
        v.push_back(uint8_t(n >> 8));
        v.push_back(uint8_t(n));
    }
}

// Writes tag, length and contents in that order. Callers build the inner element first so that its
// size is known here.
void PutTlv(std::vector<uint8_t>& v, uint8_t tag, const std::vector<uint8_t>& contents) {
    v.push_back(tag);
    PutLength(v, contents.size());
    v.insert(v.end(), contents.begin(), contents.end());
}

// Bounded reader over one BER element sequence.
struct CBerReader {
    // The element sequence being read and its byte count. off is the next unread byte and only
    // moves past bytes already checked, so cb - off never underflows.
    const uint8_t* pb;
    size_t cb;
    size_t off = 0;
    // Reads one element; false when the bytes do not hold it whole.
    bool Next(uint8_t& tag, const uint8_t*& pValue, size_t& cbValue) {
        // The tag and the first length byte must both be present before either is read.
        if (cb - off < 2) return false;
        tag = pb[off++];
        size_t n = pb[off++];
        if (n >= 0x80) {
            // Long form: the low seven bits count the length bytes that follow. For 82 01 2C, two
            // bytes are read, giving 300.
            const size_t cLen = n & 0x7F;
            if (cLen == 0 || cLen > 2 || cb - off < cLen) return false;   // no indefinite or huge forms
            n = 0;
            for (size_t i = 0; i < cLen; ++i) n = (n << 8) | pb[off++];
        }
        if (cb - off < n) return false;   // an element may not run past its parent
        pValue = pb + off;
        cbValue = n;
        off += n;
        return true;
    }
};

// Unwraps an SNMPv1 GetRequest to its single object identifier; false for
// anything else (a real agent stays silent then).
bool ParseGetRequest(const uint8_t* pb, size_t cb, const std::string& community, std::vector<uint8_t>& oid) {
    // Each nested reader is bounded by its parent's value, so no child reads past the element that
    // holds it.
    CBerReader root{pb, cb};
    uint8_t tag;
    const uint8_t* p;
    size_t n;
    if (!root.Next(tag, p, n) || tag != 0x30) return false;
    CBerReader msg{p, n};
    // The version's value is not checked; any INTEGER passes.
    if (!msg.Next(tag, p, n) || tag != 0x02) return false;   // version
    if (!msg.Next(tag, p, n) || tag != 0x04) return false;   // community
    if (n != community.size() || memcmp(p, community.data(), n) != 0) return false;   // a wrong community gets no answer
    if (!msg.Next(tag, p, n) || tag != 0xA0) return false;   // GetRequest
    CBerReader pdu{p, n};
    // The three INTEGERs only have to be present. Their values are ignored, and the response
    // always carries request id 1.
    for (int i = 0; i < 3; ++i)
        if (!pdu.Next(tag, p, n) || tag != 0x02) return false;   // request id, error status, error index
    if (!pdu.Next(tag, p, n) || tag != 0x30) return false;
    CBerReader list{p, n};
    // Only the first variable binding is read; any further bindings in the list are ignored.
    if (!list.Next(tag, p, n) || tag != 0x30) return false;
    CBerReader bind{p, n};
    if (!bind.Next(tag, p, n) || tag != 0x06) return false;
    // Keeps the OID's content bytes still BER-encoded, so the caller can match them byte for byte
    // against a prefix.
    oid.assign(p, p + n);
    return true;
}

// OID sub-identifier escaping: 0x81 x stands for the byte 0x80 + x.
std::vector<uint8_t> Unescape(const uint8_t* pb, size_t cb) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < cb; ++i) {
        // Example: 72 6A 81 12 becomes 72 6A 92. A lone 0x81 as the last byte has no partner and
        // is copied unchanged.
        if (pb[i] == 0x81 && i + 1 < cb) {
            out.push_back(uint8_t(0x80 + pb[i + 1]));
            ++i;
        } else {
            out.push_back(pb[i]);
        }
    }
    return out;
}

std::vector<uint8_t> ChipReply(const CSimPrinter& p) {
    std::vector<uint8_t> v;
    Append(v, LUM_PS_HEADER);
    // 0 builds the well-formed reply. 2, 3 and 4 each pick one malformed shape, and 1 or any other
    // value gives the cut-off reply.
    switch (p.nChipMalformed) {
    case 0: break;
    case 2: Append(v, "II:01;PDY:1A;IC1:01"); return v;      // a four-digit field past the end
    case 3: Append(v, "II:01;PDY:1A;LOG:NORVA;"); return v;  // no end mark
    case 4: Append(v, "II:0Z;LOG:NORVA;"); v.push_back(LUM_END_FF_PAGE); return v;
    default: Append(v, "II:0"); return v;                    // cut off in the middle of the format version
    }
    char sz[160];
    // Every numeric field has a fixed width of two or four hex digits, so the text always fits the
    // buffer. The logo has no length limit, so it is appended separately.
    snprintf(sz, sizeof(sz), "II:%02X;PDY:%02X;PDM:%02X;IC1:%04X;IC2:%04X;IK1:%02X;IK2:%02X;LOG:", p.bChipVersion,
             p.byChipYear, p.byChipMonth, unsigned(p.wChipIC1), unsigned(p.wChipIC2), p.byChipIK,
             p.byChipIK == 0xFF ? 0xFF : p.byChipIK + 1);
    Append(v, sz);
    Append(v, p.strChipLogo.c_str());
    v.push_back(';');
    v.push_back(LUM_END_FF_PAGE);
    return v;
}

}  // namespace

// Names are matched exactly, case included. Every state except "mixed" rewrites the logo and
// version. "mixed" touches only the status words, and keeps a RcWord that is already set.
bool SimApplyChipState(const std::string& text, CSimPrinter& p) {
    if (text == "genuine") {
        p.strChipLogo = "NORVA";
        p.bChipVersion = 1;
    } else if (text == "nongenuine") {
        p.strChipLogo = "ACME INK";
        p.bChipVersion = 1;
    } else if (text == "unknown") {
        p.strChipLogo.clear();
        p.bChipVersion = 0;
    } else if (text == "refilled") {
        p.strChipLogo = "NORVA INKS";
        p.bChipVersion = 1;
        p.byChipIK = 0xFF;
    } else if (text == "mixed") {
        p.logoWord = 2;
        if (!p.rcWord) p.rcWord = 3;
    } else {
        return false;
    }
    return true;
}

// Names missing from the entry table are ignored, and an empty text gives 0. "*" anywhere in the
// list returns every bit, whatever came before it.
uint32_t SimParseFaultList(const std::string& text) noexcept {
    uint32_t mask = 0;
    for (const std::string& item : Split(text)) {
        if (item == "*") return 0xFFFFFFFFu;
        for (int e = 0; e < VUZID_ENTRY_COUNT; ++e)
            if (item == VuZidEntryName(e)) mask |= 1u << e;
    }
    return mask;
}

bool SimParseInk(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    for (const std::string& raw : Split(text)) {
        const std::string item = Lower(raw);
        // The three letter codes map to the reserved values 255, 254 and 253. They are matched
        // after lowering, so "NA" and "na" both work.
        if (item == "na") out.push_back(255);
        else if (item == "re") out.push_back(254);
        else if (item == "ci") out.push_back(253);
        else {
            // Allows at most three digits and a value of at most 100. "100" passes; "101" and
            // "0100" fail. The reserved values can only be reached through their letters.
            if (item.empty() || item.size() > 3) return false;
            unsigned v = 0;
            for (char c : item) {
                if (c < '0' || c > '9') return false;
                v = v * 10 + unsigned(c - '0');
            }
            if (v > 100) return false;
            out.push_back(uint8_t(v));
        }
        // An eleventh item fails the whole list.
        if (out.size() > 10) return false;
    }
    return !out.empty();
}

bool SimParseScenario(const std::string& text, ESimScenario& out) noexcept {
    static const struct { const char* psz; ESimScenario e; } s_table[] = {
        {"ready", ESimScenario::Ready},       {"printing", ESimScenario::Printing}, {"inklow", ESimScenario::InkLow},
        {"inkout", ESimScenario::InkOut},     {"nopaper", ESimScenario::NoPaper},   {"jam", ESimScenario::Jam},
        {"noanswer", ESimScenario::NoAnswer}, {"liberror", ESimScenario::LibError}, {"fault", ESimScenario::Fault},
        {"absent", ESimScenario::Absent}};
    // Matching ignores case, so "InkLow" and "inklow" are the same. out is written only when a row
    // matches.
    const std::string t = Lower(text);
    for (const auto& row : s_table)
        if (t == row.psz) {
            out = row.e;
            return true;
        }
    return false;
}

bool SimParseChannels(const std::string& text, std::vector<ChannelEntry>& out) {
    out.clear();
    for (const std::string& item : Split(text)) {
        const size_t colon = item.find(':');
        // An item without a colon fails the whole list, and so does a 65th item.
        if (colon == std::string::npos || out.size() >= 64) return false;
        char* pEnd = nullptr;
        const std::string id = item.substr(0, colon), mode = item.substr(colon + 1);
        // Base 0 lets strtoul read "0x10" as hex, "010" as octal and "16" as decimal. The *pEnd
        // check then rejects trailing characters such as "16z".
        const unsigned long dwId = strtoul(id.c_str(), &pEnd, 0);
        if (id.empty() || *pEnd) return false;
        const unsigned long dwMode = strtoul(mode.c_str(), &pEnd, 0);
        // The mode must fit its 16-bit field.
        if (mode.empty() || *pEnd || dwMode > 0xFFFF) return false;
        // The third member is always zero here.
        out.push_back({uint32_t(dwId), uint16_t(dwMode), 0});
    }
    return !out.empty();
}

bool SimParseKind(const std::string& text, ESimKind& out) noexcept {
    const std::string t = Lower(text);
    if (t == "local") out = ESimKind::Local;
    else if (t == "network") out = ESimKind::Network;
    else if (t == "networkplain") out = ESimKind::NetworkPlain;
    else if (t == "shared") out = ESimKind::Shared;
    else return false;
    return true;
}

std::vector<uint8_t> SimDefaultInks(ESimScenario e) {
    switch (e) {
    // inklow drops the third ink to 5 and inkout empties the second. Every other scenario gets the
    // full default set.
    case ESimScenario::InkLow: return {80, 65, 5, 35};
    case ESimScenario::InkOut: return {80, 0, 50, 35};
    default: return {80, 65, 50, 35};
    }
}

std::vector<ChannelEntry> SimChannelList(const CSimPrinter& p) {
    // A scripted channel list replaces the kind's own list entirely.
    if (!p.channels.empty()) return p.channels;
    const uint16_t wLocal = VUZID_MODE_STATUS | VUZID_MODE_COMMAND;
    switch (p.eKind) {
    case ESimKind::Network:
    case ESimKind::NetworkPlain:
        // Network kinds get one channel with network, status and command modes. Shared gets a
        // status-only channel, which NBSend refuses. Local gets a command-capable channel plus a
        // status-only second one.
        return {{VUZID_CHANNEL_NETWORK, uint16_t(VUZID_MODE_NETWORK | wLocal), 0}};
    case ESimKind::Shared: return {{VUZID_CHANNEL_SHARED, VUZID_MODE_STATUS, 0}};
    default: return {{VUZID_CHANNEL_LOCAL, wLocal, 0}, {VUZID_CHANNEL_LOCAL_ALT, VUZID_MODE_STATUS, 0}};
    }
}

std::string SimDeviceId(const CSimPrinter& p) {
    if (p.deviceId) return *p.deviceId;
    // Only Network lists D4 among its commands; NetworkPlain does not. This matches
    // SimCommandReply, which answers the command table for Network only.
    const char* pszCmd = p.eKind == ESimKind::Network ? "ESCPL2,BDC,D4" : "ESCPL2,BDC";
    return std::string("MFG:NORVA;CMD:") + pszCmd + ";MDL:" + p.strModel + ";CLS:PRINTER;DES:NORVA " + p.strModel + ";";
}

std::vector<uint8_t> SimStatusBinary(const CSimPrinter& p) {
    const CScenarioCodes c = CodesOf(p.eScenario);
    // Each record is tag, length, value. The status record 01 01 always comes first, followed by
    // the optional error (02) and warning (04) records.
    std::vector<uint8_t> rec = {0x01, 0x01, c.bStatus};
    if (c.nError >= 0) rec.insert(rec.end(), {0x02, 0x01, uint8_t(c.nError)});
    if (c.nWarning >= 0) rec.insert(rec.end(), {0x04, 0x01, uint8_t(c.nWarning)});
    const std::vector<uint8_t> inks = p.inks.empty() ? SimDefaultInks(p.eScenario) : p.inks;
    rec.push_back(0x0F);
    // The ink record's length is one unit-size byte plus three bytes per ink: four inks give 1 +
    // 12 = 13.
    rec.push_back(uint8_t(1 + 3 * inks.size()));
    rec.push_back(3);   // unit size: code, colour, level
    for (size_t i = 0; i < inks.size(); ++i) {
        uint8_t level = inks[i];
        // Levels the printer cannot measure travel as letters.
        if (level == 255) level = 0x6E;        // 'n' not installed
        else if (level == 254) level = 0x72;   // 'r' replace
        else if (level == 253) level = 0x69;   // 'i' chip unreadable
        // By default, codes count from 1 and colours from 0 by position. Only the first ink's code
        // and colour can be scripted.
        const uint8_t byCode = i == 0 && p.firstInkCode ? uint8_t(*p.firstInkCode) : uint8_t(i + 1);
        const uint8_t byColor = i == 0 && p.firstInkColor ? uint8_t(*p.firstInkColor) : uint8_t(i);
        rec.insert(rec.end(), {byCode, byColor, level});
    }
    if (p.eScenario == ESimScenario::Printing) {
        static const char s_szJob[] = "Document";
        rec.push_back(0x19);
        // The length 5 + 8 = 13 covers the job kind byte, four id bytes and the name without its
        // terminator.
        rec.push_back(uint8_t(5 + strlen(s_szJob)));
        rec.push_back(0);   // job kind: host job
        // The job id is sent least significant byte first.
        for (int i = 0; i < 4; ++i) rec.push_back(uint8_t(p.dwJobId >> (8 * i)));
        Append(rec, s_szJob);
        // Progress above 100 is sent as 100.
        rec.insert(rec.end(), {0x1F, 0x01, uint8_t(p.dwProgress > 100 ? 100 : p.dwProgress)});
    }
    // Two-byte words are sent high byte first, unlike the job id.
    if (p.rcWord) rec.insert(rec.end(), {0x0E, 0x02, uint8_t(*p.rcWord >> 8), uint8_t(*p.rcWord)});
    // The mode goes in the last of the five value bytes; the other four are zero.
    if (p.shutOffMode) rec.insert(rec.end(), {0x26, 0x05, 0, 0, 0, 0, uint8_t(*p.shutOffMode)});
    if (p.logoWord) rec.insert(rec.end(), {0x24, 0x02, uint8_t(*p.logoWord >> 8), uint8_t(*p.logoWord)});

    std::vector<uint8_t> v;
    Append(v, LUM_ST2_HEADER);
    // The record length follows the header, low byte first: 300 bytes give 2C 01.
    v.push_back(uint8_t(rec.size()));
    v.push_back(uint8_t(rec.size() >> 8));
    v.insert(v.end(), rec.begin(), rec.end());
    return v;
}

std::vector<uint8_t> SimStatusText(const CSimPrinter& p) {
    const CScenarioCodes c = CodesOf(p.eScenario);
    std::string s = std::string(LUM_ST_HEADER) + "ST:" + Hex2(c.bStatus) + ";";
    if (c.nError >= 0) s += "ER:" + Hex2(unsigned(c.nError)) + ";";
    const std::vector<uint8_t> inks = p.inks.empty() ? SimDefaultInks(p.eScenario) : p.inks;
    s += "IQ:";
    for (uint8_t level : inks)
        s += level == 255 ? "NA" : level == 254 ? "RE" : level == 253 ? "CI" : Hex2(level);
    s += ";";
    if (c.nWarning >= 0) s += "WR:" + Hex2(unsigned(c.nWarning)) + ";";
    // Only the word's low byte is printed.
    if (p.rcWord) s += "RC:" + Hex2(*p.rcWord) + ";";
    s += "INK:";
    // Each pair is code then colour, numbered like the binary defaults: four inks give
    // "0100,0201,0302,0403". Scripted first-ink values are not used here.
    for (size_t i = 0; i < inks.size(); ++i) s += (i ? "," : "") + Hex2(unsigned(i + 1)) + Hex2(unsigned(i));
    s += ";";
    std::vector<uint8_t> v(s.begin(), s.end());
    v.push_back(LUM_END_FF_PAGE);
    return v;
}

std::vector<uint8_t> SimStatusHbm(const CSimPrinter& p) {
    std::vector<uint8_t> v;
    Append(v, LUM_HBM_HEADER);
    // In the short form, only the scenario's status number varies.
    v.insert(v.end(), {0xFE, 0x01, CodesOf(p.eScenario).bHbmNo, 0xFF, 0x00});
    return v;
}

std::vector<uint8_t> SimStatusReply(const CSimPrinter& p, uint32_t dwChannel) {
    // An empty reply means the printer is silent; NBGetStatus turns it into 0.
    if (p.eScenario == ESimScenario::NoAnswer) return {};
    switch (dwChannel) {
    case VUZID_CHANNEL_SHARED: return SimStatusHbm(p);
    case VUZID_CHANNEL_LOCAL_ALT:
    // These two channels always answer in text, whatever eForm says. Every other channel follows
    // eForm.
    case VUZID_CHANNEL_LOCAL_ST: return SimStatusText(p);
    default: return p.eForm == ESimForm::Text ? SimStatusText(p) : SimStatusBinary(p);
    }
}

std::vector<uint8_t> SimLocalCommand(const CSimPrinter& p, const uint8_t* pb, size_t cb) {
    // Under NoAnswer every command goes unanswered. Any command shorter than two bytes cannot hold
    // a command name and also gets no reply.
    if (p.eScenario == ESimScenario::NoAnswer || cb < 2) return {};
    // The whole message must match: a command counts only at exactly the constant's full size.
    auto is = [&](const uint8_t* pCmd, size_t cbCmd) { return cb == cbCmd && memcmp(pb, pCmd, cb) == 0; };
    if (is(LUM_CMD_ST, sizeof(LUM_CMD_ST))) return SimStatusReply(p, VUZID_CHANNEL_LOCAL);
    if (is(LUM_CMD_II, sizeof(LUM_CMD_II))) return ChipReply(p);
    // Checked before the general two-letter acknowledgement. Any message starting with these two
    // bytes qualifies, and strIrCounts is sent as it is.
    if (pb[0] == 'i' && pb[1] == 'r') {
        // Remaining-count query: "IR:" and two counts of four hex digits.
        std::vector<uint8_t> v;
        Append(v, LUM_PS_HEADER);
        Append(v, ("IR:" + p.strIrCounts + ";").c_str());
        v.push_back(LUM_END_FF_PAGE);
        return v;
    }
    std::string s;
    if (pb[0] == LUM_CMD_RJ0 && pb[1] == LUM_CMD_RJ1) {
        // 72 6A, L = n + 6, 00, 00, type, job id (4), n data: L counts from byte 4.
        s = (cb >= 10 && size_t(pb[2]) + 4 == cb) ? "rj:OK;" : "rj:NA;";
        // A scripted answer replaces the computed one, even for a malformed request.
        if (!p.strRjReply.empty()) s = p.strRjReply;   // a print server scripted to be busy
    } else if (pb[0] >= 'a' && pb[0] <= 'z' && pb[1] >= 'a' && pb[1] <= 'z') {
        // Other two-letter commands are acknowledged the way the printer
        // acknowledges pause, resume and reset requests.
        s = std::string(1, char(pb[0])) + char(pb[1]) + ":01:;";
    } else {
        // Commands that do not start with two lower-case letters get no reply.
        return {};
    }
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> SimSnmpResponse(const CSimPrinter& p, const std::vector<uint8_t>& oid,
                                     const std::vector<uint8_t>& value) {
    std::vector<uint8_t> bind;
    PutTlv(bind, 0x06, oid);
    PutTlv(bind, 0x04, value);
    std::vector<uint8_t> bindSeq, bindings, list, pdu, msg, out;
    PutTlv(bindSeq, 0x30, bind);
    // The binding count is held to 1 through 4, and the same binding is repeated that many times.
    for (uint32_t i = 0; i < (p.dwSnmpBindings < 1 ? 1 : p.dwSnmpBindings > 4 ? 4 : p.dwSnmpBindings); ++i)
        bindings.insert(bindings.end(), bindSeq.begin(), bindSeq.end());
    PutTlv(list, 0x30, bindings);
    // The request id is always 1, whatever the request carried. Error status and index are each
    // sent as a one-byte INTEGER.
    pdu = {0x02, 0x01, 0x01, 0x02, 0x01, p.bySnmpErrorStatus, 0x02, 0x01, p.bySnmpErrorIndex};
    pdu.insert(pdu.end(), list.begin(), list.end());
    // Version 0 (SNMPv1), with the printer's own community string.
    msg = {0x02, 0x01, 0x00};
    PutTlv(msg, 0x04, std::vector<uint8_t>(p.strCommunity.begin(), p.strCommunity.end()));
    PutTlv(msg, 0xA2, pdu);   // GetResponse
    PutTlv(out, 0x30, msg);
    return out;
}

std::vector<uint8_t> SimCommandReply(const CSimPrinter& p, uint32_t dwChannel, const uint8_t* pb, size_t cb) {
    // Only the network channel carries SNMP; every other channel takes the raw command bytes.
    if (dwChannel != VUZID_CHANNEL_NETWORK) return SimLocalCommand(p, pb, cb);
    if (p.eScenario == ESimScenario::NoAnswer) return {};
    std::vector<uint8_t> oid;
    if (!ParseGetRequest(pb, cb, p.strCommunity, oid)) return {};
    const size_t cPrefix = sizeof(LUM_SNMP_OID_PREFIX);
    // The OID must hold the whole prefix plus one table byte; the rest becomes the tail.
    if (oid.size() < cPrefix + 1 || memcmp(oid.data(), LUM_SNMP_OID_PREFIX, cPrefix) != 0) return {};
    const uint8_t* pTail = oid.data() + cPrefix + 1;
    const size_t cbTail = oid.size() - cPrefix - 1;
    // The job-reset table is checked before the kind test, so it is answered for every kind,
    // NetworkPlain included.
    if (oid[cPrefix] == LUM_SNMP_TABLE_RJ) {
        // Job reset without D4: every print server takes it; the answer is one byte.
        return SimSnmpResponse(p, oid, {0x00});
    }
    if (oid[cPrefix] != LUM_SNMP_TABLE_CMD || p.eKind != ESimKind::Network) return {};   // no D4: no answer
    static const uint8_t s_index[] = {0x01, 0x01, 0x02, 0x01};
    // The command bytes begin after a fixed four-byte index that must match exactly.
    if (cbTail < sizeof(s_index) || memcmp(pTail, s_index, sizeof(s_index)) != 0) return {};
    const std::vector<uint8_t> cmd = Unescape(pTail + sizeof(s_index), cbTail - sizeof(s_index));
    const std::vector<uint8_t> reply = SimLocalCommand(p, cmd.data(), cmd.size());
    // Even an empty local reply yields an answer holding this one status byte, so an unknown
    // command sent over the network is still answered.
    std::vector<uint8_t> value = {0x00};   // the print server's leading status byte
    value.insert(value.end(), reply.begin(), reply.end());
    return SimSnmpResponse(p, oid, value);
}
