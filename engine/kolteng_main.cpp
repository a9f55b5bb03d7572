// The library entry of kolteng: it pins the module (see modulepin.h), since a
// print processor may load and free the engine for every job. The engine
// keeps no process-wide state but what it learned of the processor.
#include <windows.h>

#include "foundation/modulepin.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) PinModuleForProcessLifetime(hInstance);
    return TRUE;
}
