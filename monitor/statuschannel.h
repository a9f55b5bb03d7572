// Status threads: CNbStatChannel reads the printer status once on its own
// thread (wait dialogs, chip checks); CDetailNbStatus polls for as long as
// the status window is open. Both report with the window messages of
// monitor/windowmsgs.h, or through a completion callback when no window is given.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

#include "foundation/refstring.h"
#include "foundation/handles.h"
#include "monitor/vuzidchannel.h"
#include "monitor/workerthread.h"

class CNbStatChannel : public CVuZidChannel {
public:
    CNbStatChannel(int nNameKind, LPCWSTR pszName, CVuZidBase* pBase = nullptr) noexcept;
    // Ends the thread (waiting) and frees the status. Does not close the
    // channel: owners call NBReceiveCancel and CloseChannel first.
    ~CNbStatChannel() override;

    // True when started; false when a thread still runs or none could start.
    virtual bool StartStatusThread(HWND hWnd, PFN_LUMWORKERCALLBACK pfnCallback, void* pUser) noexcept;
    // Clears the run flag; nWait 1 joins the thread without a time limit.
    virtual void EndStatusThread(int nWait) noexcept;
    // 1 stored, 0 no status, -17, -2 out of memory, other library results; -1 without a handle.
    virtual int GetPrinterStatus() noexcept;
    // Status channel ids in the order they are tried; 0 ends the list.
    virtual DWORD EnumChannel(int nIndex) noexcept;
    virtual void NbStatusThreadMain() noexcept;

    // 1 open, 0 the open failed, -1 no channel selectable.
    int OpenStatusChannel() noexcept;

    // The last status bytes (one-shot thread); read by the owner after the result message.
    const uint8_t* GetStatusBuffer() const noexcept { return m_pStatus.get(); }
    int GetStatusSize() const noexcept { return m_cbStatus; }
    bool IsThreadRunning() const noexcept { return m_thread.IsAlive(); }

protected:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    void Report(UINT uMsg, WPARAM wParam) noexcept;
    bool IsRunFlagSet() const noexcept { return m_fRun.load() != 0; }
    // Pauses on the worker; a stop request ends the pause at once.
    void Pause(DWORD dwMs) const noexcept { m_thread.WaitStop(dwMs); }

    HWND m_hWnd = nullptr;
    PFN_LUMWORKERCALLBACK m_pfnCallback = nullptr;
    void* m_pUser = nullptr;
    CWorkerThread m_thread;
    std::atomic<int> m_fRun{0};   // cleared by the owner, read by the thread
    std::unique_ptr<uint8_t[]> m_pStatus;
    int m_cbStatus = 0;
};

class CDetailNbStatus : public CNbStatChannel {
public:
    static constexpr int kLocalPeriodSeconds = 5;
    static constexpr int kNetworkPeriodSeconds = 30;

    CDetailNbStatus(int nNameKind, LPCWSTR pszName, CVuZidBase* pBase = nullptr) noexcept;
    // Ends the thread here already: it runs this class's overrides.
    ~CDetailNbStatus() override;

    int GetPrinterStatus() noexcept override;
    DWORD EnumChannel(int nIndex) noexcept override;
    void NbStatusThreadMain() noexcept override;

    // False while the thread runs.
    bool Initialize(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel, LPCWSTR pszMapBase) noexcept;
    // "ComStatus" mapped: 0 -> -1, 1 -> 1, 3 -> -2, 4 -> -3, 5 -> -4, other -> 0.
    int GetComStatusResult() noexcept;
    // 1 the device ID's model is ours, -2 another, -1 none in the device ID.
    int CheckModelIDFromVUZID() noexcept;
    // Seconds to the next read: 1 while printing, else the local or network period.
    int GetStatusInterval() const noexcept;

    const CRefString& GetJobMapName() const noexcept { return m_strJobMap; }
    bool IsPrinting() const noexcept { return m_fPrinting.load() != 0; }
    // The status window's poll periods from the driver's settings; a value
    // of 0 or less keeps the current one. Set before the thread starts.
    void SetIntervals(int nLocalSeconds, int nNetworkSeconds) noexcept {
        if (nLocalSeconds > 0) m_nLocalPeriod = nLocalSeconds;
        if (nNetworkSeconds > 0) m_nNetworkPeriod = nNetworkSeconds;
    }
    // A popup start marks the thread as printing, so that its first reads
    // take the status the monitoring run stored.
    void SetPrinting(bool fPrinting) noexcept { m_fPrinting.store(fPrinting ? 1 : 0); }

private:
    int StatusFromRegistry() noexcept;
    int StatusFromPrinter() noexcept;
    bool JobMappingExists() const noexcept;

    CRefString m_strModel;
    CRefString m_strPrinter;
    CRefString m_strPort;
    CRefString m_strJobMap;
    CRegKey m_hStatusKey;   // the printer's key the thread stores each status in
    std::atomic<int> m_fPrinting{0};
    int m_nLocalPeriod = kLocalPeriodSeconds;
    int m_nNetworkPeriod = kNetworkPeriodSeconds;
};

// Test seam (tests only; nothing in the shipped programs calls it): the
// length of one pass of the polling loop in milliseconds, 1000 unless a test
// shortens it.
void StatusThreadSetPassMsForTests(DWORD dwMs) noexcept;

// "LumJobMap_" + the mapping base name with every "\" as "/".
CRefString LumJobMapName(LPCWSTR pszMapBase);
// The model text of a device ID: "MDL:" up to the next ";"; false when absent.
bool StatusDeviceIdModel(LPCWSTR pszDeviceId, CRefString& strModel);
