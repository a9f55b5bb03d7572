// Channel selection, open and close over the communication-library wrapper.
#include "monitor/vuzidchannel.h"

#include <cwchar>
#include <new>

#include "foundation/tracelog.h"

namespace {
// Status channels in the order the status thread tries them; 0 ends it.
constexpr DWORD s_statusChannels[] = {VUZID_CHANNEL_NETWORK, VUZID_CHANNEL_LOCAL, VUZID_CHANNEL_LOCAL_ALT,
                                      VUZID_CHANNEL_LOCAL_ST, VUZID_CHANNEL_SHARED, 0};
}  // namespace

// The base constructor has already attached and initialised. On a disabled wrapper, an unknown
// name kind or a null name, m_pszName stays null, so no channel can be selected or opened. The
// name is copied with its terminator so the object does not depend on the caller's buffer.
CVuZidChannel::CVuZidChannel(int nNameKind, LPCWSTR pszName, DWORD dwChannel, WORD wMode, CVuZidBase* pBase) noexcept
    : CVuZid(pBase), m_nNameKind(nNameKind) {
    CTraceLog log(L"CVuZidChannel::CVuZidChannel");
    if (!IsEnabled() || (nNameKind != VUZID_NAME_PORT && nNameKind != VUZID_NAME_PRINTER) || !pszName) return;
    const size_t cch = wcslen(pszName);
    m_pszName.reset(new (std::nothrow) wchar_t[cch + 1]);
    if (!m_pszName) return;
    wmemcpy(m_pszName.get(), pszName, cch + 1);
    if (dwChannel != 0) SelectChannel(dwChannel, wMode);
}

CVuZidChannel::~CVuZidChannel() = default;

int CVuZidChannel::NBGetAvailableChannel() noexcept {
    CTraceLog log(L"CVuZidChannel::NBGetAvailableChannel");
    if (!m_pszName || !*m_pszName.get()) return 0;
    const ChannelEntry* pEntries = nullptr;
    // The pointer refers into the wrapper's cache, which stays valid while this object is a
    // counted user.
    const int n = m_pBase->NBGetAvailableChannel(m_nNameKind, m_pszName.get(), &pEntries);
    if (n <= 0 || !pEntries) {
        m_pChannels = nullptr;
        m_nChannels = -1;
        return 0;
    }
    m_pChannels = pEntries;
    m_nChannels = n;
    if (TraceLogIsOn())
        for (int i = 0; i < n; ++i)
            log.Print(L"Channel = %#x, Mode = %#x\n", unsigned(pEntries[i].dwChannel), unsigned(pEntries[i].wMode));
    return 1;
}

int CVuZidChannel::SelectChannel(DWORD dwChannel, WORD wMode) noexcept {
    CTraceLog log(L"CVuZidChannel::SelectChannel");
    log.Print(L"SelChannel = %#x, SelMode = %#x\n", unsigned(dwChannel), unsigned(wMode));
    // A handle above zero means a channel is open, and the selection is then frozen.
    if (m_hChannel > 0) return -1;   // the open channel keeps its selection
    if ((!m_pChannels || m_nChannels <= 0) && !NBGetAvailableChannel()) {
        log.Print(L"failed NBGetAvailableChannel()\n");
        m_fSelected = 0;
        return -1;
    }
    m_dwSelChannel = 0;
    m_wSelMode = 0;
    // With entries (0x10, mode 3) then (0x10, mode 1), a request for 0x10 with mode 1 selects mode
    // 3 from the first entry. A request with mode 4 fails on the first entry and stops there.
    for (int i = 0; i < m_nChannels; ++i) {
        if (m_pChannels[i].dwChannel != dwChannel) continue;
        // Only the first entry with that id counts.
        if ((m_pChannels[i].wMode & wMode) == wMode) {
            m_dwSelChannel = m_pChannels[i].dwChannel;
            m_wSelMode = m_pChannels[i].wMode;
        }
        break;
    }
    log.Print(L"result get channel: Channel = %#x, Mode = %#x\n", unsigned(m_dwSelChannel), unsigned(m_wSelMode));
    // Returns 1 when selected, 0 when not, and -1 from the early exits.
    m_fSelected = (m_dwSelChannel == dwChannel) ? 1 : 0;
    return m_fSelected;
}

DWORD CVuZidChannel::EnumStatusChannel(int nIndex) noexcept {
    // A value such as -1 becomes a large unsigned index and yields 0. Index 5 yields the
    // terminating 0.
    const unsigned uIndex = unsigned(nIndex);   // a negative index is just out of range
    return uIndex < sizeof(s_statusChannels) / sizeof(s_statusChannels[0]) ? s_statusChannels[uIndex] : 0;
}

int CVuZidChannel::OpenChannel() noexcept {
    CTraceLog log(L"CVuZidChannel::OpenChannel");
    // With nothing selected, 0 is returned and m_hChannel is left as it was.
    if (!m_fSelected) return 0;
    if (!m_pszName) {
        m_hChannel = -1;
    } else {
        m_hChannel = m_pBase->NBOpenChannel(m_nNameKind, m_pszName.get(), m_dwSelChannel);
    }
    log.Print(L"m_hChannel : %d\n", m_hChannel);
    return m_hChannel;
}

void CVuZidChannel::CloseChannel() noexcept {
    // Resetting to -1 makes a second close do nothing.
    if (m_hChannel < 0) return;
    NBCloseChannel(m_hChannel);
    m_hChannel = -1;
}
