// The process-wide current resource library: where CRefString::LoadString and
// resource-identifier strings load from when no module is given. lummon sets
// it when its start-up has located the resource library; lumtray when it
// loads its own.
#pragma once
#ifdef _WIN32
#include <windows.h>

HMODULE GetLumResourceModule() noexcept;
void SetLumResourceModule(HMODULE hModule) noexcept;
#endif
