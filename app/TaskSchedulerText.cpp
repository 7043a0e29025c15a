#include <cwchar>

#include "app/TaskScheduler.h"

// Readable text of a trigger record, in the spirit of the scheduler's own
// texts: when it runs, how often and from which date.
namespace {

std::wstring Format(const wchar_t* format, int a, int b = 0, int c = 0) {
    wchar_t buffer[64] = {};
    std::swprintf(buffer, 64, format, a, b, c);
    return buffer;
}

std::wstring TimeText(const TASK_TRIGGER& t) { return Format(L"%02d:%02d", t.wStartHour, t.wStartMinute); }

std::wstring DateText(const TASK_TRIGGER& t) {
    return Format(L"%04d-%02d-%02d", t.wBeginYear, t.wBeginMonth, t.wBeginDay);
}

// "A", "A and B", "A, B and C"
std::wstring JoinList(const std::vector<std::wstring>& parts) {
    std::wstring text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += (i + 1 == parts.size()) ? L" and " : L", ";
        text += parts[i];
    }
    return text;
}

std::wstring DaysOfWeekText(unsigned days) {
    static const wchar_t* const names[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                           L"Thursday", L"Friday", L"Saturday"};
    // Monday first, Sunday last, as a week reads.
    static const int order[] = {1, 2, 3, 4, 5, 6, 0};
    std::vector<std::wstring> parts;
    for (int day : order)
        if (days & (1u << day)) parts.emplace_back(names[day]);
    return parts.empty() ? L"no day" : JoinList(parts);
}

std::wstring DaysOfMonthText(DWORD days) {
    std::vector<std::wstring> parts;
    for (int day = 1; day <= 31; ++day)
        if (days & (1ul << (day - 1))) parts.push_back(Format(L"%d", day));
    return parts.empty() ? L"no day" : L"day " + JoinList(parts);
}

std::wstring MonthsText(unsigned months) {
    static const wchar_t* const names[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                           L"July",    L"August",   L"September", L"October", L"November", L"December"};
    if ((months & 0xFFF) == 0xFFF) return L"every month";
    std::vector<std::wstring> parts;
    for (int m = 0; m < 12; ++m)
        if (months & (1u << m)) parts.emplace_back(names[m]);
    return parts.empty() ? L"no month" : JoinList(parts);
}

std::wstring EveryText(int interval, const wchar_t* one, const wchar_t* many) {
    if (interval <= 1) return std::wstring(L"Every ") + one;
    return Format(L"Every %d ", interval) + many;
}

}  // namespace

std::wstring FormatTriggerText(const TASK_TRIGGER& t) {
    std::wstring text;
    switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_ONCE:
        text = L"At " + TimeText(t) + L" on " + DateText(t);
        break;
    case TASK_TIME_TRIGGER_DAILY:
        text = EveryText(t.Type.Daily.DaysInterval, L"day", L"days") + L" at " + TimeText(t) + L", starting " +
               DateText(t);
        break;
    case TASK_TIME_TRIGGER_WEEKLY:
        text = EveryText(t.Type.Weekly.WeeksInterval, L"week", L"weeks") + L" on " +
               DaysOfWeekText(t.Type.Weekly.rgfDaysOfTheWeek) + L" at " + TimeText(t) + L", starting " + DateText(t);
        break;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        text = L"On " + DaysOfMonthText(t.Type.MonthlyDate.rgfDays) + L" of " +
               MonthsText(t.Type.MonthlyDate.rgfMonths) + L" at " + TimeText(t) + L", starting " + DateText(t);
        break;
    case TASK_TIME_TRIGGER_MONTHLYDOW: {
        static const wchar_t* const weeks[] = {L"first", L"second", L"third", L"fourth", L"last"};
        const int week = t.Type.MonthlyDOW.wWhichWeek;
        text = std::wstring(L"On the ") + (week >= 1 && week <= 5 ? weeks[week - 1] : L"?") + L" " +
               DaysOfWeekText(t.Type.MonthlyDOW.rgfDaysOfTheWeek) + L" of " +
               MonthsText(t.Type.MonthlyDOW.rgfMonths) + L" at " + TimeText(t) + L", starting " + DateText(t);
        break;
    }
    case TASK_EVENT_TRIGGER_ON_IDLE:
        text = L"When the computer is idle";
        break;
    case TASK_EVENT_TRIGGER_AT_SYSTEMSTART:
        text = L"At system start";
        break;
    case TASK_EVENT_TRIGGER_AT_LOGON:
        text = L"At log on";
        break;
    default:
        text = Format(L"Trigger of unknown type %d", t.TriggerType);
        break;
    }
    if (t.rgFlags & TASK_TRIGGER_FLAG_DISABLED) text += L" (disabled)";
    return text;
}
