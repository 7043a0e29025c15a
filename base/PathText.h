#pragma once
#include <windows.h>

#include <string>

// Small text operations on paths, shared by every module.

// True for the path separators the platform accepts: "\" and "/".
inline bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The path without trailing separators, except that a drive root keeps its
// backslash ("C:\" stays "C:\"; "C:" alone would name the drive's current
// folder). Through a link, a path that ends in a separator names the link's
// target: every check of what a path is itself looks at this form.
inline std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (!path.empty() && IsPathSeparator(path.back())) {
        if (path.size() == 3 && path[1] == L':') {
            path.back() = L'\\';
            break;
        }
        path.pop_back();
    }
    return path;
}

// Removes every trailing backslash, drive roots included ("C:\\" becomes
// "C:"): the form of a folder that text is appended to with "\\".
inline void StripTrailingBackslashes(std::wstring& path) {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
}

// Lower-case copy with the platform's case mapping (the one the file system
// and the registry use to compare names).
inline std::wstring ToLowerText(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}
