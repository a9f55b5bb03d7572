// The one library loader: which names it takes, and that a library planted in
// the current directory or on PATH under the looked-for name is never loaded.
#include "foundation/libraryload.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/coretest_util.h"
#include "foundation/handles.h"
#include "foundation/testplant/plantmark.h"
#include "tests/tracecapture.h"

namespace {

std::wstring ProgramFile(const wchar_t* pszName) {
    wchar_t sz[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, sz, MAX_PATH);
    std::wstring s(sz, n);
    return s.substr(0, s.rfind(L'\\') + 1) + pszName;
}

std::wstring ModulePath(HMODULE h) {
    wchar_t sz[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(h, sz, MAX_PATH);
    return std::wstring(sz, n < MAX_PATH ? n : 0);
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

struct CNameCase {
    const wchar_t* pszName;
    LumLibraryName kind;
    const char* pszWhy;
};

class LibraryNameTest : public ::testing::TestWithParam<CNameCase> {};

TEST_P(LibraryNameTest, Classifies) {
    const CNameCase& c = GetParam();
    EXPECT_EQ(LumClassifyLibraryName(c.pszName), c.kind) << c.pszWhy;
}

INSTANTIATE_TEST_SUITE_P(
    Names, LibraryNameTest,
    ::testing::Values(
        CNameCase{L"C:\\Drivers\\VUZID4.DLL", LumLibraryName::FullPath, "drive and root"},
        CNameCase{L"z:/lib/x.dll", LumLibraryName::FullPath, "forward slashes are separators too"},
        CNameCase{L"C:\\dir\\..\\x.dll", LumLibraryName::FullPath, "still one file whatever the current directory"},
        CNameCase{L"\\\\server\\share\\x.dll", LumLibraryName::FullPath, "a share"},
        CNameCase{L"VUZID.DLL", LumLibraryName::BareName, "a bare name"},
        CNameCase{L"hhctrl.ocx", LumLibraryName::BareName, "a system library"},
        CNameCase{nullptr, LumLibraryName::Refused, "no name"},
        CNameCase{L"", LumLibraryName::Refused, "an empty name"},
        CNameCase{L"sub\\VUZID4.DLL", LumLibraryName::Refused, "relative to the current directory"},
        CNameCase{L"sub/VUZID4.DLL", LumLibraryName::Refused, "relative with a forward slash"},
        CNameCase{L".\\x.dll", LumLibraryName::Refused, "the current directory itself"},
        CNameCase{L"..\\x.dll", LumLibraryName::Refused, "the parent of the current directory"},
        CNameCase{L"C:VUZID4.DLL", LumLibraryName::Refused, "drive-relative: the drive's current directory"},
        CNameCase{L"C:sub\\x.dll", LumLibraryName::Refused, "drive-relative with a folder"},
        CNameCase{L"C:\\", LumLibraryName::Refused, "a root names no file"},
        CNameCase{L"\\x.dll", LumLibraryName::Refused, "rooted on the current drive"},
        CNameCase{L"\\\\?\\C:\\x.dll", LumLibraryName::Refused, "device form, not judged"},
        CNameCase{L"\\\\.\\C:\\x.dll", LumLibraryName::Refused, "device form, not judged"},
        CNameCase{L"\\\\server\\x.dll", LumLibraryName::Refused, "a share without a file"},
        CNameCase{L"\\\\server\\share\\", LumLibraryName::Refused, "a share without a file"},
        CNameCase{L"x.dll:stream", LumLibraryName::Refused, "a stream of a file in the current directory"}));

// The planted library in a folder that is the current directory and first on
// PATH, under names the program's folder does not hold (else the program's own
// copy would be found first and the test would prove nothing).
class PlantedLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.IsReady()); }
    void Plant(const wchar_t* pszName) {
        ASSERT_EQ(GetFileAttributesW(ProgramFile(pszName).c_str()), INVALID_FILE_ATTRIBUTES) << "not in the program's folder";
        ASSERT_TRUE(m_folder.Plant(pszName));
    }
    std::wstring PathOf(const wchar_t* pszName) const { return m_folder.Path() + L"\\" + pszName; }

    CPlantFolder m_folder{ProgramFile(L"lumplant.dll")};
};

TEST_F(PlantedLibrary, IsObservableWhenTheDefaultSearchFindsIt) {
    Plant(L"LUMPLANTSEEN.DLL");
    CLibrary h(LoadLibraryW(L"LUMPLANTSEEN.DLL"));
    ASSERT_TRUE(h) << "the platform's default search reaches the current directory";
    EXPECT_TRUE(PlantWasLoaded(L"LUMPLANTSEEN.DLL")) << "the planted library marks its load";
}

