// The definitions the build packs into privacy.db: they must load, use only
// known item types and actions, and never name a whole protected folder.
#include <gtest/gtest.h>

#include <set>

#include "EngineTestSupport.h"
#include "engine/CatalogueImages.h"
#include "engine/CatalogueReader.h"
#include "engine/TraceEngine.h"

namespace {

TEST(ShippedDefinitions, UseKnownTypesAndActionsAndLoadWhole) {
    std::string container, xml;
    ASSERT_TRUE(enginetest::ReadShippedDefinitions(container, xml));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer(xml.data(), xml.size()));
    const pugi::xml_node root = document.child(L"tessor_def");
    ASSERT_TRUE(root);
    size_t items = 0;
    for (pugi::xpath_node node : root.select_nodes(L"Category/Application/Entity/Item")) {
        const pugi::xml_node item = node.node();
        EXPECT_NE(ParseItemType(item.attribute(L"Type").value()), kItemUnknown) << item.attribute(L"Type").value();
        EXPECT_NE(ParseAction(item.attribute(L"Action").value()), kActionInvalid);
        ++items;
    }
    ASSERT_GT(items, 0u);

    enginetest::EngineFiles files;
    enginetest::RecorderWindow window;
    CTraceEngine engine(files.company(), files.app());
    ASSERT_TRUE(engine.LoadCatalogue(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_LOAD_DONE));
    ASSERT_EQ(window.Last(WM_TRACE_LOAD_DONE)->lParam, 1);
    // Text left between delimiters may only name a database variable that
    // found no value here (an INI file or registry value this machine lacks),
    // or the recycle bin; anything else is a misspelt variable.
    std::set<std::wstring> unresolvable = {L"%recyclebin%"};
    for (pugi::xpath_node node : root.select_nodes(L"LocationVariables/LocationVariable")) {
        std::wstring name = node.node().attribute(L"Name").value();
        unresolvable.insert(name[0] == L'%' ? name : L"%" + name + L"%");
    }
    auto unknownVariable = [&](const std::wstring& target) -> std::wstring {
        for (size_t start = target.find(L'%'); start != std::wstring::npos;) {
            const size_t end = target.find(L'%', start + 1);
            if (end == std::wstring::npos) return target.substr(start);
            const std::wstring name = target.substr(start, end - start + 1);
            if (!unresolvable.count(name)) return name;
            start = target.find(L'%', end + 1);
        }
        return std::wstring();
    };
    size_t loaded = 0;
    for (const TraceCategory* c = engine.GetCatalogue(); c; c = c->next)
        for (const TraceApplication* a = c->firstApplication; a; a = a->next)
            for (const TraceEntity* e = a->firstEntity; e; e = e->next)
                for (const TraceItem* i = e->firstItem; i; i = i->next) {
                    EXPECT_EQ(i->restricted, 0) << i->target;
                    EXPECT_EQ(unknownVariable(i->target), L"") << testing::PrintToString(std::wstring(i->target));
                    ++loaded;
                }
    EXPECT_EQ(loaded, items);
}

TEST(CatalogueReading, CancelStopsAfterTheCategoriesReadSoFar) {
    const char xml[] = R"(<tessor_def>
        <Category Name="1"><Application Name="A"><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application></Category>
        <Category Name="2"><Application Name="A"><Entity Name="E"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity></Application></Category>
        </tessor_def>)";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer(xml, sizeof xml - 1));
    CatalogueArena arena;
    DelimitingTextStateMachine variables;
    std::vector<std::wstring> restricted;
    std::atomic<uint8_t> cancel{0};
    CEngineLock lock;
    CatalogueReader reader(arena, variables, restricted, cancel, lock);
    std::vector<TraceCategory*> appended;
    reader.ReadCategories(document.child(L"tessor_def"), [&](TraceCategory* category) {
        appended.push_back(category);
        cancel = 1;
    });
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_STREQ(appended[0]->name, L"1");
    DestroyCategory(appended[0]);
}

TEST(CatalogueReading, Base64StopsAtPaddingOrAnyOtherCharacter) {
    const struct {
        const wchar_t* text;
        const char* bytes;
    } cases[] = {{L"", ""},           {L"TWFu", "Man"},       {L"TWE=", "Ma"},         {L"TQ==", "M"},
                 {L"TWFuTWFu", "ManMan"}, {L"TWFu\nTWFu", "Man"}, {L"TW=Fu", "M"},        {L"+/+/", "\xfb\xff\xbf"},
                 {L"TWFu!", "Man"}};
    for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << testing::PrintToString(std::wstring(c.text));
}

}  // namespace
