// The library entry of lummon. The static initialisers (globalinfo.cpp) have
// built the process-wide state before this runs; the entry only records the
// module and notices a process exit. The module is pinned first (see
// modulepin.h): a driver host may load and free the library many times.
#include <windows.h>

#include "foundation/modulepin.h"
#include "monitor/globalinfo.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved) {
    if (dwReason == DLL_PROCESS_ATTACH) PinModuleForProcessLifetime(hInstance);
    return LumLibraryEntry(hInstance, dwReason, pReserved);
}
