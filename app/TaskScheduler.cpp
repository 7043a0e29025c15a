#include "app/TaskScheduler.h"

#include <cstdio>
#include <memory>

#include "base/ComPtr.h"
#include "base/CurrentUser.h"
#include "base/UniqueResource.h"

static_assert(sizeof(TASK_TRIGGER) == 48, "the scheduler's trigger record is 48 bytes");

// COM for this thread plus one scheduler object; members are released in
// reverse order, so the interfaces go before COM is uninitialised.
struct CTaskScheduler::SchedulerSession {
    ComInitGuard com;
    ComPtr<ITaskScheduler> scheduler;

    HRESULT Open() {
        if (!com.ok()) return com.result();
        return CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                scheduler.put_void());
    }

    // An empty name addresses no task (some schedulers would open a file
    // named only ".job").
    HRESULT Activate(const std::wstring& name, ComPtr<ITask>& task) {
        if (name.empty()) return E_INVALIDARG;
        return scheduler->Activate(name.c_str(), IID_ITask, reinterpret_cast<IUnknown**>(task.put()));
    }
};

namespace {

// Diagnostic line on standard output, 8-bit text with the code in hex.
void Diagnose(const char* format, HRESULT hr) {
    std::printf(format, static_cast<unsigned>(hr));
    std::fflush(stdout);
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Walks the scheduler's task names; visit returns false to stop. The result
// is that of creating the enumeration.
template <typename Visit>
HRESULT EnumerateTasks(ITaskScheduler* scheduler, Visit visit) {
    ComPtr<IEnumWorkItems> items;
    HRESULT hr = scheduler->Enum(items.put());
    if (FAILED(hr)) return hr;
    for (;;) {
        LPWSTR* names = nullptr;
        DWORD fetched = 0;
        if (items->Next(1, &names, &fetched) != S_OK || fetched == 0 || !names) {
            if (names) CoTaskMemFree(names);
            break;
        }
        std::wstring name = names[0] ? names[0] : L"";
        CoTaskMemFree(names[0]);
        CoTaskMemFree(names);
        if (!visit(name)) break;
    }
    return hr;
}

std::wstring TakeCoText(LPWSTR text) {
    std::wstring copy = text ? text : L"";
    if (text) CoTaskMemFree(text);
    return copy;
}

// The task's account; the creator when the scheduler keeps no account.
std::wstring TaskAccount(ITask* task) {
    LPWSTR text = nullptr;
    if (SUCCEEDED(task->GetAccountInformation(&text)) && text) return TakeCoText(text);
    if (text) CoTaskMemFree(text);
    text = nullptr;
    if (SUCCEEDED(task->GetCreator(&text))) return TakeCoText(text);
    return TakeCoText(nullptr);
}

// Whether the task starts a program of that file name (letter case
// ignored); false for an empty name.
bool StartsProgram(ITask* task, const std::wstring& fileName) {
    if (fileName.empty()) return false;
    LPWSTR text = nullptr;
    if (FAILED(task->GetApplicationName(&text))) return false;
    const std::wstring path = TakeCoText(text);
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return _wcsicmp(name.c_str(), fileName.c_str()) == 0;
}

}  // namespace

std::wstring TaskNameFromListed(const std::wstring& listed) {
    static const std::wstring suffix = L".job";
    if (listed.size() > suffix.size() &&
        _wcsicmp(listed.c_str() + listed.size() - suffix.size(), suffix.c_str()) == 0)
        return listed.substr(0, listed.size() - suffix.size());
    return listed;
}

bool CTaskScheduler::TaskExists(const std::wstring& name) {
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    ComPtr<ITask> task;
    m_result = s.Activate(NameOr(name), task);
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::DeleteTask(const std::wstring& name) {
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    if (NameOr(name).empty()) {
        m_result = E_INVALIDARG;
        return false;
    }
    m_result = s.scheduler->Delete(NameOr(name).c_str());
    return SUCCEEDED(m_result);
}

int CTaskScheduler::GetTriggerCount(const std::wstring& name) {
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return -1;
    ComPtr<ITask> task;
    if (FAILED(m_result = s.Activate(NameOr(name), task))) return -1;
    WORD count = 0;
    if (FAILED(m_result = task->GetTriggerCount(&count))) return -1;
    return count;
}

bool CTaskScheduler::OpenTrigger(int index, const std::wstring& name, SchedulerSession& s, ComPtr<ITask>& task,
                                 ComPtr<ITaskTrigger>& trigger) {
    if (index < 0 || index > 0xFFFF || FAILED(m_result = s.Open())) return false;
    if (FAILED(m_result = s.Activate(NameOr(name), task))) return false;
    m_result = task->GetTrigger(static_cast<WORD>(index), trigger.put());
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::GetTrigger(int index, TASK_TRIGGER& trigger, const std::wstring& name) {
    SchedulerSession s;
    ComPtr<ITask> task;
    ComPtr<ITaskTrigger> taskTrigger;
    if (!OpenTrigger(index, name, s, task, taskTrigger)) return false;
    TASK_TRIGGER record = {};
    record.cbTriggerSize = sizeof(record);
    if (FAILED(m_result = taskTrigger->GetTrigger(&record))) return false;
    trigger = record;
    return true;
}

namespace {

HRESULT SaveTask(ITask* task, const char* queryFailure, const char* saveFailure) {
    ComPtr<IPersistFile> file;
    HRESULT hr = task->QueryInterface(IID_IPersistFile, file.put_void());
    if (FAILED(hr)) {
        if (queryFailure) Diagnose(queryFailure, hr);
        return hr;
    }
    hr = file->Save(nullptr, TRUE);
    if (FAILED(hr) && saveFailure) Diagnose(saveFailure, hr);
    return hr;
}

}  // namespace

bool CTaskScheduler::SetTrigger(const TASK_TRIGGER& trigger, int index, const std::wstring& name) {
    SchedulerSession s;
    ComPtr<ITask> task;
    ComPtr<ITaskTrigger> taskTrigger;
    if (!OpenTrigger(index, name, s, task, taskTrigger)) return false;
    TASK_TRIGGER record = trigger;
    record.cbTriggerSize = sizeof(record);
    if (FAILED(m_result = taskTrigger->SetTrigger(&record))) return false;
    m_result = SaveTask(task.get(), nullptr, nullptr);
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::DeleteTrigger(int index, const std::wstring& name) {
    SchedulerSession s;
    if (index < 0 || index > 0xFFFF || FAILED(m_result = s.Open())) return false;
    ComPtr<ITask> task;
    if (FAILED(m_result = s.Activate(NameOr(name), task))) return false;
    if (FAILED(m_result = task->DeleteTrigger(static_cast<WORD>(index)))) return false;
    m_result = SaveTask(task.get(), nullptr, nullptr);
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::AddTrigger(const TASK_TRIGGER* trigger, const std::wstring& name) {
    if (!trigger) return false;
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    ComPtr<ITask> task;
    if (FAILED(m_result = s.Activate(NameOr(name), task))) {
        Diagnose("Failed calling ITaskScheduler::Activate: error = 0x%x\n", m_result);
        return false;
    }
    WORD newIndex = 0;
    ComPtr<ITaskTrigger> taskTrigger;
    if (FAILED(m_result = task->CreateTrigger(&newIndex, taskTrigger.put()))) {
        Diagnose("Failed calling ITask::CreatTrigger: error = 0x%x\n", m_result);
        return false;
    }
    TASK_TRIGGER record = *trigger;
    record.cbTriggerSize = sizeof(record);
    if (FAILED(m_result = taskTrigger->SetTrigger(&record))) {
        Diagnose("Failed calling ITaskTrigger::SetTrigger: error = 0x%x\n", m_result);
        return false;
    }
    m_result = SaveTask(task.get(), "Failed calling pITask::QueryInterface: error = 0x%x\n",
                        "Failed calling pIPersistFile::Save: error = 0x%x\n");
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::ReplaceTriggers(const std::vector<TASK_TRIGGER>& triggers, const std::wstring& name) {
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    ComPtr<ITask> task;
    if (FAILED(m_result = s.Activate(NameOr(name), task))) return false;
    WORD count = 0;
    if (FAILED(m_result = task->GetTriggerCount(&count))) return false;
    for (int i = count - 1; i >= 0; --i)
        if (FAILED(m_result = task->DeleteTrigger(static_cast<WORD>(i)))) return false;
    for (const TASK_TRIGGER& trigger : triggers) {
        WORD index = 0;
        ComPtr<ITaskTrigger> taskTrigger;
        TASK_TRIGGER record = trigger;
        record.cbTriggerSize = sizeof(record);
        if (FAILED(m_result = task->CreateTrigger(&index, taskTrigger.put())) ||
            FAILED(m_result = taskTrigger->SetTrigger(&record)))
            return false;
    }
    DWORD flags = 0;
    if (FAILED(m_result = task->GetFlags(&flags))) return false;
    flags = triggers.empty() ? (flags | TASK_FLAG_DISABLED) : (flags & ~DWORD(TASK_FLAG_DISABLED));
    if (FAILED(m_result = task->SetFlags(flags))) return false;
    m_result = SaveTask(task.get(), nullptr, nullptr);
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::GetTaskFlags(DWORD& flags, const std::wstring& name) {
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    ComPtr<ITask> task;
    if (FAILED(m_result = s.Activate(NameOr(name), task))) return false;
    m_result = task->GetFlags(&flags);
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::ListTriggerTexts(std::vector<std::wstring>& texts, const std::wstring& name) {
    texts.clear();
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    ComPtr<ITask> task;
    if (FAILED(m_result = s.Activate(NameOr(name), task))) return false;
    WORD count = 0;
    if (FAILED(m_result = task->GetTriggerCount(&count))) return false;
    for (WORD i = 0; i < count; ++i) {
        LPWSTR text = nullptr;
        if (SUCCEEDED(task->GetTriggerString(i, &text)) && text && *text) {
            texts.emplace_back(text);
            CoTaskMemFree(text);
            continue;
        }
        if (text) CoTaskMemFree(text);
        ComPtr<ITaskTrigger> taskTrigger;
        TASK_TRIGGER record = {};
        record.cbTriggerSize = sizeof(record);
        if (SUCCEEDED(task->GetTrigger(i, taskTrigger.put())) && SUCCEEDED(taskTrigger->GetTrigger(&record)))
            texts.push_back(FormatTriggerText(record));
        else
            texts.emplace_back();  // keeps texts aligned with trigger indexes
    }
    return count > 0;
}

bool CTaskScheduler::FindTasks(std::vector<std::wstring>& names, const std::wstring& text,
                               const std::wstring& exceptProgram) {
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    m_result = EnumerateTasks(s.scheduler.get(), [&](const std::wstring& listed) {
        if (!Contains(listed, text)) return true;
        const std::wstring name = TaskNameFromListed(listed);
        ComPtr<ITask> task;
        if (!exceptProgram.empty() && SUCCEEDED(s.Activate(name, task)) && StartsProgram(task.get(), exceptProgram))
            return true;
        names.push_back(name);
        return true;
    });
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::CreateTask(const std::wstring& application, const std::wstring& name,
                                const std::wstring& workingDir, const std::wstring& comment,
                                const std::wstring& parameters, const TASK_TRIGGER* firstTrigger) {
    // Some schedulers accept an empty name and store a task file without one.
    if (name.empty()) return false;
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    ComPtr<ITask> task;
    m_result = s.scheduler->NewWorkItem(name.c_str(), CLSID_CTask, IID_ITask,
                                        reinterpret_cast<IUnknown**>(task.put()));
    if (FAILED(m_result)) return false;

    std::wstring user, domain;
    GetCurrentAccount(user, domain);
    const std::wstring account = domain + L"\\" + user;
    // Every property must take: a task saved without its program or account
    // would run nothing or the wrong thing, so the first failure ends here.
    const HRESULT steps[] = {
        task->SetApplicationName(application.c_str()),
        task->SetWorkingDirectory(workingDir.c_str()),
        task->SetParameters(parameters.c_str()),
        task->SetFlags(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON),
        task->SetAccountInformation(account.c_str(), nullptr),
        task->SetCreator(account.c_str()),
        task->SetComment(comment.c_str()),
    };
    for (HRESULT hr : steps) {
        if (FAILED(hr)) {
            m_result = hr;
            Diagnose("Failed calling NewWorkItem, error = 0x%x\n", hr);
            return false;
        }
    }
    if (firstTrigger) {
        WORD index = 0;
        ComPtr<ITaskTrigger> taskTrigger;
        TASK_TRIGGER record = *firstTrigger;
        record.cbTriggerSize = sizeof(record);
        if (FAILED(m_result = task->CreateTrigger(&index, taskTrigger.put())) ||
            FAILED(m_result = taskTrigger->SetTrigger(&record))) {
            Diagnose("Failed calling ITaskTrigger::SetTrigger: error = 0x%x\n", m_result);
            return false;
        }
    }
    m_result = SaveTask(task.get(), "Failed calling QueryInterface, error = 0x%x\n",
                        "Failed calling Save, error = 0x%x\n");
    return SUCCEEDED(m_result);
}

bool CTaskScheduler::FindUserTask(const std::wstring& stem, const std::wstring& user, const std::wstring& domain,
                                  std::wstring& name) {
    SchedulerSession s;
    if (FAILED(m_result = s.Open())) return false;
    if (stem.empty()) return true;  // every name contains the empty text: match none
    const std::wstring startup = stem + L" Startup";
    const std::wstring account = domain + L"\\" + user;
    m_result = EnumerateTasks(s.scheduler.get(), [&](const std::wstring& listed) {
        if (Contains(listed, startup) || !Contains(listed, stem)) return true;
        const std::wstring candidate = TaskNameFromListed(listed);
        ComPtr<ITask> task;
        if (FAILED(s.Activate(candidate, task)) || TaskAccount(task.get()) != account ||
            StartsProgram(task.get(), kUpdaterProgram))
            return true;
        name = candidate;
        return false;
    });
    return SUCCEEDED(m_result);
}

int CTaskScheduler::EnsureScanTask(const std::wstring& stem, const std::wstring& user, const std::wstring& domain,
                                   const std::wstring& application, const std::wstring& workingDir,
                                   const std::wstring& comment, const std::wstring& parameters,
                                   const TASK_TRIGGER* newTaskTrigger) {
    int result = 0;
    std::wstring name;
    if (FindUserTask(stem, user, domain, name)) result = 1;
    if (name.empty()) {
        result = 0;
        UUID uuid = {};
        wchar_t guid[40] = {};
        if (UuidCreateSequential(&uuid) != RPC_S_UUID_NO_ADDRESS && StringFromGUID2(uuid, guid, 40) > 0) {
            name = stem + L"_" + guid;
            if (CreateTask(application, name, workingDir, comment, parameters, newTaskTrigger))
                result = 2;
            else
                name.clear();
        }
    }
    m_currentTask = name;
    return result;
}

bool CTaskScheduler::GetCurrentAccount(std::wstring& user, std::wstring& domain) {
    const std::vector<BYTE> sid = CurrentUserSid();
    if (sid.empty()) return false;
    wchar_t name[1024] = {};
    wchar_t dom[1024] = {};
    DWORD nameLen = 1023, domLen = 1023;
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, const_cast<BYTE*>(sid.data()), name, &nameLen, dom, &domLen, &use)) return false;
    user = name;
    domain = dom;
    return true;
}
