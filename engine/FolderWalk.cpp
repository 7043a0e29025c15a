#include "engine/FolderWalk.h"

#include <windows.h>

#include "base/PathText.h"
#include "base/UniqueResource.h"
#include "engine/ExactPath.h"
#include "engine/NamePattern.h"

namespace {

// Basic information (no short names) and large fetches: fewer calls per
// folder, which is most of a walk's cost.
UniqueFind FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& data) {
    return UniqueFind(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH));
}

// The entries "." and ".." only: "..secret.txt" or "..." are ordinary names.
bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

void WalkContents(const std::wstring& folder, const std::wstring* pattern, IFolderWalkSink& sink) {
    WIN32_FIND_DATAW data;
    UniqueFind find = FindFirst(folder + L"*", data);
    if (!find) return;
    do {
        if (sink.Cancelled()) return;
        if (IsDotEntry(data.cFileName)) continue;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (!pattern || MatchNamePattern(*pattern, data.cFileName)) sink.FoundFile(folder, data.cFileName);
            continue;
        }
        const std::wstring name = std::wstring(data.cFileName) + L'\\';
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) WalkContents(folder + name, pattern, sink);
        if (!pattern || MatchNamePattern(*pattern, name)) sink.FoundFolder(folder, name);
    } while (FindNextFileW(find.get(), &data));
}

}  // namespace

bool IsFolderLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(ExactPath(WithoutTrailingSeparators(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void WalkFolder(const std::wstring& folder, const std::wstring* pattern, IFolderWalkSink& sink) {
    // The top folder is asked about without its trailing separator: with it,
    // a link answers for its target and would be entered.
    if (IsFolderLink(folder)) return;
    WalkContents(folder, pattern, sink);
}

void FindFilePattern(const std::wstring& pattern, IFolderWalkSink& sink) {
    const size_t lastSlash = pattern.rfind(L'\\');
    if (lastSlash == std::wstring::npos) return;
    const std::wstring folder = pattern.substr(0, lastSlash + 1);
    const std::wstring namePattern = pattern.substr(lastSlash + 1);
    // Files listed through a folder that is a link belong to its target.
    if (IsFolderLink(folder)) return;
    WIN32_FIND_DATAW data;
    UniqueFind find = FindFirst(pattern, data);
    if (!find) return;
    do {
        if (sink.Cancelled()) return;
        // The enumeration also matches short names; only the long name counts.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && MatchPlatformWildcard(namePattern, data.cFileName))
            sink.FoundFile(folder, data.cFileName);
    } while (FindNextFileW(find.get(), &data));
}

bool LinkOnTheWay(const std::wstring& base, const std::wstring& folder) {
    const int baseLength = static_cast<int>(base.size());
    if (folder.size() <= base.size() ||
        CompareStringOrdinal(folder.c_str(), baseLength, base.c_str(), baseLength, TRUE) != CSTR_EQUAL)
        return false;
    for (size_t end = folder.find(L'\\', base.size()); end != std::wstring::npos;
         end = folder.find(L'\\', end + 1)) {
        const DWORD attributes = GetFileAttributesW(ExactPath(folder.substr(0, end)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    }
    return false;
}
