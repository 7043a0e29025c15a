// The shredder, settings and schedule pages in the real main window: drops
// delivered as the shell delivers them and shredded for real in the test
// prefix, ticks reaching the engine and CleanPreferences.db, and schedules
// made through the dialogs in the real scheduler.
#include <shlobj.h>

#include <algorithm>
#include <functional>

#include "app/ScanTask.h"
#include "app/TaskScheduler.h"
#include "base/UniqueResource.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "support/UnixLink.h"
#include "ui/AccessTestSupport.h"
#include "ui/DlgSchedule.h"
#include "ui/DlgScheduleOptions.h"
#include "ui/DlgSettings.h"
#include "ui/DlgShredder.h"
#include "ui/MainWindowFixture.h"

using namespace mainwindowtest;

namespace {

// Builds on the main-window fixture. main can be null after a failed open, which SetUp checks
// before using it.
class PagesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The window keeps its preferences where the program does: an
        // earlier test's pass count must not slow this one down.
        if (main) main->Preferences().SetNumber(PREF_ERASE_MODE, 1);
    }
    CDlgShredder& Shredder() { return main->ShredderPage(); }
    CDlgSettings& Settings() { return main->SettingsPage(); }
    CDlgSchedule& Schedule() { return main->SchedulePage(); }
    // Looks up a control by its dialog id within one page's window.
    HWND In(CChildPage& page, int id) { return GetDlgItem(page.Window(), id); }

    // The drop handle is built by MakeDrop in the shell's format and posted, not sent, so the page
    // receives it through its message loop as a real drop. The short pump lets the page handle it
    // before the test looks.
    void Drop(const std::vector<std::wstring>& paths) {
        PostMessageW(Shredder().Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
        Pump(100);
    }
    // Comparing the finished-job count with its value before the click catches a shred that starts
    // and ends between two pumps, which a busy flag could miss.
    void RunShred() {
        const int before = Shredder().FinishedJobs();
        PostMessageW(In(Shredder(), IDC_SHRED_START), BM_CLICK, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return Shredder().FinishedJobs() > before; }, 120000)) << "the shred did not end";
    }
    // A missing path records a non-fatal failure and returns a default outcome, so the caller's
    // own checks on it also fail.
    ShredOutcome OutcomeOf(const std::wstring& path) {
        for (const ShredOutcome& o : main->ShredOutcomes())
            if (o.path == path) return o;
        ADD_FAILURE() << "no outcome for " << Utf8(path);
        return {};
    }
    // A prefix filter over the shredder list's current entries.
    std::vector<std::wstring> Under(const std::wstring& prefix) {
        std::vector<std::wstring> all = Shredder().Entries(), found;
        for (const auto& e : all)
            if (e.compare(0, prefix.size(), prefix) == 0) found.push_back(e);
        return found;
    }
};

TEST_F(PagesTest, DroppedFolderIsListedContentsFirstAndShreddedWithoutTouchingALinkedFolder) {
    const std::wstring drop = dir / L"drop";
    for (const wchar_t* f : {L"drop", L"drop\\sub", L"drop\\sub\\deeper", L"target"})
        ASSERT_TRUE(CreateDirectoryW((dir / f).c_str(), nullptr));
    for (const wchar_t* f : {L"drop\\a.txt", L"drop\\sub\\b.txt", L"drop\\sub\\deeper\\c.txt", L"target\\keep.txt",
                             L"outside.txt"})
        ASSERT_TRUE(WriteFileBytes(dir / f, std::string(4096, 's')));
    // Making the link can fail on this platform, and the expected counts below follow whether it
    // was made.
    const bool linked = MakeUnixSymlink(dir / L"target", dir / L"drop\\link");
    main->SelectPage(CMainDlg::kShredderPage);
    Drop({drop});

    const std::vector<std::wstring> entries = Shredder().Entries();
    // Gives an entry's index, or entries.size() when it is absent, so a missing entry on the left
    // of EXPECT_LT fails.
    auto at = [&](const std::wstring& p) {
        return std::find(entries.begin(), entries.end(), p) - entries.begin();
    };
    ASSERT_EQ(entries.size(), linked ? 7u : 6u);
    // Everything below a folder comes before it; folders end in a backslash;
    // the dropped folder itself is last.
    EXPECT_LT(at(drop + L"\\sub\\deeper\\c.txt"), at(drop + L"\\sub\\deeper\\"));
    EXPECT_LT(at(drop + L"\\sub\\deeper\\"), at(drop + L"\\sub\\"));
    EXPECT_LT(at(drop + L"\\sub\\b.txt"), at(drop + L"\\sub\\"));
    EXPECT_EQ(entries.back(), drop + L"\\");
    // The link is one entry, never entered.
    if (linked) {
        // Any index below the size means the link's entry was found.
        EXPECT_LT(at(drop + L"\\link\\"), static_cast<long>(entries.size()));
        // Nothing reached through the link is listed, so the target's keep.txt is absent.
        EXPECT_TRUE(Under(drop + L"\\link\\keep").empty());
    }
    // The list's horizontal scroll width has been set from the widest entry.
    EXPECT_GT(Shredder().HorizontalExtent(), 0);

    // The same file dropped again into the list that holds it: one entry.
    Drop({drop + L"\\a.txt"});
    // The list already held the file, so the duplicate check applied and the count is unchanged.
    EXPECT_EQ(Shredder().Entries().size(), entries.size());

    // With the no-show preference at 0, the question before shredding is shown and recorded in the
    // message log.
    main->Preferences().SetNumber(PREF_SHRED_NO_SHOW, 0);
    RunShred();
    EXPECT_NE(MessageLog().find("erased for good"), std::string::npos) << "the question before shredding: " << MessageLog();
    for (const wchar_t* f : {L"drop\\a.txt", L"drop\\sub\\b.txt", L"drop\\sub\\deeper\\c.txt"}) {
        EXPECT_FALSE(PathExists(dir / f)) << Utf8(f);
        const ShredOutcome o = OutcomeOf(dir / f);
        EXPECT_EQ(o.result, ShredResult::Shredded) << Utf8(f);
        // Plain files are reported with their contents overwritten, not just removed.
        EXPECT_TRUE(o.overwritten) << Utf8(f);
    }
    // The emptied subfolder is removed along with its files.
    EXPECT_FALSE(PathExists(dir / L"drop\\sub"));
    // Nothing outside the list: the link's target and its file stay.
    EXPECT_TRUE(PathExists(dir / L"target\\keep.txt"));
    EXPECT_TRUE(PathExists(dir / L"outside.txt"));
    const std::wstring report = Shredder().OutcomeText();
    // This checks the wording the real resources give the shredded section.
    EXPECT_NE(report.find(L"Files and folders shredded: "), std::wstring::npos) << Utf8(report);
    if (linked) {
        // Where the platform cannot remove the link alone it stays listed
        // and the user is told; either way its target is whole.
        if (PathExists(drop + L"\\link")) {
            EXPECT_EQ(Under(drop + L"\\link").size(), 1u);
            EXPECT_NE(MessageLog().find("still in the list"), std::string::npos) << MessageLog();
        }
        // The test removes the link itself in case the shred left it behind.
        RemoveUnixSymlink(drop + L"\\link");
    }
}

