// The real main window in this process against definitions of the test's
// own: listing, scanning into the results tree, unticking, cleaning, the
// summaries, the state machine, the restart offer and closing during work.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "../engine/EngineTestSupport.h"
#include "app/PrefId.h"
#include "base/FileBytes.h"
#include "base/GdiplusSession.h"
#include "base/UniqueResource.h"
#include "skin/DialogIds.h"
#include "support/TempDir.h"
#include "ui/DlgScan.h"
#include "ui/DlgSettings.h"
#include "ui/DlgShredder.h"
#include "ui/MainDlg.h"
#include "ui/NavigationBar.h"
#include "ui/AccessTestSupport.h"
#include "ui/GlassButton.h"
#include "ui/TreeAccess.h"
#include "ui/SmallDialogs.h"
#include "updater/MarlodinWrapper.h"
#include <shlobj.h>
#include "skin/StringIds.h"
#include "ui/Skin.h"
#include "engine/RestartReport.h"
#include "engine/StorageFacts.h"

#include "ui/MainWindowFixture.h"

using namespace mainwindowtest;

namespace {

TEST_F(MainWindowTest, ListingFillsTheSettingsTreeAndReadiesTheScanPage) {
    // 2 categories, 2 applications, 3 entities.
    EXPECT_EQ(main->SettingsPage().Tree().Model().NodeCount(), 7u) << MessageLog() << main->DefinitionsVersion();
    EXPECT_EQ(Scan().State(), ScanState::Idle);
    EXPECT_TRUE(IsWindowEnabled(ScanItem(IDC_SCAN_START)));
    EXPECT_TRUE(main->IsCloseAllowed());
    EXPECT_EQ(main->SelectedPage(), CMainDlg::kScanPage);
    EXPECT_EQ(main->ScanFrameCount(), 30);
    EXPECT_EQ(main->EraseFrameCount(), 30);
}

TEST_F(MainWindowTest, ScanFillsTheTreeCountsAndSummary) {
    RunScan();
    EXPECT_EQ(main->FoundCount(), 6u);
    EXPECT_EQ(Scan().SelectedCount(), 6);
    int items = 0;
    std::vector<TreeNode*> stack{Scan().Tree().Model().Root()};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        items += n->Level() == 4;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
    EXPECT_EQ(items, 6);
    const std::wstring summary = Scan().SummaryText();
    EXPECT_NE(summary.find(L"Privacy traces found on your computer: 6"), std::wstring::npos) << Utf8(summary);
    // The category name outside ASCII arrives whole, with its count.
    EXPECT_NE(summary.find(L"Syst\u00e8me \u65e5: 1"), std::wstring::npos) << Utf8(summary);
    EXPECT_NE(summary.find(L"Internet: 5"), std::wstring::npos) << Utf8(summary);
    EXPECT_NE(Scan().StatusLine().find(L"Selected for erasing: 6"), std::wstring::npos);
    EXPECT_TRUE(IsWindowVisible(ScanItem(IDC_SCAN_CLEAN)));
}

TEST_F(MainWindowTest, UntickedTracesStayOnDiskAfterTheClean) {
    RunScan();
    TreeNode* keep = Row(L"keep.html");
    TreeNode* logs = Row(L"Old logs");
    ASSERT_TRUE(keep && logs);
    Untick(keep);
    EXPECT_EQ(Scan().SelectedCount(), 5);
    Untick(logs);  // a whole entity: its one selected trace
    EXPECT_EQ(Scan().SelectedCount(), 4);
    RunClean();
    EXPECT_NE(MessageLog().find("Do not ask me again"), std::string::npos) << "the clean was not confirmed";
    EXPECT_TRUE(PathExists(dir / L"cache\\keep.html"));
    EXPECT_TRUE(PathExists(dir / L"logs\\old.log"));
    for (const wchar_t* gone : {L"cache\\page1.html", L"cache\\page2.html", L"cookies\\tracker.txt", L"cookies\\bank.txt"})
        EXPECT_FALSE(PathExists(dir / gone)) << Utf8(gone);
    EXPECT_EQ(main->CleanedCount(), 4u);
    EXPECT_NE(Scan().SummaryText().find(L"Traces erased: 4"), std::wstring::npos) << Utf8(Scan().SummaryText());
    EXPECT_EQ(restartQuestions, 0);
}

TEST_F(MainWindowTest, StateMachineRefusesOutOfOrderRequests) {
    RunScan();
    EXPECT_FALSE(Scan().SetState(ScanState::Cleaned));
    EXPECT_FALSE(Scan().SetState(ScanState::Scanning));
    EXPECT_EQ(Scan().State(), ScanState::Results);
    // Nothing was cleaned by the refused request.
    EXPECT_TRUE(PathExists(dir / L"cache\\page1.html"));
    EXPECT_TRUE(Scan().SetState(ScanState::Idle));
    EXPECT_FALSE(IsWindowVisible(Scan().Tree().Window()));
}

TEST_F(MainWindowTest, AutomaticCleanAfterAScanAsksNothing) {
    main->Preferences().SetNumber(PREF_AUTO_CLEAN, 1);
    RunScan();
    ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Cleaned; }));
    PumpUntil([&] { return !main->Engine().IsWorkerRunning(); });
    EXPECT_EQ(MessageLog(), "");
    EXPECT_FALSE(PathExists(dir / L"cache\\page1.html"));
}

