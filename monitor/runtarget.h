// The monitoring run's target key between polls.
//
// A poll writes the printer's reply into the key and reads the user's notify
// settings from it. Under Wine every registry call is a round trip to the
// server, as dear as a whole poll's other work, so the key is held open and a
// change watch on it (and its sub-keys) tells when what the run last read or
// wrote there may no longer hold: until it fires, a poll writes only values
// that changed and reads nothing. When it has fired, the run arms it again
// first and then reads the key afresh, so no change from outside is missed.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"

class CRunTarget {
public:
    // The target of the printer (by port when the printer name is empty);
    // false when it has none.
    bool Open(LPCWSTR pszPrinter, LPCWSTR pszPort) noexcept;
    // A successful poll's "Status", "Channel" and "ComStatus" 1.
    void WritePoll(const BYTE* pbStatus, DWORD cbStatus, DWORD dwChannel) noexcept;
    // The user's settings for a notify code: popup from the "Notify" sub-key,
    // sound only together with a popup.
    void ReadNotify(int nNotifyCode, int* pbSound, int* pbPopup) noexcept;

private:
    bool Reopen(LPCWSTR pszName, bool fByPort) noexcept;
    bool Refresh(LPCWSTR pszName) noexcept;
    bool Arm() noexcept;
    void Forget() noexcept;

    CRegKey m_hKey;
    std::wstring m_sName;       // the name the key was found by
    bool m_fByPort = false;
    CRegKey m_hNotify;
    CKernelHandle m_hChanged;   // the watch's event
    bool m_fWatched = false;    // armed, so that an unsignalled event means "unchanged"

    // What the key held when last read or written; valid while the watch is quiet.
    std::vector<BYTE> m_status;
    bool m_fStatusKnown = false;
    DWORD m_dwChannel = 0;
    bool m_fChannelKnown = false;
    bool m_fComOne = false;
    bool m_fSoundKnown = false;
    DWORD m_dwSound = 0;
    int m_nNotifyCode = -1;     // the last code read, and its popup setting
    DWORD m_dwPopup = 0;
};
