// Test helper (ships in no DLL): switches the scope log of the code linked
// into the test program on, into a folder of its own, for the helper's
// lifetime, and reads back what was written.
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
