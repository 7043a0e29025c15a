#include "app/ScanTask.h"

#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/TaskScheduler.h"

TASK_TRIGGER MakeDefaultScanTrigger(const SYSTEMTIME& today, int minute) {
    TASK_TRIGGER t = {};
    t.cbTriggerSize = sizeof(t);
    t.wBeginYear = today.wYear;
    t.wBeginMonth = today.wMonth;
    t.wBeginDay = today.wDay;
    minute = ((minute % 60) + 60) % 60;
    t.wStartMinute = static_cast<WORD>(minute);
    // Minutes 30..59 fall in the hour of 2, minutes 0..29 in the hour of 3:
    // the start lies between 02:30 and 03:29.
    t.wStartHour = minute < 30 ? 3 : 2;
    t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
    t.Type.Weekly.WeeksInterval = 1;
    t.Type.Weekly.rgfDaysOfTheWeek = TASK_MONDAY | TASK_FRIDAY;
    return t;
}

TASK_TRIGGER MakeLogonTrigger() {
    TASK_TRIGGER t = {};
    t.cbTriggerSize = sizeof(t);
    t.wBeginYear = 2006;
    t.wBeginMonth = 1;
    t.wBeginDay = 1;
    t.TriggerType = TASK_EVENT_TRIGGER_AT_LOGON;
    return t;
}

int AddUserScanTask(const ScanTaskSettings& settings) {
    if (settings.stem.empty()) return 0;
    std::wstring user, domain;
    CTaskScheduler::GetCurrentAccount(user, domain);
    SYSTEMTIME today;
    GetLocalTime(&today);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const TASK_TRIGGER trigger = MakeDefaultScanTrigger(today, std::rand() % 60);
    // Only a newly created task gets the trigger, stored with it at once; an
    // existing task keeps its triggers.
    CTaskScheduler scheduler;
    return scheduler.EnsureScanTask(settings.stem, user, domain, settings.programPath, settings.programFolder,
                                    settings.comment, L"--autoscan", &trigger);
}

void DeleteScanTasks(const std::wstring& stem) {
    // An empty stem is contained in every name: it must never select all
    // tasks of the machine.
    if (stem.empty()) return;
    CTaskScheduler scheduler;
    std::vector<std::wstring> names;
    // The updater's tasks may hold the stem in their names (a product's own
    // updater): they are not the cleaner's to remove.
    scheduler.FindTasks(names, stem, kUpdaterProgram);
    for (const auto& name : names) (void)scheduler.DeleteTask(name);
}

void SetLaunchOnLogon(bool on, const LogonTaskSettings& settings) {
    if (settings.name.empty()) return;
    CTaskScheduler scheduler;
    const bool exists = scheduler.TaskExists(settings.name);
    if (on) {
        if (exists) return;
        const TASK_TRIGGER trigger = MakeLogonTrigger();
        (void)scheduler.CreateTask(settings.programPath, settings.name, settings.programFolder, settings.comment,
                                   L"\\st", &trigger);
    } else if (exists) {
        (void)scheduler.DeleteTask(settings.name);
    }
}

bool IsLaunchOnLogon(const std::wstring& logonTaskName) {
    if (logonTaskName.empty()) return false;
    CTaskScheduler scheduler;
    return scheduler.TaskExists(logonTaskName);
}
