// The scan worker: finds what the enabled part of the catalogue describes on
// this machine, reports each node and trace as it goes and withdraws the
// nodes in which nothing was found. A scan only reads.
#include <algorithm>
#include <cwchar>
#include <unordered_set>

#include "CatalogueImages.h"
#include "TraceEngine.h"
#include "engine/FolderWalk.h"
#include "engine/RecycleBin.h"
#include "engine/RegistryWalk.h"
#include "engine/TraceRemoval.h"

namespace {

const wchar_t kRecycleBinTarget[] = L"%recyclebin%\\";

bool ReadingCounts(const TraceCategory* c) { return c->enabled; }
bool ReadingCounts(const TraceApplication* a) { return a->enabled && a->installed; }
bool ReadingCounts(const TraceEntity* e) { return e->enabled; }

// Everything one item's scan reports goes through here into the engine.
class ItemScan final : public IFolderWalkSink, public IRegistryWalkSink, public IRecycleBinVisitor {
public:
    using Record = std::function<void(int32_t type, const std::wstring& path, const std::wstring& name)>;
    // `tick` runs at every step of a walk: it lets found records reach the
    // window in time while a long walk finds little.
    ItemScan(const std::atomic<uint8_t>& cancel, Record record, std::function<void()> tick)
        : m_cancel(cancel), m_record(std::move(record)), m_tick(std::move(tick)) {}

    bool Cancelled() override {
        m_tick();
        return m_cancel.load() != 0;
    }
    void FoundFile(const std::wstring& folder, const std::wstring& name) override { m_record(kItemFile, folder, name); }
    void FoundFolder(const std::wstring& folder, const std::wstring& name) override {
        m_record(kItemFolder, folder, name);
    }
    void FoundKey(const std::wstring& path, const std::wstring& name) override { m_record(kItemRegKey, path, name); }
    void FoundValue(const std::wstring& path, const std::wstring& name) override {
        m_record(kItemRegValue, path, name);
    }
    // Recycle bin: full paths, split into folder and name.
    void WalkFolder(const std::wstring& folder) override { ::WalkFolder(folder, nullptr, *this); }
    void FoundFolder(const std::wstring& path) override { Split(kItemFolder, path); }
    void FoundFile(const std::wstring& path) override { Split(kItemFile, path); }

private:
    void Split(int32_t type, const std::wstring& path) {
        const size_t lastSlash = path.rfind(L'\\');
        if (lastSlash != std::wstring::npos) m_record(type, path.substr(0, lastSlash + 1), path.substr(lastSlash + 1));
    }
    const std::atomic<uint8_t>& m_cancel;
    Record m_record;
    std::function<void()> m_tick;
};

void ScanFolderItem(const std::wstring& target, ItemScan& scan) {
    if (target == kRecycleBinTarget) {
        ScanRecycleBin(scan);
        return;
    }
    // Only absolute paths: a location whose variable stayed undefined would
    // otherwise be read relative to the current folder.
    if (!IsAbsoluteFileSystemPath(target)) return;
    const size_t lastSlash = target.rfind(L'\\');
    const std::wstring folder = target.substr(0, lastSlash + 1);
    const std::wstring pattern = target.substr(lastSlash + 1);
    WalkFolder(folder, pattern.empty() ? nullptr : &pattern, scan);
}

}  // namespace

bool CTraceEngine::StartScan(HWND window) {
    return StartWorker(window, JobKind::Scan, FinalDelivery::SendBeforeClearing, FinalMessage{WM_TRACE_SCAN_DONE, 0, 0},
                       [this](FinalMessage& final) { RunScan(final); });
}

void CTraceEngine::SendNodeRecord(int32_t level, const wchar_t* name, const wchar_t* help, const wchar_t* imagePath,
                                  bool loadImage, uint8_t selected, uint8_t secondFlag, std::wstring fullPath,
                                  void* node) {
    TraceNodeInfo info{};
    info.level = level;
    info.imagePath = imagePath && *imagePath ? imagePath : nullptr;
    info.name = name;
    info.help = help;
    info.fullPath = nullptr;
    // Offered to the receiver with the record (NodeBatch.h).
    info.image = loadImage && info.imagePath ? LoadImageFile(info.imagePath) : nullptr;
    info.selected = selected;
    info.secondFlag = secondFlag;
    info.node = node;
    QueueNode(info, std::move(fullPath), 1);
}

void CTraceEngine::RecordTrace(TraceItem& item, TraceEntity& entity, int32_t type, const std::wstring& path,
                               const std::wstring& name) {
    FoundTrace* added = nullptr;
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        added = &item.found.push_back(FoundTrace{type, 1, path, name});
        if (entity.whitelistable && m_whitelist.Contains(added->name)) {
            added->selected = 0;
            ++m_tracesWhitelisted;
        }
        m_traceHandles[added] = HandleRef{5, &item, &entity};
    }
    FoundTrace& trace = *added;
    ++m_tracesFound;
    SendNodeRecord(4, trace.name.empty() ? trace.path.c_str() : trace.name.c_str(), nullptr, nullptr, false,
                   trace.selected, 0, type == kItemFile ? trace.path + trace.name : std::wstring(), &trace);
}

void CTraceEngine::SetHasResults(uint8_t& hasResults, uint8_t value) {
    std::lock_guard<std::mutex> state(m_stateLock);
    hasResults = value;
}

