// Scheduled scan task and logon task against the real Task Scheduler 1.0 of
// the Wine prefix.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include <string>
#include <vector>

#include "app/ScanTask.h"
#include "app/TaskScheduler.h"
#include "base/ComPtr.h"

namespace {

// A stem no other test run uses, so leftovers of a crashed run do not count.
std::wstring UniqueStem(const wchar_t* prefix) {
    // The stem joins the prefix, the tick count as eight hex digits and the low 16 bits of the
    // process id as four, so a prefix "P" with tick 0x1A2B3C4D and process 0x12345 gives
    // "P1A2B3C4D2345".
    wchar_t buffer[64];
    swprintf(buffer, 64, L"%s%08lX%04lX", prefix, GetTickCount(), GetCurrentProcessId() & 0xFFFF);
    return buffer;
}

// Creates a task as if another account had made it: the scheduler stores
// the account text it is given.
bool CreateTaskWithAccount(const std::wstring& name, const std::wstring& account) {
    ComInitGuard com;
    ComPtr<ITaskScheduler> scheduler;
    ComPtr<ITask> task;
    ComPtr<IPersistFile> file;
    if (!com.ok() || FAILED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_ITaskScheduler, scheduler.put_void())))
        return false;
    // The work item exists only in memory until the Save at the end writes it under the given
    // name.
    if (FAILED(scheduler->NewWorkItem(name.c_str(), CLSID_CTask, IID_ITask,
                                      reinterpret_cast<IUnknown**>(task.put()))))
        return false;
    task->SetApplicationName(L"C:\\windows\\notepad.exe");
    // The account text is stored with a null password; the test of another user's task relies on
    // this text to make FindUserTask pass the task over.
    task->SetAccountInformation(account.c_str(), nullptr);
    task->SetCreator(account.c_str());
    // Save with a null path writes the file the item was created for; the result is true only when
    // both the interface query and the save succeed.
    return SUCCEEDED(task.As(IID_IPersistFile, file)) && SUCCEEDED(file->Save(nullptr, TRUE));
}

struct TaskProperties {
    std::wstring application, parameters, workingDir, comment;
    DWORD flags = 0;
};

// On any failure to make the scheduler or activate the task, the properties come back empty with
// flags 0, so the test's comparisons fail instead of touching a null task.
TaskProperties ReadTask(const std::wstring& name) {
    TaskProperties p;
    ComInitGuard com;
    ComPtr<ITaskScheduler> scheduler;
    ComPtr<ITask> task;
    if (FAILED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                scheduler.put_void())) ||
        FAILED(scheduler->Activate(name.c_str(), IID_ITask, reinterpret_cast<IUnknown**>(task.put()))))
        return p;
    // Calls one of the ITask text getters through a member pointer, copies the text, and frees the
    // scheduler's string with CoTaskMemFree; a failed call or a null string yields an empty text.
    auto text = [&](HRESULT (STDMETHODCALLTYPE ITask::*get)(LPWSTR*)) {
        LPWSTR value = nullptr;
        std::wstring copy;
        if (SUCCEEDED((task.get()->*get)(&value)) && value) copy = value;
        CoTaskMemFree(value);
        return copy;
    };
    p.application = text(&ITask::GetApplicationName);
    p.parameters = text(&ITask::GetParameters);
    p.workingDir = text(&ITask::GetWorkingDirectory);
    p.comment = text(&ITask::GetComment);
    // The result is not checked, so flags stay 0 if the call fails.
    task->GetFlags(&p.flags);
    return p;
}

// Only the date is set; time of day and weekday stay zero.
SYSTEMTIME Day(WORD year, WORD month, WORD day) {
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    return t;
}

std::wstring CurrentAccount() {
    std::wstring user, domain;
    EXPECT_TRUE(CTaskScheduler::GetCurrentAccount(user, domain));
    return domain + L"\\" + user;
}

// Standard output written while the object lives, read back at the end.
class CapturedStdout {
public:
    // Order matters: stdout is flushed before descriptor 1 is saved, so earlier buffered text
    // still reaches the real output. GetTempFileNameW with 0 creates the file, which is why _wopen
    // needs no create flag. After _dup2 the extra descriptor is closed, leaving only descriptor 1
    // open on the file.
    CapturedStdout() {
        wchar_t folder[MAX_PATH], file[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"out", 0, file);
        m_path = file;
        std::fflush(stdout);
        m_saved = _dup(1);
        const int fd = _wopen(m_path.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
        _dup2(fd, 1);
        _close(fd);
    }
    // Finish must be called exactly once: there is no destructor, so nothing else restores
    // descriptor 1 or deletes the temporary file. The file is read back in binary, so line ends
    // are compared as written.
    std::string Finish() {
        std::fflush(stdout);
        _dup2(m_saved, 1);
        _close(m_saved);
        std::string text;
        if (FILE* f = _wfopen(m_path.c_str(), L"rb")) {
            char buffer[512];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
            std::fclose(f);
        }
        DeleteFileW(m_path.c_str());
        return text;
    }

private:
    std::wstring m_path;
    int m_saved = -1;
};

// TearDown removes the scan tasks of the stem and the logon task even when a test stops halfway,
// so nothing leaks into the next test.
class ScanTaskTest : public testing::Test {
protected:
    void TearDown() override {
        DeleteScanTasks(m_settings.stem);
        CTaskScheduler().DeleteTask(m_logon.name);
    }

