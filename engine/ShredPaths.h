#pragma once
#include <string>
#include <vector>

// The paths that shredding `path` removes, in the order to remove them: for a
// folder everything in it, contents before the folder holding them, and then
// the folder itself (ending in a backslash); for anything else the path
// alone. The path is made absolute first. A folder that is a link is taken
// as it is and never entered, whether or not it was given with a trailing
// separator: its contents belong to its target.
std::vector<std::wstring> ExpandShredPath(const std::wstring& path);
