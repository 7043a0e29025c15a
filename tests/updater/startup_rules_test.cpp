// The start-up's rules without a window: switches and the time rules.
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "updater/UpdateSettingsStore.h"
#include "updater/UpdateStartup.h"

namespace {

TEST(UpdateStartup, SwitchesAreWholeLinesInAnyCase) {
    const struct {
        const wchar_t* line;
        StartSwitch expected;
    } cases[] = {
        {L"-AddTask", StartSwitch::AddTask},         {L"-addtask", StartSwitch::AddTask},
        {L"-DELETETASK", StartSwitch::DeleteTask},   {L"-shutdown", StartSwitch::ShutDown},
        {L"-oPtIoNs", StartSwitch::Options},         {L"-FS", StartSwitch::Force},
        {L"-startuptask", StartSwitch::StartupTask}, {L"-Options -fs", StartSwitch::None},
        {L" -fs", StartSwitch::None},                {L"", StartSwitch::None},
        {L"quillet3url:x", StartSwitch::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseStartSwitch(c.line), c.expected) << c.line;
}

TEST(UpdateStartup, LastUpdateRules) {
    const long long now = 1800000000;
    auto binary = [](long long ago) { return LastUpdateValue{true, true, true, 1800000000 - ago}; };
    const struct {
        const char* name;
        LastUpdateValue value;
        StartupTaskVerdict task;
        bool twelveHours;
    } cases[] = {
        {"no key", {}, StartupTaskVerdict::NoMark, true},
        {"no value", {true, false, false, 0}, StartupTaskVerdict::Due, true},
        {"two hours", binary(7200), StartupTaskVerdict::TooRecent, false},
        {"three days", binary(3 * 86400), StartupTaskVerdict::TooRecent, true},
        {"eight days", binary(8 * 86400), StartupTaskVerdict::Due, true},
        {"exactly twelve hours", binary(43200), StartupTaskVerdict::TooRecent, false},
        {"in the future", binary(-86400), StartupTaskVerdict::TooRecent, false},
        {"other type", {true, true, false, 0}, StartupTaskVerdict::NoMark, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgeStartupTask(c.value, now), c.task);
        EXPECT_EQ(TwelveHourRuleAllows(c.value, now), c.twelveHours);
    }
}

// The values as stored in the real registry, including kinds another
// program may have left.
TEST(UpdateStartup, StoredValues) {
    const std::wstring key = L"Software\\TavrelTest\\StartupRules";
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    const CUpdateSettingsStore store(key);
    EXPECT_FALSE(store.ReadLastUpdate().keyOpened);
    EXPECT_TRUE(store.ReadCloseWindow());
    EXPECT_EQ(store.ReadCommand(), L"");

    store.WriteLastUpdate(1234567890123LL);
    LastUpdateValue value = store.ReadLastUpdate();
    EXPECT_TRUE(value.keyOpened && value.read && value.binary);
    EXPECT_EQ(value.seconds, 1234567890123LL);

    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
    const BYTE shortValue[4] = {1, 2, 3, 4};
    RegSetValueExW(raw, L"LastUpdate", 0, REG_BINARY, shortValue, 4);
    value = store.ReadLastUpdate();
    EXPECT_TRUE(value.keyOpened && !value.read);
    const DWORD number = 5;
    RegSetValueExW(raw, L"LastUpdate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    value = store.ReadLastUpdate();
    EXPECT_TRUE(value.read && !value.binary);
    RegCloseKey(raw);

    store.WriteCommand(L"-fs");
    EXPECT_EQ(store.ReadCommand(), L"-fs");
    store.WriteCloseWindow(false);
    EXPECT_FALSE(store.ReadCloseWindow());
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.rcNormalPosition = RECT{10, 20, 300, 400};
    store.WritePlacement(placement);
    ASSERT_TRUE(store.ReadPlacement().has_value());
    EXPECT_EQ(store.ReadPlacement()->rcNormalPosition.top, 20);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TavrelTest");
}

}  // namespace
