// The stand-in update service library: its script, the story player, and
// the real DLL loaded through the real binding.
#include <gtest/gtest.h>

#include "base/FileBytes.h"
#include <shlobj.h>

#include <mutex>
#include <string>
#include <vector>

#include "quillet/QuilletPlayer.h"
#include "quillet/QuilletScript.h"
#include "support/TempDir.h"
#include "updater/MarlodinWrapper.h"

using testsupport::TempDir;

namespace {

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Records events as short texts: "4 -1 Product A 1 0", "2 3", "6".
class EventLog {
public:
    static int QUILLET_CALL Callback(HWND window, int event, INT_PTR data) {
        auto* self = reinterpret_cast<EventLog*>(window);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        std::string text = std::to_string(event);
        if (event == QUILLET_EVENT_ITEM) {
            const auto* item = reinterpret_cast<const ItemProgress*>(data);
            text += " " + std::to_string(item->row) + " " + (item->productName ? Narrow(item->productName) + " " : "") +
                    std::to_string(item->status) + " " + std::to_string(item->percent);
        } else if (event == QUILLET_EVENT_WARNING) {
            text += " " + Narrow(reinterpret_cast<const wchar_t*>(data));
        } else if (event == QUILLET_EVENT_FINISHED || event == QUILLET_EVENT_REMOVE_ROW) {
            text += " " + std::to_string(data);
        } else if (event == QUILLET_EVENT_END_HANDLE) {
            self->m_endHandle = reinterpret_cast<HANDLE>(data);
        }
        self->m_events.push_back(text);
        return text == self->m_stopAt ? 1 : 0;
    }

    ProgressSink Sink() { return ProgressSink{&EventLog::Callback, reinterpret_cast<HWND>(this)}; }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    HANDLE EndHandle() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_endHandle;
    }
    // Waits until the end handle has arrived and is signalled.
    bool WaitForEnd(DWORD ms) {
        const DWORD start = GetTickCount();
        while (!EndHandle() && GetTickCount() - start < ms) Sleep(5);
        return EndHandle() && WaitForSingleObject(EndHandle(), ms) == WAIT_OBJECT_0;
    }

    std::string m_stopAt;  // the event text whose callback asks to stop

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
    HANDLE m_endHandle = nullptr;
};

using Events = std::vector<std::string>;

Events Play(const std::wstring& scriptText, EventLog& log, std::vector<std::wstring> products = {},
            HANDLE cancel = nullptr) {
    const QuilletScript script = ParseQuilletScript(scriptText);
    PlayContext context;
    context.sink = log.Sink();
    context.newProducts = std::move(products);
    context.cancel = cancel;
    const Story* story = script.Section(L"updates");
    PlayStory(story ? *story : Story(), script.Section(L"stop"), context);
    return log.Events();
}

std::string ReadText(const std::wstring& path) {
    std::string bytes;
    testsupport::ReadFileBytes(path, bytes);
    return bytes;
}

}  // namespace

TEST(QuilletScript, SettingsStepsAndIgnoredLines) {
    const QuilletScript script = ParseQuilletScript(
        L"# a comment\n"
        L"create 3\n"
        L"log C:\\logs\\quillet log.txt\n"
        L"delay 10\n"
        L"bogus\n"
        L"[updates]\n"
        L"append 1 0 Product  A \n"
        L"append 2 -1\n"
        L"progress 1 0 101 5\n"
        L"progress 1 0 100 0\n"
        L"remove -5\n"
        L"finish sometimes\n"
        L"row 0 5\n"
        L"wait 9999999\n"
        L"warning Disk  full\n"
        L"finish close restart\r\n"
        L"[elsewhere]\n"
        L"append 1 0 lost\n"
        L"[stop]\n"
        L"remove all\n");
    EXPECT_EQ(script.createResult, 3);
    EXPECT_EQ(script.logPath, L"C:\\logs\\quillet log.txt");
    EXPECT_EQ(script.delayMs, 10);
    const std::vector<std::wstring> problems = {
        L"line 5 ignored: bogus",          L"line 9 ignored: progress 1 0 101 5", L"line 10 ignored: progress 1 0 100 0",
        L"line 11 ignored: remove -5",     L"line 12 ignored: finish sometimes",  L"line 13 ignored: row 0 5",
        L"line 14 ignored: wait 9999999",  L"line 17 ignored: [elsewhere]",       L"line 18 ignored: append 1 0 lost",
    };
    EXPECT_EQ(script.problems, problems);

    const Story* updates = script.Section(L"updates");
    ASSERT_NE(updates, nullptr);
    ASSERT_EQ(updates->size(), 4u);
    EXPECT_EQ((*updates)[0].text, L"Product  A");
    EXPECT_FALSE((*updates)[1].hasText);
    EXPECT_EQ((*updates)[1].percent, -1);
    EXPECT_EQ((*updates)[2].text, L"Disk  full");
    EXPECT_EQ((*updates)[3].flags, 3);
    ASSERT_NE(script.Section(L"stop"), nullptr);
    EXPECT_EQ(script.Section(L"stop")->at(0).row, -1);
    EXPECT_EQ(script.Section(L"newproduct"), nullptr);
}

