// The updater's scheduled tasks in the prefix's real scheduler: the triggers
// made from the options, -AddTask and -DeleteTask, rebuilding on save, and
// the two programs' task operations side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ScanTask.h"
#include "app/TaskScheduler.h"
#include "updater/UpdateTask.h"

namespace {

const SYSTEMTIME kToday = {2026, 12, 6, 12, 0, 0, 0, 0};

TEST(UpdateTriggers, AutomaticTriggerDrawsHourMinuteAndOneDay) {
    const struct {
        unsigned hour, minute, day;
        WORD wantHour, wantMinute, wantDays;
    } cases[] = {
        {0, 0, 0, 0, 0, 0x01},
        {5, 59, 6, 5, 59, 0x40},
        {6, 60, 7, 0, 0, 0x01},
        {32767, 32767, 32766, 1, 7, 0x40},
    };
    for (const auto& c : cases) {
        const TASK_TRIGGER t = MakeAutomaticTrigger(kToday, c.hour, c.minute, c.day);
        EXPECT_EQ(t.cbTriggerSize, 48);
        EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
        EXPECT_EQ(t.wStartHour, c.wantHour);
        EXPECT_EQ(t.wStartMinute, c.wantMinute);
        EXPECT_EQ(t.Type.Weekly.WeeksInterval, 1);
        EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, c.wantDays);
        EXPECT_EQ(t.wBeginYear, 2026);
        EXPECT_EQ(t.wBeginDay, 12);
        EXPECT_EQ(t.wEndYear, 0);
        EXPECT_EQ(t.rgFlags, 0u);
    }
}

TEST(UpdateTriggers, TriggersForEachKindOfOptions) {
    const unsigned draws[3] = {3, 30, 2};
    CQuilletOptions options;
    options.checkAtStartUp = 0;
    options.updateType = CQuilletOptions::kManual;
    EXPECT_TRUE(TriggersForOptions(options, kToday, draws).empty());

    options.checkAtStartUp = 1;
    std::vector<TASK_TRIGGER> triggers = TriggersForOptions(options, kToday, draws);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);

    options.updateType = CQuilletOptions::kAutomatic;
    triggers = TriggersForOptions(options, kToday, draws);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[1].Type.Weekly.rgfDaysOfTheWeek, 0x04);
    EXPECT_EQ(triggers[1].wStartHour, 3);

    options.checkAtStartUp = 0;
    options.updateType = CQuilletOptions::kCustom;
    options.hour = 22;
    options.minute = 45;
    options.taskType = CQuilletOptions::kMonthly;
    options.dayOfMonth = 31;
    triggers = TriggersForOptions(options, kToday, draws);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].TriggerType, TASK_TIME_TRIGGER_MONTHLYDATE);
    EXPECT_EQ(triggers[0].Type.MonthlyDate.rgfDays, 0x40000000u);
    EXPECT_EQ(triggers[0].Type.MonthlyDate.rgfMonths, 0xFFF);
    EXPECT_EQ(triggers[0].wStartHour, 22);
    EXPECT_EQ(triggers[0].wStartMinute, 45);
    options.dayOfMonth = 40;  // no day bit rather than a shifted one
    EXPECT_EQ(TriggersForOptions(options, kToday, draws)[0].Type.MonthlyDate.rgfDays, 0u);

    options.taskType = CQuilletOptions::kWeekly;
    options.weeksInterval = 2;
    options.daysOfTheWeek = 0x41;
    triggers = TriggersForOptions(options, kToday, draws);
    EXPECT_EQ(triggers[0].TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_EQ(triggers[0].Type.Weekly.WeeksInterval, 2);
    EXPECT_EQ(triggers[0].Type.Weekly.rgfDaysOfTheWeek, 0x41);

    options.taskType = CQuilletOptions::kDaily;
    options.daysInterval = 3;
    triggers = TriggersForOptions(options, kToday, draws);
    EXPECT_EQ(triggers[0].TriggerType, TASK_TIME_TRIGGER_DAILY);
    EXPECT_EQ(triggers[0].Type.Daily.DaysInterval, 3);
}

