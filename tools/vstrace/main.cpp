// vstrace: the trace engine from the command line. Lists the catalogue,
// scans, cleans and shreds through the same engine and messages as the
// cleaner's window.
#include <windows.h>

#include <new>

#include "Commands.h"
#include "EngineSession.h"
#include "Options.h"
#include "Output.h"
#include "Progress.h"

namespace {

int Run(int argc, wchar_t** argv) {
    Options options;
    if (const int code = ParseArguments(argc, argv, CommandSyntaxes(), options)) return code;
    if (options.command == L"help") {
        Out(kHelp);
        return kOk;
    }
    if (options.command == L"version") {
        Out(VersionText() + L"\n");
        return kOk;
    }
    SetQuietOutput(options.quiet);
    const CommandSpec& command = *FindCommand(options.command);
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
    CProgressMeter progress = CProgressMeter::ForStandardError();
    if (!options.quiet) session.SetProgress(&progress);
    // A dry run changes nothing, not even the load's finishing of deletions
    // left from a restart: scan-only mode holds from the load on.
    engine.SetScanOnly(options.command == L"clean" && options.dryRun);
    const bool loaded = session.Load();
    if (session.RebootStepFound() && !options.json)
        Out(L"finished earlier deletions: " + std::to_wstring(session.RebootStepRemoved()) + L" of " +
            Count(session.RebootStepFound(), L"item", L"items") + L" left from a restart removed\n");
    // What the restart since the last run did with the files handed to it.
    const std::vector<RestartOutcome> restart = engine.GetRestartReport();
    if (!restart.empty() && !options.json) {
        size_t removed = 0;
        std::wstring lines;
        for (const RestartOutcome& outcome : restart) {
            removed += outcome.removed;
            if (!outcome.removed) lines += L"  NOT removed  " + outcome.path + L": " + outcome.reason + L"\n";
        }
        Out(L"after the restart: " + std::to_wstring(removed) + L" of " + Count(restart.size(), L"file", L"files") +
            L" handed to it removed\n" + lines);
    }
    // The user's own definition files that were left out, with why.
    for (const auto& problem : engine.GetUserDefinitionsProblems())
        Err(L"vstrace: warning: " + engine.GetUserDefinitionsFolder() + problem.file + L":" +
            std::to_wstring(problem.line) + L": " + problem.message + L" (the file is left out)\n");
    if (command.needsDefinitions && !loaded) {
        Err(L"vstrace: the definitions could not be loaded" +
            (options.database.empty() ? std::wstring(L" (no readable privacy.db)") : L" from " + options.database) +
            L"\n");
        return kNotLoaded;
    }
    CommandContext context{engine, session, options};
    return command.run(context);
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
