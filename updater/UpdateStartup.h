#pragma once
#include <windows.h>

#include <string>

// The rules of the updater's start-up that need no window: which switch the
// command line is, and what the time of the last update allows.

enum class StartSwitch { None, AddTask, DeleteTask, ShutDown, Options, Force, StartupTask };

// A switch only when it is the whole command line (letter case ignored).
StartSwitch ParseStartSwitch(const std::wstring& commandLine);

// "LastUpdate" under HKEY_CURRENT_USER\<settings key>, as found.
struct LastUpdateValue {
    bool keyOpened = false;
    bool read = false;       // the value exists and could be read
    bool binary = false;     // of type REG_BINARY with at least eight bytes
    long long seconds = 0;   // its first eight bytes: seconds since 1970-01-01 UTC
};

constexpr long long kStartupTaskAge = 604800;  // seven days
constexpr long long kUpdateInterval = 43200;   // twelve hours

enum class StartupTaskVerdict {
    Due,        // never updated, or more than seven days ago
    TooRecent,  // end at once
    NoMark,     // key missing or a value of another type: nothing decided
};
StartupTaskVerdict JudgeStartupTask(const LastUpdateValue& value, long long now);

// Whether the twelve-hour rule lets a normal start go on by itself.
bool TwelveHourRuleAllows(const LastUpdateValue& value, long long now);

// Seconds since 1970-01-01 UTC.
long long UnixNow();
