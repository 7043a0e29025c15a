#include "EngineSession.h"

#include <gdiplus.h>

namespace {

const wchar_t kClassName[] = L"VstraceEngineSession";

}  // namespace

CEngineSession::CEngineSession(CTraceEngine& engine) : m_engine(engine) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, this);
}

CEngineSession::~CEngineSession() {
    if (m_window) DestroyWindow(m_window);
}

LRESULT CALLBACK CEngineSession::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CEngineSession*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message >= WM_USER) {
        try {
            return self->Handle(message, wParam, lParam);
        } catch (...) {
            return 0;  // nothing crosses the window procedure
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

ReportedNode* CEngineSession::Find(void* node) {
    const auto found = m_nodeIndex.find(node);
    return found == m_nodeIndex.end() ? nullptr : &m_nodes[found->second];
}

void CEngineSession::ClearNodes() {
    m_nodes.clear();
    m_nodeIndex.clear();
}

void CEngineSession::AddRecord(const TraceNodeInfo& info) {
    if (m_inRebootStep) {
        m_rebootFound += info.level == 4;
        return;
    }
    if (info.level == 4) ++m_progressDone;
    ReportedNode node;
    node.level = info.level;
    node.name = info.name ? info.name : L"";
    node.selected = info.selected;
    node.node = info.node;
    m_nodeIndex[node.node] = m_nodes.size();
    m_nodes.push_back(std::move(node));
}

LRESULT CEngineSession::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TRACE_ADD_NODES: {
        // The records' images are not kept: the engine deletes them.
        const auto& batch = *reinterpret_cast<const TraceNodeBatch*>(lParam);
        for (uint32_t i = 0; i < batch.count; ++i) AddRecord(batch.records[i]);
        return 0;
    }
    case WM_TRACE_WITHDRAW_NODE:
        if (ReportedNode* node = Find(reinterpret_cast<void*>(wParam))) node->withdrawn = true;
        return 0;
    case WM_TRACE_SCAN_PROGRESS:
        if (m_progress) m_progress->Update(static_cast<int>(lParam), m_progressDone);
        return 0;
    case WM_TRACE_CLEAN_PROGRESS:
        if (m_inRebootStep) {
            m_rebootRemoved += wParam != 0;
            return 0;
        }
        if (ReportedNode* node = Find(reinterpret_cast<void*>(wParam))) {
            if (node->level == 4) node->removed = true;
        }
        if (m_progress) m_progress->Update(static_cast<int>(lParam), m_engine.GetTracesProcessed());
        return 0;
    case WM_TRACE_WIPE_PROGRESS:
        if (m_cancelAtPercent && lParam >= m_cancelAtPercent) m_engine.Cancel();
        if (m_progress) m_progress->Update(static_cast<int>(lParam), 0);
        return 0;
    case WM_TRACE_SHRED_PROGRESS:
        if (wParam) m_shredded.emplace_back(reinterpret_cast<const wchar_t*>(wParam));
        if (m_progress) m_progress->Update(static_cast<int>(lParam), ++m_progressDone);
        return 0;
    case WM_TRACE_REBOOT_SHRED_START:
        m_inRebootStep = true;
        return reinterpret_cast<LRESULT>(m_window);
    case WM_TRACE_REBOOT_SHRED_END:
        m_inRebootStep = false;
        return 0;
    default:
        break;
    }
    if (message == m_waitingFor) {
        m_done = true;
        m_finalLParam = lParam;
    }
    return 0;
}

bool CEngineSession::RunUntil(UINT finalMessage, bool started, std::optional<ProgressJob> job, uint64_t total) {
    if (!started) return false;
    m_waitingFor = finalMessage;
    m_done = false;
    m_progressDone = 0;
    const bool showProgress = m_progress && job;
    if (showProgress) m_progress->Start(*job, total);
    // Most messages are sent, not posted: they are handled inside the wait
    // and PeekMessage, never returned by GetMessage, so the loop checks for
    // the end itself. After a sent final message the worker still has to let
    // go of the engine before the next job can start.
    MSG message;
    while (!m_done || m_engine.IsWorkerRunning()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (showProgress) m_progress->Tick();
    }
    if (showProgress) m_progress->Finish();
    m_waitingFor = 0;
    return true;
}

bool CEngineSession::Load() {
    m_rebootFound = m_rebootRemoved = 0;
    return RunUntil(WM_TRACE_LOAD_DONE, m_engine.LoadCatalogue(m_window)) && m_finalLParam == 1;
}

bool CEngineSession::List() {
    ClearNodes();
    return RunUntil(WM_TRACE_LIST_DONE, m_engine.ListCatalogue(m_window));
}

bool CEngineSession::Scan() {
    ClearNodes();
    const bool ran = RunUntil(WM_TRACE_SCAN_DONE, m_engine.StartScan(m_window), ProgressJob::Scan, 0);
    m_scanCancelled = m_finalLParam != 0;
    return ran;
}

bool CEngineSession::Clean(int passes) {
    uint64_t selected = 0;
    for (const ReportedNode& node : m_nodes) selected += node.level == 4 && node.selected;
    return RunUntil(WM_TRACE_CLEAN_DONE, m_engine.StartClean(m_window, passes), ProgressJob::Clean, selected);
}

bool CEngineSession::Wipe(const std::wstring& path, int passes, int cancelAtPercent) {
    m_cancelAtPercent = cancelAtPercent;
    const bool ran = RunUntil(WM_TRACE_WIPE_DONE, m_engine.StartWipeFreeSpace(m_window, path, passes), ProgressJob::Wipe);
    m_cancelAtPercent = 0;
    return ran;
}

bool CEngineSession::Shred(const std::vector<std::wstring>& paths, int passes) {
    m_shredded.clear();
    for (const auto& path : paths) m_engine.AddShredPath(path);
    return RunUntil(WM_TRACE_SHRED_DONE, m_engine.StartShred(m_window, passes), ProgressJob::Shred, paths.size());
}
