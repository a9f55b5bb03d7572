// The library entry of lummon. The static initialisers (globalinfo.cpp) have
// built the process-wide state before this runs; the entry only records the
// module and notices a process exit.
#include <windows.h>

#include "monitor/globalinfo.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved) {
    return LumLibraryEntry(hInstance, dwReason, pReserved);
}
