#include "updater/UpdateStartup.h"

StartSwitch ParseStartSwitch(const std::wstring& commandLine) {
    static const struct {
        const wchar_t* text;
        StartSwitch value;
    } switches[] = {
        {L"-AddTask", StartSwitch::AddTask}, {L"-DeleteTask", StartSwitch::DeleteTask},
        {L"-ShutDown", StartSwitch::ShutDown}, {L"-Options", StartSwitch::Options},
        {L"-fs", StartSwitch::Force},          {L"-StartupTask", StartSwitch::StartupTask},
    };
    for (const auto& s : switches)
        if (CompareStringOrdinal(commandLine.c_str(), static_cast<int>(commandLine.size()), s.text, -1, TRUE) ==
            CSTR_EQUAL)
            return s.value;
    return StartSwitch::None;
}

StartupTaskVerdict JudgeStartupTask(const LastUpdateValue& value, long long now) {
    if (!value.keyOpened) return StartupTaskVerdict::NoMark;
    if (!value.read) return StartupTaskVerdict::Due;
    if (!value.binary) return StartupTaskVerdict::NoMark;
    return now - value.seconds > kStartupTaskAge ? StartupTaskVerdict::Due : StartupTaskVerdict::TooRecent;
}

bool TwelveHourRuleAllows(const LastUpdateValue& value, long long now) {
    if (!value.keyOpened || !value.read) return true;
    return value.binary && now - value.seconds > kUpdateInterval;
}

long long UnixNow() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t{};
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return static_cast<long long>((t.QuadPart - 116444736000000000ULL) / 10000000ULL);
}
