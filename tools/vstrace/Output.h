#pragma once
#include <cstdint>
#include <string>

// Text to standard output or standard error: UTF-16 to a console, UTF-8 to a
// file or pipe. With quiet output on, Out writes nothing; Err always writes.
void SetQuietOutput(bool quiet);
void Out(const std::wstring& text);
void Err(const std::wstring& text);

// "1 trace", "2 traces", "0 traces".
std::wstring Count(uint64_t count, const wchar_t* singular, const wchar_t* plural);
