// Stand-in for the driver's URL module. GN_GetURLW builds an address from the
// category, the model name and the extra argument (a wide text or null), in
// global memory; GN_freeW releases it. The lacking variant has no GN_freeW,
// so its callers must free the copy as global memory themselves.
#include <windows.h>

#include <cwchar>
#include <string>

extern "C" {

__declspec(dllexport) int WINAPI GN_GetURLW(int nCategory, LPCWSTR pszModel, LPVOID pExtra, LPWSTR* ppszUrl) {
    if (!ppszUrl) return 0;
    *ppszUrl = nullptr;
    if (!pszModel || !*pszModel || nCategory < 0) return 0;
    std::wstring s = L"https://www.norva.example/lumen3/support?model=" + std::wstring(pszModel) +
                     L"&cat=" + std::to_wstring(nCategory);
    if (pExtra) s += L"&x=" + std::wstring(static_cast<LPCWSTR>(pExtra));
    auto* p = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, (s.size() + 1) * sizeof(wchar_t)));
    if (!p) return 0;
    wmemcpy(p, s.c_str(), s.size() + 1);
    *ppszUrl = p;
    return static_cast<int>(s.size());
}

#ifndef LUM_STANDIN_LACK
__declspec(dllexport) void WINAPI GN_freeW(LPWSTR pszUrl) { GlobalFree(pszUrl); }
#endif
}
