#pragma once
#include <deque>
#include <memory>

#include "FoundTrace.h"

// The found traces of one catalogue item. The queue is allocated only when
// the first trace arrives: most items never find anything, and an empty
// std::deque already costs a map and a block.
class FoundTraceQueue {
public:
    using Queue = std::deque<FoundTrace>;
    using iterator = Queue::iterator;
    using const_iterator = Queue::const_iterator;

    bool empty() const { return !m_queue || m_queue->empty(); }
    size_t size() const { return m_queue ? m_queue->size() : 0; }

    FoundTrace& push_back(FoundTrace trace) {
        if (!m_queue) m_queue = std::make_unique<Queue>();
        m_queue->push_back(std::move(trace));
        return m_queue->back();
    }
    void pop_front() {
        if (m_queue) m_queue->pop_front();
    }
    FoundTrace& front() { return m_queue->front(); }
    FoundTrace& back() { return m_queue->back(); }

    // Frees the traces and the queue itself.
    void clear() { m_queue.reset(); }

    iterator begin() { return m_queue ? m_queue->begin() : iterator(); }
    iterator end() { return m_queue ? m_queue->end() : iterator(); }
    const_iterator begin() const { return m_queue ? m_queue->cbegin() : const_iterator(); }
    const_iterator end() const { return m_queue ? m_queue->cend() : const_iterator(); }

private:
    std::unique_ptr<Queue> m_queue;
};
