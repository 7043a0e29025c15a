#pragma once
#include <windows.h>

#include <string>

class CShredderRandom;

// Removal of single traces by kind. Each returns whether the trace is gone
// (a trace that was already gone counts as removed).

// Overwrites the value's data with as many random letters and digits, stored
// as REG_BINARY, then deletes the value. A key that denies writing is taken
// over for the deletion and its access list put back.
bool RemoveRegistryValue(HKEY root, const std::wstring& key, const std::wstring& value, CShredderRandom& random);

// Deletes the key (which must have no subkeys), taking it over when denied.
bool RemoveRegistryKey(HKEY root, const std::wstring& key);

// Splits "[Section]Key" at the first "]"; false without one.
bool SplitIniValueName(const std::wstring& valueName, std::wstring& section, std::wstring& key);

// The entry's value (at most 259 characters); empty when absent or when the
// file is not named by an absolute path.
std::wstring ReadIniValue(const std::wstring& file, const std::wstring& valueName);

// Leaves the key in the file with an empty value; only in a file named by an
// absolute path.
bool ClearIniValue(const std::wstring& file, const std::wstring& valueName);

// Deletes the URL cache index entries whose local file no longer exists.
void PruneUrlCacheIndex();
