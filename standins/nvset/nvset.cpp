// Stand-in for the driver's settings module: the twelve NVDM_* entries by
// name. The system only loads it and closes what it opened; the entries
// answer failure. Built without NVDM_ResetDC for the lacking variant.
#include <windows.h>

extern "C" {
__declspec(dllexport) HANDLE WINAPI NVDM_OpenW(LPCWSTR, LPCWSTR) { return nullptr; }
__declspec(dllexport) BOOL WINAPI NVDM_GetDriverInfo(HANDLE, LPVOID, DWORD) { return FALSE; }
__declspec(dllexport) int WINAPI NVDM_GetCommandLevel(HANDLE) { return 0; }
__declspec(dllexport) BOOL WINAPI NVDM_GetRange(HANDLE, DWORD, LPVOID, DWORD) { return FALSE; }
__declspec(dllexport) BOOL WINAPI NVDM_GetData(HANDLE, DWORD, LPVOID, DWORD) { return FALSE; }
__declspec(dllexport) BOOL WINAPI NVDM_SetData(HANDLE, DWORD, LPCVOID, DWORD) { return FALSE; }
__declspec(dllexport) HDC WINAPI NVDM_CreateDC(HANDLE) { return nullptr; }
#ifndef LUM_STANDIN_LACK
__declspec(dllexport) HDC WINAPI NVDM_ResetDC(HANDLE, HDC) { return nullptr; }
#endif
__declspec(dllexport) BOOL WINAPI NVDM_DeleteDC(HANDLE, HDC) { return TRUE; }
__declspec(dllexport) BOOL WINAPI NVDM_GetDevMode(HANDLE, LPVOID, DWORD) { return FALSE; }
__declspec(dllexport) BOOL WINAPI NVDM_UpdateDevMode(HANDLE, LPVOID) { return FALSE; }
__declspec(dllexport) BOOL WINAPI NVDM_Close(HANDLE) { return TRUE; }
}
