// The process-wide wrapper of the communication library (CVuZidBase) and one
// user's handle on it (CVuZid). The library is loaded on the first user and
// released when the last one goes; channel lists and device identifiers are
// cached per printer (name kind and name).
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/critlock.h"
#include "foundation/refstring.h"
#include "monitor/vuzidapi.h"

// Entry points as bound from the library, in binding order.
struct VUZID_ENTRIES {
    PFN_NBInitialize pfnNBInitialize = nullptr;
    PFN_NBRelease pfnNBRelease = nullptr;
    PFN_NBGetDeviceID pfnNBGetDeviceID = nullptr;
    PFN_NBGetAvailableChannel pfnNBGetAvailableChannel = nullptr;
    PFN_NBOpenChannel pfnNBOpenChannel = nullptr;
    PFN_NBCloseChannel pfnNBCloseChannel = nullptr;
    PFN_NBSetOption pfnNBSetOption = nullptr;
    PFN_NBGetOption pfnNBGetOption = nullptr;
    PFN_NBReceiveCancel pfnNBReceiveCancel = nullptr;
    PFN_NBGetStatus pfnNBGetStatus = nullptr;
    PFN_NBReceive pfnNBReceive = nullptr;
    PFN_NBSend pfnNBSend = nullptr;
};

// Where the driver keeps its communication library: the file named by the
// install-script value "VUZID32" (key "Software\NORVA\LUM3\Driver\<driver>",
// read for the printer), with the driver's install path in front when there
// is one. Empty when the driver names none.
// The model name locates the install path (it is read through the model's
// driver values).
CRefString VuZidDriverLibraryFile(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter);

// The current printer's driver, model and printer names, from the monitor's
// printer information; registered by whoever holds that information.
using PFN_VUZIDCURRENTPRINTER = void (*)(CRefString& strDriver, CRefString& strModel, CRefString& strPrinter);
void VuZidSetPrinterSource(PFN_VUZIDCURRENTPRINTER pfn) noexcept;

// Test seam: replaces the whole "VUZID32" lookup (nullptr restores it).
using PFN_VUZIDFILELOOKUP = CRefString (*)();
void VuZidSetFileLookup(PFN_VUZIDFILELOOKUP pfn) noexcept;

class CVuZid;

class CVuZidBase {
public:
    CVuZidBase() noexcept;
    virtual ~CVuZidBase();
    CVuZidBase(const CVuZidBase&) = delete;
    CVuZidBase& operator=(const CVuZidBase&) = delete;

    // The one wrapper of lummon.
    static CVuZidBase& Instance() noexcept;

    // Loads, binds and initialises the library; returns the enabled flag.
    int Initialize() noexcept;
    // Releases and frees the library once no user is left.
    void Destroy() noexcept;

    // Channel count for the printer, fetched once per load; or -1 / the
    // library's failure. *ppEntries (optional) points into the cache, which
    // stays valid while any user lives.
    int NBGetAvailableChannel(int nNameKind, LPCWSTR pszName, const ChannelEntry** ppEntries = nullptr) noexcept;
    // Device-ID text of the printer, fetched once per process; empty on failure.
    CRefString NBGetDeviceID(int nNameKind, LPCWSTR pszName) noexcept;
    // Channel handle, -1 (not enabled, no name, name not convertible) or -99.
    int NBOpenChannel(int nNameKind, LPCWSTR pszName, DWORD dwChannel) noexcept;

    bool IsEnabled() const noexcept { return m_bEnable.load() != 0; }
    int GetVuZidHandle() const noexcept { return m_hVuZid.load(); }
    int GetUserCount() const noexcept { return m_nUsers.load(); }
    bool IsLoaded() const noexcept;
    // Result of the last device-ID call of the printer (0 when none was made).
    int GetLastDeviceIdResult(int nNameKind, LPCWSTR pszName) noexcept;

private:
    friend class CVuZid;

    struct CChannelCache {
        int nNameKind = 0;
        CRefString strName;
        std::unique_ptr<uint8_t[]> pBuffer;   // ChannelEntry records, size + 1 bytes
        int nCount = -1;                      // -1 = not fetched
    };
    struct CDeviceIdCache {
        int nNameKind = 0;
        CRefString strName;
        CRefString strDeviceId;   // empty = not fetched
        int nLastResult = 0;
    };

    void AddUser() noexcept;
    void DropUser() noexcept;
    void LoadLibraryFile() noexcept;
    bool BindEntries() noexcept;
    CChannelCache& ChannelCacheOf(int nNameKind, LPCWSTR pszName);
    CDeviceIdCache& DeviceIdCacheOf(int nNameKind, LPCWSTR pszName);

    std::atomic<int> m_hVuZid{-1};
    std::atomic<int> m_bEnable{0};
    std::atomic<int> m_nUsers{0};
    HMODULE m_hModule = nullptr;
    VUZID_ENTRIES m_entries;
    std::vector<std::unique_ptr<CChannelCache>> m_channelCaches;    // under m_CsNBGetAvailableChannel
    std::vector<std::unique_ptr<CDeviceIdCache>> m_deviceIdCaches;   // under m_CsNBGetDeviceID
    CCritLock m_CsNBGetAvailableChannel;
    CCritLock m_CsNBGetDeviceID;
    CCritLock m_CsLifetime;   // user count, load and unload
};

class CVuZid {
public:
    // Attaches to the wrapper (the process-wide one unless a test gives its own).
    explicit CVuZid(CVuZidBase* pBase = nullptr) noexcept;
    virtual ~CVuZid();
    CVuZid(const CVuZid&) = delete;
    CVuZid& operator=(const CVuZid&) = delete;

    CRefString NBGetDeviceID(int nNameKind, LPCWSTR pszName) noexcept;
    int NBCloseChannel(int hChannel) noexcept;
    int NBGetStatus(int hChannel, uint8_t* pBuffer, uint32_t* pcbSize) noexcept;
    int NBSend(int hChannel, const uint8_t* pData, uint32_t cbData) noexcept;
    int NBReceive(int hChannel, uint8_t* pBuffer, uint32_t* pcbSize, uint32_t dwTimeoutMs) noexcept;
    int NBReceiveCancel(int hChannel) noexcept;

    bool IsEnabled() const noexcept { return m_pBase && m_pBase->IsEnabled(); }
    CVuZidBase* GetBase() const noexcept { return m_pBase; }
    const CRefString& GetDeviceId() const noexcept { return m_strDeviceId; }

protected:
    CVuZidBase* m_pBase = nullptr;
    const ChannelEntry* m_pChannels = nullptr;   // the wrapper's cached list, not a copy
    int m_nChannels = -1;
    CRefString m_strDeviceId;
    // Copies of every entry point but NBGetAvailableChannel.
    PFN_NBInitialize m_pfnNBInitialize = nullptr;
    PFN_NBRelease m_pfnNBRelease = nullptr;
    PFN_NBGetDeviceID m_pfnNBGetDeviceID = nullptr;
    PFN_NBOpenChannel m_pfnNBOpenChannel = nullptr;
    PFN_NBCloseChannel m_pfnNBCloseChannel = nullptr;
    PFN_NBSetOption m_pfnNBSetOption = nullptr;
    PFN_NBGetOption m_pfnNBGetOption = nullptr;
    PFN_NBReceiveCancel m_pfnNBReceiveCancel = nullptr;
    PFN_NBGetStatus m_pfnNBGetStatus = nullptr;
    PFN_NBReceive m_pfnNBReceive = nullptr;
    PFN_NBSend m_pfnNBSend = nullptr;
};
