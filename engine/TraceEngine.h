#pragma once
// CTraceEngine: the definition catalogue and the worker threads that load,
// list, scan, clean and shred. The main window owns one engine for the life
// of the process. Workers report to their target window by messages only
// (EngineMessages.h).
//
// Threads. One thread, the window's, calls the public operations and starts
// jobs; at most one worker runs a job at a time. Two locks:
// - the engine lock, held by a worker for its whole job (the load only while
//   it frees the old catalogue or appends a node). No public operation takes
//   it, so the window's thread never waits for a worker, not even inside the
//   handler of a message the worker sent while holding it.
// - the state lock, held only for short copies and never while a message is
//   sent. It guards what both sides touch while a worker runs: the whitelist,
//   the restricted folders, the shred list, the database version and date,
//   the handle index, found traces' selected bytes and the nodes' has-results
//   bytes during a scan.
// While a worker runs, the window's thread may call: Cancel, IsWorkerRunning,
// the counters and getters, GetWhitelist, GetRestrictedFolders,
// IsRestrictedFolder, IsInsideWindowsFolder, AddShredPath (kept for the next
// shred), GetWipeResult, DescribeNode, GetCategoryCleanedCount, SaveItemStates (refused
// during a load, which saves the states itself) and SetSelection (refused
// while the catalogue is loaded, listed or cleaned, and with the enabled
// flag also during a scan). The job starters ignore a request while a worker
// runs. Refused calls return false and change nothing.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CatalogueArena.h"
#include "DelimitingTextStateMachine.h"
#include "EngineLock.h"
#include "EngineMessages.h"
#include "FreeSpaceWipe.h"
#include "RestartReport.h"
#include "ShredOutcome.h"
#include "StorageFacts.h"
#include "NodeBatch.h"
#include "ShredderRandom.h"
#include "TraceNodes.h"
#include "Whitelist.h"
#include "base/UniqueResource.h"
#include "securestore/SafeStore.h"

class GdiplusSession;

namespace pugi {
class xml_node;
}

class CTraceEngine {
public:
    // The company and program names place the engine's files: privacy.db in
    // the common app-data folder, CleanPreferences.db and the DeleteOnReboot
    // folder in the user's app-data folder, each under company\app.
    CTraceEngine(const std::wstring& companyName, const std::wstring& appName);
    ~CTraceEngine();
    CTraceEngine(const CTraceEngine&) = delete;
    CTraceEngine& operator=(const CTraceEngine&) = delete;

    // Worker jobs. Each returns false when the request was ignored because a
    // worker is running (or no window was given).
    bool LoadCatalogue(HWND window);  // posts WM_TRACE_LOAD_DONE, lParam 1 when loaded
    bool ListCatalogue(HWND window);  // sends WM_TRACE_ADD_NODE per node, then WM_TRACE_LIST_DONE

    // Sets the cancel request; every loop of every worker checks it.
    void Cancel() { m_cancel = 1; }
    bool IsWorkerRunning() const { return m_targetWindow.load() != nullptr; }

    // Deletes CleanPreferences.db and frees the catalogue; false (and nothing
    // done) while a worker runs.
    bool ResetItemStates();

    // Item states and whitelist (CleanPreferences.db).
    // Writes beside the file and then replaces it, so a failed save keeps the
    // previous file; nothing is written while the catalogue is empty.
    bool SaveItemStates();
    // Changes the node a message named: a found trace's selected byte (and
    // the whitelist), or a category's, application's or entity's has-results
    // byte and, with `withEnabled`, its enabled byte. False for unknown handles.
    bool SetSelection(void* node, uint8_t value, bool withEnabled);

    int32_t GetDatabaseVersion() const;
    std::wstring GetDatabaseDate() const;

    uint32_t GetTracesFound() const { return m_tracesFound; }
    uint32_t GetTracesWhitelisted() const { return m_tracesWhitelisted; }
    uint32_t GetTracesCleaned() const { return m_tracesCleaned; }
    uint32_t GetTracesFailed() const { return m_tracesFailed; }
    uint32_t GetTracesProcessed() const { return m_tracesProcessed; }

