#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "ui/SkinFixture.h"
#include "support/TempDir.h"
#include "base/FileBytes.h"
#include "skin/StringIds.h"
#include "ui/Skin.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const char kFixture[] = R"(<?xml version="1.0"?>
<ui>
  <colors>
    <client><bg r="10" g="20" b="30"/></client>
    <button>
      <bg r="1" g="2" b="3"><focus r="4" g="5" b="6" a="128"/></bg>
    </button>
    <clear r="255" g="255" b="255" a="0"/>
    <noblue r="9" g="9"/>
    <blank r="" g="7" b="8"/>
    <wide r="300" g="-1" b="256"/>
  </colors>
  <fonts>
    <system size="-1"/>
    <big size="20" bold="yes" italic="True" underline="1"/>
    <notbold size="9" bold="no"/>
    <zerobold size="9" bold="0"/>
    <nosize bold="1"/>
  </fonts>
  <integers>
    <pid>118</pid>
    <negative>-42</negative>
    <huge>123456789012</huge>
    <empty></empty>
    <cdata><![CDATA[77]]></cdata>
    <junk>12abc</junk>
  </integers>
  <strings>
    <app_name>Velsprit</app_name>
    <company_name>Halvard</company_name>
    <both>[%app_name%] #[%pid%]\n[%app_name%]</both>
    <markup>&amp;lt;b&amp;gt;</markup>
    <outer>([%inner%])</outer>
    <inner>[%app_name%]</inner>
    <cycle_a>a[%cycle_b%]</cycle_a>
    <cycle_b>b[%cycle_a%]</cycle_b>
    <unknown>[%missing%] stays</unknown>
    <empty/>
  </strings>
</ui>
)";

class SkinTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus.ok());
        ASSERT_TRUE(resources);
        ASSERT_TRUE(WriteFileBytes(path, kFixture));
        ASSERT_TRUE(skin.Load(resources.get(), path));
    }

    skintest::GdiplusSession gdiplus;
    UniqueModule resources = skintest::LoadSkinResources();
    TempDir dir;
    std::wstring path = dir / L"ui.xml";
    CSkin skin;
};

TEST_F(SkinTest, ColorsFromAttributes) {
    struct Case {
        const wchar_t* key;
        Gdiplus::ARGB expected;
        bool found;
    };
    const Case cases[] = {
        {L"client/bg", 0xFF0A141E, true},
        {L"/client/bg/", 0xFF0A141E, true},
        {L"//client/bg", 0xFF0A141E, true},
        {L"button/bg", 0xFF010203, true},
        {L"button/bg/focus", 0x80040506, true},
        {L"clear", 0x00FFFFFF, true},
        {L"noblue", 0xFF000000, false},
        {L"blank", 0xFF000708, true},
        {L"wide", 0xFF2CFF00, true},
        {L"client/none", 0xFF000000, false},
        {L"", 0xFF000000, false},
        {L"client[", 0xFF000000, false},
        {L"client/..", 0xFF000000, false},
    };
    for (const Case& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(skin.GetColor(c.key, &found), c.expected) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
        // A second lookup (from the cache, or from the document again) answers the same.
        EXPECT_EQ(skin.GetColor(c.key), c.expected) << c.key;
    }
    EXPECT_EQ(CSkin::ToColorRef(0x80102030), RGB(0x10, 0x20, 0x30));
}

TEST_F(SkinTest, IntegersFromText) {
    struct Case {
        const wchar_t* key;
        long expected;
        bool found;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"pid", 118, true, L"118"},          {L"/pid/", 118, true, L"118"},
        {L"negative", -42, true, L"-42"},     {L"huge", LONG_MAX, true, L"2147483647"},
        {L"empty", 0, true, L"0"},            {L"cdata", 77, true, L"77"},
        {L"junk", 12, true, L"12"},           {L"vid", 0, false, L""},
    };
    for (const Case& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(skin.GetInteger(c.key, &found), c.expected) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
        EXPECT_EQ(skin.GetIntegerText(c.key), c.text) << c.key;
    }
}

