// Damaged definitions and item-state documents fed through the real engine:
// every load must end with its message, report 0 or 1, and leave a
// catalogue whose nodes are whole. Fixed seeds, so a failure repeats.
#include <gtest/gtest.h>

#include <random>

#include "EngineTestSupport.h"
#include "engine/TraceEngine.h"

using enginetest::EngineFiles;
using enginetest::RecorderWindow;

namespace {

const char kPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

std::string SeedDefinitions() {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<tessor_def version="12" date="2026-12-01">
  <LocationVariables>
    <LocationVariable Name="Fox" Type="SYS" Location="%Appdata%\Fox"/>
    <LocationVariable Name="Reg" Type="REG" Location="HKCU\Software\Fox" ValueName="Path"/>
    <LocationVariable Name="Ini" Type="INI" Location="%windir%\win.ini" Section="s" ValueName="k"/>
  </LocationVariables>
  <Category Name="Browsers" Help="Web" Image=")") +
           kPng + R"(">
    <Application Name="Fox 3.5" Image=")" + kPng + R"(" InstallLocation="%fox%" Default="1">
      <Entity Name="Cache" Help="Pages" Whitelist="1">
        <Item Type="Folder" Location="%fox%\Cache\" Action="All"/>
        <Item Type="File" Location="%temp%\fox*.tmp" Action="Delete"/>
      </Entity>
      <Entity Name="History" Default="0">
        <Item Type="RegKey" Location="HKCU\Software\Fox\History" Action="Delete"/>
        <Item Type="RegValue" Location="HKLM\Software\Fox" ValueName="Last" Action="All"/>
        <Item Type="IniValue" Location="%reg%\fox.ini" ValueName="[Recent]File1" Action="All"/>
      </Entity>
    </Application>
  </Category>
  <Category Name="System">
    <Application Name="Explorer">
      <Entity Name="Run"><Item Type="File" Location="C:\x.txt" Action="All"/></Entity>
    </Application>
  </Category>
</tessor_def>)";
}

const char kSeedStates[] = R"(<scan_item_states>
	<scan_item category="Browsers" enabled="true"/>
	<scan_item category="Browsers" application="Fox" enabled="false"/>
	<scan_item category="Browsers" application="Fox" item="History" enabled="yes"/>
	<scan_item category="System" application="Explorer" item="Run" enabled="0"/>
	<whitelist_item>C:\kept.txt</whitelist_item>
	<whitelist_item><![CDATA[ spaced ]]></whitelist_item>
</scan_item_states>)";

// Pieces that damaged or hostile documents are made of.
std::vector<std::string> Tokens() {
    return {"%",
            "%%",
            "%a%",
            "%Appdata%",
            "%fox%",
            "Name=\"a%b\" ",
            "Name=\"%x%y\" ",
            "<LocationVariable Name=\"%a%b%\" Type=\"SYS\" Location=\"v\"/>",
            "<LocationVariable Name=\"x\" Type=\"SYS\" Location=\"%x%%x%%x%\"/>",
            "<Item Type=\"Folder\" Location=\"",
            "<Item Type=\"RegValue\" Location=\"HKCU\\\" ValueName=\"\" Action=\"All\"/>",
            "<Entity Name=\"E\"><Item Type=\"File\" Location=\"%a%\\*.*\" Action=\"All\"/></Entity>",
            "<Application Name=\"A\"><Entity Name=\"E\"><Item/></Entity></Application>",
            "<Category Name=\"C\">",
            "</Category>",
            "</Application>",
            "<",
            ">",
            "/>",
            "\"",
            "'",
            "&amp;",
            "&#x0;",
            "&#xD800;",
            "<![CDATA[",
            "]]>",
            "<!--",
            "-->",
            "\xEF\xBB\xBF",
            "\xFF\xFE",
            "\xC3",
            "\\\\?\\",
            "\\\\server\\share\\",
            "HKLM\\",
            "H\\\\\\\\",
            "C:\\",
            "Q:\\",
            "Default=\"n\" ",
            "Whitelist=\"1\" ",
            "Image=\"" + std::string(kPng) + "\" ",
            "Image=\"////\" ",
            "version=\"99999999999999999999\" ",
            std::string(3000, 'A'),
            std::string(600, '%'),
            std::string(300, '\\')};
}

// Damages a document with one to four random edits.
std::string Mutate(std::string text, std::mt19937& random, const std::vector<std::string>& tokens) {
    auto pick = [&random](size_t limit) {
        return limit ? std::uniform_int_distribution<size_t>(0, limit - 1)(random) : size_t{0};
    };
    const size_t edits = 1 + pick(4);
    for (size_t e = 0; e < edits; ++e) {
        const size_t at = pick(text.size() + 1);
        switch (pick(5)) {
        case 0:
            if (at < text.size()) text[at] = static_cast<char>(pick(256));
            break;
        case 1: text.erase(at, 1 + pick(64)); break;
        case 2: {
            const size_t from = pick(text.size() + 1);
            text.insert(at, text.substr(from, 1 + pick(200)));
            break;
        }
        case 3: text.insert(at, tokens[pick(tokens.size())]); break;
        default: text.resize(at); break;
        }
    }
    return text;
}

