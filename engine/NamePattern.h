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
