// The stand-in update service library: the eleven exports of the real one,
// with its behaviour taken from a script file (quillet/README.md).
#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/FileBytes.h"
#include "base/UniqueResource.h"
#include "quillet/QuilletApi.h"
#include "quillet/QuilletPlayer.h"
#include "quillet/QuilletScript.h"

#define QUILLET_EXPORT extern "C" __declspec(dllexport)

namespace {

struct Instance {
    QuilletScript script;
    UniqueHandle endEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle cancel{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::thread worker;
    std::atomic<bool> running{false};
};

std::mutex g_mutex;             // guards g_instances and the log file
std::set<Instance*> g_instances;

std::wstring Environment(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    return length > 0 && length < MAX_PATH * 2 ? value : L"";
}

// QUILLET_SCRIPT names the script; otherwise "Quillet3.txt" beside this DLL.
std::wstring ScriptPath() {
    std::wstring path = Environment(L"QUILLET_SCRIPT");
    if (!path.empty()) return path;
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ScriptPath), &self))
        return L"";
    // The length the call returns says whether the path fitted; the last
    // error is not reset by a call that succeeds.
    const std::wstring folder = ModuleFolder(self);
    return folder.empty() ? L"" : folder + L"Quillet3.txt";
}

QuilletScript LoadScript() {
    QuilletScript script;
    const std::wstring path = ScriptPath();
    if (!path.empty()) LoadQuilletScript(path, script);
    const std::wstring log = Environment(L"QUILLET_LOG");
    if (!log.empty()) script.logPath = log;
    return script;
}

// Appends one UTF-8 line to the call log.
void Log(const std::wstring& logPath, const std::wstring& line) {
    if (logPath.empty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    UniqueFile file(CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::wstring text = line + L"\r\n";
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return;
    std::string bytes(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), length, &written, nullptr);
}

std::wstring Text(const wchar_t* text) { return text ? text : L"(none)"; }
std::wstring WindowText(HWND window) { return window ? (IsWindow(window) ? L"window" : L"bad window") : L"none"; }

// The instance behind a handle, or null when the handle is not one of ours.
Instance* Find(QuilletInstance handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Instance* instance = static_cast<Instance*>(handle);
    return g_instances.count(instance) ? instance : nullptr;
}

void Log(Instance* instance, const std::wstring& line) { Log(instance->script.logPath, line); }

// Starts a story on the instance's worker; -1 when the instance is busy or
// the arguments are not usable.
int StartRun(QuilletInstance handle, const ProgressSink* sink, const NewProductList* products,
             const wchar_t* callName) {
    Instance* instance = Find(handle);
    if (!instance) return -1;
    std::wstring line = callName;
    PlayContext context;
    std::vector<std::wstring> received;  // each entry's six texts, for the log
    if (products) {
        if (!products->first || products->last < products->first) {
            Log(instance, line + L" refused: bad product list");
            return -1;
        }
        auto text = [](const wchar_t* t) { return std::wstring(t ? t : L""); };
        for (const NewProductEntry* entry = products->first; entry != products->last; ++entry) {
            context.newProducts.push_back(text(entry->appName));
            received.push_back(L"product " + text(entry->appName) + L"|" + text(entry->parameters) + L"|" +
                               text(entry->server) + L"|" + text(entry->address) + L"|" + text(entry->request) +
                               L"|" + text(entry->version));
        }
        line += L" " + std::to_wstring(context.newProducts.size()) + L" products";
        for (const auto& name : context.newProducts) line += L"; " + name;
    }
    if (!sink) {
        Log(instance, line + L" refused: no sink");
        return -1;
    }
    if (instance->running) {
        Log(instance, line + L" refused: busy");
        return -1;
    }
    // A worker that has played its story is at most returning: collect it.
    if (instance->worker.joinable()) instance->worker.join();
    Log(instance, line);
    for (const auto& entry : received) Log(instance, entry);

    const Story* story = products ? instance->script.Section(L"newproduct") : nullptr;
    if (!story) story = instance->script.Section(L"updates");
    static const Story empty;
    context.sink = *sink;
    context.endHandle = instance->endEvent.get();
    context.cancel = instance->cancel.get();
    context.delayMs = instance->script.delayMs;
    ResetEvent(instance->endEvent.get());
    instance->running = true;
    instance->worker = std::thread([instance, story = story ? *story : empty, context]() mutable {
        try {
            if (PlayStory(story, instance->script.Section(L"stop"), context) == PlayEnd::Stopped)
                Log(instance, L"stopped on request");
        } catch (...) {
        }
        SetEvent(instance->endEvent.get());
        instance->running = false;
    });
    return 0;
}

template <typename Call>
int Guarded(Call call) {
    try {
        return call();
    } catch (...) {
        return -1;
    }
}

}  // namespace