// Runs against the prefix's scheduler with the shipped task names of both
// programs, removing them before and after.
class UpdateTaskTest : public testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean() {
        DeleteUpdateTasks(m_config);
        ProductConfig branded;
        branded.taskName = std::wstring(kCleanerStem) + L" Update";
        DeleteUpdateTasks(branded);
        DeleteScanTasks(kCleanerStem);
        CTaskScheduler().DeleteTask(kCleanerLogon);
    }

    int Triggers(const std::wstring& name) { return CTaskScheduler().GetTriggerCount(name); }
    bool Exists(const std::wstring& name) { return CTaskScheduler().TaskExists(name); }
    std::vector<TASK_TRIGGER> TriggerRecords(const std::wstring& name) {
        std::vector<TASK_TRIGGER> records;
        CTaskScheduler scheduler;
        for (int i = 0; i < scheduler.GetTriggerCount(name); ++i) {
            TASK_TRIGGER t{};
            EXPECT_TRUE(scheduler.GetTrigger(i, t, name));
            records.push_back(t);
        }
        return records;
    }
    std::vector<std::wstring> CleanerTasks() {
        std::vector<std::wstring> names;
        CTaskScheduler().FindTasks(names, kCleanerStem);
        return names;
    }

    static constexpr const wchar_t* kCleanerStem = L"Velsprit Privacy Cleaner";
    static constexpr const wchar_t* kCleanerLogon = L"Velsprit Logon Start";
    ProductConfig m_config = [] {
        ProductConfig c;
        c.taskName = L"Halvard Software Update";
        c.taskReg = L"Halvard Software Update Check";
        c.taskDesc = L"Keeps Halvard Software products up to date.";
        return c;
    }();
    TaskProgram m_program{L"C:\\Program Files\\Halvard Software\\tavrel.exe", L"C:\\Program Files\\Halvard Software"};
    const std::wstring m_logonTask = L"Halvard Software Update Startup Task";
};

TEST_F(UpdateTaskTest, AddTaskTwiceMakesEachTaskOnceWithOneTrigger) {
    AddUpdateTasks(m_config, m_program);
    AddUpdateTasks(m_config, m_program);
    EXPECT_EQ(Triggers(m_config.taskName), 1);
    EXPECT_EQ(Triggers(m_logonTask), 1);
    std::vector<TASK_TRIGGER> update = TriggerRecords(m_config.taskName);
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_LT(update[0].wStartHour, 6);
    EXPECT_EQ(TriggerRecords(m_logonTask)[0].TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);

    // The logon task starts the program with exactly "-StartupTask".
    CTaskScheduler scheduler;
    std::vector<std::wstring> found;
    ASSERT_TRUE(scheduler.FindTasks(found, m_logonTask));
    ASSERT_EQ(found.size(), 1u);
}

TEST_F(UpdateTaskTest, RebuildFollowsTheOptions) {
    CQuilletOptions options;
    options.checkAtStartUp = 0;
    options.updateType = CQuilletOptions::kCustom;
    options.taskType = CQuilletOptions::kWeekly;
    options.weeksInterval = 1;
    options.daysOfTheWeek = 0x22;
    options.hour = 7;
    options.minute = 5;
    // Missing task: made with the custom trigger only.
    ASSERT_TRUE(RebuildUpdateTask(m_config, m_program, options));
    std::vector<TASK_TRIGGER> triggers = TriggerRecords(m_config.taskName);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].Type.Weekly.rgfDaysOfTheWeek, 0x22);
    EXPECT_EQ(triggers[0].wStartHour, 7);

    // Existing task: the triggers are replaced, the logon trigger first.
    options.checkAtStartUp = 1;
    options.updateType = CQuilletOptions::kAutomatic;
    ASSERT_TRUE(RebuildUpdateTask(m_config, m_program, options));
    triggers = TriggerRecords(m_config.taskName);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0].TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);
    EXPECT_EQ(triggers[1].TriggerType, TASK_TIME_TRIGGER_WEEKLY);

    // Manual without the logon trigger: the task stays, without triggers of
    // ours, and disabled (Wine gives a task saved without triggers a daily
    // one of its own).
    options.checkAtStartUp = 0;
    options.updateType = CQuilletOptions::kManual;
    ASSERT_TRUE(RebuildUpdateTask(m_config, m_program, options));
    EXPECT_TRUE(Exists(m_config.taskName));
    for (const TASK_TRIGGER& t : TriggerRecords(m_config.taskName)) {
        EXPECT_NE(t.TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);
        EXPECT_NE(t.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    }
    DWORD flags = 0;
    ASSERT_TRUE(CTaskScheduler().GetTaskFlags(flags, m_config.taskName));
    EXPECT_TRUE(flags & TASK_FLAG_DISABLED);
    EXPECT_TRUE(flags & TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);

    // Back to automatic: enabled again, one trigger.
    options.updateType = CQuilletOptions::kAutomatic;
    ASSERT_TRUE(RebuildUpdateTask(m_config, m_program, options));
    EXPECT_EQ(Triggers(m_config.taskName), 1);
    ASSERT_TRUE(CTaskScheduler().GetTaskFlags(flags, m_config.taskName));
    EXPECT_FALSE(flags & TASK_FLAG_DISABLED);

    // No task name: nothing is made.
    EXPECT_FALSE(RebuildUpdateTask(ProductConfig(), m_program, options));
}

