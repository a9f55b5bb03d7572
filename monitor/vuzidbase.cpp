// The communication-library wrapper: loading, binding, user counting and the
// per-printer caches of channel lists and device identifiers.
#include "monitor/vuzidbase.h"

#include <cstring>
#include <new>

#include "foundation/datreader.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"
#include "monitor/sehguard.h"

namespace {

// Sizes a library may ask for; anything larger is a broken answer, not a
// reason to allocate (a channel entry is 8 bytes, a device ID a short text).
constexpr uint32_t VUZID_MAX_CHANNEL_BYTES = 8 * 1024;
constexpr uint32_t VUZID_MAX_DEVICEID_BYTES = 64 * 1024;

// Both hooks are read atomically without a lock, so they may be set from any thread; a new value
// only takes effect at the next LoadLibraryFile.
std::atomic<PFN_VUZIDCURRENTPRINTER> g_pfnPrinterSource{nullptr};
std::atomic<PFN_VUZIDFILELOOKUP> g_pfnFileLookup{nullptr};

// Asks the registered printer source for the current driver, model and printer names. With no
// source or an empty driver name it yields an empty name, which makes LoadLibraryFile fall back to
// loading VUZID.DLL by name.
CRefString DefaultFileLookup() {
    CRefString strDriver, strModel, strPrinter;
    if (PFN_VUZIDCURRENTPRINTER pfn = g_pfnPrinterSource.load()) pfn(strDriver, strModel, strPrinter);
    if (strDriver.IsEmpty()) return CRefString();
    return VuZidDriverLibraryFile(strDriver, strModel, strPrinter);
}

// The name as the library takes it: ANSI, zero-filled, in a buffer of at
// least twice the character count plus one (more where the code page needs
// more bytes per character). A name the code page cannot spell exactly is
// refused: a best-fit or default character could name another printer.
bool ConvertName(LPCWSTR pszName, std::unique_ptr<char[]>& out, CTraceLog& log) {
    const size_t cch = wcslen(pszName);
    // The limit also keeps int(cch) and int(cch * 2) below the int range used by
    // WideCharToMultiByte and the size arithmetic below.
    if (cch > 0x7FFF) return false;   // no printer or port name is this long
    const UINT uCodePage = CP_ACP;
    // Code pages such as UTF-8 take neither flag nor default-character test.
    CPINFOEXW info = {};
    // If GetCPInfoExW fails, the conversion runs without the exact-spelling test, just as it does
    // for UTF-8 and UTF-7.
    const bool fExactCheck = GetCPInfoExW(uCodePage, 0, &info) && info.CodePage != CP_UTF8 && info.CodePage != CP_UTF7;
    const DWORD dwFlags = fExactCheck ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL fDefaultUsed = FALSE;
    // With a null output buffer the call only measures. cch excludes the terminator, so cbNeeded
    // counts the name's bytes alone.
    const int cbNeeded =
        WideCharToMultiByte(uCodePage, dwFlags, pszName, int(cch), nullptr, 0, nullptr, fExactCheck ? &fDefaultUsed : nullptr);
    if (cbNeeded <= 0 || fDefaultUsed) {
        log.Print(L"PrinterName Convert Error : %d\n", fDefaultUsed ? int(ERROR_NO_UNICODE_TRANSLATION) : int(GetLastError()));
        return false;
    }
    // For a 10-character name needing 10 bytes: cb = max(10, 20) + 1 = 21. A name needing 30 bytes
    // gives 31. The array is zero-filled and the conversion may write only cb - 1 bytes, so the
    // last byte always stays a zero terminator.
    const int cb = (cbNeeded > int(cch * 2) ? cbNeeded : int(cch * 2)) + 1;
    out.reset(new (std::nothrow) char[size_t(cb)]());
    if (!out) return false;
    // The default-character test is not repeated here because the measuring call has already
    // refused such names.
    if (WideCharToMultiByte(uCodePage, dwFlags, pszName, int(cch), out.get(), cb - 1, nullptr, nullptr) <= 0) {
        log.Print(L"PrinterName Convert Error : %d\n", int(GetLastError()));
        out.reset();
        return false;
    }
    return true;
}

bool IsNoName(LPCWSTR pszName) { return !pszName || !*pszName; }

// Looks the entry up by the export name VuZidEntryName gives for nEntry. A missing export yields a
// null pointer, which BindEntries treats as a failed binding.
template <class TFn>
TFn Bind(HMODULE hModule, int nEntry) {
    return VuZidFnCast<TFn>(GetProcAddress(hModule, VuZidEntryName(nEntry)));
}

}  // namespace