TEST_F(MainWindowTest, NoQuestionOnceTheUserChoseNotToBeAsked) {
    RunScan();
    main->Preferences().SetNumber(PREF_SCAN_ERASE_NO_SHOW, 1);
    RunClean();
    EXPECT_EQ(MessageLog(), "");
}

TEST_F(MainWindowTest, CleanWithFailuresOffersARestart) {
    main->Preferences().SetNumber(PREF_CLEAN_MODE, 1);
    RunScan();
    // A file held open without sharing cannot go now.
    UniqueFile held(CreateFileW((dir / L"logs\\old.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    RunClean();
    EXPECT_GT(main->FailedCount(), 0u);
    EXPECT_EQ(restartQuestions, 1);
    EXPECT_EQ(restarts, 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const std::wstring name = TheSkin().GetString(L"app_name");
    EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    main->Preferences().SetNumber(PREF_CLEAN_MODE, 0);
}

// What a clean left for the restart goes at the next load, which shows the
// busy page meanwhile; the window stays disabled until the catalogue is listed.
TEST_F(MainWindowTest, WorkLeftForTheRestartKeepsTheWindowDisabledUntilListed) {
    const std::wstring folder = main->Engine().GetDeleteOnRebootFolder();
    ASSERT_FALSE(folder.empty());
    CloseMain();
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring leftover = folder + L"\\leftover.tmp";
    ASSERT_TRUE(WriteFileBytes(leftover, "left"));
    OpenMain();
    EXPECT_EQ(main->SettingsPage().Tree().Model().NodeCount(), 7u);
    EXPECT_EQ(Scan().State(), ScanState::Idle);
    EXPECT_FALSE(PathExists(leftover));
}

TEST_F(MainWindowTest, ClosingDuringAScanCancelsIt) {
    for (int i = 0; i < 300; ++i) WriteFileBytes(dir / (L"cache\\f" + std::to_wstring(i)), "x");
    // Clicked synchronously: the worker reports by sent messages, which this
    // thread does not take until it waits, so the scan still runs below.
    SendMessageW(ScanItem(IDC_SCAN_START), BM_CLICK, 0, 0);
    ASSERT_EQ(Scan().State(), ScanState::Scanning);
    EXPECT_FALSE(main->IsCloseAllowed());
    // Alt+F4 does nothing while work runs.
    SendMessageW(main->Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(main->Window()));
    SendMessageW(main->Window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(main->Window());
    EXPECT_FALSE(main->Engine().IsWorkerRunning());
    EXPECT_TRUE(PathExists(dir / L"cache\\page1.html"));
}

TEST_F(MainWindowTest, NavigationSwitchesPagesAndTheScanEntryScansOnItsOwnPage) {
    main->SelectPage(CMainDlg::kAboutPage);
    EXPECT_TRUE(IsWindowVisible(main->PageWindow(CMainDlg::kAboutPage)));
    EXPECT_FALSE(IsWindowVisible(main->PageWindow(CMainDlg::kScanPage)));
    // The definitions version reached the about page.
    wchar_t version[16] = {};
    GetDlgItemTextW(main->PageWindow(CMainDlg::kAboutPage), IDC_ABOUT_DEFS_VERSION, version, 16);
    EXPECT_STREQ(version, L"7");
    main->ShowAboutPage();
    main->SelectPage(CMainDlg::kScanPage);  // hiding the about page forgets the remembered page
    main->SelectPage(CMainDlg::kSettingsPage);
    main->ReturnToPage();
    EXPECT_EQ(main->SelectedPage(), CMainDlg::kSettingsPage);
    // From another page the scan entry only switches; on its page it scans.
    main->SelectPage(CMainDlg::kScanPage);
    EXPECT_EQ(Scan().State(), ScanState::Idle);
    main->SelectPage(CMainDlg::kScanPage);
    EXPECT_EQ(Scan().State(), ScanState::Scanning);
    PumpUntil([&] { return Scan().State() == ScanState::Results; });
}

// A cancelled scan still shows its results and never cleans on its own.
TEST_F(MainWindowTest, CancelledScanShowsResultsAndNeverCleansAutomatically) {
    main->Preferences().SetNumber(PREF_AUTO_CLEAN, 1);
    SendMessageW(ScanItem(IDC_SCAN_START), BM_CLICK, 0, 0);
    ASSERT_EQ(Scan().State(), ScanState::Scanning);
    SendMessageW(ScanItem(IDC_SCAN_CANCEL), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(ScanItem(IDC_SCAN_CANCEL)));
    ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Results; }));
    Pump(600);  // past the automatic clean's 200 ms
    EXPECT_EQ(Scan().State(), ScanState::Results);
    EXPECT_TRUE(PathExists(dir / L"cache\\page1.html"));
}

// The about page's buttons reach the update service library (bound afresh
// from the shared folder for each call) and the links go through the seam;
// the sign-up page is offered once when the window opens.
TEST_F(MainWindowTest, AboutPageUsesTheUpdateLibraryAndTheLinks) {
    const std::wstring library = SharedQuilletPath(TheSkin().GetString(L"quillet_path"));
    ASSERT_FALSE(library.empty());
    const std::wstring folder = library.substr(0, library.rfind(L'\\'));
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((ModuleFolder(nullptr) + L"Quillet3.dll").c_str(), library.c_str(), FALSE));
    SetEnvironmentVariableW(L"QUILLET_LOG", (dir / L"quillet.log").c_str());
    // The sign-up page is offered once a preferences file exists (not at the
    // very first start).
    const std::wstring preferences = main->Preferences().PreferencesPath();
    CloseMain();
    ASSERT_TRUE(WriteFileBytes(preferences, "<config><firstrun>no</firstrun></config>"));
    OpenMain();
    HWND about = main->PageWindow(CMainDlg::kAboutPage);
    main->SelectPage(CMainDlg::kAboutPage);
    for (int id : {IDC_ABOUT_UPDATE, IDC_ABOUT_UPDATE_SETTINGS, IDC_ABOUT_SUPPORT, IDC_ABOUT_HELP})
        SendMessageW(GetDlgItem(about, id), BM_CLICK, 0, 0);
    CloseMain();
    SetEnvironmentVariableW(L"QUILLET_LOG", nullptr);
    DeleteFileW(library.c_str());
    std::string log;
    ReadFileBytes(dir / L"quillet.log", log);
    EXPECT_NE(log.find("CollectEmail"), std::string::npos) << log;
    EXPECT_NE(log.find("USDoAllUpdatesWithUI"), std::string::npos) << log;
    EXPECT_NE(log.find("USShowUpdatesSettingsDialog"), std::string::npos) << log;
    EXPECT_EQ(opened.size(), 2u);
}

// The typed confirmation in a real dialog: OK only while the box holds the
// word exactly.
TEST_F(MainWindowTest, ConfirmationEnablesOkOnlyForTheExactWord) {
    CDlgConfirm confirm;
    confirm.SetMessageId(IDS_CONFIRM_SYSTEM_SHRED);
    HWND dialog = confirm.Create(main->Window(), s_resources);
    ASSERT_TRUE(dialog);
    wchar_t message[64] = {};
    GetDlgItemTextW(dialog, IDC_CONFIRM_TEXT, message, 64);
    EXPECT_EQ(std::wstring(message).rfind(L"Some of the items", 0), 0u);
    const struct {
        const wchar_t* typed;
        bool enabled;
    } cases[] = {{L"", false}, {L"shred", false}, {L"SHRED", true}, {L"SHRE", false}, {L"SHRED", true}};
    for (const auto& c : cases) {
        SetDlgItemTextW(dialog, IDC_CONFIRM_EDIT, c.typed);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE, c.enabled) << Utf8(c.typed);
    }
    DestroyWindow(dialog);
}

}  // namespace

