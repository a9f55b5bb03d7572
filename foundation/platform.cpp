/*
 * Reports the running platform's family, version and build width, or a test-supplied copy in their
 * place. IsWinNT and IsNT5OrLater read the platform only through LumPlatformEnv.
 */
#include "foundation/platform.h"

#include <windows.h>

#include <atomic>

namespace {
std::atomic<bool> g_bOverride{false};
CDatEnv g_override;
}  // namespace

CDatEnv LumPlatformEnv() noexcept {
    if (g_bOverride.load()) return g_override;
    CDatEnv env;
    OSVERSIONINFOW vi{};
    vi.dwOSVersionInfoSize = sizeof(vi);
    // When GetVersionExW fails, bNT and the version numbers keep the defaults of a fresh CDatEnv.
    if (GetVersionExW(&vi)) {
        env.bNT = vi.dwPlatformId == VER_PLATFORM_WIN32_NT;
        env.nMajor = vi.dwMajorVersion;
        env.nMinor = vi.dwMinorVersion;
    }
    // This is the width of this build, not of the system.
    env.b64 = sizeof(void*) == 8;
    return env;
}

void LumSetPlatformOverride(const CDatEnv* pEnv) noexcept {
    if (pEnv) {
        g_override = *pEnv;
        g_bOverride.store(true);
    } else {
        g_bOverride.store(false);
    }
}

int IsWinNT() noexcept { return LumPlatformEnv().bNT ? 1 : 0; }

int IsNT5OrLater() noexcept {
    const CDatEnv env = LumPlatformEnv();
    return env.bNT && env.nMajor >= 5 ? 1 : 0;
}
