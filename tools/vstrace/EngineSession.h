#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Progress.h"
#include "engine/TraceEngine.h"

// One node or trace as a worker reported it.
struct ReportedNode {
    int32_t level = 0;  // 1 category, 2 application, 3 entity, 4 trace
    std::wstring name;
    uint8_t selected = 0;
    bool withdrawn = false;  // 0x503 after the scan, or skipped by the clean
    bool removed = false;    // reported by the clean as removed
    void* node = nullptr;
};

// Drives a CTraceEngine from a console program the way the main window does:
// through a message-only window on this thread that receives the workers'
// messages, pumping them until each job's final message.
class CEngineSession {
public:
    explicit CEngineSession(CTraceEngine& engine);
    ~CEngineSession();
    CEngineSession(const CEngineSession&) = delete;
    CEngineSession& operator=(const CEngineSession&) = delete;

    bool Ready() const { return m_window != nullptr; }
    // Shows the scan's, clean's and shred's progress there (none when null).
    void SetProgress(CProgressMeter* meter) { m_progress = meter; }

    // Each runs one job to its end; false when the job could not start or
    // (for the load) nothing was loaded.
    bool Load();
    bool List();
    bool Scan();
    // The clean's progress counts the selected traces of the last scan.
    bool Clean(int passes);
    bool Shred(const std::vector<std::wstring>& paths, int passes);
    // Wipes the free space of the volume holding `path`; false when the job
    // could not start. `cancelAtPercent` > 0 cancels it once its progress
    // reaches that percentage.
    bool Wipe(const std::wstring& path, int passes, int cancelAtPercent = 0);

    const std::vector<ReportedNode>& Nodes() const { return m_nodes; }
    std::vector<ReportedNode>& Nodes() { return m_nodes; }
    // The latest report of a handle, or null.
    ReportedNode* Find(void* node);
    // Traces removed by the shred-after-reboot step of the last load.
    size_t RebootStepRemoved() const { return m_rebootRemoved; }
    size_t RebootStepFound() const { return m_rebootFound; }
    // Paths the last shred reported as shredded.
    const std::vector<std::wstring>& ShreddedPaths() const { return m_shredded; }
    bool ScanCancelled() const { return m_scanCancelled; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The load and the listing are quick and show no progress (no job).
    bool RunUntil(UINT finalMessage, bool started, std::optional<ProgressJob> job = std::nullopt, uint64_t total = 0);
    void ClearNodes();
    void AddRecord(const TraceNodeInfo& info);

    CTraceEngine& m_engine;
    HWND m_window = nullptr;
    UINT m_waitingFor = 0;
    bool m_done = false;
    LPARAM m_finalLParam = 0;
    bool m_inRebootStep = false;
    size_t m_rebootRemoved = 0;
    size_t m_rebootFound = 0;
    bool m_scanCancelled = false;
    LPARAM m_cancelAtPercent = 0;  // progress at which the running wipe is cancelled; 0: never
    CProgressMeter* m_progress = nullptr;
    uint64_t m_progressDone = 0;  // traces found, or paths shredded
    std::vector<ReportedNode> m_nodes;
    // Handle -> position in m_nodes of its latest report, so the messages
    // that name a node find it with one probe.
    std::unordered_map<void*, size_t> m_nodeIndex;
    std::vector<std::wstring> m_shredded;
};
