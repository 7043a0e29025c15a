#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "TraceNodes.h"

// Collects the add-node records of a job and hands them to the window in
// groups (WM_TRACE_ADD_NODES): one synchronous message per group instead of
// one per node, which is most of a large scan's cost.
//
// A group goes out when it is full, when its first record has waited for
// kMaxDelayMs (so a slow scan still shows its results several times a
// second), when the job is about to send any other message, and at the end
// of the job. Ownership: the records' strings belong to the catalogue, the
// found traces or this batcher (copied full paths) and are valid during the
// call only. With images offered (scan records), a receiver keeps an image by
// setting the record's image to null; the batcher deletes the images left,
// also when the message could not be delivered.
class CNodeBatcher {
public:
    static constexpr size_t kCapacity = 512;
    static constexpr DWORD kMaxDelayMs = 100;

    using Deliver = std::function<void(WPARAM imagesOffered, TraceNodeBatch& batch)>;
    explicit CNodeBatcher(Deliver deliver) : m_deliver(std::move(deliver)) {}
    ~CNodeBatcher() { Discard(); }
    CNodeBatcher(const CNodeBatcher&) = delete;
    CNodeBatcher& operator=(const CNodeBatcher&) = delete;

    // Queues a record; `fullPath` (may be empty) is copied and the record's
    // fullPath pointed at the copy. imagesOffered: 1 for scan records, whose
    // image the receiver may keep; 0 for listing records, whose image stays
    // the catalogue's.
    void Add(const TraceNodeInfo& record, std::wstring fullPath, WPARAM imagesOffered);
    // Sends the group when its time has come.
    void FlushIfDue();
    // Sends whatever is queued.
    void Flush();
    // Drops what is queued without sending it (the images are deleted).
    void Discard();
    bool Empty() const { return m_records.empty(); }

private:
    void Release();

    Deliver m_deliver;
    std::vector<TraceNodeInfo> m_records;
    std::deque<std::wstring> m_paths;  // a deque: adding never moves the copies
    WPARAM m_imagesOffered = 0;
    DWORD m_firstTick = 0;
};