    // Scan-only: jobs report as usual but change nothing on the machine (the
    // clean and shred remove nothing, the load's shred-after-reboot step and
    // the cache and recycle-bin tidying are left out). Set it before the load
    // for a run that must change nothing at all.
    void SetScanOnly(bool scanOnly) { m_scanOnly = scanOnly ? 1 : 0; }
    bool IsScanOnly() const { return m_scanOnly != 0; }
    // Values above 10 are stored as 11.
    void SetPassCount(int32_t passes) { m_passCount = passes > 10 ? 11 : passes; }
    int32_t GetPassCount() const { return m_passCount; }

    // Read access for the window's thread while no worker runs, and for tests.
    const TraceCategory* GetCatalogue() const { return m_catalogue; }
    // The catalogue item a found trace of the last scan belongs to, or null.
    const TraceItem* GetTraceItem(const void* trace) const;
    // Memory held by the catalogue's nodes and strings.
    size_t GetCatalogueBytes() const { return m_arena.BytesReserved(); }
    std::vector<std::wstring> GetWhitelist();
    std::vector<std::wstring> GetRestrictedFolders();
    const std::wstring& GetWindowsFolder() const { return m_windowsFolder; }
    const wchar_t* GetDeleteOnRebootFolder() const { return m_deleteOnRebootFolder; }
    // Where the item states are kept; "" when the app-data folder is unknown.
    std::wstring GetItemStatesPath() const;
    // The first place privacy.db is looked for; the copy there is used only
    // when no one but administrators can change it, its folder or the
    // company folder, else the program's own copy is.
    std::wstring GetCommonDatabasePath() const;
    // The folder of the user's own definitions ("...\Definitions\"): every
    // "*.xml" there joins the catalogue at each load, after the shipped
    // definitions, when it passes the same checks as they do.
    std::wstring GetUserDefinitionsFolder() const;
    // What kept user definition files out of the last load, by file; empty
    // when every file loaded.
    struct UserDefinitionsProblem {
        std::wstring file;
        int line = 0;  // 0: the whole file
        std::wstring message;
    };
    std::vector<UserDefinitionsProblem> GetUserDefinitionsProblems() const;
    // Loads this definitions file instead of looking in the usual places
    // (command-line tools; empty restores the usual places).
    void SetDatabasePath(const std::wstring& path) { m_databasePath = path; }

    // Removes what earlier runs left in the delete-on-reboot folder, and the
    // fill files of a wipe that was interrupted; runs first in every load,
    // on the load worker. Nothing in scan-only mode.
    void ShredAfterReboot();

    // ---- scan, clean and shred (TraceScanner.cpp, TraceDescribe.cpp,
    // TraceEraser.cpp, ShredderJobs.cpp) ----
    bool StartScan(HWND window);  // 0x501 per node and trace, 0x507, 0x503, 0x508
    // Stores the pass count (above 10 as 11), then cleans: 0x510, 0x503, 0x511.
    bool StartClean(HWND window, int32_t passes);
    // Applications of the last scan that the next clean would touch
    // (enabled, still selected, with found traces) and one of whose programs
    // runs now: the window asks about them before cleaning, unattended
    // cleans leave them out (SetSelection of the application to 0 without
    // the enabled flag). Call while no worker runs.
    std::vector<TraceApplication*> FindRunningApplications();
    // The category's cleaned count, or -1 when the handle is no category.
    int32_t GetCategoryCleanedCount(const void* category);
    // Fills the buffer (cut to size - 1 characters) with a text for a node
    // handle from a scan message; returns 2 for a file path, 1 for text.
    int DescribeNode(const void* node, wchar_t* buffer, size_t size);
    void AddShredPath(const std::wstring& path);
    // Stores the pass count, then shreds the list: 0x512, 0x513, 0x514.
    bool StartShred(HWND window, int32_t passes);
    // Stores the pass count, then wipes the free space of the volume that
    // holds `path` (FreeSpaceWipe.h): 0x518 as the percentage changes, 0x519
    // at the end. While it runs, other programs may fail to write to that
    // volume; the window says so before starting it.
    bool StartWipeFreeSpace(HWND window, const std::wstring& path, int32_t passes);
    // The figures of the last wipe (read after 0x519).
    WipeResult GetWipeResult() const;
    // Checks before shredding user-chosen paths (the window asks first).
    bool IsInsideWindowsFolder(const std::wstring& path) const;
    bool IsRestrictedFolder(const std::wstring& path);
    // Overwrites, renames and deletes a file or removes an empty folder, with
    // the engine's pass count; what cannot go now goes at the next restart.
    // The outcome joins the running job's list (GetShredOutcomes).
    bool SecureDelete(const std::wstring& path, bool switchOffRedirection);
    // What the last clean or shred did with each file and folder it removed
    // or tried to, and what it could not guarantee (ShredOutcome.h).
    std::vector<ShredOutcome> GetShredOutcomes() const;
    // What the last load found of the files earlier jobs handed to a restart
    // that has happened since: which went and which did not, and why. Each
    // file is reported by one load only.
    std::vector<RestartOutcome> GetRestartReport() const;
    // Where the facts about files and volumes come from (tests hand in their
    // own; null restores the platform's). Set while no worker runs.
    void SetStorageFacts(IStorageFacts* facts) { m_facts = facts ? facts : &m_platformFacts; }

protected:
    // ---- worker machinery, shared by every job ----

