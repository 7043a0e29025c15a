#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "base/UniqueResource.h"
#include "engine/EngineMessages.h"
#include "engine/TraceNodes.h"

class CTraceEngine;

namespace enginetest {

// A copy of one message a worker delivered, with the add-node record's
// contents (the record itself lives only during the call).
struct Recorded {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD threadId = 0;  // the thread that delivered a sent message; 0 when posted
    int32_t level = 0;
    std::wstring name;
    std::wstring help;
    std::wstring imagePath;
    bool hasImagePath = false;
    bool hasImage = false;
    uint8_t selected = 0;
    uint8_t secondFlag = 0;
    void* node = nullptr;
};

// A real hidden window on the test's thread that records every engine message
// it receives. Optional hooks run inside the handler of a message.
class RecorderWindow {
public:
    RecorderWindow();
    ~RecorderWindow();
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;

    HWND hwnd() const { return m_hwnd; }
    // Every message in order; a group of add-node records (0x502) appears as
    // one WM_TRACE_ADD_NODE record per node.
    const std::vector<Recorded>& messages() const { return m_messages; }
    void Clear() {
        m_messages.clear();
        m_batches = 0;
    }
    // How many groups of add-node records arrived since the last Clear.
    size_t Batches() const { return m_batches; }

    // Pumps messages until `message` has arrived `count` times in all, or the
    // time runs out; returns whether it arrived.
    bool WaitFor(UINT message, DWORD timeoutMs = 30000, size_t count = 1);
    // Pumps messages for a while (to see that nothing more arrives).
    void Pump(DWORD milliseconds);
    size_t Count(UINT message) const;
    const Recorded* Last(UINT message) const;
    std::vector<Recorded> Nodes() const;  // the add-node records in order

    // Called inside the handler of every recorded message.
    void (*onMessage)(RecorderWindow& window, const Recorded& message, void* context) = nullptr;
    void* context = nullptr;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Record(UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd = nullptr;
    std::vector<Recorded> m_messages;
    size_t m_batches = 0;
};

// Runs a job to its end: waits for its final message and for the worker to
// let go of the engine (a test that starts the next job at once needs both).
void RunJob(CTraceEngine& engine, RecorderWindow& window, bool started, UINT final);
// Loads the catalogue and checks that it loaded.
void LoadCatalogueOk(CTraceEngine& engine, RecorderWindow& window);

// Unique company and program names for one test, so that its privacy.db and
// CleanPreferences.db live in folders of their own; removes both folders at
// the end.
class EngineFiles {
public:
    EngineFiles();
    ~EngineFiles();
    EngineFiles(const EngineFiles&) = delete;
    EngineFiles& operator=(const EngineFiles&) = delete;

    const std::wstring& company() const { return m_company; }
    const std::wstring& app() const { return m_app; }
    std::wstring DatabasePath() const;    // in the common app-data folder
    std::wstring ItemStatesPath() const;  // in the user's app-data folder

    // Packs the XML into privacy.db in the common location.
    bool WriteDatabase(const std::string& xml) const;
    // Writes raw bytes as privacy.db.
    bool WriteDatabaseBytes(const std::string& bytes) const;
    // The item-state document currently in CleanPreferences.db ("" if none).
    std::string ReadItemStates() const;
    // The same of any CleanPreferences.db.
    static std::string ReadItemStatesAt(const std::wstring& path);
    bool WriteItemStates(const std::string& xml) const;
    // Writes raw bytes as CleanPreferences.db.
    bool WriteItemStatesBytes(const std::string& bytes) const;

private:
    std::wstring m_company;
    std::wstring m_app;
};

std::wstring ShellFolder(int csidl);

// The shipped privacy.db beside the test program, as stored and unpacked
// (false when either step fails).
bool ReadShippedDefinitions(std::string& container, std::string& xml);

// UTF-8 of a wide string, for building XML fixtures.
std::string Utf8(const std::wstring& text);

// The probe program (running_probe.exe beside the test) started under another
// executable name in `folder`, as a browser would run: "polite" closes when
// asked, "stubborn" does not. Ended by force at the end if still there.
class RunningProbe {
public:
    RunningProbe(const std::wstring& folder, const std::wstring& exeName, const wchar_t* mode);
    ~RunningProbe() { End(); }
    RunningProbe(const RunningProbe&) = delete;
    RunningProbe& operator=(const RunningProbe&) = delete;
    // What the user closing the program amounts to for the test.
    void End();
    bool Running() const { return m_process && WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT; }
    bool WaitForEnd(DWORD ms) const { return m_process && WaitForSingleObject(m_process.get(), ms) == WAIT_OBJECT_0; }

private:
    UniqueHandle m_process;
};

}  // namespace enginetest