TEST_F(PagesTest, DuplicatesAreCheckedOnlyWhenTheListWasNotEmptyAndDeleteRemovesTheSelection) {
    for (const wchar_t* f : {L"one.txt", L"two.txt", L"a-much-longer-file-name-that-widens-the-list.txt"})
        ASSERT_TRUE(WriteFileBytes(dir / f, "x"));
    main->SelectPage(CMainDlg::kShredderPage);
    // Into an empty list a drop is taken as it comes.
    Drop({dir / L"one.txt", dir / L"one.txt"});
    // Into an empty list both copies of one.txt are taken, with no check.
    EXPECT_EQ(Shredder().Entries().size(), 2u);
    Drop({dir / L"one.txt", dir / L"two.txt"});
    // The list was not empty, so the repeated one.txt is skipped and only two.txt is added. The
    // duplicate from the first drop stays.
    EXPECT_EQ(Shredder().Entries(), (std::vector<std::wstring>{dir / L"one.txt", dir / L"one.txt", dir / L"two.txt"}));
    const int narrow = Shredder().HorizontalExtent();
    Drop({dir / L"a-much-longer-file-name-that-widens-the-list.txt"});
    // The scroll width grows when a longer name is added.
    EXPECT_GT(Shredder().HorizontalExtent(), narrow);

    // The Delete key removes the selected entries only.
    HWND list = In(Shredder(), IDC_SHRED_LIST);
    // Focus sends the Delete key to the list. LB_SETSEL picks indexes 0 and 2, the first one.txt
    // and two.txt.
    SetFocus(list);
    SendMessageW(list, LB_SETSEL, TRUE, 0);
    SendMessageW(list, LB_SETSEL, TRUE, 2);
    PostMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    Pump(100);
    // Removing indexes 0 and 2 leaves the second one.txt and the long name, in their order.
    EXPECT_EQ(Shredder().Entries(),
              (std::vector<std::wstring>{dir / L"one.txt", dir / L"a-much-longer-file-name-that-widens-the-list.txt"}));
    // Remove-all also resets the scroll width to 0.
    Shredder().RunRemoveChoice(CDlgShredder::kRemoveAll);
    EXPECT_TRUE(Shredder().Entries().empty());
    EXPECT_EQ(Shredder().HorizontalExtent(), 0);
}

TEST_F(PagesTest, PassButtonsStoreTheEraseModeAndAStrangeModeShowsThree) {
    // 5 has no button. Reopening the window makes the page read the stored count afresh.
    main->Preferences().SetNumber(PREF_ERASE_MODE, 5);
    CloseMain();
    OpenMain();
    // A count without its own button shows the 3-pass button, as the mapping in the logic tests
    // expects.
    EXPECT_EQ(IsDlgButtonChecked(Shredder().Window(), IDC_SHRED_PASSES_3_RADIO), BST_CHECKED);
    main->SelectPage(CMainDlg::kShredderPage);
    SendMessageW(In(Shredder(), IDC_SHRED_PASSES_7_RADIO), BM_CLICK, 0, 0);
    // Each click stores the button's count at once, with no further step.
    EXPECT_EQ(main->GetNumber(PREF_ERASE_MODE), 7);
    SendMessageW(In(Shredder(), IDC_SHRED_PASSES_1_RADIO), BM_CLICK, 0, 0);
    EXPECT_EQ(main->GetNumber(PREF_ERASE_MODE), 1);
}

