#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What the shredder or the cleaner did with one path, and what it could not
// guarantee. Overwriting a file in place destroys its old contents only where
// the data really lies where the file system says; these say where that is
// not so, file by file.
enum class ShredResult {
    Shredded,   // gone now
    Scheduled,  // handed to the next restart
    Failed,     // still there
};

enum ShredCaveat : std::uint32_t {
    kCaveatCompressed = 1u << 0,        // not overwritten: compressed data lies elsewhere
    kCaveatSparse = 1u << 1,            // not overwritten: sparse, parts lie elsewhere
    kCaveatEncrypted = 1u << 2,         // not overwritten: encrypted by the file system
    kCaveatOtherNames = 1u << 3,        // not overwritten: the data stays in use under other names
    kCaveatCloudPlaceholder = 1u << 4,  // not overwritten: only the local name went, the cloud copy remains
    kCaveatSolidState = 1u << 5,        // written to a disk that may keep older copies (solid-state, trim)
    kCaveatDiskUnknown = 1u << 6,       // the system does not say whether the disk keeps older copies
    kCaveatShadowCopies = 1u << 7,      // the volume has shadow copies, which may hold older contents
};

struct ShredOutcome {
    std::wstring path;
    ShredResult result = ShredResult::Failed;
    bool overwritten = false;
    std::uint32_t caveats = 0;
    std::wstring restartTarget;  // Scheduled: where the restart moves it ("" for a plain deletion)
};

// The caveats' names in the order of their bits: "compressed", "sparse",
// "encrypted", "other-names", "cloud-placeholder", "solid-state",
// "disk-unknown", "shadow-copies".
std::vector<std::wstring> CaveatNames(std::uint32_t caveats);

// "shredded", "scheduled" or "failed".
const wchar_t* ShredResultName(ShredResult result);

// What helps against the caveats, one sentence each (wiping free space,
// deleting the cloud copy, removing shadow copies); empty without caveats.
std::vector<std::wstring> CaveatAdvice(std::uint32_t caveats);
