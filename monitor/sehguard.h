// Runs a call into an outside library so that a fault raised inside it (an
// access violation, RaiseException) ends the call instead of the process.
// mingw g++ has no __try/__except: x86-64 builds use a frame-based handler
// (excpt.h's __try1/__except1 with the C specific handler, so the library's
// own handlers still see their exceptions first); i386 builds use a vectored
// handler that jumps back to the guard (see sehguard.cpp).
#pragma once
#include <type_traits>

// Runs pfn(pContext); false when a fault ended it early. Keep pfn to the bare
// library call: whatever it had started is abandoned where the fault hit.
bool LumGuardedCall(void (*pfn)(void*), void* pContext) noexcept;

// The vectored form, built in every Windows build so that the x86-64 tests
// exercise the i386 build's mechanism too.
bool LumGuardedCallVectored(void (*pfn)(void*), void* pContext) noexcept;

// Convenience over a callable: LumGuard([&] { n = pfnNBInitialize(); }).
template <class TFn>
bool LumGuard(TFn&& fn) noexcept {
    using TCall = std::remove_reference_t<TFn>;
    return LumGuardedCall([](void* p) { (*static_cast<TCall*>(p))(); }, const_cast<void*>(static_cast<const void*>(&fn)));
}
