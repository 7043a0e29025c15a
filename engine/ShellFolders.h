#pragma once
#include <string>

// The current user's shell folder `csidl` without a trailing backslash;
// false when the shell cannot resolve it.
bool GetShellFolder(int csidl, std::wstring& path);

// Removes trailing backslashes.
void StripTrailingBackslashes(std::wstring& path);

// Lower-cases a path the way the platform compares file names.
void LowerCasePath(std::wstring& path);

// The environment expansion of `text` ("%temp%" and the like); the text
// itself when it cannot be expanded.
std::wstring ExpandEnvironment(const std::wstring& text);

// The folder of the running program, ending in a backslash.
std::wstring ProgramFolder();
