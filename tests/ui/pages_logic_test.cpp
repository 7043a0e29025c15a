// The plain parts of the shredder, settings and schedule pages: pass counts
// and their controls, the file dialog's selection, the shred report, the
// schedule values and triggers, and how controls follow a resized page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ResizeMap.h"
#include "ui/SchedulePageLogic.h"
#include "ui/SettingsPageLogic.h"
#include "ui/ShredderPageLogic.h"

namespace {

// Each case pairs a stored erase-pass count with the shredder radio button and the settings combo
// entry that show it. Only 1, 3 and 7 have their own button, so 0, 5, 12 and -1 all show the
// 3-pass button. Entries 0 to 3 show 0, 1, 3 and 7, and any other count lands on entry 2.
TEST(PassCounts, RadioButtonsAndEraseMethodsShowAndStoreTheirCounts) {
    const struct {
        int stored;
        int radio;     // shredder: the button that shows it
        int entry;     // settings: the erase-method entry that shows it
    } cases[] = {
        {1, IDC_SHRED_PASSES_1_RADIO, 1}, {3, IDC_SHRED_PASSES_3_RADIO, 2}, {7, IDC_SHRED_PASSES_7_RADIO, 3},
        {0, IDC_SHRED_PASSES_3_RADIO, 0}, {5, IDC_SHRED_PASSES_3_RADIO, 2}, {12, IDC_SHRED_PASSES_3_RADIO, 2},
        {-1, IDC_SHRED_PASSES_3_RADIO, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RadioForErasePasses(c.stored), c.radio) << c.stored;
        EXPECT_EQ(EraseMethodEntry(c.stored), c.entry) << c.stored;
    }
    // Going back from a button to a count covers only the three buttons, each giving the number on
    // its own label.
    EXPECT_EQ(ErasePassesForRadio(IDC_SHRED_PASSES_1_RADIO), 1);
    EXPECT_EQ(ErasePassesForRadio(IDC_SHRED_PASSES_3_RADIO), 3);
    EXPECT_EQ(ErasePassesForRadio(IDC_SHRED_PASSES_7_RADIO), 7);
    // Entry i stores stored[i], so picking entry 2 stores 3. A stored 5, which entry 2 also shows,
    // would come back as 3 once the user picks that entry.
    const int stored[] = {0, 1, 3, 7};
    for (int entry = 0; entry < 4; ++entry) EXPECT_EQ(EraseMethodPasses(entry), stored[entry]);
}

// The buffer follows the open-file dialog's layout: either one full path, or a folder followed by
// the selected names, each ending in a null, with one more null at the end. The length passed is
// in wchar_t, trailing nulls included.
TEST(OpenFileSelection, OnePathOrAFolderWithNames) {
    // The literal's own terminator follows the explicit one, so this single path ends in two
    // nulls.
    const wchar_t single[] = L"C:\\Users\\a\\one.txt\0";
    EXPECT_EQ(SplitOpenFileSelection(single, sizeof(single) / sizeof(wchar_t)),
              std::vector<std::wstring>{L"C:\\Users\\a\\one.txt"});
    const wchar_t several[] = L"C:\\Users\\a\0one.txt\0two words.doc\0";
    // With more than one piece, the first piece is the folder and each later piece is joined to it
    // with one backslash; a space inside a name stays part of that name.
    EXPECT_EQ(SplitOpenFileSelection(several, sizeof(several) / sizeof(wchar_t)),
              (std::vector<std::wstring>{L"C:\\Users\\a\\one.txt", L"C:\\Users\\a\\two words.doc"}));
    // A drive's root already ends in a backslash.
    const wchar_t root[] = L"D:\\\0x.bin\0y.bin\0";
    // "D:\" already ends in a backslash, so no second one is added: "D:\" + "x.bin" gives
    // "D:\x.bin".
    EXPECT_EQ(SplitOpenFileSelection(root, sizeof(root) / sizeof(wchar_t)),
              (std::vector<std::wstring>{L"D:\\x.bin", L"D:\\y.bin"}));
    // A buffer without its final nulls ends at its size.
    const wchar_t cut[3] = {L'a', L'b', L'c'};
    // Without any null the split stops at the given count of 3, and all three characters become
    // one path.
    EXPECT_EQ(SplitOpenFileSelection(cut, 3), std::vector<std::wstring>{L"abc"});
    // The first character is already the terminator, so there is no path at all and the result is
    // empty.
    EXPECT_TRUE(SplitOpenFileSelection(L"\0", 2).empty());
}

// FirstEntryStartingWith gives the index of the first entry whose text begins with the reported
// path, or -1.
TEST(ShredList, AReportedPathRemovesTheFirstEntryBeginningWithIt) {
    const std::vector<std::wstring> entries{L"C:\\d\\a.txt", L"C:\\d\\sub\\", L"C:\\d\\"};
    EXPECT_EQ(FirstEntryStartingWith(entries, L"C:\\d\\sub\\"), 1);
    // "C:\d\" is a prefix of all three entries, and index 0 comes first, so the answer is 0, not
    // the folder's own entry at 2.
    EXPECT_EQ(FirstEntryStartingWith(entries, L"C:\\d\\"), 0);
    EXPECT_EQ(FirstEntryStartingWith(entries, L"C:\\e"), -1);
    // An empty path matches no entry, even though every string begins with it.
    EXPECT_EQ(FirstEntryStartingWith(entries, L""), -1);
}

// Each section gets its own distinct format string so the assertions can find it, and caveat i
// reads "caveat" + i so a test can tell which caveat index the report printed. The %d placeholders
// take the counts.
ShredReportTexts Texts() {
    ShredReportTexts t;
    t.shredded = L"Shredded: %d";
    t.scheduled = L"At restart: %d";
    t.failed = L"Failed: %d";
    t.notThere = L"Gone: %d";
    t.cancelled = L"Stopped.";
    t.caveatsHeading = L"Caveats:";
    for (int i = 0; i < 8; ++i) t.caveats[i] = L"caveat" + std::to_wstring(i);
    t.allFiles = L"all %d files";
    t.adviceHeading = L"Helps:";
    t.more = L"... and %d more";
    return t;
}

// The contents are never marked overwritten for a failed result or for a file with the compressed
// caveat. Callers pass false for a folder.
ShredOutcome Outcome(const std::wstring& path, ShredResult result, std::uint32_t caveats = 0,
                     bool overwritten = true) {
    ShredOutcome o;
    o.path = path;
    o.result = result;
    o.caveats = caveats;
    o.overwritten = overwritten && result != ShredResult::Failed && !(caveats & kCaveatCompressed);
    return o;
}

// A plain substring search; section order is checked separately with find positions.
bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// The last argument lists paths already gone before the shred; 50 is the number of paths named per
// section.
TEST(ShredReport, NamesWhatWaitsForTheRestartWhatStayedAndWhy) {
    const std::vector<ShredOutcome> outcomes{
        Outcome(L"C:\\d\\a.txt", ShredResult::Shredded),
        Outcome(L"C:\\d\\held.txt", ShredResult::Scheduled),
        Outcome(L"C:\\d\\locked.txt", ShredResult::Failed),
        Outcome(L"C:\\d\\vanished.txt", ShredResult::Shredded),
        Outcome(L"C:\\d", ShredResult::Shredded, 0, false),  // a folder
    };
    // The vanished path was gone before the shred: the engine counts it as
    // removed, the report does not.
    const std::wstring text = ShredOutcomeReport(outcomes, false, Texts(), 50, {L"C:\\d\\vanished.txt"});
    // Three outcomes report Shredded, but the vanished one is taken out: 3 - 1 = 2, counting a.txt
    // and the folder. Every line ends in CR LF.
    EXPECT_TRUE(Has(text, L"Shredded: 2\r\n")) << text;
    // Each section's paths follow its count line, indented by four spaces.
    EXPECT_TRUE(Has(text, L"At restart: 1\r\n    C:\\d\\held.txt\r\n")) << text;
    EXPECT_TRUE(Has(text, L"Failed: 1\r\n    C:\\d\\locked.txt\r\n")) << text;
    EXPECT_TRUE(Has(text, L"Gone: 1\r\n    C:\\d\\vanished.txt\r\n")) << text;
    // No outcome carries a caveat bit, so the caveat heading is left out entirely.
    EXPECT_FALSE(Has(text, L"Caveats:")) << text;
    EXPECT_FALSE(Has(text, L"Stopped.")) << text;
    // The second argument marks a cancelled run, which adds the stopped line.
    EXPECT_TRUE(Has(ShredOutcomeReport(outcomes, true, Texts(), 50, {}), L"Stopped.\r\n"));
}

TEST(ShredReport, CaveatsNameTheirFilesOrAllOfThemWithWhatHelps) {
    std::vector<ShredOutcome> outcomes{
        Outcome(L"C:\\d\\packed.txt", ShredResult::Shredded, kCaveatCompressed | kCaveatDiskUnknown),
        Outcome(L"C:\\d\\cloud.txt", ShredResult::Scheduled, kCaveatCloudPlaceholder | kCaveatDiskUnknown),
        Outcome(L"C:\\d\\plain.txt", ShredResult::Shredded, kCaveatDiskUnknown),
        Outcome(L"C:\\d", ShredResult::Shredded, 0, false),  // a folder has no contents of its own
        Outcome(L"C:\\d\\failed.txt", ShredResult::Failed, kCaveatSparse),
    };
    // The failed file carries only the sparse caveat. Among the three other files, compressed,
    // cloud placeholder and disk-unknown are all present.
    const std::wstring text = ShredOutcomeReport(outcomes, false, Texts(), 50, {});
    // The compressed caveat on a shredded file prints as caveat0, followed by that file's path.
    EXPECT_TRUE(Has(text, L"caveat0\r\n    C:\\d\\packed.txt\r\n")) << text;
    // A file handed to the restart still has its cloud-placeholder caveat named, as caveat4 with
    // its path.
    EXPECT_TRUE(Has(text, L"caveat4\r\n    C:\\d\\cloud.txt\r\n")) << text;
    // packed, cloud and plain all carry disk-unknown, which is every file that was not failed. So
    // the line collapses to "all 3 files" instead of naming each one. The caveat-free folder and
    // the failed file are not counted.
    EXPECT_TRUE(Has(text, L"caveat6 all 3 files\r\n")) << text;
    // A file that stayed is not said to have been shredded with a caveat.
    EXPECT_FALSE(Has(text, L"caveat1")) << text;
    // The advice lines come from the caveats of the files that did not fail. The failed file's
    // sparse bit is not part of that union.
    EXPECT_TRUE(Has(text, L"Helps:\r\n")) << text;
    // Each advice line is indented as "  - " and ends in CR LF.
    for (const std::wstring& advice : CaveatAdvice(kCaveatCompressed | kCaveatCloudPlaceholder | kCaveatDiskUnknown))
        EXPECT_TRUE(Has(text, L"  - " + advice + L"\r\n")) << text;
    // The caveat0 section comes before the caveat4 section.
    EXPECT_LT(text.find(L"caveat0"), text.find(L"caveat4"));
}

TEST(ShredReport, LongSectionsNameTheFirstPathsAndCountTheRest) {
    std::vector<ShredOutcome> outcomes;
    for (int i = 0; i < 3000; ++i)
        outcomes.push_back(Outcome(L"C:\\bin\\f" + std::to_wstring(i), ShredResult::Failed));
    // With 50 as the per-section limit, f0 to f49 are named and f50 is not. The rest, 3000 - 50 =
    // 2950, is counted in one four-space-indented "more" line, while the header keeps the full
    // 3000.
    const std::wstring text = ShredOutcomeReport(outcomes, false, Texts(), 50, {});
    EXPECT_TRUE(Has(text, L"Failed: 3000\r\n")) << text.substr(0, 200);
    EXPECT_TRUE(Has(text, L"C:\\bin\\f49\r\n"));
    EXPECT_FALSE(Has(text, L"C:\\bin\\f50\r\n"));
    EXPECT_TRUE(Has(text, L"    ... and 2950 more\r\n"));
}

// Counts below 1024 are shown exactly in bytes. Larger counts are divided by 1024 per unit and
// shown with one decimal, so 1536 / 1024 gives 1.5 KB. TB is the largest unit, so 5 × 2^50 bytes
// reads 5120.0 TB.
TEST(ByteSizes, ReadableUnits) {
    const struct {
        std::uint64_t bytes;
        const wchar_t* text;
    } cases[] = {{0, L"0 bytes"},        {1023, L"1023 bytes"},        {1024, L"1.0 KB"},
                 {1536, L"1.5 KB"},      {20ull << 20, L"20.0 MB"},    {(3ull << 30) + (1ull << 29), L"3.5 GB"},
                 {5ull << 40, L"5.0 TB"}, {5ull << 50, L"5120.0 TB"}};
    for (const auto& c : cases) EXPECT_EQ(ByteSizeText(c.bytes), c.text) << c.bytes;
}

// Gives a trigger a fixed begin date, a start time of 21:45 and the has-end-date flag, so the
// store test can show that the date and flags survive. cbTriggerSize must hold the structure's
// size.
TASK_TRIGGER Trigger(TASK_TRIGGER_TYPE type) {
    TASK_TRIGGER t = {};
    t.cbTriggerSize = sizeof(t);
    t.TriggerType = type;
    t.wBeginYear = 2025;
    t.wBeginMonth = 3;
    t.wBeginDay = 14;
    t.wStartHour = 21;
    t.wStartMinute = 45;
    t.rgFlags = TASK_TRIGGER_FLAG_HAS_END_DATE;
    return t;
}

TEST(ScheduleValues, ComeFromAnyTriggerAndMakeItWeekly) {
    TASK_TRIGGER weekly = Trigger(TASK_TIME_TRIGGER_WEEKLY);
    weekly.Type.Weekly.WeeksInterval = 2;
    weekly.Type.Weekly.rgfDaysOfTheWeek = TASK_MONDAY | TASK_WEDNESDAY;
    // days is indexed from Sunday at 0, so Monday and Wednesday become indexes 1 and 3. The weekly
    // trigger's interval of 2 is not carried into the values.
    ScheduleValues v = ValuesFromTrigger(weekly);
    EXPECT_EQ(std::vector<bool>(v.days, v.days + 7), (std::vector<bool>{false, true, false, true, false, false, false}));
    EXPECT_EQ(v.hour, 21);
    EXPECT_EQ(v.minute, 45);

    TASK_TRIGGER daily = Trigger(TASK_TIME_TRIGGER_DAILY);
    daily.Type.Daily.DaysInterval = 1;
    v = ValuesFromTrigger(daily);
    // A daily trigger ticks all seven days.
    EXPECT_EQ(std::vector<bool>(v.days, v.days + 7), std::vector<bool>(7, true));
    // A kind the dialog has no days for starts on the new dialog's Thursday.
    v = ValuesFromTrigger(Trigger(TASK_EVENT_TRIGGER_AT_LOGON));
    EXPECT_EQ(std::vector<bool>(v.days, v.days + 7), (std::vector<bool>{false, false, false, false, true, false, false}));

    // Storing changes the time, the kind and the days, nothing else.
    v.days[4] = false;
    // The values still hold 21:45 from the logon trigger. After Thursday is unticked, Saturday
    // ticked and the minute set to 30, storing into a copy of the daily trigger makes it weekly
    // with interval 1 and only Saturday. It gives 21:30 and keeps the old begin date and flags.
    v.days[6] = true;
    v.minute = 30;
    TASK_TRIGGER stored = daily;
    StoreValuesIntoTrigger(v, stored);
    EXPECT_EQ(stored.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_EQ(stored.Type.Weekly.WeeksInterval, 1);
    EXPECT_EQ(stored.Type.Weekly.rgfDaysOfTheWeek, TASK_SATURDAY);
    EXPECT_EQ(stored.wStartHour, 21);
    EXPECT_EQ(stored.wStartMinute, 30);
    EXPECT_EQ(stored.wBeginYear, 2025);
    EXPECT_EQ(stored.wBeginMonth, 3);
    EXPECT_EQ(stored.wBeginDay, 14);
    EXPECT_EQ(stored.rgFlags, static_cast<DWORD>(TASK_TRIGGER_FLAG_HAS_END_DATE));
}

TEST(ScheduleValues, NewTriggerBeginsTodayAndOkNeedsADay) {
    ScheduleValues v;  // Thursday at 05:00
    // The default values tick Thursday, so a new dialog's OK starts enabled.
    EXPECT_TRUE(AnyDayTicked(v));
    SYSTEMTIME today{};
    today.wYear = 2026;
    today.wMonth = 12;
    today.wDay = 13;
    // The begin date is copied from the given day, and the time and day come from the values.
    const TASK_TRIGGER t = NewScheduleTrigger(v, today);
    EXPECT_EQ(t.cbTriggerSize, sizeof(TASK_TRIGGER));
    // Pins the structure at 48 bytes, the size the scheduler's trigger structure is expected to
    // have.
    EXPECT_EQ(t.cbTriggerSize, 48u);
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, TASK_THURSDAY);
    EXPECT_EQ(t.wStartHour, 5);
    EXPECT_EQ(t.wStartMinute, 0);
    EXPECT_EQ(t.wBeginYear, 2026);
    EXPECT_EQ(t.wBeginMonth, 12);
    EXPECT_EQ(t.wBeginDay, 13);
    // A new trigger has no flags, so no end date.
    EXPECT_EQ(t.rgFlags, 0u);
    v.days[4] = false;
    // With the only ticked day cleared, nothing is ticked any more.
    EXPECT_FALSE(AnyDayTicked(v));
}

TEST(SchedulePage, TriggerLimitAndSelectionAfterDelete) {
    // Adding is refused once there are 10 or more triggers.
    EXPECT_TRUE(MayAddTrigger(9));
    EXPECT_FALSE(MayAddTrigger(10));
    EXPECT_FALSE(MayAddTrigger(11));
    EXPECT_TRUE(MayAddTrigger(-1));  // an unknown count does not stop the addition
    // RowAfterDelete takes the deleted row and the row count before deleting. Deleting the last
    // row selects the one above. Any other row keeps its index, which the next row moves into.
    EXPECT_EQ(RowAfterDelete(2, 3), 1);  // the last row: the one above
    EXPECT_EQ(RowAfterDelete(0, 3), 0);
    EXPECT_EQ(RowAfterDelete(0, 1), -1);  // the only row: nothing
}

// The page's width and height changes are passed as dx and dy. The move anchors shift both edges
// on their axis, and the grow anchors move only the right or bottom edge.
TEST(ResizeMap, ControlsMoveOrGrowWithThePage) {
    // The sample rect runs from x 10 to 110 and from y 20 to 70.
    const RECT r{10, 20, 110, 70};
    const struct {
        unsigned anchors;
        int dx, dy;
        RECT expected;
    } cases[] = {
        {0, 50, 30, {10, 20, 110, 70}},
        {kMoveRight, 50, 30, {60, 20, 160, 70}},
        {kMoveDown, 50, 30, {10, 50, 110, 100}},
        {kMoveRight | kMoveDown, -5, -5, {5, 15, 105, 65}},
        {kGrowWidth | kGrowHeight, 50, 30, {10, 20, 160, 100}},
        {kMoveDown | kGrowWidth, 50, 30, {10, 50, 160, 100}},
        {kGrowWidth | kGrowHeight, -500, -500, {10, 20, 10, 20}},  // never below nothing
    };
    for (const auto& c : cases) {
        const RECT got = AnchoredRect(r, c.anchors, c.dx, c.dy);
        // EqualRect compares all four edges, and the message prints the rect that came back.
        EXPECT_TRUE(EqualRect(&got, &c.expected)) << c.anchors << " " << c.dx << ": " << got.left << "," << got.top
                                                  << "," << got.right << "," << got.bottom;
    }
}

}  // namespace
