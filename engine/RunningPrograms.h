#pragma once
#include <windows.h>

#include <string>
#include <unordered_set>
#include <vector>

// Programs that run while their traces are cleaned: a browser holds its
// history and cache open, and removing files under it leaves it with half a
// profile. The definitions name an application's executables; these find
// them among the running processes and ask them to close.

// The names of a "Process" attribute ("chrome.exe;chromium.exe"), lower
// case, without spaces around them; empty entries are dropped.
std::vector<std::wstring> SplitProcessNames(const std::wstring& list);

// Executable names (lower case) of the processes running in this process's
// session.
std::unordered_set<std::wstring> RunningProcessNames();

// The names of `wanted` that are running.
std::vector<std::wstring> RunningOf(const std::vector<std::wstring>& wanted,
                                    const std::unordered_set<std::wstring>& running);

// Asks every process of this session with one of these executable names to
// close, politely: WM_CLOSE to its top-level windows, as if the user closed
// them. Waits up to `waitMs` for them to end and returns whether they all
// did. Never ends a process by force: a program that asks its user first or
// refuses keeps running, and the caller decides what to do.
bool ClosePrograms(const std::vector<std::wstring>& names, DWORD waitMs);