    std::vector<std::wstring> Tasks() {
        std::vector<std::wstring> names;
        EXPECT_TRUE(CTaskScheduler().FindTasks(names, m_settings.stem));
        return names;
    }

    // Every fixture instance makes new stems when it is built, so no two tests share tasks.
    ScanTaskSettings m_settings{UniqueStem(L"VsTestScan"), L"Velsprit test", L"C:\\velsprit\\velsprit.exe",
                                L"C:\\velsprit"};
    LogonTaskSettings m_logon{UniqueStem(L"VsTestLogon"), L"Velsprit logon", L"C:\\velsprit\\velsprit.exe",
                              L"C:\\velsprit"};
};

}  // namespace

// The hour follows the minute: a minute of 30 or more starts at 02:mm and one below 30 at 03:mm,
// e.g. minute 40 gives 02:40 and minute 5 gives 03:05, keeping every start between 150 and 209
// minutes after midnight.
TEST(TaskTrigger, DefaultStartAlwaysBetween0230And0329) {
    const SYSTEMTIME today = Day(2026, 12, 12);
    for (int minute = 0; minute < 60; ++minute) {
        const TASK_TRIGGER t = MakeDefaultScanTrigger(today, minute);
        const int start = t.wStartHour * 60 + t.wStartMinute;
        EXPECT_GE(start, 2 * 60 + 30) << minute;
        EXPECT_LE(start, 3 * 60 + 29) << minute;
        EXPECT_EQ(t.wStartMinute, minute);
        EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
        EXPECT_EQ(t.Type.Weekly.WeeksInterval, 1);
        // 0x22 is TASK_MONDAY | TASK_FRIDAY.
        EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, 0x22);
        // 48 is the byte size of TASK_TRIGGER.
        EXPECT_EQ(t.cbTriggerSize, 48);
        EXPECT_EQ(t.wBeginYear, 2026);
        EXPECT_EQ(t.wBeginDay, 12);
    }
}

