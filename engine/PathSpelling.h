#pragma once
#include <string>

// The path as the file system resolves it: absolute, "." and ".." applied,
// forward slashes and doubled separators made single backslashes, trailing
// dots and spaces trimmed, and short (8.3) names of the longest existing
// front part made long. Gives the path back unchanged when that fails.
// Checks that guard system folders look at this spelling as well as the
// written one, so that "C:\PROGRA~1" or "C:\Users\me\.." are seen for what
// they name.
std::wstring ResolvedPath(const std::wstring& path);
