// The engine against faults a new user ran into: names that begin with two
// dots, links named with a trailing separator, the delete-on-reboot folder of
// a session that reloads, cancels right after a start, calls from the
// window's thread while a worker runs, and saving the item states in a
// process whose address space holds no large free block.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <map>

#include "EngineTestSupport.h"
#include "ShredPendingRenames.h"
#include "base/UniqueResource.h"
#include "engine/DeleteOnReboot.h"
#include "engine/FolderWalk.h"
#include "engine/ShredPaths.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"
#include "support/UnixLink.h"

using enginetest::EngineFiles;
using enginetest::Recorded;
using enginetest::RecorderWindow;
using enginetest::Utf8;
using namespace testsupport;

namespace {

// One entity whose item is every file and folder below `folder`.
std::string FolderDefinitions(const std::wstring& folder) {
    return "<tessor_def version=\"3\" date=\"d\"><Category Name=\"C\"><Application Name=\"A\">"
           "<Entity Name=\"Everything\" Whitelist=\"1\"><Item Type=\"Folder\" Location=\"" +
           Utf8(folder) + "\\\" Action=\"All\"/></Entity></Application></Category></tessor_def>";
}

class EngineSafetyTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(files.WriteDatabase(FolderDefinitions(dir.path()))); }

    void Run(bool started, UINT final) { enginetest::RunJob(engine, window, started, final); }
    void Load() { enginetest::LoadCatalogueOk(engine, window); }
    std::vector<std::wstring> ScanNames() {
        window.Clear();
        Run(engine.StartScan(window.hwnd()), WM_TRACE_SCAN_DONE);
        std::vector<std::wstring> names;
        for (const Recorded& r : window.Nodes())
            if (r.level == 4) names.push_back(r.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    EngineFiles files;
    CTraceEngine engine{files.company(), files.app()};
    RecorderWindow window;
};

// Only the entries "." and ".." are skipped by a walk: a file or folder whose
// name begins with two dots is found, cleaned and shredded like any other.
TEST_F(EngineSafetyTest, NamesBeginningWithTwoDotsAreFoundCleanedAndShredded) {
    ASSERT_TRUE(CreateDirectoryW((dir / L"..dir").c_str(), nullptr));
    // "..." needs the literal form of the path: the usual one trims the dots.
    for (const wchar_t* name : {L"..secret.txt", L"...", L"..dir\\..inner", L"plain.txt"})
        ASSERT_TRUE(WriteFileBytes(L"\\\\?\\" + (dir / name), "x")) << Utf8(name);
    Load();
    EXPECT_EQ(ScanNames(), (std::vector<std::wstring>{L"...", L"..dir\\", L"..inner", L"..secret.txt", L"plain.txt"}));
    window.Clear();
    Run(engine.StartClean(window.hwnd(), 1), WM_TRACE_CLEAN_DONE);
    EXPECT_EQ(engine.GetTracesCleaned(), 5u);
    EXPECT_EQ(engine.GetTracesFailed(), 0u);
    for (const wchar_t* name : {L"..secret.txt", L"...", L"..dir"})
        EXPECT_FALSE(PathExists(L"\\\\?\\" + (dir / name))) << Utf8(name);

    // The shredder's expansion of a folder holds them too, so the folder goes
    // at once instead of waiting for a restart that never overwrites them.
    shredtest::PendingRenames pending;
    const std::wstring folder = dir / L"shred me";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\..hidden", "secret"));
    const std::vector<std::wstring> paths = ExpandShredPath(folder);
    EXPECT_EQ(paths, (std::vector<std::wstring>{folder + L"\\..hidden", folder + L"\\"}));
    for (const auto& path : paths) engine.AddShredPath(path);
    window.Clear();
    Run(engine.StartShred(window.hwnd(), 1), WM_TRACE_SHRED_DONE);
    EXPECT_EQ(engine.GetTracesCleaned(), 2u);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(pending.List().empty());
}

// A folder link named with a trailing separator names its target to most
// calls. Neither the shredder's expansion nor any walk enters it, however the
// path ends, and shredding it never reaches the target's files.
TEST_F(EngineSafetyTest, ALinkWithATrailingSeparatorIsNeverEntered) {
    const std::wstring target = dir / L"precious";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(target + L"\\keep.txt", "keep"));
    const std::wstring link = dir / L"link";
    if (!MakeUnixSymlink(target, link)) GTEST_SKIP() << "needs Wine's view of Unix links";

    struct Count final : IFolderWalkSink {
        int found = 0;
        bool Cancelled() override { return false; }
        void FoundFile(const std::wstring&, const std::wstring&) override { ++found; }
        void FoundFolder(const std::wstring&, const std::wstring&) override { ++found; }
    };
    for (const wchar_t* ending : {L"\\", L"/", L"\\\\"}) {
        const std::wstring given = link + ending;
        EXPECT_EQ(ExpandShredPath(given), std::vector<std::wstring>{link + L"\\"}) << Utf8(given);
        Count walk;
        WalkFolder(link + L"\\", nullptr, walk);
        EXPECT_EQ(walk.found, 0);
        FindFilePattern(link + L"\\*.txt", walk);
        EXPECT_EQ(walk.found, 0);
        for (const auto& path : ExpandShredPath(given)) engine.AddShredPath(path);
        window.Clear();
        Run(engine.StartShred(window.hwnd(), 1), WM_TRACE_SHRED_DONE);
        std::string back;
        EXPECT_TRUE(ReadFileBytes(target + L"\\keep.txt", back)) << Utf8(given);
        EXPECT_EQ(back, "keep");
    }
    RemoveUnixSymlink(link);
}

