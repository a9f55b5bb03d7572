// The simulated printer behind the stand-in communication library
// "VUZID.DLL", and the helper that tests and the demo use to steer it.
//
// Where the state lives (read afresh on every library call, so a test or the
// demo may change it while a monitoring run goes on):
//
//   HKCU "Software\LumSim"                       library-wide values
//       "InitResult"    DWORD (int)  result of NBInitialize (default 0)
//       "ReleaseResult" DWORD (int)  result of NBRelease (default 0)
//       "Fault"         SZ           entry names without a printer that fault,
//                                    comma-separated ("NBInitialize,NBRelease")
//   HKCU "Software\LumSim\<name>"                one per printer or port name
//                                    (each "\" of the name written as "/")
//       "Scenario" SZ  ready | printing | inklow | inkout | nopaper | jam |
//                      noanswer | liberror | fault | absent   (default ready)
//       "Kind"     SZ  local | network (print server speaking the wrapped
//                      commands, "D4") | networkplain (print server without
//                      D4) | shared                          (default local)
//       "Model"    SZ  the "MDL:" text of the device identifier
//       "Ink"      SZ  levels, comma-separated: 0-100, NA, RE, CI
//       "Form"     SZ  binary | text: the reply form of the status channels
//                      0x10000005 and 4 (default binary; the other local
//                      channels answer in text, the shared channel in "hbm")
//       "Progress" DWORD  printing: per cent of the job done
//       "JobId"    DWORD  printing: the job id the printer reports
//       "StatusResult" DWORD (int)  when present, NBGetStatus answers its
//                      first call with this (0 = no status, -17, ...)
//       "LibError" DWORD (int)  liberror: what every call answers (default -3)
//       "Fault"    SZ  entry names that fault for this printer ("*" = all);
//                      scenario fault = all
//       "FaultKind" SZ raise (RaiseException, default) | av (access violation)
//       "LogoWord", "RcWord" DWORD  when present, the status reply carries them
//       "ShutOffMode" DWORD  the mode (0, 1, 2) of the shut-off record the
//                      binary reply carries (default 0); SZ "none": no such
//                      record (the status window then shows no levels)
//       "FirstInkCode" DWORD  the first ink's code in the binary reply
//                      (default 1; the others are 2, 3, ...)
//       "FirstInkColor" DWORD  the first ink's colour in the binary reply
//                      (default 0; the others are 1, 2, ...)
//       "ChipLogo" SZ  the chip's "LOG:" text (default "NORVA"); "ChipVersion"
//                      DWORD the "II:" format version (default 1);
//                      "ChipMalformed" DWORD 1 = a cut-off chip reply,
//                      2 = a field running past the end, 3 = no end mark,
//                      4 = a format version that is not hex;
//                      "ChipIC1", "ChipIC2" DWORD the cartridge codes
//                      (default 0x0102, 0x0304); "ChipYear", "ChipMonth"
//                      DWORD the production date (default 0x1A, 5; year
//                      0xFF = unknown);
//                      "ChipState" SZ  genuine | nongenuine | unknown |
//                      refilled | mixed (SimApplyChipState; read after the
//                      values above, so it wins over them);
//                      "IrCounts" SZ  the two remaining counts of the "ir"
//                      reply, eight characters (default "00640032")
//       "RjReply"  SZ  replaces the job reset's answer ("rj:BUSY;", "rj:NA;");
//                      by default "rj:OK;" for a well-formed "rj", else "rj:NA;"
//       "Channels" SZ  replaces the kind's channel list: "id:mode" pairs,
//                      comma-separated ("0x10000005:0x0003,4:0x8007")
//       "SizeAnswer" DWORD  a broken library: the size told on the first call
//                      of NBGetAvailableChannel and NBGetDeviceID
//       "CountAnswer" DWORD (int)  a broken library: the channel count told
//                      on the second call, whatever fits the buffer
//       "ReceiveWaitMs" DWORD  how long NBReceive waits before -10 (default 50,
//                      never longer than the caller's time-out)
//       "DeviceId" SZ  replaces the whole device identifier (say, one
//                      without "MDL:")
//       "SendResult" DWORD (int)  when present, NBSend answers this and the
//                      printer answers nothing
//       "Community" SZ the only SNMP community the print server answers
//                      (default "kestra")
//       "SnmpErrorStatus", "SnmpErrorIndex" DWORD  error status and index of
//                      the print server's answers (default 0)
//       "SnmpBindings" DWORD  variable bindings in its answers (default 1; 2
//                      repeats the binding)
//       "Received" BINARY  written by the library: every command NBSend was
//                      given, oldest first, each as [length u16 LE][bytes];
//                      the newest 16 KB are kept (LumSimReceived reads it)
//   A name without a key is a ready local printer.
//
// Memory mode: when the environment variable LUMSIM_FROM_MEMORY is "1" as the
// library loads, each printer's state (and the library-wide values) is read
// on its first use and then answered from memory for the rest of the process;
// later changes under "Software\LumSim" are not seen. For benchmarks of the
// monitor, so that they time the monitor and not the simulator.
//
// Call counts: the DLL adds every call to a named shared section
// "LumSimCalls_<process id>" (LUMSIM_COUNTERS); CLumSimCounters opens and
// holds it, so counts survive the library's unload and reload.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "monitor/vuzidapi.h"

