#include "Options.h"

#include <cwchar>

#include "Output.h"

#ifndef VSTRACE_VERSION
#error "VSTRACE_VERSION comes from the build (the project's version)"
#endif
#define VSTRACE_WIDEN2(text) L##text
#define VSTRACE_WIDEN(text) VSTRACE_WIDEN2(text)

std::wstring VersionText() { return L"vstrace " VSTRACE_WIDEN(VSTRACE_VERSION); }

const wchar_t kHelp[] =
    L"usage: vstrace [options] COMMAND [arguments]\n"
    L"\n"
    L"Finds and erases the traces described by the definitions database (privacy.db)\n"
    L"with the cleaner's own engine, without a window.\n"
    L"\n"
    L"commands:\n"
    L"  list                 the catalogue: categories, applications (installed or\n"
    L"                       not) and kinds of trace with their check boxes [x]/[ ]\n"
    L"  scan [--only NAME]...\n"
    L"                       scan and print what was found, by category and\n"
    L"                       application; [ ] marks traces that are not selected\n"
    L"                       (whitelisted)\n"
    L"  clean [--passes N] [--dry-run] [--only NAME]... [--keep NAME]...\n"
    L"        [--skip KIND]... [--include-running]\n"
    L"                       scan, then erase the selected traces. Files are\n"
    L"                       overwritten N times (0 to 11; default 1) before\n"
    L"                       deletion. --dry-run goes through the motions and\n"
    L"                       changes nothing. --keep NAME deselects traces of that\n"
    L"                       name and, where the kind of trace allows it, adds the\n"
    L"                       name to the whitelist (kept for later runs). --skip KIND\n"
    L"                       deselects every trace of that kind of trace (entity).\n"
    L"                       The traces of a program that is running (a browser) are\n"
    L"                       left out and named; --include-running cleans them anyway.\n"
    L"  shred [--passes N] [--force] PATH...\n"
    L"                       overwrite and delete files and folders (a folder with\n"
    L"                       everything in it; links are removed, never followed).\n"
    L"                       Paths in the Windows folder or system folders such as\n"
    L"                       the documents folder or a drive root need --force.\n"
    L"                       Each path says whether it was overwritten in place and\n"
    L"                       what could not be guaranteed (compressed, solid-state\n"
    L"                       disk, cloud copy, ...), with what helps.\n"
    L"  wipe [--passes N] DRIVE_OR_FOLDER\n"
    L"                       overwrite the free space of the drive (what was deleted\n"
    L"                       before), then free it again. Other programs may fail to\n"
    L"                       write to that drive while it runs.\n"
    L"  check FILE...        check definition files with the build's checks; prints\n"
    L"                       every fault with its line\n"
    L"\n"
    L"--only NAME (scan, clean; repeatable) scans and cleans only what NAME names: a\n"
    L"category, an application or a kind of trace, or a path of them such as\n"
    L"\"Fox Browser/Cache\" (case does not matter). A named part is taken even when\n"
    L"its check box is off; below it the check boxes decide. Nothing else is touched.\n"
    L"\n"
    L"options:\n"
    L"  --json               print the result as JSON (list, scan, clean, shred);\n"
    L"                       the shape is described in docs/cli.md\n"
    L"  --quiet              print nothing on standard output and show no progress;\n"
    L"                       errors still go to standard error, exit codes are kept\n"
    L"  --db PATH            load this definitions file instead of the usual places\n"
    L"                       (the common application-data folder, then the program's\n"
    L"                       folder)\n"
    L"  --company NAME, --app NAME\n"
    L"                       the names that place the program's data folders\n"
    L"                       (default \"Halvard Software\", \"Velsprit Privacy Cleaner\")\n"
    L"  --version            the program's name and version\n"
    L"  --help               this text\n"
    L"\n"
    L"While a scan, clean or shred runs longer than a second, standard error shows\n"
    L"its progress when it is a console (never when it is a file or pipe).\n"
    L"What cannot be erased now (a file in use) is scheduled for the next restart and\n"
    L"finished by the next run of the cleaner or of this program.\n"
    L"\n"
    L"exit codes:\n"
    L"  0  done\n"
    L"  1  some traces or paths could not be removed now\n"
    L"     (check: some files have faults; wipe: the wipe failed or was cut short)\n"
    L"  2  bad command line (the message names the problem), an --only NAME or\n"
    L"     --skip KIND that names nothing, or a system place to shred without --force\n"
    L"  3  the definitions could not be loaded\n"
    L"  4  internal error\n"
    L"Errors and warnings go to standard error as \"vstrace: ...\" lines.\n";

