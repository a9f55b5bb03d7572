#include "foundation/tracelog.h"

#include <atomic>
#include <climits>

#include "foundation/handles.h"
#include "foundation/logfolder.h"

namespace {
std::atomic<bool> g_fTraceOn{false};
// One depth for the whole process: scopes of every thread indent together.
std::atomic<long> g_nDepth{0};

constexpr WCHAR kHexDigits[] = L"0123456789ABCDEF";
}  // namespace

void TraceLogReadSwitch() noexcept {
    DWORD dwValue = 0;
    CRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Norva\\LUM3", 0, KEY_READ, key.Put()) == ERROR_SUCCESS) {
        DWORD dwType = 0;
        DWORD cb = sizeof(dwValue);
        // Only a real DWORD switches the log on; anything else counts as zero.
        if (RegQueryValueExW(key.Get(), L"log", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb) !=
                ERROR_SUCCESS ||
            dwType != REG_DWORD || cb != sizeof(dwValue))
            dwValue = 0;
    }
    g_fTraceOn.store(dwValue != 0);
}

bool TraceLogIsOn() noexcept { return g_fTraceOn.load(std::memory_order_relaxed); }

void TraceLogSetSwitch(bool fOn) noexcept { g_fTraceOn.store(fOn); }

void TraceLogOverrideFolder(LPCWSTR pszFolder) noexcept { SetLumLogFolderOverride(pszFolder); }

CTraceLog::CTraceLog(LPCWSTR pszScope) noexcept {
    if (!TraceLogIsOn()) return;
    m_strPath = LumLogFilePath(L"LUM4.LOG");
    m_dwProcessId = GetCurrentProcessId();
    m_dwThreadId = GetCurrentThreadId();
    Append(L"\n");
    Append(L"---\n");
    if (pszScope) {
        CRefString strName(pszScope);
        strName += L"\n";
        Append(strName);
    }
    g_nDepth.fetch_add(1);
}

CTraceLog::~CTraceLog() {
    // Only a scope that raised the depth lowers it, even if the switch moved.
    if (!m_strPath.IsEmpty()) g_nDepth.fetch_sub(1);
}

void CTraceLog::Print(LPCWSTR pszFormat, ...) noexcept {
    if (m_strPath.IsEmpty()) return;
    CRefString strText;
    va_list args;
    va_start(args, pszFormat);
    strText.FormatArgs(pszFormat, args);
    va_end(args);
    Append(strText);
}

void CTraceLog::Dump(const void* pData, int cbData, LPCWSTR pszCaption) noexcept {
    if (m_strPath.IsEmpty() || !pData || cbData <= 0 || !pszCaption || !*pszCaption) return;
    CRefString strText(pszCaption);
    const int cchCaption = strText.GetLength();
    // Three units per byte (two digits and a blank or the final line feed).
    if (cbData > (INT_MAX - 64 - cchCaption) / 3) return;   // the record could not be held
    LPWSTR psz = strText.OpenBuffer(cchCaption + cbData * 3);
    if (!psz) return;
    const auto* pb = static_cast<const BYTE*>(pData);
    LPWSTR p = psz + cchCaption;
    for (int i = 0; i < cbData; ++i) {
        *p++ = kHexDigits[pb[i] >> 4];
        *p++ = kHexDigits[pb[i] & 0x0F];
        *p++ = i + 1 < cbData ? L' ' : L'\n';
    }
    *p = 0;
    strText.CloseBuffer();
    Append(strText);
}

// Opens, appends one record and closes again, so that a crash loses nothing
// and other processes can read the log at any time. A record that finds the
// file held by another writer is dropped.
void CTraceLog::Append(LPCWSTR pszText) noexcept {
    if (m_strPath.IsEmpty() || !pszText || !*pszText) return;
    CFileHandle file(CreateFileW(m_strPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    LARGE_INTEGER liSize = {};
    if (!GetFileSizeEx(file.Get(), &liSize)) return;
    DWORD cbWritten = 0;
    if (liSize.QuadPart == 0) {
        static const BYTE kByteOrderMark[2] = {0xFF, 0xFE};
        if (!WriteFile(file.Get(), kByteOrderMark, 2, &cbWritten, nullptr)) return;
    }
    LARGE_INTEGER liZero = {};
    if (!SetFilePointerEx(file.Get(), liZero, nullptr, FILE_END)) return;

    const DWORD dwTick = GetTickCount();
    CRefString strRecord;
    strRecord.Format(L"%04X;%04X;%5u:%02u.%03u; ", m_dwProcessId, m_dwThreadId, dwTick / 60000,
                     (dwTick / 1000) % 60, dwTick % 1000);
    long nDepth = g_nDepth.load();
    if (nDepth < 0) nDepth = 0;
    if (nDepth > 1000) nDepth = 1000;   // a runaway depth must not make records huge
    const int cchPrefix = strRecord.GetLength();
    LPWSTR psz = strRecord.OpenBuffer(cchPrefix + static_cast<int>(nDepth) * 2);
    if (!psz) return;
    for (long i = 0; i < nDepth * 2; ++i) psz[cchPrefix + i] = L' ';
    psz[cchPrefix + nDepth * 2] = 0;
    strRecord.CloseBuffer();
    strRecord += pszText;
    WriteFile(file.Get(), strRecord.GetString(), static_cast<DWORD>(strRecord.GetLength()) * sizeof(WCHAR),
              &cbWritten, nullptr);
}
