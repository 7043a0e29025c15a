#include "updater/UpdateTask.h"

#include <cstdlib>
#include <ctime>

#include "app/TaskScheduler.h"

namespace {

TASK_TRIGGER BlankTrigger(const SYSTEMTIME& today) {
    TASK_TRIGGER t = {};
    t.cbTriggerSize = sizeof(t);
    t.wBeginYear = today.wYear;
    t.wBeginMonth = today.wMonth;
    t.wBeginDay = today.wDay;
    return t;
}

SYSTEMTIME Today() {
    SYSTEMTIME today;
    GetLocalTime(&today);
    return today;
}

void DrawThree(unsigned draws[3]) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int i = 0; i < 3; ++i) draws[i] = static_cast<unsigned>(std::rand());
}

// Deletes a task, its triggers first.
void DeleteNamedTask(CTaskScheduler& scheduler, const std::wstring& name) {
    if (name.empty()) return;
    if (scheduler.TaskExists(name))
        for (int i = scheduler.GetTriggerCount(name) - 1; i >= 0; --i) (void)scheduler.DeleteTrigger(i, name);
    (void)scheduler.DeleteTask(name);
}

}  // namespace

UpdateTaskNames TaskNamesOf(const ProductConfig& config) {
    UpdateTaskNames names;
    names.update = config.taskName;
    if (!config.taskName.empty()) names.logon = config.taskName + L" Startup Task";
    names.legacy = config.taskReg;
    return names;
}

TASK_TRIGGER MakeLogonTaskTrigger(const SYSTEMTIME& today) {
    TASK_TRIGGER t = BlankTrigger(today);
    t.TriggerType = TASK_EVENT_TRIGGER_AT_LOGON;
    return t;
}

TASK_TRIGGER MakeAutomaticTrigger(const SYSTEMTIME& today, unsigned hourDraw, unsigned minuteDraw,
                                  unsigned dayDraw) {
    TASK_TRIGGER t = BlankTrigger(today);
    t.wStartHour = static_cast<WORD>(hourDraw % 6);
    t.wStartMinute = static_cast<WORD>(minuteDraw % 60);
    t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
    t.Type.Weekly.WeeksInterval = 1;
    t.Type.Weekly.rgfDaysOfTheWeek = static_cast<WORD>(1u << (dayDraw % 7));
    return t;
}

std::vector<TASK_TRIGGER> TriggersForOptions(const CQuilletOptions& options, const SYSTEMTIME& today,
                                             const unsigned draws[3]) {
    std::vector<TASK_TRIGGER> triggers;
    if (options.checkAtStartUp) triggers.push_back(MakeLogonTaskTrigger(today));
    if (options.updateType == CQuilletOptions::kAutomatic) {
        triggers.push_back(MakeAutomaticTrigger(today, draws[0], draws[1], draws[2]));
    } else if (options.updateType == CQuilletOptions::kCustom) {
        TASK_TRIGGER t = BlankTrigger(today);
        t.wStartHour = static_cast<WORD>(options.hour);
        t.wStartMinute = static_cast<WORD>(options.minute);
        switch (options.taskType) {
        case CQuilletOptions::kDaily:
            t.TriggerType = TASK_TIME_TRIGGER_DAILY;
            t.Type.Daily.DaysInterval = static_cast<WORD>(options.daysInterval);
            break;
        case CQuilletOptions::kWeekly:
            t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
            t.Type.Weekly.WeeksInterval = static_cast<WORD>(options.weeksInterval);
            t.Type.Weekly.rgfDaysOfTheWeek = static_cast<WORD>(options.daysOfTheWeek);
            break;
        default:
            t.TriggerType = TASK_TIME_TRIGGER_MONTHLYDATE;
            // Day n is bit n-1; a day outside 1..31 sets no bit.
            t.Type.MonthlyDate.rgfDays =
                options.dayOfMonth >= 1 && options.dayOfMonth <= 31 ? 1ul << (options.dayOfMonth - 1) : 0;
            t.Type.MonthlyDate.rgfMonths = 0xFFF;
            break;
        }
        triggers.push_back(t);
    }
    return triggers;
}

void AddUpdateTasks(const ProductConfig& config, const TaskProgram& program) {
    const UpdateTaskNames names = TaskNamesOf(config);
    if (names.update.empty()) return;
    CTaskScheduler scheduler;
    const SYSTEMTIME today = Today();
    // Each task is stored together with its trigger: a task saved without
    // one may come back with a default daily trigger.
    if (!scheduler.TaskExists(names.update)) {
        unsigned draws[3];
        DrawThree(draws);
        const TASK_TRIGGER trigger = MakeAutomaticTrigger(today, draws[0], draws[1], draws[2]);
        (void)scheduler.CreateTask(program.path, names.update, program.folder, config.taskDesc, L"", &trigger);
    }
    if (!scheduler.TaskExists(names.logon)) {
        const TASK_TRIGGER trigger = MakeLogonTaskTrigger(today);
        (void)scheduler.CreateTask(program.path, names.logon, program.folder, config.taskDesc + L" Startup Task",
                                   kStartupTaskParameters, &trigger);
    }
}

void DeleteUpdateTasks(const ProductConfig& config) {
    const UpdateTaskNames names = TaskNamesOf(config);
    CTaskScheduler scheduler;
    DeleteNamedTask(scheduler, names.update);
    DeleteNamedTask(scheduler, names.legacy);
    DeleteNamedTask(scheduler, names.logon);
}

bool RebuildUpdateTask(const ProductConfig& config, const TaskProgram& program, const CQuilletOptions& options) {
    const UpdateTaskNames names = TaskNamesOf(config);
    if (names.update.empty()) return false;
    unsigned draws[3];
    DrawThree(draws);
    const std::vector<TASK_TRIGGER> triggers = TriggersForOptions(options, Today(), draws);
    CTaskScheduler scheduler;
    if (!scheduler.TaskExists(names.update) &&
        !scheduler.CreateTask(program.path, names.update, program.folder, config.taskDesc, L"",
                              triggers.empty() ? nullptr : &triggers[0]))
        return false;
    return scheduler.ReplaceTriggers(triggers, names.update);
}
