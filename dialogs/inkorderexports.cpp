// The ink-order exports and their back-ends: the single-instance dialog per
// printer target and host program, and the host program started once per
// printer of a driver.
#include "dialogs/inkorderexports.h"

#include <winspool.h>

#include <memory>
#include <new>
#include <string>

#include "dialogs/buynowurl.h"
#include "dialogs/inkorderdlg.h"
#include "dialogs/inkordertext.h"
#include "foundation/datreader.h"
#include "foundation/drvaux.h"
#include "foundation/handles.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/iconlaunch.h"
#include "monitor/regsetup.h"
#include "monitor/targetprinter.h"

namespace {

// Test seams read by CallerPath and RunInkOrderDialog; a default-constructed value, with both
// members null, sends both to the real calls.
CInkOrderExportHooks g_hooks;

// A null pointer and an empty string count alike, so every check below treats a missing name and a
// blank one the same.
bool IsNoText(LPCWSTR psz) noexcept { return !psz || !*psz; }
// A null text becomes an empty string, so a record's missing text can still be passed on as a
// valid pointer through c_str().
std::wstring Text(LPCWSTR psz) { return psz ? std::wstring(psz) : std::wstring(); }

// The calling program's full path; false when it does not fit 260 units.
bool CallerPath(std::wstring& sPath) {
    // A set hook replaces the module lookup, and an empty hook path fails just as a zero-length
    // result from the system would.
    if (g_hooks.pszCallerPath) {
        sPath = g_hooks.pszCallerPath;
        return !sPath.empty();
    }
    wchar_t sz[MAX_PATH] = {};
    // A null module asks for the current process's executable, not this library. On truncation the
    // return equals the buffer size, so a 300-unit path returns 260 and is rejected below.
    const DWORD cch = GetModuleFileNameW(nullptr, sz, MAX_PATH);
    // A path cut at the buffer's end names another file.
    if (cch == 0 || cch >= MAX_PATH) return false;
    sPath = sz;
    return true;
}

// A single-instance mutex created and owned in one call: "already exists"
// comes from the call that would create it, so two callers cannot both pass
// (a test of existence followed by a creation leaves a gap between them).
class COwnedMutex {
public:
    explicit COwnedMutex(const std::wstring& sName) noexcept {
        m_h.Reset(CreateMutexW(nullptr, TRUE, sName.c_str()));
        // GetLastError must be read straight after CreateMutexW, before another call can overwrite
        // it. An existing mutex is not granted to this caller even with TRUE, so its handle is
        // dropped and the object ends up not owning anything.
        if (m_h && GetLastError() == ERROR_ALREADY_EXISTS) m_h.Reset();
        m_fOwned = m_h.IsValid();
    }
    // Only a mutex this object created is released. The handle member is destroyed after this body
    // runs, so the release still sees a live handle.
    ~COwnedMutex() {
        if (m_fOwned) ReleaseMutex(m_h.Get());
    }
    // Copying is forbidden so that the release in the destructor happens exactly once.
    COwnedMutex(const COwnedMutex&) = delete;
    COwnedMutex& operator=(const COwnedMutex&) = delete;
    bool IsOwned() const noexcept { return m_fOwned; }

private:
    CKernelHandle m_h;
    bool m_fOwned = false;
};

// The test hook runs when set; otherwise a fresh CInkOrderDlgCall loads the resource library and
// runs the modal dialog.
int RunInkOrderDialog(LPCWSTR pszResourcePath, const InkOrderExpInfo& info) {
    if (g_hooks.pfnDialog) return g_hooks.pfnDialog(pszResourcePath, info);
    return CInkOrderDlgCall().DoModal(pszResourcePath, info);
}

}  // namespace

// The hook values are copied, so the caller's struct need not outlive the call. The caller-path
// pointer is copied as a pointer, though, so its text must stay alive while the hooks are in
// force.
void SetInkOrderExportHooksForTest(const CInkOrderExportHooks* pHooks) noexcept {
    g_hooks = pHooks ? *pHooks : CInkOrderExportHooks{};
}

