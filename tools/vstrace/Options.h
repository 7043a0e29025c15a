#pragma once
#include <string>
#include <vector>

enum ExitCode { kOk = 0, kNotAllRemoved = 1, kUsage = 2, kNotLoaded = 3, kInternal = 4 };

extern const wchar_t kHelp[];
// "vstrace 3.2.1.418": the program's name and the build's version.
std::wstring VersionText();

struct Options {
    std::wstring command;  // a command of the command table, or help or version
    std::wstring database;
    std::wstring company = L"Halvard Software";
    std::wstring app = L"Velsprit Privacy Cleaner";
    int passes = 1;
    bool json = false;
    bool quiet = false;
    bool dryRun = false;
    bool force = false;
    bool includeRunning = false;
    std::vector<std::wstring> keep;
    std::vector<std::wstring> skip;
    std::vector<std::wstring> only;
    std::vector<std::wstring> paths;
};

// How a command is written on the command line.
struct CommandSyntax {
    const wchar_t* name;
    bool takesPaths;  // needs at least one PATH argument
};

// Returns kOk, or kUsage after reporting the problem on standard error.
// `commands` lists the commands there are.
int ParseArguments(int argc, const wchar_t* const* argv, const std::vector<CommandSyntax>& commands,
                   Options& options);