TEST(QuilletPlayer, FullStoryInOrder) {
    EventLog log;
    const Events events = Play(L"[updates]\n"
                               L"append 1 0 Alpha\n"
                               L"products 12 0\n"
                               L"row 0 5 10\n"
                               L"progress -2 20 100 40 13\n"
                               L"unknown -3\n"
                               L"warning Low disk\n"
                               L"nothing\n"
                               L"remove 1\n"
                               L"remove all\n"
                               L"append 3 -2\n"
                               L"finish close restart\n",
                               log, {L"Beta", L"Gamma"});
    const Events expected = {"6",           "4 -1 Alpha 1 0", "4 -1 Beta 12 0", "4 -1 Gamma 12 0", "4 0 5 10",
                             "4 -2 13 20",  "4 -2 13 60",     "4 -2 13 100",    "4 -3 0 -1",       "1 Low disk",
                             "3",           "5 1",            "5 -1",           "4 -1 3 -2",       "2 3"};
    EXPECT_EQ(events, expected);
}

TEST(QuilletPlayer, EndHandleWhereTheStoryPutsItAndFinishWhenItHasNone) {
    EventLog log;
    EXPECT_EQ(Play(L"[updates]\nappend 1 0 A\nendhandle\n", log), (Events{"4 -1 A 1 0", "6", "2 0"}));
    EventLog empty;
    EXPECT_EQ(Play(L"", empty), (Events{"6", "2 0"}));
}

TEST(QuilletPlayer, StopRequestPlaysTheStopSection) {
    EventLog log;
    log.m_stopAt = "4 0 5 50";
    const Events events = Play(L"[updates]\n"
                               L"append 5 0 A\n"
                               L"progress 0 0 100 50 5\n"
                               L"finish close\n"
                               L"[stop]\n"
                               L"progress 0 50 0 25 10\n",
                               log);
    const Events expected = {"6", "4 -1 A 5 0", "4 0 5 0", "4 0 5 50", "4 0 10 50", "4 0 10 25", "4 0 10 0", "2 0"};
    EXPECT_EQ(events, expected);
}

TEST(QuilletPlayer, CancelEndsWithoutFurtherEvents) {
    EventLog log;
    HANDLE cancel = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_TRUE(Play(L"[updates]\nappend 1 0 A\n", log, {}, cancel).empty());
    CloseHandle(cancel);
}

class QuilletLibrary : public testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableW(L"QUILLET_SCRIPT", m_script.c_str());
        SetEnvironmentVariableW(L"QUILLET_LOG", m_log.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"QUILLET_SCRIPT", nullptr);
        SetEnvironmentVariableW(L"QUILLET_LOG", nullptr);
    }
    void Script(const std::string& text) { ASSERT_TRUE(testsupport::WriteFileBytes(m_script, text)); }
    std::string Log() { return ReadText(m_log); }

    TempDir m_dir;
    const std::wstring m_script = m_dir / L"story.txt";
    const std::wstring m_log = m_dir / L"calls.log";
    const std::wstring m_library = ModuleFolder(nullptr) + L"Quillet3.dll";
    const std::wstring m_partial = ModuleFolder(nullptr) + L"quillet_partial.dll";
};

TEST_F(QuilletLibrary, UpdateStoryThroughTheBinding) {
    Script("\xEF\xBB\xBF[updates]\r\nappend 13 -1 Caf\xC3\xA9\r\nrow -2 15 100\r\nfinish restart\r\n");
    CMarlodinWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(m_library));
    EXPECT_EQ(wrapper.BoundCount(), 11);
    ASSERT_EQ(wrapper.Create(), 0);
    ASSERT_NE(wrapper.Instance(), nullptr);

    EventLog events;
    ASSERT_EQ(wrapper.DoAllUpdates(events.Sink()), 0);
    ASSERT_TRUE(events.WaitForEnd(5000));
    EXPECT_EQ(events.Events(), (Events{"6", "4 -1 Caf? 13 -1", "4 -2 15 100", "2 2"}));
    EXPECT_EQ(wrapper.Delete(), 0);
    EXPECT_EQ(Log(), "USCreate 0\r\nUSDoAllUpdates\r\nUSDelete\r\n");
}