// Moves into the delete-on-reboot folder wait for the restart. A reload in
// the same session must keep the folder while they wait, and a move scheduled
// after the folder was removed must find it there again.
TEST_F(EngineSafetyTest, TheRebootFolderIsThereForEveryPendingMove) {
    shredtest::PendingRenames pending;
    Load();
    const std::wstring rebootFolder = engine.GetDeleteOnRebootFolder();
    auto scheduleLocked = [&](const std::wstring& name) {
        const std::wstring path = dir / name;
        EXPECT_TRUE(WriteFileBytes(path, "locked"));
        UniqueFile lock(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(lock);
        EXPECT_FALSE(engine.SecureDelete(path, false));
        const auto renames = pending.List();
        EXPECT_FALSE(renames.empty());
        return renames.empty() ? shredtest::Rename{} : renames.back();
    };

    const shredtest::Rename first = scheduleLocked(L"first.log");
    EXPECT_EQ(first.second.substr(0, rebootFolder.size()), rebootFolder);
    Load();  // a reload in the same session runs the shred-after-reboot step
    EXPECT_TRUE(PathExists(rebootFolder)) << "removed while a move into it waits";
    // The restart carries out the move.
    EXPECT_TRUE(MoveFileW(first.first.c_str(), first.second.c_str()));
    pending.Clear();

    Load();  // shreds what the restart moved in, then removes the empty folder
    EXPECT_FALSE(PathExists(first.second));
    EXPECT_FALSE(PathExists(rebootFolder));

    const shredtest::Rename second = scheduleLocked(L"second.log");
    EXPECT_TRUE(PathExists(rebootFolder)) << "the folder must be there for the new move";
    EXPECT_TRUE(MoveFileW(second.first.c_str(), second.second.c_str()));
    pending.Clear();
    Load();
    EXPECT_FALSE(PathExists(rebootFolder));
}

TEST(PendingMoves, EntriesOfTheRenameList) {
    const wchar_t list[] = L"\\??\\C:\\a.txt\0!\\??\\C:\\Reboot\\a.txt_X1\0\\??\\C:\\gone.txt\0\0"
                           L"\\??\\C:\\b.txt\0\\??\\C:\\Reboot\\b.txt_Y2\0";
    std::vector<std::wstring> entries;
    for (const PendingRename& rename : ParsePendingRenames(list, sizeof(list) / sizeof(wchar_t)))
        entries.push_back(rename.source + L">" + rename.target);
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"C:\\a.txt>C:\\Reboot\\a.txt_X1", L"C:\\gone.txt>",
                                                  L"C:\\b.txt>C:\\Reboot\\b.txt_Y2"}));
    EXPECT_TRUE(ParsePendingRenames(L"", 0).empty());
    const wchar_t lone[] = L"\\??\\C:\\only-a-source";
    EXPECT_TRUE(ParsePendingRenames(lone, wcslen(lone)).empty());
}

