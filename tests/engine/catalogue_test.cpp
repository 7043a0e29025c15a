#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <functional>

#include "EngineTestSupport.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"

using enginetest::EngineFiles;
using enginetest::RecorderWindow;

namespace {

const char kPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

std::string Definitions(const std::string& body, const std::string& rootAttributes = "version=\"3\" date=\"2026-11-30\"") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tessor_def " + rootAttributes + ">" + body + "</tessor_def>";
}

// A drive letter that this machine does not have.
std::string MissingDrive() {
    const DWORD drives = GetLogicalDrives();
    for (int letter = 25; letter >= 0; --letter)
        if (!(drives & (1u << letter))) return std::string(1, static_cast<char>('A' + letter));
    return "A";
}

struct Catalogue {
    const TraceCategory* Category(const wchar_t* name) const {
        for (const TraceCategory* c = first; c; c = c->next)
            if (!wcscmp(c->name, name)) return c;
        return nullptr;
    }
    const TraceApplication* Application(const wchar_t* category, const wchar_t* name) const {
        const TraceCategory* c = Category(category);
        for (const TraceApplication* a = c ? c->firstApplication : nullptr; a; a = a->next)
            if (!wcscmp(a->name, name)) return a;
        return nullptr;
    }
    const TraceEntity* Entity(const wchar_t* category, const wchar_t* application, const wchar_t* name) const {
        const TraceApplication* a = Application(category, application);
        for (const TraceEntity* e = a ? a->firstEntity : nullptr; e; e = e->next)
            if (!wcscmp(e->name, name)) return e;
        return nullptr;
    }
    // The entity's first item; null when the entity or its items are missing.
    const TraceItem* FirstItem(const wchar_t* category, const wchar_t* application, const wchar_t* name) const {
        const TraceEntity* e = Entity(category, application, name);
        return e ? e->firstItem : nullptr;
    }
    size_t Categories() const {
        size_t n = 0;
        for (const TraceCategory* c = first; c; c = c->next) ++n;
        return n;
    }
    const TraceCategory* first;
};

size_t ItemCount(const TraceEntity* entity) {
    size_t n = 0;
    for (const TraceItem* i = entity->firstItem; i; i = i->next) ++n;
    return n;
}

class CatalogueTest : public testing::Test {
protected:
    // Loads `xml` (packed into the common privacy.db) and returns lParam of 0x505.
    LPARAM Load(const std::string& xml) {
        EXPECT_TRUE(m_files.WriteDatabase(xml));
        return Reload();
    }
    LPARAM Reload() {
        m_window.Clear();
        EXPECT_TRUE(m_engine->LoadCatalogue(m_window.hwnd()));
        EXPECT_TRUE(m_window.WaitFor(WM_TRACE_LOAD_DONE));
        const enginetest::Recorded* done = m_window.Last(WM_TRACE_LOAD_DONE);
        if (!done) return -1;
        EXPECT_EQ(done->threadId, 0u) << "0x505 is posted";
        return done->lParam;
    }
    Catalogue catalogue() const { return Catalogue{m_engine->GetCatalogue()}; }

    EngineFiles m_files;
    RecorderWindow m_window;
    std::unique_ptr<CTraceEngine> m_engine = std::make_unique<CTraceEngine>(m_files.company(), m_files.app());
};

