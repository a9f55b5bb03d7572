// A communication library that overstates what it wrote: NBGetStatus asks
// room for the simulated printer's ready reply, then claims to have written
// far more. The monitoring run must keep only the bytes it made room for.
#include <windows.h>

#include <cstring>
#include <vector>

#include "monitor/vuzidapi.h"
#include "standins/vuzid/simprinter.h"

namespace {

constexpr int32_t kHandle = 7;
constexpr uint32_t kOverstated = 4096;   // claimed bytes beyond the room given

std::vector<uint8_t> Reply() {
    CSimPrinter p;
    p.strModel = "LUMTEST";
    return SimStatusReply(p, VUZID_CHANNEL_LOCAL);
}

}  // namespace

extern "C" {
__declspec(dllexport) int32_t VUZIDAPI NBInitialize() { return 0; }
__declspec(dllexport) int32_t VUZIDAPI NBRelease() { return 0; }
__declspec(dllexport) int32_t VUZIDAPI NBGetDeviceID(int32_t, const char*, char*, uint32_t*) { return -1; }
__declspec(dllexport) int32_t VUZIDAPI NBGetAvailableChannel(int32_t, const char*, void* pBuffer, uint32_t* pcbSize) {
    const ChannelEntry entry{VUZID_CHANNEL_LOCAL, VUZID_MODE_STATUS | VUZID_MODE_COMMAND, 0};
    if (!pcbSize) return -1;
    if (!pBuffer || *pcbSize < sizeof entry) {
        *pcbSize = sizeof entry;
        return VUZID_E_SIZE;
    }
    std::memcpy(pBuffer, &entry, sizeof entry);
    return 1;
}
__declspec(dllexport) int32_t VUZIDAPI NBOpenChannel(int32_t, const char*, uint32_t) { return kHandle; }
__declspec(dllexport) int32_t VUZIDAPI NBCloseChannel(int32_t) { return 0; }
__declspec(dllexport) int32_t VUZIDAPI NBSetOption(int32_t, int32_t, const void*, uint32_t) { return 0; }
__declspec(dllexport) int32_t VUZIDAPI NBGetOption(int32_t, int32_t, void*, uint32_t*) { return 0; }
__declspec(dllexport) int32_t VUZIDAPI NBReceiveCancel(int32_t) { return 0; }
__declspec(dllexport) int32_t VUZIDAPI NBGetStatus(int32_t hChannel, uint8_t* pBuffer, uint32_t* pcbSize) {
    if (hChannel != kHandle || !pcbSize) return -1;
    const std::vector<uint8_t> reply = Reply();
    if (!pBuffer) {
        *pcbSize = uint32_t(reply.size());
        return VUZID_E_SIZE;
    }
    // Writes only what fits, but reports far more than that.
    std::memcpy(pBuffer, reply.data(), reply.size() < *pcbSize ? reply.size() : *pcbSize);
    *pcbSize = kOverstated;
    return int32_t(kOverstated);
}
__declspec(dllexport) int32_t VUZIDAPI NBReceive(int32_t, uint8_t*, uint32_t*, uint32_t) { return VUZID_E_TIMEOUT; }
__declspec(dllexport) int32_t VUZIDAPI NBSend(int32_t, const uint8_t*, uint32_t) { return 0; }
}
