#pragma once
#include <string>

// UTF-8 to standard output or standard error, whatever they are (console,
// file or pipe).
void Out(const std::wstring& text);
void Err(const std::wstring& text);

// A JSON string literal, quotes included.
std::wstring JsonString(const std::wstring& text);
