#include <gtest/gtest.h>

#include <cwchar>

#include "ui/SkinFixture.h"
#include "base/FileBytes.h"
#include "skin/StringIds.h"
#include "ui/Skin.h"

// The default skin installed beside the programs must define every name and
// text that the windows ask for.
namespace {

class DefaultSkin : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus.ok());
        ASSERT_TRUE(resources);
        ASSERT_TRUE(skin.Load(resources.get(), ModuleFolder(nullptr) + L"ui.xml"));
    }
    skintest::GdiplusSession gdiplus;
    UniqueModule resources = skintest::LoadSkinResources();
    CSkin skin;
};

TEST_F(DefaultSkin, DefinesEveryColorFontStringAndInteger) {
    const wchar_t* colors[] = {
        L"client/bg", L"client/text", L"client/control_bg", L"client/trim", L"button/bg", L"button/bg/hilite",
        L"button/bg/focus", L"button/bg/hilite_focus", L"button/text", L"button/text/disabled",
        L"button/text/disable", L"group/frame", L"group/text", L"nav/bg", L"nav/frame", L"nav/frame/alt",
        L"nav/frame/hilite", L"nav/frame/caption", L"nav/button/inactive", L"nav/button/text", L"scantree/bg",
        L"scantree/bg/hilite", L"scantree/frame", L"scantree/frame/hilite", L"scantree/img/bg",
        L"scantree/img/bg/alt", L"scantree/img/frame", L"scantree/check/box", L"scantree/check/bg",
        L"scantree/check/mark", L"scantree/check/shade", L"scantree/check/disable/box",
        L"scantree/check/disable/bg", L"scantree/check/disable/mark", L"scantree/check/disable/shade",
        L"scantree/text", L"scantree/text/disable", L"scantree/text/category", L"scantree/text/count",
        L"scantree/text/show_hide"};
    for (const wchar_t* key : colors) {
        bool found = false;
        skin.GetColor(key, &found);
        EXPECT_TRUE(found) << "colour " << testing::PrintToString(std::wstring(key));
    }
    for (const wchar_t* key : {L"client/small", L"client/normal", L"client/large", L"group"})
        EXPECT_NE(skin.GetFont(key), nullptr) << "font " << testing::PrintToString(std::wstring(key));
    for (const wchar_t* key : {L"app_name", L"company_name", L"app_version", L"urls/support", L"urls/company",
                               L"urls/help", L"urls/ml_custom", L"quillet_path", L"deny_email_collection",
                               L"lang_id", L"report_server"}) {
        bool found = false;
        const std::wstring value = skin.GetString(key, &found);
        EXPECT_TRUE(found && !value.empty()) << "string " << testing::PrintToString(std::wstring(key));
        EXPECT_EQ(value.find(L"[%"), std::wstring::npos) << "unexpanded macro in " << testing::PrintToString(value);
    }
    for (const wchar_t* key : {L"pid", L"cpid", L"vid"})
        EXPECT_FALSE(skin.GetIntegerText(key).empty()) << "integer " << testing::PrintToString(std::wstring(key));

    EXPECT_EQ(skin.GetString(L"quillet_path")[0], L'\\') << "the library path continues a folder path";
    EXPECT_NE(skin.GetString(L"urls/support").find(L'?'), std::wstring::npos) << "links take a &uid= suffix";
}

TEST_F(DefaultSkin, TitleAndNamesAgree) {
    // Second starts find the window by text 128, "--shutdown" by app_name;
    // the window carries text 156.
    const std::wstring title = skin.LoadResString(IDS_APP_TITLE);
    EXPECT_EQ(skin.LoadResString(IDS_WINDOW_TITLE), title);
    EXPECT_EQ(skin.GetString(L"app_name"), title);
    // Deleting the scan tasks by their stem must not catch the logon task.
    EXPECT_EQ(skin.LoadResString(IDS_LOGON_TASK_NAME).find(skin.LoadResString(IDS_WINDOW_TITLE)), std::wstring::npos);
    // The typed confirmation asks for the word the dialog compares with.
    EXPECT_NE(skin.LoadResString(IDS_CONFIRM_SYSTEM_SHRED).find(skin.LoadResString(IDS_CONFIRM_WORD)),
              std::wstring::npos);
}

