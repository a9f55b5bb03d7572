// Helpers of the driver configuration tests: a registry sandbox and
// scratch folders.
#pragma once
#include <windows.h>

#include <string>

#include "foundation/handles.h"

// Redirects HKCU and/or HKLM of this process into a private key below the
// real HKCU, and removes it again, so that runs do not leak into each other.
// Spooler calls must happen outside its lifetime (the spooler keeps its own
// data in those roots).
class CRegSandbox {
public:
    CRegSandbox(bool bUser, bool bMachine);
    ~CRegSandbox();
    CRegSandbox(const CRegSandbox&) = delete;
    CRegSandbox& operator=(const CRegSandbox&) = delete;
    bool IsOk() const noexcept { return m_bOk; }

private:
    std::wstring m_sRoot;
    CRegKey m_hUser, m_hMachine;
    bool m_bUser = false, m_bMachine = false, m_bOk = false;
};

// A new empty folder below the temp folder, removed with its files by the destructor.
class CScratchDir {
public:
    explicit CScratchDir(const wchar_t* pszTag);
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;
    const std::wstring& Path() const noexcept { return m_sPath; }
    std::wstring File(const std::wstring& sName) const { return m_sPath + L"\\" + sName; }
    bool Write(const std::wstring& sName, const std::wstring& sText) const;   // ANSI code page

private:
    std::wstring m_sPath;
};

bool WriteAnsiFile(const std::wstring& sPath, const std::wstring& sText);
// A built stand-in or program beside the test program.
std::wstring BuiltFile(const wchar_t* pszName);
std::string Narrow(const std::wstring& s);
