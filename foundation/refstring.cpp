#include "foundation/refstring.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "foundation/resmodule.h"

namespace {

// The shared empty string: a static block whose count -1 keeps every holder
// from writing into it or freeing it.
struct CEmptyBlock {
    CRefStringHeader hdr;
    WCHAR szText[4];
};
CEmptyBlock g_emptyBlock = {{-1, 0, 0}, {0, 0, 0, 0}};

LPWSTR EmptyText() noexcept { return g_emptyBlock.szText; }

// Lengths cross the interface as int; keeping blocks below that also keeps the
// byte size of a block inside a 32-bit size_t on i386.
constexpr int64_t kMaxUnits = INT_MAX - 64;

LPWSTR TextOf(CRefStringHeader* pHdr) noexcept { return reinterpret_cast<LPWSTR>(pHdr + 1); }

// A new zero-filled block on the process heap with count 1 and
// length = capacity = cch; nullptr when memory runs out or cch is absurd.
LPWSTR AllocBlock(int64_t cch) noexcept {
    if (cch < 0 || cch > kMaxUnits) return nullptr;   // size arithmetic must not wrap
    const size_t cb = sizeof(CRefStringHeader) + (static_cast<size_t>(cch) + 1) * sizeof(WCHAR);
    auto* pHdr = static_cast<CRefStringHeader*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cb));
    if (!pHdr) return nullptr;
    pHdr->nRefs = 1;
    pHdr->nLength = cch;
    pHdr->nCapacity = cch;
    return TextOf(pHdr);
}

int64_t TextLength(LPCWSTR psz) noexcept { return psz ? static_cast<int64_t>(wcslen(psz)) : 0; }

// True when the format holds a %n conversion, which would make the C run time
// write through an argument: a format from a resource library (or any other
// outside text) must never get that power.
bool HasCountConversion(LPCWSTR pszFormat) noexcept {
    for (LPCWSTR p = pszFormat; *p; ++p) {
        if (*p != L'%') continue;
        ++p;
        if (*p == L'%') continue;
        // flags, width, precision and every length prefix the run time knows
        while (*p && wcschr(L" +-#0123456789*.hlLIwFNzjtq", *p)) ++p;
        if (*p == L'n') return true;
        if (!*p) break;
    }
    return false;
}

}  // namespace

CRefStringHeader* CRefString::HeaderOf(LPCWSTR psz) noexcept {
    return reinterpret_cast<CRefStringHeader*>(const_cast<LPWSTR>(psz)) - 1;
}

bool CRefString::IsSharedEmpty() const noexcept { return m_psz == EmptyText(); }

// Count 1: this holder alone has the block, and since only holders make
// copies no other thread can raise the count while we look at it.
bool CRefString::IsWritable() const noexcept { return HeaderOf(m_psz)->nRefs == 1; }

void CRefString::Release() noexcept {
    if (IsSharedEmpty()) return;
    CRefStringHeader* pHdr = HeaderOf(m_psz);
    if (InterlockedDecrement64(&pHdr->nRefs) <= 0) HeapFree(GetProcessHeap(), 0, pHdr);
    m_psz = EmptyText();
}

void CRefString::SetEmpty() noexcept {
    Release();
    m_psz = EmptyText();
}

CRefString::CRefString() noexcept : m_psz(EmptyText()) {}

CRefString::CRefString(const CRefString& src) noexcept : m_psz(EmptyText()) {
    if (src.IsSharedEmpty()) return;
    CRefStringHeader* pHdr = HeaderOf(src.m_psz);
    // Only the sign matters here, and other holders never move the count of a
    // shared block anywhere near zero or below while the source holds it.
    if (pHdr->nRefs < 0) {   // a block that must not be shared gets copied
        AssignUnits(src.m_psz, pHdr->nLength);
        return;
    }
    InterlockedIncrement64(&pHdr->nRefs);
    m_psz = src.m_psz;
}

CRefString::CRefString(CRefString&& src) noexcept : m_psz(src.m_psz) { src.m_psz = EmptyText(); }

CRefString::CRefString(LPCWSTR psz) noexcept : m_psz(EmptyText()) {
    if (!psz) return;
    if (IS_INTRESOURCE(psz)) {
        const UINT uId = LOWORD(reinterpret_cast<ULONG_PTR>(psz));
        if (!LoadFrom(uId, nullptr)) {
            WCHAR szMsg[64];
            _snwprintf(szMsg, 63, L"Warning: implicit LoadString(%u) failed\n", uId);
            szMsg[63] = 0;
            OutputDebugStringW(szMsg);
        }
        return;
    }
    AssignUnits(psz, TextLength(psz));
}

CRefString::CRefString(LPCSTR psz) noexcept : m_psz(EmptyText()) { *this = psz; }

CRefString::~CRefString() { Release(); }

