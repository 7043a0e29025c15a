#pragma once
#include <string>

#include "base/FileBytes.h"

// The current user's shell folder `csidl` without a trailing backslash;
// false when the shell cannot resolve it.
bool GetShellFolder(int csidl, std::wstring& path);

// The environment expansion of `text` ("%temp%" and the like); the text
// itself when it cannot be expanded.
std::wstring ExpandEnvironment(const std::wstring& text);

// The folder of the running program, ending in a backslash.
inline std::wstring ProgramFolder() { return ModuleFolder(nullptr); }
