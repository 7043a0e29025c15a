#include <gtest/gtest.h>
#include <zlib.h>

#include <iterator>
#include <random>

#include "EngineTestSupport.h"
#include "engine/LegacyItemStates.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"

using enginetest::EngineFiles;
using enginetest::RecorderWindow;

namespace {

// Two applications whose names both contain "Fox", so that matching by
// substring and falling through to the next application show.
const char kDefinitions[] = R"(<tessor_def version="1" date="d">
  <Category Name="Web">
    <Application Name="Fox Portable">
      <Entity Name="Cache" Whitelist="1"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity>
    </Application>
    <Application Name="Fox 3.5">
      <Entity Name="Cache"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity>
      <Entity Name="Cookies" Default="no"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity>
    </Application>
  </Category>
  <Category Name="System">
    <Application Name="Explorer">
      <Entity Name="Run"><Item Type="RegKey" Location="HKCU\a\b" Action="All"/></Entity>
    </Application>
  </Category>
</tessor_def>)";

// A ZIP archive with deflated entries, as the older versions wrote it.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto put16 = [](std::string& s, uint16_t v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8); };
    auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, static_cast<uint16_t>(v >> 16)); };
    std::string archive;
    std::string directory;
    for (const auto& [name, content] : entries) {
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string packed(deflateBound(&stream, content.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        stream.avail_in = static_cast<uInt>(content.size());
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = static_cast<uInt>(packed.size());
        deflate(&stream, Z_FINISH);
        packed.resize(stream.total_out);
        deflateEnd(&stream);
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size());
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        auto common = [&](std::string& s) {
            put16(s, 20), put16(s, 0), put16(s, 8), put16(s, 0), put16(s, 0x21);
            put32(s, crc), put32(s, static_cast<uint32_t>(packed.size())), put32(s, static_cast<uint32_t>(content.size()));
            put16(s, static_cast<uint16_t>(name.size())), put16(s, 0);
        };
        put32(archive, 0x04034b50);
        common(archive);
        archive += name + packed;
        put32(directory, 0x02014b50);
        put16(directory, 20);
        common(directory);
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, offset);
        directory += name;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0), put16(archive, 0);
    put16(archive, static_cast<uint16_t>(entries.size())), put16(archive, static_cast<uint16_t>(entries.size()));
    put32(archive, static_cast<uint32_t>(directory.size())), put32(archive, directoryOffset), put16(archive, 0);
    return archive;
}

std::string Masked(std::string bytes) {
    for (char& c : bytes) c = static_cast<char>(c ^ 0xA7);
    return bytes;
}

class ItemStatesTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_files.WriteDatabase(kDefinitions)); }

    void Load() {
        m_window.Clear();
        ASSERT_TRUE(m_engine->LoadCatalogue(m_window.hwnd()));
        ASSERT_TRUE(m_window.WaitFor(WM_TRACE_LOAD_DONE));
        ASSERT_EQ(m_window.Last(WM_TRACE_LOAD_DONE)->lParam, 1);
    }
    TraceCategory* Category(const wchar_t* name) {
        for (const TraceCategory* c = m_engine->GetCatalogue(); c; c = c->next)
            if (!wcscmp(c->name, name)) return const_cast<TraceCategory*>(c);
        return nullptr;
    }
    TraceApplication* Application(const wchar_t* name) {
        TraceCategory* web = Category(L"Web");
        for (TraceApplication* a = web ? web->firstApplication : nullptr; a; a = a->next)
            if (!wcscmp(a->name, name)) return a;
        return nullptr;
    }
    TraceEntity* Entity(const wchar_t* application, const wchar_t* name) {
        TraceApplication* a = Application(application);
        for (TraceEntity* e = a ? a->firstEntity : nullptr; e; e = e->next)
            if (!wcscmp(e->name, name)) return e;
        return nullptr;
    }
    // The enabled bytes of every node, in catalogue order.
    std::string States() {
        std::string states;
        for (const TraceCategory* c = m_engine->GetCatalogue(); c; c = c->next) {
            states += c->enabled ? '1' : '0';
            for (const TraceApplication* a = c->firstApplication; a; a = a->next) {
                states += a->enabled ? '1' : '0';
                for (const TraceEntity* e = a->firstEntity; e; e = e->next) states += e->enabled ? '1' : '0';
            }
            states += '|';
        }
        return states;
    }

    EngineFiles m_files;
    RecorderWindow m_window;
    std::unique_ptr<CTraceEngine> m_engine = std::make_unique<CTraceEngine>(m_files.company(), m_files.app());
};

