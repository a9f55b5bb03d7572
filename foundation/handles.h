// Owners for the platform's handles: one non-copyable holder per kind, no
// implicit conversion, so nothing is closed twice or leaked on an early return.
#pragma once
#ifdef _WIN32
#include <windows.h>
#include <winspool.h>
#endif

template <class TTraits>
class CUniqueHandle {
public:
    using Type = typename TTraits::Type;
    CUniqueHandle() = default;
    explicit CUniqueHandle(Type h) noexcept : m_h(h) {}
    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;
    CUniqueHandle(CUniqueHandle&& o) noexcept : m_h(o.Release()) {}
    CUniqueHandle& operator=(CUniqueHandle&& o) noexcept {
        if (this != &o) Reset(o.Release());
        return *this;
    }
    ~CUniqueHandle() { Reset(); }

    Type Get() const noexcept { return m_h; }
    bool IsValid() const noexcept { return m_h != TTraits::Invalid(); }
    explicit operator bool() const noexcept { return IsValid(); }
    Type Release() noexcept { Type h = m_h; m_h = TTraits::Invalid(); return h; }
    void Reset(Type h = TTraits::Invalid()) noexcept {
        Type old = m_h;
        m_h = h;
        if (old != TTraits::Invalid()) TTraits::Close(old);
    }
    // For out-parameters of creating calls: closes what is held first.
    Type* Put() noexcept { Reset(); return &m_h; }

private:
    Type m_h = TTraits::Invalid();
};

#ifdef _WIN32
// Kernel handles whose failure value is null (events, mutexes, threads, mappings).
struct CKernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { CloseHandle(h); }
};
// File handles, whose failure value is INVALID_HANDLE_VALUE.
struct CFileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { CloseHandle(h); }
};
struct CRegKeyTraits {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { RegCloseKey(h); }
};
struct CLibraryTraits {
    using Type = HMODULE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { FreeLibrary(h); }
};
struct CMappedViewTraits {
    using Type = void*;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type p) noexcept { UnmapViewOfFile(p); }
};
struct CPrinterHandleTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ClosePrinter(h); }
};

using CKernelHandle = CUniqueHandle<CKernelHandleTraits>;
using CFileHandle = CUniqueHandle<CFileHandleTraits>;
using CRegKey = CUniqueHandle<CRegKeyTraits>;
using CLibrary = CUniqueHandle<CLibraryTraits>;
using CMappedView = CUniqueHandle<CMappedViewTraits>;
using CPrinterHandle = CUniqueHandle<CPrinterHandleTraits>;
#endif
