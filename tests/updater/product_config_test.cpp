// Reading settings.xml: every value at any depth, first in document order,
// cut to 255 characters, UTF-16LE only; bad files have defined outcomes.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "updater/ProductConfig.h"

using testsupport::TempDir;

namespace {

std::string Utf16(const std::wstring& text, bool bom = true) {
    std::string bytes = bom ? "\xFF\xFE" : "";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

TEST(ProductConfig, ValuesAtAnyDepthFirstInDocumentOrder) {
    const std::wstring xml =
        L"<?xml version=\"1.0\"?><root><a><b><GUID>deep-first</GUID></b></a><GUID>shallow-second</GUID>"
        L"<TASK_NAME><![CDATA[Task <1>]]></TASK_NAME><guid>wrong case</guid>"
        L"<x><y><z><QUILLET_FOLDER>Halvard</QUILLET_FOLDER></z></y></x><URL_HELP></URL_HELP>"
        L"<UPDATE_REG_SETTINGS>Software\\Co\\Upd</UPDATE_REG_SETTINGS></root>";
    const ProductConfig config = ParseProductConfig(Utf16(xml));
    EXPECT_EQ(config.guid, L"deep-first");
    EXPECT_EQ(config.taskName, L"Task <1>");
    EXPECT_EQ(config.quilletFolder, L"Halvard");
    EXPECT_EQ(config.updateRegSettings, L"Software\\Co\\Upd");
    EXPECT_EQ(config.urlHelp, L"");
    EXPECT_EQ(config.taskDesc, L"");
}

TEST(ProductConfig, LongValuesAreCutAndBrokenMarkupKeepsWhatParsed) {
    const std::wstring longValue(300, L'v');
    const ProductConfig config = ParseProductConfig(
        Utf16(L"<r><GUID>" + longValue + L"</GUID><TASK_REG>kept</TASK_REG><TASK_DESC>lost<</r>", false));
    EXPECT_EQ(config.guid, std::wstring(255, L'v'));
    EXPECT_EQ(config.taskReg, L"kept");
}

// Each bad file has one outcome: unreadable ones fail, the rest read empty
// values without failing.
TEST(ProductConfig, BadFiles) {
    const struct {
        const char* name;
        std::string bytes;
        bool write;
        bool readable;
        const wchar_t* guid;
    } cases[] = {
        {"missing", "", false, false, L""},
        {"empty", "", true, false, L""},
        {"utf8", "<r><GUID>g</GUID></r>", true, true, L""},
        {"utf16 with an odd last byte", Utf16(L"<r><GUID>g</GUID></r>") + "x", true, true, L"g"},
        {"enormous", std::string(ProductConfig::kMaxFileBytes + 2, 'a'), true, false, L""},
        {"garbage", std::string("\x00\xD8\x00\xDC<\x00", 6), true, true, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.write) {
            ASSERT_TRUE(testsupport::WriteFileBytes(dir / L"settings.xml", c.bytes));
        }
        ProductConfig config;
        config.guid = L"stale";
        EXPECT_EQ(ReadProductConfig(dir.path(), config), c.readable);
        EXPECT_EQ(config.guid, c.guid);
    }
}

TEST(ProductConfig, DeeplyNestedDocumentDoesNotExhaustTheStack) {
    std::wstring xml;
    for (int i = 0; i < 100000; ++i) xml += L"<d>";
    xml += L"<GUID>deep</GUID>";
    EXPECT_EQ(ParseProductConfig(Utf16(xml)).guid, L"deep");
}

TEST(ProductConfig, ShippedSettingsNameEveryValue) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    folder = folder.substr(0, folder.rfind(L'\\'));
    ProductConfig config;
    ASSERT_TRUE(ReadProductConfig(folder, config));
    for (size_t i = 0; i < ProductConfigNames().size(); ++i)
        EXPECT_FALSE(ProductConfigField(config, i).empty()) << i;
}

}  // namespace