// A job that reports whether it saw the cancel request.
class CancelProbe : public CTraceEngine {
public:
    using CTraceEngine::CTraceEngine;
    bool StartProbe(HWND window) {
        return StartWorker(window, JobKind::Scan, FinalDelivery::SendBeforeClearing,
                           FinalMessage{WM_TRACE_SCAN_DONE, 0, 0},
                           [this](FinalMessage& final) {
                               // Looks a moment after its start, as a real job's first
                               // loop would: a cancel sent right after the start has
                               // arrived by then.
                               Sleep(50);
                               final.lParam = IsCancelRequested() ? 1 : 0;
                           });
    }
};

// A cancel sent right after a start reaches the job, even when the job's
// thread has not run yet.
TEST(EngineCancel, ACancelRightAfterTheStartIsNeverLost) {
    EngineFiles files;
    RecorderWindow window;
    CancelProbe engine(files.company(), files.app());
    for (int run = 0; run < 20; ++run) {
        window.Clear();
        ASSERT_TRUE(engine.StartProbe(window.hwnd()));
        engine.Cancel();
        ASSERT_TRUE(window.WaitFor(WM_TRACE_SCAN_DONE));
        EXPECT_EQ(window.Last(WM_TRACE_SCAN_DONE)->lParam, 1) << "run " << run;
        while (engine.IsWorkerRunning()) window.Pump(5);
    }
}

// What the window's thread calls from the handler of a message that a scan
// or clean worker sent while holding the engine lock.
struct HandlerCalls {
    CTraceEngine* engine = nullptr;
    std::wstring folder;
    bool called = false;
    bool restricted = true;
    size_t whitelist = 99;
    bool saved = false;
    bool traceSelection = false;
    bool enabledSelection = true;
    std::wstring described;
};

void CallEngineFromHandler(RecorderWindow&, const Recorded& message, void* context) {
    auto& calls = *static_cast<HandlerCalls*>(context);
    if (calls.called || message.message != WM_TRACE_ADD_NODE || message.level != 4) return;
    calls.called = true;
    CTraceEngine& engine = *calls.engine;
    calls.restricted = engine.IsRestrictedFolder(calls.folder);
    engine.AddShredPath(calls.folder + L"\\not-there.txt");
    calls.whitelist = engine.GetWhitelist().size();
    calls.saved = engine.SaveItemStates();
    calls.traceSelection = engine.SetSelection(message.node, 0, false);
    wchar_t text[MAX_PATH];
    engine.DescribeNode(message.node, text, MAX_PATH);
    calls.described = text;
    calls.enabledSelection = engine.SetSelection(const_cast<TraceCategory*>(engine.GetCatalogue()), 0, true);
}

// None of these may wait for the worker's lock: the worker waits for the
// handler, so waiting would never end.
TEST_F(EngineSafetyTest, TheWindowsThreadNeverWaitsForAWorker) {
    ASSERT_TRUE(WriteFileBytes(dir / L"a.txt", "x"));
    Load();
    HandlerCalls calls;
    calls.engine = &engine;
    calls.folder = dir.path();
    window.onMessage = CallEngineFromHandler;
    window.context = &calls;
    window.Clear();
    Run(engine.StartScan(window.hwnd()), WM_TRACE_SCAN_DONE);
    window.onMessage = nullptr;
    ASSERT_TRUE(calls.called);
    EXPECT_FALSE(calls.restricted);
    EXPECT_EQ(calls.whitelist, 0u);
    EXPECT_TRUE(calls.saved) << "a scan leaves the catalogue as it is";
    EXPECT_TRUE(calls.traceSelection);
    EXPECT_EQ(calls.described, dir / L"a.txt");
    EXPECT_FALSE(calls.enabledSelection) << "the scan reads the enabled bytes";
    EXPECT_EQ(engine.GetWhitelist(), std::vector<std::wstring>{L"a.txt"});

    // During a clean nothing of the selection may change.
    calls.called = false;
    bool refused = false;
    window.onMessage = [](RecorderWindow&, const Recorded& message, void* context) {
        auto& pair = *static_cast<std::pair<CTraceEngine*, bool*>*>(context);
        if (message.message == WM_TRACE_CLEAN_PROGRESS)
            *pair.second = !pair.first->SetSelection(const_cast<TraceCategory*>(pair.first->GetCatalogue()), 1, false);
    };
    std::pair<CTraceEngine*, bool*> context{&engine, &refused};
    window.context = &context;
    window.Clear();
    Run(engine.StartClean(window.hwnd(), 1), WM_TRACE_CLEAN_DONE);
    window.onMessage = nullptr;
    EXPECT_TRUE(refused);
    EXPECT_TRUE(PathExists(dir / L"a.txt")) << "whitelisted during the scan, so kept";
}

