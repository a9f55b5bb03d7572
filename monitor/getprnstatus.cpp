/*
 * Fetches a printer's raw status on behalf of a host program, using a communication library that
 * is loaded and released again within each call. ProcMain runs the steps in a fixed order.
 * StartProc loads the library, binds its entry points into the members and initialises it.
 * CheckModelID and SelectChannel then use those pointers. GetPrnStatus fills a global-memory
 * buffer, and EndProc closes the channel, releases the library and unloads it. Each library query
 * is made twice: first without a buffer to learn the size (answer VUZID_E_SIZE), then with a
 * zeroed buffer one byte larger.
 */
#include "monitor/getprnstatus.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "foundation/datreader.h"
#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"
#include "monitor/chiprules.h"
#include "monitor/monrun.h"
#include "monitor/sehguard.h"

namespace {

// Atomic because PrGetPrinterStatus2 reads it on a thread of its own while LumSetGenuineVerdict
// may store it elsewhere; null leaves the caller's byte at 0.
std::atomic<PFN_LUMGENUINEVERDICT> g_pfnVerdict{nullptr};

constexpr wchar_t kDriverKey[] = L"Software\\NORVA\\LUM3\\Driver\\";
// SelectChannel's outer loop walks this list, so the order here sets the preference, not the order
// the library reports its channels in.
constexpr DWORD kPreferred[] = {VUZID_CHANNEL_NETWORK, VUZID_CHANNEL_LOCAL, VUZID_CHANNEL_LOCAL_ALT,
                                VUZID_CHANNEL_LOCAL_ST, VUZID_CHANNEL_SHARED};

// The printer name in the ANSI code page, in a zeroed buffer of twice the
// UTF-16 length plus one byte.
std::unique_ptr<char[]> AnsiName(LPCWSTR pszName) noexcept {
    const size_t cch = wcslen(pszName);
    // Caps the length so that cch * 2 + 1 fits in an int: 0x7FFF characters give a 65535-byte
    // buffer.
    if (cch > 0x7FFF) return nullptr;
    const int cb = int(cch * 2 + 1);
    std::unique_ptr<char[]> p(new (std::nothrow) char[size_t(cb)]());
    if (!p) return nullptr;
    // The conversion gets cb - 1 bytes, so the last byte of the zero-initialised buffer stays 0.
    // An empty name skips the call and yields an empty string instead of a failed conversion.
    if (cch && WideCharToMultiByte(CP_ACP, 0, pszName, int(cch), p.get(), cb - 1, nullptr, nullptr) <= 0)
        return nullptr;
    return p;
}

// The size the library's first call told, as an allocation: at most the
// status limit, so that size + 1 never wraps and a lie cannot ask for gigabytes.
bool WithinStatusLimit(uint32_t cb) noexcept { return cb <= LUM_MAX_STATUS_BYTES; }

}  // namespace

void LumSetGenuineVerdict(PFN_LUMGENUINEVERDICT pfn) noexcept { g_pfnVerdict.store(pfn); }

// Returns a status byte count above 0, or a negative (or 0) code from whichever step stopped. A
// buffer may have been placed in *ppBuffer even when the result is not positive.
int CGetPrinterStatus::ProcMain(LPCWSTR pszPrinter, BYTE** ppBuffer) noexcept {
    CTraceLog log(L"CGetPrinterStatus::ProcMain");
    if (!pszPrinter || !*pszPrinter) return PRSTAT_ERR_NONAME;
    if (!ppBuffer) return PRSTAT_ERR_NOPOINTER;
    HMODULE hModule = nullptr;
    int n = StartProc(pszPrinter, hModule);
    // StartProc can fail after the module is loaded (a missing entry point or a failed
    // initialise), so the module is unloaded here without NBRelease.
    if (n < 0) {
        log.Print(L"Error : StartProc() : %d\n", n);
        if (hModule) FreeLibrary(hModule);
        return n;
    }
    n = CheckModelID(pszPrinter);
    if (n < 0) {
        log.Print(L"Error : CheckModelID() : %d\n", n);
        EndProc(hModule, 0);
        return n;
    }
    // A channel result of 0 also stops here and is returned unchanged, so ProcMain can return 0.
    const int hChannel = SelectChannel(pszPrinter);
    if (hChannel <= 0) {
        log.Print(L"Error : SelectChannel() : %d\n", hChannel);
        EndProc(hModule, 0);
        return hChannel;
    }
    n = GetPrnStatus(hChannel, ppBuffer);
    if (n <= 0) log.Print(L"Error : GetPrnStatus() : %d\n", n);
    EndProc(hModule, hChannel);
    return n;
}

