#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ConfigFixture.h"
#include "app/InstallInfo.h"
#include "app/Registry.h"
#include "base/UniqueResource.h"

using configtest::ConfigPlace;

namespace {

ULONGLONG FileTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

class InstallInfoTest : public testing::Test {
protected:
    std::wstring Key() const { return ProductKeyPath(place.company, place.app); }
    void SetUserValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Key().c_str(), name, type, data, size), ERROR_SUCCESS);
    }
    void SetUserText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
        SetUserValue(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    std::optional<std::wstring> UserText(const wchar_t* name) {
        const std::wstring none = L"<none>";
        const std::wstring text = ReadRegText(HKEY_CURRENT_USER, Key(), name, none);
        return text == none ? std::nullopt : std::optional<std::wstring>(text);
    }

    ConfigPlace place;
};

TEST(PartnerSource, TakesTheTextBetweenTheFirstTwoUnderscoresOfTheFileName) {
    struct Case {
        const wchar_t* name;
        std::optional<std::wstring> expected;
    };
    const Case cases[] = {
        {L"setup_1234_x.exe", L"1234"},
        {L"C:\\dl\\a_b_c\\setup_77_z.exe", L"77"},
        {L"C:/dl/a_b_c/setup_78_z.exe", L"78"},
        {L"setup_1234.exe", std::nullopt},
        {L"setup__x.exe", L""},
        {L"setup_1_2_3.exe", L"1"},
        {L"C:\\a_1_b\\", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PartnerSourceId(c.name), c.expected) << testing::PrintToString(std::wstring(c.name));
}

TEST_F(InstallInfoTest, RecordsTimeAndPartnerSource) {
    struct Case {
        const char* name;
        std::optional<std::wstring> installName;  // none: the value does not exist
        std::optional<std::wstring> sourceId;     // none: no KOVNET_SID written
    };
    const Case cases[] = {
        {"name with a partner", L"setup_1234_x.exe", L"1234"},
        {"only the file name is searched", L"C:\\dl\\a_b_c\\setup_77_z.exe", L"77"},
        {"one underscore", L"setup_1234.exe", std::nullopt},
        {"empty partner", L"setup__x.exe", L""},
        {"empty name", L"", std::nullopt},
        {"no name", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str());
        if (c.installName) SetUserText(L"KOVNET_INST_NAME", *c.installName);
        const ULONGLONG before = FileTimeNow();
        EXPECT_TRUE(RecordInstallInfo(place.company, place.app)) << c.name;
        const ULONGLONG after = FileTimeNow();

        const std::optional<ULONGLONG> installTime = ReadInstallTime(place.company, place.app);
        ASSERT_TRUE(installTime) << c.name;
        EXPECT_GE(*installTime, before) << c.name;
        EXPECT_LE(*installTime, after) << c.name;
        EXPECT_EQ(UserText(L"KOVNET_INST_NAME"), std::wstring()) << c.name;
        EXPECT_EQ(UserText(L"KOVNET_SID"), c.sourceId) << c.name;
    }
}

TEST_F(InstallInfoTest, ValuesOfOtherTypes) {
    // Texts are taken as stored: not expanded, multi-strings joined.
    SetUserText(L"KOVNET_INST_NAME", L"%TEMP%\\setup_55_x.exe", REG_EXPAND_SZ);
    RecordInstallInfo(place.company, place.app);
    EXPECT_EQ(UserText(L"KOVNET_SID"), L"55");

    const wchar_t multi[] = L"dl_9_a\0second\0";
    SetUserValue(L"KOVNET_INST_NAME", REG_MULTI_SZ, multi, sizeof(multi));
    EXPECT_EQ(ReadRegText(HKEY_CURRENT_USER, Key(), L"KOVNET_INST_NAME"), L"dl_9_a, second");
    RecordInstallInfo(place.company, place.app);
    EXPECT_EQ(UserText(L"KOVNET_SID"), L"9");

    // A text without its terminating null is still read whole.
    const wchar_t unterminated[] = {L'a', L'_', L'3', L'_'};
    SetUserValue(L"KOVNET_INST_NAME", REG_SZ, unterminated, sizeof(unterminated));
    RecordInstallInfo(place.company, place.app);
    EXPECT_EQ(UserText(L"KOVNET_SID"), L"3");

    // A number or binary data is no name: nothing is taken from it, and the
    // value is blanked as a text.
    for (DWORD type : {static_cast<DWORD>(REG_DWORD), static_cast<DWORD>(REG_BINARY)}) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, Key().c_str(), L"KOVNET_SID");
        const DWORD number = 0x5F315F;  // "_1_" if it were read as text
        SetUserValue(L"KOVNET_INST_NAME", type, &number, sizeof(number));
        RecordInstallInfo(place.company, place.app);
        EXPECT_EQ(UserText(L"KOVNET_SID"), std::nullopt) << type;
        EXPECT_EQ(UserText(L"KOVNET_INST_NAME"), std::wstring()) << type;
    }

    // An install time of the wrong type or size is not read.
    const DWORD small = 7;
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, Key().c_str(), L"InstallTime", REG_DWORD, &small, sizeof(small)),
              ERROR_SUCCESS);
    EXPECT_FALSE(ReadInstallTime(place.company, place.app));
    const ULONGLONG big = 1;
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, Key().c_str(), L"InstallTime", REG_BINARY, &big, sizeof(big)),
              ERROR_SUCCESS);
    EXPECT_FALSE(ReadInstallTime(place.company, place.app));
}

