#include "updater/UpdateEventQueue.h"

#include "updater/UpdateMessages.h"

namespace {
std::wstring BoundedText(const wchar_t* text) {
    return text ? std::wstring(text, wcsnlen(text, CUpdateEventQueue::kMaxText)) : std::wstring();
}
}  // namespace

CUpdateEventQueue& CUpdateEventQueue::Instance() {
    static CUpdateEventQueue queue;
    return queue;
}

bool CUpdateEventQueue::Copy(int event, INT_PTR data, QueuedEvent& out) {
    out = QueuedEvent();
    out.event = event;
    switch (event) {
    case QUILLET_EVENT_WARNING:
        out.text = BoundedText(reinterpret_cast<const wchar_t*>(data));
        return true;
    case QUILLET_EVENT_ITEM: {
        const auto* item = reinterpret_cast<const ItemProgress*>(data);
        if (!item) return false;
        out.hasRow = true;
        out.row.row = item->row;
        out.row.hasName = item->productName != nullptr;
        out.row.name = BoundedText(item->productName);
        out.row.status = item->status;
        out.row.percent = item->percent;
        return true;
    }
    default:
        out.value = data;
        return true;
    }
}

int QUILLET_CALL CUpdateEventQueue::Callback(HWND window, int event, INT_PTR data) {
    CUpdateEventQueue& self = Instance();
    try {
        QueuedEvent copy;
        if (Copy(event, data, copy) && event != QUILLET_EVENT_NOTHING) {
            {
                std::lock_guard<std::mutex> lock(self.m_mutex);
                self.m_events.push_back(std::move(copy));
            }
            PostMessageW(window, WM_UPDATE_EVENTS, 0, 0);
        }
    } catch (...) {
        // Out of memory: the event is lost, the library goes on.
    }
    return self.stopRequest.load();
}

bool CUpdateEventQueue::Pop(QueuedEvent& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

void CUpdateEventQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}