TEST_F(QuilletLibrary, NewProductsGetTheirRows) {
    Script("[updates]\nappend 1 0 not this\n[newproduct]\nproducts 12 0\nrow 1 15 100\nfinish close\n");
    CMarlodinWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(m_library));
    ASSERT_EQ(wrapper.Create(), 0);
    const NewProductEntry entries[2] = {{L"Alpha", L"", L"", L"", L"", L"1"}, {L"Beta", L"", L"", L"", L"", L"2"}};
    const NewProductList list = {entries, entries + 2, entries + 2};
    EventLog events;
    ASSERT_EQ(wrapper.DoNewProduct(events.Sink(), list), 0);
    ASSERT_TRUE(events.WaitForEnd(5000));
    EXPECT_EQ(events.Events(), (Events{"6", "4 -1 Alpha 12 0", "4 -1 Beta 12 0", "4 1 15 100", "2 1"}));
    wrapper.Delete();
    EXPECT_NE(Log().find("USDoNewProduct 2 products; Alpha; Beta\r\n"), std::string::npos) << Log();
}

TEST_F(QuilletLibrary, BusyWhileRunningAndDeleteEndsALongStory) {
    Script("[updates]\nappend 1 0 A\nwait 60000\nfinish\n");
    CMarlodinWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(m_library));
    ASSERT_EQ(wrapper.Create(), 0);
    EventLog events;
    ASSERT_EQ(wrapper.DoAllUpdates(events.Sink()), 0);
    EventLog second;
    EXPECT_EQ(wrapper.DoAllUpdates(second.Sink()), -1);
    const DWORD start = GetTickCount();
    EXPECT_EQ(wrapper.Delete(), 0);
    EXPECT_LT(GetTickCount() - start, 3000u);
    const Events seen = events.Events();
    EXPECT_TRUE(seen.size() <= 2u && (seen.empty() || seen[0] == "6")) << seen.size();
    EXPECT_TRUE(second.Events().empty());
    // The instance is gone: calls through it are refused, not crashed.
    EXPECT_EQ(wrapper.DoAllUpdatesWithUI(), -1);
}

// Letting the binding go while a run is playing must stop the library's
// worker before its code is unmapped; the process survives and the worker
// sends nothing more. A library whose work never ends is left loaded.
TEST_F(QuilletLibrary, UnloadingStopsTheRunFirst) {
    Script("[updates]\nappend 1 0 A\nwait 60000\nfinish\n");
    EventLog events;
    {
        CMarlodinWrapper wrapper;
        ASSERT_TRUE(wrapper.Load(m_library));
        ASSERT_EQ(wrapper.Create(), 0);
        ASSERT_EQ(wrapper.DoAllUpdates(events.Sink()), 0);
        const DWORD start = GetTickCount();
        while (events.Events().size() < 2 && GetTickCount() - start < 5000) Sleep(5);
        ASSERT_EQ(events.Events().size(), 2u);
        wrapper.SetEndHandle(events.EndHandle());
    }
    EXPECT_EQ(GetModuleHandleW(L"Quillet3.dll"), nullptr);
    Sleep(100);
    EXPECT_EQ(events.Events().size(), 2u);
    EXPECT_EQ(Log(), "USCreate 0\r\nUSDoAllUpdates\r\nUSDelete\r\n");

    CMarlodinWrapper stuck;
    ASSERT_TRUE(stuck.Load(m_library));
    ASSERT_EQ(stuck.Create(), 0);
    UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    stuck.SetEndHandle(never.get());
    EXPECT_FALSE(stuck.Unload(50));
    EXPECT_NE(GetModuleHandleW(L"Quillet3.dll"), nullptr);
}

