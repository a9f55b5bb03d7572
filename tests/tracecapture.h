// For tests: the scope log of the calls made while a capture lives, written
// to a folder of the capture's own and read back as text.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/handles.h"
#include "foundation/tracelog.h"

class CTraceCapture {
public:
    // sFolder: a folder of this capture only (made, and removed at the end).
    explicit CTraceCapture(const std::wstring& sFolder) : m_sFolder(sFolder) {
        CreateDirectoryW(m_sFolder.c_str(), nullptr);
        DeleteFileW(File().c_str());
        TraceLogOverrideFolder(m_sFolder.c_str());
        TraceLogSetSwitch(true);
    }
    ~CTraceCapture() {
        Stop();
        DeleteFileW(File().c_str());
        RemoveDirectoryW(m_sFolder.c_str());
    }
    CTraceCapture(const CTraceCapture&) = delete;
    CTraceCapture& operator=(const CTraceCapture&) = delete;

    // Ends the capture; the log's text (UTF-16 without its byte-order mark).
    std::wstring Text() {
        Stop();
        CFileHandle h(CreateFileW(File().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
        if (!h) return L"";
        std::wstring s(size_t(1) << 16, L'\0');
        DWORD cb = 0;
        if (!ReadFile(h.Get(), s.data(), DWORD(s.size() * sizeof(wchar_t)), &cb, nullptr)) cb = 0;
        s.resize(cb / sizeof(wchar_t));
        return !s.empty() && s[0] == 0xFEFF ? s.substr(1) : s;
    }

private:
    std::wstring File() const { return m_sFolder + L"\\LUM4.LOG"; }
    static void Stop() {
        TraceLogSetSwitch(false);
        TraceLogOverrideFolder(nullptr);
    }
    std::wstring m_sFolder;
};
