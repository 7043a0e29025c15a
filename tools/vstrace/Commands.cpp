#include "Commands.h"

#include <algorithm>
#include <set>

#include "JsonWriter.h"
#include "OnlySelection.h"
#include "Output.h"
#include "TraceText.h"
#include "base/PathText.h"
#include "engine/DefinitionsCheck.h"
#include "engine/ShredPaths.h"

#include <map>

namespace {

// One line of a scan's or clean's report: a category, application or entity
// (levels 1 to 3) or a found trace (level 4), in the order the scan found them.
struct ReportRow {
    int32_t level = 0;
    std::wstring name;
    // Found traces only.
    const wchar_t* type = L"";
    std::wstring location;
    bool selected = false;
    const ReportedNode* reported = nullptr;
    const wchar_t* result = L"";  // the clean's: removed, would-remove, scheduled, failed, kept
    const ShredOutcome* outcome = nullptr;  // the clean's, for files and folders
};

// The scan's report, described while the found traces exist (the clean frees
// them): the nodes not withdrawn, with their traces.
std::vector<ReportRow> ScanRows(CTraceEngine& engine, const CEngineSession& session) {
    const auto owners = TraceOwners(engine);
    std::vector<ReportRow> rows;
    for (const ReportedNode& node : session.Nodes()) {
        if (node.withdrawn && node.level < 4) continue;
        ReportRow row;
        row.level = node.level;
        row.name = node.name;
        row.reported = &node;
        row.selected = node.selected != 0;
        if (node.level == 4) {
            const auto& trace = *static_cast<const FoundTrace*>(node.node);
            const auto owner = owners.find(node.node);
            row.type = TypeName(trace.type);
            row.location = Location(owner == owners.end() ? nullptr : owner->second, trace);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Each removed path's outcome by its path (trailing separators ignored).
std::map<std::wstring, ShredOutcome> OutcomesByPath(const CTraceEngine& engine) {
    std::map<std::wstring, ShredOutcome> outcomes;
    for (ShredOutcome& outcome : engine.GetShredOutcomes()) {
        const std::wstring key = ToLowerText(WithoutTrailingSeparators(outcome.path));
        outcomes[key] = std::move(outcome);
    }
    return outcomes;
}

const ShredOutcome* FindOutcome(const std::map<std::wstring, ShredOutcome>& outcomes, const std::wstring& path) {
    const auto found = outcomes.find(ToLowerText(WithoutTrailingSeparators(path)));
    return found == outcomes.end() ? nullptr : &found->second;
}

// "overwritten" and the caveats of an outcome, for the JSON of a path.
void WriteOutcome(CJsonWriter& json, const ShredOutcome* outcome) {
    json.Bool(L"overwritten", outcome && outcome->overwritten);
    json.BeginArray(L"caveats");
    if (outcome)
        for (const auto& name : CaveatNames(outcome->caveats)) json.String(nullptr, name);
    json.End();
}

// "  (not overwritten: compressed; disk-unknown)" for the text report.
std::wstring OutcomeNote(const ShredOutcome* outcome) {
    // A path going at the restart is shredded then, from the reboot folder.
    if (!outcome || outcome->result != ShredResult::Shredded || (outcome->caveats == 0 && outcome->overwritten))
        return {};
    std::wstring note = outcome->overwritten ? L"" : L"not overwritten";
    for (const auto& name : CaveatNames(outcome->caveats)) note += (note.empty() ? L"" : L"; ") + name;
    return note.empty() ? note : L"  (" + note + L")";
}

// What helps against every caveat the paths met, once each.
std::wstring AdviceText(const std::map<std::wstring, ShredOutcome>& outcomes) {
    std::uint32_t all = 0;
    for (const auto& entry : outcomes) all |= entry.second.caveats;
    std::wstring text;
    for (const auto& advice : CaveatAdvice(all)) text += L"note: " + advice + L"\n";
    return text;
}

// The opening of every command's JSON: the shape's version, the command, and
// what the load finished of deletions left from a restart.
CJsonWriter JsonStart(const CommandContext& context) {
    CJsonWriter json;
    json.BeginObject().Number(L"version", kJsonVersion).String(L"command", context.options.command);
    json.BeginObject(L"earlierDeletions")
        .Number(L"found", context.session.RebootStepFound())
        .Number(L"removed", context.session.RebootStepRemoved());
    json.BeginArray(L"afterRestart");
    for (const RestartOutcome& outcome : context.engine.GetRestartReport()) {
        json.BeginObject().String(L"path", outcome.path).Bool(L"removed", outcome.removed);
        if (!outcome.removed) json.String(L"reason", outcome.reason);
        json.End();
    }
    json.End().End();
    return json;
}

// Categories, applications and entities nest, each with the array of the
// level below; traces belong to the last entity before them.
void WriteTree(CJsonWriter& json, const std::vector<ReportRow>& rows, bool withResults) {
    static const wchar_t* const children[] = {L"", L"applications", L"entities", L"traces"};
    json.BeginArray(L"categories");
    int open = 0;  // levels currently open
    for (const ReportRow& row : rows) {
        if (row.level < 4) {
            for (; open >= row.level; --open) json.End().End();
            json.BeginObject().String(L"name", row.name).BeginArray(children[row.level]);
            open = row.level;
            continue;
        }
        if (open < 3) continue;
        json.BeginObject().String(L"type", row.type).String(L"location", row.location).Bool(L"selected", row.selected);
        if (withResults) {
            json.String(L"result", row.result);
            WriteOutcome(json, row.outcome);
        }
        json.End();
    }
    for (; open > 0; --open) json.End().End();
    json.End();
}

std::wstring TreeText(const std::vector<ReportRow>& rows) {
    std::wstring text;
    for (const ReportRow& row : rows) {
        const std::wstring indent(static_cast<size_t>(row.level - 1) * 2, L' ');
        if (row.level < 4)
            text += indent + row.name + L"\n";
        else
            text += indent + (row.selected ? L"[x] " : L"[ ] ") + row.type + L"  " + row.location + L"\n";
    }
    return text;
}

// Gives the catalogue the enabled bytes of `--only` for one job and puts the
// loaded ones (the cleaner's check boxes) back afterwards, so a save of the
// item states never keeps the narrowed selection.
class CRunSelection {
public:
    explicit CRunSelection(CTraceEngine& engine) : m_engine(engine) {}
    ~CRunSelection() { Restore(); }
    CRunSelection(const CRunSelection&) = delete;
    CRunSelection& operator=(const CRunSelection&) = delete;

    // kOk, kUsage for a name that matches nothing, kInternal when the engine
    // refused a change (then nothing may run).
    int Apply(const std::vector<std::wstring>& names) {
        if (names.empty()) return kOk;
        const OnlySelection selection = SelectOnly(m_engine.GetCatalogue(), names);
        if (!selection.unmatched.empty()) {
            for (const auto& name : selection.unmatched)
                Err(L"vstrace: --only " + name + L": no category, application or kind of trace has that name\n");
            return kUsage;
        }
        auto set = [&](void* node, uint8_t saved) {
            m_saved.emplace_back(node, saved);
            return m_engine.SetSelection(node, selection.enabled.at(node), true);
        };
        bool ok = true;
        for (TraceCategory* c = Mutable(m_engine.GetCatalogue()); c; c = c->next) {
            ok = set(c, c->enabled) && ok;
            for (TraceApplication* a = c->firstApplication; a; a = a->next) {
                ok = set(a, a->enabled) && ok;
                for (TraceEntity* e = a->firstEntity; e; e = e->next) ok = set(e, e->enabled) && ok;
            }
        }
        if (ok) return kOk;
        Err(L"vstrace: the engine refused the selection of --only\n");
        return kInternal;
    }

    void Restore() {
        for (const auto& [node, enabled] : m_saved) (void)m_engine.SetSelection(node, enabled, true);
        m_saved.clear();
    }

private:
    // The engine hands out its catalogue read-only; the nodes are only used
    // as handles for SetSelection.
    static TraceCategory* Mutable(const TraceCategory* c) { return const_cast<TraceCategory*>(c); }

    CTraceEngine& m_engine;
    std::vector<std::pair<void*, uint8_t>> m_saved;
};

int List(CommandContext& context) {
    if (!context.session.List()) return kInternal;
    const bool json = context.options.json;
    CJsonWriter writer = JsonStart(context);
    writer.BeginArray(L"categories");
    std::wstring text;
    uint64_t counts[4] = {};
    int open = 0;
    for (const ReportedNode& node : context.session.Nodes()) {
        if (node.level < 1 || node.level > 3) continue;
        ++counts[node.level];
        const std::wstring mark = node.selected ? L"[x] " : L"[ ] ";
        const std::wstring indent(static_cast<size_t>(node.level - 1) * 2, L' ');
        for (; open >= node.level; --open) writer.End().End();
        writer.BeginObject().String(L"name", node.name).Bool(L"enabled", node.selected != 0);
        open = node.level;
        if (node.level == 1) {
            writer.BeginArray(L"applications");
            text += mark + node.name + L"\n";
        } else if (node.level == 2) {
            const bool installed = static_cast<const TraceApplication*>(node.node)->installed != 0;
            writer.Bool(L"installed", installed).BeginArray(L"entities");
            text += indent + mark + node.name + (installed ? L"" : L"  (not installed)") + L"\n";
        } else {
            const auto* entity = static_cast<const TraceEntity*>(node.node);
            size_t items = 0;
            for (const TraceItem* i = entity->firstItem; i; i = i->next) ++items;
            writer.Bool(L"whitelistable", entity->whitelistable != 0).Number(L"locations", items);
            // Entities have no array below them: closed at once.
            writer.End();
            open = 2;
            text += indent + mark + node.name + L"  (" + Count(items, L"location", L"locations") +
                    (entity->whitelistable ? L", whitelistable" : L"") + L")\n";
        }
    }
    for (; open > 0; --open) writer.End().End();
    writer.End();
    writer.BeginObject(L"summary")
        .Number(L"categories", counts[1])
        .Number(L"applications", counts[2])
        .Number(L"entities", counts[3])
        .End()
        .End();
    text += Count(counts[1], L"category", L"categories") + L", " +
            Count(counts[2], L"application", L"applications") + L", " +
            Count(counts[3], L"kind of trace", L"kinds of trace") + L"\n";
    Out(json ? writer.Text() : text);
    return kOk;
}

bool HasEntityNamed(const TraceCategory* catalogue, const std::wstring& name) {
    for (const TraceCategory* c = catalogue; c; c = c->next)
        for (const TraceApplication* a = c->firstApplication; a; a = a->next)
            for (const TraceEntity* e = a->firstEntity; e; e = e->next)
                if (name == e->name) return true;
    return false;
}

// Runs the scan within the `--only` selection.
int RunScan(CommandContext& context, CRunSelection& selection) {
    if (const int code = selection.Apply(context.options.only)) return code;
    return context.session.Scan() ? kOk : kInternal;
}

std::wstring FoundText(const CTraceEngine& engine) {
    return Count(engine.GetTracesFound(), L"trace", L"traces") + L" found, " +
           std::to_wstring(engine.GetTracesWhitelisted()) + L" whitelisted (not selected)";
}

int Scan(CommandContext& context) {
    CRunSelection selection(context.engine);
    if (const int code = RunScan(context, selection)) return code;
    selection.Restore();
    const auto rows = ScanRows(context.engine, context.session);
    if (!context.options.json) {
        Out(TreeText(rows) + FoundText(context.engine) + L"\n");
        return kOk;
    }
    CJsonWriter json = JsonStart(context);
    WriteTree(json, rows, false);
    json.BeginObject(L"summary")
        .Number(L"found", context.engine.GetTracesFound())
        .Number(L"whitelisted", context.engine.GetTracesWhitelisted())
        .End()
        .End();
    Out(json.Text());
    return kOk;
}

int Clean(CommandContext& context) {
    CTraceEngine& engine = context.engine;
    CEngineSession& session = context.session;
    const Options& options = context.options;
    // A --skip name the definitions do not have is most likely mistyped:
    // going on would clean what was meant to be kept.
    for (const auto& name : options.skip) {
        if (!HasEntityNamed(engine.GetCatalogue(), name)) {
            Err(L"vstrace: --skip " + name + L": no kind of trace has that name\n");
            return kUsage;
        }
    }
    CRunSelection selection(engine);
    if (const int code = RunScan(context, selection)) return code;
    const uint32_t found = engine.GetTracesFound();
    const uint32_t whitelisted = engine.GetTracesWhitelisted();

    bool whitelistChanged = false;
    std::set<std::wstring> unusedKeeps(options.keep.begin(), options.keep.end());
    for (ReportedNode& node : session.Nodes()) {
        if (node.level == 3 && std::find(options.skip.begin(), options.skip.end(), node.name) != options.skip.end()) {
            if (!engine.SetSelection(node.node, 0, false)) return kInternal;
        }
        if (node.level != 4) continue;
        const std::wstring& name = static_cast<FoundTrace*>(node.node)->name;
        if (std::find(options.keep.begin(), options.keep.end(), name) == options.keep.end()) continue;
        unusedKeeps.erase(name);
        if (!node.selected) continue;
        if (!engine.SetSelection(node.node, 0, false)) return kInternal;
        node.selected = 0;
        whitelistChanged = true;
    }
    for (const auto& name : unusedKeeps) Err(L"vstrace: warning: --keep " + name + L": no trace of that name was found\n");
    // A program that runs holds its traces open: they are left out unless
    // asked for, and named.
    std::vector<std::wstring> running;
    for (TraceApplication* application : engine.FindRunningApplications()) {
        running.push_back(application->name);
        if (options.includeRunning) continue;
        if (!engine.SetSelection(application, 0, false)) return kInternal;
        Err(L"vstrace: " + std::wstring(application->name) + L" is running (" + application->processes +
            L"): its traces are left out; close it, or add --include-running\n");
    }
    // Traces of skipped entities and applications are shown as not selected.
    const ReportedNode* entity = nullptr;
    const ReportedNode* application = nullptr;
    for (ReportedNode& node : session.Nodes()) {
        if (node.level == 2) application = &node;
        if (node.level == 3) entity = &node;
        const bool skipped = (entity && !static_cast<const TraceEntity*>(entity->node)->hasResults) ||
                             (application && !static_cast<const TraceApplication*>(application->node)->hasResults);
        if (node.level == 4 && skipped) node.selected = 0;
    }

    std::vector<ReportRow> rows = ScanRows(engine, session);
    engine.SetScanOnly(options.dryRun);
    if (!session.Clean(options.passes)) return kInternal;
    // The check boxes go back before the whitelist is saved with them.
    selection.Restore();
    if (whitelistChanged && !options.dryRun) (void)engine.SaveItemStates();

    uint64_t kept = 0;
    std::wstring text;
    const auto outcomes = OutcomesByPath(engine);
    for (ReportRow& row : rows) {
        if (row.level != 4) continue;
        row.outcome = FindOutcome(outcomes, row.location);
        const bool scheduled = row.outcome && row.outcome->result == ShredResult::Scheduled;
        if (row.reported->removed)
            row.result = options.dryRun ? L"would-remove" : L"removed";
        else
            row.result = !row.selected ? L"kept" : scheduled ? L"scheduled" : L"failed";
        kept += !row.selected;
        const wchar_t* label = row.reported->removed ? (options.dryRun ? L"would remove " : L"removed      ")
                               : !row.selected       ? L"kept         "
                               : scheduled           ? L"at restart   "
                                                     : L"NOT removed  ";
        text += label + std::wstring(row.type) + L"  " + row.location + OutcomeNote(row.outcome) + L"\n";
    }
    const uint32_t removed = engine.GetTracesCleaned();
    const uint32_t failed = engine.GetTracesFailed();
    if (options.json) {
        CJsonWriter json = JsonStart(context);
        json.Bool(L"dryRun", options.dryRun);
        WriteTree(json, rows, true);
        json.BeginArray(L"skippedRunning");
        if (!options.includeRunning)
            for (const auto& name : running) json.String(nullptr, name);
        json.End();
        json.BeginObject(L"summary")
            .Number(L"found", found)
            .Number(L"whitelisted", whitelisted)
            .Number(L"removed", removed)
            .Number(L"failed", failed)
            .Number(L"kept", kept)
            .End()
            .End();
        Out(json.Text());
    } else {
        text += Count(removed, L"trace", L"traces") +
                (options.dryRun ? L" would be removed, "
                                : L" removed, " + std::to_wstring(failed) + L" could not be removed now, ") +
                std::to_wstring(kept) + L" kept (not selected)\n" + AdviceText(outcomes);
        Out(text);
    }
    return failed ? kNotAllRemoved : kOk;
}

int Shred(CommandContext& context) {
    const Options& options = context.options;
    std::vector<std::wstring> paths;
    for (const auto& given : options.paths) {
        const auto expanded = ExpandShredPath(given);
        const std::wstring& top = expanded.back();
        if (!options.force && (context.engine.IsInsideWindowsFolder(top) || context.engine.IsRestrictedFolder(top))) {
            Err(L"vstrace: " + top + L" is a system place; add --force to shred it anyway\n");
            return kUsage;
        }
        paths.insert(paths.end(), expanded.begin(), expanded.end());
    }
    if (!context.session.Shred(paths, options.passes)) return kInternal;
    const auto& reported = context.session.ShreddedPaths();
    const std::set<std::wstring> shredded(reported.begin(), reported.end());
    const auto outcomes = OutcomesByPath(context.engine);
    CJsonWriter json = JsonStart(context);
    json.BeginArray(L"paths");
    std::wstring text;
    size_t failed = 0, scheduled = 0;
    for (const auto& path : paths) {
        const ShredOutcome* outcome = FindOutcome(outcomes, path);
        const bool ok = shredded.count(path) != 0;
        const bool atRestart = !ok && outcome && outcome->result == ShredResult::Scheduled;
        failed += !ok;
        scheduled += atRestart;
        json.BeginObject().String(L"path", path).String(L"result", ok ? L"shredded" : atRestart ? L"scheduled" : L"failed");
        WriteOutcome(json, outcome);
        json.End();
        text += (ok ? L"shredded     " : atRestart ? L"at restart   " : L"NOT shredded ") + path + OutcomeNote(outcome) +
                L"\n";
    }
    json.End()
        .BeginObject(L"summary")
        .Number(L"paths", paths.size())
        .Number(L"shredded", paths.size() - failed)
        .Number(L"scheduled", scheduled)
        .Number(L"failed", failed)
        .End()
        .End();
    text += std::to_wstring(paths.size() - failed) + L" of " + Count(paths.size(), L"path", L"paths") + L" shredded";
    text += scheduled ? L"; " + std::to_wstring(scheduled) + L" at the next restart" : L"";
    text += failed > scheduled ? L"; " + std::to_wstring(failed - scheduled) + L" could not be removed\n" : L"\n";
    text += AdviceText(outcomes);
    Out(options.json ? json.Text() : text);
    return failed ? kNotAllRemoved : kOk;
}

std::wstring Megabytes(std::uint64_t bytes) {
    return std::to_wstring((bytes + (1u << 19)) >> 20) + L" MB";
}

int Wipe(CommandContext& context) {
    const Options& options = context.options;
    if (options.paths.size() != 1) {
        Err(L"vstrace: wipe takes one drive or folder\n");
        return kUsage;
    }
    const std::wstring& path = options.paths.front();
    if (WipeVolumeRoot(path).empty()) {
        Err(L"vstrace: " + path + L" is on no drive that can be wiped\n");
        return kUsage;
    }
    Err(L"vstrace: wiping the free space of " + WipeVolumeRoot(path) +
        L"; other programs may fail to write to that drive until it ends\n");
    if (!context.session.Wipe(path, options.passes)) return kInternal;
    const WipeResult result = context.engine.GetWipeResult();
    const wchar_t* outcome = result.cancelled                                          ? L"cancelled"
                             : result.error != ERROR_SUCCESS && result.written == 0 ? L"failed"
                                                                                    : L"wiped";
    CJsonWriter json = JsonStart(context);
    json.String(L"volume", WipeVolumeRoot(path))
        .String(L"result", outcome)
        .Number(L"freeBytes", result.freeBefore)
        .Number(L"writtenBytes", result.written)
        .Number(L"uncoveredBytes", result.uncovered)
        .Number(L"files", result.files)
        .End();
    std::wstring text = std::wstring(outcome) + L": " + Megabytes(result.written) + L" of " +
                        Megabytes(result.freeBefore) + L" of free space overwritten";
    if (result.uncovered) text += L"; " + Megabytes(result.uncovered) + L" stayed free that no program can reach";
    Out(options.json ? json.Text() : text + L"\n");
    return outcome == std::wstring(L"wiped") ? kOk : kNotAllRemoved;
}

int Check(CommandContext& context) {
    CJsonWriter json = JsonStart(context);
    json.BeginArray(L"files");
    std::wstring text;
    size_t faulty = 0;
    for (const auto& file : context.options.paths) {
        DefinitionsSource source;
        DefinitionProblem unreadable;
        std::vector<DefinitionProblem> problems;
        if (!source.Load(file, unreadable))
            problems.push_back(unreadable);
        else
            problems = CheckDefinitions(source);
        faulty += !problems.empty();
        json.BeginObject().String(L"file", file).Bool(L"sound", problems.empty()).BeginArray(L"problems");
        for (const DefinitionProblem& problem : problems) {
            json.BeginObject().Number(L"line", problem.line).String(L"message", problem.message).End();
            text += file + L":" + std::to_wstring(problem.line) + L": " + problem.message + L"\n";
        }
        json.End().End();
        if (problems.empty()) text += file + L": sound\n";
    }
    json.End().BeginObject(L"summary").Number(L"files", context.options.paths.size()).Number(L"faulty", faulty).End().End();
    Out(context.options.json ? json.Text() : text);
    return faulty ? kNotAllRemoved : kOk;
}

const CommandSpec kCommands[] = {
    {{L"list", false}, true, &List},
    {{L"scan", false}, true, &Scan},
    {{L"clean", false}, true, &Clean},
    {{L"shred", true}, false, &Shred},
    {{L"wipe", true}, false, &Wipe},
    {{L"check", true}, false, &Check},
};

}  // namespace

const CommandSpec* FindCommand(const std::wstring& name) {
    for (const CommandSpec& command : kCommands)
        if (name == command.syntax.name) return &command;
    return nullptr;
}

std::vector<CommandSyntax> CommandSyntaxes() {
    std::vector<CommandSyntax> syntaxes;
    for (const CommandSpec& command : kCommands) syntaxes.push_back(command.syntax);
    return syntaxes;
}