namespace {

// A faulty definition file of the user's own is named, with its line, once
// a session; the shipped definitions load all the same.
TEST_F(MainWindowTest, TheUsersFaultyDefinitionFilesAreNamedOnce) {
    CloseMain();
    const std::wstring folder = CTraceEngine(TheSkin().GetString(L"company_name"), TheSkin().GetString(L"app_name"))
                                    .GetUserDefinitionsFolder();
    ASSERT_FALSE(folder.empty());
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + L"broken.xml", "<tessor_def>\n<Category Name=\"X\">\n</tessor_def>\n"));
    ASSERT_TRUE(WriteFileBytes(folder + L"mine.xml",
                               "<tessor_def><Category Name=\"Mine\" Help=\"m\"><Application Name=\"Tool\">"
                               "<Entity Name=\"Cache\" Help=\"Removes it.\"><Item Type=\"Folder\" "
                               "Location=\"%temp%\\no-such-tool\\\" Action=\"All\"/></Entity></Application>"
                               "</Category></tessor_def>"));
    OpenMain();
    RemoveTree(folder);
    const std::string log = MessageLog();
    EXPECT_NE(log.find("broken.xml, line 3: "), std::string::npos) << log;
    EXPECT_NE(log.find("left out"), std::string::npos) << log;
    // The shipped definitions loaded all the same, and the sound file of the
    // user's joined them, marked as the user's.
    EXPECT_EQ(main->SettingsPage().Tree().Model().NodeCount(), 10u);
    bool marked = false;
    std::vector<TreeNode*> stack{main->SettingsPage().Tree().Model().Root()};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        if (n->data && n->data->text == L"Tool (yours)") marked = true;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
    EXPECT_TRUE(marked);
    RunScan();
    EXPECT_EQ(MessageLog(), log) << "named once";
}

