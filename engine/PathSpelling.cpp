#include "engine/PathSpelling.h"

#include <windows.h>

namespace {

// Calls one of the path APIs that report the needed size when the buffer
// is too small; empty on failure.
template <typename Api>
std::wstring AskForPath(Api api) {
    const DWORD needed = api(nullptr, 0);
    if (needed == 0) return {};
    std::wstring text(needed, L'\0');
    const DWORD length = api(text.data(), needed);
    if (length == 0 || length >= needed) return {};
    text.resize(length);
    return text;
}

}  // namespace

std::wstring ResolvedPath(const std::wstring& path) {
    std::wstring resolved = AskForPath(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    if (resolved.empty()) return path;
    // Short names hold a tilde; asking the file system only then keeps a
    // large catalogue quick to check.
    if (resolved.find(L'~') == std::wstring::npos) return resolved;
    // Long names only come for what exists: resolve the longest existing
    // front part and keep the rest as written.
    for (size_t end = resolved.size(); end != std::wstring::npos && end > 2; end = resolved.rfind(L'\\', end - 1)) {
        const std::wstring front = resolved.substr(0, end);
        const std::wstring longer = AskForPath(
            [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(front.c_str(), buffer, size); });
        if (!longer.empty()) return longer + resolved.substr(end);
    }
    return resolved;
}
