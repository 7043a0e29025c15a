// The user's own definitions: files in the Definitions folder join the
// catalogue at every load when they pass the build's checks; a file with any
// fault is left out whole and named with its line, and never keeps the
// shipped definitions from loading.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "EngineTestSupport.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"

using enginetest::EngineFiles;
using enginetest::RecorderWindow;
using enginetest::Utf8;
using namespace testsupport;

namespace {

std::string Entity(const std::string& name, const std::string& location) {
    return "<Entity Name=\"" + name + "\" Help=\"Removes it.\"><Item Type=\"Folder\" Location=\"" + location +
           "\" Action=\"All\" /></Entity>";
}

class UserDefinitionsTest : public testing::Test {
protected:
    void SetUp() override {
        // The temporary folder as the definitions name it: "%temp%\<name>\".
        relative = "%temp%\\" + Utf8(dir.path().substr(dir.path().rfind(L'\\') + 1)) + "\\";
        for (const wchar_t* name : {L"shipped", L"mine"}) ASSERT_TRUE(CreateDirectoryW((dir / name).c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(dir / L"shipped\\a.tmp", "a"));
        ASSERT_TRUE(WriteFileBytes(dir / L"mine\\tool.log", "b"));
        ASSERT_TRUE(files.WriteDatabase("<tessor_def><Category Name=\"Browsers\" Help=\"b\"><Application Name=\"Shipped App\">" +
                                        Entity("Cache", relative + "shipped\\") + "</Application></Category></tessor_def>"));
        folder = engine.GetUserDefinitionsFolder();
        ASSERT_FALSE(folder.empty());
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }
    void TearDown() override { RemoveTree(folder); }

    void WriteUserFile(const wchar_t* name, const std::string& text) { ASSERT_TRUE(WriteFileBytes(folder + name, text)); }
    void Load() { enginetest::LoadCatalogueOk(engine, window); }
    void Run(bool started, UINT final) { enginetest::RunJob(engine, window, started, final); }
    // "category/application/entity" of every entity, with "*" after user ones.
    std::vector<std::string> Entities() const {
        std::vector<std::string> names;
        for (const TraceCategory* c = engine.GetCatalogue(); c; c = c->next)
            for (const TraceApplication* a = c->firstApplication; a; a = a->next)
                for (const TraceEntity* e = a->firstEntity; e; e = e->next)
                    names.push_back(Utf8(c->name) + "/" + Utf8(a->name) + "/" + Utf8(e->name) + (e->userDefined ? "*" : ""));
        return names;
    }

    TempDir dir;
    std::string relative;
    std::wstring folder;
    EngineFiles files;
    CTraceEngine engine{files.company(), files.app()};
    RecorderWindow window;
};

TEST_F(UserDefinitionsTest, SoundFilesJoinTheCatalogueAndFaultyOnesAreLeftOutWhole) {
    WriteUserFile(L"good.xml",
                  "<tessor_def>\n<Category Name=\"Browsers\" Help=\"b\"><Application Name=\"Shipped App\">" +
                      Entity("Extra", relative + "shipped\\*.tmp") + "</Application></Category>\n"
                      "<Category Name=\"Mine\" Help=\"m\"><Application Name=\"My Tool\">" +
                      Entity("Logs", relative + "mine\\") + "</Application></Category>\n</tessor_def>\n");
    WriteUserFile(L"damaged.xml", "<tessor_def>\n<Category Name=\"X\">\n<Application>\n</tessor_def>\n");
    WriteUserFile(L"restricted.xml", "<tessor_def>\n<Category Name=\"Y\" Help=\"y\"><Application Name=\"Z\">\n" +
                                         Entity("Profile", "%userprofile%\\") + "\n</Application></Category></tessor_def>\n");
    WriteUserFile(L"repeat.xml", "<tessor_def>\n<Category Name=\"Browsers\" Help=\"b\"><Application Name=\"Shipped App\">\n" +
                                     Entity("Cache", relative + "mine\\") + "\n</Application></Category></tessor_def>\n");
    Load();
    EXPECT_EQ(Entities(), (std::vector<std::string>{"Browsers/Shipped App/Cache", "Browsers/Shipped App/Extra*",
                                                   "Mine/My Tool/Logs*"}));

    std::map<std::string, std::vector<int>> lines;
    std::map<std::string, std::string> messages;
    for (const auto& problem : engine.GetUserDefinitionsProblems()) {
        lines[Utf8(problem.file)].push_back(problem.line);
        messages[Utf8(problem.file)] += Utf8(problem.message) + "\n";
    }
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines["damaged.xml"], std::vector<int>{4}) << messages["damaged.xml"];
    EXPECT_EQ(lines["restricted.xml"], std::vector<int>{3}) << messages["restricted.xml"];
    EXPECT_NE(messages["restricted.xml"].find("protected folder"), std::string::npos) << messages["restricted.xml"];
    EXPECT_EQ(lines["repeat.xml"], std::vector<int>{3});
    EXPECT_NE(messages["repeat.xml"].find("already defined"), std::string::npos) << messages["repeat.xml"];

    // The user's traces are scanned and cleaned like the shipped ones.
    Run(engine.StartScan(window.hwnd()), WM_TRACE_SCAN_DONE);
    Run(engine.StartClean(window.hwnd(), 1), WM_TRACE_CLEAN_DONE);
    EXPECT_FALSE(PathExists(dir / L"mine\\tool.log"));
    EXPECT_FALSE(PathExists(dir / L"shipped\\a.tmp"));
}

// The item states keep the user's entities too, across loads.
TEST_F(UserDefinitionsTest, TheUsersEntitiesKeepTheirStates) {
    WriteUserFile(L"mine.xml", "<tessor_def><Category Name=\"Mine\" Help=\"m\"><Application Name=\"My Tool\">" +
                                   Entity("Logs", relative + "mine\\") + "</Application></Category></tessor_def>");
    Load();
    const TraceCategory* mine = engine.GetCatalogue()->next;
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(mine->userDefined);
    ASSERT_TRUE(engine.SetSelection(mine->firstApplication->firstEntity, 0, true));
    ASSERT_TRUE(engine.SaveItemStates());
    Load();
    mine = engine.GetCatalogue()->next;
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->firstApplication->firstEntity->enabled, 0);
    EXPECT_TRUE(engine.GetUserDefinitionsProblems().empty());
}

}  // namespace
