// The plain logic of the cleaner's windows: the scan page's states, its RTF
// summaries and counting, the main window's chrome layout and hit testing,
// and the small dialogs' rules.
#include <gtest/gtest.h>

#include "ui/CleanNotes.h"
#include "ui/DlgAbout.h"
#include "ui/MainChrome.h"
#include "ui/MainDlg.h"
#include "ui/ScanPageLogic.h"
#include "ui/SmallDialogs.h"

namespace {

// Each row is one transition check: the step to the next stage is allowed, skipping a stage is
// refused, a Cleaned page cannot start scanning again, a move to Idle or Busy is allowed from the
// stages shown, Idle to Idle is allowed, and Busy may only go back to Idle.
TEST(ScanStates, OnlyTheNextStateIdleAndBusyAreAccepted) {
    const struct {
        ScanState from, to;
        bool allowed;
    } cases[] = {
        {ScanState::Idle, ScanState::Scanning, true},     {ScanState::Scanning, ScanState::Results, true},
        {ScanState::Results, ScanState::Cleaning, true},  {ScanState::Cleaning, ScanState::Cleaned, true},
        {ScanState::Results, ScanState::Cleaned, false},  {ScanState::Idle, ScanState::Cleaning, false},
        {ScanState::Scanning, ScanState::Cleaning, false}, {ScanState::Cleaned, ScanState::Scanning, false},
        {ScanState::Cleaning, ScanState::Idle, true},     {ScanState::Results, ScanState::Busy, true},
        {ScanState::Busy, ScanState::Idle, true},         {ScanState::Busy, ScanState::Scanning, false},
        {ScanState::Idle, ScanState::Idle, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanStateChangeAllowed(c.from, c.to), c.allowed)
            << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
    // A new machine starts in Idle, and a refused request (Idle to Results) leaves the state as it
    // was.
    CScanStateMachine machine;
    EXPECT_FALSE(machine.Request(ScanState::Results));
    EXPECT_EQ(machine.State(), ScanState::Idle);
    EXPECT_TRUE(machine.Request(ScanState::Scanning));
    EXPECT_EQ(machine.State(), ScanState::Scanning);
}

TEST(RtfSummary, NonAsciiBecomesUnicodeEscapesAndSyntaxIsEscaped) {
    EXPECT_EQ(RtfText(L"Syst\u00e8me", true), "Syst\\u232?me");
    EXPECT_EQ(RtfText(L"\u65e5", true), "\\u26085?");
    // Above 0x7FFF the number is negative; a surrogate pair gives two.
    EXPECT_EQ(RtfText(L"\uff21", true), "\\u-223?");
    // U+1F600 is stored as the UTF-16 pair D83D DE00: 55357 - 65536 = -10179 and 56832 - 65536 =
    // -8704, one escape for each unit.
    EXPECT_EQ(RtfText(L"\U0001F600", true), "\\u-10179?\\u-8704?");
    // Braces and backslashes are RTF syntax, so each one gets a backslash in front when escaping
    // is on.
    EXPECT_EQ(RtfText(L"a{b}\\c", true), "a\\{b\\}\\\\c");
    // String-table texts are RTF already.
    EXPECT_EQ(RtfText(L"done\\par ", false), "done\\par ");
    EXPECT_EQ(RtfCategoryLine(L"Caf\u00e9", 3), "\\fs18 Caf\\u233?: \\cf2 3\\cf0 \\par ");
}

// The four texts are the heading, the "%d found." line with 12 put in, the hint and the button
// name; the test checks their order, not their exact spacing.
TEST(RtfSummary, ScanDoneSummaryHasTheFiguresInOrder) {
    const std::string rtf =
        ScanDoneSummary({L"Scan complete", L"%d found.", L"Untick, then click", L"Clean Now"}, 12,
                        {{L"Internet", 10}, {L"Windows", 2}});
    // rfind with start 0 can only match at position 0, so this asserts that the summary begins
    // with the shared header.
    EXPECT_EQ(rtf.rfind(RtfSummaryHeader(), 0), 0u);
    const size_t found = rtf.find("\\fs18 \\cf2 12 found.\\cf0 \\par \\par ");
    const size_t internet = rtf.find("Internet: \\cf2 10");
    const size_t windows = rtf.find("Windows: \\cf2 2");
    const size_t hint = rtf.find("\\par \\fs20 Untick, then click  \\cf2 \\b Clean Now\\b0 \\cf0 ");
    EXPECT_TRUE(found != std::string::npos && internet > found && windows > internet && hint > windows) << rtf;
    for (char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

// With zero failures the "%d left." line is left out, and with 2 failures it appears with the
// number put in.
TEST(RtfSummary, CleanDoneNamesFailuresOnlyWhenThereAreSome) {
    const CleanDoneTexts texts{L"Done", L"%d erased.", L"%d left.\\par "};
    EXPECT_EQ(CleanDoneSummary(texts, 5, 0, {}).find("left"), std::string::npos);
    EXPECT_NE(CleanDoneSummary(texts, 5, 2, {}).find("2 left.\\par "), std::string::npos);
}

// With five rows only the first two stay listed; with the three-row and two-row inputs every row
// is listed.
TEST(RtfSummary, CleaningTickListsFinishedRowsAndTheOneInWork) {
    // Two finished, one in work, two waiting.
    EXPECT_EQ(CleaningRowsListed({true, true, false, false, false}),
              (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(CleaningRowsListed({true, false, false}), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(CleaningRowsListed({false, false}), (std::vector<bool>{true, true}));
}

// With a zero second argument the change is one, signed by the new tick state; otherwise it is
// that argument's value, so unticking 17 gives -17 and ticking 4 gives +4.
TEST(ScanCounting, UntickingAnItemCountsOneAndARowItsSelection) {
    EXPECT_EQ(SelectedCountChange(4, 0, false), -1);
    EXPECT_EQ(SelectedCountChange(4, 0, true), 1);
    EXPECT_EQ(SelectedCountChange(1, 17, false), -17);
    EXPECT_EQ(SelectedCountChange(3, 4, true), 4);
}

// The check is on the extension only and ignores case (PNG, Pdf); a dot in a folder name, a
// trailing dot or a missing extension does not count, and pdf counts as a picture here.
TEST(ScanCounting, PicturesAreChosenByTheirExtension) {
    for (const wchar_t* yes : {L"C:\\a\\b.jpg", L"x.PNG", L"x.gif", L"x.bmp", L"x.jpeg", L"x.Pdf"})
        EXPECT_TRUE(LooksLikePicture(yes)) << yes;
    for (const wchar_t* no : {L"C:\\a.b\\file", L"x.txt", L"x.", L"noext", L"x.html"})
        EXPECT_FALSE(LooksLikePicture(no)) << no;
}

// With w = 600 and h = 400, the tree ends at 290 and the summary starts at 310, a 20-pixel gap
// around the middle; the tree stops 120 above the bottom (280) and the status band starts 10 below
// that (290).
TEST(ScanLayout, TreeAndSummarySideBySideWithTheStatusBandBelow) {
    const int u = 2, w = 600, h = 400;
    const ScanPageLayout idle = LayoutScanPage(ScanState::Idle, w, h, u);
    // In the Idle state the page has no tree to show.
    EXPECT_FALSE(idle.showTree);
    const ScanPageLayout scanning = LayoutScanPage(ScanState::Scanning, w, h, u);
    EXPECT_EQ(scanning.tree.right, w / 2 - 10);
    EXPECT_EQ(scanning.summary.left, w / 2 + 10);
    EXPECT_EQ(scanning.tree.bottom, h - 120);
    // The preview shares the summary column's left edge.
    EXPECT_EQ(scanning.preview.left, scanning.summary.left);
    EXPECT_EQ(scanning.status.top, h + 10 - 120);
    EXPECT_TRUE(LayoutScanPage(ScanState::Cleaned, w, h, u).showSummary);
}

// The chrome is laid out once from the input, then every case below is hit-tested against that
// same layout.
TEST(MainChrome, HitTestingFollowsTheTable) {
    MainChromeInput in;
    in.width = 800;
    in.height = 580;
    in.u = 2;
    in.closeBox = in.maxBox = in.minBox = SIZE{20, 20};
    in.help = SIZE{30, 14};
    const MainChromeLayout l = LayoutMainChrome(in);
    // The close box sits 10 pixels in from the right edge (800 - 10) and 12 from the top, and the
    // maximise box sits directly to its left.
    EXPECT_EQ(l.closeBox.right, 790);
    EXPECT_EQ(l.closeBox.top, 12);
    EXPECT_EQ(l.maxBox.right, l.closeBox.left);
    EXPECT_EQ(l.navBar.left, 6);
    // The nav bar starts at 6 and is 320 wide; its five entries are 106 apart, and the page area
    // starts after a further 6 + 6 margin (338).
    EXPECT_EQ(l.navBar.right, 6 + 320);
    EXPECT_EQ(l.entries.size(), 5u);
    EXPECT_EQ(l.entries[1].top - l.entries[0].top, 100 + 6);
    EXPECT_EQ(l.pageArea.left, 6 + 6 + 320 + 6);
    const POINT help{(l.help.left + l.help.right) / 2, (l.help.top + l.help.bottom) / 2};
    // Points within a few pixels of an edge give the resize codes, and the corners give the corner
    // codes. At y = 2 the point is on the top border, but at y = 7 and y = 40 it is caption. When
    // maximised, the border points become caption or client. When closing is not allowed, the
    // close box answers as caption.
    const struct {
        POINT p;
        bool maximised, closeAllowed;
        LRESULT hit;
    } cases[] = {
        {{785, 20}, false, true, HTCLOSE},    {{785, 20}, false, false, HTCAPTION},
        {{765, 20}, false, true, HTMAXBUTTON}, {{745, 20}, false, true, HTMINBUTTON},
        {{790, 3}, false, true, HTTOPRIGHT},  {{5, 3}, false, true, HTTOPLEFT},
        {{300, 2}, false, true, HTTOP},       {{300, 7}, false, true, HTCAPTION},
        {{300, 575}, false, true, HTBOTTOM},  {{795, 575}, false, true, HTBOTTOMRIGHT},
        {{5, 575}, false, true, HTBOTTOMLEFT}, {{3, 300}, false, true, HTLEFT},
        {{797, 300}, false, true, HTRIGHT},   {{300, 300}, false, true, HTCLIENT},
        {{300, 2}, true, true, HTCAPTION},    {{3, 300}, true, true, HTCLIENT},
        {help, false, true, HTHELP},          {{300, 40}, false, true, HTCAPTION},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainHitTest(l, in, c.p, c.maximised, c.closeAllowed), c.hit) << c.p.x << "," << c.p.y;
}

// Confirmation is an exact, case-sensitive match, so a lowercase word or a prefix fails.
TEST(SmallDialogs, RulesOfTheConfirmationTheEmailPageAndTheLastCheck) {
    EXPECT_TRUE(ConfirmationMatches(L"SHRED", L"SHRED"));
    EXPECT_FALSE(ConfirmationMatches(L"shred", L"SHRED"));
    EXPECT_FALSE(ConfirmationMatches(L"SHRE", L"SHRED"));
    // Only the exact string "True" blocks the e-mail page, so "true" and "False" both allow it.
    EXPECT_FALSE(EmailPageAllowed(L"True"));
    EXPECT_TRUE(EmailPageAllowed(L"true"));
    EXPECT_TRUE(EmailPageAllowed(L"False"));
    // A zero or negative time gives no date text, while a real timestamp gives some text.
    EXPECT_EQ(LastCheckDateText(0), L"");
    EXPECT_EQ(LastCheckDateText(-1), L"");
    EXPECT_FALSE(LastCheckDateText(1700000000).empty());
}

// ---- programs that run while their traces would be cleaned ----

int g_nodes[4];

// The addresses in g_nodes serve only as distinct handles for each application. Fox and Chat both
// list fox.exe, which lets the test check that shared processes are merged.
std::vector<RunningApplication> ThreeRunning() {
    return {{&g_nodes[0], L"Fox", {L"fox.exe", L"foxhelper.exe"}},
            {&g_nodes[1], L"Mail", {L"mail.exe"}},
            {&g_nodes[2], L"Chat", {L"fox.exe"}}};
}

// Next returns the current application without moving on, and only Answer advances, so calling
// Next twice per loop still asks each application once.
TEST(RunningPrograms, EachApplicationIsAskedOnceAndTheAnswersDecide) {
    using Outcome = CRunningProgramsPlan::Outcome;
    CRunningProgramsPlan plan(ThreeRunning());
    std::vector<std::wstring> asked;
    const RunningChoice answers[] = {RunningChoice::CloseAndGoOn, RunningChoice::Skip, RunningChoice::CloseAndGoOn};
    for (RunningChoice answer : answers) {
        ASSERT_TRUE(plan.Next());
        asked.push_back(plan.Next()->name);
        plan.Answer(answer);
    }
    EXPECT_EQ(plan.Next(), nullptr);
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"Fox", L"Mail", L"Chat"}));
    // A program shared by two applications is asked to close once.
    EXPECT_EQ(plan.ProcessesToClose(), (std::vector<std::wstring>{L"fox.exe", L"foxhelper.exe"}));
    // Choosing to close something starts a wait; the skipped application (Mail) is left out at
    // once.
    EXPECT_TRUE(plan.Waiting());
    EXPECT_EQ(plan.LeftOut(), std::vector<void*>{&g_nodes[1]});

    // Fox has closed, Chat still runs: the wait goes on until the time is up,
    // and then Chat is left out; nothing runs that the user did not choose.
    plan.Update({&g_nodes[2]}, false);
    EXPECT_EQ(plan.Names(Outcome::Closed), std::vector<std::wstring>{L"Fox"});
    EXPECT_TRUE(plan.Waiting());
    // When time is up with Chat still running, the wait ends, Chat is recorded as not closed and
    // it joins the left-out list after Mail.
    plan.Update({&g_nodes[2]}, true);
    EXPECT_FALSE(plan.Waiting());
    EXPECT_EQ(plan.Names(Outcome::NotClosed), std::vector<std::wstring>{L"Chat"});
    EXPECT_EQ(plan.LeftOut(), (std::vector<void*>{&g_nodes[1], &g_nodes[2]}));
}

// After Cancel the plan asks nothing more and ignores later answers; Fox was answered with
// CleanAnyway, so nothing is left out.
TEST(RunningPrograms, CallingOffStopsTheQuestionsAndUnattendedCleansSkipAll) {
    CRunningProgramsPlan called(ThreeRunning());
    called.Answer(RunningChoice::CleanAnyway);
    called.Answer(RunningChoice::Cancel);
    EXPECT_TRUE(called.Cancelled());
    EXPECT_EQ(called.Next(), nullptr);
    called.Answer(RunningChoice::Skip);  // too late: changes nothing
    EXPECT_TRUE(called.LeftOut().empty());

    // SkipAll marks the plan unattended and leaves every application out without asking, so
    // nothing is queued to close.
    CRunningProgramsPlan unattended(ThreeRunning());
    unattended.SkipAll();
    EXPECT_TRUE(unattended.Unattended());
    EXPECT_EQ(unattended.Next(), nullptr);
    EXPECT_EQ(unattended.LeftOut().size(), 3u);
    EXPECT_TRUE(unattended.ProcessesToClose().empty());
}

// A default plan produces an empty string, with no heading or lines.
TEST(CleanNotes, RunningProgramsLeftOutAreNamed) {
    const RunningNotesTexts texts{L"Left out while running: %s", L"Did not close: %s", L"Unattended."};
    EXPECT_EQ(RunningProgramsNotes(texts, CRunningProgramsPlan()), "");
    CRunningProgramsPlan answered(ThreeRunning());
    // Fox is cleaned anyway, Mail is skipped and Chat is asked to close; the Update below with
    // time up leaves Chat still running.
    for (RunningChoice c : {RunningChoice::CleanAnyway, RunningChoice::Skip, RunningChoice::CloseAndGoOn})
        answered.Answer(c);
    answered.Update({&g_nodes[2]}, true);
    const std::string rtf = RunningProgramsNotes(texts, answered);
    EXPECT_NE(rtf.find("Left out while running: Mail\\par"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("Did not close: Chat\\par"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("Fox"), std::string::npos) << "cleaned anyway: not left out";
    EXPECT_EQ(rtf.find("Unattended."), std::string::npos);
    CRunningProgramsPlan unattended(ThreeRunning());
    unattended.SkipAll();
    // In an unattended plan the left-out names are joined with ", " in plan order, and the
    // unattended line is added.
    EXPECT_NE(RunningProgramsNotes(texts, unattended).find("Left out while running: Fox, Mail, Chat\\par"),
              std::string::npos);
    EXPECT_NE(RunningProgramsNotes(texts, unattended).find("Unattended."), std::string::npos);
}

// Five file caveats name why a file's content may survive, three disk caveats each take a count
// through %d, and "%d more" caps a long list.
CaveatNotesTexts CaveatTexts() {
    CaveatNotesTexts t;
    t.heading = L"May survive:";
    t.fileCaveats[0] = L"compressed";
    t.fileCaveats[1] = L"sparse";
    t.fileCaveats[2] = L"encrypted";
    t.fileCaveats[3] = L"other names";
    t.fileCaveats[4] = L"cloud copy remains";
    t.diskCaveats[0] = L"solid-state: %d";
    t.diskCaveats[1] = L"disk unknown: %d";
    t.diskCaveats[2] = L"shadow copies: %d";
    t.more = L"%d more";
    t.adviceHeading = L"What helps:";
    return t;
}

// A file counts as overwritten only when none of the five file-caveat bits is set; disk bits such
// as kCaveatDiskUnknown or kCaveatShadowCopies do not affect it.
ShredOutcome Outcome(const std::wstring& path, ShredResult result, std::uint32_t caveats) {
    ShredOutcome o;
    o.path = path;
    o.result = result;
    o.caveats = caveats;
    o.overwritten = (caveats & (kCaveatCompressed | kCaveatSparse | kCaveatEncrypted | kCaveatOtherNames |
                                kCaveatCloudPlaceholder)) == 0;
    return o;
}

TEST(CleanNotes, FilesWithCaveatsAreNamedAndDiskFactsCounted) {
    // With no caveats, or with a result of Failed so the file stayed in place, the notes are
    // empty.
    EXPECT_EQ(CaveatNotes(CaveatTexts(), {Outcome(L"C:\\a", ShredResult::Shredded, 0)}), "");
    // What stayed in place was not erased: nothing to say about it.
    EXPECT_EQ(CaveatNotes(CaveatTexts(), {Outcome(L"C:\\a", ShredResult::Failed, kCaveatCompressed)}), "");

    // Scheduled results are named just like Shredded ones. Disk-unknown is set on three of the
    // files, so its line reads 3, and shadow copies read 1.
    const std::string rtf = CaveatNotes(
        CaveatTexts(), {Outcome(L"C:\\d\\zip.txt", ShredResult::Shredded, kCaveatCompressed | kCaveatDiskUnknown),
                        Outcome(L"C:\\d\\plain.txt", ShredResult::Shredded, kCaveatDiskUnknown),
                        Outcome(L"C:\\d\\link.txt", ShredResult::Scheduled, kCaveatOtherNames | kCaveatDiskUnknown),
                        Outcome(L"C:\\d\\cloud.txt", ShredResult::Shredded, kCaveatCloudPlaceholder | kCaveatShadowCopies)});
    // Paths keep their backslashes through RTF.
    EXPECT_NE(rtf.find("C:\\\\d\\\\zip.txt: compressed\\par"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("link.txt: other names\\par"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("cloud.txt: cloud copy remains\\par"), std::string::npos) << rtf;
    // plain.txt has only a disk caveat, so it adds to the counts but is not listed by name.
    EXPECT_EQ(rtf.find("plain.txt"), std::string::npos) << "only a disk fact: counted, not named";
    EXPECT_NE(rtf.find("disk unknown: 3\\par"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("shadow copies: 1\\par"), std::string::npos) << rtf;
    // A disk caveat with a count of zero gets no line.
    EXPECT_EQ(rtf.find("solid-state"), std::string::npos) << rtf;
    const size_t helps = rtf.find("What helps:");
    ASSERT_NE(helps, std::string::npos);
    // Every piece of advice for the caveats that occurred must appear after the advice heading,
    // escaped the same way RtfText escapes it.
    for (const std::wstring& advice : CaveatAdvice(kCaveatCompressed | kCaveatOtherNames | kCaveatCloudPlaceholder |
                                                   kCaveatShadowCopies | kCaveatDiskUnknown))
        EXPECT_NE(rtf.find(RtfText(advice, true), helps), std::string::npos) << rtf;

    // Thirteen sparse files: f0 to f9 are named, and the remaining three are folded into "3 more".
    std::vector<ShredOutcome> many;
    for (int i = 0; i < 13; ++i)
        many.push_back(Outcome(L"f" + std::to_wstring(i), ShredResult::Shredded, kCaveatSparse));
    const std::string listed = CaveatNotes(CaveatTexts(), many);
    EXPECT_NE(listed.find("f9: sparse"), std::string::npos);
    EXPECT_EQ(listed.find("f10: sparse"), std::string::npos);
    EXPECT_NE(listed.find("3 more\\par"), std::string::npos) << listed;
}

// One of the two entries was removed; only the entry that stayed is listed after a blank line,
// with its reason.
TEST(CleanNotes, RestartReportNamesWhatStayed) {
    const std::wstring text =
        RestartReportText(L"%d of %d removed.", {{L"C:\\gone.txt", true, L""}, {L"C:\\held.txt", false, L"in use"}});
    EXPECT_EQ(text, L"1 of 2 removed.\n\nC:\\held.txt: in use");
    EXPECT_EQ(FormatText(L"%s runs (%s)", {L"Fox", L"fox.exe"}), L"Fox runs (fox.exe)");
    // The one value "%s" fills the first placeholder and is not scanned again; the second
    // placeholder has no value and stays as written.
    EXPECT_EQ(FormatText(L"%s and %s", {L"%s"}), L"%s and %s") << "a value is never formatted again";
}

}  // namespace
