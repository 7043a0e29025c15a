#pragma once
#include <map>
#include <string>
#include <vector>

// The script that drives the stand-in update service library: settings, and
// stories of progress events per kind of run. quillet/README.md describes
// the format.

enum class StepKind { Append, Products, Row, Progress, Unknown, Warning, Nothing, Remove, EndHandle, Wait, Delay, Finish };

struct ScriptStep {
    StepKind kind = StepKind::Nothing;
    int row = 0;
    int status = 0;
    int percent = 0;
    int from = 0, to = 0, step = 0;  // progress
    int ms = 0;                      // wait, delay
    int flags = 0;                   // finish
    bool hasText = false;            // append: whether a name was given
    std::wstring text;               // append: product name; warning: text
};

using Story = std::vector<ScriptStep>;

struct QuilletScript {
    int createResult = 0;     // what USCreate returns
    std::wstring logPath;     // where calls are logged; empty: no log
    int delayMs = 0;          // pause before each event at the start of a story
    std::map<std::wstring, Story> sections;  // "updates", "newproduct", "stop"
    std::vector<std::wstring> problems;      // lines that were ignored, with their numbers

    // The story of a section, or null when the script has none.
    const Story* Section(const std::wstring& name) const;
};

QuilletScript ParseQuilletScript(const std::wstring& text);
// Reads a UTF-8 file (byte-order mark optional, at most 1 MiB). False when it
// cannot be read; the script is then the empty one.
bool LoadQuilletScript(const std::wstring& path, QuilletScript& script);