// ---- keyboards and screen readers ----

// Keys as the keyboard delivers them: to the focused window, through the
// window's own message filter.
class MainWindowKeys : public MainWindowTest {
protected:
    void Press(UINT key) {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        Pump(30);
        ExpectUsableFocus();
    }
    // Alt and a letter: the access key of a control of the shown page.
    void AccessKey(wchar_t letter) {
        PostMessageW(GetFocus(), WM_SYSCHAR, letter, static_cast<LPARAM>(1u << 29));
        Pump(30);
    }
    // Tabs until target has the focus; false when a round did not reach it.
    bool TabTo(HWND target) {
        for (int i = 0; i < 25 && GetFocus() != target; ++i) Press(VK_TAB);
        return GetFocus() == target;
    }
    void ExpectUsableFocus() {
        HWND focus = GetFocus();
        EXPECT_TRUE(focus && IsWindowVisible(focus) && IsWindowEnabled(focus)) << "the keyboard was stranded";
    }
    HWND Nav() { return main->Navigation().Window(); }
    ComInitGuard com;
};

TEST_F(MainWindowKeys, KeyboardAloneScansUnticksAndCleans) {
    SetForegroundWindow(main->Window());
    Pump(50);
    EXPECT_EQ(GetFocus(), ScanItem(IDC_SCAN_START)) << "the window opens on its main action";
    ASSERT_TRUE(TabTo(Nav())) << "the navigation bar is in the tab order";
    ASSERT_TRUE(TabTo(ScanItem(IDC_SCAN_START)));
    Press(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Results; })) << "Enter did not scan";
    PumpUntil([&] { return !main->Engine().IsWorkerRunning(); });
    ExpectUsableFocus();

    ASSERT_TRUE(TabTo(Scan().Tree().Window()));
    Press(VK_DOWN);  // the first row becomes current
    for (int i = 0; i < 12 && !(Scan().Tree().Current() && Scan().Tree().Current()->data->text == L"Cookies"); ++i)
        Press(VK_DOWN);
    ASSERT_TRUE(Scan().Tree().Current() && Scan().Tree().Current()->data->text == L"Cookies");
    Press(VK_SPACE);
    EXPECT_EQ(Scan().SelectedCount(), 4);

    AccessKey(L'c');  // Clean Now
    ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Cleaned; })) << "Alt+C did not clean";
    PumpUntil([&] { return !main->Engine().IsWorkerRunning(); });
    ExpectUsableFocus();
    EXPECT_TRUE(PathExists(dir / L"cookies\\tracker.txt"));
    EXPECT_TRUE(PathExists(dir / L"cookies\\bank.txt"));
    for (const wchar_t* gone : {L"cache\\page1.html", L"cache\\keep.html", L"logs\\old.log"})
        EXPECT_FALSE(PathExists(dir / gone)) << Utf8(gone);

    // Back to the start, and Escape stops a running scan.
    AccessKey(L'd');  // Done
    EXPECT_EQ(Scan().State(), ScanState::Idle);
    ASSERT_TRUE(TabTo(ScanItem(IDC_SCAN_START)));
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Results; }));
    ExpectUsableFocus();
}

// A real message box of this thread (the shred question), answered by keys
// from inside its own modal loop.
class ShredQuestion {
public:
    // key: a character for the box's focused button (WM_CHAR, as a button's
    // mnemonic), or 0 for Enter (the default button).
    explicit ShredQuestion(wchar_t key) {
        s_key = key;
        s_answered = false;
        // The logged stand-in answers Yes by itself: the real box is wanted.
        wchar_t log[MAX_PATH] = {};
        GetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", log, MAX_PATH);
        s_log = log;
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr);
        m_timer = SetTimer(nullptr, 0, 50, &Answer);
    }
    ~ShredQuestion() {
        KillTimer(nullptr, m_timer);
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", s_log.c_str());
    }
    bool Answered() const { return s_answered; }