TEST_F(SkinTest, StringsAreExpanded) {
    struct Case {
        const wchar_t* key;
        std::wstring expected;
        bool found;
    };
    const Case cases[] = {
        {L"app_name", L"Velsprit", true},
        {L"both", L"Velsprit #118\nVelsprit", true},
        {L"markup", L"<b>", true},
        {L"outer", L"(Velsprit)", true},
        {L"unknown", L"[%missing%] stays", true},
        {L"empty", L"", true},
        {L"absent", L"", false},
    };
    for (const Case& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(skin.GetString(c.key, &found), c.expected) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }
    // Strings that refer to each other in a circle still give an answer.
    bool found = false;
    EXPECT_EQ(skin.GetString(L"cycle_a", &found).substr(0, 2), L"ab");
    EXPECT_TRUE(found);
}

TEST_F(SkinTest, FontsFromTheSystemMessageFont) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));

    bool found = false;
    Gdiplus::Font* system = skin.GetFont(L"system", &found);
    ASSERT_TRUE(system);
    EXPECT_TRUE(found);
    HDC screen = GetDC(nullptr);
    LOGFONTW logFont{};
    Gdiplus::Graphics graphics(screen);
    ASSERT_EQ(system->GetLogFontW(&graphics, &logFont), Gdiplus::Ok);
    EXPECT_EQ(std::abs(logFont.lfHeight), std::abs(metrics.lfMessageFont.lfHeight));
    EXPECT_EQ(logFont.lfWeight, FW_NORMAL);

    Gdiplus::Font* big = skin.GetFont(L"/big/");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->GetStyle(), Gdiplus::FontStyleBold | Gdiplus::FontStyleItalic | Gdiplus::FontStyleUnderline);
    ASSERT_EQ(big->GetLogFontW(&graphics, &logFont), Gdiplus::Ok);
    EXPECT_EQ(std::abs(logFont.lfHeight), MulDiv(20, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(skin.GetFont(L"big"), big) << "one cached font per trimmed key";

    for (const wchar_t* key : {L"notbold", L"zerobold"}) {
        Gdiplus::Font* font = skin.GetFont(key);
        ASSERT_TRUE(font) << key;
        EXPECT_EQ(font->GetStyle(), Gdiplus::FontStyleRegular) << key;
    }
    for (const wchar_t* key : {L"nosize", L"absent", L""}) {
        found = true;
        EXPECT_EQ(skin.GetFont(key, &found), nullptr) << key;
        EXPECT_FALSE(found) << key;
    }
}

TEST_F(SkinTest, ResourceStringsAreExpandedWithTheSkin) {
    EXPECT_EQ(skin.LoadResString(IDS_APP_TITLE), L"Velsprit Privacy Cleaner");
    const std::wstring about = skin.LoadResString(IDS_ABOUT_TEXT);
    EXPECT_EQ(about.find(L"Velsprit finds"), 0u) << "the [%app_name%] macro comes from the skin";
    EXPECT_NE(about.find(L"Halvard"), std::wstring::npos);
    EXPECT_NE(about.find(L'\n'), std::wstring::npos);
    EXPECT_EQ(skin.LoadPlainResString(IDS_ABOUT_TEXT).find(L"[%app_name%]"), 0u);
    EXPECT_EQ(skin.LoadResString(1), L"");
    EXPECT_EQ(skin.LoadResString(65535), L"");
}

TEST_F(SkinTest, ResetForgetsEverything) {
    ASSERT_TRUE(skin.GetFont(L"big"));
    ASSERT_EQ(skin.GetInteger(L"pid"), 118);
    skin.Reset();
    EXPECT_FALSE(skin.IsLoaded());
    bool found = true;
    EXPECT_EQ(skin.GetInteger(L"pid", &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(skin.GetFont(L"big"), nullptr);
    EXPECT_EQ(skin.GetColor(L"client/bg"), 0u);
    EXPECT_EQ(skin.GetString(L"app_name"), L"");

    // Loading again reads the new file, not the old caches.
    ASSERT_TRUE(WriteFileBytes(path, "<ui><integers><pid>5</pid></integers></ui>"));
    ASSERT_TRUE(skin.Load(resources.get(), path));
    EXPECT_EQ(skin.GetInteger(L"pid"), 5);
}

TEST(SkinLoad, BadDocumentsFailCleanly) {
    skintest::GdiplusSession gdiplus;
    TempDir dir;
    const std::wstring path = dir / L"ui.xml";
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"unclosed element", "<ui><colors><a r='1' g='2' b='3'></colors>"},
        {"mismatched end tag", "<ui></iu>"},
        {"binary", "\x01\x02\xff\xfe<<<"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(path, c.content));
        CSkin skin;
        EXPECT_FALSE(skin.Load(nullptr, path)) << c.name;
        EXPECT_FALSE(skin.IsLoaded()) << c.name;
        bool found = true;
        EXPECT_EQ(skin.GetColor(L"a", &found), 0u) << c.name;
        EXPECT_FALSE(found) << c.name;
        EXPECT_EQ(skin.GetFont(L"a"), nullptr) << c.name;
        EXPECT_EQ(skin.GetIntegerText(L"a"), L"") << c.name;
    }
    CSkin skin;
    EXPECT_FALSE(skin.Load(nullptr, dir / L"missing.xml"));
}

TEST_F(SkinTest, DamagedSkinsAnswerEveryQuery) {
    // Damaged documents, macros naming odd element paths, huge numbers and
    // circles of strings: every query ends with a bounded answer.
    const std::vector<std::string> tokens = {
        "[%", "%]", "[%both%]", "[%cycle_a%]", "[%//*%]", "[%..%]", "[%(((((((((%]", "[%strings/both%]",
        "[%" + std::string(2000, '(') + "%]", "<big>[%big%][%big%][%big%][%big%]</big>", "\\n", "&lt;", "&amp;",
        "99999999999", "-1", "size=\"99999999999\" ", "r=\"\" ", "<", "/>", "</strings>", "<![CDATA[", "]]>",
        std::string(5000, 'x')};
    const wchar_t* const keys[] = {L"client/bg", L"button/bg", L"button/bg/focus", L"clear", L"wide", L"system",
                                   L"big", L"notbold", L"pid", L"huge", L"cdata", L"junk", L"app_name", L"both",
                                   L"markup", L"outer", L"cycle_a", L"cycle_b", L"unknown", L"empty"};
    std::mt19937 random(1759);
    auto pick = [&random](size_t limit) { return std::uniform_int_distribution<size_t>(0, limit - 1)(random); };
    const std::string seed = kFixture;
    for (int round = 0; round < 400; ++round) {
        std::string document = seed;
        for (size_t edits = 1 + pick(4); edits > 0; --edits) {
            const size_t at = pick(document.size() + 1);
            switch (pick(4)) {
            case 0: if (at < document.size()) document[at] = static_cast<char>(pick(256)); break;
            case 1: document.erase(at, 1 + pick(32)); break;
            case 2: document.insert(at, document.substr(pick(document.size()), 1 + pick(300))); break;
            default: document.insert(at, tokens[pick(tokens.size())]); break;
            }
        }
        ASSERT_TRUE(WriteFileBytes(path, document));
        CSkin damaged;
        if (!damaged.Load(resources.get(), path)) continue;
        for (const wchar_t* key : keys) {
            (void)damaged.GetColor(key);
            (void)damaged.GetFont(key);
            (void)damaged.GetInteger(key);
            EXPECT_LE(damaged.GetString(key).size(), 1u << 20) << "round " << round;
        }
        EXPECT_LE(damaged.LoadResString(IDS_ABOUT_TEXT).size(), 1u << 20) << "round " << round;
        if (HasFailure()) FAIL() << "round " << round << ":\n" << document;
    }
}

TEST(SkinLoad, DetectsTheEncoding) {
    TempDir dir;
    const std::wstring path = dir / L"ui.xml";
    // UTF-16 with a byte-order mark, holding a character outside ASCII.
    const std::wstring text = L"\xFEFF<ui><strings><name>Gr\x00FC\x00DF</name></strings></ui>";
    ASSERT_TRUE(WriteFileBytes(path, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)));
    CSkin skin;
    ASSERT_TRUE(skin.Load(nullptr, path));
    EXPECT_EQ(skin.GetString(L"name"), L"Gr\x00FC\x00DF");
    // UTF-8 without a mark.
    ASSERT_TRUE(WriteFileBytes(path, "<ui><strings><name>Gr\xC3\xBC\xC3\x9F</name></strings></ui>"));
    ASSERT_TRUE(skin.Load(nullptr, path));
    EXPECT_EQ(skin.GetString(L"name"), L"Gr\x00FC\x00DF");
}

