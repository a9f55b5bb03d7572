// Calling contract of the driver's language module (outside this system):
// the entries are bound by name and called with these arguments.
#pragma once
#include <windows.h>

// Parameter record handed to LMWInitialize.
struct LMW_INIT_PARAM {
    LPCWSTR pszDriverName;
    LPCWSTR pszDataFile;   // the driver's data file, full path
    WORD wReserved;        // always 0xFFFF from us
};

constexpr DWORD LMW_INIT_VERSION = 1;
constexpr int LMW_OK = 1;

using PFN_LMWInitialize = int(WINAPI*)(DWORD dwVersion, const LMW_INIT_PARAM* pParam, HANDLE* phContext);
using PFN_LMWUnInitialize = int(WINAPI*)(HANDLE hContext);
// pcchPath: in, the buffer's size in units.
using PFN_LMWGetLibraryPath = int(WINAPI*)(HANDLE hContext, LPCWSTR pszSection, LPCWSTR pszKey, LPWSTR pszPath,
                                           DWORD* pcchPath);
using PFN_LMWGetInformation = int(WINAPI*)(HANDLE hContext, DWORD dwWhat, LPVOID pBuffer, DWORD* pcbBuffer);