TEST_F(ItemStatesTest, SaveWritesEveryNodeInOrderWithTabsAndNoDeclaration) {
    ASSERT_TRUE(m_files.WriteItemStates(
        "<scan_item_states><whitelist_item>a&amp;b</whitelist_item><whitelist_item><![CDATA[ x ]]></whitelist_item>"
        "<whitelist_item/><whitelist_item>  </whitelist_item></scan_item_states>"));
    Load();
    ASSERT_TRUE(m_engine->SaveItemStates());
    EXPECT_EQ(m_files.ReadItemStates(),
              "<scan_item_states>\n"
              "\t<scan_item category=\"Web\" enabled=\"true\" />\n"
              "\t<scan_item category=\"Web\" application=\"Fox Portable\" enabled=\"true\" />\n"
              "\t<scan_item category=\"Web\" application=\"Fox Portable\" item=\"Cache\" enabled=\"true\" />\n"
              "\t<scan_item category=\"Web\" application=\"Fox 3.5\" enabled=\"true\" />\n"
              "\t<scan_item category=\"Web\" application=\"Fox 3.5\" item=\"Cache\" enabled=\"true\" />\n"
              "\t<scan_item category=\"Web\" application=\"Fox 3.5\" item=\"Cookies\" enabled=\"false\" />\n"
              "\t<scan_item category=\"System\" enabled=\"true\" />\n"
              "\t<scan_item category=\"System\" application=\"Explorer\" enabled=\"true\" />\n"
              "\t<scan_item category=\"System\" application=\"Explorer\" item=\"Run\" enabled=\"true\" />\n"
              "\t<whitelist_item>a&amp;b</whitelist_item>\n"
              "\t<whitelist_item> x </whitelist_item>\n"
              "\t<whitelist_item />\n"
              "\t<whitelist_item>  </whitelist_item>\n"
              "</scan_item_states>\n");
    const std::vector<std::wstring> expected = {L"a&b", L" x ", L"", L"  "};
    EXPECT_EQ(m_engine->GetWhitelist(), expected);
}

struct EntryCase {
    const char* label;
    const char* entries;
    const char* states;  // category, applications and their entities, per category
};

TEST_F(ItemStatesTest, EntriesMatchTheCatalogue) {
    // States: Web, Fox Portable, Cache, Fox 3.5, Cache, Cookies | System, Explorer, Run.
    const EntryCase cases[] = {
        {"no entries", "", "111110|111|"},
        {"category", R"(<scan_item category="System" enabled="false"/>)", "111110|011|"},
        {"category name is exact", R"(<scan_item category="system" enabled="false"/>)", "111110|111|"},
        {"application by substring, first match", R"(<scan_item category="Web" application="Fox" enabled="0"/>)",
         "101110|111|"},
        {"entity falls through to the next application",
         R"(<scan_item category="Web" application="Fox" item="Cookies" enabled="yes"/>)", "111111|111|"},
        {"entity of the first match", R"(<scan_item category="Web" application="Fox" item="Cache" enabled="no"/>)",
         "110110|111|"},
        {"enabled spellings",
         R"(<scan_item category="Web" application="3.5" item="Cookies" enabled="True"/>
            <scan_item category="System" application="Explorer" enabled="on"/>
            <scan_item category="System" application="Explorer" item="Run"/>)",
         "111111|100|"},
        {"empty category is skipped", R"(<scan_item category="" application="Explorer" enabled="0"/>)",
         "111110|111|"},
        {"no match", R"(<scan_item category="Web" application="Bear" enabled="0"/>)", "111110|111|"},
        {"last entry wins", R"(<scan_item category="System" enabled="0"/><scan_item category="System" enabled="1"/>)",
         "111110|111|"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A reload would first save the current states over the file.
        ASSERT_TRUE(m_engine->ResetItemStates());
        ASSERT_TRUE(m_files.WriteItemStates(std::string("<scan_item_states>") + c.entries + "</scan_item_states>"));
        Load();
        EXPECT_EQ(States(), c.states);
    }
}

