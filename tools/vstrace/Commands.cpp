#include "Commands.h"

#include <algorithm>
#include <map>
#include <set>

#include "Output.h"
#include "TraceText.h"
#include "engine/ShredPaths.h"

namespace {

// The scan's report: the nodes not withdrawn, with their traces.
void PrintTraces(CTraceEngine& engine, const CEngineSession& session, bool json) {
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
            text += indent + (node.selected ? L"[x] " : L"[ ] ") + TypeName(trace.type) + L"  " +
                    Location(owner == owners.end() ? nullptr : owner->second, trace) + L"\n";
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
        text += L"}";
    }
    close(1);
    text += L"],\n\"found\": " + std::to_wstring(engine.GetTracesFound()) + L", \"whitelisted\": " +
            std::to_wstring(engine.GetTracesWhitelisted());
    text += L"}\n";
    Out(text);
}

}  // namespace

int ListCommand(CEngineSession& session) {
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
    Out(text);
    return kOk;
}

int ScanCommand(CTraceEngine& engine, CEngineSession& session, const Options& options) {
    if (!session.Scan()) return kInternal;
    PrintTraces(engine, session, options.json);
    if (!options.json)
        Out(std::to_wstring(engine.GetTracesFound()) + L" traces found, " +
            std::to_wstring(engine.GetTracesWhitelisted()) + L" of them whitelisted (not selected)\n");
    return kOk;
}

int CleanCommand(CTraceEngine& engine, CEngineSession& session, const Options& options) {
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

int ShredCommand(CTraceEngine& engine, CEngineSession& session, const Options& options) {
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