TEST_F(CatalogueTest, LoadsListsAndReportsInDocumentOrder) {
    ASSERT_NE(m_window.hwnd(), nullptr) << GetLastError();
    const std::string xml = Definitions(R"(
        <Category Name="Browsers" Help="Web traces" Image=")" + std::string(kPng) + R"(">
          <Application Name="Fox" Image=")" + kPng + R"(">
            <Entity Name="Cache" Help="Cached pages">
              <Item Type="Folder" Location="%localappdata%\Fox\Cache\" Action="All"/>
            </Entity>
            <Entity Name="History" Default="0">
              <Item Type="RegKey" Location="HKCU\Software\Fox\History" Action="Delete"/>
            </Entity>
          </Application>
        </Category>
        <Category Name="System">
          <Application Name="Explorer">
            <Entity Name="Run">
              <Item Type="RegValue" Location="HKCU\Software\Ex" ValueName="a" Action="All"/>
            </Entity>
          </Application>
        </Category>)");
    ASSERT_EQ(Load(xml), 1);
    EXPECT_EQ(m_engine->GetDatabaseVersion(), 3);
    EXPECT_EQ(m_engine->GetDatabaseDate(), L"2026-11-30");
    EXPECT_EQ(catalogue().Categories(), 2u);

    m_window.Clear();
    ASSERT_TRUE(m_engine->ListCatalogue(m_window.hwnd()));
    ASSERT_TRUE(m_window.WaitFor(WM_TRACE_LIST_DONE));
    const std::vector<enginetest::Recorded> nodes = m_window.Nodes();
    ASSERT_EQ(nodes.size(), 7u);
    const struct {
        int level;
        const wchar_t* name;
        uint8_t selected;
        uint8_t secondFlag;
        bool image;
    } expected[] = {{1, L"Browsers", 1, 0, true}, {2, L"Fox", 1, 1, true},    {3, L"Cache", 1, 0, false},
                    {3, L"History", 0, 0, false}, {1, L"System", 1, 0, false}, {2, L"Explorer", 1, 1, false},
                    {3, L"Run", 1, 0, false}};
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].level, expected[i].level) << i;
        EXPECT_EQ(nodes[i].name, expected[i].name) << i;
        EXPECT_EQ(nodes[i].selected, expected[i].selected) << i;
        EXPECT_EQ(nodes[i].secondFlag, expected[i].secondFlag) << i;
        EXPECT_EQ(nodes[i].hasImage, expected[i].image) << i;
        EXPECT_EQ(nodes[i].wParam, 0u);
        EXPECT_EQ(nodes[i].threadId, 1u) << "0x501 is sent";
    }
    EXPECT_EQ(nodes[0].help, L"Web traces");
    EXPECT_EQ(nodes[2].help, L"Cached pages");
    EXPECT_EQ(nodes[0].node, catalogue().Category(L"Browsers"));
    EXPECT_EQ(nodes[3].node, catalogue().Entity(L"Browsers", L"Fox", L"History"));
    EXPECT_EQ(m_window.messages().back().message, WM_TRACE_LIST_DONE);
    EXPECT_EQ(m_window.messages().back().wParam, 0u);
    EXPECT_EQ(m_window.messages().back().lParam, 0);
}