TEST(SkinLoad, MissingResourceModuleGivesEmptyTexts) {
    TempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir / L"ui.xml", "<ui><strings><a>x</a></strings></ui>"));
    CSkin skin;
    ASSERT_TRUE(skin.Load(nullptr, dir / L"ui.xml"));
    EXPECT_EQ(skin.LoadResString(IDS_APP_TITLE), L"");
    EXPECT_EQ(skin.LoadPlainResString(IDS_APP_TITLE), L"");
    EXPECT_EQ(skin.GetString(L"a"), L"x");
    CSkin unloaded;
    EXPECT_EQ(unloaded.LoadResString(IDS_APP_TITLE), L"");
}

TEST(SkinImage, LoadsPicturesBesideTheProgram) {
    skintest::GdiplusSession gdiplus;
    ASSERT_TRUE(gdiplus.ok());
    std::unique_ptr<Gdiplus::Image> logo = CSkin::LoadSkinImage(L"images/Logo.png");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->GetWidth(), 48u);
    EXPECT_TRUE(CSkin::LoadSkinImage(L"Images\\nav-scan-lg.png"));
    EXPECT_FALSE(CSkin::LoadSkinImage(L"images/none.png"));
    EXPECT_FALSE(CSkin::LoadSkinImage(L""));

    // A file that is no picture gives none.
    const std::wstring junk = ModuleFolder(nullptr) + L"images\\skin-test-junk.png";
    ASSERT_TRUE(WriteFileBytes(junk, "\x89PNG but not really"));
    EXPECT_FALSE(CSkin::LoadSkinImage(L"images/skin-test-junk.png"));
    DeleteFileW(junk.c_str());
}

}  // namespace

