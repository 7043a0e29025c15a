// The engine's shredder: the shred list and its worker, secure deletion with
// the engine's settings, and the shred-after-reboot step of every load.
#include <algorithm>

#include "TraceEngine.h"
#include "engine/DeleteOnReboot.h"
#include "engine/FolderWalk.h"
#include "engine/RecycleBin.h"
#include "engine/SecureDelete.h"
#include "engine/ShredderChecks.h"
#include "engine/TraceRemoval.h"
#include "engine/Wow64Redirection.h"

namespace {

// Computed once: the platform does not change under a running process.
bool Wow64Flag() {
    static const bool flag = IsWow64RedirectionActive();
    return flag;
}

}  // namespace

bool CTraceEngine::SecureDelete(const std::wstring& path, bool switchOffRedirection) {
    CDeleteOnReboot reboot(m_deleteOnRebootFolder);
    SecureDeleteContext context;
    context.passes = m_passCount;
    context.random = &m_random;
    context.deleteOnReboot = &reboot;
    context.cancelled = [this] { return IsCancelRequested(); };
    context.facts = m_facts;
    ShredOutcome outcome;
    context.outcome = &outcome;
    const bool deleted = ::SecureDelete(path, switchOffRedirection, context);
    std::lock_guard<std::mutex> state(m_stateLock);
    m_outcomes.push_back(std::move(outcome));
    return deleted;
}

std::vector<ShredOutcome> CTraceEngine::GetShredOutcomes() const {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_outcomes;
}

bool CTraceEngine::IsInsideWindowsFolder(const std::wstring& path) const {
    return ::IsInsideWindowsFolder(path, m_windowsFolder);
}

bool CTraceEngine::IsRestrictedFolder(const std::wstring& path) {
    return ::IsRestrictedFolder(path, GetRestrictedFolders());
}

void CTraceEngine::AddShredPath(const std::wstring& path) {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_shredList.push_back(path);
}

bool CTraceEngine::StartShred(HWND window, int32_t passes) {
    if (IsWorkerRunning()) return false;
    SetPassCount(passes);
    return StartWorker(window, JobKind::Shred, FinalDelivery::SendBeforeClearing, FinalMessage{WM_TRACE_SHRED_DONE, 0, 0},
                       [this](FinalMessage& final) { RunShred(final); });
}

void CTraceEngine::RunShred(FinalMessage& final) {
    m_tracesCleaned = 0;
    m_tracesFailed = 0;
    EngineLockGuard guard(m_lock);
    const DWORD start = GetTickCount();
    // The job takes the list as it stands; paths added while it runs wait
    // for the next shred.
    std::vector<std::wstring> paths;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        paths.swap(m_shredList);
        m_outcomes.clear();
    }
    SendToTarget(WM_TRACE_SHRED_START, 0, 0);

    const size_t count = paths.size();
    for (size_t i = 0; i < count; ++i) {
        const std::wstring& path = paths[i];
        const wchar_t* reported = nullptr;
        if (!IsCancelRequested()) {
            if (m_scanOnly) {
                Sleep(500);
                reported = path.c_str();
            } else if (SecureDelete(path, Wow64Flag())) {
                ++m_tracesCleaned;
                reported = path.c_str();
                // An item taken from the recycle bin leaves the bin's own
                // record too, or the bin would go on listing it.
                ForgetRecycleBinItem(path);
            } else {
                ++m_tracesFailed;
            }
        }
        SendToTarget(WM_TRACE_SHRED_PROGRESS, reinterpret_cast<WPARAM>(reported), (i + 1) * 100ull / count);
        if (IsCancelRequested()) break;
    }

    if (!m_scanOnly) {
        EmptyRecycleBinWhenNoItems();
        PruneUrlCacheIndex();
        ListRestartHandovers();
    }
    final.wParam = GetTickCount() - start;
    final.lParam = 0;
}

bool CTraceEngine::StartWipeFreeSpace(HWND window, const std::wstring& path, int32_t passes) {
    if (IsWorkerRunning()) return false;
    SetPassCount(passes);
    return StartWorker(window, JobKind::Wipe, FinalDelivery::SendBeforeClearing, FinalMessage{WM_TRACE_WIPE_DONE, 0, 0},
                       [this, path](FinalMessage& final) { RunWipe(path, final); });
}

WipeResult CTraceEngine::GetWipeResult() const {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_wipeResult;
}

