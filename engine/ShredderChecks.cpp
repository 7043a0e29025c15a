#include "engine/ShredderChecks.h"

#include <windows.h>

std::wstring ToLowerPath(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool IsInsideWindowsFolder(const std::wstring& path, const std::wstring& windowsFolder) {
    if (windowsFolder.empty()) return false;
    const size_t lastSlash = path.rfind(L'\\');
    if (lastSlash == std::wstring::npos || lastSlash < windowsFolder.size()) return false;
    return ToLowerPath(path.substr(0, windowsFolder.size())) == ToLowerPath(windowsFolder);
}

bool IsRestrictedFolder(const std::wstring& path, const std::vector<std::wstring>& restrictedFolders) {
    std::wstring candidate = ToLowerPath(path);
    if (!candidate.empty() && candidate.back() == L'\\') candidate.pop_back();
    for (const auto& folder : restrictedFolders) {
        if (candidate == ToLowerPath(folder)) return true;
    }
    return false;
}
