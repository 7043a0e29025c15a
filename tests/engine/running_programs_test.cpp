// Applications whose programs run while their traces would be cleaned: found
// by their executable names, asked to close politely (never killed), and
// left out of a clean while they run.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "base/FileBytes.h"
#include "base/UniqueResource.h"
#include "engine/RunningPrograms.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"

using enginetest::EngineFiles;
using enginetest::RecorderWindow;
using enginetest::Utf8;
using namespace testsupport;

namespace {

TEST(RunningPrograms, ProcessNamesOfTheDefinitions) {
    struct Case {
        const wchar_t* list;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {L"chrome.exe", {L"chrome.exe"}},
        {L"Chrome.EXE; chromium.exe ;;chrome.exe", {L"chrome.exe", L"chromium.exe"}},
        {L"", {}},
        {L" ; ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitProcessNames(c.list), c.names) << Utf8(c.list);
}

using Probe = enginetest::RunningProbe;

class RunningProgramsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW((dir / L"profile").c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(dir / L"profile\\history.db", "visited"));
        ASSERT_TRUE(CreateDirectoryW((dir / L"other").c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(dir / L"other\\log.txt", "other"));
        const std::string d = Utf8(dir.path());
        ASSERT_TRUE(files.WriteDatabase(
            "<tessor_def><Category Name=\"Browsers\"><Application Name=\"Fake Browser\" "
            "Process=\"FakeBrowser.exe;fakebrowser-helper.exe\"><Entity Name=\"History\"><Item Type=\"Folder\" "
            "Location=\"" + d + "\\profile\\\" Action=\"All\"/></Entity></Application>"
            "<Application Name=\"Other\"><Entity Name=\"Logs\"><Item Type=\"Folder\" Location=\"" + d +
            "\\other\\\" Action=\"All\"/></Entity></Application></Category></tessor_def>"));
        ASSERT_TRUE(engine.LoadCatalogue(window.hwnd()));
        ASSERT_TRUE(window.WaitFor(WM_TRACE_LOAD_DONE));
    }
    void Run(bool started, UINT final) { enginetest::RunJob(engine, window, started, final); }
    std::vector<std::wstring> RunningNames() {
        std::vector<std::wstring> names;
        for (const TraceApplication* application : engine.FindRunningApplications()) names.push_back(application->name);
        return names;
    }

    TempDir dir;
    EngineFiles files;
    CTraceEngine engine{files.company(), files.app()};
    RecorderWindow window;
};

TEST_F(RunningProgramsTest, ARunningProgramIsFoundAndClosedPolitely) {
    Probe browser(dir.path(), L"fakebrowser.exe", L"polite");
    ASSERT_TRUE(browser.Running());
    Run(engine.StartScan(window.hwnd()), WM_TRACE_SCAN_DONE);
    EXPECT_EQ(RunningNames(), std::vector<std::wstring>{L"Fake Browser"});

    EXPECT_TRUE(ClosePrograms({L"fakebrowser.exe"}, 10000));
    EXPECT_TRUE(browser.WaitForEnd(5000));
    EXPECT_TRUE(RunningNames().empty());
}

// A program that does not close is never killed; its traces are left out of
// the clean while it runs, and go with the next clean once it has ended.
TEST_F(RunningProgramsTest, TracesOfAProgramThatStaysAreSkippedUntilItEnds) {
    Probe browser(dir.path(), L"fakebrowser-helper.exe", L"stubborn");
    ASSERT_TRUE(browser.Running());
    Run(engine.StartScan(window.hwnd()), WM_TRACE_SCAN_DONE);
    EXPECT_FALSE(ClosePrograms({L"fakebrowser-helper.exe"}, 1500));
    EXPECT_TRUE(browser.Running()) << "a program that stays open is never ended by force";

    const std::vector<TraceApplication*> running = engine.FindRunningApplications();
    ASSERT_EQ(running.size(), 1u);
    ASSERT_TRUE(engine.SetSelection(running.front(), 0, false));
    Run(engine.StartClean(window.hwnd(), 1), WM_TRACE_CLEAN_DONE);
    EXPECT_TRUE(PathExists(dir / L"profile\\history.db")) << "cleaned while its program ran";
    EXPECT_FALSE(PathExists(dir / L"other\\log.txt"));

    browser.End();
    Run(engine.StartScan(window.hwnd()), WM_TRACE_SCAN_DONE);
    EXPECT_EQ(RunningNames(), std::vector<std::wstring>{});
    Run(engine.StartClean(window.hwnd(), 1), WM_TRACE_CLEAN_DONE);
    EXPECT_FALSE(PathExists(dir / L"profile\\history.db"));
}

}  // namespace