inline constexpr wchar_t LUMSIM_ROOT[] = L"Software\\LumSim";

struct LUMSIM_COUNTERS {
    LONG nCalls[VUZID_ENTRY_COUNT];   // per entry point, EVuZidEntry order
    LONG nAttach;                     // DLL_PROCESS_ATTACH
    LONG nDetach;                     // DLL_PROCESS_DETACH
    LONG nOpenHandles;                // channels open now
    LONG nFaults;                     // faults raised
    LONG nInitialized;                // NBInitialize minus NBRelease successes
};

std::wstring LumSimCountersName(DWORD dwProcessId);

// Holds the counter section of this process open (creating it when needed).
class CLumSimCounters {
public:
    CLumSimCounters() noexcept;
    ~CLumSimCounters();
    CLumSimCounters(const CLumSimCounters&) = delete;
    CLumSimCounters& operator=(const CLumSimCounters&) = delete;

    bool IsValid() const noexcept { return m_p != nullptr; }
    LONG Calls(EVuZidEntry e) const noexcept;
    LONG Attach() const noexcept { return m_p ? m_p->nAttach : 0; }
    LONG Detach() const noexcept { return m_p ? m_p->nDetach : 0; }
    LONG OpenHandles() const noexcept { return m_p ? m_p->nOpenHandles : 0; }
    LONG Faults() const noexcept { return m_p ? m_p->nFaults : 0; }
    void Reset() noexcept;

private:
    HANDLE m_hMap = nullptr;
    LUMSIM_COUNTERS* m_p = nullptr;
};

// Steering the printers. Every function returns true when the registry took it.
struct LumSimPrinter {
    const wchar_t* pszScenario = L"ready";
    const wchar_t* pszKind = L"local";
    const wchar_t* pszModel = L"LM-300";
    const wchar_t* pszInk = nullptr;   // null: the scenario's own levels
};
bool LumSimSetPrinter(const wchar_t* pszName, const LumSimPrinter& printer);
bool LumSimSetString(const wchar_t* pszName, const wchar_t* pszValue, const wchar_t* pszData);
bool LumSimSetNumber(const wchar_t* pszName, const wchar_t* pszValue, int nData);
bool LumSimDeleteValue(const wchar_t* pszName, const wchar_t* pszValue);
// pszName null: the library-wide key.
bool LumSimClear(const wchar_t* pszName);   // removes the printer's key (null: everything)
std::wstring LumSimKeyPath(const wchar_t* pszName);
// The record of commands the printer received (value "Received"), oldest
// first; LumSimDeleteValue(name, L"Received") empties it.
std::vector<std::vector<uint8_t>> LumSimReceived(const wchar_t* pszName);
// Used by the library: adds one command to the record.
bool LumSimRecordCommand(const wchar_t* pszName, const uint8_t* pb, size_t cb);

// Test sandbox: redirects this process's HKEY_CURRENT_USER to a private key
// (HKCU "Software\LumSimSandbox\<process id>") for its lifetime, so that test
// programs running side by side in one prefix never see each other's printers.
class CLumSimSandbox {
public:
    CLumSimSandbox() noexcept;
    ~CLumSimSandbox();
    CLumSimSandbox(const CLumSimSandbox&) = delete;
    CLumSimSandbox& operator=(const CLumSimSandbox&) = delete;
    bool IsValid() const noexcept { return m_hKey != nullptr; }

private:
    HKEY m_hKey = nullptr;
    std::wstring m_strPath;
};
