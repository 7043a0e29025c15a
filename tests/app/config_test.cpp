#include <gtest/gtest.h>

#include <string>

#include "ConfigFixture.h"
#include "app/PrefId.h"
#include "base/FileBytes.h"
#include "support/TempDir.h"
#include "ui/Skin.h"

using configtest::ConfigPlace;
using testsupport::PathExists;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

const char kLinkSkin[] = R"(<ui><strings>
  <urls><support>https://s.example/?a=1</support><company>https://c.example/?b=2</company>
  <help>https://h.example/?c=[%pid%]</help></urls>
</strings><integers><pid>118</pid></integers></ui>)";

WINDOWPLACEMENT SamplePlacement() {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    wp.flags = 2;
    wp.showCmd = 3;
    wp.ptMinPosition = {-1, -1};
    wp.ptMaxPosition = {-8, -31};
    wp.rcNormalPosition = {10, 20, 810, 600};
    return wp;
}

class ConfigTest : public testing::Test {
protected:
    // Writes the preferences file and loads a fresh store from it.
    WINDOWPLACEMENT LoadFrom(CCleanAppConfig& store, const std::string& content) {
        EXPECT_TRUE(WriteFileBytes(place.PreferencesPath(), content));
        WINDOWPLACEMENT wp{};
        store.LoadPreferences(wp);
        return wp;
    }
    std::string SavedFile(CCleanAppConfig& store) {
        EXPECT_TRUE(store.SavePreferences(SamplePlacement()));
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(place.PreferencesPath(), bytes));
        return bytes;
    }

    ConfigPlace place;
};

TEST_F(ConfigTest, FreshStoreHasTheDefaults) {
    CCleanAppConfig store = place.MakeStore();
    struct Case {
        int id;
        int expected;
    };
    const Case cases[] = {{PREF_FIRST_RUN, 1},          {PREF_AUTO_CHECK_UPDATES, 1}, {PREF_ASK_BEFORE_DOWNLOAD, 1},
                          {PREF_ERASE_MODE, 1},         {PREF_CLEAN_MODE, 0},         {PREF_SCAN_ERASE_NO_SHOW, 0},
                          {PREF_SHRED_NO_SHOW, 0},      {PREF_AUTO_CLEAN, 0},         {PREF_LAST_UPDATE_CHECK, -1},
                          {15, -1},                     {PREF_PROGRAM_FOLDER, -1},    {-5, -1},
                          {1000, -1}};
    for (const Case& c : cases) EXPECT_EQ(store.GetNumber(c.id), c.expected) << c.id;

    EXPECT_EQ(store.GetText(PREF_PROGRAM_FOLDER), ModuleFolder(nullptr));
    EXPECT_EQ(store.GetText(PREF_PROGRAM_FOLDER)->back(), L'\\');
    EXPECT_FALSE(store.GetText(PREF_ERASE_MODE));
    EXPECT_FALSE(store.GetText(99));
    // The constructor makes the application's folders in both data folders.
    EXPECT_TRUE(PathExists(place.CompanyFolder(CSIDL_APPDATA) + L"\\" + place.app));
    EXPECT_TRUE(PathExists(place.CompanyFolder(CSIDL_COMMON_APPDATA) + L"\\" + place.app));
}

TEST_F(ConfigTest, SetNumberKeepsWhatEachPreferenceAllows) {
    CCleanAppConfig store = place.MakeStore();
    struct Case {
        int id;
        int value;
        int readBack;
    };
    const Case cases[] = {
        {PREF_ERASE_MODE, 7, 7},          {PREF_CLEAN_MODE, 12, 12},         {PREF_CLEAN_MODE, -3, -3},
        {PREF_SCAN_ERASE_NO_SHOW, 1, 1},  {PREF_SCAN_ERASE_NO_SHOW, 5, 0},   {PREF_SHRED_NO_SHOW, 1, 1},
        {PREF_AUTO_CLEAN, 1, 1},          {PREF_AUTO_CLEAN, 2, 0},           {PREF_AUTO_CHECK_UPDATES, 0, 0},
        {PREF_AUTO_CHECK_UPDATES, 2, 0},  {PREF_ASK_BEFORE_DOWNLOAD, 0, 0},  {PREF_ASK_BEFORE_DOWNLOAD, 1, 1},
        {PREF_FIRST_RUN, 0, 1},           {PREF_LAST_UPDATE_CHECK, 5, -1},   {77, 1, -1},
    };
    for (const Case& c : cases) {
        store.SetNumber(c.id, c.value);
        EXPECT_EQ(store.GetNumber(c.id), c.readBack) << c.id << " set to " << c.value;
    }
}

