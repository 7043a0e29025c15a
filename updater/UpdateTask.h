#pragma once
#include <windows.h>
#include <mstask.h>

#include <string>
#include <vector>

#include "updater/ProductConfig.h"
#include "updater/QuilletOptions.h"

// The updater's two scheduled tasks: the update task (TASK_NAME, started
// without arguments) and the logon task (TASK_NAME + " Startup Task",
// started with "-StartupTask"). Every operation names its tasks exactly:
// nothing here looks tasks up by a part of their name, so the cleaner's
// tasks are never touched, and an empty TASK_NAME addresses no task.

struct UpdateTaskNames {
    std::wstring update;   // TASK_NAME
    std::wstring logon;    // TASK_NAME + " Startup Task"
    std::wstring legacy;   // TASK_REG
};
UpdateTaskNames TaskNamesOf(const ProductConfig& config);

inline constexpr const wchar_t* kStartupTaskParameters = L"-StartupTask";

// Trigger records, beginning on the date given.
TASK_TRIGGER MakeLogonTaskTrigger(const SYSTEMTIME& today);
// Weekly every week on one day, between 00:00 and 05:59: hour, minute and
// day are drawn from the three numbers in that order.
TASK_TRIGGER MakeAutomaticTrigger(const SYSTEMTIME& today, unsigned hourDraw, unsigned minuteDraw,
                                  unsigned dayDraw);
// The triggers a rebuild sets for the options, in order: the logon
// trigger when check at start-up is on, then the main trigger of the
// update type (none for manual). draws feeds the automatic trigger.
std::vector<TASK_TRIGGER> TriggersForOptions(const CQuilletOptions& options, const SYSTEMTIME& today,
                                             const unsigned draws[3]);

struct TaskProgram {
    std::wstring path;    // full path of tavrel.exe
    std::wstring folder;  // its folder
};

// "-AddTask": creates whichever of the two tasks is missing; existing tasks
// stay as they are.
void AddUpdateTasks(const ProductConfig& config, const TaskProgram& program);
// "-DeleteTask": deletes the update task, TASK_REG and the logon task.
void DeleteUpdateTasks(const ProductConfig& config);
// Saving the options: the update task's triggers made anew from the
// options. True when every step succeeded.
bool RebuildUpdateTask(const ProductConfig& config, const TaskProgram& program, const CQuilletOptions& options);
