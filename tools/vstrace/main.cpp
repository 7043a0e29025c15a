// vstrace: the trace engine from the command line. Lists the catalogue,
// scans, cleans and shreds through the same engine and messages as the
// cleaner's window.
#include <windows.h>

#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EngineSession.h"
#include "Output.h"
#include "engine/FolderWalk.h"

namespace {

enum ExitCode { kOk = 0, kNotAllRemoved = 1, kUsage = 2, kNotLoaded = 3, kInternal = 4 };

const wchar_t kHelp[] =
    L"usage: vstrace [options] COMMAND [arguments]\n"
    L"\n"
    L"Finds and erases the traces described by the definitions database (privacy.db)\n"
    L"with the cleaner's own engine, without a window.\n"
    L"\n"
    L"commands:\n"
    L"  list                 the catalogue: categories, applications (installed or\n"
    L"                       not) and kinds of trace with their enabled state [x]/[ ]\n"
    L"  scan [--json]        scan and print what was found, by category and\n"
    L"                       application; [ ] marks traces that are not selected\n"
    L"                       (whitelisted)\n"
    L"  clean [--passes N] [--dry-run] [--keep NAME]... [--skip KIND]... [--json]\n"
    L"                       scan, then erase the selected traces. Files are\n"
    L"                       overwritten N times (0, 1, 3 or 7; default 1) before\n"
    L"                       deletion. --dry-run goes through the motions and\n"
    L"                       changes nothing. --keep NAME deselects traces of that\n"
    L"                       name and, where the kind of trace allows it, adds the\n"
    L"                       name to the whitelist (kept for later runs). --skip KIND\n"
    L"                       deselects every trace of that kind of trace (entity).\n"
    L"  shred [--passes N] [--force] PATH...\n"
    L"                       overwrite and delete files and folders (a folder with\n"
    L"                       everything in it; links are removed, never followed).\n"
    L"                       Paths in the Windows folder or system folders such as\n"
    L"                       the documents folder or a drive root need --force.\n"
    L"\n"
    L"options:\n"
    L"  --db PATH            load this definitions file instead of the usual places\n"
    L"                       (the common application-data folder, then the program's\n"
    L"                       folder)\n"
    L"  --company NAME, --app NAME\n"
    L"                       the names that place the program's data folders\n"
    L"                       (default \"Halvard Software\", \"Velsprit Privacy Cleaner\")\n"
    L"  --help               this text\n"
    L"\n"
    L"What cannot be erased now (a file in use) is scheduled for the next restart and\n"
    L"finished by the next run of the cleaner or of this program.\n"
    L"\n"
    L"exit codes: 0 done; 1 some traces or paths could not be removed now;\n"
    L"2 bad command line; 3 the definitions could not be loaded; 4 internal error.\n";

struct Options {
    std::wstring command;
    std::wstring database;
    std::wstring company = L"Halvard Software";
    std::wstring app = L"Velsprit Privacy Cleaner";
    int passes = 1;
    bool json = false;
    bool dryRun = false;
    bool force = false;
    std::vector<std::wstring> keep;
    std::vector<std::wstring> skip;
    std::vector<std::wstring> paths;
};

int UsageError(const std::wstring& message) {
    Err(L"vstrace: " + message + L"\nTry 'vstrace --help'.\n");
    return kUsage;
}

bool ParsePasses(const wchar_t* text, int& passes) {
    wchar_t* end = nullptr;
    const long value = wcstol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 11) return false;
    passes = static_cast<int>(value);
    return true;
}

// Returns kOk, or the exit code of a usage error (already reported).
int ParseArguments(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        auto value = [&](std::wstring& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::wstring text;
        if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
            options.command = L"help";
            return kOk;
        } else if (arg == L"--db") {
            if (!value(options.database)) return UsageError(L"--db needs a path");
        } else if (arg == L"--company") {
            if (!value(options.company)) return UsageError(L"--company needs a name");
        } else if (arg == L"--app") {
            if (!value(options.app)) return UsageError(L"--app needs a name");
        } else if (arg == L"--passes") {
            if (!value(text) || !ParsePasses(text.c_str(), options.passes))
                return UsageError(L"--passes needs a number from 0 to 11");
        } else if (arg == L"--keep") {
            if (!value(text)) return UsageError(L"--keep needs a trace name");
            options.keep.push_back(text);
        } else if (arg == L"--skip") {
            if (!value(text)) return UsageError(L"--skip needs the name of a kind of trace");
            options.skip.push_back(text);
        } else if (arg == L"--json") {
            options.json = true;
        } else if (arg == L"--dry-run") {
            options.dryRun = true;
        } else if (arg == L"--force") {
            options.force = true;
        } else if (arg.size() > 1 && arg[0] == L'-') {
            return UsageError(L"unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.paths.push_back(arg);
        }
    }
    static const std::set<std::wstring> commands = {L"list", L"scan", L"clean", L"shred"};
    if (options.command.empty()) return UsageError(L"no command given");
    if (!commands.count(options.command)) return UsageError(L"unknown command " + options.command);
    if (options.command == L"shred" && options.paths.empty()) return UsageError(L"shred needs at least one path");
    if (options.command != L"shred" && !options.paths.empty())
        return UsageError(L"unexpected argument " + options.paths.front());
    return kOk;
}

