#include "foundation/tracelog.h"

#if LUM_BUILD_TRAY
#include <atomic>
#include <cstdio>
#include <memory>

#include "foundation/handles.h"
#include "foundation/logfolder.h"

namespace {
std::atomic<bool> g_fLineOn{false};
WCHAR g_szLinePath[MAX_PATH];   // set once at start, before the switch goes on

// Builds the path; false when it does not fit into MAX_PATH units.
bool BuildLinePath() noexcept {
    const CRefString strPath = LumLogFilePath(L"lumtrlog.LOG");
    if (strPath.GetLength() >= MAX_PATH) return false;
    wcscpy(g_szLinePath, strPath);
    return true;
}

struct CFileCloser {
    void operator()(FILE* f) const noexcept { fclose(f); }
};

// One line: "%04X;" with the process, "%5u:%02u.%03u; " with the tick count,
// then the body. The stream is opened in text mode for appending, so the run
// time turns the wide text into its multibyte form and "\n" into CR LF.
int WriteLine(const CRefString& strBody) noexcept {
    if (!g_fLineOn.load(std::memory_order_relaxed)) return 0;
    std::unique_ptr<FILE, CFileCloser> file(_wfopen(g_szLinePath, L"a+"));
    if (!file) return 0;
    const DWORD dwTick = GetTickCount();
    CRefString strLine;
    strLine.Format(L"%04X;%5u:%02u.%03u; %s", GetCurrentProcessId(), dwTick / 60000, (dwTick / 1000) % 60,
                   dwTick % 1000, strBody.GetString());
    fputws(strLine, file.get());
    return 1;
}
}  // namespace

void LineLogInit() noexcept {
    g_fLineOn.store(false);
    if (!BuildLinePath()) return;   // a path that does not fit keeps the log off
    CRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\NORVA\\LUM3", 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return;
    DWORD dwValue = 0;
    DWORD cb = sizeof(dwValue);
    // Only a 4-byte value counts; longer ones fail the query, shorter ones are ignored.
    if (RegQueryValueExW(key.Get(), L"LumTrLogOn", nullptr, nullptr, reinterpret_cast<BYTE*>(&dwValue), &cb) !=
            ERROR_SUCCESS ||
        cb != sizeof(dwValue))
        return;
    g_fLineOn.store(dwValue != 0);
}

bool LineLogIsOn() noexcept { return g_fLineOn.load(); }

void LineLogSetSwitch(bool fOn) noexcept {
    g_fLineOn.store(false);
    if (fOn && BuildLinePath()) g_fLineOn.store(true);
}

void LineLogStart() noexcept { LogLine(L"***** LOG START ******"); }
void LineLogEnd() noexcept { LogLine(L"***** LOG END ******"); }

int LogLine(LPCWSTR pszText) noexcept {
    if (!g_fLineOn.load(std::memory_order_relaxed) || !pszText) return 0;
    CRefString strBody;
    strBody.Format(L"%s\n", pszText);
    return WriteLine(strBody);
}

int LogLineStr(LPCWSTR pszCaption, LPCWSTR pszText) noexcept {
    if (!g_fLineOn.load(std::memory_order_relaxed) || !pszCaption || !pszText) return 0;
    CRefString strBody;
    strBody.Format(L"%s : %s\n", pszCaption, pszText);
    return WriteLine(strBody);
}

int LogLineInt(LPCWSTR pszCaption, int nValue) noexcept {
    if (!g_fLineOn.load(std::memory_order_relaxed) || !pszCaption) return 0;
    CRefString strBody;
    strBody.Format(L"%s : %d\n", pszCaption, nValue);
    return WriteLine(strBody);
}

#else
// lummon carries the line log's functions for the code it shares with
// lumtray, but its trace goes to the scope log: these never write.
void LineLogInit() noexcept {}
bool LineLogIsOn() noexcept { return false; }
void LineLogSetSwitch(bool) noexcept {}
void LineLogStart() noexcept {}
void LineLogEnd() noexcept {}
int LogLine(LPCWSTR) noexcept { return 0; }
int LogLineStr(LPCWSTR, LPCWSTR) noexcept { return 0; }
int LogLineInt(LPCWSTR, int) noexcept { return 0; }
#endif
