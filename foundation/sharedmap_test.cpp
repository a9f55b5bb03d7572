// The shared window-registration table, in one process (private table names)
// and across two processes (the real table name). Built against both variants:
// the tray variant always registers kind 3 and writes -1 until SethWindow.
#include "foundation/sharedmap.h"

#include "foundation/tracelog.h"
#include "tests/waitbudget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The tray program's starting mark: the -1 handle the tray variant of CheckMapPrinter writes until
// SethWindow stores the real window.
const HWND kStarting = reinterpret_cast<HWND>(INT_PTR(-1));

#if LUM_BUILD_TRAY
constexpr int kKind = MAP_KIND_TRAY;   // what the tray variant registers whatever it is asked
// A kind whose field differs from kKind's, so tests can occupy a second field of the same record.
constexpr int kOtherKind = MAP_KIND_STATUS;
#else
constexpr int kKind = MAP_KIND_STATUS;
constexpr int kOtherKind = MAP_KIND_TRAY;
#endif

// What a registration leaves in the field for the window hOwn.
HWND Registered(HWND hOwn) {
#if LUM_BUILD_TRAY
    (void)hOwn;
    // The tray variant ignores the window it is given and writes the starting mark.
    return kStarting;
#else
    return hOwn;
#endif
}

// The tray program's class, registered here as the tray program does.
const wchar_t* TestWindowClass(int nKind) {
    // Only the tray class needs registering here; the dialog class and "STATIC" are system classes
    // that exist in every process.
    if (nKind == MAP_KIND_TRAY) {
        // A function-local static: the class is registered once per process, on first use.
        static const ATOM s_atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kTrayWindowClass;
            return RegisterClassW(&wc);
        }();
        (void)s_atom;
    }
    // Kinds MapWindowClass knows nothing of get "STATIC", a class that no slot accepts as live.
    return MapWindowClass(nKind) ? MapWindowClass(nKind) : L"STATIC";
}