// Walks the sub-keys of the local target root under the current user and returns the first whose
// REG_SZ "Name" matches the printer exactly, case included. The output is emptied first, so every
// 0 return leaves an empty string whenever pszOut is not null.
int GetTargetSubKeyName(LPCWSTR pszPrinter, LPWSTR pszOut) noexcept {
    try {
        if (pszOut) pszOut[0] = L'\0';
        if (!pszPrinter || !pszOut) return 0;
        CRegistryKey root(HKEY_CURRENT_USER, kLocalTargetRoot, FALSE, KEY_READ);
        if (!root.IsOpen()) return 0;
        // The loop ends at the first error other than ERROR_MORE_DATA, including the end of the
        // list, and returns 0. Keys that fail to open or have no string "Name" are skipped.
        for (DWORD i = 0;; ++i) {
            wchar_t szSub[MAX_PATH] = {};
            DWORD cchSub = MAX_PATH;
            const LONG lr = RegEnumKeyExW(root.GetHandle(), i, szSub, &cchSub, nullptr, nullptr, nullptr, nullptr);
            if (lr == ERROR_MORE_DATA) continue;   // a name longer than the buffer is no target of ours
            if (lr != ERROR_SUCCESS) return 0;
            CRegistryKey sub(root.GetHandle(), szSub, FALSE, KEY_READ);
            if (!sub.IsOpen()) continue;
            // "Name" is read within 520 bytes and compared whole.
            wchar_t szName[261] = {};
            // cb counts bytes: 520 bytes is 260 wide units, which leaves element 260 free for the
            // terminator written below.
            DWORD cb = 520, dwType = 0;
            if (RegQueryValueExW(sub.GetHandle(), L"Name", nullptr, &dwType, reinterpret_cast<BYTE*>(szName), &cb) !=
                    ERROR_SUCCESS ||
                dwType != REG_SZ)
                continue;
            // The stored value may lack its own terminator, so one is written after the units
            // actually read, capped at index 260. For example, a four-letter name stored with its
            // null gives cb 10, so unit 5 is set.
            szName[cb / sizeof(wchar_t) < 260 ? cb / sizeof(wchar_t) : 260] = L'\0';
            if (wcscmp(szName, pszPrinter) != 0) continue;
            // At most 259 units plus a terminator are copied, matching the 260-unit output the
            // caller must supply.
            wcsncpy(pszOut, szSub, MAX_PATH - 1);
            pszOut[MAX_PATH - 1] = L'\0';
            return 1;
        }
    } catch (...) {
        return 0;
    }
}

