#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ShredOutcome.h"
#include "skin/DialogIds.h"

// The shredder page's plain parts: pass counts and their radio buttons, the
// file dialog's selection, finding a reported path in the list, and the
// report of what a shred did.

// The radio button that shows a stored erase mode: 1, 3 and 7 their own,
// anything else the 3-pass button.
int RadioForErasePasses(int passes);
// The pass count a radio button stands for (3 for an unknown button).
int ErasePassesForRadio(int radioId);

// The paths an open-file dialog with multiple selection returned: either one
// full path, or the folder followed by the names, each ended by a null and
// the whole by a second null. The folder gets a trailing backslash.
std::vector<std::wstring> SplitOpenFileSelection(const wchar_t* buffer, size_t size);

// Index of the first entry that begins with `path` (case as given), -1 when
// none does or the path is empty.
int FirstEntryStartingWith(const std::vector<std::wstring>& entries, const std::wstring& path);

// Texts of the report, from the string table (the counts' texts hold one %d).
struct ShredReportTexts {
    std::wstring shredded;        // "%d": removed now
    std::wstring scheduled;       // "%d": in use, removed at the next restart
    std::wstring failed;          // "%d": could not be removed, still listed
    std::wstring notThere;        // "%d": gone before the shred began
    std::wstring cancelled;       // the user stopped the shred
    std::wstring caveatsHeading;  // heading of the caveats
    std::wstring caveats[8];      // one per caveat bit, in bit order
    std::wstring allFiles;        // "%d": a caveat that holds for every file
    std::wstring adviceHeading;   // heading of what helps
    std::wstring more;            // "%d": paths left out of a section
};

// The report of a shred for the page: counts of what went now, what waits
// for the restart, what stayed and what was gone before the shred began
// (`missing`: those paths, without trailing backslashes), the paths of all
// but the first, and per caveat the files it holds for (or "all N files")
// with what helps. At most `pathsShown` paths are named per section. Lines
// end in "\r\n".
std::wstring ShredOutcomeReport(const std::vector<ShredOutcome>& outcomes, bool cancelled,
                                const ShredReportTexts& texts, size_t pathsShown,
                                const std::vector<std::wstring>& missing);

// A byte count for people: "512 bytes", "1.5 KB", "20.0 MB", "3.2 GB"
// (units of 1024).
std::wstring ByteSizeText(std::uint64_t bytes);
