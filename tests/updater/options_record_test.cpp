// The options record in the registry: defaults, reading whatever type a
// value has, and which values a save stores.
#include <gtest/gtest.h>

#include <string>

#include "updater/QuilletOptions.h"

namespace {

const wchar_t kKey[] = L"Software\\TavrelOptionsTest";

class OptionsRecord : public testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    }
    void TearDown() override {
        RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }
    void Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    bool Has(const wchar_t* name) { return RegQueryValueExW(m_key, name, nullptr, nullptr, nullptr, nullptr) == 0; }
    DWORD Read(const wchar_t* name, DWORD* type = nullptr) {
        DWORD value = 0, size = sizeof(value);
        RegQueryValueExW(m_key, name, nullptr, type, reinterpret_cast<BYTE*>(&value), &size);
        return value;
    }
    HKEY m_key = nullptr;
};

TEST_F(OptionsRecord, FreshRecordThenDefaultsThenStoredValues) {
    CQuilletOptions options;
    EXPECT_EQ(options.hour, 2u);
    EXPECT_EQ(options.minute, 0u);
    EXPECT_EQ(options.taskType, 0u);
    EXPECT_EQ(options.proxyPort, 80u);
    EXPECT_EQ(options.closeWindow, 1u);

    // A missing key leaves the record; an empty key gives the defaults.
    options.hour = 9;
    options.Load(L"Software\\TavrelOptionsTest\\Missing");
    EXPECT_EQ(options.hour, 9u);
    options.Load(kKey);
    EXPECT_EQ(options.hour, 2u);
    EXPECT_EQ(options.minute, 15u);
    EXPECT_EQ(options.taskType, 1u);
    EXPECT_EQ(options.daysOfTheWeek, 1u);
    EXPECT_EQ(options.dayOfMonth, 1u);
    EXPECT_EQ(options.checkAtStartUp, 1u);

    // Any type is read as four bytes; a too long address reads as empty.
    const DWORD six = 6;
    Set(L"TimeHour", REG_DWORD, &six, 4);
    Set(L"TimeMinute", REG_BINARY, "\x07\x00\x00\x00", 4);
    Set(L"UpdateType", REG_SZ, L"\x0002", 4);
    Set(L"ProxyAddress", REG_SZ, L"proxy.lan", 20);
    options.Load(kKey);
    EXPECT_EQ(options.hour, 6u);
    EXPECT_EQ(options.minute, 7u);
    EXPECT_EQ(options.updateType, 2u);
    EXPECT_EQ(options.proxyAddress, L"proxy.lan");
    const std::wstring longAddress(130, L'p');
    Set(L"ProxyAddress", REG_SZ, longAddress.c_str(), static_cast<DWORD>((longAddress.size() + 1) * 2));
    options.Load(kKey);
    EXPECT_EQ(options.proxyAddress, L"");
}

TEST_F(OptionsRecord, SaveStoresTheScheduleOnlyAfterARebuild) {
    CQuilletOptions options;
    options.updateType = 2;
    options.taskType = CQuilletOptions::kWeekly;
    options.daysOfTheWeek = 0x14;
    options.weeksInterval = 1;
    options.hour = 4;
    options.minute = 30;
    options.useProxy = 1;
    options.proxyAddress = L"proxy.lan";
    options.proxyPort = 8080;
    options.checkAtStartUp = 0;

    options.Save(kKey, false);
    EXPECT_EQ(Read(L"UseProxy"), 1u);
    EXPECT_EQ(Read(L"ProxyPort"), 8080u);
    EXPECT_EQ(Read(L"CheckUpdatesOnStartUp"), 0u);
    EXPECT_FALSE(Has(L"UpdateType"));
    EXPECT_FALSE(Has(L"TimeHour"));

    options.Save(kKey, true);
    DWORD type = 0;
    EXPECT_EQ(Read(L"TaskType", &type), 1u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(Read(L"UpdateType", &type), 2u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(Read(L"DaysOftheWeek"), 0x14u);
    EXPECT_EQ(Read(L"TimeMinute"), 30u);
    EXPECT_FALSE(Has(L"DayofMonth"));
    EXPECT_FALSE(Has(L"DaysInterval"));

    CQuilletOptions loaded;
    loaded.Load(kKey);
    EXPECT_EQ(loaded.ProxyText(), L"proxy.lan:8080");
    loaded.useProxy = 0;
    EXPECT_EQ(loaded.ProxyText(), L"");

    // Without the key nothing is stored (it is not created).
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    options.Save(kKey, true);
    HKEY gone = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &gone), ERROR_SUCCESS);
}

}  // namespace
