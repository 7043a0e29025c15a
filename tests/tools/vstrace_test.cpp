// vstrace's plain pieces: the command line, the --only selection, the
// progress line and the JSON writer. The commands themselves run against a
// real prefix in tests/tools/vstrace_json.sh.
#include <gtest/gtest.h>

#include <set>

#include "JsonWriter.h"
#include "OnlySelection.h"
#include "Options.h"
#include "Progress.h"

namespace {

const std::vector<CommandSyntax> kSyntax = {{L"list", false}, {L"scan", false}, {L"clean", false}, {L"shred", true}};

struct ParseCase {
    const char* name;
    std::vector<const wchar_t*> args;
    int code;
    std::wstring command;  // after a successful parse
};

TEST(VstraceOptions, ParsesOrRefuses) {
    const std::vector<ParseCase> cases = {
        {"version first", {L"--version", L"--bogus"}, kOk, L"version"},
        {"help wins", {L"clean", L"--help"}, kOk, L"help"},
        {"only twice", {L"clean", L"--only", L"A", L"--only", L"B/C"}, kOk, L"clean"},
        {"only needs a name", {L"scan", L"--only"}, kUsage, L""},
        {"only empty", {L"scan", L"--only", L""}, kUsage, L""},
        {"only not for list", {L"list", L"--only", L"A"}, kUsage, L""},
        {"only not for shred", {L"shred", L"--only", L"A", L"x"}, kUsage, L""},
        {"dry run not for scan", {L"scan", L"--dry-run"}, kUsage, L""},
        {"force only for shred", {L"clean", L"--force"}, kUsage, L""},
        {"quiet and json anywhere", {L"--quiet", L"list", L"--json"}, kOk, L"list"},
        {"passes range", {L"clean", L"--passes", L"12"}, kUsage, L""},
        {"passes not a number", {L"shred", L"--passes", L"3x", L"p"}, kUsage, L""},
        {"shred needs a path", {L"shred"}, kUsage, L""},
        {"scan takes no path", {L"scan", L"C:\\x"}, kUsage, L""},
        {"unknown command", {L"wipe"}, kUsage, L""},
        {"no command", {L"--json"}, kUsage, L""},
    };
    for (const auto& c : cases) {
        std::vector<const wchar_t*> argv = {L"vstrace"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Options options;
        EXPECT_EQ(ParseArguments(static_cast<int>(argv.size()), argv.data(), kSyntax, options), c.code) << c.name;
        if (c.code == kOk) {
            EXPECT_EQ(options.command, c.command) << c.name;
        }
    }
    Options options;
    const wchar_t* argv[] = {L"vstrace", L"clean", L"--only", L"A", L"--only", L"B/C", L"--passes", L"3", L"--quiet"};
    ASSERT_EQ(ParseArguments(9, argv, kSyntax, options), kOk);
    EXPECT_EQ(options.only, (std::vector<std::wstring>{L"A", L"B/C"}));
    EXPECT_EQ(options.passes, 3);
    EXPECT_TRUE(options.quiet);
}

TEST(VstraceOptions, VersionNamesTheProgram) {
    const std::wstring text = VersionText();
    EXPECT_EQ(text.rfind(L"vstrace ", 0), 0u);
    EXPECT_GT(text.size(), 8u);
}

// Web: Fox {Cache, Cookies (box off)}, Other {Cache}; System (box off):
// Logs {Logs}; Tools: Box/Slash {A/B}.
class OnlySelectionTest : public testing::Test {
protected:
    void SetUp() override {
        foxCache.next = &foxCookies;
        foxCookies.enabled = 0;
        fox.firstEntity = &foxCache;
        fox.next = &other;
        other.firstEntity = &otherCache;
        web.firstApplication = &fox;
        web.next = &system;
        logs.firstEntity = &logsLogs;
        system.firstApplication = &logs;
        system.enabled = 0;
        system.next = &tools;
        tools.firstApplication = &box;
        box.firstEntity = &slashed;
    }
    // The entities the selection switches on, by "application/entity".
    std::set<std::wstring> Entities(const OnlySelection& selection) const {
        std::set<std::wstring> names;
        for (const TraceCategory* c = &web; c; c = c->next)
            for (const TraceApplication* a = c->firstApplication; a; a = a->next)
                for (const TraceEntity* e = a->firstEntity; e; e = e->next)
                    if (selection.enabled.at(e)) names.insert(std::wstring(a->name) + L"/" + e->name);
        return names;
    }

    TraceEntity foxCache{L"Cache"}, foxCookies{L"Cookies"}, otherCache{L"Cache"}, logsLogs{L"Logs"}, slashed{L"A/B"};
    TraceApplication fox{L"Fox"}, other{L"Other"}, logs{L"Logs"}, box{L"Box"};
    TraceCategory web{L"Web"}, system{L"System"}, tools{L"Tools"};
};

TEST_F(OnlySelectionTest, SelectsWhatIsNamedAndNothingElse) {
    struct Case {
        std::vector<std::wstring> names;
        std::set<std::wstring> entities;
        std::vector<std::wstring> unmatched;
    };
    const std::vector<Case> cases = {
        // A category takes its parts whose boxes are on.
        {{L"Web"}, {L"Fox/Cache", L"Other/Cache"}, {}},
        {{L"Fox"}, {L"Fox/Cache"}, {}},
        // One application's entity, not the other's of the same name.
        {{L"Fox/Cache"}, {L"Fox/Cache"}, {}},
        {{L"web/fox/cache"}, {L"Fox/Cache"}, {}},
        // An entity's name alone: every entity of that name.
        {{L"Cache"}, {L"Fox/Cache", L"Other/Cache"}, {}},
        // Named parts count even with their box off.
        {{L"Cookies"}, {L"Fox/Cookies"}, {}},
        {{L"System"}, {L"Logs/Logs"}, {}},
        // A name with a slash in it.
        {{L"A/B"}, {L"Box/A/B"}, {}},
        {{L"Other/Cookies", L"Fox/Cache", L"Nothing"}, {L"Fox/Cache"}, {L"Other/Cookies", L"Nothing"}},
        {{L"Cache/Fox"}, {}, {L"Cache/Fox"}},
    };
    for (const auto& c : cases) {
        const OnlySelection selection = SelectOnly(&web, c.names);
        EXPECT_EQ(Entities(selection), c.entities) << testing::PrintToString(c.names);
        EXPECT_EQ(selection.unmatched, c.unmatched) << testing::PrintToString(c.names);
    }
}

TEST_F(OnlySelectionTest, ParentsOpenOnlyTheWayToTheSelection) {
    const OnlySelection selection = SelectOnly(&web, {L"Fox/Cookies"});
    EXPECT_TRUE(selection.enabled.at(&web));
    EXPECT_TRUE(selection.enabled.at(&fox));
    EXPECT_FALSE(selection.enabled.at(&foxCache));
    EXPECT_FALSE(selection.enabled.at(&other));
    EXPECT_FALSE(selection.enabled.at(&system));
    EXPECT_FALSE(selection.enabled.at(&logs));
    EXPECT_FALSE(selection.enabled.at(&tools));
}

TEST(VstraceProgress, Texts) {
    struct Case {
        ProgressJob job;
        int percent;
        uint64_t done, total;
        const wchar_t* text;
    };
    const Case cases[] = {
        {ProgressJob::Scan, 42, 1, 0, L"scanning: 42%, 1 trace found"},
        {ProgressJob::Scan, 120, 17, 0, L"scanning: 100%, 17 traces found"},
        {ProgressJob::Clean, 50, 12, 30, L"cleaning: 50%, 12 of 30 traces done"},
        {ProgressJob::Clean, 100, 1, 1, L"cleaning: 100%, 1 of 1 trace done"},
        {ProgressJob::Shred, 30, 3, 10, L"shredding: 3 of 10 paths done"},
        {ProgressJob::Shred, 100, 2, 1, L"shredding: 1 of 1 path done"},
        {ProgressJob::Wipe, -3, 0, 0, L"wiping free space: 0%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressText(c.job, c.percent, c.done, c.total), c.text);
}

TEST(VstraceProgress, ShowsOnlyOnAConsoleAfterADelayAndErasesItsLine) {
    for (const bool console : {false, true}) {
        std::wstring written;
        DWORD now = 5000;
        CProgressMeter meter(console, [&](const std::wstring& text) { written += text; }, [&] { return now; });
        meter.Start(ProgressJob::Shred, 10);
        meter.Update(10, 1);
        now += CProgressMeter::kDelayMs - 1;
        meter.Update(20, 2);
        EXPECT_EQ(written, L"") << "too early";
        now += 1;
        meter.Tick();
        const std::wstring first = L"\rshredding: 2 of 10 paths done";
        EXPECT_EQ(written, console ? first : L"");
        now += CProgressMeter::kIntervalMs - 1;
        meter.Update(30, 3);
        EXPECT_EQ(written, console ? first : L"") << "too soon after the last line";
        now += 1;
        meter.Update(100, 10);
        const std::wstring second = first + L"\rshredding: 10 of 10 paths done";
        EXPECT_EQ(written, console ? second : L"");
        meter.Finish();
        EXPECT_EQ(written, console ? second + L"\r" + std::wstring(30, L' ') + L"\r" : L"");
        // A quick job shows nothing at all.
        written.clear();
        meter.Start(ProgressJob::Scan, 0);
        meter.Update(100, 5);
        meter.Finish();
        EXPECT_EQ(written, L"");
    }
}

TEST(VstraceJson, NestsAndEscapes) {
    CJsonWriter json;
    json.BeginObject().Number(L"version", 1).BeginArray(L"paths");
    json.BeginObject().String(L"path", L"C:\\a \"b\"\n\x01").Bool(L"ok", true).End();
    json.End().BeginArray(L"empty").End().End();
    EXPECT_EQ(json.Text(),
              L"{\n  \"version\": 1,\n  \"paths\": [\n    {\n      \"path\": \"C:\\\\a \\\"b\\\"\\n\\u0001\",\n"
              L"      \"ok\": true\n    }\n  ],\n  \"empty\": []\n}\n");
}

}  // namespace
