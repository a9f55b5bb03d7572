#include "foundation/sharedmap.h"

#include "foundation/tracelog.h"

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <utility>

namespace {

const HWND kTrayStarting = reinterpret_cast<HWND>(INT_PTR(-1));

// The view of a whole table. The mapping may have been created by another
// process; before anything is read, the view must be exactly as large as this
// build's table (rounded to pages): a table made by a build with the other
// record size (i386 against x86-64) would otherwise be searched past its end
// or misread record by record.
class CMapTableView {
public:
    explicit CMapTableView(HANDLE hMapping) noexcept {
        if (!hMapping) return;
        CMappedView view(MapViewOfFile(hMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
        if (!view) return;
        MEMORY_BASIC_INFORMATION mbi{};
        if (VirtualQuery(view.Get(), &mbi, sizeof mbi) != sizeof mbi) return;
        SYSTEM_INFO si{};
        GetSystemInfo(&si);
        const SIZE_T cbPage = si.dwPageSize ? si.dwPageSize : 4096;
        const SIZE_T cbExpected = (SIZE_T(kMapTableBytes) + cbPage - 1) / cbPage * cbPage;
        if (mbi.RegionSize != cbExpected) return;
        m_view = std::move(view);
    }
    bool IsValid() const noexcept { return m_view.IsValid(); }
    MAP_PRINTER_RECORD* Records() const noexcept { return static_cast<MAP_PRINTER_RECORD*>(m_view.Get()); }

private:
    CMappedView m_view;
};

size_t FieldOffset(int nKind) noexcept {
    switch (nKind) {
    case MAP_KIND_PREFERENCE: return offsetof(MAP_PRINTER_RECORD, hPreference);
    case MAP_KIND_TRAY: return offsetof(MAP_PRINTER_RECORD, hTray);
    default: return offsetof(MAP_PRINTER_RECORD, hStatus);
    }
}

// Handle fields sit at odd offsets in the packed record: copy bytes, never
// form a pointer to them.
HWND ReadField(const MAP_PRINTER_RECORD& rec, int nKind) noexcept {
    HWND h;
    std::memcpy(&h, reinterpret_cast<const BYTE*>(&rec) + FieldOffset(nKind), sizeof h);
    return h;
}
void WriteField(MAP_PRINTER_RECORD& rec, int nKind, HWND h) noexcept {
    std::memcpy(reinterpret_cast<BYTE*>(&rec) + FieldOffset(nKind), &h, sizeof h);
}

const wchar_t* PrinterOrPort(const wchar_t* pszPrinter, const wchar_t* pszPort) noexcept {
    if (pszPrinter && *pszPrinter) return pszPrinter;
    return pszPort ? pszPort : L"";
}

// A name a record can hold: not empty (that reads as a free record), not
// starting with the end mark (that would cut the table off for everyone), and
// at most 519 units.
bool IsStorableName(const wchar_t* pszName) noexcept {
    return pszName && pszName[0] != 0 && pszName[0] != kMapEndMark && wcsnlen(pszName, kMapNameMax + 1) <= kMapNameMax;
}

bool NameEquals(const MAP_PRINTER_RECORD& rec, const wchar_t* pszName) noexcept {
    // Another process wrote the record: its name is read within its 520 units.
    const int cchRec = int(wcsnlen(rec.szName, sizeof rec.szName / sizeof rec.szName[0]));
    const int cchName = int(wcslen(pszName));
    return CompareStringOrdinal(rec.szName, cchRec, pszName, cchName, TRUE) == CSTR_EQUAL;
}

// Index of the used record holding the name, -1 when none. The search stops at
// the end mark and never runs past the last record, even when another process
// has left no end mark.
int FindRecord(const MAP_PRINTER_RECORD* pRecs, const wchar_t* pszName) noexcept {
    for (int i = 0; i < kMapRecordCount; ++i) {
        const WCHAR w = pRecs[i].szName[0];
        if (w == kMapEndMark) return -1;
        if (w != 0 && NameEquals(pRecs[i], pszName)) return i;
    }
    return -1;
}

// Takes the first free record, or else the end-marked one when the record after
// it can carry the end mark. Returns its index, -1 when the table is full.
int AddRecord(MAP_PRINTER_RECORD* pRecs, const wchar_t* pszName) noexcept {
    for (int i = 0; i < kMapRecordCount; ++i) {
        const WCHAR w = pRecs[i].szName[0];
        if (w != 0 && w != kMapEndMark) continue;
        if (w == kMapEndMark) {
            if (i + 1 >= kMapRecordCount) return -1;   // the last record stays the end mark
            pRecs[i + 1].szName[0] = kMapEndMark;
        }
        MAP_PRINTER_RECORD& rec = pRecs[i];
        const size_t cch = wcslen(pszName);
        // The first unit is written last: until then the record still reads as
        // free (or end) to a process searching at the same time.
        std::memcpy(rec.szName + 1, pszName + 1, (cch - 1) * sizeof(WCHAR));
        rec.szName[cch] = 0;
        rec.wZero = 0;
        WriteField(rec, MAP_KIND_PREFERENCE, nullptr);
        WriteField(rec, MAP_KIND_STATUS, nullptr);
        WriteField(rec, MAP_KIND_TRAY, nullptr);
        rec.szName[0] = pszName[0];
        return i;
    }
    return -1;
}

}  // namespace

const wchar_t* MapWindowClass(int nKind) noexcept {
    switch (nKind) {
    case MAP_KIND_PREFERENCE:
    case MAP_KIND_STATUS:
    case MAP_KIND_DETAIL: return kMapDialogClass;
    case MAP_KIND_TRAY: return kTrayWindowClass;
    default: return nullptr;
    }
}

bool IsLiveMapWindow(HWND hWnd, int nKind) noexcept {
    const wchar_t* pszClass = MapWindowClass(nKind);
    if (!hWnd || hWnd == kTrayStarting || !pszClass || !IsWindow(hWnd)) return false;
    wchar_t szClass[64] = {};
    const int cch = GetClassNameW(hWnd, szClass, int(sizeof szClass / sizeof szClass[0]));
    if (cch <= 0 || CompareStringOrdinal(szClass, cch, pszClass, -1, TRUE) != CSTR_EQUAL) return false;
    DWORD dwPid = 0;
    if (!GetWindowThreadProcessId(hWnd, &dwPid) || !dwPid) return false;
    CKernelHandle hProcess(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwPid));
    return hProcess && WaitForSingleObject(hProcess.Get(), 0) == WAIT_TIMEOUT;
}

bool CreateMapTable(const wchar_t* pszMapName, CKernelHandle& hMapping) {
    hMapping.Reset();
    if (!pszMapName || !*pszMapName) return false;
    CKernelHandle h(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapTableBytes, pszMapName));
    if (!h) return false;
    const bool fCreated = GetLastError() != ERROR_ALREADY_EXISTS;
    CMapTableView view(h.Get());
    if (!view.IsValid()) return false;
    if (fCreated) view.Records()[0].szName[0] = kMapEndMark;
    hMapping = std::move(h);
    return true;
}

