// Found traces and catalogue nodes reach the window in groups: far fewer
// messages, the same records in the same order, each group before any other
// message of the job, and a slow job's records still in time.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"

using enginetest::EngineFiles;
using enginetest::Recorded;
using enginetest::RecorderWindow;
using enginetest::Utf8;
using namespace testsupport;

namespace {

TEST(NodeBatches, AScanSendsItsRecordsInGroupsInOrder) {
    TempDir dir;
    const size_t files = 3 * CNodeBatcher::kCapacity;
    for (size_t i = 0; i < files; ++i) ASSERT_TRUE(WriteFileBytes(dir / (L"f" + std::to_wstring(i) + L".tmp"), "x"));
    EngineFiles engineFiles;
    ASSERT_TRUE(engineFiles.WriteDatabase(
        "<tessor_def><Category Name=\"C\"><Application Name=\"A\"><Entity Name=\"Files\"><Item Type=\"Folder\" "
        "Location=\"" + Utf8(dir.path()) + "\\\" Action=\"All\"/></Entity><Entity Name=\"Empty\"><Item "
        "Type=\"Folder\" Location=\"" + Utf8(dir.path()) + "\\missing\\\" Action=\"All\"/></Entity>"
        "</Application></Category></tessor_def>"));
    CTraceEngine engine(engineFiles.company(), engineFiles.app());
    RecorderWindow window;
    ASSERT_TRUE(engine.LoadCatalogue(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_LOAD_DONE));
    window.Clear();
    ASSERT_TRUE(engine.StartScan(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_SCAN_DONE));
    while (engine.IsWorkerRunning()) window.Pump(5);

    const std::vector<Recorded> nodes = window.Nodes();
    ASSERT_EQ(nodes.size(), files + 4);  // category, application, two entities, the files
    EXPECT_LE(window.Batches(), 8u) << "one message per group, not per node";
    EXPECT_EQ(nodes[0].level, 1);
    EXPECT_EQ(nodes[1].level, 2);
    EXPECT_EQ(nodes[2].name, L"Files");
    EXPECT_EQ(nodes.back().name, L"Empty");
    // Every record arrives before the scan's withdrawals and its end.
    const auto& messages = window.messages();
    size_t lastRecord = 0, firstOther = messages.size();
    for (size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].message == WM_TRACE_ADD_NODE) lastRecord = i;
        if (messages[i].message == WM_TRACE_WITHDRAW_NODE && firstOther == messages.size()) firstOther = i;
    }
    EXPECT_LT(lastRecord, firstOther);
    EXPECT_EQ(window.Count(WM_TRACE_WITHDRAW_NODE), 1u);  // the empty entity
}

// A job that finds one record and then works for a while without finding
// more: the record reaches the window long before the job ends.
class SlowJob : public CTraceEngine {
public:
    using CTraceEngine::CTraceEngine;
    bool Start(HWND window) {
        return StartWorker(window, JobKind::Scan, FinalDelivery::SendBeforeClearing,
                           FinalMessage{WM_TRACE_SCAN_DONE, 0, 0}, [this](FinalMessage&) {
                               TraceNodeInfo record{};
                               record.level = 1;
                               record.name = L"early";
                               QueueNode(record, std::wstring(), 0);
                               for (int step = 0; step < 40; ++step) {
                                   Sleep(10);
                                   FlushNodesIfDue();
                               }
                           });
    }
};

TEST(NodeBatches, ASlowJobStillShowsItsRecordsWithinAFractionOfASecond) {
    EngineFiles files;
    RecorderWindow window;
    SlowJob engine(files.company(), files.app());
    static DWORD arrived[2];
    arrived[0] = arrived[1] = 0;
    window.onMessage = [](RecorderWindow&, const Recorded& message, void*) {
        if (message.message == WM_TRACE_ADD_NODE) arrived[0] = GetTickCount();
        if (message.message == WM_TRACE_SCAN_DONE) arrived[1] = GetTickCount();
    };
    ASSERT_TRUE(engine.Start(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_SCAN_DONE));
    while (engine.IsWorkerRunning()) window.Pump(5);
    window.onMessage = nullptr;
    ASSERT_NE(arrived[0], 0u);
    EXPECT_GE(arrived[1] - arrived[0], 150u) << "the record waited for the end of the job";
}

}  // namespace
