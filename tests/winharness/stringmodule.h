// A copy of a resource library in which one string resource holds a text of
// the test's choosing (test programs only; nothing here ships). It lets a
// window or a routine load a text that no shipped library holds, such as a
// translation whose conversions do not fit, through the same LoadString it
// uses in production.
//
//   CStringPatchedModule res(L"lumres.dll", 1700, L"%s");
//   ... res.Get() is the module to hand over ...
#pragma once
#include <windows.h>

#include <string>

namespace winharness {

class CStringPatchedModule {
public:
    // sSource: the library to copy (a name next to the program or a path).
    CStringPatchedModule(const std::wstring& sSource, UINT uId, const std::wstring& sText);
    CStringPatchedModule(const CStringPatchedModule&) = delete;
    CStringPatchedModule& operator=(const CStringPatchedModule&) = delete;
    ~CStringPatchedModule();   // frees the module and deletes the copy
    HMODULE Get() const noexcept { return m_hModule; }

private:
    std::wstring m_sPath;
    HMODULE m_hModule = nullptr;
};

}  // namespace winharness
