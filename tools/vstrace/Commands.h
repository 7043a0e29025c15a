#pragma once
#include <string>
#include <vector>

#include "EngineSession.h"
#include "Options.h"

// What a command works with.
struct CommandContext {
    CTraceEngine& engine;
    CEngineSession& session;
    const Options& options;
};

// One command of vstrace. A new command is one more row of the table in
// Commands.cpp (and its lines in the help text and docs/cli.md).
struct CommandSpec {
    CommandSyntax syntax;
    // False for commands that work without the definitions (shred).
    bool needsDefinitions;
    // Returns the program's exit code.
    int (*run)(CommandContext& context);
};

// The command of that name, or null.
const CommandSpec* FindCommand(const std::wstring& name);
// Every command's syntax, for ParseArguments.
std::vector<CommandSyntax> CommandSyntaxes();

// The version of the JSON shape the commands print (docs/cli.md).
constexpr int kJsonVersion = 1;