void CTraceEngine::RunWipe(const std::wstring& path, FinalMessage& final) {
    EngineLockGuard guard(m_lock);
    const DWORD start = GetTickCount();
    WipeResult result;
    if (!m_scanOnly) {
        LPARAM lastPercent = -1;
        WipeOptions options;
        options.passes = m_passCount;
        options.random = &m_random;
        options.cancelled = [this] { return IsCancelRequested(); };
        options.progress = [&](std::uint64_t done, std::uint64_t total) {
            const auto percent = static_cast<LPARAM>(total ? std::min<std::uint64_t>(100, done * 100 / total) : 100);
            if (percent == lastPercent) return;
            lastPercent = percent;
            SendToTarget(WM_TRACE_WIPE_PROGRESS, 0, percent);
        };
        result = WipeFreeSpace(path, options);
    }
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        m_wipeResult = result;
    }
    final.wParam = GetTickCount() - start;
    final.lParam = result.cancelled ? 1 : (result.error != ERROR_SUCCESS && result.written == 0) ? 2 : 0;
}

std::vector<RestartOutcome> CTraceEngine::GetRestartReport() const {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_restartReport;
}

void CTraceEngine::ListRestartHandovers() {
    std::vector<RestartEntry> handed;
    for (const ShredOutcome& outcome : GetShredOutcomes())
        if (outcome.result == ShredResult::Scheduled) handed.push_back({outcome.path, outcome.restartTarget});
    const std::wstring list = RestartListPath();
    if (handed.empty() || list.empty()) return;
    std::vector<RestartEntry> entries = ReadRestartList(list);
    entries.insert(entries.end(), handed.begin(), handed.end());
    (void)WriteRestartList(list, entries);
}

void CTraceEngine::ReportRestartRemovals() {
    const std::wstring list = RestartListPath();
    std::vector<RestartOutcome> report;
    if (!list.empty()) {
        const std::vector<RestartEntry> entries = ReadRestartList(list);
        if (!entries.empty()) {
            std::vector<std::wstring> pending;
            for (const PendingRename& rename : ReadPendingRenames()) pending.push_back(rename.source);
            std::vector<RestartEntry> waiting;
            report = JudgeRestartList(entries, pending, waiting);
            (void)WriteRestartList(list, waiting);
        }
    }
    std::lock_guard<std::mutex> state(m_stateLock);
    m_restartReport = std::move(report);
}

void CTraceEngine::ShredAfterReboot() {
    if (m_scanOnly) return;
    // Fill files of a wipe can only be left by an earlier process that
    // crashed: the first load of the process looks for them.
    if (!m_leftoverWipesRemoved) {
        m_leftoverWipesRemoved = true;
        RemoveLeftoverWipeFolders();
    }
    ShredRebootFolder();
    ReportRestartRemovals();
}

void CTraceEngine::ShredRebootFolder() {
    const std::wstring folder = m_deleteOnRebootFolder;
    if (folder.empty()) return;
    // Asked without the trailing backslash, which through a link names the
    // link's target.
    const std::wstring itself = folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder;
    const DWORD attributes = GetFileAttributesW(itself.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    // A link in its place leads to a folder that is not ours: never walk it,
    // only take the link away (where the platform allows removing links).
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveFolderOrLink(folder);
        return;
    }

    EngineLockGuard guard(m_lock);
    const HWND previous = m_targetWindow.load();
    const HWND step = reinterpret_cast<HWND>(SendToTarget(WM_TRACE_REBOOT_SHRED_START, 0, 0));
    if (step && IsWindow(step)) m_targetWindow = step;

    // A temporary entity and Folder item for the folder's contents.
    TraceEntity entity;
    entity.name = L"Shred After Reboot";
    TraceItem item;
    item.type = kItemFolder;
    item.action = kActionAll;
    item.target = folder.c_str();
    SendNodeRecord(3, entity.name, nullptr, nullptr, false, 1, 1, std::wstring(), &entity);

    struct Walk final : IFolderWalkSink {
        CTraceEngine& engine;
        TraceItem& item;
        TraceEntity& entity;
        Walk(CTraceEngine& e, TraceItem& i, TraceEntity& t) : engine(e), item(i), entity(t) {}
        bool Cancelled() override { return engine.IsCancelRequested(); }
        void FoundFile(const std::wstring& f, const std::wstring& n) override {
            engine.RecordTrace(item, entity, kItemFile, f, n);
        }
        void FoundFolder(const std::wstring& f, const std::wstring& n) override {
            engine.RecordTrace(item, entity, kItemFolder, f, n);
        }
    } walk(*this, item, entity);
    WalkFolder(folder, nullptr, walk);

    if (!item.found.empty()) {
        m_tracesCleaned = m_tracesFailed = m_tracesProcessed = 0;
        CleanItemTraces(item, nullptr, static_cast<uint32_t>(item.found.size()));
    }
    // Moves into the folder that are still waiting for the restart (made by
    // an earlier job of this session) need it to be there at the restart.
    if (!HasPendingMovesInto(folder)) RemoveFolderOrLink(folder);
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        for (const FoundTrace& trace : item.found) m_traceHandles.erase(&trace);
        item.found.clear();
    }

    // The step's records belong to the step's window.
    FlushNodes();
    m_targetWindow = previous;
    SendToTarget(WM_TRACE_REBOOT_SHRED_END, 0, 0);
}