// ---- describing traces ----

const wchar_t* TypeName(int32_t type) {
    switch (type) {
    case kItemRegValue: return L"registry value";
    case kItemRegKey: return L"registry key";
    case kItemFile: return L"file";
    case kItemFolder: return L"folder";
    case kItemIniValue: return L"ini value";
    default: return L"unknown";
    }
}

const wchar_t* RootAbbreviation(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return L"HKCR";
    if (root == HKEY_CURRENT_USER) return L"HKCU";
    if (root == HKEY_LOCAL_MACHINE) return L"HKLM";
    return L"?";
}

// Which item holds each found trace (read while no worker runs).
std::map<const void*, const TraceItem*> TraceOwners(const CTraceEngine& engine) {
    std::map<const void*, const TraceItem*> owners;
    for (const TraceCategory* c = engine.GetCatalogue(); c; c = c->next)
        for (const TraceApplication* a = c->firstApplication; a; a = a->next)
            for (const TraceEntity* e = a->firstEntity; e; e = e->next)
                for (const TraceItem* i = e->firstItem; i; i = i->next)
                    for (const FoundTrace& t : i->found) owners[&t] = i;
    return owners;
}

std::wstring Location(const TraceItem* item, const FoundTrace& trace) {
    switch (trace.type) {
    case kItemRegValue:
    case kItemRegKey:
        return std::wstring(item ? RootAbbreviation(item->root) : L"?") + L"\\" + trace.path + L"\\" + trace.name;
    case kItemIniValue:
        return trace.path + L" " + trace.name;
    default:
        return trace.path + trace.name;
    }
}

// ---- commands ----

int List(CEngineSession& session, const Options& options) {
    if (!session.List()) return kInternal;
    std::wstring text;
    for (const ReportedNode& node : session.Nodes()) {
        const wchar_t* mark = node.selected ? L"[x] " : L"[ ] ";
        if (node.level == 1) {
            text += std::wstring(mark) + node.name + L"\n";
        } else if (node.level == 2) {
            const auto* application = static_cast<const TraceApplication*>(node.node);
            text += L"  " + std::wstring(mark) + node.name + (application->installed ? L"" : L"  (not installed)") + L"\n";
        } else if (node.level == 3) {
            const auto* entity = static_cast<const TraceEntity*>(node.node);
            size_t items = 0;
            for (const TraceItem* i = entity->firstItem; i; i = i->next) ++items;
            text += L"    " + std::wstring(mark) + node.name + L"  (" + std::to_wstring(items) + L" locations" +
                    (entity->whitelistable ? L", whitelistable" : L"") + L")\n";
        }
    }
    (void)options;
    Out(text);
    return kOk;
}