// Without a printer name the value is read by driver alone. An empty file name is returned as it
// is. The install path is put in front only when a model is given and GetInstallPath succeeds with
// a non-empty path; otherwise the bare file name is left for the loader's own search.
CRefString VuZidDriverLibraryFile(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    if (IsNoName(pszDriver)) return CRefString();
    const CRefString strKey = CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + pszDriver;
    CDatReader reader;
    CRefString strFile = IsNoName(pszPrinter) ? reader.GetPrivateRegStringByDriver(pszDriver, strKey, L"VUZID32")
                                              : reader.GetPrivateRegString(pszPrinter, strKey, L"VUZID32");
    if (strFile.IsEmpty()) return strFile;
    wchar_t szInstall[LUM_PATH_UNITS] = {};
    if (!IsNoName(pszModel) && GetInstallPath(szInstall, pszDriver, pszModel, pszPrinter) && szInstall[0])
        return CRefString(szInstall) + strFile;   // the install path ends with "\"
    return strFile;
}

void VuZidSetPrinterSource(PFN_VUZIDCURRENTPRINTER pfn) noexcept { g_pfnPrinterSource.store(pfn); }
void VuZidSetFileLookup(PFN_VUZIDFILELOOKUP pfn) noexcept { g_pfnFileLookup.store(pfn); }

// ---------------------------------------------------------------- CVuZidBase

CVuZidBase::CVuZidBase() noexcept {
    // If either cache lock fails to initialise, Initialize later returns 0 every time, so the
    // library is never loaded in this process.
    CTraceLog log(L"CVuZidBase::CVuZidBase");
    if (!m_CsNBGetAvailableChannel.Init()) log.Print(L"m_CsNBGetAvailableChannel failed\n");
    if (!m_CsNBGetDeviceID.Init()) log.Print(L"m_CsNBGetDeviceID failed\n");
    m_CsLifetime.Init();
}

CVuZidBase::~CVuZidBase() {
    // At process exit the library is left to the system: unloading another
    // module from inside a module's detach is not safe.
}

// A function-local static is built on the first call, with the construction synchronised by the
// language, and destroyed at process exit.
CVuZidBase& CVuZidBase::Instance() noexcept {
    static CVuZidBase s_base;
    return s_base;
}

bool CVuZidBase::IsLoaded() const noexcept {
    return m_hModule != nullptr;
}

// Called from Initialize under m_CsLifetime and only while no module is loaded. It tries the
// looked-up file first. If that name is empty or fails to load, it falls back to VUZID.DLL by
// name. m_hModule stays null if both fail.
void CVuZidBase::LoadLibraryFile() noexcept {
    CTraceLog log(L"CVuZidBase::LoadLibraryFile");
    CRefString strFile;
    try {
        PFN_VUZIDFILELOOKUP pfn = g_pfnFileLookup.load();
        strFile = pfn ? pfn() : DefaultFileLookup();
    } catch (...) {
        strFile.Clear();   // an unreadable install script leaves the name-only route
    }
    if (!strFile.IsEmpty()) {
        log.Print(L"Before:LoadLibrary(%s)\n", static_cast<LPCWSTR>(strFile));
        log.Print(L"strVuzidFileName = %s\n", static_cast<LPCWSTR>(strFile));
        m_hModule = LumLoadLibrary(strFile);
    }
    if (!m_hModule) {
        log.Print(L"Before:[2nd]LoadLibrary(VUZID.DLL)\n");
        m_hModule = LumLoadLibrary(L"VUZID.DLL");
    }
}

