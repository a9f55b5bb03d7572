/*
 * Implements the core test helpers: temp folders and an HKCU sandbox named from the process id and
 * a per-process counter, whole-file reads, an existence check and a resource library loaded once.
 * Folders and sandboxes clean up in their destructors; the folder deletes only plain files before
 * removing itself, and the sandbox reverts the HKCU override before deleting its key.
 */
#include "foundation/coretest_util.h"

#include <atomic>

std::wstring ResourcePattern(size_t cch) {
    std::wstring s;
    // ResourcePattern(5) is abcd#: cch-1 letters cycling a to z, then '#'; cch 1 gives just #, cch
    // 0 an empty string.
    for (size_t i = 0; i + 1 < cch; ++i) s += static_cast<wchar_t>(L'a' + i % 26);
    if (cch) s += L'#';
    return s;
}

namespace {
std::wstring UniqueName(const wchar_t* pszStem) {
    static std::atomic<int> s_nNext{0};
    return std::wstring(pszStem) + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(s_nNext++);
}
}  // namespace

CScratchFolder::CScratchFolder() {
    wchar_t szTemp[MAX_PATH];
    const DWORD cch = GetTempPathW(MAX_PATH, szTemp);
    m_strPath = std::wstring(szTemp, cch) + UniqueName(L"lumcore_");
    CreateDirectoryW(m_strPath.c_str(), nullptr);
}

CScratchFolder::~CScratchFolder() {
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW((m_strPath + L"\\*").c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(File(fd.cFileName).c_str());
        } while (FindNextFileW(hFind, &fd));
        FindClose(hFind);
    }
    RemoveDirectoryW(m_strPath.c_str());
}

CUserHiveSandbox::CUserHiveSandbox() : m_strSubKey(L"Software\\LumCoreTestSandbox\\" + UniqueName(L"hive")) {
    // Clears anything left under the same name before the key is created afresh.
    RegDeleteTreeW(HKEY_CURRENT_USER, m_strSubKey.c_str());
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_strSubKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, m_key.Put(),
                        nullptr) != ERROR_SUCCESS)
        return;
    // A failed override resets the key, so IsReady reports false and nothing is redirected.
    if (RegOverridePredefKey(HKEY_CURRENT_USER, m_key.Get()) != ERROR_SUCCESS) m_key.Reset();
}

CUserHiveSandbox::~CUserHiveSandbox() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    m_key.Reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, m_strSubKey.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\LumCoreTestSandbox");   // only when empty
}

std::vector<BYTE> ReadFileBytes(const std::wstring& strPath) {
    std::vector<BYTE> bytes;
    CFileHandle file(CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    if (!file) return bytes;
    LARGE_INTEGER li = {};
    if (!GetFileSizeEx(file.Get(), &li)) return bytes;
    bytes.resize(static_cast<size_t>(li.QuadPart));
    DWORD cbRead = 0;
    if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &cbRead, nullptr))
        cbRead = 0;
    // One ReadFile call; shrinking to cbRead makes a failed or short read yield fewer bytes, while
    // a failed open or size query returns an empty vector.
    bytes.resize(cbRead);
    return bytes;
}

bool FileExists(const std::wstring& strPath) { return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

HMODULE TestResourceModule() {
    // Loaded once for the whole run, like a program's resource library.
    static const CLibrary s_library(LoadLibraryW(L"lumcoretestres.dll"));
    return s_library.Get();
}