// Copies cch units of psz (which may lie inside this string's own block) into
// this string, reusing the block when it is ours alone and large enough.
bool CRefString::AssignUnits(LPCWSTR psz, int64_t cch) noexcept {
    if (cch <= 0) {
        if (IsWritable()) {
            m_psz[0] = 0;
            HeaderOf(m_psz)->nLength = 0;
        } else {
            SetEmpty();
        }
        return true;
    }
    CRefStringHeader* pHdr = HeaderOf(m_psz);
    if (IsWritable() && pHdr->nCapacity >= cch) {
        memmove(m_psz, psz, static_cast<size_t>(cch) * sizeof(WCHAR));
        m_psz[cch] = 0;
        pHdr->nLength = cch;
        return true;
    }
    LPWSTR pszNew = AllocBlock(cch);
    if (!pszNew) {
        SetEmpty();
        return false;
    }
    memcpy(pszNew, psz, static_cast<size_t>(cch) * sizeof(WCHAR));   // before the old block goes
    Release();
    m_psz = pszNew;
    return true;
}

bool CRefString::AppendUnits(LPCWSTR psz, int64_t cch) noexcept {
    if (cch <= 0) return true;
    CRefStringHeader* pHdr = HeaderOf(m_psz);
    const int64_t cchOld = pHdr->nLength;
    if (cch > kMaxUnits - cchOld) return false;   // the sum would not fit a block
    const int64_t cchNew = cchOld + cch;
    if (IsWritable() && pHdr->nCapacity >= cchNew) {
        memmove(m_psz + cchOld, psz, static_cast<size_t>(cch) * sizeof(WCHAR));
        m_psz[cchNew] = 0;
        pHdr->nLength = cchNew;
        return true;
    }
    LPWSTR pszNew = AllocBlock(cchNew);
    if (!pszNew) return false;
    memcpy(pszNew, m_psz, static_cast<size_t>(cchOld) * sizeof(WCHAR));
    memcpy(pszNew + cchOld, psz, static_cast<size_t>(cch) * sizeof(WCHAR));
    Release();
    m_psz = pszNew;
    return true;
}

bool CRefString::MakeUnshared() noexcept {
    if (IsSharedEmpty() || IsWritable()) return true;
    const int64_t cch = HeaderOf(m_psz)->nLength;
    LPWSTR pszNew = AllocBlock(cch);
    if (!pszNew) return false;
    memcpy(pszNew, m_psz, static_cast<size_t>(cch) * sizeof(WCHAR));
    Release();
    m_psz = pszNew;
    return true;
}

CRefString& CRefString::operator=(const CRefString& src) noexcept {
    if (m_psz == src.m_psz) return *this;
    const CRefStringHeader* pSrc = HeaderOf(src.m_psz);
    if ((HeaderOf(m_psz)->nRefs < 0 && !IsSharedEmpty()) || pSrc->nRefs < 0) {
        AssignUnits(src.m_psz, pSrc->nLength);
        return *this;
    }
    InterlockedIncrement64(&HeaderOf(src.m_psz)->nRefs);
    Release();
    m_psz = src.m_psz;
    return *this;
}

CRefString& CRefString::operator=(CRefString&& src) noexcept {
    if (this == &src) return *this;
    if (src.IsSharedEmpty()) {   // like any empty assignment: a sole owner keeps its block
        AssignUnits(nullptr, 0);
        return *this;
    }
    Release();
    m_psz = src.m_psz;
    src.m_psz = EmptyText();
    return *this;
}

CRefString& CRefString::operator=(LPCWSTR psz) noexcept {
    AssignUnits(psz, TextLength(psz));
    return *this;
}

CRefString& CRefString::operator=(LPCSTR psz) noexcept {
    const size_t cb = psz ? strlen(psz) : 0;
    if (cb == 0 || cb > static_cast<size_t>(kMaxUnits)) {   // absurd lengths count as nothing
        AssignUnits(nullptr, 0);
        return *this;
    }
    // One ANSI byte never gives more than one UTF-16 unit.
    const int cch = static_cast<int>(cb);
    CRefStringHeader* pHdr = HeaderOf(m_psz);
    if (!IsWritable() || pHdr->nCapacity < cch) {
        LPWSTR pszNew = AllocBlock(cch);
        if (!pszNew) {
            SetEmpty();
            return *this;
        }
        Release();
        m_psz = pszNew;
        pHdr = HeaderOf(m_psz);
    }
    const int n = MultiByteToWideChar(CP_ACP, 0, psz, cch, m_psz, cch);
    m_psz[n > 0 ? n : 0] = 0;
    pHdr->nLength = static_cast<int64_t>(wcslen(m_psz));
    return *this;
}

CRefString& CRefString::operator+=(LPCWSTR psz) noexcept {
    AppendUnits(psz, TextLength(psz));
    return *this;
}