TEST_F(PlantedLibrary, NeverLoadsFromTheCurrentDirectoryOrPath) {
    Plant(L"LUMPLANTED.DLL");
    const std::wstring sDriveRelative = PathOf(L"").substr(0, 2) + L"LUMPLANTED.DLL";
    for (const std::wstring& s : {std::wstring(L"LUMPLANTED.DLL"), std::wstring(L"sub\\LUMPLANTED.DLL"),
                                  std::wstring(L"sub/LUMPLANTED.DLL"), std::wstring(L".\\LUMPLANTED.DLL"),
                                  sDriveRelative}) {
        SetLastError(0);
        CLibrary h(LumLoadLibrary(s.c_str()));
        EXPECT_FALSE(h) << std::string(s.begin(), s.end());
        EXPECT_NE(GetLastError(), 0u) << "a failed load says why";
    }
    EXPECT_FALSE(PlantWasLoaded(L"LUMPLANTED.DLL"));
}

TEST_F(PlantedLibrary, LoadsAFullPathAndBareNamesFromTheProgramAndSystemFolders) {
    Plant(L"LUMPLANTFULL.DLL");
    CLibrary hFull(LumLoadLibrary(PathOf(L"LUMPLANTFULL.DLL").c_str()));
    EXPECT_TRUE(hFull);
    EXPECT_TRUE(PlantWasLoaded(L"LUMPLANTFULL.DLL"));
    CLibrary hProgram(LumLoadLibrary(L"lumplant.dll"));
    ASSERT_TRUE(hProgram) << "the program's folder";
    wchar_t sz[MAX_PATH] = {};
    GetModuleFileNameW(hProgram.Get(), sz, MAX_PATH);
    EXPECT_EQ(_wcsicmp(sz, ProgramFile(L"lumplant.dll").c_str()), 0);
    CLibrary hSystem(LumLoadLibrary(L"winmm.dll"));
    EXPECT_TRUE(hSystem) << "the system folder";
    // The platform's own rule for a bare name, which the fallback without the
    // safe search flags follows: no extension gets ".dll", a trailing point
    // says "no extension".
    CLibrary hNoExtension(LumLoadLibrary(L"lumplant"));
    EXPECT_EQ(hNoExtension.Get(), hProgram.Get());
    CLibrary hTrailingPoint(LumLoadLibrary(L"lumplant."));
    EXPECT_FALSE(hTrailingPoint) << "the file \"lumplant\" without an extension is nowhere";
}