bool CVuZidBase::BindEntries() noexcept {
    // Pointers are gathered in a local first, so m_entries never holds a partial set.
    VUZID_ENTRIES e;
    e.pfnNBInitialize = Bind<PFN_NBInitialize>(m_hModule, VUZID_NBInitialize);
    e.pfnNBRelease = Bind<PFN_NBRelease>(m_hModule, VUZID_NBRelease);
    e.pfnNBGetDeviceID = Bind<PFN_NBGetDeviceID>(m_hModule, VUZID_NBGetDeviceID);
    e.pfnNBGetAvailableChannel = Bind<PFN_NBGetAvailableChannel>(m_hModule, VUZID_NBGetAvailableChannel);
    e.pfnNBOpenChannel = Bind<PFN_NBOpenChannel>(m_hModule, VUZID_NBOpenChannel);
    e.pfnNBCloseChannel = Bind<PFN_NBCloseChannel>(m_hModule, VUZID_NBCloseChannel);
    e.pfnNBSetOption = Bind<PFN_NBSetOption>(m_hModule, VUZID_NBSetOption);
    e.pfnNBGetOption = Bind<PFN_NBGetOption>(m_hModule, VUZID_NBGetOption);
    e.pfnNBReceiveCancel = Bind<PFN_NBReceiveCancel>(m_hModule, VUZID_NBReceiveCancel);
    e.pfnNBGetStatus = Bind<PFN_NBGetStatus>(m_hModule, VUZID_NBGetStatus);
    e.pfnNBReceive = Bind<PFN_NBReceive>(m_hModule, VUZID_NBReceive);
    e.pfnNBSend = Bind<PFN_NBSend>(m_hModule, VUZID_NBSend);
    const bool fAll = e.pfnNBInitialize && e.pfnNBRelease && e.pfnNBGetDeviceID && e.pfnNBGetAvailableChannel &&
                      e.pfnNBOpenChannel && e.pfnNBCloseChannel && e.pfnNBSetOption && e.pfnNBGetOption &&
                      e.pfnNBReceiveCancel && e.pfnNBGetStatus && e.pfnNBReceive && e.pfnNBSend;
    // All or nothing: a half-bound library would answer some calls and not others.
    m_entries = fAll ? e : VUZID_ENTRIES();
    return fAll;
}

int CVuZidBase::Initialize() noexcept {
    CTraceLog log(L"CVuZidBase::Initialize");
    // Without both cache locks the cache methods could not be serialised, so the wrapper stays
    // disabled.
    if (!m_CsNBGetAvailableChannel.IsInitialized() || !m_CsNBGetDeviceID.IsInitialized()) return 0;
    CCritLockScope lifetime(m_CsLifetime);
    if (!m_hModule) LoadLibraryFile();
    // m_hVuZid below zero means NBInitialize has not yet succeeded. A negative result stored below
    // makes the next Initialize bind and call it again. A result of 0 enables the wrapper. Any
    // other non-negative result is kept and never retried, and the wrapper stays disabled.
    if (m_hVuZid.load() < 0 && m_hModule) {
        if (!BindEntries()) {
            log.Print(L"GetProcAddress failed\n");
            // Nothing was stored in m_hVuZid, so the next call loads nothing new but binds again.
            return m_bEnable.load();
        }
        log.Print(L"Before:NBInitialize()\n");
        int n = VUZID_E_EXCEPTION;
        PFN_NBInitialize pfn = m_entries.pfnNBInitialize;
        // LumGuard reports whether the call returned normally. If the library faults, n is forced
        // to the exception code instead of whatever the lambda left.
        if (!LumGuard([&] { n = pfn(); })) {
            log.Print(L"Exception Error : NBInitialize\n");
            n = VUZID_E_EXCEPTION;
        }
        m_hVuZid.store(n);
        if (n == 0) m_bEnable.store(1);
        log.Print(L"After:NBInitialize(), m_hVuZid : %d, m_bEnable : %d\n", n, m_bEnable.load());
    }
    return m_bEnable.load();
}

