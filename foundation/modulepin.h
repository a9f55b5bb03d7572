// Keeps a deliverable DLL mapped from its first load to the end of the process.
//
// The DLLs link the thread library statically. A load makes it take a
// thread-storage slot (and, in the i386 builds and in lummon, a record of the
// loading thread with two handles) that FreeLibrary never gives back, so a
// host that loads and frees the library over and over runs out of slots after
// about a thousand loads and aborts. Pinned, every later load and free only
// counts references; the process-wide state the library built at its first
// load stays until the process ends.
#pragma once
#include <windows.h>

// Called from the DLL's entry on process attach. A failed pin leaves the
// library as it was: unloadable, and working.
inline void PinModuleForProcessLifetime(HMODULE hModule) noexcept {
    HMODULE hPinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(hModule), &hPinned);
}