// A message-only window of the class a registrant of the kind has (by default
// the kind this variant registers), or of any other class.
class CWindow {
public:
    // Defaulting to kKind makes a plain CWindow pass IsLiveMapWindow for the kind this variant
    // registers.
    explicit CWindow(int nKind = kKind) : CWindow(TestWindowClass(nKind)) {}
    // HWND_MESSAGE makes a message-only window: nothing appears on screen, yet the handle is real,
    // has its class and belongs to this process.
    explicit CWindow(const wchar_t* pszClass)
        : m_h(CreateWindowExW(0, pszClass, L"maptest", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~CWindow() { Destroy(); }
    HWND Get() const { return m_h; }
    // m_h stays stored after destruction, so a test can keep the dead handle and check that it no
    // longer counts as live.
    void Destroy() {
        if (m_h) DestroyWindow(m_h);
    }

private:
    HWND m_h;
};

// The process id and a running count keep table names apart across parallel test processes and
// successive tests, e.g. "LumMapTest_t_1234_1".
std::wstring UniqueName(const wchar_t* pszWhat) {
    static int s_n = 0;
    return std::wstring(L"LumMapTest_") + pszWhat + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(++s_n);
}

// A private table and a view of it for inspection.
class CMapTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh table per test, created here, so record 0 starts as the end mark.
        ASSERT_TRUE(CreateMapTable(UniqueName(L"t").c_str(), m_hMap));
        // A second, full-access view lets tests read records and plant fields directly, as another
        // process would.
        m_view.Reset(MapViewOfFile(m_hMap.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
        ASSERT_TRUE(m_view.IsValid());
    }
    MAP_PRINTER_RECORD& Rec(int i) { return static_cast<MAP_PRINTER_RECORD*>(m_view.Get())[i]; }
    // Copies bytes because the handle fields sit at unaligned offsets in the packed record; like
    // FieldOffset in sharedmap.cpp, kinds 1 and 2 and any other kind share the status field.
    HWND Field(int i, int nKind) {
        HWND h;
        const size_t off = nKind == MAP_KIND_PREFERENCE ? offsetof(MAP_PRINTER_RECORD, hPreference)
                           : nKind == MAP_KIND_TRAY     ? offsetof(MAP_PRINTER_RECORD, hTray)
                                                        : offsetof(MAP_PRINTER_RECORD, hStatus);
        std::memcpy(&h, reinterpret_cast<BYTE*>(&Rec(i)) + off, sizeof h);
        return h;
    }
    void SetField(int i, int nKind, HWND h) {
        const size_t off = nKind == MAP_KIND_PREFERENCE ? offsetof(MAP_PRINTER_RECORD, hPreference)
                           : nKind == MAP_KIND_TRAY     ? offsetof(MAP_PRINTER_RECORD, hTray)
                                                        : offsetof(MAP_PRINTER_RECORD, hStatus);
        std::memcpy(reinterpret_cast<BYTE*>(&Rec(i)) + off, &h, sizeof h);
    }
    int Check(const wchar_t* pszName, HWND hOwn, HWND* phLive = nullptr) {
        HWND hDummy;
        // hDummy keeps the out-argument non-null when the caller does not ask for the live window.
        return CheckMapPrinter(m_hMap.Get(), pszName, kKind, hOwn, phLive ? phLive : &hDummy);
    }

    CKernelHandle m_hMap;
    CMappedView m_view;
};

TEST_F(CMapTableTest, FirstRegistrationWritesRecordAndMovesEndMark) {
    EXPECT_EQ(Rec(0).szName[0], kMapEndMark);   // the creator's mark
    CWindow w;
    EXPECT_EQ(Check(L"Printer A", w.Get()), MAP_REGISTERED);
    EXPECT_STREQ(Rec(0).szName, L"Printer A");
    EXPECT_EQ(Field(0, kKind), Registered(w.Get()));
    EXPECT_EQ(Field(0, kOtherKind), nullptr);
    // Taking the end-marked record moves the mark to record 1.
    EXPECT_EQ(Rec(1).szName[0], kMapEndMark);
}

TEST_F(CMapTableTest, LiveWindowIsReportedAndGoneWindowTakenOver) {
    CWindow first, second;
    ASSERT_EQ(Check(L"Printer A", first.Get()), MAP_REGISTERED);
    // The tray variant left -1; storing the real window makes the record hold a live window in
    // both variants.
    SetField(0, kKind, first.Get());   // as SethWindow leaves it in the tray program
    HWND hLive = nullptr;
    EXPECT_EQ(Check(L"printer a", second.Get(), &hLive), MAP_ALREADY_OPEN) << "names compare without case";
    EXPECT_EQ(hLive, first.Get());
    // The field now holds a dead handle, which the next registration overwrites in place.
    first.Destroy();
    EXPECT_EQ(Check(L"Printer A", second.Get(), &hLive), MAP_REGISTERED);
    EXPECT_EQ(hLive, nullptr);
    EXPECT_EQ(Field(0, kKind), Registered(second.Get()));
    EXPECT_EQ(Rec(1).szName[0], kMapEndMark) << "no second record for the same printer";
}

TEST_F(CMapTableTest, ForeignWindowInTheSlotIsTakenOverAndNeverReturned) {
    // A handle left by an instance that crashed, now used by an unrelated
    // window: it must not be handed out to receive our messages.
    CWindow own;
    ASSERT_EQ(Check(L"Printer A", own.Get()), MAP_REGISTERED);
    // Each class is wrong for kKind: two system classes and the class of the other family of
    // kinds.
    for (const wchar_t* pszClass : {L"STATIC", L"BUTTON", kKind == MAP_KIND_TRAY ? kMapDialogClass : kTrayWindowClass}) {
        // The tray class must be registered before a window of it can be created.
        TestWindowClass(MAP_KIND_TRAY);   // makes the tray class exist in this process
        CWindow foreign(pszClass);
        ASSERT_NE(foreign.Get(), nullptr) << static_cast<const void*>(pszClass);
        SetField(0, kKind, foreign.Get());
        // hLive starts non-null to show that CheckMapPrinter clears it.
        HWND hLive = reinterpret_cast<HWND>(INT_PTR(1));
        EXPECT_EQ(Check(L"Printer A", own.Get(), &hLive), MAP_REGISTERED);
        EXPECT_EQ(hLive, nullptr);
        EXPECT_EQ(Field(0, kKind), Registered(own.Get())) << "the slot is taken over";
    }
}

struct CLiveCase {
    int nWindowKind;   // class of the window: that of this kind, -1 = "STATIC"
    int nSlotKind;
    bool fLive;
};

TEST(MapLiveWindow, OnlyTheKindsOwnClassCounts) {
    const CLiveCase cases[] = {
        {MAP_KIND_PREFERENCE, MAP_KIND_PREFERENCE, true}, {MAP_KIND_STATUS, MAP_KIND_STATUS, true},
        {MAP_KIND_DETAIL, MAP_KIND_DETAIL, true},         {MAP_KIND_TRAY, MAP_KIND_TRAY, true},
        {MAP_KIND_STATUS, MAP_KIND_PREFERENCE, true},      // every dialog is of the one dialog class
        {MAP_KIND_TRAY, MAP_KIND_STATUS, false},          {MAP_KIND_STATUS, MAP_KIND_TRAY, false},
        {-1, MAP_KIND_PREFERENCE, false},                 {-1, MAP_KIND_STATUS, false},
        {-1, MAP_KIND_TRAY, false},                       {MAP_KIND_STATUS, 4, false},
    };
    for (const CLiveCase& c : cases) {
        CWindow w(c.nWindowKind < 0 ? L"STATIC" : TestWindowClass(c.nWindowKind));
        ASSERT_NE(w.Get(), nullptr);
        EXPECT_EQ(IsLiveMapWindow(w.Get(), c.nSlotKind), c.fLive) << c.nWindowKind << " in " << c.nSlotKind;
        const HWND hGone = w.Get();
        w.Destroy();
        // After destruction IsWindow fails, so no case stays live.
        EXPECT_FALSE(IsLiveMapWindow(hGone, c.nSlotKind)) << "destroyed " << c.nWindowKind;
    }
    EXPECT_FALSE(IsLiveMapWindow(nullptr, MAP_KIND_STATUS));
    // -1 is the starting mark, never a window.
    EXPECT_FALSE(IsLiveMapWindow(reinterpret_cast<HWND>(INT_PTR(-1)), MAP_KIND_TRAY));
    EXPECT_STREQ(MapWindowClass(MAP_KIND_TRAY), L"TrayIconWClass");
    EXPECT_STREQ(MapWindowClass(MAP_KIND_PREFERENCE), L"#32770");
    EXPECT_EQ(MapWindowClass(-1), nullptr);
}

TEST_F(CMapTableTest, StartingTrayMarkIsNoLiveWindow) {
    CWindow w;
    ASSERT_EQ(Check(L"Printer A", w.Get()), MAP_REGISTERED);
    SetField(0, MAP_KIND_TRAY, kStarting);
    HWND hLive = nullptr;
    // Called with MAP_KIND_TRAY directly; the tray variant forces that kind anyway.
    EXPECT_EQ(CheckMapPrinter(m_hMap.Get(), L"Printer A", MAP_KIND_TRAY, w.Get(), &hLive), MAP_REGISTERED);
    EXPECT_EQ(hLive, nullptr);
}

TEST_F(CMapTableTest, ClearingFreesRecordOnlyWhenLastFieldGoesAndNextPrinterReusesIt) {
    CWindow w, other;
    ASSERT_EQ(Check(L"Printer A", w.Get()), MAP_REGISTERED);
    ASSERT_EQ(Check(L"Printer B", w.Get()), MAP_REGISTERED);
    // Record 0 gets a second field in use, as if another kind of window of Printer A were open.
    SetField(0, kOtherKind, other.Get());   // another kind of window of the same printer
    // Clearing frees a record only when its other two fields are empty; kOtherKind is still set
    // here, so the name stays.
    EXPECT_EQ(ClearMapPrinter(m_hMap.Get(), L"Printer A", L"", kKind), 0);
    EXPECT_EQ(Field(0, kKind), nullptr);
    EXPECT_STREQ(Rec(0).szName, L"Printer A") << "still in use by the other kind";
    // Set directly, so no ClearMapPrinter runs for it and the record is not freed yet.
    SetField(0, kOtherKind, nullptr);   // the other window clears its field (no free: it was not the last)
    EXPECT_EQ(Check(L"Printer A", w.Get()), MAP_REGISTERED);
    // Now the cleared field is the only one, so the record is freed by zeroing its first name
    // unit.
    EXPECT_EQ(ClearMapPrinter(m_hMap.Get(), L"Printer A", L"", kKind), 0);
    EXPECT_EQ(Rec(0).szName[0], 0) << "freed with its last field";
    EXPECT_EQ(ClearMapPrinter(m_hMap.Get(), L"Printer A", L"", kKind), -1) << "a freed record is not found";
    // AddRecord takes the first free record, 0, before reaching the end mark at 2.
    EXPECT_EQ(Check(L"Printer C", w.Get()), MAP_REGISTERED);
    EXPECT_STREQ(Rec(0).szName, L"Printer C") << "the free record is reused";
    EXPECT_STREQ(Rec(1).szName, L"Printer B");
    EXPECT_EQ(Rec(2).szName[0], kMapEndMark) << "reuse does not move the end mark";
}

TEST_F(CMapTableTest, PortNameStandsInForAnEmptyPrinterName) {
    CWindow w;
    ASSERT_EQ(Check(L"NET_PORT_1", w.Get()), MAP_REGISTERED);
    // An empty printer name falls back to the port, matched without case.
    EXPECT_EQ(ClearMapPrinter(m_hMap.Get(), L"", L"net_port_1", kKind), 0);
    EXPECT_EQ(Rec(0).szName[0], 0);
    // Two nulls give the empty name, which is refused with -1.
    EXPECT_EQ(ClearMapPrinter(m_hMap.Get(), nullptr, nullptr, kKind), -1);
}

TEST_F(CMapTableTest, TableHolds499NamesAndThe500thFails) {
    CWindow w;
    // 499 names fill records 0 to 498; each addition moves the mark on, ending in the last record.
    for (int i = 0; i < kMapRecordCount - 1; ++i)
        ASSERT_EQ(Check((L"P" + std::to_wstring(i)).c_str(), w.Get()), MAP_REGISTERED) << i;
    EXPECT_EQ(Rec(kMapRecordCount - 1).szName[0], kMapEndMark);
    // The last record must keep the end mark, so the 500th name fails.
    EXPECT_EQ(Check(L"P500", w.Get()), MAP_FAILED);
    // P498 is still found; its window is live, so the answer is MAP_ALREADY_OPEN, not MAP_FAILED.
    EXPECT_NE(Check(L"P498", w.Get()), MAP_FAILED) << "known names are still found";
    // A freed record makes room again.
    SetField(7, MAP_KIND_PREFERENCE, nullptr);
    // With every field of record 7 emptied, clearing P7 frees it.
    SetField(7, MAP_KIND_STATUS, nullptr);
    SetField(7, MAP_KIND_TRAY, nullptr);
    ASSERT_EQ(ClearMapPrinter(m_hMap.Get(), L"P7", nullptr, kKind), 0);
    // P500 takes record 7, the first free one.
    EXPECT_EQ(Check(L"P500", w.Get()), MAP_REGISTERED);
    EXPECT_STREQ(Rec(7).szName, L"P500");
}

TEST_F(CMapTableTest, DamagedTableIsSearchedWithinItsRecords) {
    // Every record in use, no end mark, no terminator anywhere: another
    // process's garbage must neither be read past nor grow the table.
    for (int i = 0; i < kMapRecordCount; ++i) {
        auto& r = Rec(i);
        for (auto& c : r.szName) c = L'A';
        r.wZero = L'A';
    }
    CWindow w;
    // With no free record and no end mark, the search stops after the 500th record and AddRecord
    // finds no place.
    EXPECT_EQ(Check(L"New", w.Get()), MAP_FAILED);
    // NameEquals reads each unterminated name only within its 520 units, so nothing past the
    // records is read.
    EXPECT_EQ(ClearMapPrinter(m_hMap.Get(), L"New", L"", kKind), -1);
}

TEST_F(CMapTableTest, NamesARecordCannotHoldAreRefused) {
    CWindow w;
    EXPECT_EQ(Check(L"", w.Get()), MAP_FAILED) << "would read as a free record";
    EXPECT_EQ(Check(L"\u00FFprinter", w.Get()), MAP_FAILED) << "would read as the end mark";
    // 520 units exceed kMapNameMax.
    EXPECT_EQ(Check(std::wstring(kMapNameMax + 1, L'x').c_str(), w.Get()), MAP_FAILED);
    EXPECT_EQ(Rec(0).szName[0], kMapEndMark) << "nothing was written";
    const std::wstring sLongest(kMapNameMax, L'x');
    // 519 units fit, with the zero in the 520th.
    EXPECT_EQ(Check(sLongest.c_str(), w.Get()), MAP_REGISTERED);
    EXPECT_EQ(std::wstring(Rec(0).szName), sLongest);
}

#if !LUM_BUILD_TRAY
TEST_F(CMapTableTest, SecondRegistrationOfALiveWindowReturnsIt) {
    CWindow first, second;
    // Outside the tray variant the kind and window passed are stored as given.
    ASSERT_EQ(CheckMapPrinter(m_hMap.Get(), L"Printer A", MAP_KIND_PREFERENCE, first.Get(), nullptr), 0);
    HWND hLive = nullptr;
    EXPECT_EQ(CheckMapPrinter(m_hMap.Get(), L"Printer A", MAP_KIND_PREFERENCE, second.Get(), &hLive), 1);
    EXPECT_EQ(hLive, first.Get());
    // Kinds 1 and 2 share the status field; other kinds are refused as open.
    ASSERT_EQ(CheckMapPrinter(m_hMap.Get(), L"Printer A", MAP_KIND_STATUS, first.Get(), nullptr), 0);
    // Kind 2 reads the status field that the kind 1 registration filled, so first's window is
    // reported.
    EXPECT_EQ(CheckMapPrinter(m_hMap.Get(), L"Printer A", MAP_KIND_DETAIL, second.Get(), &hLive), 1);
    EXPECT_EQ(hLive, first.Get());
    // Kind 4 is outside 0 to 3: MAP_ALREADY_OPEN comes back at once, with no live window.
    EXPECT_EQ(CheckMapPrinter(m_hMap.Get(), L"Printer A", 4, second.Get(), &hLive), 1);
    EXPECT_EQ(hLive, nullptr);
}
#endif

#if LUM_BUILD_TRAY
TEST_F(CMapTableTest, TrayLineLogShowsHowEachRegistrationEnded) {
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring sFolder = std::wstring(szTemp) + UniqueName(L"log");
    CreateDirectoryW(sFolder.c_str(), nullptr);
    // The trace log goes to a fresh temp folder, and line logging is on only for the three calls.
    TraceLogOverrideFolder(sFolder.c_str());
    LineLogSetSwitch(true);
    CWindow w, gone;
    Check(L"Printer A", w.Get());   // new record
    // The field holds -1, which is not live but non-null, so the takeover is logged as [2].
    Check(L"Printer A", w.Get());   // over the starting mark
    SetField(0, MAP_KIND_TRAY, w.Get());
    Check(L"Printer A", w.Get());   // live window
    LineLogSetSwitch(false);
    TraceLogOverrideFolder(nullptr);
    const std::wstring sLog = sFolder + L"\\lumtrlog.LOG";
    std::string sText;
    if (FILE* f = _wfopen(sLog.c_str(), L"rb")) {
        char buf[4096];
        // Only the first 4096 bytes are read, enough for the few lines written.
        sText.assign(buf, fread(buf, 1, sizeof buf, f));
        fclose(f);
    }
    DeleteFileW(sLog.c_str());
    RemoveDirectoryW(sFolder.c_str());
    const size_t n1 = sText.find("enter : CheckMapPrinter");
    // The markers must appear in call order: new record [3], taken-over mark [2], live window (1).
    const size_t n2 = sText.find("exit : CheckMapPrinter(0)[3]");
    const size_t n3 = sText.find("exit : CheckMapPrinter(0)[2]");
    const size_t n4 = sText.find("exit : CheckMapPrinter(1)");
    EXPECT_TRUE(n1 != std::string::npos && n2 != std::string::npos && n3 != std::string::npos &&
                n4 != std::string::npos && n1 < n2 && n2 < n3 && n3 < n4)
        << sText;
}
#endif

TEST(MapTable, TableOfTheOtherRecordSizeIsRefused) {
    // What a build of the other architecture creates under the same name.
    const DWORD cbOther = sizeof(void*) == 8 ? 500 * 1054 : 500 * 1066;
    const std::wstring sName = UniqueName(L"other");
    CKernelHandle hOther(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, cbOther, sName.c_str()));
    ASSERT_TRUE(hOther.IsValid());
    CKernelHandle hMap;
    // CMapTableView rejects the region size; CreateMapTable returns false and leaves the handle
    // null.
    EXPECT_FALSE(CreateMapTable(sName.c_str(), hMap));
    EXPECT_FALSE(hMap.IsValid());
    CWindow w;
    // The same size check refuses the table in CheckMapPrinter and ClearMapPrinter.
    EXPECT_EQ(CheckMapPrinter(hOther.Get(), L"Printer A", kKind, w.Get(), nullptr), MAP_FAILED);
    EXPECT_EQ(ClearMapPrinter(hOther.Get(), L"Printer A", L"", kKind), -1);
}

TEST(MapTable, SecondOpenSharesTheTableAndKeepsItsRecords) {
    const std::wstring sName = UniqueName(L"share");
    CKernelHandle h1, h2;
    ASSERT_TRUE(CreateMapTable(sName.c_str(), h1));
    CWindow w;
    ASSERT_EQ(CheckMapPrinter(h1.Get(), L"Printer A", kKind, w.Get(), nullptr), MAP_REGISTERED);
    ASSERT_TRUE(CreateMapTable(sName.c_str(), h2));   // opening must not reset the end mark
    // A read-only view through the second handle sees the first handle's record, since both name
    // the same mapping.
    CMappedView view(MapViewOfFile(h2.Get(), FILE_MAP_READ, 0, 0, 0));
    const auto* pRecs = static_cast<const MAP_PRINTER_RECORD*>(view.Get());
    EXPECT_STREQ(pRecs[0].szName, L"Printer A");
    EXPECT_EQ(pRecs[1].szName[0], kMapEndMark);
}

TEST(MapTable, DefaultNameForPrintersWithoutDriverValue) {
    wchar_t sz[MAX_PATH];
    // No printer has this name, so no driver value exists and the default name and its length come
    // back.
    EXPECT_EQ(GetMapFileName(L"No such printer 4711", sz), int(wcslen(kDefaultMapFileName)));
    EXPECT_STREQ(sz, kDefaultMapFileName);
    EXPECT_EQ(GetDriverMapFileName(L"No such printer 4711", sz), 0);
    EXPECT_EQ(GetMapFileName(nullptr, sz), int(wcslen(kDefaultMapFileName)));
}

// The helper program registers a window for a printer in the real table and
// waits for orders through named events.
class CChild {
public:
    // Four manual-reset events named after a unique tag, through which the helper and the test
    // signal each other.
    CChild(const std::wstring& sPrinter) : m_sTag(UniqueName(L"child")) {
        m_hReady.Reset(CreateEventW(nullptr, TRUE, FALSE, (m_sTag + L"_ready").c_str()));
        m_hDestroy.Reset(CreateEventW(nullptr, TRUE, FALSE, (m_sTag + L"_destroy").c_str()));
        m_hDestroyed.Reset(CreateEventW(nullptr, TRUE, FALSE, (m_sTag + L"_destroyed").c_str()));
        m_hQuit.Reset(CreateEventW(nullptr, TRUE, FALSE, (m_sTag + L"_quit").c_str()));
        wchar_t szExe[MAX_PATH];
        GetModuleFileNameW(nullptr, szExe, MAX_PATH);
        std::wstring sExe(szExe);
        // The helper program sits beside the test program; LUM_MAPCHILD gives its file name.
        sExe = sExe.substr(0, sExe.rfind(L'\\') + 1) + LUM_MAPCHILD;
        std::wstring sCmd = L"\"" + sExe + L"\" " + m_sTag + L" \"" + sPrinter + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(sExe.c_str(), sCmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            m_hProcess.Reset(pi.hProcess);
            CloseHandle(pi.hThread);
            m_dwPid = pi.dwProcessId;
        } else {
            // Kept for State, which reports it when a wait fails.
            m_dwStartError = GetLastError();
        }
    }
    // Asks the helper to quit, and terminates it when it has not ended within QuickMs.
    ~CChild() {
        if (!m_hProcess) return;
        SetEvent(m_hQuit.Get());
        if (WaitForSingleObject(m_hProcess.Get(), lumtest::QuickMs()) != WAIT_OBJECT_0)
            TerminateProcess(m_hProcess.Get(), 1);
    }
    // Started, registered and ready: a program up.
    bool WaitReady() { return Wait(m_hReady.Get(), lumtest::WindowMs()); }
    bool DestroyWindowAndWait() { return SetEvent(m_hDestroy.Get()) && Wait(m_hDestroyed.Get(), lumtest::QuickMs()); }
    DWORD Pid() const { return m_dwPid; }
    // Why a wait failed: the helper did not start, or the step it stopped at
    // (its exit code, see mapchild.cpp), or that it is still running.
    std::string State() const {
        if (!m_hProcess) return "the helper did not start (error " + std::to_string(m_dwStartError) + ")";
        DWORD dwCode = 0;
        if (!GetExitCodeProcess(m_hProcess.Get(), &dwCode) || dwCode == STILL_ACTIVE) return "the helper still runs";
        return "the helper ended with code " + std::to_string(dwCode);
    }

private:
    // Until the helper signals the event (true), ends, or the budget is spent.
    bool Wait(HANDLE hEvent, lumtest::Ms nBudgetMs) {
        HANDLE h[2] = {hEvent, m_hProcess.Get()};
        // True only when the event wins: a helper that ends first gives WAIT_OBJECT_0 + 1, and no
        // process at all gives false at once.
        return m_hProcess && WaitForMultipleObjects(2, h, FALSE, nBudgetMs) == WAIT_OBJECT_0;
    }
    std::wstring m_sTag;
    CKernelHandle m_hReady, m_hDestroy, m_hDestroyed, m_hQuit, m_hProcess;
    DWORD m_dwPid = 0;
    DWORD m_dwStartError = 0;
};

int Register(const wchar_t* pszPrinter, HWND hOwn, HWND* phLive, CKernelHandle& hMap) {
#if LUM_BUILD_TRAY
    // The tray program's own sequence: open the table, mark, then store the window.
    wchar_t szMap[MAX_PATH];
    // The result is not checked; GetMapFileName fills the default name when the printer has no
    // driver value.
    GetMapFileName(pszPrinter, szMap);
    if (!CreateMapTable(szMap, hMap)) return -1;
    const int n = CheckMapPrinter(hMap.Get(), pszPrinter, MAP_KIND_TRAY, hOwn, phLive);
    // -2 when SethWindow finds no record, a value outside the MAP_ results.
    if (n == MAP_REGISTERED && SethWindow(pszPrinter, L"", hOwn) != 0) return -2;
    return n;
#else
    // With an empty port the printer name is the record name.
    return MultiExecuteCheck(pszPrinter, L"", MAP_KIND_STATUS, hOwn, phLive, hMap);
#endif
}

TEST(MapTwoProcesses, SecondInstanceFindsFirstAndTakesOverWhenItsWindowGoes) {
    const std::wstring sPrinter = UniqueName(L"prn");
    // The helper registers sPrinter in the real table, then signals ready.
    CChild child(sPrinter);
    ASSERT_TRUE(child.WaitReady()) << child.State();

    CWindow own;
    CKernelHandle hMap;
    HWND hLive = nullptr;
    // As a second instance in another process, this one gets the helper's live window.
    ASSERT_EQ(Register(sPrinter.c_str(), own.Get(), &hLive, hMap), MAP_ALREADY_OPEN);
    ASSERT_NE(hLive, nullptr);
    DWORD dwOwner = 0;
    GetWindowThreadProcessId(hLive, &dwOwner);
    EXPECT_EQ(dwOwner, child.Pid()) << "the live window is the first instance's";

    // Once the helper's window is gone, its field holds a dead handle.
    ASSERT_TRUE(child.DestroyWindowAndWait()) << child.State();
    hMap.Reset();
    // The dead handle is taken over.
    EXPECT_EQ(Register(sPrinter.c_str(), own.Get(), &hLive, hMap), MAP_REGISTERED);
    EXPECT_EQ(hLive, nullptr);
    EXPECT_TRUE(hMap.IsValid());

    // Cleared and registered again by this process.
    EXPECT_EQ(ClearMapPrinter(hMap.Get(), sPrinter.c_str(), L"", kKind), 0);
    CKernelHandle hMap2;
    // A new registration after clearing finds the record again or makes a new one.
    EXPECT_EQ(Register(sPrinter.c_str(), own.Get(), &hLive, hMap2), MAP_REGISTERED);
    EXPECT_EQ(ClearMapPrinter(hMap2.Get(), sPrinter.c_str(), L"", kKind), 0);
    // hMap and hMap2 keep the named mapping open, so SethWindow finds the table and answers -2 (no
    // record) rather than -1 (no table).
    EXPECT_EQ(SethWindow(sPrinter.c_str(), L"", own.Get()), -2) << "no record once cleared";
}

}  // namespace
