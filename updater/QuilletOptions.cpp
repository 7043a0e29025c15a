#include "updater/QuilletOptions.h"

#include "base/UniqueResource.h"

namespace {

struct NumberValue {
    const wchar_t* name;
    DWORD CQuilletOptions::*field;
    DWORD fallback;  // when the value is missing
};

const NumberValue kNumbers[] = {
    {L"UpdateType", &CQuilletOptions::updateType, 0},
    {L"TaskType", &CQuilletOptions::taskType, 1},
    {L"DaysInterval", &CQuilletOptions::daysInterval, 1},
    {L"WeeksInterval", &CQuilletOptions::weeksInterval, 1},
    {L"DaysOftheWeek", &CQuilletOptions::daysOfTheWeek, 1},
    {L"DayofMonth", &CQuilletOptions::dayOfMonth, 1},
    {L"TimeHour", &CQuilletOptions::hour, 2},
    {L"TimeMinute", &CQuilletOptions::minute, 15},
    {L"UseProxy", &CQuilletOptions::useProxy, 0},
    {L"ProxyPort", &CQuilletOptions::proxyPort, 80},
    {L"CloseUpdateWindow", &CQuilletOptions::closeWindow, 1},
    {L"CheckUpdatesOnStartUp", &CQuilletOptions::checkAtStartUp, 1},
};

DWORD ReadFourBytes(HKEY key, const wchar_t* name, DWORD fallback) {
    BYTE data[4] = {};
    DWORD size = sizeof(data);
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, data, &size);
    if (status == ERROR_FILE_NOT_FOUND) return fallback;
    // A value shorter than four bytes fills the rest with zeros; a longer
    // one (ERROR_MORE_DATA) is not read.
    if (status != ERROR_SUCCESS) return fallback;
    DWORD value = 0;
    memcpy(&value, data, sizeof(value));
    return value;
}

void WriteBinary(HKEY key, const wchar_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

}  // namespace

void CQuilletOptions::Load(const std::wstring& key) {
    if (key.empty()) return;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return;
    UniqueHKey opened(raw);
    for (const auto& n : kNumbers) this->*n.field = ReadFourBytes(opened.get(), n.name, n.fallback);
    wchar_t address[130] = {};
    DWORD size = 260;
    DWORD type = 0;
    if (RegQueryValueExW(opened.get(), L"ProxyAddress", nullptr, &type, reinterpret_cast<BYTE*>(address), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        address[129] = L'\0';
        proxyAddress = address;
    } else {
        proxyAddress.clear();
    }
}

void CQuilletOptions::Save(const std::wstring& key, bool taskRebuilt) const {
    if (key.empty()) return;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return;
    UniqueHKey opened(raw);
    HKEY k = opened.get();
    WriteBinary(k, L"UseProxy", useProxy);
    WriteBinary(k, L"ProxyPort", proxyPort);
    RegSetValueExW(k, L"ProxyAddress", 0, REG_SZ, reinterpret_cast<const BYTE*>(proxyAddress.c_str()),
                   static_cast<DWORD>((proxyAddress.size() + 1) * sizeof(wchar_t)));
    WriteBinary(k, L"CloseUpdateWindow", closeWindow);
    WriteBinary(k, L"CheckUpdatesOnStartUp", checkAtStartUp);
    if (!taskRebuilt) return;
    WriteBinary(k, L"UpdateType", updateType);
    RegSetValueExW(k, L"TaskType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&taskType), sizeof(taskType));
    if (taskType == kDaily) WriteBinary(k, L"DaysInterval", daysInterval);
    if (taskType == kWeekly) {
        WriteBinary(k, L"DaysOftheWeek", daysOfTheWeek);
        WriteBinary(k, L"WeeksInterval", weeksInterval);
    }
    if (taskType == kMonthly) WriteBinary(k, L"DayofMonth", dayOfMonth);
    WriteBinary(k, L"TimeHour", hour);
    WriteBinary(k, L"TimeMinute", minute);
}

std::wstring CQuilletOptions::ProxyText() const {
    if (!useProxy || proxyAddress.empty()) return std::wstring();
    return proxyAddress + L":" + std::to_wstring(proxyPort);
}