// Finds the printer's driver, builds that driver's InkOrder key path and reads the named value
// through CDatReader by printer. strOut is cleared first, so every 0 return, including one from an
// exception, leaves it empty.
int GetInkTankType(LPCWSTR pszValue, LPCWSTR pszPrinter, int nNameKind, CRefString& strOut) noexcept {
    CTraceLog log(L"GetInkTankType");
    try {
        strOut.Clear();
        log.Print(L"NameKind = %d\n", nNameKind);
        if (IsNoText(pszValue) || IsNoText(pszPrinter)) return 0;
        const CRefString strDriver = GetPrnDriverName(pszPrinter);
        if (strDriver.IsEmpty()) return 0;
        const std::wstring sKey = L"Software\\NORVA\\LUM3\\Driver\\" + std::wstring(strDriver) + L"\\InkOrder";
        if (sKey.size() >= MAX_PATH) return 0;   // the key path is held in 260 units
        strOut = CDatReader().GetPrivateRegString(pszPrinter, sKey.c_str(), pszValue);
        return strOut.IsEmpty() ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

// Returns 2 before any dialog runs when the path is empty or the library fails to load; otherwise
// it returns the dialog's own result.
int CInkOrderDlgCall::DoModal(LPCWSTR pszResourcePath, const InkOrderExpInfo& info) noexcept {
    if (IsNoText(pszResourcePath)) return 2;
    CLibrary hResource(LumLoadLibrary(pszResourcePath));
    if (!hResource) return 2;
    // The dialog puts the library-wide modules back before it returns; only then is the library freed.
    return ExpInkOrderDoModal(hResource.Get(), &info);
}

// The steps run in order, each ending the call silently on failure: all four names present, a
// printer of ours, the caller path, the registry target (written with defaults when missing), and
// the single-instance mutex. Only after that are the URL, tank type and resource path read.
void CallInkOrder2(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                   const TavrimPopUpRecord& record) noexcept {
    CTraceLog log(L"CallInkOrder2");
    try {
        if (IsNoText(pszPrinter) || IsNoText(pszModel) || IsNoText(pszDriver) || IsNoText(pszPort)) return;
        if (!IsMyTargetPrinter(pszPrinter)) return;
        std::wstring sCaller;
        if (!CallerPath(sCaller)) return;
        wchar_t szSubKey[MAX_PATH] = {};
        if (!GetTargetSubKeyName(pszPrinter, szSubKey)) {
            log.Print(L"GetTargetPrinterKey : error\n");
            if (!CreateDefaultRegistry(pszPrinter, pszDriver, pszModel, pszPort)) {
                log.Print(L"CreateDefaultRegistry : error\n");
                return;
            }
        }
        // An empty mutex name stops the call before any mutex is created.
        const std::wstring sMutex = InkOrderMutexName(szSubKey, sCaller.c_str());
        if (sMutex.empty()) return;
        // The mutex lives to the end of the try block, past RunInkOrderDialog. A second call with
        // the same name therefore returns while the dialog is still open.
        const COwnedMutex mutex(sMutex);
        if (!mutex.IsOwned()) {
            log.Print(L"the ink-order dialog is open already\n");
            return;
        }
        // Only a nonzero type goes on. The type also decides below whether the remaining-ink text
        // is passed.
        const int nType = InkOrderTypeOfMode(record.pszOrderMode);
        if (nType == 0) return;
        CRefString strUrl;
        if (!GetNewInkOrderURL(L"INK_OrderURL", pszDriver, 2, strUrl)) return;
        CRefString strTank;
        if (!GetInkTankType(L"InkTankType", pszPrinter, 1, strTank)) {
            log.Print(L"After GetInkTankType\n");
            return;
        }
        wchar_t szResource[MAX_PATH] = {};
        if (!GetResPath(szResource, MAX_PATH, pszDriver, pszModel, pszPrinter)) return;
        // For type 3 the remaining-ink text is passed as empty, whatever the record holds.
        const std::wstring sRemain = nType == 3 ? std::wstring() : Text(record.pszInkRemain);
        // The record's texts are copied into locals that outlive the dialog call, so the pointers
        // in info stay valid throughout and null texts become empty.
        const std::wstring sNotify = Text(record.pszNotifyCode), sInkCode = Text(record.pszInkCode);
        const InkOrderExpInfo info{pszPrinter,     pszDriver,    pszPort,         pszModel,       nType,
                                   sRemain.c_str(), strUrl,      strTank,         sNotify.c_str(), sInkCode.c_str()};
        // The dialog's result is dropped; nothing of it reaches the export's caller.
        RunInkOrderDialog(szResource, info);
    } catch (...) {
    }
}

// Starts one command for each local or connected printer whose driver name matches pszDriver
// exactly. Each command is built from the caller path, the SMRT_TAVRIM flag and that printer's
// names.
int ExecuteInkOrderWithSameDrivers(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszOrderMode) noexcept {
    CTraceLog log(L"ExecuteInkOrderWithSameDrivers");
    try {
        // Only the mode exactly as written: the host program asks for the menu form alone.
        if (!pszOrderMode || wcscmp(pszOrderMode, L"MENU") != 0) return 0;
        if (IsNoText(pszDriver)) return 0;
        std::wstring sCaller;
        if (!CallerPath(sCaller)) return 0;
        const std::wstring sKey = L"Software\\NORVA\\LUM3\\Driver\\" + std::wstring(pszDriver);
        // fSmart is true only when the SMRT_TAVRIM value names an existing file, not a folder. The
        // same flag goes into every command line.
        const CRefString strSmart = CDatReader().GetPrivateRegStringByDriver(pszDriver, sKey.c_str(), L"SMRT_TAVRIM");
        const DWORD dwAttr = strSmart.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(strSmart);
        const bool fSmart = dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & FILE_ATTRIBUTE_DIRECTORY) == 0;

        const DWORD dwFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD cbNeeded = 0, nCount = 0;
        // This first call only sizes the buffer: with no buffer it reports the bytes needed. Zero
        // means no printers or an error, and both return 0.
        EnumPrintersW(dwFlags, nullptr, 2, nullptr, 0, &cbNeeded, &nCount);
        if (cbNeeded == 0) return 0;
        std::unique_ptr<BYTE[]> pBuffer(new (std::nothrow) BYTE[cbNeeded]);
        if (!pBuffer) return 0;
        // nCount and cbNeeded are refreshed here. If a printer is added between the two calls, the
        // buffer is too small, this call fails and 0 is returned.
        if (!EnumPrintersW(dwFlags, nullptr, 2, pBuffer.get(), cbNeeded, &cbNeeded, &nCount)) return 0;
        // The count never claims more records than the buffer holds.
        if (nCount > cbNeeded / sizeof(PRINTER_INFO_2W)) nCount = cbNeeded / sizeof(PRINTER_INFO_2W);
        const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(pBuffer.get());
        for (DWORD i = 0; i < nCount; ++i) {
            const PRINTER_INFO_2W& pi = pInfo[i];
            // The spooler may list entries without names.
            if (!pi.pDriverName || !pi.pPrinterName || wcscmp(pi.pDriverName, pszDriver) != 0) continue;
            const SameDriversNames names{sCaller.c_str(), fSmart,        pszOrderMode, pi.pPrinterName,
                                         pi.pPortName ? pi.pPortName : L"", pszDriver, pszModel ? pszModel : L""};
            std::wstring sCommand;
            // A printer whose command line cannot be built is logged and skipped; the other
            // printers still run.
            if (!SameDriversCommandLine(names, sCommand)) {
                log.Print(L"a name with a quote is not started: %s\n", pi.pPrinterName);
                continue;
            }
            log.Print(L"CmdLine : %s\n", sCommand.c_str());
            // Each launch's result goes unchecked, and 1 is returned once the loop ends, even when
            // no printer matched.
            Execute(sCommand.c_str());
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" int LUMAPI PrTavrimPopUp(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszPort, LPCWSTR pszModel,
                                    const TavrimPopUpRecord* pRecord) noexcept {
    CTraceLog log(L"PrTavrimPopUp");
    try {
        // Without a record there is no order mode to act on; the host is
        // still told 1, as for every other call that opens nothing.
        if (!pRecord) {
            log.Print(L"no record\n");
            return 1;
        }
        // The copy holds the same four pointers, so the texts they point to still belong to the
        // caller for the whole call.
        const TavrimPopUpRecord record = *pRecord;
        // The route object lives until return, so CallInkOrder2 and everything it reaches run
        // under the by-driver route for pszDriver.
        const CDrvAuxRouteScope route(DRVAUX_BY_DRIVER, pszDriver);
        CallInkOrder2(pszPrinter, pszDriver, pszPort, pszModel, record);
        return 1;
    } catch (...) {
        return 1;
    }
}

// Works like PrTavrimPopUp: it routes by driver, runs the back-end, ignores its 0 or 1 and reports
// 1.
extern "C" int LUMAPI PrTavrSameDrvs(LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszOrderMode) noexcept {
    CTraceLog log(L"PrTavrSameDrvs");
    try {
        const CDrvAuxRouteScope route(DRVAUX_BY_DRIVER, pszDriver);
        ExecuteInkOrderWithSameDrivers(pszDriver, pszModel, pszOrderMode);
        return 1;
    } catch (...) {
        return 1;
    }
}