TEST_F(PagesTest, HeldVanishedAndSystemPathsEachGetAnOutcome) {
    ASSERT_TRUE(WriteFileBytes(dir / L"held.txt", "in use"));
    ASSERT_TRUE(WriteFileBytes(dir / L"vanishing.txt", "soon gone"));
    ASSERT_TRUE(WriteFileBytes(dir / L"plain.txt", "plain"));
    main->SelectPage(CMainDlg::kShredderPage);
    // A path inside the Windows folder needs the typed confirmation, which
    // an automated run declines: nothing of that drop is added.
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    Drop({dir / L"plain.txt", std::wstring(windows) + L"\\win.ini"});
    // The confirmation is declined, so the whole drop is refused, including the plain file.
    EXPECT_TRUE(Shredder().Entries().empty());
    EXPECT_NE(MessageLog().find("type SHRED"), std::string::npos) << MessageLog();

    Drop({dir / L"held.txt", dir / L"vanishing.txt", dir / L"plain.txt"});
    ASSERT_EQ(Shredder().Entries().size(), 3u);
    // The file is removed after it is listed, so it is gone when the shred reaches it.
    ASSERT_TRUE(DeleteFileW((dir / L"vanishing.txt").c_str()));
    // Held open by another program, without sharing writes.
    UniqueFile holder(CreateFileW((dir / L"held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    // With the no-show preference at 1, the shred starts without the question.
    main->Preferences().SetNumber(PREF_SHRED_NO_SHOW, 1);
    RunShred();
    // The handle is released only after the shred, so the held file could not be written during
    // it.
    holder.reset();
    EXPECT_FALSE(PathExists(dir / L"plain.txt"));
    const std::wstring report = Shredder().OutcomeText();
    // Gone before the shred: named as such, not counted as shredded.
    EXPECT_NE(report.find(L"Files and folders shredded: 1\r\n"), std::wstring::npos) << Utf8(report);
    EXPECT_NE(report.find(L"nothing to shred: 1\r\n    " + dir / L"vanishing.txt"), std::wstring::npos)
        << Utf8(report);
    // Held open: handed to the restart, named, and off the list.
    EXPECT_EQ(OutcomeOf(dir / L"held.txt").result, ShredResult::Scheduled);
    EXPECT_NE(report.find(L"when Windows restarts: 1\r\n    " + dir / L"held.txt"), std::wstring::npos)
        << Utf8(report);
    // The held file left the list too, so nothing is reported as still listed.
    EXPECT_TRUE(Shredder().Entries().empty());
    EXPECT_EQ(MessageLog().find("still in the list"), std::string::npos) << MessageLog();
    // Wine does not say whether its disk keeps older copies: said once for all.
    EXPECT_NE(report.find(L"Old contents may remain:"), std::wstring::npos) << Utf8(report);
}

TEST_F(PagesTest, CancellingKeepsTheUnshreddedEntriesAndShowsNoMessage) {
    // 40 files of 1 MiB each, to be shredded with 7 passes, keep the job busy long enough to be
    // cancelled while it runs.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(WriteFileBytes(dir / (L"f" + std::to_wstring(i)), std::string(1 << 20, 'c')));
    std::vector<std::wstring> paths;
    for (int i = 0; i < 40; ++i) paths.push_back(dir / (L"f" + std::to_wstring(i)));
    main->SelectPage(CMainDlg::kShredderPage);
    Drop(paths);
    main->Preferences().SetNumber(PREF_SHRED_NO_SHOW, 1);
    main->Preferences().SetNumber(PREF_ERASE_MODE, 7);
    PostMessageW(In(Shredder(), IDC_SHRED_START), BM_CLICK, 0, 0);
    // The busy state is awaited before the checks, with a limit of 5000.
    ASSERT_TRUE(PumpUntil([&] { return Shredder().IsBusy(); }, 5000));
    // While shredding, the list and the rest of the window are disabled.
    EXPECT_FALSE(IsWindowEnabled(In(Shredder(), IDC_SHRED_LIST)));
    EXPECT_FALSE(main->IsUIEnabled());
    // A drop while shredding is ignored.
    ASSERT_TRUE(WriteFileBytes(dir / L"late.txt", "late"));
    Drop({dir / L"late.txt"});
    // The cancel button is clicked while the shred is running.
    PostMessageW(In(Shredder(), IDC_SHRED_CANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Shredder().IsBusy(); }));
    const std::vector<std::wstring> left = Shredder().Entries();
    // Some entries remain, late.txt is not among them, and every one left is still on disk.
    EXPECT_FALSE(left.empty());
    EXPECT_TRUE(Under(dir / L"late.txt").empty());
    for (const auto& p : left) EXPECT_TRUE(PathExists(p)) << Utf8(p);
    EXPECT_EQ(MessageLog().find("still in the list"), std::string::npos) << MessageLog();
    EXPECT_TRUE(IsWindowEnabled(In(Shredder(), IDC_SHRED_LIST)));
    EXPECT_TRUE(main->IsUIEnabled());
    // The report says the run was stopped.
    EXPECT_NE(Shredder().OutcomeText().find(L"stopped"), std::wstring::npos) << Utf8(Shredder().OutcomeText());
}

TEST_F(PagesTest, TheRecycleBinsThousandsOfItemsAreListedAndShredded) {
    char xdg[MAX_PATH] = "";
    // The test is skipped when the variable is unset, since the recycle bin needs it.
    if (!GetEnvironmentVariableA("XDG_DATA_HOME", xdg, MAX_PATH)) GTEST_SKIP() << "needs XDG_DATA_HOME (set by CTest)";
    constexpr int kFiles = 2000;
    std::wstring from;
    for (int i = 0; i < kFiles; ++i) {
        const std::wstring file = dir / (L"binned-" + std::to_wstring(i) + L".txt");
        ASSERT_TRUE(WriteFileBytes(file, "in the bin"));
        // Each path is followed by its own null, and c_str adds the final one. pFrom needs this
        // double-null-terminated list.
        from += file + L'\0';
    }
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // FOF_ALLOWUNDO sends the files to the recycle bin instead of deleting them, and the other
    // flags keep the operation silent.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    ASSERT_EQ(SHFileOperationW(&operation), 0);
    // The file has left its original place.
    ASSERT_FALSE(PathExists(dir / L"binned-0.txt"));

    main->SelectPage(CMainDlg::kShredderPage);
    // GetTickCount counts milliseconds, so took is the listing time in ms.
    const DWORD start = GetTickCount();
    Shredder().RunAddChoice(CDlgShredder::kAddRecycleBin);
    const DWORD took = GetTickCount() - start;
    const std::vector<std::wstring> entries = Shredder().Entries();
    // Each item by where the bin keeps it.
    size_t binned = 0;
    // An entry counts when it names a binned file and exists, so it must point where the bin keeps
    // the item, not at the path the file came from.
    for (const auto& e : entries) binned += e.find(L"\\binned-") != std::wstring::npos && PathExists(e);
    EXPECT_EQ(binned, static_cast<size_t>(kFiles));
    EXPECT_LT(took, 30000u) << "listing the bin took " << took << " ms";
    EXPECT_TRUE(IsWindowEnabled(In(Shredder(), IDC_SHRED_LIST)));

    main->Preferences().SetNumber(PREF_SHRED_NO_SHOW, 1);
    RunShred();
    EXPECT_TRUE(Shredder().Entries().empty());
    for (const auto& e : entries) EXPECT_FALSE(PathExists(e)) << Utf8(e);
    // The bin no longer lists what was shredded.
    Shredder().RunAddChoice(CDlgShredder::kAddRecycleBin);
    EXPECT_TRUE(Shredder().Entries().empty());
}

TEST_F(PagesTest, PathsLongerThanTheLimitAreListedAndShredded) {
    // A folder whose contents reach past 260 characters.
    std::wstring deep = dir / L"long";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    while (deep.size() < 300) {
        deep += L"\\" + std::wstring(40, L'd');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << Utf8(deep);
    }
    const std::wstring file = deep + L"\\far.txt";
    {
        UniqueFile f(CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(f);
    }
    main->SelectPage(CMainDlg::kShredderPage);
    Drop({dir / L"long"});
    const std::vector<std::wstring> entries = Shredder().Entries();
    ASSERT_FALSE(entries.empty());
    // The deepest file comes first and the dropped folder, with its trailing backslash, comes
    // last.
    EXPECT_EQ(entries.front(), file);
    EXPECT_EQ(entries.back(), dir / L"long\\");
    main->Preferences().SetNumber(PREF_SHRED_NO_SHOW, 1);
    RunShred();
    // Either gone, or still listed and named in the report: never lost from
    // sight, and nothing outside the folder touched.
    const std::wstring report = Shredder().OutcomeText();
    // Both outcomes are accepted, but a folder left behind must stay listed and be named as not
    // shredded.
    if (PathExists(dir / L"long")) {
        EXPECT_FALSE(Shredder().Entries().empty());
        EXPECT_NE(report.find(L"Could not be shredded"), std::wstring::npos) << Utf8(report);
    } else {
        EXPECT_TRUE(Shredder().Entries().empty()) << Utf8(report);
    }
    // The test's own folder is never removed.
    EXPECT_TRUE(PathExists(dir.path()));
}

// Run by tests/ui/shredder_wipe.sh, which gives it a small drive of its own:
// a wipe of the test prefix's drive would fill the machine's disk.
TEST_F(PagesTest, DISABLED_WipeFreeSpaceOfTheListedFilesDrive) {
    // The drive name is read into a buffer of 8 characters.
    wchar_t drive[8] = {};
    ASSERT_TRUE(GetEnvironmentVariableW(L"SHRED_PAGE_WIPE_DRIVE", drive, 8)) << "needs a drive of its own";
    const std::wstring kept = std::wstring(drive) + L"\\kept.txt";
    ASSERT_TRUE(PathExists(kept));
    main->SelectPage(CMainDlg::kShredderPage);
    Drop({kept});
    // The job count is taken before the wipe button is clicked.
    const int before = Shredder().FinishedJobs();
    PostMessageW(In(Shredder(), IDC_SHRED_WIPE), BM_CLICK, 0, 0);
    // The wipe is seen to start within 10000, and the list is disabled during it.
    ASSERT_TRUE(PumpUntil([&] { return Shredder().IsWiping(); }, 10000)) << "the wipe did not start";
    EXPECT_FALSE(IsWindowEnabled(In(Shredder(), IDC_SHRED_LIST)));
    // The wipe may run up to 240000 before the test gives up.
    ASSERT_TRUE(PumpUntil([&] { return Shredder().FinishedJobs() > before; }, 240000)) << "the wipe did not end";
    // The wipe asked for confirmation first.
    EXPECT_NE(MessageLog().find("wipe the free space now?"), std::string::npos) << MessageLog();
    const std::wstring report = Shredder().OutcomeText();
    // The report names the drive's root, the drive name followed by a backslash.
    EXPECT_NE(report.find(L"Free space of " + std::wstring(drive) + L"\\ wiped"), std::wstring::npos) << Utf8(report);
    // The last wipe ended with no error and wrote at least one byte.
    EXPECT_EQ(main->LastWipeResult().error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_GT(main->LastWipeResult().written, 0u);
    // The wipe shreds nothing: the list and the file stay.
    EXPECT_EQ(Shredder().Entries(), std::vector<std::wstring>{kept});
    EXPECT_TRUE(PathExists(kept));
    EXPECT_TRUE(IsWindowEnabled(In(Shredder(), IDC_SHRED_LIST)));
}

// ---- settings ----

TreeNode* RowIn(CScanTree& tree, const std::wstring& prefix) {
    // Searches the tree depth-first from the root. A node without data is skipped, but its
    // children are still searched. Children are pushed in order and popped from the back, so later
    // siblings are visited first. The first prefix match found is returned, or null.
    std::vector<TreeNode*> stack{tree.Model().Root()};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        if (n->data && n->data->text.compare(0, prefix.size(), prefix) == 0) return n;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
    return nullptr;
}

const wchar_t kLogonTask[] = L"Velsprit Logon Start";  // resource string 201

class SettingsTest : public PagesTest {
protected:
    // The path is read before the base class tears down, while main can still be asked for it.
    void TearDown() override {
        // The window keeps its item states where the program does: they
        // must not decide the next test.
        const std::wstring states = main ? main->Engine().GetItemStatesPath() : std::wstring();
        PagesTest::TearDown();
        if (!states.empty()) DeleteFileW(states.c_str());
        // The logon task is deleted so one test's checkbox cannot decide the next.
        CTaskScheduler().DeleteTask(kLogonTask);
    }
    // The row is made current, then Space toggles its tick, as a keyboard user would.
    void Toggle(TreeNode* row) {
        Settings().Tree().SetCurrent(row, false, true);
        SendMessageW(Settings().Tree().Window(), WM_KEYDOWN, VK_SPACE, 0);
        Pump(50);
    }
    // Walks the engine's catalogue from categories to applications to entities and returns the
    // first entity whose name matches exactly, or null.
    const TraceEntity* Entity(const wchar_t* name) {
        for (const TraceCategory* c = main->Engine().GetCatalogue(); c; c = c->next)
            for (const TraceApplication* a = c->firstApplication; a; a = a->next)
                for (const TraceEntity* e = a->firstEntity; e; e = e->next)
                    if (e->name && std::wstring(e->name) == name) return e;
        return nullptr;
    }
    // The combo's selected index, or CB_ERR when nothing is selected.
    int Method() { return static_cast<int>(SendMessageW(In(Settings(), IDC_SETTINGS_METHOD), CB_GETCURSEL, 0, 0)); }
    bool Checked(int id) { return IsDlgButtonChecked(Settings().Window(), id) == BST_CHECKED; }
};

TEST_F(SettingsTest, UntickingAnEntityReachesTheEngineAndSurvivesASaveAndReload) {
    main->SelectPage(CMainDlg::kSettingsPage);
    TreeNode* cookies = RowIn(Settings().Tree(), L"Cookies");
    TreeNode* fox = RowIn(Settings().Tree(), L"Fox");
    TreeNode* internet = RowIn(Settings().Tree(), L"Internet");
    ASSERT_TRUE(cookies && fox && internet);
    // Fox has two entities, both ticked, and Internet also counts two ticked.
    EXPECT_EQ(fox->data->total, 2);
    EXPECT_EQ(fox->data->selected, 2);
    EXPECT_EQ(internet->data->selected, 2);
    Toggle(cookies);
    // Unticking one entity lowers the ticked count on both of its ancestors, from 2 to 1.
    EXPECT_EQ(fox->data->selected, 1);
    EXPECT_EQ(internet->data->selected, 1);
    ASSERT_TRUE(Entity(L"Cookies"));
    // The tick reaches the engine's own entity flag, and Cache stays enabled.
    EXPECT_EQ(Entity(L"Cookies")->enabled, 0);
    EXPECT_EQ(Entity(L"Cache")->enabled, 1);

    // Save(true) writes the item states file that the next line reads back.
    ASSERT_TRUE(main->Save(true));
    const std::string states = EngineFiles::ReadItemStatesAt(main->Engine().GetItemStatesPath());
    EXPECT_NE(states.find("item=\"Cookies\" enabled=\"false\""), std::string::npos) << states;
    CloseMain();
    OpenMain();
    cookies = RowIn(Settings().Tree(), L"Cookies");
    ASSERT_TRUE(cookies);
    // After reopening, the row is unticked and the engine entity still disabled, both from the
    // saved states.
    EXPECT_FALSE(cookies->checked);
    EXPECT_EQ(Entity(L"Cookies")->enabled, 0);
    Toggle(cookies);
    EXPECT_EQ(Entity(L"Cookies")->enabled, 1);
}

TEST_F(SettingsTest, EraseMethodAutoCleanAndLogonTaskFollowTheControls) {
    main->SelectPage(CMainDlg::kSettingsPage);
    HWND methods = In(Settings(), IDC_SETTINGS_METHOD);
    // The method combo has exactly the four entries that the logic tests map to 0, 1, 3 and 7
    // passes.
    ASSERT_EQ(SendMessageW(methods, CB_GETCOUNT, 0, 0), 4);
    const int stored[] = {0, 1, 3, 7};
    for (int entry : {3, 2, 1, 0}) {
        // CB_SETCURSEL sends no notification, so the test sends the page its CBN_SELCHANGE command
        // itself.
        SendMessageW(methods, CB_SETCURSEL, entry, 0);
        SendMessageW(Settings().Window(), WM_COMMAND, MAKEWPARAM(IDC_SETTINGS_METHOD, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(methods));
        // Each entry stores its pass count in the clean mode preference.
        EXPECT_EQ(main->GetNumber(PREF_CLEAN_MODE), stored[entry]);
    }
    // Each click flips the auto-clean preference between 1 and 0.
    SendMessageW(In(Settings(), IDC_SETTINGS_AUTO_CLEAN), BM_CLICK, 0, 0);
    EXPECT_EQ(main->GetNumber(PREF_AUTO_CLEAN), 1);
    SendMessageW(In(Settings(), IDC_SETTINGS_AUTO_CLEAN), BM_CLICK, 0, 0);
    EXPECT_EQ(main->GetNumber(PREF_AUTO_CLEAN), 0);

    // After the task is deleted behind the page, switching away and back makes the page read the
    // logon task again.
    CTaskScheduler().DeleteTask(kLogonTask);
    main->SelectPage(CMainDlg::kScanPage);
    main->SelectPage(CMainDlg::kSettingsPage);
    EXPECT_FALSE(Checked(IDC_SETTINGS_LOGON));
    // Ticking creates the logon task, and unticking removes it again.
    SendMessageW(In(Settings(), IDC_SETTINGS_LOGON), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsLaunchOnLogon(kLogonTask));
    SendMessageW(In(Settings(), IDC_SETTINGS_LOGON), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsLaunchOnLogon(kLogonTask));
    // Made elsewhere: showing the page again shows it.
    SetLaunchOnLogon(true, {kLogonTask, L"elsewhere", L"C:\\x\\velsprit.exe", L"C:\\x"});
    main->SelectPage(CMainDlg::kScanPage);
    main->SelectPage(CMainDlg::kSettingsPage);
    EXPECT_TRUE(Checked(IDC_SETTINGS_LOGON));
}

TEST_F(SettingsTest, RestoreDefaultsDisablesUntilTheNewListingThenShowsTheDefaults) {
    // Sets non-default values first: 7 passes, auto-clean on, no logon task, and Cookies unticked.
    main->SetNumber(PREF_CLEAN_MODE, 7);
    main->SetNumber(PREF_AUTO_CLEAN, 1);
    CTaskScheduler().DeleteTask(kLogonTask);
    main->SelectPage(CMainDlg::kSettingsPage);
    Toggle(RowIn(Settings().Tree(), L"Cookies"));
    ASSERT_EQ(Entity(L"Cookies")->enabled, 0);

    // RestoreDefaults asks first. While the new listing runs, the page's controls are disabled and
    // the tree is empty.
    Settings().RestoreDefaults();
    EXPECT_NE(MessageLog().find("restore the defaults?"), std::string::npos) << MessageLog();
    EXPECT_FALSE(IsWindowEnabled(In(Settings(), IDC_SETTINGS_RESTORE)));
    EXPECT_FALSE(IsWindowEnabled(In(Settings(), IDC_SETTINGS_METHOD)));
    EXPECT_EQ(Settings().Tree().Model().NodeCount(), 0u);
    // The wait ends once the window's UI is enabled again.
    ASSERT_TRUE(PumpUntil([&] { return main->IsUIEnabled(); }));
    EXPECT_TRUE(IsWindowEnabled(In(Settings(), IDC_SETTINGS_RESTORE)));
    // The defaults are entry 0, auto-clean off, the logon task on and present, and Cookies ticked
    // in the tree and in the engine.
    EXPECT_EQ(Method(), 0);
    EXPECT_FALSE(Checked(IDC_SETTINGS_AUTO_CLEAN));
    EXPECT_TRUE(Checked(IDC_SETTINGS_LOGON));
    EXPECT_TRUE(IsLaunchOnLogon(kLogonTask));
    TreeNode* cookies = RowIn(Settings().Tree(), L"Cookies");
    ASSERT_TRUE(cookies);
    EXPECT_TRUE(cookies->checked);
    EXPECT_EQ(Entity(L"Cookies")->enabled, 1);
}

// ---- schedule ----

class ScheduleTest : public PagesTest {
protected:
    void SetUp() override {
        // Each test starts as a user who has no scan task yet.
        DeleteScanTasks(L"Velsprit Privacy Cleaner");
        PagesTest::SetUp();
    }
    // The scan tasks are deleted again after the test, so none is left behind.
    void TearDown() override {
        PagesTest::TearDown();
        DeleteScanTasks(L"Velsprit Privacy Cleaner");
    }
    HWND List() { return In(Schedule(), IDC_SCHEDULE_LIST); }
    // Reads each row's text into a buffer of 512 characters.
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> rows;
        const int count = static_cast<int>(SendMessageW(List(), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[512] = {};
            SendMessageW(List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            rows.emplace_back(text);
        }
        return rows;
    }
    int Selected() { return static_cast<int>(SendMessageW(List(), LB_GETCURSEL, 0, 0)); }
    // Edit and Delete must always be enabled together. The check is made here, and Edit's state is
    // returned.
    bool ButtonsEnabled() {
        const bool edit = IsWindowEnabled(In(Schedule(), IDC_SCHEDULE_EDIT));
        EXPECT_EQ(edit, IsWindowEnabled(In(Schedule(), IDC_SCHEDULE_DELETE)) != FALSE);
        return edit;
    }
    // Each call returns a new scheduler object bound to the page's task name.
    CTaskScheduler Task() {
        CTaskScheduler s;
        s.SetCurrentTask(Schedule().TaskName());
        return s;
    }
    // Triggers that can start a scan (a scheduler may keep a disabled one in
    // a task that has none).
    int EnabledTriggers() {
        int enabled = 0;
        // A trigger that cannot be read counts as not enabled.
        for (int i = 0; i < Task().GetTriggerCount(); ++i) {
            TASK_TRIGGER t{};
            enabled += Task().GetTrigger(i, t) && !(t.rgFlags & TASK_TRIGGER_FLAG_DISABLED);
        }
        return enabled;
    }
    // LB_SETCURSEL sends no notification, so LBN_SELCHANGE is sent to the page as the list would
    // send it.
    void Select(int row) {
        SendMessageW(List(), LB_SETCURSEL, row, 0);
        SendMessageW(Schedule().Window(), WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(List()));
    }

    // Clicks a page button whose dialog `drive` then works in, from inside
    // the dialog's own message loop.
    void ClickWithDialog(int button, std::function<void(HWND dialog)> drive) {
        // The click opens a modal dialog, and SendMessage does not return until the dialog closes.
        // A thread timer with no window still fires inside the dialog's message loop and drives it
        // from there. The timer callback gets no context, so the driver and page are kept in
        // statics.
        s_drive = std::move(drive);
        s_page = &Schedule();
        s_driven = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveTimer);
        SendMessageW(In(Schedule(), button), BM_CLICK, 0, 0);
        KillTimer(nullptr, timer);
        // If the flag is still false, the click returned without the dialog ever being seen.
        EXPECT_TRUE(s_driven) << "the options dialog did not open";
    }
    // Each tick returns early until the page reports an open options dialog with a window. The
    // flag is set before drive runs, so ticks that fire while drive is running do not start it a
    // second time.
    static void CALLBACK DriveTimer(HWND, UINT, UINT_PTR, DWORD) {
        CDlgScheduleOptions* options = s_page ? s_page->OpenOptions() : nullptr;
        if (!options || !options->Window() || s_driven) return;
        s_driven = true;
        s_drive(options->Window());
    }
    // The day checkboxes have consecutive ids from Sunday, so id minus the Sunday id is the day
    // index. Only boxes whose state differs are clicked, and BM_CLICK also sends the dialog its
    // BN_CLICKED for each.
    static void Days(HWND dialog, std::initializer_list<int> days) {
        for (int id = IDC_SCHEDULE_SUNDAY; id <= IDC_SCHEDULE_SATURDAY; ++id) {
            const bool wanted = std::find(days.begin(), days.end(), id - IDC_SCHEDULE_SUNDAY) != days.end();
            if ((IsDlgButtonChecked(dialog, id) == BST_CHECKED) != wanted)
                SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        }
    }
    // Selects by index, the test taking the index as the hour or minute, which the edit test
    // confirms when it reads back 6.
    static void Time(HWND dialog, int hour, int minute) {
        SendDlgItemMessageW(dialog, IDC_SCHEDULE_HOUR, CB_SETCURSEL, hour, 0);
        SendDlgItemMessageW(dialog, IDC_SCHEDULE_MINUTE, CB_SETCURSEL, minute, 0);
    }
    // Sends the button's BN_CLICKED command straight to the dialog, with no control handle.
    static void Press(HWND dialog, int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    static inline std::function<void(HWND)> s_drive;
    static inline CDlgSchedule* s_page = nullptr;
    static inline bool s_driven = false;
};

TEST_F(ScheduleTest, ANewUserGetsATaskWithoutTriggersAndTheNoneRow) {
    main->SelectPage(CMainDlg::kSchedulePage);
    ASSERT_FALSE(Schedule().TaskName().empty());
    EXPECT_TRUE(CTaskScheduler().TaskExists(Schedule().TaskName()));
    EXPECT_EQ(EnabledTriggers(), 0);
    // With no triggers, the list holds the single "no schedules" row from the resources.
    EXPECT_EQ(Rows(), std::vector<std::wstring>{TheSkin().LoadPlainResString(IDS_NO_SCHEDULES)});
    EXPECT_FALSE(Schedule().ShowsTriggers());
    Select(0);
    // That row cannot be selected, and Edit and Delete stay disabled.
    EXPECT_EQ(Selected(), -1);
    EXPECT_FALSE(ButtonsEnabled());
}

TEST_F(ScheduleTest, AddEditAndDeleteGoToTheScheduler) {
    main->SelectPage(CMainDlg::kSchedulePage);
    // Monday and Wednesday at 21:45; OK follows the days.
    bool okWithoutDays = true, okWithADay = false;
    ClickWithDialog(IDC_SCHEDULE_ADD, [&](HWND d) {
        Days(d, {});
        okWithoutDays = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE;
        // Indexes 1 and 3 are Monday and Wednesday. OK is disabled with no day ticked and enabled
        // once one is.
        Days(d, {1, 3});
        okWithADay = IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE;
        Time(d, 21, 45);
        Press(d, IDOK);
    });
    EXPECT_FALSE(okWithoutDays);
    EXPECT_TRUE(okWithADay);
    ASSERT_EQ(Task().GetTriggerCount(), 1);
    TASK_TRIGGER t{};
    ASSERT_TRUE(Task().GetTrigger(0, t));
    SYSTEMTIME today{};
    GetLocalTime(&today);
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_EQ(t.Type.Weekly.WeeksInterval, 1);
    EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, TASK_MONDAY | TASK_WEDNESDAY);
    EXPECT_EQ(t.wStartHour, 21);
    EXPECT_EQ(t.wStartMinute, 45);
    EXPECT_EQ(t.wBeginYear, today.wYear);
    EXPECT_EQ(t.wBeginMonth, today.wMonth);
    // The begin date is today's local date.
    EXPECT_EQ(t.wBeginDay, today.wDay);
    // The row shows the scheduler's own description of the trigger, and the new row is selected.
    EXPECT_EQ(Rows(), std::vector<std::wstring>{FormatTriggerText(t)});
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(ButtonsEnabled());

    // A daily trigger made elsewhere, with an old begin date, is listed in
    // its own words; editing the minute keeps the date and makes it weekly.
    TASK_TRIGGER daily = t;
    daily.TriggerType = TASK_TIME_TRIGGER_DAILY;
    daily.Type.Daily.DaysInterval = 1;
    daily.wBeginYear = 2020;
    daily.wStartHour = 6;
    daily.wStartMinute = 10;
    // The daily trigger is added through the scheduler directly, with begin year 2020 and a start
    // of 06:10. Refresh rebuilds the list from the task.
    ASSERT_TRUE(Task().AddTrigger(&daily));
    Schedule().Refresh(-1);
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_EQ(Rows()[1], FormatTriggerText(daily));
    Select(1);
    int shownHour = -1;
    ClickWithDialog(IDC_SCHEDULE_EDIT, [&](HWND d) {
        shownHour = static_cast<int>(SendDlgItemMessageW(d, IDC_SCHEDULE_HOUR, CB_GETCURSEL, 0, 0));
        SendDlgItemMessageW(d, IDC_SCHEDULE_MINUTE, CB_SETCURSEL, 59, 0);
        Press(d, IDOK);
    });
    // The dialog opens with the trigger's own hour.
    EXPECT_EQ(shownHour, 6);
    ASSERT_TRUE(Task().GetTrigger(1, t));
    EXPECT_EQ(t.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    // Editing makes the trigger weekly with all seven day bits, as a daily trigger reads. The hour
    // and begin year stay, and row 1 stays selected.
    EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, 0x7F);
    EXPECT_EQ(t.wStartHour, 6);
    EXPECT_EQ(t.wStartMinute, 59);
    EXPECT_EQ(t.wBeginYear, 2020);
    EXPECT_EQ(Selected(), 1);

    // Cancel changes nothing.
    ClickWithDialog(IDC_SCHEDULE_EDIT, [&](HWND d) {
        Days(d, {0});
        Press(d, IDCANCEL);
    });
    TASK_TRIGGER same{};
    ASSERT_TRUE(Task().GetTrigger(1, same));
    // Cancel writes nothing: the stored trigger matches byte for byte.
    EXPECT_EQ(memcmp(&same, &t, sizeof(t)), 0);

    // Deleting the last row selects the one above; the only row, none.
    SendMessageW(In(Schedule(), IDC_SCHEDULE_DELETE), BM_CLICK, 0, 0);
    // Row 1 was the last row, so after deleting it row 0 is selected.
    EXPECT_EQ(Task().GetTriggerCount(), 1);
    EXPECT_EQ(Selected(), 0);
    SendMessageW(In(Schedule(), IDC_SCHEDULE_DELETE), BM_CLICK, 0, 0);
    // Enabled triggers are counted because the scheduler may keep a disabled one after the last is
    // deleted.
    EXPECT_EQ(EnabledTriggers(), 0);
    EXPECT_FALSE(Schedule().ShowsTriggers());
    EXPECT_EQ(Rows(), std::vector<std::wstring>{TheSkin().LoadPlainResString(IDS_NO_SCHEDULES)});
    EXPECT_FALSE(ButtonsEnabled());
}

TEST_F(ScheduleTest, TheTenthScheduleIsTheLast) {
    main->SelectPage(CMainDlg::kSchedulePage);
    // One trigger is added through the dialog, 8 through the scheduler with hours 0 to 7, and one
    // more through the dialog, making 10.
    ClickWithDialog(IDC_SCHEDULE_ADD, [](HWND d) { Press(d, IDOK); });
    ASSERT_EQ(Task().GetTriggerCount(), 1);
    SYSTEMTIME today{};
    GetLocalTime(&today);
    ScheduleValues values;
    for (int i = 0; i < 8; ++i) {
        values.hour = i;
        const TASK_TRIGGER t = NewScheduleTrigger(values, today);
        ASSERT_TRUE(Task().AddTrigger(&t));
    }
    Schedule().Refresh(-1);
    ClickWithDialog(IDC_SCHEDULE_ADD, [](HWND d) { Press(d, IDOK); });
    EXPECT_EQ(Task().GetTriggerCount(), 10);
    // The tenth trigger is added and selected at index 9.
    EXPECT_EQ(Selected(), 9);
    // At 10 triggers the click opens no dialog. A message box explains the limit, and nothing is
    // added.
    SendMessageW(In(Schedule(), IDC_SCHEDULE_ADD), BM_CLICK, 0, 0);
    EXPECT_EQ(Task().GetTriggerCount(), 10);
    EXPECT_EQ(Rows().size(), 10u);
    EXPECT_NE(MessageLog().find("at most 10 scan schedules"), std::string::npos) << MessageLog();
}

}  // namespace
namespace {

// The options dialog for keys and screen readers: its painted OK and
// Cancel are named push buttons, the hour has an access key, Escape
// cancels and Enter takes the default OK.
TEST_F(ScheduleTest, OptionsDialogAnswersKeysAndScreenReaders) {
    // COM is initialised here because the accessibility checks use it.
    ComInitGuard com;
    main->SelectPage(CMainDlg::kSchedulePage);
    // Posts the key to the focused control, then dispatches everything queued through
    // IsDialogMessageW. The dialog's keyboard rules, access keys, Escape and the default button,
    // then apply as in a dialog's own loop.
    const auto key = [](HWND d, UINT message, WPARAM k) {
        // For WM_SYSCHAR, bit 29 of lParam is the context code that marks Alt as held. Other keys
        // get a repeat count of 1.
        PostMessageW(GetFocus(), message, k, message == WM_SYSCHAR ? static_cast<LPARAM>(1u << 29) : 1);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(d, &m)) DispatchMessageW(&m);
    };
    ClickWithDialog(IDC_SCHEDULE_ADD, [&](HWND d) {
        // Each painted button must present itself to screen readers as a push button with its
        // plain name.
        for (const auto& [id, name] : {std::pair{IDOK, L"OK"}, std::pair{IDCANCEL, L"Cancel"}}) {
            ComPtr<IAccessible> button = accesstest::ClientObject(GetDlgItem(d, id));
            ASSERT_TRUE(button) << Utf8(name);
            EXPECT_EQ(accesstest::Role(button.get()), ROLE_SYSTEM_PUSHBUTTON);
            EXPECT_EQ(accesstest::Name(button.get()), name);
        }
        key(d, WM_SYSCHAR, L't');
        // Alt+T moves the focus to the hour combo.
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_SCHEDULE_HOUR)) << "Alt+T reaches the hour";
        key(d, WM_KEYDOWN, VK_ESCAPE);
    });
    // Escape closed the dialog without adding a trigger.
    EXPECT_EQ(EnabledTriggers(), 0) << "Escape added a schedule";
    ClickWithDialog(IDC_SCHEDULE_ADD, [&](HWND d) { key(d, WM_KEYDOWN, VK_RETURN); });
    // Enter chose the default OK, which added one trigger with the dialog's default values.
    EXPECT_EQ(Task().GetTriggerCount(), 1) << "Enter did not take OK";
}

}  // namespace

