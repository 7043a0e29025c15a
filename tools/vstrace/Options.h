#pragma once
#include <string>
#include <vector>

enum ExitCode { kOk = 0, kNotAllRemoved = 1, kUsage = 2, kNotLoaded = 3, kInternal = 4 };

extern const wchar_t kHelp[];

struct Options {
    std::wstring command;  // list, scan, clean, shred or help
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

// Returns kOk, or kUsage after reporting the problem on standard error.
int ParseArguments(int argc, wchar_t** argv, Options& options);