TEST_F(ItemStatesTest, ReloadKeepsStatesAndWhitelistResetRestoresDefaults) {
    ASSERT_TRUE(m_files.WriteItemStates(
        R"(<scan_item_states><scan_item category="System" enabled="false"/><whitelist_item>keep</whitelist_item>
           <whitelist_item>keep</whitelist_item></scan_item_states>)"));
    Load();
    TraceEntity* cookies = Entity(L"Fox 3.5", L"Cookies");
    ASSERT_NE(cookies, nullptr);
    cookies->enabled = 1;
    Load();
    EXPECT_EQ(States(), "111111|011|");
    EXPECT_EQ(m_engine->GetWhitelist(), (std::vector<std::wstring>{L"keep", L"keep"}));

    ASSERT_TRUE(m_engine->ResetItemStates());
    EXPECT_EQ(m_engine->GetCatalogue(), nullptr);
    EXPECT_FALSE(testsupport::PathExists(m_files.ItemStatesPath()));
    Load();
    EXPECT_EQ(States(), "111110|111|");
    EXPECT_TRUE(m_engine->GetWhitelist().empty());
}

TEST_F(ItemStatesTest, UnreadableFilesApplyNothing) {
    const std::string cases[] = {"", "not a container at all", std::string(64, '\xA7')};
    for (const std::string& bytes : cases) {
        ASSERT_TRUE(m_engine->ResetItemStates());
        ASSERT_TRUE(m_files.WriteItemStatesBytes(bytes));
        Load();
        EXPECT_EQ(States(), "111110|111|");
    }
    // A container whose document does not parse.
    ASSERT_TRUE(m_engine->ResetItemStates());
    ASSERT_TRUE(m_files.WriteItemStates("<scan_item_states><scan_item category='System' enabled='0'>"));
    Load();
    EXPECT_EQ(States(), "111110|111|");
}

TEST_F(ItemStatesTest, AFailedSaveKeepsThePreviousFile) {
    Load();
    ASSERT_TRUE(m_engine->SaveItemStates());
    std::string before;
    ASSERT_TRUE(testsupport::ReadFileBytes(m_files.ItemStatesPath(), before));
    TraceCategory* system = Category(L"System");
    ASSERT_NE(system, nullptr);
    system->enabled = 0;
    // The file the save writes first cannot be created.
    const std::wstring blocker = m_files.ItemStatesPath() + L".new";
    ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
    EXPECT_FALSE(m_engine->SaveItemStates());
    RemoveDirectoryW(blocker.c_str());
    std::string after;
    ASSERT_TRUE(testsupport::ReadFileBytes(m_files.ItemStatesPath(), after));
    EXPECT_EQ(after, before);

    // Without a catalogue nothing is written over the user's states.
    ASSERT_TRUE(m_files.WriteDatabaseBytes("damaged"));
    m_window.Clear();
    ASSERT_TRUE(m_engine->LoadCatalogue(m_window.hwnd()));
    ASSERT_TRUE(m_window.WaitFor(WM_TRACE_LOAD_DONE));
    EXPECT_EQ(m_window.Last(WM_TRACE_LOAD_DONE)->lParam, 0);
    EXPECT_NE(m_files.ReadItemStates().find("category=\"System\" enabled=\"false\""), std::string::npos);
    EXPECT_FALSE(m_engine->SaveItemStates());
    EXPECT_NE(m_files.ReadItemStates().find("category=\"System\" enabled=\"false\""), std::string::npos);
}

TEST_F(ItemStatesTest, LegacyFileIsReadWithTheVersionCut) {
    const std::string document =
        R"(<scan_item_states>
             <scan_item category="Web" application="Fox 3.5" enabled="false"/>
             <scan_item category="System" application="Explorer" item="Run" enabled="false"/>
             <whitelist_item>ignored</whitelist_item>
           </scan_item_states>)";
    ASSERT_TRUE(m_files.WriteItemStatesBytes(Masked(MakeZip({{"other", "x"}, {"CLEAN", document}})) + "\x01"));
    Load();
    // "Fox 3.5" is first tried as "Fox ", which disables Fox Portable too.
    EXPECT_EQ(States(), "101010|110|");
    EXPECT_TRUE(m_engine->GetWhitelist().empty());
}

TEST(LegacyItemStates, ArchivesThatAreNotTheOldForm) {
    const std::string entry = "<scan_item_states/>";
    std::string xml;
    EXPECT_TRUE(ExtractLegacyItemStates(Masked(MakeZip({{"Clean", entry}})), xml));
    EXPECT_EQ(xml, entry);
    EXPECT_FALSE(ExtractLegacyItemStates(Masked(MakeZip({{"Cleaner", entry}})), xml));
    EXPECT_FALSE(ExtractLegacyItemStates(MakeZip({{"Clean", entry}}), xml)) << "not masked";
    std::string damaged = MakeZip({{"Clean", std::string(2000, 'a')}});
    damaged[40] ^= 0x55;  // inside the deflated data
    EXPECT_FALSE(ExtractLegacyItemStates(Masked(damaged), xml));
    EXPECT_FALSE(ExtractLegacyItemStates(Masked(damaged.substr(0, 30)), xml));
    EXPECT_FALSE(ExtractLegacyItemStates("", xml));
}

