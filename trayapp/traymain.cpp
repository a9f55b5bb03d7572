// Process entry of lumtray64.exe / lumtray32.exe.
#include <windows.h>

#include "trayapp/trayapp.h"

namespace {
CTrayIconApp theApp;
}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR pszCmdLine, int) {
    return theApp.Run(pszCmdLine, hInstance);
}
