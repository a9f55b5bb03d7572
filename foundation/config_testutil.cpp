#include "foundation/config_testutil.h"

#include <atomic>

#include "tests/printerfixture/printerfixture.h"
#include "tests/waitbudget.h"

namespace {
std::atomic<int> g_nSerial{0};
}

CRegSandbox::CRegSandbox(bool bUser, bool bMachine) {
    m_sRoot = L"Software\\LumTestSandbox\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++g_nSerial);
    // Both sandbox keys are opened before any override: they live in the real HKCU.
    const bool bOkUser = RegCreateKeyExW(HKEY_CURRENT_USER, (m_sRoot + L"\\HKCU").c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, m_hUser.Put(), nullptr) == ERROR_SUCCESS;
    const bool bOkMachine = RegCreateKeyExW(HKEY_CURRENT_USER, (m_sRoot + L"\\HKLM").c_str(), 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, m_hMachine.Put(), nullptr) == ERROR_SUCCESS;
    m_bOk = bOkUser && bOkMachine;
    if (!m_bOk) return;
    // m_bMachine and m_bUser record only overrides that took effect, so the destructor undoes
    // exactly those.
    if (bMachine) m_bMachine = RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hMachine.Get()) == ERROR_SUCCESS;
    if (bUser) m_bUser = RegOverridePredefKey(HKEY_CURRENT_USER, m_hUser.Get()) == ERROR_SUCCESS;
    // A requested override that failed makes IsOk false even though the other one may stay in
    // place until destruction.
    m_bOk = (!bMachine || m_bMachine) && (!bUser || m_bUser);
}

CRegSandbox::~CRegSandbox() {
    // Overrides are dropped before the tree is deleted, so RegDeleteTreeW on HKEY_CURRENT_USER
    // reaches the real hive that holds the sandbox root.
    if (m_bUser) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_bMachine) RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    m_hUser.Reset();
    m_hMachine.Reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, m_sRoot.c_str());
}

CScratchDir::CScratchDir(const wchar_t* pszTag) {
    wchar_t sz[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, sz);
    m_sPath = std::wstring(sz) + L"lumcfg-" + pszTag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++g_nSerial);
    CreateDirectoryW(m_sPath.c_str(), nullptr);
}

CScratchDir::~CScratchDir() {
    // A program a test started may still hold its file for a moment (until it
    // has ended): try again until the folder goes.
    lumtest::WaitUntil(
        [&] {
            WIN32_FIND_DATAW fd;
            HANDLE h = FindFirstFileW((m_sPath + L"\\*").c_str(), &fd);
            if (h != INVALID_HANDLE_VALUE) {
                do {
                    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW(File(fd.cFileName).c_str());
                } while (FindNextFileW(h, &fd));
                FindClose(h);
            }
            // True once the folder is removed or already absent; any other failure makes WaitUntil
            // call the lambda again within its budget.
            return RemoveDirectoryW(m_sPath.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
                   GetLastError() == ERROR_PATH_NOT_FOUND;
        },
        lumtest::QuickMs());
}

bool CScratchDir::Write(const std::wstring& sName, const std::wstring& sText) const {
    return WriteAnsiFile(File(sName), sText);
}

bool WriteAnsiFile(const std::wstring& sPath, const std::wstring& sText) {
    const CFixtureFile f = CFixtureFile::Text(L"x", sText);
    CFileHandle h(CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    DWORD put = 0;
    // An empty byte string skips WriteFile and leaves an empty file; otherwise a short write
    // counts as failure.
    return f.sBytes.empty() || (WriteFile(h.Get(), f.sBytes.data(), static_cast<DWORD>(f.sBytes.size()), &put, nullptr) &&
                                put == f.sBytes.size());
}

std::wstring BuiltFile(const wchar_t* pszName) { return CPrinterFixture::ProgramDir() + L"\\" + pszName; }

std::string Narrow(const std::wstring& s) {
    std::string out;
    // Every unit at or above 128 becomes one '?', so the result keeps the length in units.
    for (wchar_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}