TEST(TaskTrigger, TextsWhereTheSchedulerHasNone) {
    const SYSTEMTIME day = Day(2026, 3, 1);
    TASK_TRIGGER weekly = MakeDefaultScanTrigger(day, 5);
    TASK_TRIGGER everyOther = weekly;
    everyOther.Type.Weekly.WeeksInterval = 2;
    everyOther.Type.Weekly.rgfDaysOfTheWeek = TASK_SUNDAY | TASK_WEDNESDAY | TASK_SATURDAY;
    TASK_TRIGGER disabled = weekly;
    disabled.rgFlags = TASK_TRIGGER_FLAG_DISABLED;
    TASK_TRIGGER daily = weekly;
    daily.TriggerType = TASK_TIME_TRIGGER_DAILY;
    daily.Type.Daily.DaysInterval = 3;
    TASK_TRIGGER monthly = weekly;
    monthly.TriggerType = TASK_TIME_TRIGGER_MONTHLYDATE;
    // Bit n of rgfDays is day n+1, so bits 0 and 14 mean days 1 and 15.
    monthly.Type.MonthlyDate.rgfDays = 1 | (1 << 14);
    monthly.Type.MonthlyDate.rgfMonths = 0xFFF;
    TASK_TRIGGER odd = weekly;
    // 99 is no trigger type, so the text only repeats the number.
    odd.TriggerType = static_cast<TASK_TRIGGER_TYPE>(99);

    const struct {
        const char* name;
        TASK_TRIGGER trigger;
        const wchar_t* text;
    } cases[] = {
        {"weekly", weekly, L"Every week on Monday and Friday at 03:05, starting 2026-03-01"},
        {"every other week", everyOther,
         L"Every 2 weeks on Wednesday, Saturday and Sunday at 03:05, starting 2026-03-01"},
        {"disabled", disabled, L"Every week on Monday and Friday at 03:05, starting 2026-03-01 (disabled)"},
        {"daily", daily, L"Every 3 days at 03:05, starting 2026-03-01"},
        {"monthly", monthly, L"On day 1 and 15 of every month at 03:05, starting 2026-03-01"},
        {"logon", MakeLogonTrigger(), L"At log on"},
        {"unknown type", odd, L"Trigger of unknown type 99"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTriggerText(c.trigger), c.text) << c.name;
}

// The ".job" suffix is removed in any letter case, but a name that is nothing but the suffix stays
// whole.
TEST(TaskTrigger, ListedNamesLoseTheJobSuffix) {
    EXPECT_EQ(TaskNameFromListed(L"Scan_{1}.job"), L"Scan_{1}");
    EXPECT_EQ(TaskNameFromListed(L"Scan_{1}.JOB"), L"Scan_{1}");
    EXPECT_EQ(TaskNameFromListed(L"Scan_{1}"), L"Scan_{1}");
    EXPECT_EQ(TaskNameFromListed(L".job"), L".job");
}

TEST_F(ScanTaskTest, TriggersRoundTripThroughTheScheduler) {
    CTaskScheduler scheduler;
    const std::wstring name = m_settings.stem + L"_manual";
    const SYSTEMTIME day = Day(2026, 3, 1);
    TASK_TRIGGER first = MakeDefaultScanTrigger(day, 40);
    TASK_TRIGGER second = first;
    second.Type.Weekly.rgfDaysOfTheWeek = TASK_SUNDAY;
    ASSERT_TRUE(scheduler.CreateTask(m_settings.programPath, name, m_settings.programFolder, L"c", L"--autoscan",
                                     &first));
    // After this call, every call without a name addresses this task.
    scheduler.SetCurrentTask(name);
    EXPECT_TRUE(scheduler.TaskExists());
    EXPECT_EQ(scheduler.GetTriggerCount(), 1);
    ASSERT_TRUE(scheduler.AddTrigger(&second));
    // A null trigger is refused and leaves the count at 2.
    EXPECT_FALSE(scheduler.AddTrigger(nullptr));
    EXPECT_EQ(scheduler.GetTriggerCount(), 2);

    TASK_TRIGGER read = {};
    ASSERT_TRUE(scheduler.GetTrigger(1, read));
    EXPECT_EQ(read.Type.Weekly.rgfDaysOfTheWeek, TASK_SUNDAY);
    // Minute 40 maps to hour 2, so the copied trigger starts at 02:40.
    EXPECT_EQ(read.wStartHour, 2);
    EXPECT_EQ(read.wStartMinute, 40);
    EXPECT_FALSE(scheduler.GetTrigger(5, read));

    second.wStartHour = 22;
    ASSERT_TRUE(scheduler.SetTrigger(second, 1));
    // The list is filled with a stale entry to show that ListTriggerTexts replaces the contents
    // instead of appending.
    std::vector<std::wstring> texts{L"stale"};
    ASSERT_TRUE(scheduler.ListTriggerTexts(texts));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find(L"Sunday"), std::wstring::npos) << texts[1];
    EXPECT_NE(texts[1].find(L"22:40"), std::wstring::npos) << texts[1];

    // Removing index 0 moves the edited 22:40 trigger down to index 0.
    ASSERT_TRUE(scheduler.DeleteTrigger(0));
    EXPECT_EQ(scheduler.GetTriggerCount(), 1);
    ASSERT_TRUE(scheduler.GetTrigger(0, read));
    EXPECT_EQ(read.wStartHour, 22);

    EXPECT_TRUE(scheduler.DeleteTask());
    EXPECT_FALSE(scheduler.TaskExists());
    // A count of -1 marks a task that cannot be opened, as distinct from one with no triggers.
    EXPECT_EQ(scheduler.GetTriggerCount(), -1);
}

TEST_F(ScanTaskTest, AddingTwiceMakesOneTaskWithOneMondayFridayTrigger) {
    // The first call returns 2 and the repeat call returns 1; the repeat must neither add a task
    // nor add a trigger.
    EXPECT_EQ(AddUserScanTask(m_settings), 2);
    EXPECT_EQ(AddUserScanTask(m_settings), 1);
    const auto names = Tasks();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(m_settings.stem + L"_{", 0), 0u) << names[0];
    EXPECT_EQ(names[0].back(), L'}');
    const TaskProperties p = ReadTask(names[0]);
    EXPECT_EQ(p.application, m_settings.programPath);
    EXPECT_EQ(p.parameters, L"--autoscan");
    EXPECT_EQ(p.workingDir, m_settings.programFolder);
    EXPECT_EQ(p.comment, m_settings.comment);
    EXPECT_TRUE(p.flags & TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);

    CTaskScheduler scheduler;
    ASSERT_EQ(scheduler.GetTriggerCount(names[0]), 1);
    TASK_TRIGGER t = {};
    ASSERT_TRUE(scheduler.GetTrigger(0, t, names[0]));
    EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, 0x22);
    const int start = t.wStartHour * 60 + t.wStartMinute;
    // 150 and 209 are 02:30 and 03:29 in minutes after midnight.
    EXPECT_TRUE(start >= 150 && start <= 209) << start;
}

