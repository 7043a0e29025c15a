#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include "base/FileBytes.h"
#include "engine/ShellFolders.h"
#include "engine/TraceEngine.h"
#include "securestore/SafeStore.h"
#include "support/TempDir.h"

namespace enginetest {

namespace {

const wchar_t kClassName[] = L"EngineTestRecorder";

// The class is registered once per process and reused by every later window.
void RegisterOnce() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    registered = true;
}

// Engine messages are taken as the inclusive range between these two identifiers; anything outside
// goes to DefWindowProcW and is not recorded.
bool IsEngineMessage(UINT message) { return message >= WM_TRACE_ADD_NODE && message <= WM_TRACE_REBOOT_SHRED_END; }

}  // namespace

RecorderWindow::RecorderWindow() {
    RegisterOnce();
    // During creation the class procedure DefWindowProcW handles the creation messages, so none of
    // them are recorded.
    m_hwnd = CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
    // The pointer is stored before the procedure is swapped, so once Procedure runs it always
    // finds its object.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
}

RecorderWindow::~RecorderWindow() {
    if (m_hwnd) DestroyWindow(m_hwnd);
}

LRESULT CALLBACK RecorderWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RecorderWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || !IsEngineMessage(message)) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Each record is passed as lParam pointing into the group's array, so the stored lParam is
    // valid only during this call, while the copied fields stay valid.
    if (message == WM_TRACE_ADD_NODES && lParam) {
        // A group is recorded as one add-node record per node, in order.
        ++self->m_batches;
        const auto& batch = *reinterpret_cast<const TraceNodeBatch*>(lParam);
        for (uint32_t i = 0; i < batch.count; ++i)
            self->Record(WM_TRACE_ADD_NODE, wParam, reinterpret_cast<LPARAM>(&batch.records[i]));
        return 0;
    }
    self->Record(message, wParam, lParam);
    return 0;
}

void RecorderWindow::Record(UINT message, WPARAM wParam, LPARAM lParam) {
    Recorded record;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    // Records 1 when another thread sent the message with SendMessage, and 0 when it was posted or
    // sent from this thread.
    record.threadId = InSendMessage() ? 1 : 0;
    if (message == WM_TRACE_ADD_NODE && lParam) {
        const auto* info = reinterpret_cast<const TraceNodeInfo*>(lParam);
        record.level = info->level;
        // Null texts become empty; hasImagePath keeps null apart from an empty path.
        record.name = info->name ? info->name : L"";
        record.help = info->help ? info->help : L"";
        record.hasImagePath = info->imagePath != nullptr;
        record.imagePath = info->imagePath ? info->imagePath : L"";
        record.hasImage = info->image != nullptr;
        record.selected = info->selected;
        record.secondFlag = info->secondFlag;
        record.node = info->node;
    }
    m_messages.push_back(record);
    // The hook gets a reference to the last list element; a later push_back may move it, so the
    // hook must not keep the reference.
    if (onMessage) onMessage(*this, m_messages.back(), context);
}

