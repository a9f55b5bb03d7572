// Helpers shared by the foundation core tests: a scratch folder, a registry
// sandbox for HKEY_CURRENT_USER, file reading, and a look at a string's block.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/refstring.h"

inline const CRefStringHeader* HeaderOf(const CRefString& s) {
    return reinterpret_cast<const CRefStringHeader*>(s.GetString()) - 1;
}

// The text the test resource library holds for a LENn identifier.
std::wstring ResourcePattern(size_t cch);

// A fresh folder under the temporary directory, removed with its files.
class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const std::wstring& Path() const { return m_strPath; }
    std::wstring File(const wchar_t* pszName) const { return m_strPath + L"\\" + pszName; }

private:
    std::wstring m_strPath;
};

// Redirects HKEY_CURRENT_USER to a scratch key for its lifetime, so that
// registry tests neither see nor leave anything in the real hive.
class CUserHiveSandbox {
public:
    CUserHiveSandbox();
    ~CUserHiveSandbox();
    CUserHiveSandbox(const CUserHiveSandbox&) = delete;
    CUserHiveSandbox& operator=(const CUserHiveSandbox&) = delete;
    bool IsReady() const { return m_key.IsValid(); }

private:
    std::wstring m_strSubKey;
    CRegKey m_key;
};

std::vector<BYTE> ReadFileBytes(const std::wstring& strPath);
bool FileExists(const std::wstring& strPath);
// The test resource library, loaded beside the test program.
HMODULE TestResourceModule();