// The scan's report: the nodes not withdrawn, with their traces.
void PrintTraces(CTraceEngine& engine, const CEngineSession& session, bool json, bool withResults) {
    const auto owners = TraceOwners(engine);
    std::wstring text;
    if (!json) {
        for (const ReportedNode& node : session.Nodes()) {
            if (node.withdrawn && node.level < 4) continue;
            const std::wstring indent(static_cast<size_t>(node.level - 1) * 2, L' ');
            if (node.level < 4) {
                text += indent + node.name + L"\n";
                continue;
            }
            const auto& trace = *static_cast<const FoundTrace*>(node.node);
            const auto owner = owners.find(node.node);
            std::wstring line = indent + (node.selected ? L"[x] " : L"[ ] ") + TypeName(trace.type) + L"  " +
                                Location(owner == owners.end() ? nullptr : owner->second, trace);
            if (withResults) line += node.removed ? L"  -> removed" : (node.selected ? L"  -> NOT removed" : L"  -> kept");
            text += line + L"\n";
        }
        Out(text);
        return;
    }
    // Categories, applications and entities nest; traces belong to the last
    // entity reported before them.
    text = L"{\"categories\": [";
    int open = 0;  // levels currently open
    bool first[5] = {true, true, true, true, true};
    auto close = [&](int level) {
        while (open >= level) {
            text += L"]}";
            --open;
        }
    };
    for (const ReportedNode& node : session.Nodes()) {
        if (node.withdrawn && node.level < 4) continue;
        if (node.level < 4) {
            close(node.level);
            if (!first[node.level]) text += L",";
            first[node.level] = false;
            for (int deeper = node.level + 1; deeper <= 4; ++deeper) first[deeper] = true;
            static const wchar_t* children[] = {L"", L"applications", L"entities", L"traces"};
            text += L"\n{\"name\": " + JsonString(node.name) + L", \"" + children[node.level] + L"\": [";
            open = node.level;
            continue;
        }
        if (open < 3) continue;
        const auto& trace = *static_cast<const FoundTrace*>(node.node);
        const auto owner = owners.find(node.node);
        if (!first[4]) text += L",";
        first[4] = false;
        text += L"\n{\"type\": " + JsonString(TypeName(trace.type)) + L", \"location\": " +
                JsonString(Location(owner == owners.end() ? nullptr : owner->second, trace)) +
                L", \"selected\": " + (node.selected ? L"true" : L"false");
        if (withResults) text += std::wstring(L", \"removed\": ") + (node.removed ? L"true" : L"false");
        text += L"}";
    }
    close(1);
    text += L"],\n\"found\": " + std::to_wstring(engine.GetTracesFound()) + L", \"whitelisted\": " +
            std::to_wstring(engine.GetTracesWhitelisted());
    if (withResults)
        text += L", \"cleaned\": " + std::to_wstring(engine.GetTracesCleaned()) + L", \"failed\": " +
                std::to_wstring(engine.GetTracesFailed());
    text += L"}\n";
    Out(text);
}

int Scan(CTraceEngine& engine, CEngineSession& session, const Options& options) {
    if (!session.Scan()) return kInternal;
    PrintTraces(engine, session, options.json, false);
    if (!options.json)
        Out(std::to_wstring(engine.GetTracesFound()) + L" traces found, " +
            std::to_wstring(engine.GetTracesWhitelisted()) + L" of them whitelisted (not selected)\n");
    return kOk;
}

int Clean(CTraceEngine& engine, CEngineSession& session, const Options& options) {
    if (!session.Scan()) return kInternal;
    bool whitelistChanged = false;
    std::set<std::wstring> unusedSkips(options.skip.begin(), options.skip.end());
    for (ReportedNode& node : session.Nodes()) {
        if (node.level == 3 && std::find(options.skip.begin(), options.skip.end(), node.name) != options.skip.end()) {
            engine.SetSelection(node.node, 0, false);
            unusedSkips.erase(node.name);
        }
        if (node.level == 4 && node.selected &&
            std::find(options.keep.begin(), options.keep.end(), static_cast<FoundTrace*>(node.node)->name) !=
                options.keep.end()) {
            engine.SetSelection(node.node, 0, false);
            node.selected = 0;
            whitelistChanged = true;
        }
    }
    for (const auto& name : unusedSkips) Err(L"vstrace: warning: no kind of trace named " + name + L" was found\n");
    // Traces of skipped entities are shown as not selected.
    const ReportedNode* entity = nullptr;
    for (ReportedNode& node : session.Nodes()) {
        if (node.level == 3) entity = &node;
        if (node.level == 4 && entity && !static_cast<const TraceEntity*>(entity->node)->hasResults) node.selected = 0;
    }
    if (whitelistChanged && !options.dryRun) (void)engine.SaveItemStates();

    engine.SetScanOnly(options.dryRun);
    // The clean frees the found traces: describe them while they exist, by
    // running the report from the clean's own messages afterwards.
    const auto owners = TraceOwners(engine);
    std::map<const void*, std::wstring> locations;
    for (const ReportedNode& node : session.Nodes()) {
        if (node.level != 4) continue;
        const auto& trace = *static_cast<const FoundTrace*>(node.node);
        const auto owner = owners.find(node.node);
        locations[node.node] = std::wstring(TypeName(trace.type)) + L"  " +
                               Location(owner == owners.end() ? nullptr : owner->second, trace);
    }
    if (!session.Clean(options.passes)) return kInternal;

    std::wstring text;
    if (options.json) {
        text = L"{\"dryRun\": " + std::wstring(options.dryRun ? L"true" : L"false") + L", \"traces\": [";
        bool first = true;
        for (const ReportedNode& node : session.Nodes()) {
            if (node.level != 4) continue;
            text += std::wstring(first ? L"" : L",") + L"\n{\"trace\": " + JsonString(locations[node.node]) +
                    L", \"selected\": " + (node.selected ? L"true" : L"false") + L", \"removed\": " +
                    (node.removed ? L"true" : L"false") + L"}";
            first = false;
        }
        text += L"],\n\"cleaned\": " + std::to_wstring(engine.GetTracesCleaned()) + L", \"failed\": " +
                std::to_wstring(engine.GetTracesFailed()) + L"}\n";
    } else {
        for (const ReportedNode& node : session.Nodes()) {
            if (node.level != 4) continue;
            const wchar_t* result = node.removed ? (options.dryRun ? L"would remove " : L"removed      ")
                                                 : (node.selected ? L"NOT removed  " : L"kept         ");
            text += result + locations[node.node] + L"\n";
        }
        text += std::to_wstring(engine.GetTracesCleaned()) + (options.dryRun ? L" traces would be removed, " :
                                                                               L" traces removed, ") +
                std::to_wstring(engine.GetTracesFailed()) + L" could not be removed now\n";
    }
    Out(text);
    return engine.GetTracesFailed() ? kNotAllRemoved : kOk;
}

