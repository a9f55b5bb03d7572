/* Keeps Wine's desktop and RPC service up for the life of a test prefix.
 * Wine starts explorer.exe (the desktop) and rpcss.exe on demand and lets the
 * desktop go again a second after its last user ends; every test program that
 * makes a window or calls the RPC service would then wait for them to start.
 * This process stays a user of the desktop until the wineserver is stopped.
 * Usage: wine-hold.exe <ready file>   (the file is written once both are up) */
#include <windows.h>
#include <stdio.h>

static int StartRpcService(void)
{
    SC_HANDLE hScm = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
    if (!hScm) return 0;
    SC_HANDLE hSvc = OpenServiceW(hScm, L"RpcSs", SERVICE_START | SERVICE_QUERY_STATUS);
    int fRunning = 0;
    if (hSvc) {
        SERVICE_STATUS st;
        StartServiceW(hSvc, 0, NULL);   /* already running is fine */
        for (int i = 0; i < 300; ++i) {  /* up to 30 s */
            if (QueryServiceStatus(hSvc, &st) && st.dwCurrentState == SERVICE_RUNNING) { fRunning = 1; break; }
            if (i % 50 == 49) StartServiceW(hSvc, 0, NULL);   /* a start that timed out is asked again */
            Sleep(100);
        }
        CloseServiceHandle(hSvc);
    }
    CloseServiceHandle(hScm);
    return fRunning;
}

int wmain(int argc, wchar_t** argv)
{
    /* The desktop window makes Wine start the desktop process now; this
       thread's desktop connection keeps it from closing later. */
    HWND hDesk = GetDesktopWindow();
    HWND hProbe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
    if (hProbe) DestroyWindow(hProbe);
    const int fRpc = StartRpcService();
    if (argc > 1) {
        FILE* f = _wfopen(argv[1], L"w");
        if (f) { fprintf(f, "desktop=%d rpcss=%d\n", hDesk != NULL, fRpc); fclose(f); }
    }
    for (;;) Sleep(INFINITE);
}