TEST_F(QuilletLibrary, FailingCreateAndBadArguments) {
    Script("create 5\n");
    CMarlodinWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(m_library));
    EXPECT_EQ(wrapper.Create(), 5);
    EXPECT_EQ(wrapper.Instance(), nullptr);
    EventLog events;
    EXPECT_EQ(wrapper.DoAllUpdates(events.Sink()), -1);
    EXPECT_EQ(wrapper.Delete(), -1);
    const NewProductList broken = {nullptr, nullptr, nullptr};
    EXPECT_EQ(wrapper.DoNewProduct(events.Sink(), broken), -1);
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(QuilletLibrary, MissingExportsAreSkippedAndCountAsMinusOne) {
    CMarlodinWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(m_partial));
    EXPECT_EQ(wrapper.BoundCount(), 3);
    ASSERT_EQ(wrapper.Create(), 0);
    EventLog events;
    const EmailRequest request = {2, L"page", 0, nullptr, L"url"};
    const int missing[] = {wrapper.DoAllUpdates(events.Sink()), wrapper.DoNag(), wrapper.DoSelfUpdate(),
                           wrapper.InitUns(), wrapper.ShowUpdatesSettingsDialog(nullptr),
                           wrapper.DoAllUpdatesWithUIEx(1), wrapper.CollectEmail(request)};
    for (int result : missing) EXPECT_EQ(result, -1);
    EXPECT_EQ(wrapper.DoAllUpdatesWithUI(), 7);

    CMarlodinWrapper absent;
    EXPECT_FALSE(absent.Load(m_dir / L"Quillet3.dll"));
    EXPECT_EQ(absent.BoundCount(), 0);
    EXPECT_EQ(absent.Create(), -1);
    EXPECT_EQ(absent.DoAllUpdatesWithUI(), -1);
}

TEST_F(QuilletLibrary, VelspritOperationsBindAfreshEachTime) {
    EXPECT_EQ(QuilletCheckForUpdates(m_library, 1), 0);
    EXPECT_EQ(QuilletShowUpdatesSettings(m_library, nullptr), 0);
    EXPECT_EQ(QuilletCollectEmail(m_library, L"C:\\app\\html\\email.htm", L"http://127.0.0.1/ml", nullptr), 0);
    EXPECT_EQ(Log(),
              "USCreate 0\r\nUSDoAllUpdatesWithUIEx 1\r\nUSDelete\r\n"
              "USCreate 0\r\nUSShowUpdatesSettingsDialog none\r\nUSDelete\r\n"
              "USCreate 0\r\nCollectEmail 2 C:\\app\\html\\email.htm 0 none http://127.0.0.1/ml\r\nUSDelete\r\n");

    // Without the flagged entry the plain one is used; without either, -1.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_log, ""));
    EXPECT_EQ(QuilletCheckForUpdates(m_partial, 1), 7);
    EXPECT_EQ(QuilletShowUpdatesSettings(m_partial, nullptr), -1);
    EXPECT_EQ(Log(), "partial USCreate\r\npartial USDoAllUpdatesWithUI\r\npartial USDelete\r\n"
                     "partial USCreate\r\npartial USDelete\r\n");
    EXPECT_EQ(QuilletCheckForUpdates(m_dir / L"missing.dll", 1), -1);
    EXPECT_EQ(QuilletCheckForUpdates(L"", 1), -1);
}

TEST(QuilletPath, CommonProgramFilesPlusTheSkinString) {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES_COMMON, FALSE));
    EXPECT_EQ(SharedQuilletPath(L"\\Quillet\\Quillet3.dll"), std::wstring(folder) + L"\\Quillet\\Quillet3.dll");
}

TEST(QuilletScript, ShippedStoryParsesCleanly) {
    QuilletScript script;
    ASSERT_TRUE(LoadQuilletScript(ModuleFolder(nullptr) + L"Quillet3.txt", script));
    EXPECT_TRUE(script.problems.empty()) << Narrow(script.problems.empty() ? L"" : script.problems[0]);
    ASSERT_NE(script.Section(L"updates"), nullptr);
    EXPECT_NE(script.Section(L"stop"), nullptr);
    EXPECT_FALSE(LoadQuilletScript(ModuleFolder(nullptr) + L"no such story.txt", script));

    // The ready stories of stories/.
    for (const wchar_t* name : {L"two-products", L"unknown-percent", L"failing", L"restart", L"cancelled",
                                L"never-answers", L"demo"}) {
        QuilletScript story;
        ASSERT_TRUE(LoadQuilletScript(ModuleFolder(nullptr) + L"stories\\" + name + L".txt", story)) << Narrow(name);
        EXPECT_TRUE(story.problems.empty()) << Narrow(name);
        EXPECT_NE(story.Section(L"updates"), nullptr) << Narrow(name);
    }
}