QUILLET_EXPORT int QUILLET_CALL USCreate(QuilletInstance* handle) {
    return Guarded([&] {
        if (!handle) return -1;
        auto instance = std::make_unique<Instance>();
        instance->script = LoadScript();
        for (const auto& problem : instance->script.problems) Log(instance.get(), L"script " + problem);
        const int result = instance->script.createResult;
        Log(instance.get(), L"USCreate " + std::to_wstring(result));
        if (result != 0 || !instance->endEvent || !instance->cancel) {
            *handle = nullptr;
            return result != 0 ? result : -1;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        g_instances.insert(instance.get());
        *handle = instance.release();
        return 0;
    });
}

QUILLET_EXPORT int QUILLET_CALL USDelete(QuilletInstance handle) {
    return Guarded([&] {
        Instance* instance = Find(handle);
        if (!instance) return -1;
        // From inside the callback the worker would wait for itself.
        if (instance->worker.get_id() == std::this_thread::get_id()) {
            Log(instance, L"USDelete refused: called from the progress callback");
            return -1;
        }
        Log(instance, L"USDelete");
        SetEvent(instance->cancel.get());
        if (instance->worker.joinable()) instance->worker.join();
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_instances.erase(instance);
        }
        delete instance;
        return 0;
    });
}

QUILLET_EXPORT int QUILLET_CALL USDoAllUpdates(QuilletInstance handle, const ProgressSink* sink) {
    return Guarded([&] { return StartRun(handle, sink, nullptr, L"USDoAllUpdates"); });
}

QUILLET_EXPORT int QUILLET_CALL USDoNewProduct(QuilletInstance handle, const ProgressSink* sink,
                                               const NewProductList* products) {
    return Guarded([&] {
        if (!products) return -1;
        return StartRun(handle, sink, products, L"USDoNewProduct");
    });
}

// The entries that show the real library's own windows only record the call.
namespace {
int Record(QuilletInstance handle, const std::wstring& line) {
    Instance* instance = Find(handle);
    if (!instance) return -1;
    Log(instance, line);
    return 0;
}
}  // namespace

QUILLET_EXPORT int QUILLET_CALL USShowUpdatesSettingsDialog(QuilletInstance handle, HWND parent) {
    return Guarded([&] { return Record(handle, L"USShowUpdatesSettingsDialog " + WindowText(parent)); });
}

QUILLET_EXPORT int QUILLET_CALL USDoAllUpdatesWithUIEx(QuilletInstance handle, int flag) {
    return Guarded([&] { return Record(handle, L"USDoAllUpdatesWithUIEx " + std::to_wstring(flag)); });
}

QUILLET_EXPORT int QUILLET_CALL USDoAllUpdatesWithUI(QuilletInstance handle) {
    return Guarded([&] { return Record(handle, L"USDoAllUpdatesWithUI"); });
}

QUILLET_EXPORT int QUILLET_CALL USDoNag(QuilletInstance handle) {
    return Guarded([&] { return Record(handle, L"USDoNag"); });
}

QUILLET_EXPORT int QUILLET_CALL USDoSelfUpdate(QuilletInstance handle) {
    return Guarded([&] { return Record(handle, L"USDoSelfUpdate"); });
}

QUILLET_EXPORT int QUILLET_CALL USInitUns(QuilletInstance handle) {
    return Guarded([&] { return Record(handle, L"USInitUns"); });
}

QUILLET_EXPORT int QUILLET_CALL CollectEmail(const EmailRequest* request) {
    return Guarded([&] {
        const QuilletScript script = LoadScript();
        if (!request) {
            Log(script.logPath, L"CollectEmail refused: no request");
            return -1;
        }
        Log(script.logPath, L"CollectEmail " + std::to_wstring(request->kind) + L" " + Text(request->pagePath) +
                                L" " + std::to_wstring(request->reserved) + L" " + WindowText(request->parent) +
                                L" " + Text(request->url));
        return 0;
    });
}