int CheckMapPrinter(HANDLE hMapping, const wchar_t* pszName, int nKind, HWND hOwn, HWND* phLive) {
    if (phLive) *phLive = nullptr;
#if LUM_BUILD_TRAY
    // The tray program registers only itself, and marks the field until its
    // window exists (SethWindow writes it then).
    nKind = MAP_KIND_TRAY;
    hOwn = kTrayStarting;
#endif
    LogLine(L"enter : CheckMapPrinter");
    if (nKind < MAP_KIND_PREFERENCE || nKind > MAP_KIND_TRAY) return MAP_ALREADY_OPEN;
    if (!IsStorableName(pszName)) return MAP_FAILED;
    CMapTableView view(hMapping);
    if (!view.IsValid()) return MAP_FAILED;
    MAP_PRINTER_RECORD* pRecs = view.Records();

    const int i = FindRecord(pRecs, pszName);
    if (i >= 0) {
        const HWND hField = ReadField(pRecs[i], nKind);
        if (IsLiveMapWindow(hField, nKind)) {
            if (phLive) *phLive = hField;
            LogLine(L"exit : CheckMapPrinter(1)");
            return MAP_ALREADY_OPEN;
        }
        WriteField(pRecs[i], nKind, hOwn);
        LogLine(hField ? L"exit : CheckMapPrinter(0)[2]" : L"exit : CheckMapPrinter(0)[1]");
        return MAP_REGISTERED;
    }
    const int iNew = AddRecord(pRecs, pszName);
    if (iNew < 0) return MAP_FAILED;
    WriteField(pRecs[iNew], nKind, hOwn);
    LogLine(L"exit : CheckMapPrinter(0)[3]");
    return MAP_REGISTERED;
}

