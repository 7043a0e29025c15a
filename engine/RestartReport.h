#pragma once
#include <string>
#include <vector>

// Files handed to the next restart are listed by the job that scheduled them
// (in a small file of the user's product folder); the first load after the
// restart looks at each and reports, once, which went and which did not.

struct RestartEntry {
    std::wstring path;    // where the file was
    std::wstring target;  // where the restart moves it to be shredded ("" for a plain deletion)
};

struct RestartOutcome {
    std::wstring path;
    bool removed = false;
    std::wstring reason;  // why it was not removed; empty when it was
};

// Reads the list (UTF-8 lines "path<TAB>target"); empty when there is none.
std::vector<RestartEntry> ReadRestartList(const std::wstring& file);
// Writes the list, or deletes the file when it is empty.
bool WriteRestartList(const std::wstring& file, const std::vector<RestartEntry>& entries);

// Splits the list after a load's shred-after-reboot step: entries whose
// rename still waits in the system's list (no restart yet) go to `waiting`;
// every other entry gets its outcome from what is on the disk now.
std::vector<RestartOutcome> JudgeRestartList(const std::vector<RestartEntry>& entries,
                                             const std::vector<std::wstring>& pendingSources,
                                             std::vector<RestartEntry>& waiting);
