#pragma once
#include <string>

// Name patterns of folder items. A pattern matches a whole name, case
// included, left to right:
//   "*"  any run of characters without ".", "/" or "\" (possibly empty);
//   "?"  one character other than "/" and "\";
//   "/" and "\" each match either of them;
//   "`"  makes the next pattern character match literally;
//   any other character matches itself.
// So "*.*" matches a.txt but not readme, "*" matches readme but not a.txt,
// and a pattern ending in "\" selects folder names (which end in "\").
bool MatchNamePattern(const std::wstring& pattern, const std::wstring& name);

// The platform's own wildcard matching of a long file name, as directory
// enumeration applies it: case ignored, "*" any run (dots included), "?" one
// character (or none at the end of the name or before a "."), and a "."
// before "*" or "?" or at the pattern's end also matching the name's end, so
// "*.*" matches readme. Enumeration also matches each name's short (8.3)
// form; checking the long name with this keeps "*.log" from finding
// data.logbackup.
bool MatchPlatformWildcard(const std::wstring& pattern, const std::wstring& name);
