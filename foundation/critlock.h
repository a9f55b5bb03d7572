// A critical section with explicit set-up, used where a lock must survive
// failed initialisation gracefully (channel cache, job-progress follower).
#pragma once
#include <windows.h>

class CCritLock {
public:
    CCritLock() noexcept = default;
    CCritLock(const CCritLock&) = delete;
    CCritLock& operator=(const CCritLock&) = delete;
    virtual ~CCritLock();

    // Returns the initialised flag (0 when the platform could not set the section up).
    int Init() noexcept;
    void Enter() noexcept;
    void Leave() noexcept;
    void Delete() noexcept;

    bool IsInitialized() const noexcept { return m_nInit != 0; }
    bool IsLocked() const noexcept { return m_nLocked != 0; }

private:
    CRITICAL_SECTION m_cs{};
    LONG m_nInit = 0;
    LONG m_nLocked = 0;
};

// Scope lock: the only way callers take a CCritLock, so every Enter has its Leave.
class CCritLockScope {
public:
    explicit CCritLockScope(CCritLock& lock) noexcept : m_lock(lock) { m_lock.Enter(); }
    ~CCritLockScope() { m_lock.Leave(); }
    CCritLockScope(const CCritLockScope&) = delete;
    CCritLockScope& operator=(const CCritLockScope&) = delete;

private:
    CCritLock& m_lock;
};
