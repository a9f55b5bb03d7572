// The tray program's line log as the tests read it, and how long a start of
// the program may take. Test and demo code only.
//
// Process ids come round again within a run, and the log is kept across
// runs: a program's lines are read from where its start was found (the log's
// size just before the start, or the offset of its "CommandLine" line), never
// by its id alone. Shared by the tray suites (built on lumtray's foundation)
// and the window-export suite (built on lummon's), so it lives here inline
// rather than in a library of either.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/logfolder.h"
#include "tests/waitbudget.h"
#include "trayapp/traytext.h"

// Switches the log on for the tray programs started from now on.
inline void EnableTrayLineLog() {
    // The installer makes the log folder; the program itself never does.
    const CRefString sPath = LumLogFilePath(L"lumtrlog.LOG");
    std::wstring sDir(sPath.GetString());
    sDir.resize(sDir.rfind(L'\\'));
    for (size_t at = sDir.find(L'\\', 3); at != std::wstring::npos; at = sDir.find(L'\\', at + 1))
        CreateDirectoryW(sDir.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(sDir.c_str(), nullptr);
    const DWORD dwOn = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, L"SOFTWARE\\NORVA\\LUM3", L"LumTrLogOn", REG_DWORD, &dwOn, sizeof dwOn);
}

// The log's size in bytes; 0 while there is none.
inline unsigned long long TrayLogSize() {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(LumLogFilePath(L"lumtrlog.LOG"), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The log's text from the byte offset on.
inline std::string TrayLogText(unsigned long long nFrom) {
    std::ifstream f(std::filesystem::path(LumLogFilePath(L"lumtrlog.LOG").GetString()), std::ios::binary);
    if (!f || !f.seekg(static_cast<std::streamoff>(nFrom))) return {};
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// One line of the log: "<process, hex>;<ticks>; <body>" and its line end.
struct CTrayLogLine {
    DWORD dwProcessId = 0;
    unsigned long long nAt = 0;   // where the line begins in the log (bytes)
    std::string sLine;            // the whole line, its end included
    std::string sBody;            // what the program wrote, without the line end
};

// Takes one line apart; false for a line not of the log's form.
inline bool ParseTrayLogLine(const std::string& sLine, CTrayLogLine& out) {
    const size_t pid = sLine.find(';');
    // The ticks field is padded with blanks: the body follows the second ";".
    const size_t body = pid == std::string::npos ? pid : sLine.find("; ", pid + 1);
    if (body == std::string::npos) return false;
    out.dwProcessId = DWORD(std::strtoul(sLine.substr(0, pid).c_str(), nullptr, 16));
    out.sLine = sLine;
    out.sBody = sLine.substr(body + 2);
    while (!out.sBody.empty() && (out.sBody.back() == '\n' || out.sBody.back() == '\r')) out.sBody.pop_back();
    return true;
}

// The whole lines of a text of the log (each with its end); nBase is where
// the text began in the log (bytes). A line without its end is still being
// written: it is left out, so that no one reads half a value.
inline std::vector<CTrayLogLine> SplitTrayLog(const std::string& sText, unsigned long long nBase = 0) {
    std::vector<CTrayLogLine> out;
    for (size_t at = 0; at < sText.size();) {
        size_t end = sText.find('\n', at);
        if (end == std::string::npos) break;
        ++end;
        CTrayLogLine line;
        if (ParseTrayLogLine(sText.substr(at, end - at), line)) {
            line.nAt = nBase + at;
            out.push_back(std::move(line));
        }
        at = end;
    }
    return out;
}

// The log's lines from the byte offset on (which must be a line's start).
inline std::vector<CTrayLogLine> TrayLogLines(unsigned long long nFrom) {
    return SplitTrayLog(TrayLogText(nFrom), nFrom);
}

// The lines one process wrote at or after the byte offset.
inline std::string TrayLogOf(DWORD dwProcessId, unsigned long long nFrom) {
    std::string sOut;
    for (const CTrayLogLine& line : TrayLogLines(nFrom))
        if (line.dwProcessId == dwProcessId) sOut += line.sLine;
    return sOut;
}

// The values of the lines "<caption> : <value>" among the lines, in order.
// A program writes each of its settings once: a second value is another
// program's line.
inline std::vector<std::string> TrayLogValues(const std::string& sLines, const std::string& sCaption) {
    std::vector<std::string> out;
    const std::string sKey = sCaption + " : ";
    for (const CTrayLogLine& line : SplitTrayLog(sLines))
        if (line.sBody.compare(0, sKey.size(), sKey) == 0) out.push_back(line.sBody.substr(sKey.size()));
    return out;
}

// Lines of finished programs, as earlier runs leave them, under every id a
// new program may get (Wine gives small multiples of 4): each id gets every
// body in order. A test that read a program's lines by its id alone would
// see these as its own.
inline void AppendEarlierProgramsLines(const std::vector<std::string>& bodies) {
    std::ofstream f(std::filesystem::path(LumLogFilePath(L"lumtrlog.LOG").GetString()),
                    std::ios::binary | std::ios::app);
    char szPrefix[16];
    for (unsigned n = 4; n < 0x2000; n += 4) {
        snprintf(szPrefix, sizeof szPrefix, "%04X;", n);
        for (const std::string& sBody : bodies) f << szPrefix << "   00:00.000; " << sBody << "\r\n";
    }
}

// The longest pause the tray program itself makes before it starts up (it
// depends on where it was started from and on another instance).
inline lumtest::Ms LongestTrayStartupWaitMs() noexcept {
    unsigned nLongest = 0;
    for (const int nIconFrom : {0, 1, 2})
        for (const bool fRemove : {false, true})
            for (const bool fOther : {false, true})
                nLongest = std::max(nLongest, StartupWaitMs(nIconFrom, fRemove, fOther));
    return nLongest;
}

// How long a start of the tray program may take until it has finished its
// start-up (or ended): its own start-up pause exactly, and the budget of a
// program coming up (several programs at once: lumtest::WalkMs()).
inline lumtest::Ms TrayStartMs(lumtest::Ms nUpMs = lumtest::WindowMs()) noexcept {
    return LongestTrayStartupWaitMs() + nUpMs;
}
