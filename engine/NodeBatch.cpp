#include "NodeBatch.h"

#include <gdiplus.h>

void CNodeBatcher::Add(const TraceNodeInfo& record, std::wstring fullPath, WPARAM imagesOffered) {
    if (!m_records.empty() && imagesOffered != m_imagesOffered) Flush();
    if (m_records.empty()) {
        m_records.reserve(kCapacity);
        m_firstTick = GetTickCount();
        m_imagesOffered = imagesOffered;
    }
    m_records.push_back(record);
    if (!fullPath.empty()) {
        m_paths.push_back(std::move(fullPath));
        m_records.back().fullPath = m_paths.back().c_str();
    }
    if (m_records.size() >= kCapacity) {
        Flush();
    } else {
        FlushIfDue();
    }
}

void CNodeBatcher::FlushIfDue() {
    if (!m_records.empty() && GetTickCount() - m_firstTick >= kMaxDelayMs) Flush();
}

void CNodeBatcher::Flush() {
    if (m_records.empty()) return;
    TraceNodeBatch batch{static_cast<uint32_t>(m_records.size()), m_records.data()};
    try {
        m_deliver(m_imagesOffered, batch);
    } catch (...) {
        Release();
        throw;
    }
    Release();
}

void CNodeBatcher::Discard() { Release(); }

void CNodeBatcher::Release() {
    if (m_imagesOffered) {
        for (TraceNodeInfo& record : m_records) delete record.image;
    }
    m_records.clear();
    m_paths.clear();
}
