/*
 * Builds a temporary copy of a resource library whose string block holding one id carries a chosen
 * text, then loads that copy as a module. Any failing step returns early and leaves Get() null,
 * and the destructor frees the module and deletes the temporary file.
 */
#include "tests/winharness/stringmodule.h"

#include <vector>

namespace winharness {

namespace {

BOOL CALLBACK TakeFirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD wLang, LONG_PTR lParam) {
    *reinterpret_cast<WORD*>(lParam) = wLang;
    // Returning FALSE stops the enumeration, so only the first language listed is kept.
    return FALSE;
}

// The language the source's string block is stored under (so the new block
// replaces it rather than sitting beside it); neutral when it has none.
WORD BlockLanguage(HMODULE hSource, WORD wBlock) {
    WORD wLang = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    EnumResourceLanguagesW(hSource, RT_STRING, MAKEINTRESOURCEW(wBlock), TakeFirstLanguage,
                           reinterpret_cast<LONG_PTR>(&wLang));
    return wLang;
}

}  // namespace

CStringPatchedModule::CStringPatchedModule(const std::wstring& sSource, UINT uId, const std::wstring& sText) {
    wchar_t szTemp[MAX_PATH] = {}, szFile[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szTemp);
    if (!GetTempFileNameW(szTemp, L"lsm", 0, szFile)) return;
    m_sPath = szFile;
    wchar_t szSource[MAX_PATH] = {};
    if (!SearchPathW(nullptr, sSource.c_str(), nullptr, MAX_PATH, szSource, nullptr)) return;
    if (!CopyFileW(szSource, m_sPath.c_str(), FALSE)) return;

    // A string block holds 16 counted texts: ids (block - 1) * 16 to block * 16 - 1.
    const WORD wBlock = WORD(uId / 16 + 1);
    std::vector<WCHAR> block;
    WORD wLang = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    if (HMODULE hSource = LoadLibraryExW(szSource, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        wLang = BlockLanguage(hSource, wBlock);
        for (UINT i = 0; i < 16; ++i) {
            // For example, uId 1700 gives block 107, whose ids run from 1696 to 1711, so i = 4 is
            // the patched id.
            const UINT uThis = (wBlock - 1u) * 16u + i;
            const WCHAR* p = nullptr;
            // With a buffer size of 0, LoadStringW stores a pointer to the text inside the
            // resource and returns its length; an absent id gives 0.
            int n = uThis == uId ? 0 : LoadStringW(hSource, uThis, reinterpret_cast<LPWSTR>(&p), 0);
            if (uThis == uId) {
                p = sText.c_str();
                n = int(sText.size());
            }
            // Each entry is a length word followed by that many characters with no terminator, so
            // an empty entry is a lone 0.
            block.push_back(WCHAR(n));
            if (n > 0) block.insert(block.end(), p, p + n);
        }
        FreeLibrary(hSource);
    }
    HANDLE hUpdate = BeginUpdateResourceW(m_sPath.c_str(), FALSE);
    if (!hUpdate) return;
    const BOOL fOk = UpdateResourceW(hUpdate, RT_STRING, MAKEINTRESOURCEW(wBlock), wLang, block.data(),
                                     DWORD(block.size() * sizeof(WCHAR)));
    // A failed update is discarded rather than written, and the copy is then never loaded.
    if (!EndUpdateResourceW(hUpdate, !fOk) || !fOk) return;
    m_hModule = LoadLibraryW(m_sPath.c_str());
}

CStringPatchedModule::~CStringPatchedModule() {
    if (m_hModule) FreeLibrary(m_hModule);
    // m_sPath is set right after the temporary file is made, so that file is deleted even when a
    // later step failed.
    if (!m_sPath.empty()) DeleteFileW(m_sPath.c_str());
}

}  // namespace winharness