    // How a job's final message reaches the window, relative to clearing the
    // target window (which lets the next job start).
    enum class FinalDelivery {
        PostAfterClearing,   // load: the window may start the next job at once
        SendAfterClearing,   // listing: likewise, handled synchronously
        SendBeforeClearing,  // scan, clean, shred: jobs started from the handler are ignored
    };
    struct FinalMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    using Job = std::function<void(FinalMessage&)>;

    enum class JobKind : uint8_t { None, Load, List, Scan, Clean, Shred, Wipe };

    // Starts `job` on a new thread unless a worker runs, clearing the cancel
    // request first (so a cancel right after the start is never lost). The
    // job receives the final message preset by the caller and may change it;
    // it is delivered even when the job fails with an exception.
    bool StartWorker(HWND window, JobKind kind, FinalDelivery delivery, FinalMessage final, Job job);
    JobKind RunningJob() const { return IsWorkerRunning() ? m_job.load() : JobKind::None; }

    // Sends a message to the current target window and returns its result;
    // queued add-node records go first, so the window sees everything in
    // the order the job produced it.
    LRESULT SendToTarget(UINT message, WPARAM wParam, LPARAM lParam);
    // Queues an add-node record for the current target window (see
    // NodeBatch.h); imagesOffered as WM_TRACE_ADD_NODES's wParam.
    void QueueNode(const TraceNodeInfo& record, std::wstring fullPath, WPARAM imagesOffered);
    void FlushNodes() { m_nodeBatch.Flush(); }
    void FlushNodesIfDue() { m_nodeBatch.FlushIfDue(); }
    bool IsCancelRequested() const { return m_cancel.load() != 0; }

    // ---- catalogue ----

    // Frees the catalogue (caller holds the lock).
    void FreeCatalogue();
    // Frees every item's found traces (caller holds the lock).
    void FreeFoundTraces();
    // Enters every category, application, entity and item into the handle
    // index (after a load).
    void IndexCatalogue();

private:
    struct WorkerStart;
    static unsigned __stdcall WorkerMain(void* parameter);
    void RunWorker(HWND window, FinalDelivery delivery, FinalMessage final, const Job& job);
    void ReapFinishedWorkers();
    void WaitForWorkers();

    bool RunLoad();
    void ShredRebootFolder();
    // Adds the paths the job handed to the restart to the restart list.
    void ListRestartHandovers();
    void ReportRestartRemovals();
    std::wstring RestartListPath() const;
    void ReadUserDefinitions(class CatalogueReader& reader);
    void AppendUserCategory(TraceCategory* category);
    void LoadItemStates();
    bool ReadDatabase(SafeStore::UniqueBuffer& xml, uint32_t& length);
    void ListNodes();
    void ApplyItemStateEntry(const std::wstring& category, const std::wstring& application,
                             const std::wstring& entity, bool enabled);
    void ApplyItemStateDocument(const pugi::xml_node& root, bool legacy);

