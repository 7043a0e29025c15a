#include "engine/ExactPath.h"

namespace {

bool WouldBeTrimmed(const std::wstring& path, size_t componentsStart) {
    bool trimmable = false;
    size_t start = componentsStart;
    while (start < path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring component = path.substr(start, end - start);
        if (component == L"." || component == L"..") return false;
        if (!component.empty() && (component.back() == L'.' || component.back() == L' ')) trimmable = true;
        start = end + 1;
    }
    return trimmable;
}

}  // namespace

std::wstring ExactPath(const std::wstring& path) {
    if (path.find(L'/') != std::wstring::npos) return path;
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    const bool network = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.';
    if (drive && WouldBeTrimmed(path, 3)) return L"\\\\?\\" + path;
    if (network && WouldBeTrimmed(path, 2)) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}
