// One printer channel seen through the communication library: the printer's
// available channels, the one selected by id and required mode bits, and its
// open handle. Status threads, command channels and the monitoring exports
// build on it.
#pragma once
#include <memory>

#include "monitor/vuzidbase.h"

class CVuZidChannel : public CVuZid {
public:
    // dwChannel 0: nothing is selected yet (SelectChannel later).
    CVuZidChannel(int nNameKind, LPCWSTR pszName, DWORD dwChannel, WORD wMode, CVuZidBase* pBase = nullptr) noexcept;
    // Does not close the channel: its owner does (the handle may outlive this object's use).
    ~CVuZidChannel() override;

    // 1 when the printer's channel list is held (count > 0), else 0.
    int NBGetAvailableChannel() noexcept;
    // 1 selected, 0 not, -1 when a channel is open or no list can be had.
    int SelectChannel(DWORD dwChannel, WORD wMode) noexcept;
    // The status channels in the order they are tried; 0 ends the table.
    static DWORD EnumStatusChannel(int nIndex) noexcept;
    // The handle (> 0 = open); 0 without a selection, -1 without a name.
    int OpenChannel() noexcept;
    void CloseChannel() noexcept;

    bool IsSelected() const noexcept { return m_fSelected != 0; }
    DWORD GetSelectedChannel() const noexcept { return m_dwSelChannel; }
    WORD GetSelectedMode() const noexcept { return m_wSelMode; }
    // A selected channel with the network bit.
    bool IsNetworkChannel() const noexcept { return m_dwSelChannel != 0 && (m_wSelMode & VUZID_MODE_NETWORK) != 0; }
    int GetChannelHandle() const noexcept { return m_hChannel; }
    int GetNameKind() const noexcept { return m_nNameKind; }
    LPCWSTR GetName() const noexcept { return m_pszName.get(); }
    int GetChannelCount() const noexcept { return m_nChannels; }
    const ChannelEntry* GetChannels() const noexcept { return m_pChannels; }

protected:
    int m_nNameKind = 0;
    std::unique_ptr<wchar_t[]> m_pszName;   // null when the library is unusable or the kind unknown
    int m_fSelected = 0;
    DWORD m_dwSelChannel = 0;
    WORD m_wSelMode = 0;
    int m_hChannel = -1;
};
