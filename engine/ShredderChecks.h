#pragma once
#include <string>
#include <vector>

// Checks the main window makes before shredding user-chosen paths: both ask
// for a confirmation, so when in doubt they answer true.

// True when the path lies in the Windows folder: the path begins with it and
// the text before its last backslash is at least as long. Compared ignoring
// case, because paths from dialogs and drops need not match the folder's case.
bool IsInsideWindowsFolder(const std::wstring& path, const std::wstring& windowsFolder);

// True when the path, without one trailing backslash, is one of the
// restricted folders (lower-case, no trailing backslash), ignoring case; a
// drive root such as "D:" or "D:\" matches the drive entry "d:".
bool IsRestrictedFolder(const std::wstring& path, const std::vector<std::wstring>& restrictedFolders);

// Both also test the path as the file system resolves it (absolute, "." and
// ".." applied, trailing dots and spaces trimmed, short names made long), so
// another spelling of a system place is asked about as well.
