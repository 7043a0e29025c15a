#pragma once
#include <map>
#include <string>

#include "engine/TraceEngine.h"

// "registry value", "file", ...
const wchar_t* TypeName(int32_t type);

// Which item holds each found trace (read while no worker runs).
std::map<const void*, const TraceItem*> TraceOwners(const CTraceEngine& engine);

// Where the trace is: HKCU\key\name, a file-system path, or an INI file and
// its [Section]Key.
std::wstring Location(const TraceItem* item, const FoundTrace& trace);