// Every node reachable, every string present, every count matching its list.
void ExpectWholeCatalogue(const TraceCategory* catalogue) {
    for (const TraceCategory* c = catalogue; c; c = c->next) {
        ASSERT_TRUE(c->name && c->help && c->imagePath);
        uint32_t applications = 0;
        for (const TraceApplication* a = c->firstApplication; a; a = a->next, ++applications) {
            ASSERT_TRUE(a->name && *a->name && a->imagePath);
            uint32_t entities = 0;
            for (const TraceEntity* e = a->firstEntity; e; e = e->next, ++entities) {
                ASSERT_TRUE(e->name && *e->name && e->help);
                for (const TraceItem* i = e->firstItem; i; i = i->next) {
                    ASSERT_TRUE(i->target && i->valueName);
                    EXPECT_TRUE(i->action == kActionDelete || i->action == kActionAll);
                }
            }
            EXPECT_EQ(entities, a->entityCount);
        }
        EXPECT_GT(applications, 0u);
        EXPECT_EQ(applications, c->applicationCount);
    }
}

class HostileInput : public testing::Test {
protected:
    // Runs one load and returns its lParam, or -1 when no result came.
    LPARAM Load() {
        m_window.Clear();
        if (!m_engine->LoadCatalogue(m_window.hwnd()) || !m_window.WaitFor(WM_TRACE_LOAD_DONE)) return -1;
        return m_window.Last(WM_TRACE_LOAD_DONE)->lParam;
    }

    EngineFiles m_files;
    RecorderWindow m_window;
    std::unique_ptr<CTraceEngine> m_engine = std::make_unique<CTraceEngine>(m_files.company(), m_files.app());
};

TEST_F(HostileInput, DamagedDefinitionsLoadWholeNodesOrNothing) {
    const std::string seed = SeedDefinitions();
    ASSERT_TRUE(m_files.WriteDatabase(seed));
    ASSERT_EQ(Load(), 1);
    const std::vector<std::string> tokens = Tokens();
    std::mt19937 random(20261212);
    for (int round = 0; round < 300; ++round) {
        const std::string xml = Mutate(seed, random, tokens);
        ASSERT_TRUE(m_files.WriteDatabase(xml));
        const LPARAM loaded = Load();
        ASSERT_TRUE(loaded == 0 || loaded == 1) << "round " << round << ":\n" << xml;
        EXPECT_EQ(loaded == 1, m_engine->GetCatalogue() != nullptr) << "round " << round;
        ExpectWholeCatalogue(m_engine->GetCatalogue());
        // The listing reports every category, application and entity once.
        size_t nodes = 0;
        for (const TraceCategory* c = m_engine->GetCatalogue(); c; c = c->next, ++nodes)
            for (const TraceApplication* a = c->firstApplication; a; a = a->next, ++nodes)
                for (const TraceEntity* e = a->firstEntity; e; e = e->next) ++nodes;
        m_window.Clear();
        ASSERT_TRUE(m_engine->ListCatalogue(m_window.hwnd()));
        ASSERT_TRUE(m_window.WaitFor(WM_TRACE_LIST_DONE));
        EXPECT_EQ(m_window.Nodes().size(), nodes) << "round " << round;
        if (HasFatalFailure() || HasNonfatalFailure()) FAIL() << "round " << round << ":\n" << xml;
    }
}

TEST_F(HostileInput, DamagedItemStatesApplyWhatTheyCan) {
    ASSERT_TRUE(m_files.WriteDatabase(SeedDefinitions()));
    const std::vector<std::string> tokens = Tokens();
    std::mt19937 random(1206);
    for (int round = 0; round < 60; ++round) {
        const std::string xml = Mutate(kSeedStates, random, tokens);
        // A reload saves the states of the catalogue it replaces: drop it first.
        ASSERT_TRUE(m_engine->ResetItemStates());
        ASSERT_TRUE(m_files.WriteItemStates(xml));
        ASSERT_EQ(Load(), 1) << "round " << round << ":\n" << xml;
        ExpectWholeCatalogue(m_engine->GetCatalogue());
        // What was read is written back and reads the same way.
        const std::vector<std::wstring> whitelist = m_engine->GetWhitelist();
        ASSERT_TRUE(m_engine->SaveItemStates()) << "round " << round;
        ASSERT_EQ(Load(), 1);
        EXPECT_EQ(m_engine->GetWhitelist(), whitelist) << "round " << round << ":\n" << xml;
        if (HasFatalFailure() || HasNonfatalFailure()) FAIL() << "round " << round << ":\n" << xml;
    }
}

TEST_F(HostileInput, DeeplyNestedAndOversizedDocumentsEndCleanly) {
    const std::string deep(200000, '<');
    std::string nested = "<tessor_def>";
    for (int i = 0; i < 100000; ++i) nested += "<Category Name=\"c\">";
    const struct {
        const char* label;
        std::string xml;
    } cases[] = {
        {"nested categories", nested},
        {"unclosed brackets", "<tessor_def>" + deep},
        {"huge attribute", "<tessor_def><Category Name=\"" + std::string(4 << 20, 'n') + "\"/></tessor_def>"},
        {"many variables", [] {
             std::string xml = "<tessor_def><LocationVariables>";
             for (int i = 0; i < 5000; ++i)
                 xml += "<LocationVariable Name=\"v" + std::to_string(i) + "\" Type=\"SYS\" Location=\"%v" +
                        std::to_string(i > 0 ? i - 1 : 0) + "%%v" + std::to_string(i > 0 ? i - 1 : 0) + "%\"/>";
             return xml + "</LocationVariables></tessor_def>";
         }()},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_files.WriteDatabase(c.xml)) << c.label;
        EXPECT_EQ(Load(), 0) << c.label;
    }
}

}  // namespace
