#include "Options.h"

#include <cwchar>
#include <set>

#include "Output.h"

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

namespace {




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

}  // namespace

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
