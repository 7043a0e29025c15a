#include "engine/ShredderChecks.h"

#include <windows.h>

std::wstring ToLowerPath(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

namespace {

// The path as the file system resolves it: absolute, "." and ".." applied,
// trailing dots and spaces trimmed, short (8.3) names made long (as far as
// the path exists). Empty when that fails or gives nothing new.
std::wstring ResolvedSpelling(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring resolved(full, length);
    // Long names only come for what exists: resolve the longest existing
    // front part and keep the rest as written.
    for (size_t end = resolved.size(); end != std::wstring::npos && end > 2; end = resolved.rfind(L'\\', end - 1)) {
        const std::wstring front = resolved.substr(0, end);
        wchar_t longer[MAX_PATH];
        length = GetLongPathNameW(front.c_str(), longer, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            resolved = std::wstring(longer, length) + resolved.substr(end);
            break;
        }
    }
    return resolved == path ? std::wstring() : resolved;
}

bool InsideAsWritten(const std::wstring& path, const std::wstring& windowsFolder) {
    const size_t lastSlash = path.rfind(L'\\');
    if (lastSlash == std::wstring::npos || lastSlash < windowsFolder.size()) return false;
    return ToLowerPath(path.substr(0, windowsFolder.size())) == ToLowerPath(windowsFolder);
}

bool RestrictedAsWritten(const std::wstring& path, const std::vector<std::wstring>& restrictedFolders) {
    std::wstring candidate = ToLowerPath(path);
    if (!candidate.empty() && candidate.back() == L'\\') candidate.pop_back();
    for (const auto& folder : restrictedFolders) {
        if (candidate == ToLowerPath(folder)) return true;
    }
    return false;
}

}  // namespace

// Both checks also look at the path as the file system resolves it, so that
// "C:\PROGRA~1", "C:\Windows." or "C:\Users\me\..\me" are asked about like
// the folders they name.
bool IsInsideWindowsFolder(const std::wstring& path, const std::wstring& windowsFolder) {
    if (windowsFolder.empty()) return false;
    if (InsideAsWritten(path, windowsFolder)) return true;
    const std::wstring resolved = ResolvedSpelling(path);
    return !resolved.empty() && InsideAsWritten(resolved, windowsFolder);
}

bool IsRestrictedFolder(const std::wstring& path, const std::vector<std::wstring>& restrictedFolders) {
    if (RestrictedAsWritten(path, restrictedFolders)) return true;
    const std::wstring resolved = ResolvedSpelling(path);
    return !resolved.empty() && RestrictedAsWritten(resolved, restrictedFolders);
}