TEST_F(CatalogueTest, ImagesGoToTemporaryFilesThatDieWithTheCatalogue) {
    ASSERT_EQ(Load(Definitions(R"(<Category Name="C" Image=")" + std::string(kPng) + R"(">
        <Application Name="A" Image="bm90IGFuIGltYWdl"><Entity Name="E"><Item Type="RegKey" Location="HKCU\x\y" Action="All"/></Entity></Application>
        </Category>)")),
              1);
    const TraceCategory* category = catalogue().Category(L"C");
    ASSERT_NE(category, nullptr);
    ASSERT_NE(category->image, nullptr);
    const std::wstring file = category->imagePath;
    wchar_t name[MAX_PATH];
    wcscpy(name, file.c_str());
    EXPECT_EQ(std::wstring(PathFindFileNameW(name)).substr(0, 2), L"te");
    EXPECT_TRUE(testsupport::PathExists(file));
    // Bytes that are no picture leave the application without image or file.
    ASSERT_NE(category->firstApplication, nullptr);
    EXPECT_EQ(category->firstApplication->image, nullptr);
    EXPECT_STREQ(category->firstApplication->imagePath, L"");
    m_engine.reset();
    EXPECT_FALSE(testsupport::PathExists(file));
}

TEST_F(CatalogueTest, RetainedNodeRules) {
    const std::string drive = MissingDrive();
    ASSERT_EQ(Load(Definitions(R"(
        <Category Name="Nameless"><Application><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application>
          <Application Name=""><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application></Category>
        <Category Name="NoEntities"><Application Name="A"><Entity Name=""><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity><Entity Name="NoItems"/></Application></Category>
        <Category Name="Kept">
          <Application Name="A">
            <Entity Name="RemoveOnly"><Item Type="RegKey" Location="HKCU\a\b" Action="Remove"/></Entity>
            <Entity Name="OtherDrive"><Item Type="File" Location=")" + drive + R"(:\x.txt" Action="All"/></Entity>
            <Entity Name="UnknownType"><Item Type="Registry" Location="HKCU\a" Action="Delete"/></Entity>
            <Entity Name="BadItems">
              <Item Type="RegValue" Location="HKCU\a\b" Action="All"/>
              <Item Type="RegKey" Location="HKLM" Action="All"/>
              <Item Type="IniValue" Location="C:\a.ini" ValueName="Section]Key" Action="All"/>
              <Item Type="IniValue" Location="C:\a.ini" ValueName="[Section]Key" Action="All"/>
              <Item Type="File" Location="C:\x\*.tmp" Action="Delete"/>
            </Entity>
          </Application>
        </Category>)")),
              1);
    const Catalogue c = catalogue();
    EXPECT_EQ(c.Categories(), 1u);
    EXPECT_EQ(c.Category(L"Nameless"), nullptr);
    EXPECT_EQ(c.Category(L"NoEntities"), nullptr);
    const TraceApplication* a = c.Application(L"Kept", L"A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->entityCount, 3u);
    const TraceCategory* kept = c.Category(L"Kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->applicationCount, 1u);

    const TraceEntity* removeOnly = c.Entity(L"Kept", L"A", L"RemoveOnly");
    ASSERT_NE(removeOnly, nullptr);
    EXPECT_EQ(removeOnly->firstItem, nullptr);
    EXPECT_EQ(c.Entity(L"Kept", L"A", L"OtherDrive"), nullptr);

    const TraceEntity* unknown = c.Entity(L"Kept", L"A", L"UnknownType");
    ASSERT_NE(unknown, nullptr);
    ASSERT_NE(unknown->firstItem, nullptr);
    EXPECT_EQ(unknown->firstItem->type, kItemUnknown);
    EXPECT_EQ(unknown->firstItem->action, kActionDelete);

    const TraceEntity* bad = c.Entity(L"Kept", L"A", L"BadItems");
    ASSERT_NE(bad, nullptr);
    ASSERT_EQ(ItemCount(bad), 2u);
    EXPECT_EQ(bad->firstItem->type, kItemIniValue);
    EXPECT_STREQ(bad->firstItem->target, L"C:\\a.ini");
    EXPECT_STREQ(bad->firstItem->valueName, L"[Section]Key");
    EXPECT_EQ(bad->firstItem->next->type, kItemFile);
    EXPECT_EQ(bad->firstItem->next->action, kActionDelete);
}

TEST_F(CatalogueTest, AttributeDefaultsAndItemTargets) {
    testsupport::TempDir installed;
    ASSERT_EQ(Load(Definitions(R"(<Category Name="C">
        <Application Name="Here" InstallLocation=")" + enginetest::Utf8(installed.path()) + R"(">
          <Entity Name="no" Default="no"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity>
          <Entity Name="zero" Default="0"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity>
          <Entity Name="yes" Default="yes" Whitelist="true"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity>
          <Entity Name="one" Default="1" Whitelist="1"><Item Type="RegKey" Location="HKCR\.x" Action="All"/></Entity>
          <Entity Name="No" Default="No"><Item Type="RegValue" Location="HKLM\Software\V" ValueName="v" Action="All"/></Entity>
          <Entity Name="absent"><Item Type="Folder" Location="%Appdata%\" Action="All"/><Item Type="Folder" Location="%Appdata%\Foo\*.log" Action="All"/></Entity>
        </Application>
        <Application Name="Gone" InstallLocation="%programfiles%\NoSuchProduct" Default="n">
          <Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity>
        </Application>
        <Application Name="Plain"><Entity Name="E"><Item Type="RegKey" Location="HKXX\a" Action="All"/></Entity></Application>
        </Category>)")),
              1);
    const Catalogue c = catalogue();
    const struct {
        const wchar_t* name;
        uint8_t enabled;
        uint8_t whitelistable;
    } entities[] = {{L"no", 0, 0}, {L"zero", 0, 0}, {L"yes", 1, 0}, {L"one", 1, 1}, {L"No", 1, 0}, {L"absent", 1, 0}};
    for (const auto& e : entities) {
        const TraceEntity* entity = c.Entity(L"C", L"Here", e.name);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->enabled, e.enabled) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(entity->whitelistable, e.whitelistable) << testing::PrintToString(std::wstring(e.name));
        EXPECT_EQ(entity->hasResults, 1);
    }
    const TraceApplication* here = c.Application(L"C", L"Here");
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(here->installed, 1);
    const TraceApplication* gone = c.Application(L"C", L"Gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->installed, 0);
    EXPECT_EQ(gone->enabled, 0);
    const TraceApplication* plain = c.Application(L"C", L"Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->installed, 1);

    const TraceItem* key = c.FirstItem(L"C", L"Here", L"one");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->root, HKEY_CLASSES_ROOT);
    EXPECT_STREQ(key->target, L".x");
    const TraceItem* value = c.FirstItem(L"C", L"Here", L"No");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->root, HKEY_LOCAL_MACHINE);
    EXPECT_STREQ(value->target, L"Software\\V");
    EXPECT_STREQ(value->valueName, L"v");
    const TraceItem* unknownRoot = c.FirstItem(L"C", L"Plain", L"E");
    ASSERT_NE(unknownRoot, nullptr);
    EXPECT_EQ(unknownRoot->root, nullptr);
    EXPECT_EQ(unknownRoot->action, kActionAll);

    const TraceItem* whole = c.FirstItem(L"C", L"Here", L"absent");
    ASSERT_NE(whole, nullptr);
    std::wstring appdata = enginetest::ShellFolder(CSIDL_APPDATA);
    EXPECT_EQ(whole->target, appdata + L"\\");
    EXPECT_EQ(whole->restricted, 1);
    ASSERT_NE(whole->next, nullptr);
    EXPECT_EQ(whole->next->target, appdata + L"\\Foo\\*.log");
    EXPECT_EQ(whole->next->restricted, 0);
}

TEST_F(CatalogueTest, UnusableDatabasesLoadNothing) {
    const struct {
        const char* label;
        std::string bytes;
        bool pack;
    } cases[] = {
        {"other root",
         "<tessor_defs><Category Name='C'><Application Name='A'><Entity Name='E'>"
         "<Item Type='RegKey' Location='HKCU\\a\\b' Action='All'/></Entity></Application></Category></tessor_defs>",
         true},
        {"not xml", "this is no document", true},
        {"empty", "", false},
        {"not a container", "<tessor_def/>", false},
        {"no categories", Definitions(""), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.pack)
            ASSERT_TRUE(m_files.WriteDatabase(c.bytes));
        else
            ASSERT_TRUE(m_files.WriteDatabaseBytes(c.bytes));
        EXPECT_EQ(Reload(), 0);
        EXPECT_EQ(m_engine->GetCatalogue(), nullptr);
    }
}

TEST_F(CatalogueTest, ProgramFolderCopyServesWhenTheCommonOneIsMissing) {
    // The build packs definitions/privacy.xml beside the test programs.
    ASSERT_EQ(Reload(), 1);
    EXPECT_GT(m_engine->GetDatabaseVersion(), 0);
    EXPECT_GT(catalogue().Categories(), 1u);
}

TEST_F(CatalogueTest, ACommonCopyThatCannotBeOpenedIsPassedOver) {
    ASSERT_TRUE(m_files.WriteDatabase(Definitions(R"(<Category Name="Common"><Application Name="A"><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application></Category>)")));
    {
        UniqueFile locked(CreateFileW(m_files.DatabasePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(locked);
        ASSERT_EQ(Reload(), 1);
        EXPECT_EQ(catalogue().Category(L"Common"), nullptr);
    }
    ASSERT_EQ(Reload(), 1);
    EXPECT_NE(catalogue().Category(L"Common"), nullptr);
}

size_t TemporaryImageFiles() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((std::wstring(folder) + L"te*.tmp").c_str(), &data));
    size_t count = 0;
    if (find) do ++count; while (FindNextFileW(find.get(), &data));
    return count;
}

TEST_F(CatalogueTest, DroppedNodesLeaveNoImageFiles) {
    const size_t before = TemporaryImageFiles();
    ASSERT_EQ(Load(Definitions(R"(
        <Category Name="Dropped" Image=")" + std::string(kPng) + R"("><Application Name="A" Image=")" + kPng + R"("/></Category>
        <Category Name="Kept"><Application Name="Gone" Image=")" + kPng + R"("><Entity Name="E"/></Application>
          <Application Name="A" Image=")" + kPng + R"("><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application>
        </Category>)")),
              1);
    EXPECT_EQ(TemporaryImageFiles(), before + 1);
    m_engine->ResetItemStates();
    EXPECT_EQ(TemporaryImageFiles(), before);
}

TEST_F(CatalogueTest, ReloadReplacesTheCatalogueAndKeepsVersionOnFailure) {
    ASSERT_EQ(Load(Definitions(R"(<Category Name="One"><Application Name="A"><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application></Category>)")),
              1);
    ASSERT_EQ(Load(Definitions(R"(<Category Name="Two"><Application Name="A"><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application></Category>)",
                               "version='9' date='d2'")),
              1);
    EXPECT_EQ(catalogue().Categories(), 1u);
    EXPECT_NE(catalogue().Category(L"Two"), nullptr);
    EXPECT_EQ(m_engine->GetDatabaseVersion(), 9);
    ASSERT_EQ(Load("garbage"), 0);
    EXPECT_EQ(m_engine->GetDatabaseVersion(), 9);
    EXPECT_EQ(m_engine->GetDatabaseDate(), L"d2");
}

// The order of clearing the target window and delivering the final message
// decides whether the window may start the next job from its handler.
struct FollowUp {
    CTraceEngine* engine;
    UINT on;
    std::function<bool(CTraceEngine&, HWND)> start;
    int result = -1;
};

void StartFromHandler(RecorderWindow& window, const enginetest::Recorded& message, void* context) {
    auto* followUp = static_cast<FollowUp*>(context);
    if (message.message == followUp->on && followUp->result < 0)
        followUp->result = followUp->start(*followUp->engine, window.hwnd()) ? 1 : 0;
}

TEST_F(CatalogueTest, LoadAndListLetTheWindowStartTheNextJob) {
    ASSERT_TRUE(m_files.WriteDatabase(Definitions(R"(<Category Name="C"><Application Name="A"><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application></Category>)")));
    FollowUp afterLoad{m_engine.get(), WM_TRACE_LOAD_DONE,
                       [](CTraceEngine& e, HWND w) { return e.ListCatalogue(w); }};
    m_window.onMessage = StartFromHandler;
    m_window.context = &afterLoad;
    ASSERT_TRUE(m_engine->LoadCatalogue(m_window.hwnd()));
    ASSERT_TRUE(m_window.WaitFor(WM_TRACE_LIST_DONE));
    EXPECT_EQ(afterLoad.result, 1);
    EXPECT_EQ(m_window.Count(WM_TRACE_ADD_NODE), 3u);

    FollowUp afterList{m_engine.get(), WM_TRACE_LIST_DONE,
                       [](CTraceEngine& e, HWND w) { return e.LoadCatalogue(w); }};
    m_window.Clear();
    m_window.context = &afterList;
    ASSERT_TRUE(m_engine->ListCatalogue(m_window.hwnd()));
    ASSERT_TRUE(m_window.WaitFor(WM_TRACE_LOAD_DONE));
    EXPECT_EQ(afterList.result, 1);
    m_window.onMessage = nullptr;
}

TEST_F(CatalogueTest, StartRequestsWhileAWorkerRunsAreIgnored) {
    ASSERT_EQ(Load(Definitions(R"(<Category Name="C"><Application Name="A"><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application></Category>)")),
              1);
    m_window.Clear();
    // The listing waits in its first SendMessage until this thread pumps.
    ASSERT_TRUE(m_engine->ListCatalogue(m_window.hwnd()));
    EXPECT_TRUE(m_engine->IsWorkerRunning());
    EXPECT_FALSE(m_engine->LoadCatalogue(m_window.hwnd()));
    EXPECT_FALSE(m_engine->ListCatalogue(m_window.hwnd()));
    EXPECT_FALSE(m_engine->ResetItemStates());
    ASSERT_TRUE(m_window.WaitFor(WM_TRACE_LIST_DONE));
    m_window.Pump(200);
    EXPECT_EQ(m_window.Count(WM_TRACE_LOAD_DONE), 0u);
    EXPECT_EQ(m_window.Count(WM_TRACE_LIST_DONE), 1u);
    EXPECT_FALSE(m_engine->IsWorkerRunning());
    EXPECT_FALSE(m_engine->LoadCatalogue(nullptr));
}

// Nodes travel in groups; a cancel from the handler of the first group ends
// the listing before the next one.
TEST_F(CatalogueTest, CancelStopsTheListing) {
    std::string entities;
    for (size_t i = 0; i < 2 * CNodeBatcher::kCapacity; ++i)
        entities += "<Entity Name=\"E" + std::to_string(i) +
                    "\"><Item Type=\"RegKey\" Location=\"HKCU\\a\\b\" Action=\"All\"/></Entity>";
    ASSERT_EQ(Load(Definitions("<Category Name=\"C\"><Application Name=\"A\">" + entities + "</Application></Category>")),
              1);
    m_window.Clear();
    m_window.onMessage = [](RecorderWindow&, const enginetest::Recorded& message, void* context) {
        if (message.message == WM_TRACE_ADD_NODE) static_cast<CTraceEngine*>(context)->Cancel();
    };
    m_window.context = m_engine.get();
    ASSERT_TRUE(m_engine->ListCatalogue(m_window.hwnd()));
    ASSERT_TRUE(m_window.WaitFor(WM_TRACE_LIST_DONE));
    m_window.onMessage = nullptr;
    EXPECT_EQ(m_window.Batches(), 1u);
    EXPECT_EQ(m_window.Count(WM_TRACE_ADD_NODE), CNodeBatcher::kCapacity);
}

// A job of another kind, through the same machinery: its final message is
// sent while the target window is still set.
class JobEngine : public CTraceEngine {
public:
    using CTraceEngine::CTraceEngine;
    bool StartFinishingJob(HWND window) {
        return StartWorker(window, JobKind::Scan, FinalDelivery::SendBeforeClearing, FinalMessage{WM_TRACE_SCAN_DONE, 5, 0},
                           [this](FinalMessage& final) {
                               SendToTarget(WM_TRACE_SCAN_PROGRESS, 0, 50);
                               final.lParam = IsCancelRequested() ? 1 : 0;
                           });
    }
    bool StartThrowingJob(HWND window) {
        return StartWorker(window, JobKind::Clean, FinalDelivery::SendBeforeClearing, FinalMessage{WM_TRACE_CLEAN_DONE, 0, 0},
                           [](FinalMessage&) { throw std::bad_alloc(); });
    }
};

TEST(WorkerMachinery, SendBeforeClearingIgnoresJobsStartedByTheFinalHandler) {
    EngineFiles files;
    RecorderWindow window;
    JobEngine engine(files.company(), files.app());
    FollowUp followUp{&engine, WM_TRACE_SCAN_DONE, [](CTraceEngine& e, HWND w) { return e.ListCatalogue(w); }};
    window.onMessage = StartFromHandler;
    window.context = &followUp;
    ASSERT_TRUE(engine.StartFinishingJob(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_SCAN_DONE));
    EXPECT_EQ(followUp.result, 0);
    ASSERT_EQ(window.messages().size(), 2u);
    EXPECT_EQ(window.messages()[0].message, WM_TRACE_SCAN_PROGRESS);
    EXPECT_EQ(window.messages()[1].wParam, 5u);
    window.Pump(100);
    EXPECT_FALSE(engine.IsWorkerRunning());

    // A job that fails with an exception still ends with its final message.
    window.onMessage = nullptr;
    ASSERT_TRUE(engine.StartThrowingJob(window.hwnd()));
    EXPECT_TRUE(window.WaitFor(WM_TRACE_CLEAN_DONE));
}

TEST(WorkerMachinery, DestroyingTheEngineWaitsForAWorkerBlockedOnTheWindow) {
    EngineFiles files;
    RecorderWindow window;
    auto engine = std::make_unique<JobEngine>(files.company(), files.app());
    ASSERT_TRUE(engine->StartFinishingJob(window.hwnd()));
    Sleep(50);  // the worker now waits in SendMessage for this thread
    engine.reset();
    EXPECT_EQ(window.Count(WM_TRACE_SCAN_DONE), 1u);
}

}  // namespace
