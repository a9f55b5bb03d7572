// Diagnostic traces. lummon writes a nested scope log (CTraceLog) to
// "<common app data>\NORVA\LUM3\LUM4.LOG"; lumtray writes a flat line log
// (LogLine...) to "...\NORVA\LUM3\lumtrlog.LOG". Both are off unless switched
// on in the current user's registry; while off every call returns at once.
#pragma once
#ifdef _WIN32
#include <windows.h>
#include "foundation/refstring.h"

class CTraceLog {
public:
    // Opens a scope: writes "\n", "---\n" and "<name>\n", then indents what
    // follows by two more blanks until the scope ends.
    explicit CTraceLog(LPCWSTR pszScope = nullptr) noexcept;
    ~CTraceLog();
    CTraceLog(const CTraceLog&) = delete;
    CTraceLog& operator=(const CTraceLog&) = delete;

    void Print(LPCWSTR pszFormat, ...) noexcept;
    // Caption followed by the bytes as "01 AB FF" and a line feed.
    void Dump(const void* pData, int cbData, LPCWSTR pszCaption) noexcept;

private:
    void Append(LPCWSTR pszText) noexcept;

    CRefString m_strPath;   // empty while tracing is off
    DWORD m_dwProcessId = 0;
    DWORD m_dwThreadId = 0;
};

// Scope-log switch: reads HKCU "Software\Norva\LUM3" value "log" (nonzero
// DWORD = on). lummon calls it once at load.
void TraceLogReadSwitch() noexcept;
bool TraceLogIsOn() noexcept;

// Line log (lumtray). LineLogInit builds the path and reads HKCU
// "SOFTWARE\NORVA\LUM3" value "LumTrLogOn"; LineLogStart / LineLogEnd write
// the lines that frame a run. In lummon's build these exist but never write.
void LineLogInit() noexcept;
bool LineLogIsOn() noexcept;
void LineLogStart() noexcept;
void LineLogEnd() noexcept;
int LogLine(LPCWSTR pszText) noexcept;
int LogLineStr(LPCWSTR pszCaption, LPCWSTR pszText) noexcept;
int LogLineInt(LPCWSTR pszCaption, int nValue) noexcept;

// Test seams. A non-null folder replaces "<common app data>\NORVA\LUM3" for
// both logs (nullptr restores it); the switches can be forced directly.
void TraceLogOverrideFolder(LPCWSTR pszFolder) noexcept;
void TraceLogSetSwitch(bool fOn) noexcept;
void LineLogSetSwitch(bool fOn) noexcept;
#endif