TEST(LegacyItemStates, DamagedArchivesGiveTheEntryOrNothing) {
    // Damaged structure, sizes, offsets and data: the result is the intact
    // entry or a refusal.
    const std::string document = "<scan_item_states><scan_item category=\"Web\" enabled=\"false\"/>"
                                 "</scan_item_states>";
    const std::string archive = MakeZip({{"other", "x"}, {"Clean", document}});
    std::mt19937 random(4242);
    auto pick = [&random](size_t limit) { return std::uniform_int_distribution<size_t>(0, limit - 1)(random); };
    const uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 0x04000000, 0x3FFFFFFF};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = archive;
        for (size_t edits = 1 + pick(3); edits > 0; --edits) {
            const size_t at = pick(bytes.size());
            switch (pick(4)) {
            case 0: bytes[at] = static_cast<char>(pick(256)); break;
            case 1: {
                // A size, offset or count field set to an extreme value.
                const uint32_t value = kValues[pick(std::size(kValues))];
                for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
                break;
            }
            case 2: bytes.erase(at, 1 + pick(16)); break;
            default: bytes.insert(at, bytes.substr(pick(bytes.size()), 1 + pick(40))); break;
            }
        }
        std::string xml;
        if (ExtractLegacyItemStates(Masked(bytes), xml)) {
            EXPECT_TRUE(xml == document || xml == "x") << "round " << round;
        } else {
            EXPECT_TRUE(xml.empty()) << "round " << round;
        }
        if (HasFailure()) FAIL() << "round " << round;
    }
}

TEST(LegacyItemStates, ApplicationPrefix) {
    const struct {
        const wchar_t* application;
        const wchar_t* prefix;
    } cases[] = {{L"Fox 3.5", L"Fox "}, {L"Fox 10.2", L"Fox 1"}, {L"Fox", L""}, {L".NET", L""}, {L"a.b", L""},
                 {L"ab.c", L"a"}};
    for (const auto& c : cases) EXPECT_EQ(LegacyApplicationPrefix(c.application), c.prefix) << c.application;
}

TEST_F(ItemStatesTest, SetSelectionChangesNodesAndTheWhitelist) {
    // A value both entities' items find, so each has a trace named "a.txt".
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"a\\b", L"a.txt", REG_SZ, L"x", 4), ERROR_SUCCESS);
    Load();
    ASSERT_TRUE(m_engine->StartScan(m_window.hwnd()));
    ASSERT_TRUE(m_window.WaitFor(WM_TRACE_SCAN_DONE));
    m_window.Pump(50);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"a");
    TraceEntity* whitelistable = Entity(L"Fox Portable", L"Cache");
    TraceEntity* plain = Entity(L"Fox 3.5", L"Cache");
    ASSERT_NE(whitelistable, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(whitelistable->firstItem, nullptr);
    ASSERT_NE(plain->firstItem, nullptr);
    ASSERT_FALSE(whitelistable->firstItem->found.empty());
    ASSERT_FALSE(plain->firstItem->found.empty());
    FoundTrace& kept = whitelistable->firstItem->found.front();
    FoundTrace& other = plain->firstItem->found.front();
    ASSERT_EQ(kept.name, L"a.txt");

    EXPECT_TRUE(m_engine->SetSelection(&kept, 0, false));
    EXPECT_TRUE(m_engine->SetSelection(&kept, 0, false));
    EXPECT_EQ(kept.selected, 0);
    EXPECT_EQ(m_engine->GetWhitelist(), (std::vector<std::wstring>{L"a.txt", L"a.txt"}));
    EXPECT_TRUE(m_engine->SetSelection(&kept, 1, false));
    EXPECT_EQ(m_engine->GetWhitelist(), (std::vector<std::wstring>{L"a.txt"}));
    EXPECT_TRUE(m_engine->SetSelection(&other, 0, false));
    EXPECT_EQ(other.selected, 0);
    EXPECT_EQ(m_engine->GetWhitelist().size(), 1u);

    EXPECT_TRUE(m_engine->SetSelection(plain, 0, false));
    EXPECT_EQ(plain->hasResults, 0);
    EXPECT_EQ(plain->enabled, 1);
    TraceApplication* application = Application(L"Fox 3.5");
    ASSERT_NE(application, nullptr);
    EXPECT_TRUE(m_engine->SetSelection(application, 0, true));
    EXPECT_EQ(application->hasResults, 0);
    EXPECT_EQ(application->enabled, 0);
    TraceCategory* web = Category(L"Web");
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(m_engine->SetSelection(web, 0, true));
    EXPECT_EQ(web->enabled, 0);
    EXPECT_TRUE(m_engine->SetSelection(plain->firstItem, 0, true));

    int unknown = 0;
    EXPECT_FALSE(m_engine->SetSelection(&unknown, 0, true));
    EXPECT_FALSE(m_engine->SetSelection(nullptr, 0, true));
}

}  // namespace