private:
    static BOOL CALLBACK FindBox(HWND w, LPARAM out) {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) && lstrcmpW(cls, L"#32770") == 0) {
            *reinterpret_cast<HWND*>(out) = w;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Answer(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
        HWND focus = GetFocus();
        if (s_answered || !box || !focus || !IsChild(box, focus)) return;
        s_answered = true;
        // Later questions (a report of what was left over) go back to the log.
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", s_log.c_str());
        if (s_key) {
            PostMessageW(focus, WM_CHAR, s_key, 1);
        } else {
            PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
            PostMessageW(focus, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
        }
    }
    UINT_PTR m_timer = 0;
    static inline wchar_t s_key = 0;
    static inline bool s_answered = false;
    static inline std::wstring s_log;
};

TEST_F(MainWindowKeys, KeyboardAloneShredsTheListedFilesAndNothingBesideThem) {
    ASSERT_TRUE(CreateDirectoryW((dir / L"shred").c_str(), nullptr));
    for (const wchar_t* f : {L"shred\\a.txt", L"shred\\b.txt", L"shred\\beside.txt"})
        ASSERT_TRUE(WriteFileBytes(dir / f, "secret"));
    main->Preferences().SetNumber(PREF_ERASE_MODE, 3);
    main->Preferences().SetNumber(PREF_SHRED_NO_SHOW, 0);
    SetForegroundWindow(main->Window());
    Pump(50);

    // To the shredder page through the navigation bar.
    ASSERT_TRUE(TabTo(Nav()));
    Press(VK_HOME);
    for (int i = 0; i < 3; ++i) Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_EQ(main->SelectedPage(), CMainDlg::kShredderPage);
    CDlgShredder& shredder = main->ShredderPage();
    // The file dialog cannot be driven: the paths arrive as a drop does.
    PostMessageW(shredder.Window(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({dir / L"shred\\a.txt", dir / L"shred\\b.txt"})), 0);
    Pump(100);
    ASSERT_EQ(shredder.Entries().size(), 2u);
    HWND list = GetDlgItem(shredder.Window(), IDC_SHRED_LIST);
    ASSERT_TRUE(TabTo(list)) << "the list is in the tab order";

    AccessKey(L'o');  // Once
    EXPECT_EQ(main->GetNumber(PREF_ERASE_MODE), 1);
    EXPECT_EQ(IsDlgButtonChecked(shredder.Window(), IDC_SHRED_PASSES_1_RADIO), BST_CHECKED);

    // The question's default is No: Enter keeps everything.
    {
        ShredQuestion question(0);
        AccessKey(L's');  // Shred
        EXPECT_TRUE(question.Answered()) << "no question before shredding";
    }
    Pump(100);
    EXPECT_EQ(shredder.FinishedJobs(), 0);
    EXPECT_TRUE(PathExists(dir / L"shred\\a.txt"));
    EXPECT_EQ(shredder.Entries().size(), 2u);

    // Yes by its access key shreds the list.
    {
        ShredQuestion question(L'y');
        AccessKey(L's');
        EXPECT_TRUE(question.Answered());
    }
    ASSERT_TRUE(PumpUntil([&] { return shredder.FinishedJobs() == 1; }, 60000)) << "the shred did not end";
    Pump(50);
    EXPECT_EQ(GetFocus(), list) << "the keyboard is back on the list";
    EXPECT_FALSE(PathExists(dir / L"shred\\a.txt"));
    EXPECT_FALSE(PathExists(dir / L"shred\\b.txt"));
    EXPECT_TRUE(PathExists(dir / L"shred\\beside.txt")) << "a file beside the listed ones";
    EXPECT_TRUE(shredder.Entries().empty());
    EXPECT_NE(shredder.OutcomeText().find(L"shredded"), std::wstring::npos) << Utf8(shredder.OutcomeText());
    // The report is reached with Tab, and Tab leaves it again.
    HWND report = GetDlgItem(shredder.Window(), IDC_SHRED_OUTCOME);
    ASSERT_TRUE(TabTo(report));
    Press(VK_TAB);
    EXPECT_NE(GetFocus(), report) << "Tab is caught in the report";
}

TEST_F(MainWindowKeys, NavigationIsAListOfPagesForKeysAndScreenReaders) {
    ComPtr<IAccessible> list = accesstest::ClientObject(Nav());
    ASSERT_TRUE(list);
    EXPECT_EQ(accesstest::Role(list.get()), ROLE_SYSTEM_LIST);
    EXPECT_EQ(accesstest::Children(list.get()), (std::vector<long>{1, 2, 3, 4, 5}));
    const wchar_t* names[] = {L"Scan", L"Settings", L"Schedule", L"Shredder", L"About"};
    for (long id = 1; id <= 5; ++id) {
        EXPECT_EQ(accesstest::Role(list.get(), id), ROLE_SYSTEM_LISTITEM);
        EXPECT_EQ(accesstest::Name(list.get(), id), names[id - 1]);
        EXPECT_EQ((accesstest::State(list.get(), id) & STATE_SYSTEM_SELECTED) != 0, id == 1) << id;
    }
    EXPECT_EQ(list->accDoDefaultAction(accesstest::Child(5)), S_OK);
    EXPECT_EQ(main->SelectedPage(), CMainDlg::kAboutPage);
    EXPECT_TRUE(accesstest::State(list.get(), 5) & STATE_SYSTEM_SELECTED);

    // Arrows move the focus mark (and announce it); Enter chooses.
    accesstest::WinEvents events;
    SetFocus(Nav());
    Press(VK_UP);
    Pump(20);
    EXPECT_TRUE(events.Has(EVENT_OBJECT_FOCUS, Nav(), 4));
    EXPECT_TRUE(accesstest::State(list.get(), 4) & STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(main->SelectedPage(), CMainDlg::kAboutPage) << "moving the mark does not switch pages";
    Press(VK_HOME);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(main->SelectedPage(), CMainDlg::kSettingsPage);
    EXPECT_TRUE(events.Has(EVENT_OBJECT_SELECTION, Nav(), 2));

    // While the window's work runs, the entries are unavailable.
    main->EnableUI(false);
    EXPECT_TRUE(accesstest::State(list.get(), 1) & STATE_SYSTEM_UNAVAILABLE);
    EXPECT_NE(list->accDoDefaultAction(accesstest::Child(1)), S_OK);
    EXPECT_EQ(main->SelectedPage(), CMainDlg::kSettingsPage);
    main->EnableUI(true);
}

BOOL CALLBACK CollectVisible(HWND w, LPARAM out) {
    if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
    return TRUE;
}

// Every painted control of every page answers with an object of its own
// kind and a name; none is left to the system's anonymous client object.
// Each painted button is a tab stop and, but for the cancel buttons (which
// Escape presses), has an access key.
TEST_F(MainWindowKeys, EveryPaintedControlOfEveryPageHasItsObject) {
    RunScan();
    ComPtr<IAccessible> list = accesstest::ClientObject(Nav());
    ASSERT_TRUE(list);
    int buttons = 0, groups = 0;
    std::vector<std::wstring> treeNames;
    for (long entry = 1; entry <= 5; ++entry) {
        list->accDoDefaultAction(accesstest::Child(entry));
        Pump(20);
        std::vector<HWND> windows;
        EnumChildWindows(main->Window(), &CollectVisible, reinterpret_cast<LPARAM>(&windows));
        for (HWND w : windows) {
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            long expected = 0;
            if (CGlassButton::FromWindow(w)) expected = ROLE_SYSTEM_PUSHBUTTON;
            else if (std::wstring(cls) == L"VelspritTree") expected = ROLE_SYSTEM_OUTLINE;
            else if (std::wstring(cls) == L"VelspritNavigation") expected = ROLE_SYSTEM_LIST;
            else if (std::wstring(cls) == L"VelspritThemeGroup") expected = ROLE_SYSTEM_GROUPING;
            else continue;
            ComPtr<IAccessible> object = accesstest::ClientObject(w);
            ASSERT_TRUE(object) << Utf8(cls);
            EXPECT_EQ(accesstest::Role(object.get()), expected) << Utf8(cls);
            const std::wstring name = accesstest::Name(object.get());
            EXPECT_FALSE(name.empty()) << Utf8(cls) << " on page " << entry;
            if (expected == ROLE_SYSTEM_PUSHBUTTON) {
                ++buttons;
                const int id = GetDlgCtrlID(w);
                EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP) << Utf8(name);
                if (id != IDC_SCAN_CANCEL && id != IDC_SHRED_CANCEL && id != IDC_ABOUT_WEBSITE)
                    EXPECT_FALSE(accesstest::Shortcut(object.get()).empty()) << Utf8(name) << " on page " << entry;
            }
            groups += expected == ROLE_SYSTEM_GROUPING;
            if (expected == ROLE_SYSTEM_OUTLINE) {
                treeNames.push_back(name);
                EXPECT_FALSE(accesstest::Children(object.get()).empty()) << "page " << entry;
            }
        }
    }
    EXPECT_GE(buttons, 13) << "scan, settings, schedule, shredder and about page buttons";
    EXPECT_GE(groups, 2) << "the shredder's groups";
    EXPECT_EQ(treeNames, (std::vector<std::wstring>{L"Privacy traces", L"Traces a scan looks for"}))
        << "results and settings trees, each named for itself";
}

}  // namespace

