// The one way the product loads a library to run its code (loads as data,
// LOAD_LIBRARY_AS_DATAFILE, stay with their callers).
#pragma once
#include <windows.h>

// How LumLoadLibrary treats a name.
enum class LumLibraryName {
    FullPath,   // "X:\dir\file.dll" or "\\server\share\file.dll"
    BareName,   // "file.dll": no "\", "/" or ":"
    Refused,    // anything else: loads nothing
};
LumLibraryName LumClassifyLibraryName(LPCWSTR pszName) noexcept;

// Loads a library by full path (its own folder first for what it needs, then
// the system folders) or by bare name (only the program's folder and the
// system folder). Any other name loads nothing: null with the last error set.
HMODULE LumLoadLibrary(LPCWSTR pszName) noexcept;

// Test seam: replaces the platform's LoadLibraryExW under the loader (nullptr
// restores it), so that tests can play a system without the safe search flags.
using PFN_LUMLOADLIBRARYEX = HMODULE(WINAPI*)(LPCWSTR pszName, HANDLE hFile, DWORD dwFlags);
void LumLoadLibrarySetLoader(PFN_LUMLOADLIBRARYEX pfn) noexcept;
