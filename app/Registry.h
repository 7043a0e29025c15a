#pragma once
#include <windows.h>

#include <optional>
#include <string>

// Small registry helpers: text values read the way the program's own values
// are stored, text writes that create their key.

// Reads a text value. REG_SZ and REG_EXPAND_SZ come back as stored (not
// expanded), REG_MULTI_SZ with its entries joined by ", ". A key that cannot
// be opened for query, a missing value or a value of another type gives
// fallback.
std::wstring ReadRegText(HKEY root, const std::wstring& subKey, const wchar_t* name,
                         const std::wstring& fallback = std::wstring());

// Creates the key if needed and stores text as REG_SZ with its terminating
// null. Returns the registry's own error code.
LSTATUS WriteRegText(HKEY root, const std::wstring& subKey, const wchar_t* name, const std::wstring& text);

// Reads an 8-byte REG_QWORD value; none when the key or value is missing or
// of another type or size.
std::optional<ULONGLONG> ReadRegQword(HKEY root, const std::wstring& subKey, const wchar_t* name);