// Strings nested deeper than the expansion limit are cut at the limit; the
// answer for a key is the same whichever lookups ran before it, because a cut
// value is never cached and a cached value is only reused where its whole
// nesting still fits.
TEST(SkinLoad, NestingLimitGivesTheSameAnswerInAnyOrder) {
    skintest::GdiplusSession gdiplus;
    TempDir dir;
    const std::wstring path = dir / L"ui.xml";
    std::string strings;
    for (int i = 1; i <= 12; ++i)
        strings += "<s" + std::to_string(i) + ">" + std::to_string(i) + "[%s" + std::to_string(i + 1) + "%]</s" +
                   std::to_string(i) + ">";
    strings += "<s13>end</s13>";
    ASSERT_TRUE(WriteFileBytes(path, "<ui><strings>" + strings + "</strings></ui>"));

    std::vector<std::wstring> keys;
    for (int i = 1; i <= 13; ++i) keys.push_back(L"s" + std::to_wstring(i));
    // Every key's answer, after asking the skin for `first` in that order.
    auto answers = [&](const std::vector<std::wstring>& first) {
        CSkin skin;
        EXPECT_TRUE(skin.Load(nullptr, path));
        for (const auto& key : first) skin.GetString(key);
        std::map<std::wstring, std::wstring> result;
        for (const auto& key : keys) result[key] = skin.GetString(key);
        return result;
    };
    const auto forward = answers(keys);
    EXPECT_EQ(answers(std::vector<std::wstring>(keys.rbegin(), keys.rend())), forward);
    EXPECT_EQ(answers({L"s9", L"s4", L"s1", L"s12", L"s7"}), forward);
    // The macro left at the limit is expanded again on the way back up.
    EXPECT_EQ(forward.at(L"s1"), L"123456789101112end");
}