namespace {

// Programs that run while their traces would be cleaned: Fox's program is
// the probe started as fox-probe.exe.
class RunningProgramWindowTest : public MainWindowTest {
protected:
    void Reseed() {
        for (const wchar_t* f : {L"cache\\page1.html", L"cache\\page2.html", L"cache\\keep.html",
                                 L"cookies\\tracker.txt", L"cookies\\bank.txt", L"logs\\old.log"})
            ASSERT_TRUE(WriteFileBytes(dir / f, "trace"));
    }
    bool FoxTracesStayed() {
        return PathExists(dir / L"cache\\page1.html") && PathExists(dir / L"cookies\\tracker.txt");
    }
};

// The scan marks Fox; the clean asks about it once, and each answer is
// carried out: its traces left out and named, cleaned all the same, or the
// clean called off with nothing removed.
TEST_F(RunningProgramWindowTest, TheQuestionBeforeTheCleanDecidesAboutTheRunningProgram) {
    enginetest::RunningProbe fox(dir.path(), L"fox-probe.exe", L"stubborn");
    ASSERT_TRUE(fox.Running());
    main->Preferences().SetNumber(PREF_SCAN_ERASE_NO_SHOW, 1);
    const struct {
        RunningChoice answer;
        bool foxCleaned, cleaned;
        const wchar_t* summary;
    } cases[] = {
        {RunningChoice::Skip, false, true, L"Left out because the program was running: Fox"},
        {RunningChoice::CleanAnyway, true, true, nullptr},
        {RunningChoice::Cancel, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Reseed();
        runningQuestions.clear();
        runningAnswer = c.answer;
        if (Scan().State() != ScanState::Idle) {
            ASSERT_TRUE(Scan().SetState(ScanState::Idle));
        }
        RunScan();
        TreeNode* foxRow = Row(L"Fox");
        ASSERT_TRUE(foxRow);
        PumpUntil([&] { return !foxRow->data->mark.empty(); }, 2000);
        EXPECT_EQ(foxRow->data->mark, L"running");
        EXPECT_NE(foxRow->data->description.find(L"fox-probe.exe"), std::wstring::npos);
        EXPECT_EQ(Row(L"Logs")->data->mark, L"") << "its program is not running";

        Click(IDC_SCAN_CLEAN);
        if (c.cleaned) {
            ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Cleaned; }));
            PumpUntil([&] { return !main->Engine().IsWorkerRunning(); });
        } else {
            Pump(300);
            EXPECT_EQ(Scan().State(), ScanState::Results);
            EXPECT_TRUE(main->IsUIEnabled());
        }
        ASSERT_EQ(runningQuestions.size(), 1u);
        EXPECT_NE(runningQuestions[0].find(L"Fox is running (fox-probe.exe)"), std::wstring::npos);
        EXPECT_EQ(FoxTracesStayed(), !c.foxCleaned);
        EXPECT_EQ(PathExists(dir / L"logs\\old.log"), !c.cleaned);
        const std::wstring summary = Scan().SummaryText();
        if (c.summary) EXPECT_NE(summary.find(c.summary), std::wstring::npos) << Utf8(summary);
        else EXPECT_EQ(summary.find(L"Left out"), std::wstring::npos) << Utf8(summary);
    }
    EXPECT_TRUE(fox.Running()) << "never ended by the cleaner";
}

