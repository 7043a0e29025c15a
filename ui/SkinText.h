#pragma once
#include <functional>
#include <string>

// Plain text helpers of the skin: number and flag parsing as the skin and the
// preference files read them, and the macro expansion of skin texts.

// Decimal string-to-long conversion: leading white space and a sign are
// accepted, the leading digits count, no digits give 0, values outside the
// 32-bit range are clamped to it.
long ParseDecimalLong(const wchar_t* text);

// A skin flag is true when its value begins with 1, T, t, Y or y.
bool ParseSkinFlag(const wchar_t* text);

// Looks a macro name up; returns false when the name is unknown.
using MacroLookup = std::function<bool(const std::wstring& name, std::wstring& value)>;

// Expands "[%name%]" macros through lookup (a value may hold further macros,
// which are expanded in turn), then turns "&lt;", "&gt;" and a backslash-n
// into "<", ">" and a line feed. An unknown macro stays as it is. Expansion
// always ends: it stops replacing after a fixed number of replacements or
// when the text grows beyond a fixed length.
std::wstring ExpandSkinText(std::wstring text, const MacroLookup& lookup);
