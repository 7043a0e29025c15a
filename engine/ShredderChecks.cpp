#include "engine/ShredderChecks.h"

#include <windows.h>

#include "base/PathText.h"
#include "engine/PathSpelling.h"

namespace {

// The resolved spelling when it differs from the written one, else empty.
std::wstring ResolvedSpelling(const std::wstring& path) {
    std::wstring resolved = ResolvedPath(path);
    return resolved == path ? std::wstring() : resolved;
}

bool InsideAsWritten(const std::wstring& path, const std::wstring& windowsFolder) {
    const size_t lastSlash = path.rfind(L'\\');
    if (lastSlash == std::wstring::npos || lastSlash < windowsFolder.size()) return false;
    return ToLowerText(path.substr(0, windowsFolder.size())) == ToLowerText(windowsFolder);
}

bool RestrictedAsWritten(const std::wstring& path, const std::vector<std::wstring>& restrictedFolders) {
    std::wstring candidate = ToLowerText(path);
    if (!candidate.empty() && candidate.back() == L'\\') candidate.pop_back();
    for (const auto& folder : restrictedFolders) {
        if (candidate == ToLowerText(folder)) return true;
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
