// Test helpers around the planted library (lumplant.dll, see plant.cpp): a
// folder made the current directory and put first on PATH, holding copies of
// the library under the looked-for name, and the mark each load leaves.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// True when a library file of this name (any folder) was loaded by this process.
inline bool PlantWasLoaded(const std::wstring& sFile) {
    std::wstring sName = L"LumPlanted_" + std::to_wstring(GetCurrentProcessId()) + L"_" + sFile;
    CharUpperW(sName.data());
    HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, sName.c_str());
    if (!h) return false;
    CloseHandle(h);
    return true;
}

// A fresh folder under the temporary folder with a folder "sub" below it,
// made the current directory and put first on PATH for the helper's lifetime
// (both put back after, and the folder removed).
class CPlantFolder {
public:
    explicit CPlantFolder(const std::wstring& sPlantSource) : m_sSource(sPlantSource) {
        wchar_t szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        m_sPath = std::wstring(szTemp) + L"lumplant_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                  std::to_wstring(GetTickCount64());
        m_fReady = CreateDirectoryW(m_sPath.c_str(), nullptr) && CreateDirectoryW(Sub().c_str(), nullptr);
        GetCurrentDirectoryW(MAX_PATH, m_szOldDir);
        m_fHadPath = GetEnvironmentVariableW(L"PATH", m_sOldPath.data(), DWORD(m_sOldPath.size())) > 0;
        m_sOldPath.resize(wcslen(m_sOldPath.c_str()));
        m_fReady = m_fReady && SetCurrentDirectoryW(m_sPath.c_str()) &&
                   SetEnvironmentVariableW(L"PATH", (m_sPath + L";" + m_sOldPath).c_str());
    }
    ~CPlantFolder() {
        SetCurrentDirectoryW(m_szOldDir);
        SetEnvironmentVariableW(L"PATH", m_fHadPath ? m_sOldPath.c_str() : nullptr);
        for (const std::wstring& s : m_planted) DeleteFileW(s.c_str());   // fails while loaded: left for the OS
        RemoveDirectoryW(Sub().c_str());
        RemoveDirectoryW(m_sPath.c_str());
    }
    CPlantFolder(const CPlantFolder&) = delete;
    CPlantFolder& operator=(const CPlantFolder&) = delete;

    bool IsReady() const noexcept { return m_fReady; }
    const std::wstring& Path() const noexcept { return m_sPath; }
    std::wstring Sub() const { return m_sPath + L"\\sub"; }
    // Copies of the planted library named sFile in the folder and in "sub".
    bool Plant(const std::wstring& sFile) {
        for (const std::wstring& sDir : {m_sPath, Sub()}) {
            const std::wstring s = sDir + L"\\" + sFile;
            if (!CopyFileW(m_sSource.c_str(), s.c_str(), FALSE)) return false;
            m_planted.push_back(s);
        }
        return true;
    }

private:
    std::wstring m_sSource;
    std::wstring m_sPath;
    bool m_fReady = false;
    wchar_t m_szOldDir[MAX_PATH] = {};
    std::wstring m_sOldPath = std::wstring(32767, L'\0');
    bool m_fHadPath = false;
    std::vector<std::wstring> m_planted;
};
