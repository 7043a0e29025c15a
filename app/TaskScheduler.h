#pragma once
#include <windows.h>
#include <mstask.h>

#include <string>
#include <vector>

#include "base/ComPtr.h"

// Thin object over the Task Scheduler 1.0 interfaces. Every operation
// initialises COM for the calling thread, creates its own scheduler object and
// releases everything before it returns, so an object may live on any thread
// that calls it. An empty task name means the current task.
class CTaskScheduler {
public:
    CTaskScheduler() = default;
    virtual ~CTaskScheduler() = default;

    // Result code of the last scheduler call.
    HRESULT Result() const { return m_result; }
    const std::wstring& CurrentTask() const { return m_currentTask; }
    void SetCurrentTask(const std::wstring& name) { m_currentTask = name; }

    bool TaskExists(const std::wstring& name = L"");
    bool DeleteTask(const std::wstring& name = L"");
    // Number of triggers, -1 when the scheduler or the task cannot be opened.
    int GetTriggerCount(const std::wstring& name = L"");
    bool GetTrigger(int index, TASK_TRIGGER& trigger, const std::wstring& name = L"");
    bool SetTrigger(const TASK_TRIGGER& trigger, int index, const std::wstring& name = L"");
    bool DeleteTrigger(int index, const std::wstring& name = L"");
    bool AddTrigger(const TASK_TRIGGER* trigger, const std::wstring& name = L"");
    // Deletes every trigger of the task (last first), adds the ones given
    // in order and saves the task once: a reader never sees it half made,
    // and a scheduler that gives a task saved without triggers a default
    // one never sees it empty in between. A task left without triggers is
    // disabled as well (such a scheduler would otherwise run it daily); one
    // with triggers is enabled. Nothing is saved when a step fails.
    bool ReplaceTriggers(const std::vector<TASK_TRIGGER>& triggers, const std::wstring& name = L"");
    bool GetTaskFlags(DWORD& flags, const std::wstring& name = L"");
    // One text per trigger in index order: the scheduler's own text, or one
    // made from the trigger record when the scheduler gives none. True when
    // the task has at least one trigger.
    bool ListTriggerTexts(std::vector<std::wstring>& texts, const std::wstring& name = L"");
    // Appends every task name that contains text, except tasks that start a
    // program of the file name exceptProgram (letter case ignored); true
    // when enumerated.
    bool FindTasks(std::vector<std::wstring>& names, const std::wstring& text,
                   const std::wstring& exceptProgram = L"");
    // Creates and saves a new task. A first trigger, when given, is stored
    // with the task in the same save: a scheduler may give a task that was
    // stored without triggers a default daily one (Wine does), which would
    // then run next to the intended trigger.
    bool CreateTask(const std::wstring& application, const std::wstring& name, const std::wstring& workingDir,
                    const std::wstring& comment, const std::wstring& parameters,
                    const TASK_TRIGGER* firstTrigger = nullptr);
    // Looks for a task named with the stem (but not "<stem> Startup" and not
    // one that starts the updater, kUpdaterProgram) whose
    // account is domain\user. A scheduler that keeps no account with the
    // task (Wine) is asked for the task's creator instead, which CreateTask
    // sets to the same text. True when the enumeration ran; name is set only
    // when such a task was found.
    bool FindUserTask(const std::wstring& stem, const std::wstring& user, const std::wstring& domain,
                      std::wstring& name);
    // 2: a new task was created, 1: the user's task was found, 0: neither.
    // The task found or made becomes the current task; a new task is stored
    // with newTaskTrigger when one is given.
    int EnsureScanTask(const std::wstring& stem, const std::wstring& user, const std::wstring& domain,
                       const std::wstring& application, const std::wstring& workingDir,
                       const std::wstring& comment, const std::wstring& parameters,
                       const TASK_TRIGGER* newTaskTrigger = nullptr);

    // Account of the thread token, else of the process token; the outputs are
    // untouched on failure.
    static bool GetCurrentAccount(std::wstring& user, std::wstring& domain);

private:
    struct SchedulerSession;
    bool OpenTrigger(int index, const std::wstring& name, SchedulerSession& s, ComPtr<ITask>& task,
                     ComPtr<ITaskTrigger>& trigger);
    const std::wstring& NameOr(const std::wstring& name) const { return name.empty() ? m_currentTask : name; }

    HRESULT m_result = S_OK;
    std::wstring m_currentTask;
};

// The updater's program: a task that starts it is the updater's, whatever
// its name holds, and the cleaner's task operations leave it alone.
inline constexpr const wchar_t* kUpdaterProgram = L"tavrel.exe";

// Text for a trigger record, for schedulers that give none of their own.
std::wstring FormatTriggerText(const TASK_TRIGGER& trigger);

// Task name as the scheduler wants it back: the ".job" file suffix that some
// schedulers add when they enumerate names is dropped.
std::wstring TaskNameFromListed(const std::wstring& listed);
