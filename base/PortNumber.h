#pragma once
#include <string>

// A TCP port written in a configuration: 1 to 5 decimal digits, 1..65535,
// nothing else (no sign, no spaces). False leaves `port` untouched.
inline bool ParsePortNumber(const std::wstring& text, unsigned short& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<unsigned short>(value);
    return true;
}
