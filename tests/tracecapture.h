// Test helpers (ship in no DLL): switch the scope log (CTraceCapture) or the
// line log (CLineLogCapture) of the code linked into the test program on,
// into a folder of their own, for the helper's lifetime, and read back what
// was written.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/handles.h"
#include "foundation/tracelog.h"

class CTraceCapture {
public:
    // A folder of the process's own under the temporary folder.
    CTraceCapture() : CTraceCapture(DefaultFolder()) {}
    // sFolder: a folder of this capture only (made, and removed at the end).
    explicit CTraceCapture(const std::wstring& sFolder) : m_sFolder(sFolder) {
        CreateDirectoryW(m_sFolder.c_str(), nullptr);
        DeleteFileW(File().c_str());
        TraceLogOverrideFolder(m_sFolder.c_str());
        TraceLogSetSwitch(true);
    }
    ~CTraceCapture() {
        TraceLogSetSwitch(false);
        TraceLogOverrideFolder(nullptr);
        DeleteFileW(File().c_str());
        RemoveDirectoryW(m_sFolder.c_str());
    }
    CTraceCapture(const CTraceCapture&) = delete;
    CTraceCapture& operator=(const CTraceCapture&) = delete;

    // The log written so far (UTF-16 after its byte-order mark); empty when none.
    std::wstring Text() const {
        CFileHandle h(CreateFileW(File().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
        if (!h) return {};
        std::wstring text(GetFileSize(h.Get(), nullptr) / sizeof(wchar_t), L'\0');
        DWORD cb = 0;
        if (!ReadFile(h.Get(), text.data(), DWORD(text.size() * sizeof(wchar_t)), &cb, nullptr)) cb = 0;
        text.resize(cb / sizeof(wchar_t));
        if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
        return text;
    }
    bool Has(const wchar_t* pszLine) const { return Text().find(pszLine) != std::wstring::npos; }

private:
    static std::wstring DefaultFolder() {
        wchar_t szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        return std::wstring(szTemp) + L"lumtrace" + std::to_wstring(GetCurrentProcessId());
    }
    std::wstring File() const { return m_sFolder + L"\\LUM4.LOG"; }
    std::wstring m_sFolder;
};

// The line log: only lumtray's build of the foundation writes it. Do not
// hold it together with a CTraceCapture: both logs move with one folder seam.
class CLineLogCapture {
public:
    CLineLogCapture() : m_sFolder(DefaultFolder()) {
        CreateDirectoryW(m_sFolder.c_str(), nullptr);
        DeleteFileW(File().c_str());
        TraceLogOverrideFolder(m_sFolder.c_str());
        LineLogSetSwitch(true);
    }
    ~CLineLogCapture() {
        LineLogSetSwitch(false);
        TraceLogOverrideFolder(nullptr);
        DeleteFileW(File().c_str());
        RemoveDirectoryW(m_sFolder.c_str());
    }
    CLineLogCapture(const CLineLogCapture&) = delete;
    CLineLogCapture& operator=(const CLineLogCapture&) = delete;

    // The lines written so far, each byte widened (the lines the tests look
    // for are ASCII); empty when none.
    std::wstring Text() const {
        CFileHandle h(CreateFileW(File().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
        if (!h) return {};
        std::string bytes(GetFileSize(h.Get(), nullptr), '\0');
        DWORD cb = 0;
        if (!ReadFile(h.Get(), bytes.data(), DWORD(bytes.size()), &cb, nullptr)) cb = 0;
        bytes.resize(cb);
        return std::wstring(bytes.begin(), bytes.end());
    }
    bool Has(const wchar_t* pszLine) const { return Text().find(pszLine) != std::wstring::npos; }

private:
    static std::wstring DefaultFolder() {
        wchar_t szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        return std::wstring(szTemp) + L"lumlinelog" + std::to_wstring(GetCurrentProcessId());
    }
    std::wstring File() const { return m_sFolder + L"\\lumtrlog.LOG"; }
    std::wstring m_sFolder;
};
