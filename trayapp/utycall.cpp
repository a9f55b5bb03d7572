#include "trayapp/utycall.h"

#include <process.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>

#include "foundation/datreader.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"
#include "trayapp/traytext.h"

namespace {
using PFN_UtyEntry = int(WINAPI*)(LPWSTR, LPWSTR, LPWSTR, LPWSTR);

bool Empty(LPCWSTR psz) noexcept { return !psz || !*psz; }
}  // namespace

CUtyCall::~CUtyCall() {
    // The worker's last act is releasing the semaphore; wait for it to leave.
    if (m_hThread) WaitForSingleObject(m_hThread.Get(), INFINITE);
}

int CUtyCall::IsUtyCallMenu(LPCWSTR pszDriver, LPCWSTR pszPrinter, LPCWSTR pszModel, LPCWSTR pszText) {
    if (Empty(pszDriver) || Empty(pszPrinter) || Empty(pszModel) || Empty(pszText)) return 0;
    const std::wstring sKey = std::wstring(L"Software\\NORVA\\LUM3\\Driver\\") + pszDriver;
    const CRefString sProfile = CDatReader().GetPrivateRegString(pszPrinter, sKey.c_str(), L"Profile");
    if (sProfile.IsEmpty() || size_t(sProfile.GetLength()) > kTrayNameMax) return 0;
    const CRefString sUty = GetModelProfileString(sProfile, pszModel, L"UTILITY");
    if (sUty.IsEmpty() || size_t(sUty.GetLength()) > kTrayNameMax) return 0;
    return wcsstr(pszText, sUty) ? 1 : 0;
}

void CUtyCall::StartUtyCall(LPCWSTR pszPrinter, LPCWSTR pszText, LPCWSTR pszInstallDir) {
    if (Empty(pszPrinter) || !pszText) return;
    if (!m_hSemaphore) {
        const std::wstring sName = UtySemaphoreName(pszPrinter);
        m_hSemaphore.Reset(CreateSemaphoreW(nullptr, 1, 1, sName.c_str()));
        if (!m_hSemaphore) return;
    }
    if (WaitForSingleObject(m_hSemaphore.Get(), 0) != WAIT_OBJECT_0) {
        LogLine(L"CUtyCall::StartUtyCall : busy");
        return;   // a utility for this printer runs already
    }
    // The previous worker has released the semaphore, so it is at its end.
    if (m_hThread) {
        WaitForSingleObject(m_hThread.Get(), INFINITE);
        m_hThread.Reset();
    }
    const size_t cchPrinter = wcslen(pszPrinter);
    CUtyCommand cmd;
    std::wstring sLibrary;
    if (cchPrinter > kTrayNameMax || !ParseUtyCommand(pszText, cmd) ||
        !ResolveUtyLibrary(cmd.sLibrary, pszInstallDir ? pszInstallDir : L"", sLibrary)) {
        ReleaseSemaphoreOnce();
        return;
    }
    wmemcpy(m_szPrinter, pszPrinter, cchPrinter + 1);
    wmemcpy(m_szLibrary, sLibrary.c_str(), sLibrary.size() + 1);
    m_nUtyNo = cmd.nNumber;
    const uintptr_t h = _beginthreadex(nullptr, 0, &CUtyCall::ThreadMain, this, 0, nullptr);
    if (!h) {
        ReleaseSemaphoreOnce();   // no worker will ever give it back
        return;
    }
    m_hThread.Reset(reinterpret_cast<HANDLE>(h));
}

unsigned __stdcall CUtyCall::ThreadMain(void* pArg) noexcept {
    static_cast<CUtyCall*>(pArg)->UtyCallMain();
    return 0;
}

void CUtyCall::UtyCallMain() noexcept {
    // The library comes from the driver's menu value: a relative path left
    // here would be looked up along the search path and could load a
    // stranger's file.
    if (PathIsRelativeW(m_szLibrary)) {
        ReleaseSemaphoreOnce();
        return;
    }
    CLibrary lib(LumLoadLibrary(m_szLibrary));
    if (!lib) {
        ReleaseSemaphoreOnce();
        return;
    }
    const wchar_t* pszEntry = UtyEntryName(m_nUtyNo);
    if (pszEntry && IsCalledUty(m_nUtyNo)) {
        char szEntry[64];
        if (WideCharToMultiByte(CP_ACP, 0, pszEntry, -1, szEntry, sizeof szEntry, nullptr, nullptr) > 0) {
            const auto pfn = reinterpret_cast<PFN_UtyEntry>(reinterpret_cast<void*>(GetProcAddress(lib.Get(), szEntry)));
            if (pfn) pfn(m_szPrinter, m_szBuf4, m_szBuf1, m_szBuf2);
        }
    }
    lib.Reset();
    ReleaseSemaphoreOnce();
}

void CUtyCall::ReleaseSemaphoreOnce() noexcept {
    if (m_hSemaphore) ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
}

bool CUtyCall::CheckUtyCall() const noexcept {
    if (!m_hSemaphore) return false;
    if (WaitForSingleObject(m_hSemaphore.Get(), 0) != WAIT_OBJECT_0) return true;
    ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
    return false;
}

void CUtyCall::WaitUtyCallEnd() noexcept {
    if (!m_hSemaphore) return;
    HANDLE h = m_hSemaphore.Get();
    bool fQuit = false;
    int nQuitCode = 0;
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) break;
        if (r != WAIT_OBJECT_0 + 1) return;   // a failed wait must not spin
        // Keep the thread's windows (and the shell's messages) answered while
        // the utility finishes.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                fQuit = true;   // handed back to the outer loop once the wait is over
                nQuitCode = int(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    ReleaseSemaphore(h, 1, nullptr);
    if (fQuit) PostQuitMessage(nQuitCode);
}