// Returns NBInitialize's own result; ProcMain only treats a negative value as failure.
int CGetPrinterStatus::StartProc(LPCWSTR pszPrinter, HMODULE& hModule) noexcept {
    CTraceLog log(L"CGetPrinterStatus::StartProc");
    hModule = LoadVuzid(pszPrinter);
    if (!hModule) return PRSTAT_ERR_LOAD;
    if (SetVuzidFunc(hModule) < 0) return PRSTAT_ERR_ENTRY;
    int n = 0;
    if (!LumGuard([&] { n = m_pfnInitialize(); })) {
        log.Print(L"Exception : NBInitialize\n");
        return PRSTAT_ERR_EXCEPTION;
    }
    return n;
}

HMODULE CGetPrinterStatus::LoadVuzid(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CGetPrinterStatus::LoadVuzid");
    CRefString strName;
    GetLumDrvRegData(pszPrinter, L"VUZID32", strName);
    if (strName.IsEmpty()) strName = L"VUZID.DLL";
    const int nOs = CheckOSVersion();
    // The install script writes the version as a number, never as text.
    const int nVersion = GetVuZidVersion(nullptr, pszPrinter);
    // The install folder is used on CheckOSVersion 6 when the stored version is above 3, or when
    // it is 0 and the name is VUZID4.DLL. Otherwise the bare name is passed to LumLoadLibrary.
    const bool fInstallDir = (nVersion != 0 && nOs == 6 && nVersion > 3) ||
                             (nVersion == 0 && nOs == 6 && _wcsicmp(strName, L"VUZID4.DLL") == 0);
    CRefString strPath = strName;
    if (fInstallDir) {
        CRefString strInstall;
        GetLumDrvRegData(pszPrinter, L"InstallPath", strInstall);
        // Without an install folder, "\" and the name would be a file at the
        // root of whatever drive is current: the name goes to the safe search.
        if (!strInstall.IsEmpty()) {
            strPath = strInstall;
            // Adds a separator only when one is missing: "C:\Drv" becomes "C:\Drv\VUZID4.DLL", and
            // "C:\Drv\" gets no second backslash.
            if (static_cast<LPCWSTR>(strInstall)[strInstall.GetLength() - 1] != L'\\') strPath += L"\\";
            strPath += strName;
        }
    }
    log.Print(L"LoadLibrary(%s)\n", strPath.GetString());
    return LumLoadLibrary(strPath);
}

int CGetPrinterStatus::SetVuzidFunc(HMODULE hModule) noexcept {
    auto bind = [&](auto& pfn, int nEntry) {
        pfn = VuZidFnCast<std::remove_reference_t<decltype(pfn)>>(GetProcAddress(hModule, VuZidEntryName(nEntry)));
        return pfn != nullptr;
    };
    // Bitwise & rather than && runs every lookup even after one fails, so each member is either
    // bound or null.
    const bool fAll = bind(m_pfnInitialize, VUZID_NBInitialize) & bind(m_pfnRelease, VUZID_NBRelease) &
                      bind(m_pfnGetAvailableChannel, VUZID_NBGetAvailableChannel) &
                      bind(m_pfnOpenChannel, VUZID_NBOpenChannel) & bind(m_pfnCloseChannel, VUZID_NBCloseChannel) &
                      bind(m_pfnGetStatus, VUZID_NBGetStatus) & bind(m_pfnGetDeviceID, VUZID_NBGetDeviceID);
    return fAll ? 1 : PRSTAT_ERR_ENTRY;
}

