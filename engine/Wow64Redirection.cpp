#include "engine/Wow64Redirection.h"

namespace {

template <typename Fn>
Fn Kernel32Function(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    return kernel ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

}  // namespace

bool IsWow64RedirectionActive() {
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64Process = Kernel32Function<IsWow64ProcessFn>("IsWow64Process");
    BOOL wow64 = FALSE;
    if (!isWow64Process || !isWow64Process(GetCurrentProcess(), &wow64) || !wow64) return false;
    // Redirection exists from Vista (6.0) onwards, so every later version
    // counts too: Windows 10 and 11 report 10 and still redirect.
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(&version)) return false;
    return version.dwMajorVersion >= 6;
}

CWow64RedirectionGuard::CWow64RedirectionGuard(bool switchOff) {
    if (!switchOff) return;
    using DisableFn = BOOL(WINAPI*)(PVOID*);
    auto disable = Kernel32Function<DisableFn>("Wow64DisableWow64FsRedirection");
    m_active = disable && disable(&m_oldValue);
}

CWow64RedirectionGuard::~CWow64RedirectionGuard() {
    if (!m_active) return;
    using RevertFn = BOOL(WINAPI*)(PVOID);
    if (auto revert = Kernel32Function<RevertFn>("Wow64RevertWow64FsRedirection")) revert(m_oldValue);
}
