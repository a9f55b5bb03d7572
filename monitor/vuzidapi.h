// Contract of the printer maker's bidirectional communication library
// ("VUZID.DLL", or the file the driver names under "VUZID32"). lummon binds it
// at run time by entry-point name; the simulated printer under standins/vuzid
// exports the same names from the same declarations, so both sides agree on
// every type and on the calling convention.
//
// Calling convention: stdcall on i386 (callee cleans), exported under the plain
// names (no "@n" decoration). x86-64 has a single convention.
//
// Names are ANSI strings; the name kind says what the name is
// (VUZID_NAME_PRINTER = printer name, VUZID_NAME_PORT = port name).
//
// Two-call size protocol (NBGetAvailableChannel, NBGetDeviceID, NBGetStatus,
// NBReceive): called with a null buffer the library answers VUZID_E_SIZE (-4)
// and stores the needed byte count in *pcbSize. The caller allocates that many
// bytes plus one (zero-filled), passes the byte count in *pcbSize and calls
// again. Any other negative first answer is a failure. Callers never trust the
// sizes the library writes beyond the buffer they allocated themselves.
#pragma once
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define VUZIDAPI __attribute__((stdcall))
#else
#define VUZIDAPI
#endif

// Name kinds.
constexpr int32_t VUZID_NAME_PORT = 0;
constexpr int32_t VUZID_NAME_PRINTER = 1;

// Channel ids the system uses.
constexpr uint32_t VUZID_CHANNEL_NETWORK = 4;            // network (SNMP-wrapped commands)
constexpr uint32_t VUZID_CHANNEL_LOCAL = 0x10000005;     // local status + command channel
constexpr uint32_t VUZID_CHANNEL_LOCAL_ALT = 0x10010003; // local status channel (second form)
constexpr uint32_t VUZID_CHANNEL_LOCAL_ST = 0x10000003;  // local status channel
constexpr uint32_t VUZID_CHANNEL_SHARED = 0x02000001;    // shared printer ("hbm" replies)

// Mode bits of a channel entry.
constexpr uint16_t VUZID_MODE_STATUS = 0x0004;    // status capable
constexpr uint16_t VUZID_MODE_COMMAND = 0x0003;   // command capable: both bits required
constexpr uint16_t VUZID_MODE_NETWORK = 0x8000;   // network channel

// One entry of an available-channel list, 8 bytes as the library writes it.
#pragma pack(push, 1)
struct ChannelEntry {
    uint32_t dwChannel;   // channel id
    uint16_t wMode;       // VUZID_MODE_* bits
    uint16_t wUnused;     // not read
};
#pragma pack(pop)
static_assert(sizeof(ChannelEntry) == 8, "the library writes 8-byte channel entries");

// Result codes of the library and of its wrapper family.
constexpr int32_t VUZID_OK = 0;
constexpr int32_t VUZID_E_FAIL = -1;        // wrapper: not enabled, no name, no list, name not convertible
constexpr int32_t VUZID_E_SIZE = -4;        // two-call protocol: size stored, buffer needed
constexpr int32_t VUZID_E_TIMEOUT = -10;    // NBReceive: nothing within the time-out
constexpr int32_t VUZID_E_MISSING = -15;    // wrapper: library or entry point missing
constexpr int32_t VUZID_E_NOHANDLE = -16;   // wrapper: no channel handle
constexpr int32_t VUZID_E_STATUS = -17;     // NBGetStatus: a failure reported apart from the others
constexpr int32_t VUZID_E_EXCEPTION = -99;  // wrapper: an exception was raised inside the library

// Entry points. Sizes are in bytes; handles are > 0 when open.
extern "C" {
typedef int32_t(VUZIDAPI* PFN_NBInitialize)();
typedef int32_t(VUZIDAPI* PFN_NBRelease)();
typedef int32_t(VUZIDAPI* PFN_NBGetDeviceID)(int32_t nNameKind, const char* pszName, char* pBuffer,
                                              uint32_t* pcbSize);
typedef int32_t(VUZIDAPI* PFN_NBGetAvailableChannel)(int32_t nNameKind, const char* pszName,
                                                      void* pBuffer, uint32_t* pcbSize);
typedef int32_t(VUZIDAPI* PFN_NBOpenChannel)(int32_t nNameKind, const char* pszName, uint32_t dwChannel);
typedef int32_t(VUZIDAPI* PFN_NBCloseChannel)(int32_t hChannel);
typedef int32_t(VUZIDAPI* PFN_NBSetOption)(int32_t hChannel, int32_t nOption, const void* pValue,
                                            uint32_t cbValue);
typedef int32_t(VUZIDAPI* PFN_NBGetOption)(int32_t hChannel, int32_t nOption, void* pValue,
                                            uint32_t* pcbValue);
typedef int32_t(VUZIDAPI* PFN_NBReceiveCancel)(int32_t hChannel);
typedef int32_t(VUZIDAPI* PFN_NBGetStatus)(int32_t hChannel, uint8_t* pBuffer, uint32_t* pcbSize);
typedef int32_t(VUZIDAPI* PFN_NBReceive)(int32_t hChannel, uint8_t* pBuffer, uint32_t* pcbSize,
                                          uint32_t dwTimeoutMs);
typedef int32_t(VUZIDAPI* PFN_NBSend)(int32_t hChannel, const uint8_t* pData, uint32_t cbData);
typedef int32_t(VUZIDAPI* PFN_NBGetEnvInfo)(void* pBuffer, uint32_t* pcbSize);
}

// GetProcAddress hands back a generic function pointer; this turns it into the
// entry point's own type (through void(*)() so the compiler sees it is meant).
template <class TFn, class TProc>
TFn VuZidFnCast(TProc pfn) noexcept {
    return reinterpret_cast<TFn>(reinterpret_cast<void (*)()>(pfn));
}

// Entry-point names in binding order (the wrapper binds the first twelve;
// NBGetEnvInfo is only probed by the version dialog).
enum EVuZidEntry : int {
    VUZID_NBInitialize = 0,
    VUZID_NBRelease,
    VUZID_NBGetDeviceID,
    VUZID_NBGetAvailableChannel,
    VUZID_NBOpenChannel,
    VUZID_NBCloseChannel,
    VUZID_NBSetOption,
    VUZID_NBGetOption,
    VUZID_NBReceiveCancel,
    VUZID_NBGetStatus,
    VUZID_NBReceive,
    VUZID_NBSend,
    VUZID_NBGetEnvInfo,
    VUZID_ENTRY_COUNT
};
constexpr int VUZID_BOUND_ENTRIES = 12;

inline const char* VuZidEntryName(int nEntry) noexcept {
    static const char* const s_names[VUZID_ENTRY_COUNT] = {
        "NBInitialize",  "NBRelease",    "NBGetDeviceID",   "NBGetAvailableChannel", "NBOpenChannel",
        "NBCloseChannel", "NBSetOption", "NBGetOption",     "NBReceiveCancel",       "NBGetStatus",
        "NBReceive",     "NBSend",       "NBGetEnvInfo"};
    return (nEntry >= 0 && nEntry < VUZID_ENTRY_COUNT) ? s_names[nEntry] : "";
}