// Two tasks share the stem here: one with a scan-style name but a foreign account, and one owned
// by this user but named like the logon task; FindUserTask must accept neither.
TEST_F(ScanTaskTest, AnotherUsersTaskIsNotTakenButDeletedWithTheRest) {
    ASSERT_TRUE(CreateTaskWithAccount(m_settings.stem + L"_{other}", L"ELSEWHERE\\somebody"));
    // Named like the logon task of the same stem and owned by this user.
    ASSERT_TRUE(CreateTaskWithAccount(m_settings.stem + L" Startup", CurrentAccount()));

    CTaskScheduler scheduler;
    std::wstring user, domain, found;
    ASSERT_TRUE(CTaskScheduler::GetCurrentAccount(user, domain));
    // The search succeeds but leaves the found name empty.
    EXPECT_TRUE(scheduler.FindUserTask(m_settings.stem, user, domain, found));
    EXPECT_TRUE(found.empty()) << found;

    EXPECT_EQ(AddUserScanTask(m_settings), 2);
    // Three tasks match the stem: the foreign one, the " Startup" one and the new scan task.
    EXPECT_EQ(Tasks().size(), 3u);
    ASSERT_TRUE(scheduler.FindUserTask(m_settings.stem, user, domain, found));
    EXPECT_NE(found, m_settings.stem + L"_{other}");
    EXPECT_EQ(scheduler.GetTriggerCount(found), 1);

    // Deletion goes by the stem alone, so the foreign task and the " Startup" task go as well.
    DeleteScanTasks(m_settings.stem);
    EXPECT_TRUE(Tasks().empty());
}

TEST_F(ScanTaskTest, FailuresNameTheStepOnStandardOutput) {
    CTaskScheduler scheduler;
    const TASK_TRIGGER trigger = MakeLogonTrigger();
    CapturedStdout out;
    const bool added = scheduler.AddTrigger(&trigger, m_settings.stem + L"_missing");
    // Result is read before CreateTask so it holds the HRESULT of the failed Activate.
    const HRESULT result = scheduler.Result();
    const bool created = scheduler.CreateTask(L"C:\\x.exe", L"", L"C:\\", L"", L"");
    // The output holds exactly one line, so the unnamed CreateTask fails without printing
    // anything.
    EXPECT_EQ(out.Finish(), "Failed calling ITaskScheduler::Activate: error = 0x80070002\n");
    EXPECT_FALSE(added);
    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(created);  // a task without a name
    // With no current task an empty name addresses nothing.
    EXPECT_FALSE(scheduler.TaskExists());
    EXPECT_FALSE(scheduler.DeleteTask());
    EXPECT_EQ(scheduler.GetTriggerCount(), -1);
}

TEST_F(ScanTaskTest, EmptyStemTouchesNothing) {
    // The empty stem below must neither create a task nor delete the one made here.
    ASSERT_EQ(AddUserScanTask(m_settings), 2);
    ScanTaskSettings noStem = m_settings;
    noStem.stem.clear();
    EXPECT_EQ(AddUserScanTask(noStem), 0);
    DeleteScanTasks(L"");
    EXPECT_EQ(Tasks().size(), 1u);
}

TEST_F(ScanTaskTest, LogonTaskIsMadeOnceAndRemoved) {
    // The task does not exist yet, so the check reports false before anything is set.
    EXPECT_FALSE(IsLaunchOnLogon(m_logon.name));
    SetLaunchOnLogon(true, m_logon);
    ASSERT_TRUE(IsLaunchOnLogon(m_logon.name));
    // Setting it a second time must not add a task or a trigger, which the count of 1 below
    // confirms.
    SetLaunchOnLogon(true, m_logon);

    CTaskScheduler scheduler;
    ASSERT_EQ(scheduler.GetTriggerCount(m_logon.name), 1);
    TASK_TRIGGER t = {};
    ASSERT_TRUE(scheduler.GetTrigger(0, t, m_logon.name));
    EXPECT_EQ(t.TriggerType, TASK_EVENT_TRIGGER_AT_LOGON);
    EXPECT_EQ(t.wBeginYear, 2006);
    const TaskProperties p = ReadTask(m_logon.name);
    EXPECT_EQ(p.parameters, L"\\st");
    EXPECT_EQ(p.comment, m_logon.comment);

    SetLaunchOnLogon(false, m_logon);
    EXPECT_FALSE(IsLaunchOnLogon(m_logon.name));
    // Removing a task that is already gone must not fail or print.
    SetLaunchOnLogon(false, m_logon);
}