// "Close it and go on": a program that closes when asked is waited for and
// its traces go; one that stays open is never ended, and its traces are left
// out once the wait is over.
TEST_F(RunningProgramWindowTest, CloseItAndGoOnWaitsForTheProgram) {
    main->Preferences().SetNumber(PREF_SCAN_ERASE_NO_SHOW, 1);
    runningAnswer = RunningChoice::CloseAndGoOn;
    {
        enginetest::RunningProbe fox(dir.path(), L"fox-probe.exe", L"polite");
        ASSERT_TRUE(fox.Running());
        RunScan();
        RunClean();
        EXPECT_TRUE(fox.WaitForEnd(5000));
        EXPECT_FALSE(FoxTracesStayed());
        EXPECT_EQ(Scan().RunningPrograms().Names(CRunningProgramsPlan::Outcome::Closed),
                  std::vector<std::wstring>{L"Fox"});
    }
    Reseed();
    Scan().SetState(ScanState::Idle);
    Scan().SetCloseWait(2000);
    enginetest::RunningProbe fox(dir.path(), L"fox-probe.exe", L"stubborn");
    RunScan();
    Click(IDC_SCAN_CLEAN);
    ASSERT_TRUE(PumpUntil([&] { return Scan().RunningPrograms().Waiting(); }));
    // While it waits the page holds still and says why.
    EXPECT_FALSE(main->IsUIEnabled());
    EXPECT_NE(Scan().StatusLine().find(L"Waiting for Fox to close"), std::wstring::npos);
    ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Cleaned; }));
    PumpUntil([&] { return !main->Engine().IsWorkerRunning(); });
    EXPECT_TRUE(fox.Running());
    EXPECT_TRUE(FoxTracesStayed());
    EXPECT_FALSE(PathExists(dir / L"logs\\old.log"));
    EXPECT_NE(Scan().SummaryText().find(L"Left out because the program did not close in time: Fox"), std::wstring::npos)
        << Utf8(Scan().SummaryText());
}

