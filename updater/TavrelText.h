#pragma once
#include <windows.h>

#include <string>

// A string of tavrel's string table (empty when it has none).
std::wstring TavrelText(UINT id);
