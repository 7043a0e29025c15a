#pragma once
#include <windows.h>

// True when this 32-bit process runs on 64-bit Windows, where the file system
// redirects "System32" and a few other folders. Computed once at start-up;
// the shredder then switches the redirection off around its deletions.
bool IsWow64RedirectionActive();

// Switches file-system redirection off for the calling thread for its own
// lifetime when asked to and when the platform offers it (looked up by name
// in kernel32, absent on 32-bit Windows); restores it on destruction.
class CWow64RedirectionGuard {
public:
    explicit CWow64RedirectionGuard(bool switchOff);
    ~CWow64RedirectionGuard();
    CWow64RedirectionGuard(const CWow64RedirectionGuard&) = delete;
    CWow64RedirectionGuard& operator=(const CWow64RedirectionGuard&) = delete;

    bool Active() const { return m_active; }

private:
    void* m_oldValue = nullptr;
    bool m_active = false;
};
