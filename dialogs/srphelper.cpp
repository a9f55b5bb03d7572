// The driver's print-service helper, kept in step with the printer-sharing
// agent: installed while the agent is on, removed while it is off.
//
// The helper installs itself as a service, which then runs with the
// system's rights. It therefore runs only from where the driver put it, the
// driver's own install folder, which only administrators can change; it is
// never copied into a folder that every user may write to, where anyone
// could put a program of their own in its place before the service starts.
#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>

#include "dialogs/agentdriver.h"
#include "dialogs/sharedagent.h"
#include "foundation/handles.h"
#include "foundation/lumhelpers.h"
#include "foundation/profile.h"
#include "foundation/tracelog.h"

namespace {

constexpr wchar_t kDefaultService[] = L"NORVA_PM_RPCV2_01";
constexpr int kRemoveWaitSteps = 20;
constexpr DWORD kRemoveWaitStepMs = 500;

struct CServiceHandleTraits {
    using Type = SC_HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { CloseServiceHandle(h); }
};
using CServiceHandle = CUniqueHandle<CServiceHandleTraits>;

bool SamePath(const std::wstring& a, const std::wstring& b) noexcept {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The program part of a service's command line: quoted, or up to the first blank.
std::wstring ProgramOf(const std::wstring& sCommand) {
    if (!sCommand.empty() && sCommand.front() == L'"') {
        const size_t end = sCommand.find(L'"', 1);
        return end == std::wstring::npos ? std::wstring() : sCommand.substr(1, end - 1);
    }
    return sCommand.substr(0, sCommand.find(L' '));
}

}  // namespace

// The helper as the driver installed it: a file directly in the driver's
// install folder. A name that reaches into another folder, or anything but
// a plain readable file, is refused: the service would run whatever lies there.
static std::wstring CheckedSrpSource(const CSharedPrinterOption& opt, int& nError) {
    nError = -1;
    wchar_t szSource[LUM_PATH_UNITS] = {};
    if (!GetSrvHelperPath(szSource, opt.m_sDriver.c_str(), opt.m_sModel.c_str(), opt.m_sPrinter.c_str()) ||
        !szSource[0])
        return {};
    const std::wstring sSource = szSource;
    const std::wstring sFolder = AgentDriverFolder(opt.m_sDriver.c_str(), opt.m_sPrinter.c_str());
    nError = -2;
    if (sFolder.empty() || sSource.size() <= sFolder.size() || !SamePath(sSource.substr(0, sFolder.size()), sFolder))
        return {};
    const std::wstring sName = sSource.substr(sFolder.size());
    if (sName.find_first_of(L"\\/:\"") != std::wstring::npos || sName == L"." || sName == L"..") return {};
    CFileHandle hFile(CreateFileW(sSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!hFile) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(hFile.Get(), &info)) return {};
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return {};
    nError = 0;
    return sSource;
}

int CSharedPrinterOption::ChkSRP() noexcept {
    CServiceHandle hManager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!hManager) return -2;
    const wchar_t* pszService = m_sServiceName.empty() ? kDefaultService : m_sServiceName.c_str();
    CServiceHandle hService(OpenServiceW(hManager.Get(), pszService, SERVICE_QUERY_STATUS));
    if (!hService) return -1;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(hService.Get(), &status)) return 0;
    return status.dwCurrentState == SERVICE_RUNNING ? 2 : 1;
}

int CSharedPrinterOption::SetSRP(int fInstall) noexcept {
    CTraceLog log(L"SetSRP");
    try {
        int nError = 0;
        const std::wstring sSource = CheckedSrpSource(*this, nError);
        if (sSource.empty()) {
            log.Print(L"no usable helper (%d)\n", nError);
            return nError;
        }
        // The program's own answer is not waited for; one that did not even
        // start is not reported as started.
        return StartProgram(sSource.c_str(), fInstall ? L"/IS" : L"/R") ? 1 : 0;
    } catch (...) {
        return -1;
    }
}

int CSharedPrinterOption::UpdateSrpHelper() noexcept {
    CTraceLog log(L"UpdateSrpHelper");
    try {
        int nError = 0;
        const std::wstring sSource = CheckedSrpSource(*this, nError);
        if (sSource.empty()) return nError;
        // Current when the installed service already runs the driver's own
        // helper; any other program (an older copy elsewhere) is replaced.
        CServiceHandle hManager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!hManager) return -3;
        const wchar_t* pszService = m_sServiceName.empty() ? kDefaultService : m_sServiceName.c_str();
        CServiceHandle hService(OpenServiceW(hManager.Get(), pszService, SERVICE_QUERY_CONFIG));
        if (!hService) return -3;
        DWORD cbNeeded = 0;
        QueryServiceConfigW(hService.Get(), nullptr, 0, &cbNeeded);
        // The size comes from the service manager: bounded before it is used.
        if (cbNeeded < sizeof(QUERY_SERVICE_CONFIGW) || cbNeeded > 64 * 1024) return -3;
        std::unique_ptr<BYTE[]> buffer(new BYTE[cbNeeded]());
        auto* pConfig = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.get());
        if (!QueryServiceConfigW(hService.Get(), pConfig, cbNeeded, &cbNeeded)) return -3;
        const std::wstring sCommand = pConfig->lpBinaryPathName ? pConfig->lpBinaryPathName : L"";
        hService.Reset();
        if (SamePath(ProgramOf(sCommand), sSource)) return 0;
        log.Print(L"service runs %s: reinstalled from %s\n", sCommand.c_str(), sSource.c_str());
        SetSRP(0);
        for (int i = 0; i < kRemoveWaitSteps && ChkSRP() >= 0; ++i) Sleep(kRemoveWaitStepMs);
        SetSRP(1);
        return 1;
    } catch (...) {
        return -1;
    }
}