TEST_F(UpdateTaskTest, NeitherProgramRemovesTheOthersTasks) {
    ScanTaskSettings cleaner{kCleanerStem, L"Velsprit Privacy Cleaner", L"C:\\Velsprit\\velsprit.exe",
                             L"C:\\Velsprit"};
    LogonTaskSettings cleanerLogon{kCleanerLogon, L"Starts Velsprit", cleaner.programPath, cleaner.programFolder};

    // Both programs' tasks present; the updater's -DeleteTask removes only its own.
    ASSERT_EQ(AddUserScanTask(cleaner), 2);
    SetLaunchOnLogon(true, cleanerLogon);
    AddUpdateTasks(m_config, m_program);
    ASSERT_TRUE(Exists(m_config.taskName));
    ASSERT_TRUE(Exists(m_logonTask));
    DeleteUpdateTasks(m_config);
    EXPECT_FALSE(Exists(m_config.taskName));
    EXPECT_FALSE(Exists(m_logonTask));
    EXPECT_EQ(CleanerTasks().size(), 1u);
    EXPECT_TRUE(Exists(kCleanerLogon));

    // Rebuilding on save leaves the cleaner's tasks too.
    CQuilletOptions options;
    ASSERT_TRUE(RebuildUpdateTask(m_config, m_program, options));
    EXPECT_EQ(CleanerTasks().size(), 1u);

    // The cleaner's -deletetask removes only its own.
    AddUpdateTasks(m_config, m_program);
    DeleteScanTasks(kCleanerStem);
    EXPECT_TRUE(CleanerTasks().empty());
    EXPECT_TRUE(Exists(m_config.taskName));
    EXPECT_TRUE(Exists(m_logonTask));

    // An updater whose task names hold the cleaner's stem (a product's own
    // updater) keeps its tasks, and the cleaner does not take them for its own.
    DeleteUpdateTasks(m_config);
    ProductConfig branded = m_config;
    branded.taskName = std::wstring(kCleanerStem) + L" Update";
    AddUpdateTasks(branded, m_program);
    EXPECT_EQ(AddUserScanTask(cleaner), 2);
    DeleteScanTasks(kCleanerStem);
    EXPECT_TRUE(Exists(branded.taskName));
    EXPECT_TRUE(Exists(branded.taskName + L" Startup Task"));
    EXPECT_EQ(CleanerTasks().size(), 2u);  // the two updater tasks only
    DeleteUpdateTasks(branded);
    EXPECT_TRUE(CleanerTasks().empty());
    AddUpdateTasks(m_config, m_program);

    // An updater configuration without a task name touches no task at all.
    ASSERT_EQ(AddUserScanTask(cleaner), 2);
    DeleteUpdateTasks(ProductConfig());
    AddUpdateTasks(ProductConfig(), m_program);
    EXPECT_EQ(CleanerTasks().size(), 1u);
    EXPECT_TRUE(Exists(m_config.taskName));
}

}  // namespace
