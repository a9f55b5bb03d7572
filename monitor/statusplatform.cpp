#include "monitor/statusplatform.h"

#include <memory>

#include "foundation/handles.h"
#include "monitor/prninkinfoex.h"
#include "foundation/registrykey.h"
#include "monitor/statusreply.h"
#include "monitor/vuzidchannel.h"

namespace {

bool NoPrinterInfo(StatusPrinterInfo&) noexcept { return false; }

// The maintenance utilities talk to the printer over the local command
// channel; a network channel does not carry them.
bool LocalCommandChannelUsable(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept {
    const bool bPrinter = pszPrinter && *pszPrinter;
    if (!bPrinter && !(pszPort && *pszPort)) return false;
    CVuZidChannel channel(bPrinter ? 1 : 0, bPrinter ? pszPrinter : pszPort, LUM_CHANNEL_LOCAL,
                          VUZID_MODE_COMMAND);
    return channel.IsSelected() && !channel.IsNetworkChannel();
}

CPrinterHandle OpenByName(LPCWSTR pszName) noexcept {
    CPrinterHandle h;
    if (pszName && *pszName) {
        HANDLE hRaw = nullptr;
        if (OpenPrinterW(const_cast<LPWSTR>(pszName), &hRaw, nullptr)) h.Reset(hRaw);
    }
    return h;
}

bool SpoolerJobDataType(DWORD dwJobId, LPCWSTR pszPrinter, LPCWSTR pszPort, CRefString& strType) noexcept {
    strType.Clear();
    CPrinterHandle h = OpenByName(pszPrinter);
    if (!h) h = OpenByName(pszPort);
    if (!h) return false;
    DWORD cbNeeded = 0;
    GetJobW(h.Get(), dwJobId, 1, nullptr, 0, &cbNeeded);
    if (cbNeeded < sizeof(JOB_INFO_1W)) return false;   // no such job, or a record too small to read
    std::unique_ptr<BYTE[]> pb(new (std::nothrow) BYTE[cbNeeded]);
    if (!pb) return false;
    if (!GetJobW(h.Get(), dwJobId, 1, pb.get(), cbNeeded, &cbNeeded)) return false;
    const auto* pJob = reinterpret_cast<const JOB_INFO_1W*>(pb.get());
    if (!pJob->pDatatype) return false;
    strType = pJob->pDatatype;
    return true;
}

bool SpoolerHasJobs(LPCWSTR pszPrinter) noexcept {
    CPrinterHandle h = OpenByName(pszPrinter);
    if (!h) return false;
    // A one-byte buffer: the call fails, but the size it asks for tells
    // whether any job record exists.
    BYTE by = 0;
    DWORD cbNeeded = 0, cReturned = 0;
    EnumJobsW(h.Get(), 0, 2, 1, &by, 1, &cbNeeded, &cReturned);
    return cbNeeded != 0;
}

// The user's country: a debug override first, else the regional setting.
int RegistryNation() noexcept {
    auto read = [](LPCWSTR pszKey, LPCWSTR pszValue) -> int {
        CRegistryKey key(HKEY_CURRENT_USER, pszKey, FALSE, KEY_READ);
        if (!key.IsOpen()) return -1;
        const CRefString s = key.QueryString(pszValue, L"", 260 * sizeof(WCHAR));
        return s.IsEmpty() ? -1 : _wtoi(s);
    };
    const int n = read(L"Software\\Norva\\LUM3\\Debug", L"Debug_Nation");
    return n != -1 ? n : read(L"Control Panel\\International\\Geo", L"Nation");
}

bool InkCartridgeText(LPCWSTR pszPrinter, HMODULE hResModule, CRefString& strText) noexcept {
    CPrnInkInfoEx info(pszPrinter, hResModule);
    return info.GetInkCartridge(strText) == 1;
}

}  // namespace

CStatusPlatform DefaultStatusPlatform() noexcept {
    return CStatusPlatform{NoPrinterInfo, LocalCommandChannelUsable, SpoolerJobDataType, SpoolerHasJobs, RegistryNation,
                           InkCartridgeText};
}

CStatusPlatform& StatusPlatform() noexcept {
    static CStatusPlatform s_platform = DefaultStatusPlatform();
    return s_platform;
}
