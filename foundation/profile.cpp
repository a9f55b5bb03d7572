/*
 * Finds the driver's files from values of the install script, which CDatReader reads either on
 * behalf of a named printer or by driver name alone. The install directory is normalised to end in
 * one backslash, and DLL and resource paths are only ever built inside it. The language choice
 * reads "Language" entries of the form "<section>=<primary hex>,<sub hex>", picks one for the
 * user's LANGID (which tests can override), and accepts a pick only when its ResDll file lies
 * beside the profile. Most public helpers clear the output first and turn every exception into a
 * failure result.
 */
#include "foundation/libraryload.h"
#include "foundation/profile.h"

#include <atomic>
#include <string>
#include <vector>

#include "foundation/datreader.h"
#include "foundation/lmwapi.h"
#include "foundation/spoolinfo.h"
#include "foundation/tracelog.h"

namespace {

// Section of the driver data file that names the language module; the same section is passed to
// that module's library lookup.
constexpr wchar_t kDriverSection[] = L"User Mode Printer Driver Information";
// Ends in a backslash so that the driver name can be appended directly to form the key.
constexpr wchar_t kDriverKey[] = L"Software\\NORVA\\LUM3\\Driver\\";
constexpr wchar_t kProfileKey[] = L"Software\\NORVA\\LUM3\\Profile";
// The "Language" section never holds more than a few dozen entries; stop growing
// the read buffer well before a broken profile could exhaust memory.
constexpr DWORD kMaxLanguageSection = 64 * 1024;

// Zero means no override, so the user's real default language is used.
std::atomic<LANGID> g_langOverride{0};

bool Empty(LPCWSTR p) { return !p || !*p; }

// Copies s into a buffer of cch units; false (and empty output) when it does not fit.
bool CopyOut(LPWSTR pszOut, int cchOut, const std::wstring& s) {
    // Worked example: "abc" needs 4 units, so with cchOut 3 this returns false and leaves the
    // output empty rather than cut short.
    if (!pszOut || cchOut <= 0) return false;
    pszOut[0] = L'\0';
    if (s.size() + 1 > static_cast<size_t>(cchOut)) return false;
    wmemcpy(pszOut, s.c_str(), s.size() + 1);
    return true;
}

// A REG_SZ driver value from the install script, on behalf of the printer when
// one is named, otherwise of the driver.
std::wstring DriverValue(LPCWSTR pszValue, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    // The model name is required even though only the driver name goes into the key.
    if (Empty(pszDriver) || Empty(pszModel) || Empty(pszValue)) return {};
    const std::wstring sKey = std::wstring(kDriverKey) + pszDriver;
    CDatReader reader;
    CRefString s = Empty(pszPrinter) ? reader.GetPrivateRegStringByDriver(pszDriver, sKey.c_str(), pszValue)
                                     : reader.GetPrivateRegString(pszPrinter, sKey.c_str(), pszValue);
    return std::wstring(static_cast<LPCWSTR>(s));
}

bool DirectoryExists(const std::wstring& s) {
    const DWORD attr = GetFileAttributesW(s.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Install directory with exactly one trailing backslash; empty when missing.
std::wstring InstallPath(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    // The value is trimmed so that "dir\\\" becomes "dir\", and a value made only of backslashes
    // counts as missing.
    std::wstring s = DriverValue(L"InstallPath", pszDriver, pszModel, pszPrinter);
    while (!s.empty() && s.back() == L'\\') s.pop_back();
    if (s.empty() || !DirectoryExists(s)) return {};
    return s + L"\\";
}

std::wstring ProfilePath(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    std::wstring s = DriverValue(L"Profile", pszDriver, pszModel, pszPrinter);
    // The "Profile" value wins only when it names an existing file. Otherwise the model's value
    // under the profile key is returned without any existence check.
    if (FileExists(s)) return s;
    if (Empty(pszDriver) || Empty(pszModel)) return {};
    CDatReader reader;
    CRefString r = Empty(pszPrinter) ? reader.GetPrivateRegStringByDriver(pszDriver, kProfileKey, pszModel)
                                     : reader.GetPrivateRegString(pszPrinter, kProfileKey, pszModel);
    return std::wstring(static_cast<LPCWSTR>(r));
}

std::wstring IniString(LPCWSTR pszFile, LPCWSTR pszSection, LPCWSTR pszKey, DWORD cchMax) {
    // Any missing piece gives an empty text without calling ReadIniString.
    if (Empty(pszFile) || Empty(pszSection) || Empty(pszKey)) return {};
    return ReadIniString(pszFile, pszSection, pszKey, cchMax);
}

struct CLangEntry {
    std::wstring sSection;
    WORD wPrimary = 0;
    WORD wSub = 0;
};

std::vector<CLangEntry> ReadLanguageEntries(LPCWSTR pszProfile) {
    std::vector<CLangEntry> entries;
    if (Empty(pszProfile)) return entries;
    std::vector<wchar_t> buf;
    DWORD cch = 130;
    DWORD got = 0;
    // Grows the buffer in steps of 130 units until the whole section fits. Past the 64K cap no
    // entries are returned at all, rather than a partial list.
    for (;;) {
        buf.assign(cch, L'\0');
        got = GetPrivateProfileSectionW(L"Language", buf.data(), cch, pszProfile);
        if (got + 2 < cch) break;   // the section fitted (a cut section returns size - 2)
        if (cch >= kMaxLanguageSection) return entries;
        cch += 130;
    }
    // The section comes back as strings each ended by a null, with an empty string closing the
    // list.
    for (const wchar_t* p = buf.data(); *p; p += wcslen(p) + 1) {
        const std::wstring line(p);
        const size_t eq = line.find(L'=');
        // Lines without "=" or with an empty name are skipped.
        if (eq == std::wstring::npos || eq == 0) continue;
        CLangEntry e;
        e.sSection = line.substr(0, eq);
        const std::wstring value = line.substr(eq + 1);
        // For "7,1", prim is "7" and sub is "1". For "0x11, 0x01, extra", sub stops at the second
        // comma, giving " 0x01", which parses as 1. Without a comma, sub is empty and parses as 0.
        const size_t c1 = value.find(L',');
        const std::wstring prim = value.substr(0, c1);
        std::wstring sub;
        if (c1 != std::wstring::npos) {
            const size_t c2 = value.find(L',', c1 + 1);
            sub = value.substr(c1 + 1, c2 == std::wstring::npos ? std::wstring::npos : c2 - c1 - 1);
        }
        e.wPrimary = HexToWord(prim.c_str());
        e.wSub = HexToWord(sub.c_str());
        entries.push_back(std::move(e));
    }
    return entries;
}

// An exact primary-and-sub match returns at once, even after an earlier same-primary entry.
// Otherwise the first same-primary entry wins, then the first English entry, then the first entry.
// Example: user 0x0C07 (primary 7, sub 3) with English=9,1 then German=7,1 gets German.
const CLangEntry* PickEntry(const std::vector<CLangEntry>& entries, LANGID langId) {
    const WORD wPrimary = PRIMARYLANGID(langId);
    const WORD wSub = SUBLANGID(langId);
    const CLangEntry* pSamePrimary = nullptr;
    const CLangEntry* pEnglish = nullptr;
    for (const CLangEntry& e : entries) {
        if (e.wPrimary == wPrimary && e.wSub == wSub) return &e;
        if (e.wPrimary == wPrimary && !pSamePrimary) pSamePrimary = &e;
        // English is only recorded while no same-primary entry has been seen; once one has, it
        // wins anyway.
        if (e.wPrimary == LANG_ENGLISH && !pEnglish && !pSamePrimary) pEnglish = &e;
    }
    if (pSamePrimary) return pSamePrimary;
    if (pEnglish) return pEnglish;
    // Null only when the profile has no entries.
    return entries.empty() ? nullptr : &entries.front();
}

bool ResDllBeside(const CLangEntry& e, LPCWSTR pszProfile) {
    const std::wstring sDll = IniString(pszProfile, e.sSection.c_str(), L"ResDll", LUM_PATH_UNITS - 1);
    return !sDll.empty() && IsResDllBesideProfile(sDll.c_str(), pszProfile);
}

// The chosen section for one language (steps of the choice), empty for none.
std::wstring ChooseSection(LPCWSTR pszProfile, LANGID langId, bool bFallBack) {
    const std::vector<CLangEntry> entries = ReadLanguageEntries(pszProfile);
    const CLangEntry* p = PickEntry(entries, langId);
    if (p && ResDllBeside(*p, pszProfile)) return p->sSection;
    if (!bFallBack) return {};
    p = PickEntry(entries, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (p && ResDllBeside(*p, pszProfile)) return p->sSection;
    for (const CLangEntry& e : entries)
        if (ResDllBeside(e, pszProfile)) return e.sSection;
    return {};
}

int SectionOut(const std::wstring& sSection, LPWSTR pszOut, int* pcchOut) {
    // Without the units argument neither the size nor a failure detail can be reported.
    if (!pcchOut) return LANGSEL_FAILED;
    if (pszOut && *pcchOut > 0) pszOut[0] = L'\0';
    if (sSection.empty()) return LANGSEL_FAILED;
    const int need = static_cast<int>(sSection.size()) + 1;
    // Example: "English" needs 8 units, so a 4-unit buffer gives LANGSEL_TOO_SMALL and *pcchOut
    // becomes 8.
    if (!pszOut || *pcchOut < need) {
        *pcchOut = need;
        return LANGSEL_TOO_SMALL;
    }
    wmemcpy(pszOut, sSection.c_str(), sSection.size() + 1);
    return LANGSEL_OK;
}

int LangValue(LPCWSTR pszKey, LPWSTR pszOut, int cbOut, LPCWSTR pszProfile) {
    // The byte count becomes units: 520 bytes gives 260 units, and an odd byte is dropped.
    const int cchOut = cbOut / static_cast<int>(sizeof(wchar_t));
    if (pszOut && cchOut > 0) pszOut[0] = L'\0';
    if (!pszOut || cchOut <= 0 || Empty(pszKey)) return -1;
    try {
        const std::wstring sSection = ChooseSection(pszProfile, LumUserLangId(), true);
        if (sSection.empty()) return -1;
        // The value is read only from the section ChooseSection accepted, so a key found elsewhere
        // in the profile is not used.
        const std::wstring s = IniString(pszProfile, sSection.c_str(), pszKey, 32766);
        if (s.empty() || !CopyOut(pszOut, cchOut, s)) return -1;
        return 0;
    } catch (...) {
        return -1;
    }
}

// Looks the key up in the model's own section of the profile and joins its value to the install
// directory. A missing profile path gives an empty value and so a result of 0.
int ModelDllPath(LPCWSTR pszKey, LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel,
                 LPCWSTR pszPrinter) {
    if (pszOut && cchOut > 0) pszOut[0] = L'\0';
    try {
        // Without an install directory there is no safe place to name: a bare
        // file name would be found through the search path.
        const std::wstring sInstall = InstallPath(pszDriver, pszModel, pszPrinter);
        if (sInstall.empty()) return 0;
        const std::wstring sProfile = ProfilePath(pszDriver, pszModel, pszPrinter);
        const std::wstring sDll = IniString(sProfile.c_str(), pszModel, pszKey, LUM_PATH_UNITS - 1);
        if (sDll.empty()) return 0;
        return CopyOut(pszOut, cchOut, sInstall + sDll) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

#if !LUM_BUILD_TRAY
// The driver's language module, alive only within one GetResPath.
class CLmwModule {
public:
    // Each step depends on the one before. Any failure leaves m_hContext null, so ResourcePath
    // returns empty and the destructor calls nothing.
    CLmwModule(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel, const std::wstring& sInstall)
        : m_sPrinter(pszPrinter), m_sDriver(pszDriver), m_sModel(pszModel) {
        CDriverFiles files;
        if (!GetPrinterDriverFiles(pszPrinter, files)) return;
        m_sDataFile = files.DataFilePath();
        const std::wstring sName = ReadIniString(m_sDataFile, kDriverSection, L"LMWModuleI", LUM_PATH_UNITS - 1);
        if (sName.empty() || sInstall.empty()) return;
        m_sModulePath = sInstall + sName;
        if (!FileExists(m_sModulePath)) return;
        m_hModule.Reset(LumLoadLibrary(m_sModulePath.c_str()));
        if (!m_hModule) return;
        m_pfnInit = Bind<PFN_LMWInitialize>("LMWInitialize");
        m_pfnUninit = Bind<PFN_LMWUnInitialize>("LMWUnInitialize");
        m_pfnGetPath = Bind<PFN_LMWGetLibraryPath>("LMWGetLibraryPath");
        m_pfnGetInfo = Bind<PFN_LMWGetInformation>("LMWGetInformation");
        if (!m_pfnInit || !m_pfnUninit || !m_pfnGetPath || !m_pfnGetInfo) return;
        const LMW_INIT_PARAM param{m_sDriver.c_str(), m_sDataFile.c_str(), 0xFFFF};
        HANDLE hContext = nullptr;
        // The context is kept only on LMW_OK, which is what later gates both the library lookup
        // and the uninitialise call.
        if (m_pfnInit(LMW_INIT_VERSION, &param, &hContext) == LMW_OK) m_hContext = hContext;
    }
    ~CLmwModule() {
        if (m_hContext && m_pfnUninit) m_pfnUninit(m_hContext);
    }
    CLmwModule(const CLmwModule&) = delete;
    CLmwModule& operator=(const CLmwModule&) = delete;

    // The resource library the module names, when it exists.
    std::wstring ResourcePath() const {
        if (!m_hContext) return {};
        wchar_t sz[LUM_PATH_UNITS] = {};
        DWORD cch = LUM_PATH_UNITS;
        // cch carries the buffer's capacity of 260 units into the module.
        if (m_pfnGetPath(m_hContext, kDriverSection, L"LUM3UIRESModuleI", sz, &cch) != LMW_OK) return {};
        sz[LUM_PATH_UNITS - 1] = L'\0';   // the module's text is not trusted to be terminated
        const std::wstring s(sz);
        LogLineStr(L"GetUiResourcePath", sz);
        if (FileExists(s)) return s;
        LogLine(L"error : UiResourcePath is not exist");
        return {};
    }

private:
    // Returns null for an entry the module does not export.
    template <class T>
    T Bind(const char* pszName) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m_hModule.Get(), pszName)));
    }

    std::wstring m_sPrinter, m_sDriver, m_sModel, m_sDataFile, m_sModulePath;
    CLibrary m_hModule;
    HANDLE m_hContext = nullptr;
    PFN_LMWInitialize m_pfnInit = nullptr;
    PFN_LMWUnInitialize m_pfnUninit = nullptr;
    PFN_LMWGetLibraryPath m_pfnGetPath = nullptr;
    PFN_LMWGetInformation m_pfnGetInfo = nullptr;   // bound for completeness, never called
};
#endif

}  // namespace

// A nonzero override wins over the user's default language.
LANGID LumUserLangId() noexcept {
    const LANGID o = g_langOverride.load();
    return o ? o : GetUserDefaultLangID();
}

void LumSetUserLangOverride(LANGID langId) noexcept { g_langOverride.store(langId); }

// The value is truncated to 16 bits: "12345" builds 0x12345 and keeps 0x2345. "0x0c" gives 0x0C
// because the "x" is skipped.
WORD HexToWord(LPCWSTR pszHex) {
    WORD w = 0;
    if (!pszHex) return 0;
    for (const wchar_t* p = pszHex; *p; ++p) {
        int d = -1;
        if (*p >= L'0' && *p <= L'9') d = *p - L'0';
        else if (*p >= L'A' && *p <= L'F') d = *p - L'A' + 10;
        else if (*p >= L'a' && *p <= L'f') d = *p - L'a' + 10;
        if (d >= 0) w = static_cast<WORD>(w * 16 + d);
    }
    return w;
}

int GetInstallPath(LPWSTR pszOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    if (pszOut) pszOut[0] = L'\0';
    try {
        // The caller's buffer must hold 260 units. A missing or overlong install directory returns
        // 0.
        return CopyOut(pszOut, LUM_PATH_UNITS, InstallPath(pszDriver, pszModel, pszPrinter)) && pszOut[0] ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int GetDriverRegString(LPWSTR pszOut, int cchOut, LPCWSTR pszValue, LPCWSTR pszDriver, LPCWSTR pszModel,
                       LPCWSTR pszPrinter) {
    if (pszOut && cchOut > 0) pszOut[0] = L'\0';
    try {
        const std::wstring s = DriverValue(pszValue, pszDriver, pszModel, pszPrinter);
        return !s.empty() && CopyOut(pszOut, cchOut, s) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int GetDriverRegFile(LPWSTR pszOut, int cchOut, LPCWSTR pszValue, LPCWSTR pszDefaultFile, LPCWSTR pszDriver,
                     LPCWSTR pszModel, LPCWSTR pszPrinter) {
    if (pszOut && cchOut > 0) pszOut[0] = L'\0';
    try {
        const std::wstring s = DriverValue(pszValue, pszDriver, pszModel, pszPrinter);
        // A value naming an existing file wins. Otherwise the default file name is tried inside
        // the install directory.
        if (FileExists(s)) return CopyOut(pszOut, cchOut, s) ? 1 : 0;
        if (Empty(pszDefaultFile)) return 0;
        const std::wstring sInstall = InstallPath(pszDriver, pszModel, pszPrinter);
        if (sInstall.empty()) return 0;
        const std::wstring sDefault = sInstall + pszDefaultFile;
        return FileExists(sDefault) && CopyOut(pszOut, cchOut, sDefault) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int GetProfilePath(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    if (pszOut && cchOut > 0) pszOut[0] = L'\0';
    try {
        const std::wstring s = ProfilePath(pszDriver, pszModel, pszPrinter);
        return !s.empty() && CopyOut(pszOut, cchOut, s) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The caller's buffer must hold 260 units. When LUMSRV_NAME is unset, the fixed name is used
// inside the install directory.
int GetSrvHelperPath(LPWSTR pszOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    if (pszOut) pszOut[0] = L'\0';
    try {
        const std::wstring sInstall = InstallPath(pszDriver, pszModel, pszPrinter);
        if (sInstall.empty()) return 0;
        std::wstring sName = DriverValue(L"LUMSRV_NAME", pszDriver, pszModel, pszPrinter);
        if (sName.empty()) sName = L"lumsrvh1.EXE";
        return CopyOut(pszOut, LUM_PATH_UNITS, sInstall + sName) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int GetVuZidVersion(LPCWSTR pszDriver, LPCWSTR pszPrinter) {
    try {
        // Without a driver name, the printer's own driver is looked up.
        std::wstring sDriver = Empty(pszDriver) ? std::wstring() : std::wstring(pszDriver);
        if (sDriver.empty()) {
            std::wstring sPort;
            if (!GetPrinterDriverAndPort(pszPrinter, sDriver, sPort) || sDriver.empty()) return 0;
        }
        const std::wstring sKey = kDriverKey + sDriver;
        CDatReader reader;
        const int n = Empty(pszPrinter) ? reader.GetPrivateRegIntByDriver(sDriver.c_str(), sKey.c_str(), L"VUZID_VERSION")
                                        : reader.GetPrivateRegInt(pszPrinter, sKey.c_str(), L"VUZID_VERSION");
        // A stored -1 is read as missing and reported as 0.
        return n == -1 ? 0 : n;
    } catch (...) {
        return 0;
    }
}

CRefString GetDriverModelID(LPCWSTR pszPrinter, LPCWSTR pszDriver) {
    if (Empty(pszPrinter) || Empty(pszDriver)) return CRefString();
    const std::wstring sKey = kDriverKey + std::wstring(pszDriver);
    return CDatReader().GetPrivateRegString(pszPrinter, sKey.c_str(), L"ModelID");
}

CRefString GetPrnDriverName(LPCWSTR pszPrinter) {
    std::wstring sDriver, sPort;
    // Driver names longer than 259 units are rejected as a whole.
    if (!GetPrinterDriverAndPort(pszPrinter, sDriver, sPort) || sDriver.size() > 259) return CRefString();
    return CRefString(sDriver.c_str());
}

bool GetPrnDriverAndPort(LPCWSTR pszPrinter, CRefString& sDriver, CRefString& sPort) {
    sDriver = CRefString();
    sPort = CRefString();
    std::wstring d, p;
    if (!GetPrinterDriverAndPort(pszPrinter, d, p) || d.size() > 259 || p.size() > 259) return false;
    sDriver = CRefString(d.c_str());
    sPort = CRefString(p.c_str());
    return true;
}

CPrinterHandle NV_OpenPrinter(LPCWSTR pszPrinter) {
    CPrinterHandle h;
    if (Empty(pszPrinter)) return h;
    PRINTER_DEFAULTSW pd{nullptr, nullptr, PRINTER_ACCESS_USE};
    // When opening fails the handle is released, so the caller gets an empty handle rather than a
    // partial one.
    if (!OpenPrinterW(const_cast<LPWSTR>(pszPrinter), h.Put(), &pd)) h.Release();
    return h;
}

int GetPrnDllPath(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    return ModelDllPath(L"PrnDll", pszOut, cchOut, pszDriver, pszModel, pszPrinter);
}

int GetBmpDllPath(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    return ModelDllPath(L"BmpDll", pszOut, cchOut, pszDriver, pszModel, pszPrinter);
}

// Running out of memory is reported separately from other failures.
int SelectLangSection(LPWSTR pszOut, int* pcchOut, LPCWSTR pszProfile) {
    try {
        return SectionOut(ChooseSection(pszProfile, LumUserLangId(), true), pszOut, pcchOut);
    } catch (const std::bad_alloc&) {
        return LANGSEL_NO_MEMORY;
    } catch (...) {
        return LANGSEL_FAILED;
    }
}

// Uses the given language as is, without the user override and without fallback, so only that
// language's pick can succeed.
int FindLangSection(LPWSTR pszOut, int* pcchOut, LPCWSTR pszProfile, LANGID langId) {
    try {
        return SectionOut(ChooseSection(pszProfile, langId, false), pszOut, pcchOut);
    } catch (const std::bad_alloc&) {
        return LANGSEL_NO_MEMORY;
    } catch (...) {
        return LANGSEL_FAILED;
    }
}

int GetResDllName(LPWSTR pszOut, int cbOut, LPCWSTR pszProfile) {
    return LangValue(L"ResDll", pszOut, cbOut, pszProfile);
}

int GetLangProfileString(LPCWSTR pszKey, LPWSTR pszOut, int cbOut, LPCWSTR pszProfile) {
    return LangValue(pszKey, pszOut, cbOut, pszProfile);
}

// The profile's directory is everything up to its last backslash. A profile path without one, or a
// joined path of 260 units or more, gives 0.
int IsResDllBesideProfile(LPCWSTR pszFile, LPCWSTR pszProfile) {
    if (Empty(pszFile) || Empty(pszProfile)) return 0;
    try {
        std::wstring s(pszProfile);
        const size_t at = s.rfind(L'\\');
        if (at == std::wstring::npos) return 0;
        s.resize(at + 1);
        s += pszFile;
        return s.size() < LUM_PATH_UNITS && FileExists(s) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// In non-tray builds with a printer named, the language module's library wins and is returned even
// when there is no install directory. Otherwise the result is the install directory joined with
// the chosen section's ResDll.
int GetResPath(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter) {
    if (pszOut && cchOut > 0) pszOut[0] = L'\0';
    LogLine(L"GetResPath()");
    if (Empty(pszDriver) || Empty(pszModel)) return 0;
    try {
        const std::wstring sInstall = InstallPath(pszDriver, pszModel, pszPrinter);
#if !LUM_BUILD_TRAY
        if (!Empty(pszPrinter)) {
            const CLmwModule lmw(pszPrinter, pszDriver, pszModel, sInstall);
            const std::wstring s = lmw.ResourcePath();
            if (!s.empty()) return CopyOut(pszOut, cchOut, s) ? 1 : 0;
        }
#endif
        // The fallback names a file of the install directory; without one there is nothing safe to name.
        if (sInstall.empty()) return 0;
        const std::wstring sProfile = ProfilePath(pszDriver, pszModel, pszPrinter);
        wchar_t szDll[LUM_PATH_UNITS] = {};
        // The size is passed in bytes; any nonzero result means no ResDll was found.
        if (GetResDllName(szDll, sizeof(szDll), sProfile.c_str()) != 0) return 0;
        return CopyOut(pszOut, cchOut, sInstall + szDll) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

CRefString GetModelProfileString(LPCWSTR pszProfile, LPCWSTR pszModel, LPCWSTR pszKey, LPCWSTR pszDefault) {
    const std::wstring s = IniString(pszProfile, pszModel, pszKey, 32766);
    // A missing or empty value gives the default.
    return s.empty() ? CRefString(pszDefault) : CRefString(s.c_str());
}

int GetModelProfileInt(LPCWSTR pszProfile, LPCWSTR pszModel, LPCWSTR pszKey, int nDefault) {
    if (Empty(pszProfile) || Empty(pszModel) || Empty(pszKey)) return nDefault;
    // The UINT result is cast back to int, so a stored negative number comes back negative.
    return static_cast<int>(GetPrivateProfileIntW(pszModel, pszKey, nDefault, pszProfile));
}
