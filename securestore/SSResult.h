#pragma once
#include <cstdint>

namespace SafeStore {

// Result codes shared by every SafeStore operation.
using SSResult = int32_t;

constexpr SSResult SS_OK = 0;
constexpr SSResult SS_E_SIZE = -1;       // output cannot be sized, seek failed, no buffer variable
constexpr SSResult SS_E_MAGIC = -2;      // header block lacks the magic: wrong passphrase or not a container
constexpr SSResult SS_E_MEMORY = -3;     // out of memory
constexpr SSResult SS_E_IO = -5;         // read or write failed, coder failed, truncated data
constexpr SSResult SS_E_ARG = -6;        // missing or invalid argument
constexpr SSResult SS_E_OPEN = -7;       // file cannot be opened or created
constexpr SSResult SS_E_NOTFOUND = -8;   // file to open does not exist
constexpr SSResult SS_E_RANGE = -9;      // memory stream seek or size out of range
constexpr SSResult SS_E_NOTOPEN = -10;   // file stream without an open file

}  // namespace SafeStore
