// Platform tests of the driver configuration code, behind one seam so that
// tests can play an older platform.
#pragma once
#include "foundation/datscript.h"

// The running platform (or the test override): family, version, build width.
CDatEnv LumPlatformEnv() noexcept;
// Tests only: a non-null env replaces the real platform until reset with null.
void LumSetPlatformOverride(const CDatEnv* pEnv) noexcept;

int IsWinNT() noexcept;
int IsNT5OrLater() noexcept;