void CTraceEngine::ScanItem(TraceItem& item, TraceEntity& entity) {
    if (item.restricted) {
        std::wstring line = L"Skipping Restricted Path: ";
        line += item.target;
        OutputDebugStringW(line.c_str());
        return;
    }
    ItemScan scan(
        m_cancel, [&](int32_t type, const std::wstring& path, const std::wstring& name) {
            RecordTrace(item, entity, type, path, name);
        },
        [this] { FlushNodesIfDue(); });
    const std::wstring target = item.target;
    switch (item.type) {
    case kItemRegValue: {
        UniqueHKey key;
        if (item.root && RegOpenKeyExW(item.root, item.target, 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS &&
            RegQueryValueExW(key.get(), item.valueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            RecordTrace(item, entity, kItemRegValue, target, item.valueName);
        break;
    }
    case kItemRegKey:
        if (RegistryKeyWalkable(item.root, target)) WalkRegistryKey(item.root, target, scan);
        break;
    case kItemFile:
        if (IsAbsoluteFileSystemPath(target)) FindFilePattern(target, scan);
        break;
    case kItemFolder:
        ScanFolderItem(target, scan);
        break;
    case kItemIniValue:
        if (!ReadIniValue(target, item.valueName).empty())
            RecordTrace(item, entity, kItemIniValue, target, item.valueName);
        break;
    default:
        break;
    }
}

void CTraceEngine::RunScan(FinalMessage& final) {
    m_tracesFound = 0;
    m_tracesWhitelisted = 0;
    EngineLockGuard guard(m_lock);

    uint32_t total = 0;
    for (TraceCategory* c = m_catalogue; c; c = c->next)
        for (TraceApplication* a = c->firstApplication; a && ReadingCounts(c); a = a->next)
            for (TraceEntity* e = a->firstEntity; e && ReadingCounts(a); e = e->next)
                for (TraceItem* i = e->firstItem; i && ReadingCounts(e); i = i->next) ++total;
    const DWORD start = GetTickCount();

    if (total > 0) {
        FreeFoundTraces();
        uint32_t processed = 0;
        // Progress goes out when its percentage changes: a repeated value
        // tells the window nothing and would cut every group of records short.
        LPARAM lastPercent = -1;
        auto progress = [&] {
            const auto percent = static_cast<LPARAM>(processed * 100ull / total);
            if (percent == lastPercent) return;
            lastPercent = percent;
            SendToTarget(WM_TRACE_SCAN_PROGRESS, 0, percent);
        };
        // The nodes reported in this scan: only they can be withdrawn.
        std::unordered_set<const void*> visited;
        for (TraceCategory* c = m_catalogue; c && !IsCancelRequested(); c = c->next) {
            c->foundCount = 0;
            if (!c->enabled) continue;
            c->cleanedCount = 0;
            SetHasResults(c->hasResults, 1);
            visited.insert(c);
            SendNodeRecord(1, c->name, c->help, c->imagePath, true, 1, 0, std::wstring(), c);
            for (TraceApplication* a = c->firstApplication; a && !IsCancelRequested(); a = a->next) {
                a->foundCount = 0;
                if (!a->enabled || !a->installed) continue;
                SetHasResults(a->hasResults, 1);
                visited.insert(a);
                SendNodeRecord(2, a->name, nullptr, a->imagePath, true, 1, 1, std::wstring(), a);
                for (TraceEntity* e = a->firstEntity; e && !IsCancelRequested(); e = e->next) {
                    e->foundCount = 0;
                    if (!e->enabled) continue;
                    SetHasResults(e->hasResults, 1);
                    visited.insert(e);
                    SendNodeRecord(3, e->name, e->help, nullptr, false, 1, 0, std::wstring(), e);
                    const uint32_t before = m_tracesFound;
                    for (TraceItem* i = e->firstItem; i && !IsCancelRequested(); i = i->next) {
                        ScanItem(*i, *e);
                        ++processed;
                        progress();
                    }
                    e->foundCount = m_tracesFound - before;
                    progress();
                    a->foundCount += e->foundCount;
                }
                c->foundCount += a->foundCount;
            }
        }
        WithdrawEmptyNodes(visited);
    }
    final.wParam = GetTickCount() - start;
    final.lParam = IsCancelRequested() ? 1 : 0;
}

void CTraceEngine::WithdrawEmptyNodes(const std::unordered_set<const void*>& visited) {
    auto withdraw = [this](auto* node) {
        SetHasResults(node->hasResults, 0);
        SendToTarget(WM_TRACE_WITHDRAW_NODE, reinterpret_cast<WPARAM>(node), 0);
    };
    for (TraceCategory* c = m_catalogue; c; c = c->next) {
        if (!visited.count(c)) continue;
        bool anyApplicationKept = false;
        for (TraceApplication* a = c->firstApplication; a; a = a->next) {
            if (!visited.count(a)) continue;
            bool anyEntityKept = false;
            for (TraceEntity* e = a->firstEntity; e; e = e->next) {
                if (!visited.count(e)) continue;
                bool found = false;
                for (TraceItem* i = e->firstItem; i && !found; i = i->next) found = !i->found.empty();
                if (found) {
                    anyEntityKept = true;
                } else {
                    withdraw(e);
                }
            }
            if (anyEntityKept) {
                anyApplicationKept = true;
            } else {
                withdraw(a);
            }
        }
        if (!anyApplicationKept) withdraw(c);
    }
}
