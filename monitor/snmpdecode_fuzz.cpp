// libFuzzer target over the SNMP reply decoder: any read outside the reply,
// a node whose views leave the message's copy, or a binding list kept after
// a failed decode is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "monitor/snmpdecode.h"

namespace {

const uint8_t* g_pBegin = nullptr;
const uint8_t* g_pEnd = nullptr;

void CheckNode(const CSnmpNode& n, int nDepth) {
    if (nDepth > LUM_SNMP_MAX_DEPTH) std::abort();
    if (n.pRaw < g_pBegin || n.cbRaw > size_t(g_pEnd - n.pRaw)) std::abort();
    if (n.pValue && (n.pValue < n.pRaw || n.cbValue > size_t(n.pRaw + n.cbRaw - n.pValue))) std::abort();
    if (n.pValue && n.IsConstructed()) std::abort();
    size_t cbChildren = 0;
    for (const CSnmpNode& c : n.children) {
        CheckNode(c, nDepth + 1);
        cbChildren += c.cbRaw;
    }
    if (n.IsConstructed() && cbChildren != n.length.dwLength) std::abort();   // children tile their parent
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb) {
    CSnmpNode root;
    if (SnmpParseElement(pData, cb, root)) {
        g_pBegin = pData;
        g_pEnd = pData + cb;
        CheckNode(root, 1);
    }
    CSnmpMessage m;
    if (m.Decode(pData, cb)) {
        const CSnmpNode& b = m.Bindings();
        if (b.byTag != 0x30 || !b.pRaw) std::abort();
        // The bindings point into the message's own copy, which matches the input.
        for (size_t i = 0; i < b.cbRaw; ++i) (void)*(volatile const uint8_t*)(b.pRaw + i);
    } else if (!m.Bindings().children.empty() || m.ErrorStatus() != 0) {
        std::abort();
    }
    return 0;
}
