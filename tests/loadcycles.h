// Test helper: a host that loads and frees a library over and over, as a
// driver host does, more often than a process has thread-storage slots
// (64 + 1024). A library that took a slot at each load would make one of
// these loads fail or abort the process.
#pragma once
#include <windows.h>

constexpr int kLoadCyclesPastSlotTable = 1200;

// The index of the first load that failed, or -1 when all cLoads succeeded.
inline int FirstFailedLoad(const wchar_t* pszPath, int cLoads) {
    for (int i = 0; i < cLoads; ++i) {
        HMODULE h = LoadLibraryW(pszPath);
        if (!h) return i;
        FreeLibrary(h);
    }
    return -1;
}

// Whether the process can still take a thread-storage slot.
inline bool ThreadSlotLeft() {
    const DWORD nIndex = TlsAlloc();
    if (nIndex == TLS_OUT_OF_INDEXES) return false;
    TlsFree(nIndex);
    return true;
}