// The scheduled scan with its automatic clean asks nothing: it leaves the
// running program's traces out and says so. What the last restart did is
// shown once the unattended run is over, and only once.
TEST_F(RunningProgramWindowTest, UnattendedCleanSkipsRunningProgramsAndTheRestartReportWaits) {
    const std::wstring list = RestartListPath();
    CloseMain();
    const std::wstring held = dir / L"held-at-restart.txt", gone = dir / L"gone-at-restart.txt";
    ASSERT_TRUE(WriteFileBytes(held, "x"));
    ASSERT_TRUE(WriteRestartList(list, {{held, L""}, {gone, L""}}));
    enginetest::RunningProbe fox(dir.path(), L"fox-probe.exe", L"stubborn");
    autoScan = true;
    OpenMain();
    main->Preferences().SetNumber(PREF_AUTO_CLEAN, 1);
    ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Results; }));
    EXPECT_EQ(MessageLog().find("were removed"), std::string::npos) << "shown during the unattended run";
    ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Cleaned; }));
    PumpUntil([&] { return !main->Engine().IsWorkerRunning(); });
    Pump(200);
    EXPECT_TRUE(runningQuestions.empty());
    EXPECT_TRUE(FoxTracesStayed());
    EXPECT_FALSE(PathExists(dir / L"logs\\old.log"));
    const std::wstring summary = Scan().SummaryText();
    EXPECT_NE(summary.find(L"Left out because the program was running: Fox"), std::wstring::npos) << Utf8(summary);
    EXPECT_NE(summary.find(L"An unattended clean never cleans"), std::wstring::npos) << Utf8(summary);
    const std::string log = MessageLog();
    EXPECT_NE(log.find("The files left for the restart: 1 of 2 were removed."), std::string::npos) << log;
    EXPECT_NE(log.find(Utf8(held) + ": still there"), std::string::npos) << log;
    // Reported by one load only.
    CloseMain();
    autoScan = false;
    OpenMain();
    Pump(200);
    EXPECT_EQ(MessageLog(), log);
    DeleteFileW(list.c_str());
}

// The files whose old contents may survive are named in the clean's
// summary, with what helps; the facts come from the storage seam.
class CaveatFacts : public IStorageFacts {
public:
    DWORD Attributes(const std::wstring& path) override {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        const bool compressed = path.size() >= 10 && path.compare(path.size() - 10, 10, L"page1.html") == 0;
        return attributes != INVALID_FILE_ATTRIBUTES && compressed ? attributes | FILE_ATTRIBUTE_COMPRESSED : attributes;
    }
    Tristate KeepsOlderCopies(const std::wstring&) override { return Tristate::Yes; }
    Tristate HasShadowCopies(const std::wstring&) override { return Tristate::No; }
};

TEST_F(MainWindowTest, CleanSummaryNamesFilesWhoseContentsMaySurvive) {
    CaveatFacts facts;
    main->Engine().SetStorageFacts(&facts);
    main->Preferences().SetNumber(PREF_SCAN_ERASE_NO_SHOW, 1);
    main->Preferences().SetNumber(PREF_CLEAN_MODE, 1);  // overwritten once
    RunScan();
    RunClean();
    main->Preferences().SetNumber(PREF_CLEAN_MODE, 0);
    main->Engine().SetStorageFacts(nullptr);
    const std::wstring summary = Scan().SummaryText();
    EXPECT_NE(summary.find(L"page1.html: not overwritten, the file is compressed"), std::wstring::npos) << Utf8(summary);
    EXPECT_EQ(summary.find(L"page2.html:"), std::wstring::npos) << Utf8(summary);
    // The five files overwritten lie on a disk that may keep older copies.
    EXPECT_NE(summary.find(L"Files on a solid-state disk, which may keep older copies: 5"), std::wstring::npos)
        << Utf8(summary);
    EXPECT_NE(summary.find(L"Wiping the free space"), std::wstring::npos) << Utf8(summary);
    EXPECT_FALSE(PathExists(dir / L"cache\\page1.html"));
}

}  // namespace

namespace {

int g_pressed = 0;
std::wstring g_shownText;

void CALLBACK PressInQuestion(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND dialog = GetActiveWindow();
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, IDC_RUNNING_TEXT, text, 256);
    g_shownText = text;
    PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(g_pressed), 0);
}

// The real question dialog: each button gives its answer, Enter the default
// (skip), and closing it calls the clean off; an automated run logs it and
// skips.
TEST_F(MainWindowTest, RunningProgramQuestionButtonsGiveTheirAnswers) {
    const struct {
        int button;
        RunningChoice answer;
    } cases[] = {
        {IDC_RUNNING_CLOSE, RunningChoice::CloseAndGoOn}, {IDC_RUNNING_SKIP, RunningChoice::Skip},
        {IDC_RUNNING_ANYWAY, RunningChoice::CleanAnyway}, {IDCANCEL, RunningChoice::Cancel},
        {IDOK, RunningChoice::Skip},
    };
    SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr);
    for (const auto& c : cases) {
        g_pressed = c.button;
        g_shownText.clear();
        SetTimer(nullptr, 0, 300, &PressInQuestion);
        EXPECT_EQ(CDlgRunningProgram(L"Fox is running.").Ask(main->Window(), s_resources), c.answer) << c.button;
        EXPECT_EQ(g_shownText, L"Fox is running.");
    }
    SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", (dir / L"messages.log").c_str());
    EXPECT_EQ(CDlgRunningProgram(L"Fox is running.").Ask(main->Window(), s_resources), RunningChoice::Skip);
    EXPECT_NE(MessageLog().find("|Fox is running."), std::string::npos) << MessageLog();
}

}  // namespace
