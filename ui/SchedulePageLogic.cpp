#include "ui/SchedulePageLogic.h"

ScheduleValues ValuesFromTrigger(const TASK_TRIGGER& trigger) {
    ScheduleValues values;
    if (trigger.TriggerType == TASK_TIME_TRIGGER_WEEKLY) {
        for (int day = 0; day < 7; ++day) values.days[day] = (trigger.Type.Weekly.rgfDaysOfTheWeek & (1 << day)) != 0;
    } else if (trigger.TriggerType == TASK_TIME_TRIGGER_DAILY) {
        for (bool& day : values.days) day = true;
    }
    values.hour = trigger.wStartHour;
    values.minute = trigger.wStartMinute;
    return values;
}

void StoreValuesIntoTrigger(const ScheduleValues& values, TASK_TRIGGER& trigger) {
    trigger.wStartHour = static_cast<WORD>(values.hour);
    trigger.wStartMinute = static_cast<WORD>(values.minute);
    trigger.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
    WORD days = 0;
    for (int day = 0; day < 7; ++day)
        if (values.days[day]) days |= static_cast<WORD>(1 << day);
    trigger.Type.Weekly.WeeksInterval = 1;
    trigger.Type.Weekly.rgfDaysOfTheWeek = days;
}

TASK_TRIGGER NewScheduleTrigger(const ScheduleValues& values, const SYSTEMTIME& today) {
    TASK_TRIGGER trigger = {};
    trigger.cbTriggerSize = sizeof(trigger);
    StoreValuesIntoTrigger(values, trigger);
    trigger.wBeginYear = today.wYear;
    trigger.wBeginMonth = today.wMonth;
    trigger.wBeginDay = today.wDay;
    return trigger;
}

bool AnyDayTicked(const ScheduleValues& values) {
    for (bool day : values.days)
        if (day) return true;
    return false;
}

int RowAfterDelete(int deleted, int rows) { return deleted == rows - 1 ? deleted - 1 : deleted; }

bool IsNoSchedule(int count, const TASK_TRIGGER* first) {
    return count == 0 || (count == 1 && first && (first->rgFlags & TASK_TRIGGER_FLAG_DISABLED));
}
