// CRefString: the one string type of lummon and lumtray. A UTF-16 text held by
// one pointer; copies share the heap block through an atomic count and a
// holder copies the block before it writes (copy-on-write).
#pragma once
#ifdef _WIN32
#include <windows.h>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The header that precedes the text in every block (the shared empty string's
// static block too). Count < 0 marks a block that is never shared.
struct CRefStringHeader {
    volatile LONG64 nRefs;   // holders of the block
    LONG64 nLength;          // UTF-16 units, without the terminator
    LONG64 nCapacity;        // units that fit, without the terminator
};
static_assert(sizeof(CRefStringHeader) == 24);

class CRefString {
public:
    CRefString() noexcept;
    CRefString(const CRefString& src) noexcept;
    CRefString(CRefString&& src) noexcept;
    // A pointer whose bits above the low 16 are all zero is a string resource
    // identifier (MAKEINTRESOURCE): the text is loaded from the current
    // resource library. A null pointer gives the empty string.
    CRefString(LPCWSTR psz) noexcept;
    CRefString(LPCSTR psz) noexcept;   // ANSI code page
    CRefString(std::nullptr_t) noexcept : CRefString() {}
    ~CRefString();

    CRefString& operator=(const CRefString& src) noexcept;
    CRefString& operator=(CRefString&& src) noexcept;
    CRefString& operator=(LPCWSTR psz) noexcept;
    CRefString& operator=(LPCSTR psz) noexcept;
    CRefString& operator+=(LPCWSTR psz) noexcept;
    CRefString& operator+=(const CRefString& str) noexcept;

    friend CRefString operator+(const CRefString& a, const CRefString& b) noexcept;
    friend CRefString operator+(const CRefString& a, LPCWSTR b) noexcept;
    friend CRefString operator+(LPCWSTR a, const CRefString& b) noexcept;

    // Texts compare by content (ordinal, case-sensitive); null equals empty.
    friend bool operator==(const CRefString& a, const CRefString& b) noexcept;
    friend bool operator==(const CRefString& a, LPCWSTR b) noexcept;
    int Compare(LPCWSTR psz) const noexcept;         // <0, 0, >0 like wcscmp
    int CompareNoCase(LPCWSTR psz) const noexcept;   // like _wcsicmp

    LPCWSTR GetString() const noexcept { return m_psz; }
    operator LPCWSTR() const noexcept { return m_psz; }
    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }

    // A writable buffer of at least nMinUnits units (+ terminator) holding the
    // current text; nullptr when memory runs out (the text is then unchanged).
    // After writing, CloseBuffer sets the length up to the first zero unit.
    LPWSTR OpenBuffer(int nMinUnits) noexcept;
    void CloseBuffer() noexcept;
    void Clear() noexcept;

    CRefString Sub(int nFirst) const noexcept;
    CRefString Sub(int nFirst, int nCount) const noexcept;
    CRefString Head(int nCount) const noexcept;
    CRefString Tail() const noexcept;
    int FindLast() const noexcept;   // index of the last backslash, -1 if none
    void TrimEnd() noexcept;
    void TrimStart() noexcept;

    // printf-style, the C run time's meanings (%s wide, %S narrow). A format
    // that holds %n is refused: the result is the empty string. These trust
    // their format: a text from a resource library or a setting goes through
    // FormatLoadedText (foundation/loadedformat.h) instead.
    void Format(LPCWSTR pszFormat, ...) noexcept;
    void FormatArgs(LPCWSTR pszFormat, va_list args) noexcept;

    // Loads a string resource; true when the text is not empty. Module null
    // (and always in lumtray) means the current resource library
    // (GetLumResourceModule).
#if LUM_BUILD_TRAY
    bool LoadString(UINT uId) noexcept;
#else
    bool LoadString(UINT uId, HMODULE hModule = nullptr) noexcept;
#endif

private:
    static CRefStringHeader* HeaderOf(LPCWSTR psz) noexcept;
    bool IsSharedEmpty() const noexcept;
    bool IsWritable() const noexcept;
    void Release() noexcept;
    bool AssignUnits(LPCWSTR psz, int64_t cch) noexcept;
    bool AppendUnits(LPCWSTR psz, int64_t cch) noexcept;
    bool LoadFrom(UINT uId, HMODULE hModule) noexcept;
    bool MakeUnshared() noexcept;
    void SetEmpty() noexcept;
    static CRefString Join(LPCWSTR pszA, int64_t cchA, LPCWSTR pszB, int64_t cchB) noexcept;

    LPWSTR m_psz;   // first unit of the text; a CRefStringHeader lies before it
};
static_assert(sizeof(CRefString) == sizeof(void*));

// Converts UTF-16 text to the ANSI code page into pszDest of cbDest bytes and
// always zero-terminates within those bytes. Returns the bytes written
// including the terminator, 0 when the text does not fit (pszDest then holds
// "") or cbDest is 0. With a null pszDest returns the bytes needed.
int WideToAnsiZ(LPSTR pszDest, LPCWSTR pszText, int cbDest) noexcept;
#endif
