#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CShredderRandom;

// Wiping a volume's free space: what was deleted the ordinary way before
// still lies in the free clusters, readable by recovery tools. The wipe fills
// the free space with files of its own, written with the shredder's passes,
// in a folder of its own at the volume's root, until nothing more can be
// written; then it deletes them all.
//
// The fill goes in large writes first and in smaller and smaller ones as the
// file system refuses (it refuses large writes some way before it is full),
// down to single clusters, and then creates many small files, which on file
// systems that keep small files inside their file records use up the free
// record space too. What the volume still reports free at the end is space
// no program can reach (reserved clusters): it is reported, not claimed.
//
// The fill files never outlive the wipe: they are deleted when it ends, is
// cancelled or fails; after a crash the next catalogue load deletes them
// (RemoveLeftoverWipeFolders).

// The name of the wipe's folder at the root of the volume.
extern const wchar_t kWipeFolderName[];

struct WipeResult {
    std::uint64_t freeBefore = 0;  // bytes free to this user when the wipe began
    std::uint64_t written = 0;     // bytes of free space the fill covered
    std::uint64_t uncovered = 0;   // bytes still free when nothing more could be written
    std::uint32_t files = 0;       // fill files, large and small
    bool cancelled = false;
    DWORD error = ERROR_SUCCESS;   // why the wipe could not start or write at all
};

struct WipeOptions {
    int passes = 1;                                   // as the shredder's; 0 counts as 1
    CShredderRandom* random = nullptr;                // required
    std::function<bool()> cancelled;                  // empty: never
    // Called after every write with the bytes covered so far and the free
    // bytes at the start.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    std::uint32_t maxSmallFiles = 20000;              // bound of the small-file phase
};

// The root of the volume that holds the path (a drive, a mounted folder or a
// network share), ending in a backslash; empty when it cannot be found.
std::wstring WipeVolumeRoot(const std::wstring& path);

// Wipes the free space of the volume holding `path` (a drive or any folder
// on it).
WipeResult WipeFreeSpace(const std::wstring& path, const WipeOptions& options);

// Deletes the wipe's folder and its files at the root of every local drive
// where an interrupted wipe left one; never follows a folder that is a link.
void RemoveLeftoverWipeFolders();

// Deletes the fill files of the wipe folder `folder` (ending in a
// backslash), its mark and then the folder; false when something stayed. A
// folder of that name without the wipe's mark is someone else's: nothing in
// it is touched (false). A missing folder counts as removed.
bool RemoveWipeFolder(const std::wstring& folder);
