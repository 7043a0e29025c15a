// The clean worker: removes the found traces that stay selected, in scan
// order, and reports each one. Only found traces are touched, and only in
// nodes that are enabled and still marked as having results.
#include "TraceEngine.h"
#include "engine/ExactPath.h"
#include "engine/FolderWalk.h"
#include "engine/RecycleBin.h"
#include "engine/RegistryWalk.h"
#include "engine/RunningPrograms.h"
#include "engine/SecureDelete.h"
#include "engine/TraceRemoval.h"

namespace {

bool Cleanable(const TraceCategory* c) { return c->enabled && c->hasResults; }
bool Cleanable(const TraceApplication* a) { return a->enabled && a->hasResults && a->installed; }
bool Cleanable(const TraceEntity* e) { return e->enabled && e->hasResults; }

}  // namespace

bool CTraceEngine::StartClean(HWND window, int32_t passes) {
    if (IsWorkerRunning()) return false;
    SetPassCount(passes);
    return StartWorker(window, JobKind::Clean, FinalDelivery::SendBeforeClearing, FinalMessage{WM_TRACE_CLEAN_DONE, 0, 0},
                       [this](FinalMessage& final) { RunClean(final); });
}

std::vector<TraceApplication*> CTraceEngine::FindRunningApplications() {
    std::vector<TraceApplication*> running;
    if (IsWorkerRunning()) return running;
    const std::unordered_set<std::wstring> processes = RunningProcessNames();
    for (TraceCategory* c = m_catalogue; c; c = c->next) {
        if (!Cleanable(c)) continue;
        for (TraceApplication* a = c->firstApplication; a; a = a->next) {
            if (Cleanable(a) && a->foundCount > 0 && !RunningOf(SplitProcessNames(a->processes), processes).empty())
                running.push_back(a);
        }
    }
    return running;
}

int32_t CTraceEngine::GetCategoryCleanedCount(const void* category) {
    for (TraceCategory* c = m_catalogue; c; c = c->next)
        if (c == category) return static_cast<int32_t>(c->cleanedCount);
    return -1;
}

bool CTraceEngine::RemoveFileSystemTrace(const FoundTrace& trace) {
    const std::wstring path = trace.path + trace.name;
    if (trace.type != kItemFile) return RemoveFolderOrLink(path);
    // A file found by the scan may have been replaced by a folder since: that
    // folder is not what the user saw, and secure deletion would schedule it,
    // with everything in it, for shredding at the next start.
    const DWORD attributes = GetFileAttributesW(ExactPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return SecureDelete(path, false);
}

bool CTraceEngine::RemoveTrace(const TraceItem& item, const FoundTrace& trace) {
    if (m_scanOnly) return true;
    if (item.type == kItemFolder && !wcscmp(item.target, L"%recyclebin%\\") &&
        (trace.type == kItemFile || trace.type == kItemFolder)) {
        const bool removed = RemoveFileSystemTrace(trace);
        if (removed) ForgetRecycleBinItem(trace.path + trace.name);
        return removed;
    }
    // Traces a folder walk found below the item's folder: none is removed
    // through a folder that has become a link since the scan.
    if (item.type == kItemFolder && (trace.type == kItemFile || trace.type == kItemFolder)) {
        const std::wstring target = item.target;
        if (LinkOnTheWay(target.substr(0, target.rfind(L'\\') + 1), trace.path)) return false;
    }
    // Traces a registry walk found below the item's key: none is removed
    // through a key that has become a link since the scan.
    if (item.type == kItemRegKey && RegistryLinkOnTheWay(item.root, item.target, trace.path)) return false;
    switch (trace.type) {
    case kItemRegValue:
        return RemoveRegistryValue(item.root, trace.path, trace.name, m_random);
    case kItemRegKey:
        return RemoveRegistryKey(item.root, trace.path + L"\\" + trace.name);
    case kItemFile:
    case kItemFolder:
        return RemoveFileSystemTrace(trace);
    case kItemIniValue:
        return ClearIniValue(item.target, item.valueName);
    default:
        return false;
    }
}

void CTraceEngine::CleanItemTraces(TraceItem& item, TraceCategory* category, uint32_t total) {
    for (FoundTrace& trace : item.found) {
        if (IsCancelRequested()) return;
        if (!trace.selected) {
            SendToTarget(WM_TRACE_WITHDRAW_NODE, reinterpret_cast<WPARAM>(&trace), 0);
            continue;
        }
        const bool removed = RemoveTrace(item, trace);
        if (IsCancelRequested()) return;
        if (removed) {
            ++m_tracesCleaned;
            if (category) ++category->cleanedCount;
        } else {
            ++m_tracesFailed;
        }
        ++m_tracesProcessed;
        SendToTarget(WM_TRACE_CLEAN_PROGRESS, removed ? reinterpret_cast<WPARAM>(&trace) : 0,
                     total ? m_tracesProcessed * 100ull / total : 100);
    }
}

void CTraceEngine::RunClean(FinalMessage& final) {
    m_tracesCleaned = 0;
    m_tracesFailed = 0;
    m_tracesProcessed = 0;
    EngineLockGuard guard(m_lock);
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_outcomes.clear();
    }
    const DWORD start = GetTickCount();

    uint32_t total = 0;
    for (TraceCategory* c = m_catalogue; c; c = c->next)
        for (TraceApplication* a = c->firstApplication; a && Cleanable(c); a = a->next)
            for (TraceEntity* e = a->firstEntity; e && Cleanable(a); e = e->next)
                for (TraceItem* i = e->firstItem; i && Cleanable(e); i = i->next) total += i->found.size();

    if (total > 0) {
        auto percent = [&] { return static_cast<LPARAM>(m_tracesProcessed * 100ull / total); };
        auto skip = [this](void* node) { SendToTarget(WM_TRACE_WITHDRAW_NODE, reinterpret_cast<WPARAM>(node), 0); };
        auto finished = [&](void* node) {
            SendToTarget(WM_TRACE_CLEAN_PROGRESS, reinterpret_cast<WPARAM>(node), percent());
        };
        for (TraceCategory* c = m_catalogue; c && !IsCancelRequested(); c = c->next) {
            c->cleanedCount = 0;
            if (!Cleanable(c)) {
                skip(c);
                continue;
            }
            for (TraceApplication* a = c->firstApplication; a && !IsCancelRequested(); a = a->next) {
                if (!Cleanable(a)) {
                    skip(a);
                    continue;
                }
                for (TraceEntity* e = a->firstEntity; e && !IsCancelRequested(); e = e->next) {
                    if (!Cleanable(e)) {
                        skip(e);
                        continue;
                    }
                    for (TraceItem* i = e->firstItem; i && !IsCancelRequested(); i = i->next) {
                        CleanItemTraces(*i, c, total);
                        SendToTarget(WM_TRACE_CLEAN_PROGRESS, 0, c->cleanedCount * 100ull / total);
                    }
                    finished(e);
                }
                finished(a);
            }
            finished(c);
        }
        FreeFoundTraces();
    }
    if (!m_scanOnly) {
        PruneUrlCacheIndex();
        ListRestartHandovers();
    }
    final.wParam = GetTickCount() - start;
    final.lParam = 0;
}
