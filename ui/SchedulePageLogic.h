#pragma once
#include <windows.h>
#include <mstask.h>

// The schedule pages' plain parts: the options dialog's values and how they
// go into and come out of a scheduler trigger, and which row the list
// selects after a change.

// What the options dialog edits: weekly, on the ticked days, at hour:minute.
struct ScheduleValues {
    bool days[7] = {false, false, false, false, true, false, false};  // Sunday first; Thursday
    int hour = 5;
    int minute = 0;
};

// The values a trigger shows in the dialog: a weekly trigger its days, a
// daily trigger every day, any other kind the new dialog's Thursday; the
// hour and minute of its start.
ScheduleValues ValuesFromTrigger(const TASK_TRIGGER& trigger);
// Makes the trigger weekly (every week) on the values' days at their hour
// and minute; everything else in it (begin date, flags) stays.
void StoreValuesIntoTrigger(const ScheduleValues& values, TASK_TRIGGER& trigger);
// A new trigger from the values, beginning on `today`.
TASK_TRIGGER NewScheduleTrigger(const ScheduleValues& values, const SYSTEMTIME& today);
// OK is enabled exactly while a day is ticked.
bool AnyDayTicked(const ScheduleValues& values);

// Whether a task's triggers amount to no schedule: a scheduler may keep a
// task stored without triggers only with a disabled trigger of its own
// (Wine gives it a disabled daily one), and a disabled trigger never starts
// a scan. So a lone disabled trigger shows as no schedule, and the next Add
// takes its place.
bool IsNoSchedule(int count, const TASK_TRIGGER* first);

// The limit of triggers a scan task may have through the page.
constexpr int kMaxScheduleTriggers = 10;
// Whether Add may add another trigger to a task with `count` (-1 unknown).
inline bool MayAddTrigger(int count) { return count < kMaxScheduleTriggers; }
// The row selected after deleting row `deleted` of `rows`: the same index,
// or the row above when the last row went.
int RowAfterDelete(int deleted, int rows);
