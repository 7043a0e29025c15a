#pragma once
#include <cstdint>
#include <string>

// One thing a scan found on this machine for a catalogue item.
struct FoundTrace {
    int32_t type = 0;      // 1 registry value, 2 registry key, 3 file, 4 folder, 5 INI value
    uint8_t selected = 1;  // 1 = to be cleaned
    std::wstring path;     // key, parent folder ending in a backslash, or INI file
    std::wstring name;     // value, subkey, file or folder name, or [Section]Key
};