// A folder is shredded with everything in it, contents first; links are
// taken as they are, never entered.
std::vector<std::wstring> ExpandShredPath(const std::wstring& path) {
    struct Collect final : IFolderWalkSink {
        std::vector<std::wstring> paths;
        bool Cancelled() override { return false; }
        void FoundFile(const std::wstring& folder, const std::wstring& name) override { paths.push_back(folder + name); }
        void FoundFolder(const std::wstring& folder, const std::wstring& name) override {
            paths.push_back(folder + name);
        }
    } collect;
    std::wstring full(MAX_PATH, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full.data(), nullptr);
    if (length == 0 || length >= MAX_PATH) return {path};
    full.resize(length);
    const DWORD attributes = GetFileAttributesW(full.c_str());
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) WalkFolder(full + L"\\", nullptr, collect);
    collect.paths.push_back(folder ? full + L"\\" : full);
    return collect.paths;
}

int Shred(CTraceEngine& engine, CEngineSession& session, const Options& options) {
    std::vector<std::wstring> paths;
    for (const auto& given : options.paths) {
        const auto expanded = ExpandShredPath(given);
        const std::wstring& top = expanded.back();
        if (!options.force && (engine.IsInsideWindowsFolder(top) || engine.IsRestrictedFolder(top))) {
            Err(L"vstrace: " + top + L" is a system place; add --force to shred it anyway\n");
            return kUsage;
        }
        paths.insert(paths.end(), expanded.begin(), expanded.end());
    }
    if (!session.Shred(paths, options.passes)) return kInternal;
    std::set<std::wstring> shredded(session.ShreddedPaths().begin(), session.ShreddedPaths().end());
    std::wstring text;
    size_t failed = 0;
    for (const auto& path : paths) {
        const bool ok = shredded.count(path) != 0;
        failed += !ok;
        text += (ok ? L"shredded     " : L"NOT shredded ") + path + L"\n";
    }
    text += std::to_wstring(paths.size() - failed) + L" of " + std::to_wstring(paths.size()) + L" paths shredded";
    text += failed ? L"; the rest goes at the next restart when it can\n" : L"\n";
    Out(text);
    return failed ? kNotAllRemoved : kOk;
}

int Run(int argc, wchar_t** argv) {
    Options options;
    if (const int code = ParseArguments(argc, argv, options)) return code;
    if (options.command == L"help") {
        Out(kHelp);
        return kOk;
    }
    CTraceEngine engine(options.company, options.app);
    if (!options.database.empty()) {
        if (GetFileAttributesW(options.database.c_str()) == INVALID_FILE_ATTRIBUTES) {
            Err(L"vstrace: cannot open the definitions file " + options.database + L"\n");
            return kNotLoaded;
        }
        engine.SetDatabasePath(options.database);
    }
    CEngineSession session(engine);
    if (!session.Ready()) {
        Err(L"vstrace: cannot create the message window\n");
        return kInternal;
    }
    const bool loaded = session.Load();
    if (session.RebootStepFound() && !options.json)
        Out(L"finished earlier deletions: " + std::to_wstring(session.RebootStepRemoved()) + L" of " +
            std::to_wstring(session.RebootStepFound()) + L" left from a restart removed\n");
    if (options.command == L"shred") return Shred(engine, session, options);
    if (!loaded) {
        Err(L"vstrace: the definitions could not be loaded" +
            (options.database.empty() ? std::wstring(L" (no readable privacy.db)") : L" from " + options.database) +
            L"\n");
        return kNotLoaded;
    }
    if (options.command == L"list") return List(session, options);
    if (options.command == L"scan") return Scan(engine, session, options);
    return Clean(engine, session, options);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        Err(L"vstrace: out of memory\n");
    } catch (...) {
        Err(L"vstrace: internal error\n");
    }
    return kInternal;
}
