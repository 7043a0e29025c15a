#pragma once
#include <windows.h>

#include <string>

// A registry location written as a four-letter root abbreviation, a backslash
// and the subkey: HKLM\..., HKCR\..., HKCU\... Any other fourth letter parses
// but leaves the root unset, so nothing is ever found there.
struct RegistryPath {
    HKEY root = nullptr;
    std::wstring subkey;
};

// False when the text is no registry path: it must begin with "H", be longer
// than five characters and have a backslash at index 4.
bool ParseRegistryPath(const std::wstring& text, RegistryPath& path);

// The full name of a root: "HKEY_LOCAL_MACHINE" and so on, "" for others.
const wchar_t* RegistryRootName(HKEY root);
