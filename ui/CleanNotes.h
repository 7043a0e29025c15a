#pragma once
#include <string>
#include <vector>

#include "engine/RestartReport.h"
#include "engine/ShredOutcome.h"
#include "ui/RunningProgramsPlan.h"

// What the scan page adds to its summary after a clean, beyond the counts:
// the applications left out because their programs ran, and the files whose
// old contents may survive (with what helps); and the main window's report
// of what the last restart did with the files handed to it. Plain text in,
// RTF or message text out.

// The format with its %s replaced by the values in order (a %s without a
// value stays).
std::wstring FormatText(const std::wstring& format, const std::vector<std::wstring>& values);

struct RunningNotesTexts {
    std::wstring skipped;     // "%s": left out because they were running
    std::wstring notClosed;   // "%s": asked to close, still running when the wait ended
    std::wstring unattended;  // why an unattended clean left them out
};
// RTF lines naming the applications the clean left out; "" when none was.
std::string RunningProgramsNotes(const RunningNotesTexts& texts, const CRunningProgramsPlan& plan);

struct CaveatNotesTexts {
    std::wstring heading;           // before the list of files
    std::wstring fileCaveats[5];    // compressed, sparse, encrypted, other names, cloud placeholder
    std::wstring diskCaveats[3];    // "%d": files on a solid-state disk, on a disk that does not say, with shadow copies
    std::wstring more;              // "%d": further files not listed
    std::wstring adviceHeading;     // before the advice
};
constexpr size_t kCaveatFilesListed = 10;
// RTF naming the removed files whose old contents may survive, file by file
// for what concerns the file itself, and as one count per disk fact (the same
// for every file of a volume), then what helps; "" when nothing needs saying.
// Files still in place (failed) are left out: nothing about them was erased.
std::string CaveatNotes(const CaveatNotesTexts& texts, const std::vector<ShredOutcome>& outcomes);

// The message after a load that found what the restart did: the figures,
// then a line per file that was not removed with why, at most ten.
std::wstring RestartReportText(const std::wstring& figures, const std::vector<RestartOutcome>& outcomes);