CRefString& CRefString::operator+=(const CRefString& str) noexcept {
    // Keep the source alive even when it is this very string.
    const CRefString keep(str);
    AppendUnits(keep.m_psz, HeaderOf(keep.m_psz)->nLength);
    return *this;
}

CRefString CRefString::Join(LPCWSTR pszA, int64_t cchA, LPCWSTR pszB, int64_t cchB) noexcept {
    CRefString r;
    if (cchA + cchB == 0 || cchA > kMaxUnits - cchB) return r;
    LPWSTR psz = AllocBlock(cchA + cchB);
    if (!psz) return r;
    if (cchA) memcpy(psz, pszA, static_cast<size_t>(cchA) * sizeof(WCHAR));
    if (cchB) memcpy(psz + cchA, pszB, static_cast<size_t>(cchB) * sizeof(WCHAR));
    r.m_psz = psz;
    return r;
}

CRefString operator+(const CRefString& a, const CRefString& b) noexcept {
    return CRefString::Join(a.m_psz, CRefString::HeaderOf(a.m_psz)->nLength, b.m_psz,
                            CRefString::HeaderOf(b.m_psz)->nLength);
}

CRefString operator+(const CRefString& a, LPCWSTR b) noexcept {
    return CRefString::Join(a.m_psz, CRefString::HeaderOf(a.m_psz)->nLength, b, TextLength(b));
}

CRefString operator+(LPCWSTR a, const CRefString& b) noexcept {
    return CRefString::Join(a, TextLength(a), b.m_psz, CRefString::HeaderOf(b.m_psz)->nLength);
}

bool operator==(const CRefString& a, const CRefString& b) noexcept {
    const int64_t cch = CRefString::HeaderOf(a.m_psz)->nLength;
    return cch == CRefString::HeaderOf(b.m_psz)->nLength &&
           wmemcmp(a.m_psz, b.m_psz, static_cast<size_t>(cch)) == 0;
}

bool operator==(const CRefString& a, LPCWSTR b) noexcept { return a.Compare(b) == 0; }

int CRefString::Compare(LPCWSTR psz) const noexcept { return wcscmp(m_psz, psz ? psz : L""); }

int CRefString::CompareNoCase(LPCWSTR psz) const noexcept { return _wcsicmp(m_psz, psz ? psz : L""); }

int CRefString::GetLength() const noexcept { return static_cast<int>(HeaderOf(m_psz)->nLength); }

LPWSTR CRefString::OpenBuffer(int nMinUnits) noexcept {
    const int64_t cchMin = nMinUnits > 0 ? nMinUnits : 0;
    CRefStringHeader* pHdr = HeaderOf(m_psz);
    if (IsWritable() && pHdr->nCapacity >= cchMin) return m_psz;
    const int64_t cchOld = pHdr->nLength;
    LPWSTR pszNew = AllocBlock(cchMin > cchOld ? cchMin : cchOld);
    if (!pszNew) return nullptr;
    memcpy(pszNew, m_psz, static_cast<size_t>(cchOld) * sizeof(WCHAR));
    HeaderOf(pszNew)->nLength = cchOld;
    Release();
    m_psz = pszNew;
    return m_psz;
}

void CRefString::CloseBuffer() noexcept {
    if (IsSharedEmpty()) return;
    if (!MakeUnshared()) return;
    CRefStringHeader* pHdr = HeaderOf(m_psz);
    m_psz[pHdr->nCapacity] = 0;   // a writer may have filled the whole buffer
    pHdr->nLength = static_cast<int64_t>(wcsnlen(m_psz, static_cast<size_t>(pHdr->nCapacity)));
}

void CRefString::Clear() noexcept {
    if (HeaderOf(m_psz)->nLength == 0) return;
    SetEmpty();
}

CRefString CRefString::Sub(int nFirst, int nCount) const noexcept {
    const int64_t cch = HeaderOf(m_psz)->nLength;
    CRefString r;
    if (nFirst < 0) nFirst = 0;
    if (nFirst >= cch || nCount <= 0) return r;
    const int64_t cchTake = nCount < cch - nFirst ? nCount : cch - nFirst;
    r.AssignUnits(m_psz + nFirst, cchTake);
    return r;
}

CRefString CRefString::Sub(int nFirst) const noexcept { return Sub(nFirst, INT_MAX); }

CRefString CRefString::Head(int nCount) const noexcept { return Sub(0, nCount); }

CRefString CRefString::Tail() const noexcept {
    const int64_t cch = HeaderOf(m_psz)->nLength;
    CRefString r;
    if (cch > 0) r.AssignUnits(m_psz + cch - 1, 1);
    return r;
}