TEST_F(ConfigTest, ReadsElementsByTheirMatchingRules) {
    struct Case {
        const char* name;
        const char* body;  // children of "config"
        int id;
        int expected;
    };
    const Case cases[] = {
        {"firstrun present", "<firstrun>no</firstrun>", PREF_FIRST_RUN, 0},
        {"firstrun any case", "<FirstRun/>", PREF_FIRST_RUN, 0},
        {"firstrun upper case, any text", "<FIRSTRUN>yes</FIRSTRUN>", PREF_FIRST_RUN, 0},
        {"no firstrun", "<other/>", PREF_FIRST_RUN, 1},
        {"autocheckupdates 1", "<autocheckupdates>1</autocheckupdates>", PREF_AUTO_CHECK_UPDATES, 1},
        {"autocheckupdates 01", "<autocheckupdates>01</autocheckupdates>", PREF_AUTO_CHECK_UPDATES, 1},
        {"autocheckupdates 2", "<autocheckupdates>2</autocheckupdates>", PREF_AUTO_CHECK_UPDATES, 0},
        {"autocheckupdates yes", "<autocheckupdates>yes</autocheckupdates>", PREF_AUTO_CHECK_UPDATES, 0},
        {"autocheckupdates any case", "<AutoCheckUpdates>0</AutoCheckUpdates>", PREF_AUTO_CHECK_UPDATES, 0},
        {"askbeforedownload 0", "<askbeforedownload>0</askbeforedownload>", PREF_ASK_BEFORE_DOWNLOAD, 0},
        {"erasemode", "<erasemode>7</erasemode>", PREF_ERASE_MODE, 7},
        {"erasemode negative", "<erasemode>-4</erasemode>", PREF_ERASE_MODE, -4},
        {"erasemode huge", "<erasemode>99999999999999</erasemode>", PREF_ERASE_MODE, 2147483647},
        {"erasemode garbage", "<erasemode>lots</erasemode>", PREF_ERASE_MODE, 0},
        {"EraseMode is not recognised", "<EraseMode>7</EraseMode>", PREF_ERASE_MODE, 1},
        {"cleanmode 12", "<cleanmode>12</cleanmode>", PREF_CLEAN_MODE, 12},
        {"cleanmode as CDATA", "<cleanmode><![CDATA[3]]></cleanmode>", PREF_CLEAN_MODE, 3},
        {"scanerasenoshow 1", "<scanerasenoshow>1</scanerasenoshow>", PREF_SCAN_ERASE_NO_SHOW, 1},
        {"scanerasenoshow true", "<scanerasenoshow>true</scanerasenoshow>", PREF_SCAN_ERASE_NO_SHOW, 0},
        {"scanerasenoshow 2", "<scanerasenoshow>2</scanerasenoshow>", PREF_SCAN_ERASE_NO_SHOW, 0},
        {"scanerasenoshow empty", "<scanerasenoshow/>", PREF_SCAN_ERASE_NO_SHOW, 0},
        {"shrednoshow", "<shrednoshow>1</shrednoshow>", PREF_SHRED_NO_SHOW, 1},
        {"autoclean", "<autoclean> 1</autoclean>", PREF_AUTO_CLEAN, 1},
        {"later element wins", "<erasemode>3</erasemode><erasemode>7</erasemode>", PREF_ERASE_MODE, 7},
        {"text inside config is no element", "5<erasemode>3</erasemode>", PREF_ERASE_MODE, 3},
    };
    for (const Case& c : cases) {
        CCleanAppConfig store = place.MakeStore();
        LoadFrom(store, std::string("<?xml version=\"1.0\"?><config>") + c.body + "</config>");
        EXPECT_EQ(store.GetNumber(c.id), c.expected) << c.name;
    }
}

TEST_F(ConfigTest, BadFilesLeaveTheDefaults) {
    const char* files[] = {
        "",
        "not xml at all",
        "<config><erasemode>7</erasemode>",           // not closed
        "<Config><erasemode>7</erasemode></Config>",  // root names match exactly
        "<settings><config><erasemode>7</erasemode></config></settings>",
        "\xff\xfe\x00\x01garbage",
    };
    for (const char* file : files) {
        CCleanAppConfig store = place.MakeStore();
        const WINDOWPLACEMENT wp = LoadFrom(store, file);
        EXPECT_EQ(store.GetNumber(PREF_ERASE_MODE), 1) << file;
        EXPECT_EQ(store.GetNumber(PREF_FIRST_RUN), 1) << file;
        EXPECT_EQ(wp.showCmd, 0u) << file;
    }
    // No file at all.
    DeleteFileW(place.PreferencesPath().c_str());
    CCleanAppConfig store = place.MakeStore();
    WINDOWPLACEMENT wp{};
    store.LoadPreferences(wp);
    EXPECT_EQ(store.GetNumber(PREF_FIRST_RUN), 1);
}