TEST_F(InstallInfoTest, RegistryTextHelpers) {
    EXPECT_EQ(ReadRegText(HKEY_CURRENT_USER, Key(), L"missing", L"fallback"), L"fallback");
    EXPECT_EQ(WriteRegText(HKEY_CURRENT_USER, Key() + L"\\deeper", L"v", L"text"), ERROR_SUCCESS);
    EXPECT_EQ(ReadRegText(HKEY_CURRENT_USER, Key() + L"\\deeper", L"v"), L"text");
    // The stored size includes the terminating null.
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, (Key() + L"\\deeper").c_str(), L"v", RRF_RT_ANY, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 5 * sizeof(wchar_t));
    const std::wstring long_text(40000, L'x');
    EXPECT_EQ(WriteRegText(HKEY_CURRENT_USER, Key(), L"long", long_text), ERROR_SUCCESS);
    EXPECT_EQ(ReadRegText(HKEY_CURRENT_USER, Key(), L"long"), long_text);
}

}  // namespace

// Without a company or program name there is no product key: "-install"
// writes nothing, and above all nothing into the root "Software" keys.
TEST(InstallInfo, MissingProductNamesWriteNothing) {
    const std::wstring probe = L"VelspritRootProbe";
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software", L"KOVNET_INST_NAME");
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"Software", L"InstallTime");
    const std::pair<std::wstring, std::wstring> cases[] = {{L"", probe}, {probe, L""}, {L"", L""}};
    for (const auto& [company, app] : cases) {
        EXPECT_EQ(ProductKeyPath(company, app), L"");
        EXPECT_FALSE(RecordInstallInfo(company, app));
        EXPECT_FALSE(ReadInstallTime(company, app).has_value());
    }
    const std::wstring none = L"<none>";
    EXPECT_EQ(ReadRegText(HKEY_CURRENT_USER, L"Software", L"KOVNET_INST_NAME", none), none);
    EXPECT_FALSE(ReadRegQword(HKEY_LOCAL_MACHINE, L"Software", L"InstallTime").has_value());
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        UniqueHKey key;
        EXPECT_NE(RegOpenKeyExW(root, (L"Software\\" + probe).c_str(), 0, KEY_READ, key.put()), ERROR_SUCCESS);
    }
}