TEST_F(DefaultSkin, HasEveryStringTableText) {
    struct Text {
        UINT id;
        int numbers;  // how many %d the text is formatted with
        int texts;    // how many %s
    };
    const Text texts[] = {
        {128, 0, 0}, {129, 1, 0}, {130, 0, 0}, {131, 0, 0}, {132, 0, 0}, {134, 0, 0}, {135, 0, 0}, {136, 0, 1},
        {137, 0, 0}, {138, 0, 0}, {139, 0, 0}, {140, 0, 0}, {141, 0, 0}, {142, 0, 0}, {143, 0, 0}, {144, 0, 0},
        {145, 1, 0}, {146, 0, 0}, {147, 0, 0}, {148, 0, 0}, {149, 0, 0}, {151, 1, 0}, {152, 0, 0}, {156, 0, 0},
        {157, 0, 0}, {159, 2, 0}, {164, 0, 0}, {171, 0, 0}, {172, 0, 0}, {173, 0, 0}, {174, 0, 0}, {175, 0, 0},
        {177, 1, 0}, {178, 0, 0}, {179, 0, 0}, {180, 0, 0}, {181, 1, 0}, {182, 1, 0}, {190, 0, 0}, {191, 0, 0},
        {192, 0, 0}, {193, 0, 0}, {194, 0, 0}, {196, 0, 0}, {197, 0, 0}, {198, 0, 0}, {199, 0, 0}, {200, 0, 0},
        {201, 0, 0}, {202, 0, 0}, {203, 0, 0}, {205, 0, 0}, {206, 0, 0}, {207, 0, 0}};
    for (const Text& t : texts) {
        const std::wstring text = skin.LoadResString(t.id);
        EXPECT_FALSE(text.empty()) << t.id;
        int numbers = 0, strings = 0;
        for (size_t i = text.find(L'%'); i != std::wstring::npos; i = text.find(L'%', i + 2)) {
            if (i + 1 < text.size() && text[i + 1] == L'd') ++numbers;
            else if (i + 1 < text.size() && text[i + 1] == L's') ++strings;
            else ADD_FAILURE() << "stray % in text " << t.id;
        }
        EXPECT_EQ(numbers, t.numbers) << t.id;
        EXPECT_EQ(strings, t.texts) << t.id;
        EXPECT_EQ(text.find_first_of(L"{}"), std::wstring::npos) << "text " << t.id << " goes into RTF";
    }
}

TEST_F(DefaultSkin, FontsDrawText) {
    // GDI+ finds only the fonts installed in the prefix; a missing face would
    // leave the text undrawn without any error.
    for (const wchar_t* key : {L"client/small", L"client/normal", L"client/large", L"group"}) {
        Gdiplus::Font* font = skin.GetFont(key);
        ASSERT_TRUE(font);
        Gdiplus::Bitmap bitmap(200, 60, PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(skin.GetColor(L"client/bg")));
        Gdiplus::SolidBrush brush(Gdiplus::Color(skin.GetColor(L"client/text")));
        ASSERT_EQ(graphics.DrawString(L"Scan Now", -1, font, Gdiplus::PointF(4, 4), &brush), Gdiplus::Ok);
        graphics.Flush(Gdiplus::FlushIntentionSync);
        int inked = 0;
        for (UINT y = 0; y < bitmap.GetHeight(); ++y)
            for (UINT x = 0; x < bitmap.GetWidth(); ++x) {
                Gdiplus::Color pixel;
                bitmap.GetPixel(x, y, &pixel);
                if (pixel.GetValue() != skin.GetColor(L"client/bg")) ++inked;
            }
        EXPECT_GT(inked, 40) << testing::PrintToString(std::wstring(key));
    }
}

TEST_F(DefaultSkin, HasEveryPicture) {
    std::vector<std::wstring> pictures = {
        L"images/AppTitle.png",          L"images/Logo.png",           L"images/bg.png",
        L"images/close.png",             L"images/max-g.png",          L"images/min-g.png",
        L"Images\\nav-scan-lg.png",      L"Images\\nav-settings-lg.png", L"Images\\nav-schedule-lg.png",
        L"Images\\nav-shred-lg.png",     L"Images\\nav-about-lg.png",  L"images/Intro.png",
        L"images\\arrow.png"};
    for (int n = 1; n <= 30; ++n) {
        wchar_t name[64];
        swprintf(name, 64, L"images/search%.4d.png", n);
        pictures.push_back(name);
        swprintf(name, 64, L"images/erase%.4d.png", n);
        pictures.push_back(name);
    }
    for (const std::wstring& picture : pictures)
        EXPECT_TRUE(CSkin::LoadSkinImage(picture)) << testing::PrintToString(picture);
    EXPECT_NE(GetFileAttributesW((ModuleFolder(nullptr) + L"html\\email.htm").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