int CGetPrinterStatus::CheckOSVersion() noexcept {
    OSVERSIONINFOW vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&vi)) return 0;
#pragma GCC diagnostic pop
    // Maps the platform to a small code: Win32 Windows with minor version non-zero gives 3, build
    // above 1000 gives 2, otherwise 1. NT 3.51 gives 4, NT 4 gives 5, NT 5 or later gives 6, and
    // anything else gives 0.
    if (vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (vi.dwMinorVersion != 0) return 3;
        return LOWORD(vi.dwBuildNumber) > 1000 ? 2 : 1;
    }
    if (vi.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        if (vi.dwMajorVersion == 3 && vi.dwMinorVersion >= 51) return 4;
        if (vi.dwMajorVersion == 4) return 5;
        if (vi.dwMajorVersion >= 5) return 6;
    }
    return 0;
}

int CGetPrinterStatus::GetLumDrvRegData(LPCWSTR pszPrinter, LPCWSTR pszName, CRefString& strOut) noexcept {
    const CRefString strDriver = GetPrnDriverName(pszPrinter);
    // strOut is left untouched here, so callers' defaults (such as LoadVuzid's empty check) still
    // apply.
    if (strDriver.IsEmpty()) return 204;
    CDatReader reader;
    // The value is read under kDriverKey followed by the printer's driver name.
    strOut = reader.GetPrivateRegString(pszPrinter, CRefString(kDriverKey) + strDriver, pszName);
    return 1;
}

int CGetPrinterStatus::CheckModelID(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CGetPrinterStatus::CheckModelID");
    const std::unique_ptr<char[]> pName = AnsiName(pszPrinter);
    if (!pName) return PRSTAT_ERR_NOMEMORY;
    CRefString strExpected;
    GetLumDrvRegData(pszPrinter, L"ModelID", strExpected);
    uint32_t cb = 0;
    int n = 0;
    if (!LumGuard([&] { n = m_pfnGetDeviceID(VUZID_NAME_PRINTER, pName.get(), nullptr, &cb); })) {
        log.Print(L"Exception : NBGetDeviceID\n");
        return PRSTAT_ERR_EXCEPTION;
    }
    // Any first answer other than a size request is returned as is, including success.
    if (n != VUZID_E_SIZE) return n;
    // Unlike SelectChannel and GetPrnStatus, a size of 0 ends the model check without a second
    // call.
    if (cb == 0) return VUZID_E_SIZE;
    if (!WithinStatusLimit(cb)) return PRSTAT_ERR_NOMEMORY;
    std::unique_ptr<char[]> pId(new (std::nothrow) char[cb + 1]());
    if (!pId) return PRSTAT_ERR_NOMEMORY;
    uint32_t cbGiven = cb;
    if (!LumGuard([&] { n = m_pfnGetDeviceID(VUZID_NAME_PRINTER, pName.get(), pId.get(), &cbGiven); })) {
        log.Print(L"Exception : NBGetDeviceID\n");
        return PRSTAT_ERR_EXCEPTION;
    }
    if (n < 0) return n;
    // The buffer has cb + 1 bytes, so index cb is its last byte. This holds even if the library
    // reports having written more.
    pId[cb] = 0;   // whatever the library wrote, the text ends inside the buffer
    const int cch = MultiByteToWideChar(CP_ACP, 0, pId.get(), -1, nullptr, 0);
    std::wstring strId(size_t(cch > 0 ? cch : 1), L'\0');
    if (cch > 0) MultiByteToWideChar(CP_ACP, 0, pId.get(), -1, strId.data(), cch);
    // Trims the wide string at its first zero, since the sized conversion counts the terminator.
    strId.resize(wcslen(strId.c_str()));
    const std::wstring strModel = DeviceIdModelText(strId);
    log.Print(L"Model = %s, ModelID = %s\n", strModel.c_str(), strExpected.GetString());
    // The model text from the device ID is compared, ignoring case, with the driver's stored
    // ModelID.
    return _wcsicmp(strModel.c_str(), strExpected) == 0 ? 1 : PRSTAT_ERR_MODEL;
}

