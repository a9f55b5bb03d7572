// Test helper (ships in no DLL): switches the scope log of the code linked
// into the test program on, into a folder of its own, for the helper's
// lifetime, and reads back what was written.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/tracelog.h"

class CTraceCapture {
public:
    CTraceCapture() {
        wchar_t szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        m_sFolder = std::wstring(szTemp) + L"lumtrace" + std::to_wstring(GetCurrentProcessId());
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
        HANDLE h = CreateFileW(File().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return {};
        std::wstring text(GetFileSize(h, nullptr) / sizeof(wchar_t), L'\0');
        DWORD cb = 0;
        ReadFile(h, text.data(), DWORD(text.size() * sizeof(wchar_t)), &cb, nullptr);
        CloseHandle(h);
        text.resize(cb / sizeof(wchar_t));
        if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
        return text;
    }
    bool Has(const wchar_t* pszLine) const { return Text().find(pszLine) != std::wstring::npos; }

private:
    std::wstring File() const { return m_sFolder + L"\\LUM4.LOG"; }
    std::wstring m_sFolder;
};