    void SendNodeRecord(int32_t level, const wchar_t* name, const wchar_t* help, const wchar_t* imagePath,
                        bool loadImage, uint8_t selected, uint8_t secondFlag, std::wstring fullPath, void* node);
    void RecordTrace(TraceItem& item, TraceEntity& entity, int32_t type, const std::wstring& path,
                     const std::wstring& name);
    void ScanItem(TraceItem& item, TraceEntity& entity);
    void SetHasResults(uint8_t& hasResults, uint8_t value);
    bool SaveItemStatesNow();
    void RunScan(FinalMessage& final);
    void WithdrawEmptyNodes(const std::unordered_set<const void*>& visited);
    bool RemoveTrace(const TraceItem& item, const FoundTrace& trace);
    bool RemoveFileSystemTrace(const FoundTrace& trace);
    void CleanItemTraces(TraceItem& item, TraceCategory* category, uint32_t total);
    void RunClean(FinalMessage& final);
    void RunShred(FinalMessage& final);
    void RunWipe(const std::wstring& path, FinalMessage& final);

    // What a handle names: a node of the catalogue, or a found trace with
    // the item and entity it belongs to.
    struct HandleRef {
        int32_t level = 0;  // 1 category, 2 application, 3 entity, 4 item, 5 found trace
        TraceItem* item = nullptr;
        TraceEntity* entity = nullptr;
    };
    // The handle's entry, or null (caller holds the state lock).
    const HandleRef* FindHandle(const void* node) const;

    // ---- fields ----
    TraceCategory* m_catalogue = nullptr;
    CEngineLock m_lock;
    mutable std::mutex m_stateLock;
    std::atomic<HWND> m_targetWindow{nullptr};
    std::atomic<JobKind> m_job{JobKind::None};
    int32_t m_databaseVersion = 0;
    std::wstring m_databaseDate;
    std::atomic<uint32_t> m_tracesFound{0};
    std::atomic<uint32_t> m_tracesWhitelisted{0};
    std::atomic<uint32_t> m_tracesCleaned{0};
    std::atomic<uint32_t> m_tracesFailed{0};
    std::atomic<uint32_t> m_tracesProcessed{0};
    std::atomic<uint8_t> m_cancel{0};
    std::atomic<uint8_t> m_scanOnly{0};
    int32_t m_passCount = 1;
    std::wstring m_windowsFolder;
    size_t m_windowsFolderLength = 0;
    wchar_t m_deleteOnRebootFolder[MAX_PATH] = {};
    std::vector<std::wstring> m_shredList;
    WipeResult m_wipeResult;
    std::vector<ShredOutcome> m_outcomes;
    std::vector<RestartOutcome> m_restartReport;
    CStorageFacts m_platformFacts;
    IStorageFacts* m_facts = &m_platformFacts;
    bool m_leftoverWipesRemoved = false;
    std::vector<UserDefinitionsProblem> m_userDefinitionsProblems;
    // Handles of the catalogue's nodes and of the last scan's found traces:
    // every lookup by handle is one hash probe.
    std::unordered_map<const void*, HandleRef> m_catalogueHandles;
    std::unordered_map<const void*, HandleRef> m_traceHandles;
    // The running job's add-node records on their way to the window.
    CNodeBatcher m_nodeBatch{[this](WPARAM imagesOffered, TraceNodeBatch& batch) {
        const HWND window = m_targetWindow.load();
        if (window) SendMessageW(window, WM_TRACE_ADD_NODES, imagesOffered, reinterpret_cast<LPARAM>(&batch));
    }};
    std::unique_ptr<DelimitingTextStateMachine> m_variables;
    std::vector<std::wstring> m_restrictedFolders;
    CWhitelist m_whitelist;
    // Random overwrite bytes, file names and registry data.
    CShredderRandom m_random;
    std::wstring m_databasePath;

    // Storage of the catalogue's nodes and strings.
    CatalogueArena m_arena;
    std::wstring m_companyName;
    std::wstring m_appName;
    std::unique_ptr<GdiplusSession> m_gdiplus;
    // Worker threads not yet joined; a finished worker may still be
    // delivering its final message when the next one starts.
    std::vector<UniqueHandle> m_workers;
};