int CGetPrinterStatus::SelectChannel(LPCWSTR pszPrinter) noexcept {
    CTraceLog log(L"CGetPrinterStatus::SelectChannel");
    const std::unique_ptr<char[]> pName = AnsiName(pszPrinter);
    if (!pName) return PRSTAT_ERR_NOMEMORY;
    uint32_t cb = 0;
    int n = 0;
    if (!LumGuard([&] { n = m_pfnGetAvailableChannel(VUZID_NAME_PRINTER, pName.get(), nullptr, &cb); })) {
        log.Print(L"Exception : NBGetAvailableChannel\n");
        return PRSTAT_ERR_EXCEPTION;
    }
    if (n != VUZID_E_SIZE) return n;
    if (!WithinStatusLimit(cb)) return PRSTAT_ERR_NOMEMORY;
    std::unique_ptr<uint8_t[]> pList(new (std::nothrow) uint8_t[cb + 1]());
    if (!pList) return PRSTAT_ERR_NOMEMORY;
    uint32_t cbGiven = cb;
    if (!LumGuard([&] { n = m_pfnGetAvailableChannel(VUZID_NAME_PRINTER, pName.get(), pList.get(), &cbGiven); })) {
        log.Print(L"Exception : NBGetAvailableChannel\n");
        return PRSTAT_ERR_EXCEPTION;
    }
    // The second answer is taken as an entry count; 0 or below is returned as is.
    if (n <= 0) return n;
    // Only whole entries inside the buffer count, whatever count came back.
    const uint32_t nEntries = std::min<uint32_t>(uint32_t(n), cb / sizeof(ChannelEntry));
    for (const DWORD dwWanted : kPreferred) {
        for (uint32_t i = 0; i < nEntries; ++i) {
            ChannelEntry e;
            // Copied out because the byte buffer gives no alignment guarantee for ChannelEntry.
            memcpy(&e, pList.get() + i * sizeof(ChannelEntry), sizeof e);
            if (e.dwChannel != dwWanted || !(e.wMode & VUZID_MODE_STATUS)) continue;
            int h = 0;
            // The first entry that matches the current preference and has the status mode bit is
            // opened. Its open result is returned even if it is not positive, and no later entry
            // is tried.
            if (!LumGuard([&] { h = m_pfnOpenChannel(VUZID_NAME_PRINTER, pName.get(), dwWanted); })) {
                log.Print(L"Exception : NBOpenChannel\n");
                return PRSTAT_ERR_EXCEPTION;
            }
            m_dwChannel = e.dwChannel;
            m_wMode = e.wMode;
            log.Print(L"Channel = %08x, Mode = %04x, Open = %d\n", e.dwChannel, e.wMode, h);
            return h;
        }
    }
    return PRSTAT_ERR_NOCHANNEL;
}

int CGetPrinterStatus::GetPrnStatus(int hChannel, BYTE** ppBuffer) noexcept {
    CTraceLog log(L"CGetPrinterStatus::GetPrnStatus");
    uint32_t cb = 0;
    int n = 0;
    if (!LumGuard([&] { n = m_pfnGetStatus(hChannel, nullptr, &cb); })) {
        log.Print(L"Exception : NBGetStatus\n");
        return PRSTAT_ERR_EXCEPTION;
    }
    if (n != VUZID_E_SIZE) return n;
    // The limit keeps SIZE_T(cb) + 1 from wrapping and refuses absurd sizes before any allocation.
    if (!WithinStatusLimit(cb)) return PRSTAT_ERR_NOMEMORY;
    // GPTR zero-fills, so with cb = 40 the block is 41 bytes and byte 40 is always 0.
    auto* pBuffer = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(cb) + 1));
    if (!pBuffer) return PRSTAT_ERR_NOMEMORY;
    *ppBuffer = pBuffer;   // stays with the caller even when the next call fails
    uint32_t cbGiven = cb;
    if (!LumGuard([&] { n = m_pfnGetStatus(hChannel, pBuffer, &cbGiven); })) {
        log.Print(L"Exception : NBGetStatus\n");
        return PRSTAT_ERR_EXCEPTION;
    }
    // The count handed on never claims more than the buffer holds; the zero
    // byte after it stays.
    if (n > int(cb)) n = int(cb);
    return n;
}

