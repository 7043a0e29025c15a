#pragma once
#include <windows.h>
#include <mstask.h>

#include <string>

// Task-level procedures of the program's scheduled tasks, built on
// CTaskScheduler. Texts that come from the skin (task name stem, comments,
// logon task name) are passed in.

struct ScanTaskSettings {
    std::wstring stem;          // name stem of the scan tasks
    std::wstring comment;       // comment of a new scan task (the application title)
    std::wstring programPath;   // full path of the program
    std::wstring programFolder; // the path cut before its last backslash
};

struct LogonTaskSettings {
    std::wstring name;     // name of the logon task
    std::wstring comment;  // its comment
    std::wstring programPath;
    std::wstring programFolder;
};

// Weekly trigger on Monday and Friday, starting between 02:30 and 03:29 at
// the minute given (0 to 59), beginning on the date given.
TASK_TRIGGER MakeDefaultScanTrigger(const SYSTEMTIME& today, int minute);
// Logon trigger beginning 2006-01-01.
TASK_TRIGGER MakeLogonTrigger();

// Makes sure the current user has a scan task; a newly created one gets the
// default trigger with a random minute. Returns EnsureScanTask's result.
int AddUserScanTask(const ScanTaskSettings& settings);
// Deletes every task whose name contains the stem, whoever owns it, except
// the updater's (tasks that start kUpdaterProgram).
void DeleteScanTasks(const std::wstring& stem);

void SetLaunchOnLogon(bool on, const LogonTaskSettings& settings);
bool IsLaunchOnLogon(const std::wstring& logonTaskName);
