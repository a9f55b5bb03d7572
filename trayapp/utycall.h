// Maintenance-utility calls of the tray program: menu items that name an
// entry of the driver's utility library run it on a worker thread, one at a
// time per printer, kept apart by a named semaphore that other processes of
// the logon honour too.
#pragma once
#include <windows.h>

#include "foundation/handles.h"

class CUtyCall {
public:
    CUtyCall() = default;
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;
    // Joins a worker that has released the semaphore but not yet ended.
    ~CUtyCall();

    // 1 when the command text holds the model profile's UTILITY text.
    static int IsUtyCallMenu(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszModel, LPCWSTR pszText);
    // Takes the printer's semaphore and hands the call to a worker; returns
    // at once. Nothing happens while a utility for the printer runs. A
    // library named by its bare file name is the one in the driver's install
    // folder (null or empty: none, and the call does nothing).
    void StartUtyCall(LPCWSTR pszPrinter, LPCWSTR pszText, LPCWSTR pszInstallDir);
    // True while a utility for the printer runs (in any process).
    bool CheckUtyCall() const noexcept;
    // Blocks until no utility runs, pumping this thread's messages meanwhile,
    // then gives the semaphore back. For the window's destruction.
    void WaitUtyCallEnd() noexcept;
    bool HasSemaphore() const noexcept { return m_hSemaphore.IsValid(); }

private:
    static unsigned __stdcall ThreadMain(void* pArg) noexcept;
    void UtyCallMain() noexcept;
    void ReleaseSemaphoreOnce() noexcept;

    // Handed to the utility entry: printer name, then buffers 4, 1 and 2,
    // which the tray program leaves empty.
    WCHAR m_szBuf1[260] = {};
    WCHAR m_szBuf2[260] = {};
    WCHAR m_szPrinter[260] = {};
    WCHAR m_szBuf4[260] = {};
    WCHAR m_szLibrary[260] = {};
    int m_nUtyNo = 0;
    CKernelHandle m_hSemaphore;
    CKernelHandle m_hThread;
};