void CGetPrinterStatus::EndProc(HMODULE hModule, int hChannel) noexcept {
    CTraceLog log(L"CGetPrinterStatus::EndProc");
    // The channel is closed only when one was opened (non-zero handle); release and unload follow
    // in that order.
    if (hChannel && m_pfnCloseChannel && !LumGuard([&] { m_pfnCloseChannel(hChannel); }))
        log.Print(L"Exception : NBCloseChannel\n");
    if (m_pfnRelease && !LumGuard([&] { m_pfnRelease(); })) log.Print(L"Exception : NBRelease\n");
    if (hModule) FreeLibrary(hModule);
}

// ---------------------------------------------------------------- exports

namespace {

// Lives on PrGetPrinterStatus2's stack; the caller waits for the thread to finish, so the record
// outlives every use of it here.
struct Status2Record {
    LPCWSTR pszPrinter;
    BYTE** ppBuffer;
    BYTE* pbyGenuine;
    int nResult;
};

DWORD WINAPI ExGetStatus2(LPVOID pParam) {
    auto* rec = static_cast<Status2Record*>(pParam);
    CGetPrinterStatus status;
    rec->nResult = status.ProcMain(rec->pszPrinter, rec->ppBuffer);
    if (rec->pbyGenuine) {
        *rec->pbyGenuine = 0;
        if (PFN_LUMGENUINEVERDICT pfn = g_pfnVerdict.load()) *rec->pbyGenuine = pfn(rec->pszPrinter);
    }
    return 0;
}

}  // namespace

extern "C" int LUMAPI PrGetPrinterStatus(LPCSTR pszPrinter, BYTE** ppBuffer) noexcept {
    CTraceLog log(L"PrGetPrinterStatus");
    if (!pszPrinter || !*pszPrinter) return PRSTAT_ERR_NONAME;
    // The count includes the terminating zero, so the converted name ends inside the buffer.
    const int cch = MultiByteToWideChar(CP_ACP, 0, pszPrinter, -1, nullptr, 0);
    if (cch <= 0) return PRSTAT_ERR_NONAME;
    std::unique_ptr<wchar_t[]> pWide(new (std::nothrow) wchar_t[size_t(cch)]());
    if (!pWide) return PRSTAT_ERR_NOMEMORY;
    MultiByteToWideChar(CP_ACP, 0, pszPrinter, -1, pWide.get(), cch);
    CGetPrinterStatus status;
    const int n = status.ProcMain(pWide.get(), ppBuffer);
    log.Print(L"Result : %d\n", n);
    return n;
}

extern "C" int LUMAPI PrGetPrinterStatus2(LPCWSTR pszPrinter, BYTE** ppBuffer, BYTE* pbyGenuine) noexcept {
    CTraceLog log(L"PrGetPrinterStatus2");
    Status2Record rec{pszPrinter, ppBuffer, pbyGenuine, 0};
    CKernelHandle hThread(CreateThread(nullptr, 0, ExGetStatus2, &rec, 0, nullptr));
    // Status and verdict run on a separate thread that is awaited without a time limit. Only a
    // failure to create that thread gives its own code.
    if (!hThread) return PRSTAT_ERR_THREAD;
    WaitForSingleObject(hThread.Get(), INFINITE);
    log.Print(L"Result : %d\n", rec.nResult);
    return rec.nResult;
}

extern "C" void LUMAPI PrReleasePrinterStatus(BYTE* pBuffer) noexcept {
    if (!pBuffer) return;
    // GlobalFree returns null on success, so only a failed free is logged; a null pointer returns
    // before any logging.
    if (GlobalFree(pBuffer) != nullptr) {
        CTraceLog log(L"PrReleasePrinterStatus");
        log.Print(L"Error : Buffer Free\n");
    }
}