TEST_F(ConfigTest, ReadsTheWindowPlacement) {
    struct Case {
        const char* attributes;
        UINT showCmd;
        LONG left, maxX;
        UINT flags;
    };
    const Case cases[] = {
        {R"(flags="2" showcmd="3" left="10" maxposx="-8")", 3, 10, -8, 2},
        {R"(showcmd="2")", 1, 0, 0, 0},
        {R"(showcmd="6")", 1, 0, 0, 0},
        {R"(showcmd="1" left="12px" maxposx="junk")", 1, 12, 0, 0},
        {R"(Left="5" SHOWCMD="3")", 0, 0, 0, 0},  // attribute names match exactly
        {R"(left="-99999999999" flags="-1")", 0, LONG_MIN, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        CCleanAppConfig store = place.MakeStore();
        const WINDOWPLACEMENT wp =
            LoadFrom(store, std::string("<config><WindowPlacement ") + c.attributes + "/></config>");
        EXPECT_EQ(wp.showCmd, c.showCmd) << c.attributes;
        EXPECT_EQ(wp.rcNormalPosition.left, c.left) << c.attributes;
        EXPECT_EQ(wp.ptMaxPosition.x, c.maxX) << c.attributes;
        EXPECT_EQ(wp.flags, c.flags) << c.attributes;
    }
}

TEST_F(ConfigTest, WritesTheFileInItsFormat) {
    CCleanAppConfig store = place.MakeStore();
    EXPECT_EQ(SavedFile(store),
              "<?xml version=\"1.0\"?>\n"
              "<config>\n"
              "\t<windowplacement flags=\"2\" minposx=\"-1\" minposy=\"-1\" maxposx=\"-8\" maxposy=\"-31\" "
              "left=\"10\" top=\"20\" right=\"810\" bottom=\"600\" showcmd=\"3\" />\n"
              "\t<firstrun>no</firstrun>\n"
              "\t<erasemode>1</erasemode>\n"
              "\t<cleanmode>0</cleanmode>\n"
              "\t<scanerasenoshow>0</scanerasenoshow>\n"
              "\t<shrednoshow>0</shrednoshow>\n"
              "\t<autoclean>0</autoclean>\n"
              "</config>\n");
}

TEST_F(ConfigTest, SaveKeepsOnlyWhatTheStoreWrites) {
    CCleanAppConfig store = place.MakeStore();
    LoadFrom(store,
             "<config><lastupdatecheck>1450000000</lastupdatecheck><autocheckupdates>0</autocheckupdates>"
             "<askbeforedownload>0</askbeforedownload><EraseMode>7</EraseMode><unknown>x</unknown>"
             "<cleanmode>3</cleanmode><autoclean>1</autoclean></config>");
    EXPECT_EQ(store.LastUpdateCheck(), 1450000000);
    EXPECT_EQ(store.GetNumber(PREF_AUTO_CHECK_UPDATES), 0);
    EXPECT_EQ(store.GetNumber(PREF_ASK_BEFORE_DOWNLOAD), 0);
    const std::string saved = SavedFile(store);
    for (const char* gone : {"lastupdatecheck", "autocheckupdates", "askbeforedownload", "EraseMode", "unknown"})
        EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
    EXPECT_NE(saved.find("<cleanmode>3</cleanmode>"), std::string::npos);
    EXPECT_NE(saved.find("<autoclean>1</autoclean>"), std::string::npos);
}

TEST_F(ConfigTest, FirstRunEndsWithTheFirstSave) {
    {
        CCleanAppConfig store = place.MakeStore();
        WINDOWPLACEMENT wp{};
        store.LoadPreferences(wp);
        EXPECT_EQ(store.GetNumber(PREF_FIRST_RUN), 1);
        store.SetNumber(PREF_ERASE_MODE, 7);
        store.SetNumber(PREF_SHRED_NO_SHOW, 1);
        ASSERT_TRUE(store.SavePreferences(SamplePlacement()));
    }
    CCleanAppConfig next = place.MakeStore();
    const WINDOWPLACEMENT wp = LoadFrom(next, [&] {
        std::string bytes;
        ReadFileBytes(place.PreferencesPath(), bytes);
        return bytes;
    }());
    EXPECT_EQ(next.GetNumber(PREF_FIRST_RUN), 0);
    EXPECT_EQ(next.GetNumber(PREF_ERASE_MODE), 7);
    EXPECT_EQ(next.GetNumber(PREF_SHRED_NO_SHOW), 1);
    const WINDOWPLACEMENT expected = SamplePlacement();
    EXPECT_EQ(wp.flags, expected.flags);
    EXPECT_EQ(wp.showCmd, expected.showCmd);
    EXPECT_EQ(wp.ptMinPosition.y, -1);
    EXPECT_EQ(wp.ptMaxPosition.x, -8);
    EXPECT_EQ(wp.ptMaxPosition.y, -31);
    EXPECT_EQ(wp.rcNormalPosition.bottom, 600);
}

TEST_F(ConfigTest, SavesTheWindowsOwnPlacement) {
    HWND window = CreateWindowExW(0, L"STATIC", L"placement", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(window);
    WINDOWPLACEMENT wp = SamplePlacement();
    wp.showCmd = SW_SHOWNORMAL;
    wp.flags = WPF_SETMINPOSITION;
    wp.rcNormalPosition = {-40, 30, 500, 400};
    ASSERT_TRUE(SetWindowPlacement(window, &wp));
    WINDOWPLACEMENT actual{};
    actual.length = sizeof(actual);
    ASSERT_TRUE(GetWindowPlacement(window, &actual));

    CCleanAppConfig store = place.MakeStore();
    store.SavePreferences(window);
    DestroyWindow(window);

    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(place.PreferencesPath(), bytes));
    CCleanAppConfig next = place.MakeStore();
    const WINDOWPLACEMENT read = LoadFrom(next, bytes);
    EXPECT_EQ(read.rcNormalPosition.left, actual.rcNormalPosition.left);
    EXPECT_EQ(read.rcNormalPosition.right, actual.rcNormalPosition.right);
    EXPECT_EQ(read.ptMinPosition.x, actual.ptMinPosition.x);
    EXPECT_EQ(read.rcNormalPosition.left, -40);
}

TEST_F(ConfigTest, FailedSaveKeepsTheOldFile) {
    const std::string old = "<config><firstrun>no</firstrun><erasemode>3</erasemode></config>";
    CCleanAppConfig store = place.MakeStore();
    LoadFrom(store, old);

    // The file beside cannot be created: a folder stands in its way.
    const std::wstring beside = place.PreferencesPath() + L".new";
    ASSERT_TRUE(CreateDirectoryW(beside.c_str(), nullptr));
    EXPECT_FALSE(store.SavePreferences(SamplePlacement()));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(place.PreferencesPath(), bytes));
    EXPECT_EQ(bytes, old);
    RemoveDirectoryW(beside.c_str());

    // The old file cannot be replaced: another program holds it open.
    {
        UniqueFile holder(CreateFileW(place.PreferencesPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        EXPECT_FALSE(store.SavePreferences(SamplePlacement()));
    }
    ASSERT_TRUE(ReadFileBytes(place.PreferencesPath(), bytes));
    EXPECT_EQ(bytes, old);
    EXPECT_FALSE(PathExists(beside)) << "nothing is left beside the file";

    EXPECT_TRUE(store.SavePreferences(SamplePlacement()));
    ASSERT_TRUE(ReadFileBytes(place.PreferencesPath(), bytes));
    EXPECT_NE(bytes.find("<erasemode>3</erasemode>"), std::string::npos);
}

TEST_F(ConfigTest, LinksCarryTheAffiliateSuffix) {
    configtest::LoadTestSkin(kLinkSkin);
    const std::wstring key = kAffiliateKey;
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AffiliateID");

    CCleanAppConfig store = place.MakeStore();
    WINDOWPLACEMENT wp{};
    store.LoadPreferences(wp);
    EXPECT_EQ(store.GetText(PREF_SUPPORT_URL), L"https://s.example/?a=1&uid=0");
    EXPECT_EQ(store.GetText(PREF_COMPANY_URL), L"https://c.example/?b=2&uid=0");
    EXPECT_EQ(store.GetText(PREF_HELP_URL), L"https://h.example/?c=118&uid=0");

    struct Case {
        const wchar_t* id;
        const wchar_t* suffix;
    };
    const Case cases[] = {{L"4711", L"&uid=4711"}, {L"", L"&uid="}, {L"a b&c=d", L"&uid=a%20b%26c%3Dd"}};
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AffiliateID", REG_SZ, c.id,
                                  static_cast<DWORD>((wcslen(c.id) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        store.LoadLinks();
        EXPECT_EQ(store.GetText(PREF_COMPANY_URL), std::wstring(L"https://c.example/?b=2") + c.suffix);
    }
    // A value of the wrong type counts as missing.
    const DWORD number = 5;
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"AffiliateID", REG_DWORD, &number, sizeof(number));
    store.LoadLinks();
    EXPECT_EQ(store.GetText(PREF_HELP_URL), L"https://h.example/?c=118&uid=0");
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    TheSkin().Reset();
}

}  // namespace