// The count covers every record since the last Clear, so a caller waiting for one more arrival
// passes Count(message) + 1, as RunJob does.
bool RecorderWindow::WaitFor(UINT message, DWORD timeoutMs, size_t count) {
    const DWORD start = GetTickCount();
    while (Count(message) < count) {
        // Unsigned subtraction keeps the elapsed time right across a tick-count wrap; with a 30000
        // ms timeout and 12000 ms gone, the next wait lasts at most 18000 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        MSG msg;
        // PeekMessageW also delivers messages sent from other threads; DispatchMessageW hands
        // posted ones to Procedure.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// WaitFor is given message 0xFFFF and a count of one, so unless a record has that number it pumps
// for the full time and its false result is dropped.
void RecorderWindow::Pump(DWORD milliseconds) { WaitFor(0xFFFF, milliseconds); }

size_t RecorderWindow::Count(UINT message) const {
    size_t count = 0;
    for (const Recorded& record : m_messages)
        if (record.message == message) ++count;
    return count;
}

const Recorded* RecorderWindow::Last(UINT message) const {
    for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it)
        if (it->message == message) return &*it;
    return nullptr;
}

std::vector<Recorded> RecorderWindow::Nodes() const {
    std::vector<Recorded> nodes;
    for (const Recorded& record : m_messages)
        if (record.message == WM_TRACE_ADD_NODE) nodes.push_back(record);
    return nodes;
}

void RunJob(CTraceEngine& engine, RecorderWindow& window, bool started, UINT final) {
    // A failed ASSERT returns only from this helper; the calling test goes on unless it checks for
    // a fatal failure.
    ASSERT_TRUE(started);
    ASSERT_TRUE(window.WaitFor(final, 30000, window.Count(final) + 1));
    while (engine.IsWorkerRunning()) window.Pump(5);
}

void LoadCatalogueOk(CTraceEngine& engine, RecorderWindow& window) {
    // Clearing first means WaitFor sees only this load's done message.
    window.Clear();
    ASSERT_TRUE(engine.LoadCatalogue(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_LOAD_DONE));
    // An lParam of 1 on the done message is taken as a successful load.
    ASSERT_EQ(window.Last(WM_TRACE_LOAD_DONE)->lParam, 1);
}

// If SHGetFolderPathW fails, the zeroed buffer yields an empty path.
std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

bool ReadShippedDefinitions(std::string& container, std::string& xml) {
    if (!testsupport::ReadFileBytes(ProgramFolder() + L"privacy.db", container)) return false;
    uint8_t* plain = nullptr;
    uint32_t length = 0;
    if (SafeStore::UnpackBuffer(static_cast<uint32_t>(container.size()),
                                reinterpret_cast<const uint8_t*>(container.data()), &plain, &length) != SafeStore::SS_OK)
        return false;
    // The unpacked buffer is owned from here on and freed when the function returns.
    SafeStore::UniqueBuffer owner(plain);
    xml.assign(reinterpret_cast<const char*>(plain), length);
    return true;
}

// The first call only measures the UTF-8 length and the second converts; since the length is given
// explicitly, no terminator is written. Empty input returns at once because a zero length would
// make the call fail.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

EngineFiles::EngineFiles() {
    static LONG counter = 0;
    wchar_t name[64];
    // The counter is shared across the process and raised atomically, so the third instance in
    // process 4321 is named "EngineTestCo-4321-3".
    wsprintfW(name, L"EngineTestCo-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    m_company = name;
    m_app = L"Velsprit Test";
}

// Removing each company folder also removes the program folder and the database inside it.
EngineFiles::~EngineFiles() {
    testsupport::RemoveTree(ShellFolder(CSIDL_COMMON_APPDATA) + L"\\" + m_company);
    testsupport::RemoveTree(ShellFolder(CSIDL_APPDATA) + L"\\" + m_company);
}

std::wstring EngineFiles::DatabasePath() const {
    return ShellFolder(CSIDL_COMMON_APPDATA) + L"\\" + m_company + L"\\" + m_app + L"\\privacy.db";
}

std::wstring EngineFiles::ItemStatesPath() const {
    return ShellFolder(CSIDL_APPDATA) + L"\\" + m_company + L"\\" + m_app + L"\\CleanPreferences.db";
}

namespace {

// Creates the output file, then packs the XML from memory under the shared passphrase; any failing
// step gives false.
bool PackTo(const std::wstring& path, const std::string& xml) {
    using namespace SafeStore::IOInterface;
    CSSFileOut out;
    if (out.Create(path.c_str()) != SafeStore::SS_OK) return false;
    CSSMemoryIn in(xml.data(), xml.size());
    return SafeStore::PackToFile(SafeStore::kPassphrase, &in, &out, 1) == SafeStore::SS_OK;
}

}  // namespace

bool EngineFiles::WriteDatabase(const std::string& xml) const { return PackTo(DatabasePath(), xml); }

namespace {

// Writes the bytes, creating the file's folders.
bool WriteRaw(const std::wstring& path, const std::string& bytes) {
    using namespace SafeStore::IOInterface;
    CSSFileOut out;
    if (out.Create(path.c_str()) != SafeStore::SS_OK) return false;
    uint32_t done = 0;
    // An empty string leaves an empty file and skips the write.
    return bytes.empty() || out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &done) == SafeStore::SS_OK;
}

}  // namespace

bool EngineFiles::WriteDatabaseBytes(const std::string& bytes) const { return WriteRaw(DatabasePath(), bytes); }

bool EngineFiles::WriteItemStatesBytes(const std::string& bytes) const { return WriteRaw(ItemStatesPath(), bytes); }

bool EngineFiles::WriteItemStates(const std::string& xml) const { return PackTo(ItemStatesPath(), xml); }

std::string EngineFiles::ReadItemStates() const { return ReadItemStatesAt(ItemStatesPath()); }

// A missing file and one that cannot be unpacked both give "", the same as no item states.
std::string EngineFiles::ReadItemStatesAt(const std::wstring& path) {
    using namespace SafeStore::IOInterface;
    CSSFileIn in;
    if (in.Open(path.c_str()) != SafeStore::SS_OK) return std::string();
    uint8_t* plain = nullptr;
    CSSMemoryOut out(&plain, 4096, 0, true);
    if (SafeStore::UnpackFromFile(SafeStore::kPassphrase, &in, &out) != SafeStore::SS_OK) return std::string();
    uint64_t size = 0;
    (void)out.GetSize(&size);
    return plain ? std::string(reinterpret_cast<char*>(plain), static_cast<size_t>(size)) : std::string();
}

RunningProbe::RunningProbe(const std::wstring& folder, const std::wstring& exeName, const wchar_t* mode) {
    const std::wstring exe = folder + L"\\" + exeName;
    const std::wstring ready = exe + L".ready";
    // The copy overwrites an existing file of that name; if copying or starting fails, m_process
    // stays empty and Running reports false.
    if (!CopyFileW((ModuleFolder(nullptr) + L"running_probe.exe").c_str(), exe.c_str(), FALSE)) return;
    // For folder C:\t, name b.exe and mode polite this yields "C:\t\b.exe" polite
    // "C:\t\b.exe.ready", each path in quotes.
    std::wstring commandLine = L"\"" + exe + L"\" " + mode + L" \"" + ready + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write to the command line, so it gets the string's own buffer.
    if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return;
    CloseHandle(info.hThread);
    m_process.reset(info.hProcess);
    // Waits up to 200 times 50 ms, ten seconds, for the ready file, and goes on either way.
    for (int i = 0; i < 200 && !testsupport::PathExists(ready); ++i) Sleep(50);
}

void RunningProbe::End() {
    // Only a process still running is ended, with exit code 1 and up to five seconds to go, so
    // calling End again after it has exited does nothing.
    if (m_process && WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.get(), 1);
        WaitForSingleObject(m_process.get(), 5000);
    }
}

}  // namespace enginetest