void CVuZidBase::Destroy() noexcept {
    CTraceLog log(L"CVuZidBase::Destroy");
    CCritLockScope lifetime(m_CsLifetime);
    // While any CVuZid is counted, the library and the cached channel lists stay, because users
    // hold pointers into those lists.
    if (m_nUsers.load() > 0) return;
    {
        // Channel lists are dropped with the library, but device-ID records are kept across
        // unloads, so a device ID already fetched is answered from the cache after a reload.
        CCritLockScope lock(m_CsNBGetAvailableChannel);
        m_channelCaches.clear();
    }
    // NBRelease is called only when NBInitialize has returned a non-negative handle.
    if (m_hVuZid.load() >= 0 && m_entries.pfnNBRelease) {
        log.Print(L"Before:NBRelease()\n");
        int n = VUZID_E_EXCEPTION;
        PFN_NBRelease pfn = m_entries.pfnNBRelease;
        if (!LumGuard([&] { n = pfn(); })) {
            log.Print(L"Exception Error : NBRelease\n");
            n = VUZID_E_EXCEPTION;
        }
        log.Print(L"After:NBRelease(), result : %d\n", n);
    }
    if (m_hModule) {
        FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
    // Whatever NBRelease answered, the library is gone now: nothing may keep
    // calling through its old entry points or count it as initialised.
    m_hVuZid.store(-1);
    m_bEnable.store(0);
    m_entries = VUZID_ENTRIES();
}

void CVuZidBase::AddUser() noexcept {
    // No lock is taken here; CVuZid's constructor calls this while already holding m_CsLifetime.
    m_nUsers.fetch_add(1);
}

void CVuZidBase::DropUser() noexcept {
    CCritLockScope lifetime(m_CsLifetime);
    // The count never goes below zero, even for an unmatched drop.
    if (m_nUsers.load() > 0) m_nUsers.fetch_sub(1);
}

// Callers must hold m_CsNBGetAvailableChannel. Records match on name kind plus a case-insensitive
// name, so "PRN1" and "prn1" share one record. A miss appends a new record, and allocation may
// throw, which callers catch. Records are removed only by Destroy.
CVuZidBase::CChannelCache& CVuZidBase::ChannelCacheOf(int nNameKind, LPCWSTR pszName) {
    for (auto& p : m_channelCaches)
        if (p->nNameKind == nNameKind && p->strName.CompareNoCase(pszName) == 0) return *p;
    auto p = std::make_unique<CChannelCache>();
    p->nNameKind = nNameKind;
    p->strName = pszName;
    m_channelCaches.push_back(std::move(p));
    return *m_channelCaches.back();
}

// Same lookup as ChannelCacheOf, under m_CsNBGetDeviceID. These records are never removed, so each
// distinct printer name adds one for the life of the process.
CVuZidBase::CDeviceIdCache& CVuZidBase::DeviceIdCacheOf(int nNameKind, LPCWSTR pszName) {
    for (auto& p : m_deviceIdCaches)
        if (p->nNameKind == nNameKind && p->strName.CompareNoCase(pszName) == 0) return *p;
    auto p = std::make_unique<CDeviceIdCache>();
    p->nNameKind = nNameKind;
    p->strName = pszName;
    m_deviceIdCaches.push_back(std::move(p));
    return *m_deviceIdCaches.back();
}

int CVuZidBase::NBGetAvailableChannel(int nNameKind, LPCWSTR pszName, const ChannelEntry** ppEntries) noexcept {
    CTraceLog log(L"CVuZidBase::NBGetAvailableChannel");
    if (ppEntries) *ppEntries = nullptr;
    CCritLockScope lock(m_CsNBGetAvailableChannel);
    if (!m_bEnable.load() || IsNoName(pszName)) return VUZID_E_FAIL;
    try {
        // Each printer has its own list: a second printer must never be
        // answered with the channels of the first.
        CChannelCache& cache = ChannelCacheOf(nNameKind, pszName);
        // A cached list is returned without calling the library, and the same pointer is handed
        // out on every hit until Destroy clears the list.
        if (cache.nCount > 0 && cache.pBuffer) {
            if (ppEntries) *ppEntries = reinterpret_cast<const ChannelEntry*>(cache.pBuffer.get());
            return cache.nCount;
        }
        std::unique_ptr<char[]> name;
        if (!ConvertName(pszName, name, log)) return VUZID_E_FAIL;

        // From here any failure leaves the record unfetched (no buffer, count -1), so the next
        // call asks the library again.
        cache.pBuffer.reset();
        cache.nCount = -1;
        PFN_NBGetAvailableChannel pfn = m_entries.pfnNBGetAvailableChannel;
        if (!pfn) return VUZID_E_MISSING;
        uint32_t cbSize = 0;
        int n = VUZID_E_EXCEPTION;
        log.Print(L"Before:NBGetAvailableChannel(1st)\n");
        // The first call passes no buffer and expects VUZID_E_SIZE with the needed size in cbSize.
        // Any other result, including a success, is returned unchanged and nothing is cached.
        if (!LumGuard([&] { n = pfn(nNameKind, name.get(), nullptr, &cbSize); })) {
            log.Print(L"Exception Error : NBGetAvailableChannel(1st)\n");
            return VUZID_E_EXCEPTION;
        }
        log.Print(L"After:NBGetAvailableChannel(1st), result : %d, size : %u\n", n, unsigned(cbSize));
        if (n != VUZID_E_SIZE) return n;
        if (cbSize == 0 || cbSize > VUZID_MAX_CHANNEL_BYTES) return VUZID_E_FAIL;   // no sane list is that size
        const uint32_t cbAlloc = cbSize;
        // The extra zeroed byte and the fixed cbAlloc bound the list even if the second call
        // changes cbSize.
        std::unique_ptr<uint8_t[]> pBuffer(new (std::nothrow) uint8_t[cbAlloc + 1]());
        // An allocation failure is reported as VUZID_E_SIZE.
        if (!pBuffer) return VUZID_E_SIZE;
        log.Print(L"Before:NBGetAvailableChannel(2nd)\n");
        uint8_t* pb = pBuffer.get();
        if (!LumGuard([&] { n = pfn(nNameKind, name.get(), pb, &cbSize); })) {
            log.Print(L"Exception Error : NBGetAvailableChannel(2nd)\n");
            return VUZID_E_EXCEPTION;
        }
        log.Print(L"After:NBGetAvailableChannel(2nd), result(ChannelCount) : %d\n", n);
        if (n <= 0) return n;
        // Never more entries than the buffer we gave can hold, whatever the count says.
        const int nFit = int(cbAlloc / sizeof(ChannelEntry));
        cache.nCount = n < nFit ? n : nFit;
        if (cache.nCount <= 0) {
            cache.nCount = -1;
            return VUZID_E_FAIL;
        }
        cache.pBuffer = std::move(pBuffer);
        if (ppEntries) *ppEntries = reinterpret_cast<const ChannelEntry*>(cache.pBuffer.get());
        return cache.nCount;
    } catch (...) {
        return VUZID_E_FAIL;   // out of memory for the cache record
    }
}

CRefString CVuZidBase::NBGetDeviceID(int nNameKind, LPCWSTR pszName) noexcept {
    CTraceLog log(L"CVuZidBase::NBGetDeviceID");
    CCritLockScope lock(m_CsNBGetDeviceID);
    if (!m_bEnable.load() || IsNoName(pszName)) return CRefString();
    try {
        CDeviceIdCache& cache = DeviceIdCacheOf(nNameKind, pszName);
        // An empty text means not yet fetched, so a printer whose device ID comes back empty is
        // asked again on every call.
        if (!cache.strDeviceId.IsEmpty()) return cache.strDeviceId;
        std::unique_ptr<char[]> name;
        if (!ConvertName(pszName, name, log)) return CRefString();
        // nLastResult is updated after each library call below, so GetLastDeviceIdResult reports
        // the most recent answer even when no text was cached.
        cache.strDeviceId.Clear();
        PFN_NBGetDeviceID pfn = m_entries.pfnNBGetDeviceID;
        if (!pfn) return CRefString();
        uint32_t cbSize = 0;
        int n = VUZID_E_EXCEPTION;
        log.Print(L"Before:NBGetDeviceID(1st)\n");
        if (!LumGuard([&] { n = pfn(nNameKind, name.get(), nullptr, &cbSize); })) {
            log.Print(L"Exception Error : NBGetDeviceID(1st)\n");
            cache.nLastResult = VUZID_E_EXCEPTION;
            return CRefString();
        }
        log.Print(L"After:NBGetDeviceID(1st), result : %d, size : %u\n", n, unsigned(cbSize));
        cache.nLastResult = n;
        // As with channels, only a VUZID_E_SIZE answer with a size from 1 to
        // VUZID_MAX_DEVICEID_BYTES leads to the second call.
        if (n != VUZID_E_SIZE || cbSize == 0 || cbSize > VUZID_MAX_DEVICEID_BYTES) return CRefString();
        const uint32_t cbAlloc = cbSize;
        std::unique_ptr<char[]> pText(new (std::nothrow) char[cbAlloc + 1]());
        if (!pText) return CRefString();
        char* pch = pText.get();
        log.Print(L"Before:NBGetDeviceID(2nd)\n");
        if (!LumGuard([&] { n = pfn(nNameKind, name.get(), pch, &cbSize); })) {
            log.Print(L"Exception Error : NBGetDeviceID(2nd)\n");
            cache.nLastResult = VUZID_E_EXCEPTION;
            return CRefString();
        }
        log.Print(L"After:NBGetDeviceID(2nd), result(DeviceID Length) : %d\n", n);
        cache.nLastResult = n;
        // A non-negative result counts as success. The text is taken up to its first zero byte,
        // converted from the ANSI bytes into the string type, and cached for later calls.
        if (n < 0) return CRefString();
        pText[cbAlloc] = '\0';   // the text ends inside our buffer, whatever was written
        cache.strDeviceId = CRefString(static_cast<LPCSTR>(pText.get()));
        log.Print(L"DeviceID : %s\n", static_cast<LPCWSTR>(cache.strDeviceId));
        return cache.strDeviceId;
    } catch (...) {
        return CRefString();
    }
}

int CVuZidBase::GetLastDeviceIdResult(int nNameKind, LPCWSTR pszName) noexcept {
    // Unlike DeviceIdCacheOf, this looks only and never adds a record, so it cannot fail on
    // memory.
    if (IsNoName(pszName)) return 0;
    CCritLockScope lock(m_CsNBGetDeviceID);
    for (auto& p : m_deviceIdCaches)
        if (p->nNameKind == nNameKind && p->strName.CompareNoCase(pszName) == 0) return p->nLastResult;
    return 0;
}

// No wrapper lock is taken. The name is converted on every call, and the library's result, a
// channel handle or its error, is passed through unchanged.
int CVuZidBase::NBOpenChannel(int nNameKind, LPCWSTR pszName, DWORD dwChannel) noexcept {
    CTraceLog log(L"CVuZidBase::NBOpenChannel");
    if (!m_bEnable.load() || IsNoName(pszName)) return VUZID_E_FAIL;
    std::unique_ptr<char[]> name;
    if (!ConvertName(pszName, name, log)) return VUZID_E_FAIL;
    PFN_NBOpenChannel pfn = m_entries.pfnNBOpenChannel;
    if (!pfn) return VUZID_E_FAIL;
    int n = VUZID_E_EXCEPTION;
    log.Print(L"Before:NBOpenChannel\n");
    if (!LumGuard([&] { n = pfn(nNameKind, name.get(), dwChannel); })) {
        log.Print(L"Exception Error : NBOpenChannel\n");
        return VUZID_E_EXCEPTION;
    }
    log.Print(L"After:NBOpenChannel, result(ChannelHandle) : %d\n", n);
    return n;
}

// -------------------------------------------------------------------- CVuZid

CVuZid::CVuZid(CVuZidBase* pBase) noexcept : m_pBase(pBase ? pBase : &CVuZidBase::Instance()) {
    // The lifetime lock covers counting and initialising together, so another user's destructor
    // cannot unload the library between the two. The user is counted even when initialising fails,
    // which keeps the destructor's DropUser balanced.
    CTraceLog log(L"CVuZid::CVuZid");
    CCritLockScope lifetime(m_pBase->m_CsLifetime);
    m_pBase->AddUser();
    if (!m_pBase->IsEnabled()) m_pBase->Initialize();
    if (!m_pBase->IsEnabled()) return;
    // These copies are what the forwarding methods call later; they stay null when the wrapper was
    // not enabled at construction.
    const VUZID_ENTRIES& e = m_pBase->m_entries;
    m_pfnNBInitialize = e.pfnNBInitialize;
    m_pfnNBRelease = e.pfnNBRelease;
    m_pfnNBGetDeviceID = e.pfnNBGetDeviceID;
    m_pfnNBOpenChannel = e.pfnNBOpenChannel;
    m_pfnNBCloseChannel = e.pfnNBCloseChannel;
    m_pfnNBSetOption = e.pfnNBSetOption;
    m_pfnNBGetOption = e.pfnNBGetOption;
    m_pfnNBReceiveCancel = e.pfnNBReceiveCancel;
    m_pfnNBGetStatus = e.pfnNBGetStatus;
    m_pfnNBReceive = e.pfnNBReceive;
    m_pfnNBSend = e.pfnNBSend;
    const bool fAll = m_pfnNBInitialize && m_pfnNBRelease && m_pfnNBGetDeviceID && m_pfnNBOpenChannel &&
                      m_pfnNBCloseChannel && m_pfnNBSetOption && m_pfnNBGetOption && m_pfnNBReceiveCancel &&
                      m_pfnNBGetStatus && m_pfnNBReceive && m_pfnNBSend;
    // The result is stored into the shared wrapper, so one user finding a null entry disables it
    // for every user.
    m_pBase->m_bEnable.store(fAll ? 1 : 0);
}

CVuZid::~CVuZid() {
    CTraceLog log(L"CVuZid::~CVuZid");
    // Count and unload under one lock: a user arriving on another thread
    // either keeps the library or finds it unloaded and loads it again.
    CCritLockScope lifetime(m_pBase->m_CsLifetime);
    // Destroy does nothing while other users remain, so only the last user to go unloads the
    // library.
    m_pBase->DropUser();
    m_pBase->Destroy();
}

CRefString CVuZid::NBGetDeviceID(int nNameKind, LPCWSTR pszName) noexcept {
    if (IsNoName(pszName)) return CRefString();
    // The text is kept in m_strDeviceId so GetDeviceId can return it later without another lookup.
    m_strDeviceId = m_pBase->NBGetDeviceID(nNameKind, pszName);
    return m_strDeviceId;
}

int CVuZid::NBCloseChannel(int hChannel) noexcept {
    CTraceLog log(L"CVuZid::NBCloseChannel");
    // Uses the copy taken at construction and does not check whether the wrapper is still enabled.
    PFN_NBCloseChannel pfn = m_pfnNBCloseChannel;
    if (!pfn) return VUZID_E_MISSING;
    int n = VUZID_E_EXCEPTION;
    log.Print(L"Before:NBCloseChannel(%d)\n", hChannel);
    if (!LumGuard([&] { n = pfn(hChannel); })) {
        log.Print(L"Exception Error : NBCloseChannel\n");
        return VUZID_E_EXCEPTION;
    }
    log.Print(L"After:NBCloseChannel, result : %d\n", n);
    return n;
}

int CVuZid::NBGetStatus(int hChannel, uint8_t* pBuffer, uint32_t* pcbSize) noexcept {
    CTraceLog log(L"CVuZid::NBGetStatus");
    // Unlike the other forwarders, this reads the entry from the wrapper on each call and checks
    // the enabled flag. After the wrapper is disabled or unloaded, it returns VUZID_E_MISSING
    // instead of calling in.
    PFN_NBGetStatus pfn = m_pBase ? m_pBase->m_entries.pfnNBGetStatus : nullptr;
    if (!pfn || !m_pBase->IsEnabled()) return VUZID_E_MISSING;
    int n = VUZID_E_EXCEPTION;
    // A null buffer marks the size query, logged as "1st", and a buffer marks the fetch, logged as
    // "2nd"; NBReceive follows the same pattern.
    log.Print(L"Before:NBGetStatus(%s)\n", pBuffer ? L"2nd" : L"1st");
    if (!LumGuard([&] { n = pfn(hChannel, pBuffer, pcbSize); })) {
        log.Print(L"Exception Error : NBGetStatus(%s)\n", pBuffer ? L"2nd" : L"1st");
        return VUZID_E_EXCEPTION;
    }
    log.Print(L"After:NBGetStatus(%s), result : %d\n", pBuffer ? L"2nd" : L"1st", n);
    return n;
}

int CVuZid::NBSend(int hChannel, const uint8_t* pData, uint32_t cbData) noexcept {
    CTraceLog log(L"CVuZid::NBSend");
    // Sends through the entry copied at construction. Data and length go to the library unchecked.
    PFN_NBSend pfn = m_pfnNBSend;
    if (!pfn) return VUZID_E_MISSING;
    int n = VUZID_E_EXCEPTION;
    log.Print(L"Before:NBSend\n");
    if (!LumGuard([&] { n = pfn(hChannel, pData, cbData); })) {
        log.Print(L"Exception Error : NBSend\n");
        return VUZID_E_EXCEPTION;
    }
    log.Print(L"After:NBSend, result : %d\n", n);
    return n;
}

int CVuZid::NBReceive(int hChannel, uint8_t* pBuffer, uint32_t* pcbSize, uint32_t dwTimeoutMs) noexcept {
    CTraceLog log(L"CVuZid::NBReceive");
    // The size query and the timed fetch both go through this one call; the library decides from
    // the null or non-null buffer which one is meant.
    PFN_NBReceive pfn = m_pfnNBReceive;
    if (!pfn) return VUZID_E_MISSING;
    int n = VUZID_E_EXCEPTION;
    log.Print(L"Before:NBReceive(%s)\n", pBuffer ? L"2nd" : L"1st");
    if (!LumGuard([&] { n = pfn(hChannel, pBuffer, pcbSize, dwTimeoutMs); })) {
        log.Print(L"Exception Error : NBReceive(%s)\n", pBuffer ? L"2nd" : L"1st");
        return VUZID_E_EXCEPTION;
    }
    log.Print(L"After:NBReceive(%s), result : %d\n", pBuffer ? L"2nd" : L"1st", n);
    return n;
}

int CVuZid::NBReceiveCancel(int hChannel) noexcept {
    CTraceLog log(L"CVuZid::NBReceiveCancel");
    // Uses the copy taken at construction, like NBSend and NBReceive.
    PFN_NBReceiveCancel pfn = m_pfnNBReceiveCancel;
    if (!pfn) return VUZID_E_MISSING;
    int n = VUZID_E_EXCEPTION;
    log.Print(L"Before:NBReceiveCancel\n");
    if (!LumGuard([&] { n = pfn(hChannel); })) {
        log.Print(L"Exception Error : NBReceiveCancel\n");
        return VUZID_E_EXCEPTION;
    }
    log.Print(L"After:NBReceiveCancel, result : %d\n", n);
    return n;
}