namespace {

// One option of the command line. `commands` lists the commands it applies
// to (space-separated), null for all.
struct OptionSpec {
    const wchar_t* name;
    const wchar_t* valueText;  // "a path", ...; null for a switch
    const wchar_t* commands;
    // Takes the value (empty for a switch); false when the value is bad.
    bool (*apply)(Options& options, const std::wstring& value);
};

bool ParsePasses(const std::wstring& text, int& passes) {
    wchar_t* end = nullptr;
    const long value = wcstol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 0 || value > 11) return false;
    passes = static_cast<int>(value);
    return true;
}

const OptionSpec kOptionTable[] = {
    {L"--help", nullptr, nullptr, [](Options& o, const std::wstring&) { return o.command = L"help", true; }},
    {L"-h", nullptr, nullptr, [](Options& o, const std::wstring&) { return o.command = L"help", true; }},
    {L"/?", nullptr, nullptr, [](Options& o, const std::wstring&) { return o.command = L"help", true; }},
    {L"--version", nullptr, nullptr, [](Options& o, const std::wstring&) { return o.command = L"version", true; }},
    {L"--db", L"a path", nullptr, [](Options& o, const std::wstring& v) { return o.database = v, true; }},
    {L"--company", L"a name", nullptr, [](Options& o, const std::wstring& v) { return o.company = v, true; }},
    {L"--app", L"a name", nullptr, [](Options& o, const std::wstring& v) { return o.app = v, true; }},
    {L"--json", nullptr, nullptr, [](Options& o, const std::wstring&) { return o.json = true; }},
    {L"--quiet", nullptr, nullptr, [](Options& o, const std::wstring&) { return o.quiet = true; }},
    {L"--passes", L"a number from 0 to 11", L"clean shred wipe",
     [](Options& o, const std::wstring& v) { return ParsePasses(v, o.passes); }},
    {L"--dry-run", nullptr, L"clean", [](Options& o, const std::wstring&) { return o.dryRun = true; }},
    {L"--force", nullptr, L"shred", [](Options& o, const std::wstring&) { return o.force = true; }},
    {L"--include-running", nullptr, L"clean",
     [](Options& o, const std::wstring&) { return o.includeRunning = true; }},
    {L"--keep", L"a trace name", L"clean", [](Options& o, const std::wstring& v) { return o.keep.push_back(v), true; }},
    {L"--skip", L"the name of a kind of trace", L"clean",
     [](Options& o, const std::wstring& v) { return o.skip.push_back(v), true; }},
    {L"--only", L"a category, application or kind of trace", L"scan clean",
     [](Options& o, const std::wstring& v) { return o.only.push_back(v), true; }},
};

int UsageError(const std::wstring& message) {
    Err(L"vstrace: " + message + L"\nTry 'vstrace --help'.\n");
    return kUsage;
}

bool AppliesTo(const OptionSpec& option, const std::wstring& command) {
    if (!option.commands) return true;
    const std::wstring list = std::wstring(L" ") + option.commands + L" ";
    return list.find(L" " + command + L" ") != std::wstring::npos;
}

}  // namespace

int ParseArguments(int argc, const wchar_t* const* argv, const std::vector<CommandSyntax>& commands,
                   Options& options) {
    std::vector<const OptionSpec*> given;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const OptionSpec* option = nullptr;
        for (const OptionSpec& candidate : kOptionTable)
            if (arg == candidate.name) option = &candidate;
        if (option) {
            std::wstring value;
            if (option->valueText) {
                if (i + 1 >= argc || (value = argv[++i]).empty())
                    return UsageError(arg + L" needs " + option->valueText);
            }
            if (!option->apply(options, value)) return UsageError(arg + L" needs " + option->valueText);
            // --help and --version answer at once, whatever else is there.
            if (options.command == L"help" || options.command == L"version") return kOk;
            given.push_back(option);
        } else if (arg.size() > 1 && arg[0] == L'-') {
            return UsageError(L"unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.paths.push_back(arg);
        }
    }
    if (options.command.empty()) return UsageError(L"no command given");
    const CommandSyntax* command = nullptr;
    for (const CommandSyntax& candidate : commands)
        if (options.command == candidate.name) command = &candidate;
    if (!command) return UsageError(L"unknown command " + options.command);
    for (const OptionSpec* option : given)
        if (!AppliesTo(*option, options.command))
            return UsageError(std::wstring(option->name) + L" does not apply to " + options.command);
    if (command->takesPaths && options.paths.empty()) return UsageError(options.command + L" needs at least one path");
    if (!command->takesPaths && !options.paths.empty()) return UsageError(L"unexpected argument " + options.paths.front());
    return kOk;
}
