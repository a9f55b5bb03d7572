// Test helper: redirects the current user's (and optionally the machine's)
// registry of this process into a scratch key that is deleted afterwards, so
// that no run leaves anything behind or sees what an earlier one left.
#pragma once
#include <windows.h>

#include <string>

class CKeysSandbox {
public:
    CKeysSandbox() {
        static int s_n = 0;
        m_sPath = L"Software\\LumKeysTestSandbox\\" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                  std::to_wstring(++s_n);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_sPath.c_str());
        RegCreateKeyExW(HKEY_CURRENT_USER, m_sPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hKey, nullptr);
        m_fOk = m_hKey && RegOverridePredefKey(HKEY_CURRENT_USER, m_hKey) == ERROR_SUCCESS;
    }
    ~CKeysSandbox() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (m_hKey) RegCloseKey(m_hKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_sPath.c_str());
    }
    CKeysSandbox(const CKeysSandbox&) = delete;
    CKeysSandbox& operator=(const CKeysSandbox&) = delete;
    bool IsOk() const { return m_fOk; }

private:
    std::wstring m_sPath;
    HKEY m_hKey = nullptr;
    bool m_fOk = false;
};
