#include "engine/ShredPaths.h"

#include <windows.h>

#include "base/PathText.h"
#include "engine/ExactPath.h"
#include "engine/FolderWalk.h"

std::vector<std::wstring> ExpandShredPath(const std::wstring& path) {
    struct Collect final : IFolderWalkSink {
        std::vector<std::wstring> paths;
        bool Cancelled() override { return false; }
        void FoundFile(const std::wstring& folder, const std::wstring& name) override { paths.push_back(folder + name); }
        void FoundFolder(const std::wstring& folder, const std::wstring& name) override {
            paths.push_back(folder + name);
        }
    } collect;
    std::wstring full(MAX_PATH, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, &full[0], nullptr);
    if (length == 0 || length >= MAX_PATH) return {path};
    full.resize(length);
    // What the path is itself is read without trailing separators: with one,
    // a link to a folder answers as its target.
    full = WithoutTrailingSeparators(full);
    const DWORD attributes = GetFileAttributesW(ExactPath(full).c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    const std::wstring asFolder = full.back() == L'\\' ? full : full + L"\\";
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) WalkFolder(asFolder, nullptr, collect);
    collect.paths.push_back(folder ? asFolder : full);
    return collect.paths;
}
