#pragma once
#include <windows.h>

#include <mutex>

// The engine's one lock: a recursive critical section, usable with
// std::lock_guard / std::unique_lock.
class CEngineLock {
public:
    CEngineLock() { InitializeCriticalSection(&m_section); }
    ~CEngineLock() { DeleteCriticalSection(&m_section); }
    CEngineLock(const CEngineLock&) = delete;
    CEngineLock& operator=(const CEngineLock&) = delete;

    void lock() { EnterCriticalSection(&m_section); }
    bool try_lock() { return TryEnterCriticalSection(&m_section) != 0; }
    void unlock() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

using EngineLockGuard = std::lock_guard<CEngineLock>;
