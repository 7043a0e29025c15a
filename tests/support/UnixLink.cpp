#include "UnixLink.h"

#include <windows.h>

namespace testsupport {
namespace {

// Wine's kernel32 export: the Unix path of a Windows path (the last
// component need not exist); the caller frees it from the process heap.
char* UnixPathOf(const std::wstring& path) {
    using Fn = char*(__cdecl*)(const wchar_t*);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    auto fn = kernel ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                     : nullptr;
    return fn ? fn(path.c_str()) : nullptr;
}

// A 32-bit Wine process is a Linux process: i386 system calls go straight to
// the kernel.
long LinuxCall(long number, const void* a, const void* b) {
    long result;
    asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b) : "memory");
    return result;
}

constexpr long kUnlink = 10;
constexpr long kSymlink = 83;

}  // namespace

bool MakeUnixSymlink(const std::wstring& target, const std::wstring& link) {
    char* unixTarget = UnixPathOf(target);
    char* unixLink = UnixPathOf(link);
    const bool ok = unixTarget && unixLink && LinuxCall(kSymlink, unixTarget, unixLink) == 0;
    HeapFree(GetProcessHeap(), 0, unixTarget);
    HeapFree(GetProcessHeap(), 0, unixLink);
    return ok;
}

bool RemoveUnixSymlink(const std::wstring& link) {
    char* unixLink = UnixPathOf(link);
    const bool ok = unixLink && LinuxCall(kUnlink, unixLink, nullptr) == 0;
    HeapFree(GetProcessHeap(), 0, unixLink);
    return ok;
}

}  // namespace testsupport
