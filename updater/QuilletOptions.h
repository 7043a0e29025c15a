#pragma once
#include <windows.h>

#include <string>

// The updater's options, kept under HKEY_CURRENT_USER\<UPDATE_REG_SETTINGS>.
// A fresh record (before any load) holds zeros in the schedule fields except
// hour 2, no proxy, port 80 and both switches on.
struct CQuilletOptions {
    enum UpdateType : DWORD { kAutomatic = 0, kManual = 1, kCustom = 2 };
    enum TaskType : DWORD { kDaily = 0, kWeekly = 1, kMonthly = 2 };

    DWORD updateType = 0;
    DWORD taskType = 0;
    DWORD daysInterval = 0;
    DWORD weeksInterval = 0;
    DWORD daysOfTheWeek = 0;  // 1 Sunday, 2 Monday, ... 0x40 Saturday
    DWORD dayOfMonth = 0;
    DWORD hour = 2;
    DWORD minute = 0;
    DWORD useProxy = 0;
    DWORD proxyPort = 80;
    std::wstring proxyAddress;
    DWORD closeWindow = 1;
    DWORD checkAtStartUp = 1;

    // Reads every value of the key; a missing value takes its default, a
    // missing key leaves the record as it is. Values of any type are read as
    // their first four bytes; "ProxyAddress" is read into 260 bytes, so a
    // longer text reads as empty.
    void Load(const std::wstring& key);

    // Stores the proxy and window values; the schedule values only when the
    // update task was rebuilt, so the registry keeps describing the task.
    // Nothing is stored when the key does not exist.
    void Save(const std::wstring& key, bool taskRebuilt) const;

    // The proxy as "address:port" when one is to be used, else empty.
    std::wstring ProxyText() const;
};