int MultiExecuteCheck(const wchar_t* pszPrinter, const wchar_t* pszPort, int nKind, HWND hOwn, HWND* phLive,
                      CKernelHandle& hMapping) {
    hMapping.Reset();
    if (phLive) *phLive = nullptr;
    const wchar_t* pszName = PrinterOrPort(pszPrinter, pszPort);
    wchar_t szMapName[MAX_PATH] = {};
    if (GetMapFileName(pszPrinter, szMapName) <= 0) wcscpy(szMapName, kDefaultMapFileName);
    CKernelHandle h;
    // Without a table the window simply runs unregistered.
    if (!CreateMapTable(szMapName, h)) return MAP_REGISTERED;
    const int nResult = CheckMapPrinter(h.Get(), pszName, nKind, hOwn, phLive);
    if (nResult != MAP_FAILED) hMapping = std::move(h);
    LogLine(L"exit  : MultiExecuteCheck");
    return nResult;
}

int ClearMapPrinter(HANDLE hMapping, const wchar_t* pszPrinter, const wchar_t* pszPort, int nKind) {
#if LUM_BUILD_TRAY
    nKind = MAP_KIND_TRAY;
#endif
    if (nKind < MAP_KIND_PREFERENCE || nKind > MAP_KIND_TRAY) return -1;
    const wchar_t* pszName = PrinterOrPort(pszPrinter, pszPort);
    if (!IsStorableName(pszName)) return -1;
    CMapTableView view(hMapping);
    if (!view.IsValid()) return -1;
    MAP_PRINTER_RECORD* pRecs = view.Records();
    const int i = FindRecord(pRecs, pszName);
    if (i < 0) return -1;
    MAP_PRINTER_RECORD& rec = pRecs[i];
    bool fOthersEmpty = true;
    for (int k : {MAP_KIND_PREFERENCE, MAP_KIND_STATUS, MAP_KIND_TRAY}) {
        if (FieldOffset(k) != FieldOffset(nKind) && ReadField(rec, k)) fOthersEmpty = false;
    }
    if (fOthersEmpty) rec.szName[0] = 0;
    WriteField(rec, nKind, nullptr);
    return 0;
}

int SethWindow(const wchar_t* pszPrinter, const wchar_t* pszPort, HWND hWnd) {
    const wchar_t* pszName = PrinterOrPort(pszPrinter, pszPort);
    wchar_t szMapName[MAX_PATH] = {};
    if (GetMapFileName(pszPrinter, szMapName) <= 0) wcscpy(szMapName, kDefaultMapFileName);
    LogLine(L"enter : SethWindowSub");
    LogLineStr(L"MapFile", szMapName);
    LogLineStr(L"PrinterName", pszPrinter ? pszPrinter : L"");
    LogLineStr(L"PortName", pszPort ? pszPort : L"");
    LogLineInt(L"hWnd", int(reinterpret_cast<INT_PTR>(hWnd)));
    LogLineInt(L"Kind", MAP_KIND_TRAY);
    CKernelHandle h(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, szMapName));
    if (!h) return -1;
    CMapTableView view(h.Get());
    if (!view.IsValid()) return -1;
    if (!IsStorableName(pszName)) return -2;
    const int i = FindRecord(view.Records(), pszName);
    if (i < 0) return -2;
    WriteField(view.Records()[i], MAP_KIND_TRAY, hWnd);
    return 0;
}