// What a library loaded by full path imports is looked for in its own folder
// and the system folders, never in the current directory or on PATH.
// lumplantimp.dll imports lumplantdep.dll (see foundation/testplant), which
// the program's folder does not hold; the dependency is planted in a folder
// that is the current directory and first on PATH.
TEST(LibraryLoad, ALibrarysDependenciesComeFromItsOwnFolderNeverTheCurrentDirectory) {
    const std::wstring sImporter = ProgramFile(L"lumplantimp.dll");
    const std::wstring sDependency = ProgramFile(L"plantdep\\lumplantdep.dll");
    ASSERT_EQ(GetFileAttributesW(ProgramFile(L"lumplantdep.dll").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the program's folder must not hold the dependency, or the test proves nothing";
    CPlantFolder current(sDependency);
    ASSERT_TRUE(current.IsReady());
    ASSERT_TRUE(current.Plant(L"lumplantdep.dll"));
    CScratchFolder alone;
    ASSERT_TRUE(CopyFileW(sImporter.c_str(), alone.File(L"lumplantimp.dll").c_str(), FALSE));
    CScratchFolder together;
    ASSERT_TRUE(CopyFileW(sImporter.c_str(), together.File(L"lumplantimp.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(sDependency.c_str(), together.File(L"lumplantdep.dll").c_str(), FALSE));

    // First, while no copy of the dependency has ever been loaded (its mark
    // outlives an unload): only the current directory and PATH hold it.
    {
        SetLastError(0);
        CLibrary h(LumLoadLibrary(alone.File(L"lumplantimp.dll").c_str()));
        EXPECT_FALSE(h) << "the importer loaded: its dependency came from the current directory or PATH";
        EXPECT_NE(GetLastError(), 0u);
        EXPECT_FALSE(PlantWasLoaded(L"lumplantdep.dll"));
    }
    // The same importer beside its dependency loads it from there.
    CLibrary h(LumLoadLibrary(together.File(L"lumplantimp.dll").c_str()));
    ASSERT_TRUE(h) << "the importer's own folder is looked in for what it imports";
    const HMODULE hDependency = GetModuleHandleW(L"lumplantdep.dll");
    ASSERT_TRUE(hDependency);
    EXPECT_EQ(_wcsicmp(ModulePath(hDependency).c_str(), together.File(L"lumplantdep.dll").c_str()), 0)
        << Narrow(ModulePath(hDependency));
}

// A system before the safe search flags: the platform refuses every one of
// them; what reaches the platform otherwise is recorded.
struct CLoadCall {
    std::wstring sName;
    DWORD dwFlags;
};
std::vector<CLoadCall> g_calls;
constexpr DWORD kSafeSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                                   LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                                   LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
HMODULE WINAPI LoaderWithoutSafeSearch(LPCWSTR pszName, HANDLE hFile, DWORD dwFlags) {
    if (dwFlags & kSafeSearchFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    g_calls.push_back(CLoadCall{.sName = pszName, .dwFlags = dwFlags});
    return LoadLibraryExW(pszName, hFile, dwFlags);
}

TEST_F(PlantedLibrary, WithoutTheSafeSearchFlagsOnlyFullPathsReachThePlatform) {
    Plant(L"LUMPLANTOLD.DLL");
    Plant(L"LUMPLANTOLDFULL.DLL");
    g_calls.clear();
    LumLoadLibrarySetLoader(LoaderWithoutSafeSearch);
    CLibrary hPlanted(LumLoadLibrary(L"LUMPLANTOLD.DLL"));
    CLibrary hProgram(LumLoadLibrary(L"lumplant.dll"));
    CLibrary hSystem(LumLoadLibrary(L"winmm.dll"));
    CLibrary hFull(LumLoadLibrary(PathOf(L"LUMPLANTOLDFULL.DLL").c_str()));
    CLibrary hProgramNoExtension(LumLoadLibrary(L"lumplant"));
    CLibrary hSystemNoExtension(LumLoadLibrary(L"winmm"));
    CLibrary hTrailingPoint(LumLoadLibrary(L"lumplant."));
    LumLoadLibrarySetLoader(nullptr);

    EXPECT_FALSE(hPlanted);
    EXPECT_FALSE(PlantWasLoaded(L"LUMPLANTOLD.DLL"));
    EXPECT_TRUE(hProgram) << "by the full path in the program's folder";
    EXPECT_TRUE(hSystem) << "by the full path in the system folder";
    EXPECT_TRUE(hFull);
    EXPECT_EQ(hProgramNoExtension.Get(), hProgram.Get()) << "a name without an extension gets \".dll\"";
    EXPECT_EQ(hSystemNoExtension.Get(), hSystem.Get()) << "a name without an extension gets \".dll\"";
    EXPECT_FALSE(hTrailingPoint) << "a trailing point: the file \"lumplant\" without an extension, which is nowhere";
    ASSERT_FALSE(g_calls.empty());
    for (const CLoadCall& call : g_calls) {
        EXPECT_EQ(LumClassifyLibraryName(call.sName.c_str()), LumLibraryName::FullPath)
            << std::string(call.sName.begin(), call.sName.end());
        EXPECT_EQ(call.dwFlags, DWORD(LOAD_WITH_ALTERED_SEARCH_PATH));
    }
    wchar_t sz[MAX_PATH] = {};
    GetModuleFileNameW(hProgram.Get(), sz, MAX_PATH);
    EXPECT_EQ(_wcsicmp(sz, ProgramFile(L"lumplant.dll").c_str()), 0);
}

// The fallback for a bare name on a system without the safe search flags,
// played through the loader seam: the platform refuses the flags, holds the
// files a case says it holds, and records what it is asked for.
enum class EFolder { None, Program, System };

struct CFallbackCase {
    const wchar_t* pszName;
    const wchar_t* pszFile;          // the file asked for in each folder
    std::vector<EFolder> holding;    // the folders whose file loads
    std::vector<EFolder> asked;      // the folders asked for the file, in order
    EFolder loadedFrom;              // whose answer LumLoadLibrary returns
    const char* pszWhy;
};

void PrintTo(const CFallbackCase& c, std::ostream* os) { *os << c.pszWhy; }

struct CPlayedSystem {
    std::vector<std::wstring> holding;   // full paths that load
    std::vector<CLoadCall> calls;
};
CPlayedSystem g_played;

HMODULE WINAPI PlayedLoader(LPCWSTR pszName, HANDLE, DWORD dwFlags) {
    g_played.calls.push_back(CLoadCall{.sName = pszName, .dwFlags = dwFlags});
    if (dwFlags & kSafeSearchFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (const std::wstring& s : g_played.holding)
        if (_wcsicmp(s.c_str(), pszName) == 0) return GetModuleHandleW(nullptr);   // a module that needs no free
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

std::wstring FolderFile(EFolder eFolder, const wchar_t* pszFile) {
    if (eFolder == EFolder::Program) return ProgramFile(pszFile);
    wchar_t sz[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(sz, MAX_PATH);
    return std::wstring(sz, n) + L"\\" + pszFile;
}

class BareNameFallbackTest : public ::testing::TestWithParam<CFallbackCase> {};

TEST_P(BareNameFallbackTest, AsksTheProgramsFolderThenTheSystemFolder) {
    const CFallbackCase& c = GetParam();
    g_played = CPlayedSystem{};
    for (EFolder e : c.holding) g_played.holding.push_back(FolderFile(e, c.pszFile));
    LumLoadLibrarySetLoader(PlayedLoader);
    SetLastError(0);
    const HMODULE h = LumLoadLibrary(c.pszName);
    const DWORD dwError = GetLastError();
    LumLoadLibrarySetLoader(nullptr);

    ASSERT_EQ(g_played.calls.size(), 1 + c.asked.size()) << c.pszWhy;
    EXPECT_EQ(g_played.calls[0].sName, c.pszName) << "the name as given, with the safe search flags";
    EXPECT_EQ(g_played.calls[0].dwFlags, DWORD(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    for (size_t i = 0; i < c.asked.size(); ++i) {
        const CLoadCall& call = g_played.calls[i + 1];
        const std::wstring sWanted = FolderFile(c.asked[i], c.pszFile);
        EXPECT_EQ(_wcsicmp(call.sName.c_str(), sWanted.c_str()), 0)
            << c.pszWhy << ": asked " << Narrow(call.sName) << ", wanted " << Narrow(sWanted);
        EXPECT_EQ(call.dwFlags, DWORD(LOAD_WITH_ALTERED_SEARCH_PATH)) << c.pszWhy;
    }
    if (c.loadedFrom == EFolder::None) {
        EXPECT_EQ(h, nullptr) << c.pszWhy;
        EXPECT_EQ(dwError, DWORD(ERROR_MOD_NOT_FOUND)) << c.pszWhy;
    } else {
        EXPECT_EQ(h, GetModuleHandleW(nullptr)) << c.pszWhy;
    }
}

constexpr EFolder kP = EFolder::Program;
constexpr EFolder kS = EFolder::System;
constexpr EFolder kNone = EFolder::None;

INSTANTIATE_TEST_SUITE_P(
    Names, BareNameFallbackTest,
    ::testing::Values(
        CFallbackCase{L"LUMORDER", L"LUMORDER.dll", {}, {kP, kS}, kNone, "no extension: \".dll\" is added"},
        CFallbackCase{L"lumorder.DLL", L"lumorder.DLL", {}, {kP, kS}, kNone, "an extension: taken as it is"},
        CFallbackCase{L"lumorder.ocx", L"lumorder.ocx", {}, {kP, kS}, kNone, "another extension: taken as it is"},
        CFallbackCase{L"lum.order", L"lum.order", {}, {kP, kS}, kNone, "a point inside: nothing is added"},
        CFallbackCase{L"LUMORDER.", L"LUMORDER.", {}, {kP, kS}, kNone,
                      "a trailing point: no extension, nothing added, and the point stays for the platform"},
        CFallbackCase{L"LUMORDER", L"LUMORDER.dll", {kP}, {kP}, kP, "the program's folder answers first"},
        CFallbackCase{L"LUMORDER", L"LUMORDER.dll", {kS}, {kP, kS}, kS, "the system folder after the program's"},
        CFallbackCase{L"LUMORDER", L"LUMORDER.dll", {kP, kS}, {kP}, kP, "the program's folder before the system's"},
        CFallbackCase{L"LUMORDER.", L"LUMORDER.", {kS}, {kP, kS}, kS, "no extension by a trailing point"}));

// Each build of the foundation logs a refusal in the trace its program
// switches on: lummon's scope log, lumtray's line log.
#if LUM_BUILD_TRAY
using CProgramTrace = CLineLogCapture;
#else
using CProgramTrace = CTraceCapture;
#endif

TEST(LibraryLoad, RefusedNamesLoadNothingSetTheLastErrorAndAreLogged) {
    CProgramTrace trace;
    for (const wchar_t* psz : {static_cast<const wchar_t*>(nullptr), L"", L"\\lumplant.dll", L"\\\\?\\C:\\x.dll"}) {
        SetLastError(0);
        EXPECT_EQ(LumLoadLibrary(psz), nullptr);
        EXPECT_NE(GetLastError(), 0u);
    }
    EXPECT_NE(trace.Text().find(L"Refused:LoadLibrary(\\lumplant.dll)"), std::wstring::npos);
    EXPECT_NE(trace.Text().find(L"Refused:LoadLibrary((null))"), std::wstring::npos);
}

}  // namespace