int CRefString::FindLast() const noexcept {
    LPCWSTR p = wcsrchr(m_psz, L'\\');
    return p ? static_cast<int>(p - m_psz) : -1;
}

void CRefString::TrimEnd() noexcept {
    if (!MakeUnshared() || IsSharedEmpty()) return;
    CRefStringHeader* pHdr = HeaderOf(m_psz);
    int64_t cch = pHdr->nLength;
    while (cch > 0 && iswspace(m_psz[cch - 1])) --cch;
    m_psz[cch] = 0;
    pHdr->nLength = cch;
}

void CRefString::TrimStart() noexcept {
    if (!MakeUnshared() || IsSharedEmpty()) return;
    CRefStringHeader* pHdr = HeaderOf(m_psz);
    const int64_t cch = pHdr->nLength;
    int64_t nSkip = 0;
    while (nSkip < cch && iswspace(m_psz[nSkip])) ++nSkip;
    if (nSkip == 0) return;
    memmove(m_psz, m_psz + nSkip, static_cast<size_t>(cch - nSkip) * sizeof(WCHAR));
    m_psz[cch - nSkip] = 0;
    pHdr->nLength = cch - nSkip;
}

void CRefString::Format(LPCWSTR pszFormat, ...) noexcept {
    va_list args;
    va_start(args, pszFormat);
    FormatArgs(pszFormat, args);
    va_end(args);
}

// Sizes the result with the run time's own counter, so that every length
// prefix it accepts (I64, ll, z, I, j, t, ...) consumes its arguments exactly
// as the print does. The text goes into a new block because an argument may
// be this string's own text.
void CRefString::FormatArgs(LPCWSTR pszFormat, va_list args) noexcept {
    if (!pszFormat || !*pszFormat) {
        SetEmpty();
        return;
    }
    if (HasCountConversion(pszFormat)) {
        OutputDebugStringW(L"Warning: format with %n refused\n");
        SetEmpty();
        return;
    }
    va_list argsCount;
    va_copy(argsCount, args);
    const int cch = _vscwprintf(pszFormat, argsCount);
    va_end(argsCount);
    if (cch <= 0 || cch >= kMaxUnits) {   // a failed count or one the block cannot hold
        SetEmpty();
        return;
    }
    LPWSTR pszNew = AllocBlock(cch);
    if (!pszNew) {
        SetEmpty();
        return;
    }
    const int n = _vsnwprintf(pszNew, static_cast<size_t>(cch) + 1, pszFormat, args);
    if (n < 0 || n > cch) {   // the print disagreed with its own count
        HeapFree(GetProcessHeap(), 0, HeaderOf(pszNew));
        SetEmpty();
        return;
    }
    pszNew[n] = 0;
    HeaderOf(pszNew)->nLength = static_cast<int64_t>(wcslen(pszNew));
    Release();
    m_psz = pszNew;
}

bool CRefString::LoadFrom(UINT uId, HMODULE hModule) noexcept {
    HINSTANCE hInst = hModule ? hModule : GetLumResourceModule();
    WCHAR szLocal[512];
    int n = ::LoadStringW(hInst, uId, szLocal, 512);
    if (n != 511 && n != 512) {
        AssignUnits(szLocal, n > 0 ? n : 0);
        return n > 0;
    }
    // The text may have been cut: reload into ever larger buffers until two
    // units stay free. String resources hold at most 65535 units, so the loop
    // ends; the bound guards against a loader that keeps filling the buffer.
    for (int nSize = 512; nSize <= 65536 + 512; nSize += 256) {
        LPWSTR psz = OpenBuffer(nSize + 255);
        if (!psz) {
            SetEmpty();
            return false;
        }
        n = ::LoadStringW(hInst, uId, psz, nSize + 256);
        if (n <= 0 || n <= nSize + 254) break;
    }
    if (n <= 0) {
        SetEmpty();
        return false;
    }
    CloseBuffer();
    return true;
}

#if LUM_BUILD_TRAY
bool CRefString::LoadString(UINT uId) noexcept { return LoadFrom(uId, nullptr); }
#else
bool CRefString::LoadString(UINT uId, HMODULE hModule) noexcept { return LoadFrom(uId, hModule); }
#endif

int WideToAnsiZ(LPSTR pszDest, LPCWSTR pszText, int cbDest) noexcept {
    if (!pszText) pszText = L"";
    if (!pszDest) return WideCharToMultiByte(CP_ACP, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
    if (cbDest <= 0) return 0;
    // The converter writes at most cbDest bytes and counts the terminator, so
    // the zero always lands inside the caller's buffer.
    const int n = WideCharToMultiByte(CP_ACP, 0, pszText, -1, pszDest, cbDest, nullptr, nullptr);
    if (n <= 0) {
        pszDest[0] = 0;
        return 0;
    }
    pszDest[n - 1] = 0;
    return n;
}
