#include "foundation/critlock.h"

#include <cstring>

CCritLock::~CCritLock() { Delete(); }

int CCritLock::Init() noexcept {
    if (m_nInit) return 1;   // a second Init would leak the first section
    m_nInit = 1;
    m_nLocked = 0;
    // The spin-count form reports a failed allocation by its result instead of
    // raising the out-of-memory status the plain form may raise.
    if (!InitializeCriticalSectionAndSpinCount(&m_cs, 0)) m_nInit = 0;
    return m_nInit;
}

void CCritLock::Enter() noexcept {
    if (!m_nInit) return;   // a lock that never came up guards nothing and must not be touched
    EnterCriticalSection(&m_cs);
    m_nLocked = 1;
}

void CCritLock::Leave() noexcept {
    if (!m_nInit) return;
    m_nLocked = 0;
    LeaveCriticalSection(&m_cs);
}

void CCritLock::Delete() noexcept {
    if (!m_nInit) return;
    DeleteCriticalSection(&m_cs);
    m_nInit = 0;
    m_nLocked = 0;
    std::memset(&m_cs, 0, sizeof(m_cs));
}