// Takes every free region of the address space that is `minimum` bytes or
// larger, so no block that large can be had; gives them back at the end.
class LargeBlocksTaken {
public:
    explicit LargeBlocksTaken(SIZE_T minimum) {
        // Largest first, halving down to the minimum: what stays free is
        // made of pieces smaller than the minimum.
        for (SIZE_T size = SIZE_T(1) << 30; size >= minimum; size /= 2) {
            while (void* taken = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) m_taken.push_back(taken);
        }
    }
    ~LargeBlocksTaken() {
        for (void* block : m_taken) VirtualFree(block, 0, MEM_RELEASE);
    }
    LargeBlocksTaken(const LargeBlocksTaken&) = delete;
    LargeBlocksTaken& operator=(const LargeBlocksTaken&) = delete;
    bool Any() const { return !m_taken.empty(); }

private:
    std::vector<void*> m_taken;
};

// Saving a few kilobytes of item states needs no block of many megabytes: in
// a fragmented 32-bit process the save still works.
TEST_F(EngineSafetyTest, ItemStatesSaveWhenNoLargeBlockIsFree) {
    Load();
    ASSERT_NE(engine.GetCatalogue(), nullptr);
    const_cast<TraceCategory*>(engine.GetCatalogue())->enabled = 0;
    bool saved = false;
    {
        LargeBlocksTaken taken(8u << 20);
        ASSERT_TRUE(taken.Any());
        void* probe = VirtualAlloc(nullptr, 8u << 20, MEM_RESERVE, PAGE_NOACCESS);
        EXPECT_EQ(probe, nullptr) << "a large block is still free";
        if (probe) VirtualFree(probe, 0, MEM_RELEASE);
        saved = engine.SaveItemStates();
    }
    EXPECT_TRUE(saved);
    EXPECT_NE(files.ReadItemStates().find("category=\"C\" enabled=\"false\""), std::string::npos);
}

}  // namespace

namespace {

// Files handed to a restart are listed by the clean that handed them; the
// first load after the restart says which went and which did not, once.
TEST_F(EngineSafetyTest, TheFirstLoadAfterARestartReportsWhatWentAndWhatStayed) {
    shredtest::PendingRenames pending;
    ASSERT_TRUE(WriteFileBytes(dir / L"went.log", "a"));
    ASSERT_TRUE(WriteFileBytes(dir / L"stayed.log", "b"));
    Load();
    ScanNames();
    {
        UniqueFile lockA(CreateFileW((dir / L"went.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        UniqueFile lockB(CreateFileW((dir / L"stayed.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        window.Clear();
        Run(engine.StartClean(window.hwnd(), 1), WM_TRACE_CLEAN_DONE);
    }
    const auto renames = pending.List();
    ASSERT_EQ(renames.size(), 2u);

    Load();  // no restart yet: nothing to report, nothing forgotten
    EXPECT_TRUE(engine.GetRestartReport().empty());

    // The restart moves one file aside and fails on the other.
    for (const auto& rename : renames) {
        if (rename.first == dir / L"went.log") {
            ASSERT_TRUE(MoveFileW(rename.first.c_str(), rename.second.c_str()));
        }
    }
    pending.Clear();
    Load();
    std::map<std::wstring, std::wstring> report;
    for (const RestartOutcome& outcome : engine.GetRestartReport())
        report[outcome.path.substr(outcome.path.rfind(L'\\') + 1)] = outcome.removed ? L"removed" : outcome.reason;
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[L"went.log"], L"removed");
    EXPECT_NE(report[L"stayed.log"].find(L"still there after the restart"), std::wstring::npos);

    Load();  // reported once
    EXPECT_TRUE(engine.GetRestartReport().empty());
}

}  // namespace
