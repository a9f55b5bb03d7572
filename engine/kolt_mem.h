// Memory of the engine: every block comes from the caller's Alloc and goes back
// through its Free. Sizes are computed in 64 bits; a size the 32-bit Alloc
// cannot express is refused like a failed allocation instead of wrapping.
#pragma once

#include <cstdint>

#include "engine/kolt_api.h"

inline void* KoltAllocZero(const KOLT_Callbacks& cb, uint64_t cb64) noexcept {
    if (cb64 == 0 || cb64 > 0xFFFFFFFFull) return nullptr;  // 0 or wrapped sizes never reach Alloc
    void* p = cb.Alloc(static_cast<uint32_t>(cb64));
    if (p) cb.Fill(p, 0, static_cast<uint32_t>(cb64));
    return p;
}

// Allocates count zeroed elements; an empty list is null and succeeds.
template <class T>
inline bool KoltAllocArray(const KOLT_Callbacks& cb, T*& out, uint64_t count) noexcept {
    out = nullptr;
    if (count == 0) return true;
    if (count > 0xFFFFFFFFull / sizeof(T)) return false;
    out = static_cast<T*>(KoltAllocZero(cb, count * sizeof(T)));
    return out != nullptr;
}

template <class T>
inline void KoltFree(const KOLT_Callbacks& cb, T*& p) noexcept {
    if (p) cb.Free(const_cast<void*>(static_cast<const void*>(p)));
    p = nullptr;
}
