#include "foundation/resmodule.h"

#include <atomic>

namespace {
// Set by start-up code on one thread and read by any; atomic so that a reader
// never sees a torn handle.
std::atomic<HMODULE> g_hResourceModule{nullptr};
}  // namespace

HMODULE GetLumResourceModule() noexcept { return g_hResourceModule.load(std::memory_order_acquire); }

void SetLumResourceModule(HMODULE hModule) noexcept {
    g_hResourceModule.store(hModule, std::memory_order_release);
}
