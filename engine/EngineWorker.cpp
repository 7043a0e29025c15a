// The worker-thread convention shared by every engine job.
#include <process.h>

#include <algorithm>

#include "TraceEngine.h"

struct CTraceEngine::WorkerStart {
    CTraceEngine* engine;
    HWND window;
    FinalDelivery delivery;
    FinalMessage final;
    Job job;
};

bool CTraceEngine::StartWorker(HWND window, JobKind kind, FinalDelivery delivery, FinalMessage final, Job job) {
    if (!window) return false;
    HWND expected = nullptr;
    // Only the window's thread starts jobs; the exchange also keeps a second
    // caller from slipping in between the test and the store.
    if (!m_targetWindow.compare_exchange_strong(expected, window)) return false;
    m_job = kind;
    // Cleared here, when the job is requested: a cancel that follows at once
    // must reach the job, even before its thread runs.
    m_cancel = 0;
    ReapFinishedWorkers();
    auto* start = new (std::nothrow) WorkerStart{this, window, delivery, final, std::move(job)};
    HANDLE thread = start ? reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerMain, start, 0, nullptr))
                          : nullptr;
    if (!thread) {
        delete start;
        m_targetWindow = nullptr;
        return false;
    }
    m_workers.emplace_back(thread);
    return true;
}

unsigned __stdcall CTraceEngine::WorkerMain(void* parameter) {
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
    start->engine->RunWorker(start->window, start->delivery, start->final, start->job);
    return 0;
}

void CTraceEngine::RunWorker(HWND window, FinalDelivery delivery, FinalMessage final, const Job& job) {
    try {
        job(final);
        m_nodeBatch.Flush();
    } catch (...) {
        // No exception leaves the thread; the window still hears the end.
        m_nodeBatch.Discard();
    }
    switch (delivery) {
    case FinalDelivery::PostAfterClearing:
        m_targetWindow = nullptr;
        PostMessageW(window, final.message, final.wParam, final.lParam);
        break;
    case FinalDelivery::SendAfterClearing:
        m_targetWindow = nullptr;
        SendMessageW(window, final.message, final.wParam, final.lParam);
        break;
    case FinalDelivery::SendBeforeClearing:
        SendMessageW(window, final.message, final.wParam, final.lParam);
        m_targetWindow = nullptr;
        break;
    }
}

LRESULT CTraceEngine::SendToTarget(UINT message, WPARAM wParam, LPARAM lParam) {
    m_nodeBatch.Flush();
    HWND window = m_targetWindow.load();
    return window ? SendMessageW(window, message, wParam, lParam) : 0;
}

void CTraceEngine::QueueNode(const TraceNodeInfo& record, std::wstring fullPath, WPARAM imagesOffered) {
    m_nodeBatch.Add(record, std::move(fullPath), imagesOffered);
}

void CTraceEngine::ReapFinishedWorkers() {
    m_workers.erase(std::remove_if(m_workers.begin(), m_workers.end(),
                                   [](const UniqueHandle& thread) {
                                       return WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
                                   }),
                    m_workers.end());
}

void CTraceEngine::WaitForWorkers() {
    // A worker may be waiting in SendMessage for a window of this thread:
    // keep delivering sent messages while waiting, or both would wait forever.
    for (UniqueHandle& thread : m_workers) {
        HANDLE handle = thread.get();
        while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    m_workers.clear();
}
