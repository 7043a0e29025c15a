#pragma once
#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "quillet/QuilletApi.h"
#include "updater/UpdateRows.h"

// One library event, copied out of the library's memory on its thread.
struct QueuedEvent {
    int event = 0;
    INT_PTR value = 0;  // flags (2), row (5), handle (6)
    std::wstring text;  // warning text (1)
    RowEvent row;       // event 4
    bool hasRow = false;
};

// Carries the library's events to the update window. The library's thread
// copies each event and posts WM_UPDATE_EVENTS; the window's thread takes
// them in order. Nothing the library gave is touched after the callback
// returned, and the library never waits for the window, so a window that is
// closing or gone cannot hold the library's worker.
class CUpdateEventQueue {
public:
    static constexpr size_t kMaxText = 4096;  // longer texts are cut

    // The callback given to the library: copies, posts and returns the stop
    // request.
    static int QUILLET_CALL Callback(HWND window, int event, INT_PTR data);
    static CUpdateEventQueue& Instance();

    // Copies an event as the callback does; false for events without data
    // they need (event 4 without its record).
    static bool Copy(int event, INT_PTR data, QueuedEvent& out);

    bool Pop(QueuedEvent& event);
    void Clear();

    std::atomic<int> stopRequest{0};

private:
    std::mutex m_mutex;
    std::deque<QueuedEvent> m_events;
};
