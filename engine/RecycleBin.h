#pragma once
#include <string>

// What the recycle-bin walk reports; the scanner records traces from it.
class IRecycleBinVisitor {
public:
    virtual ~IRecycleBinVisitor() = default;
    virtual bool Cancelled() = 0;
    // A folder of the bin that the shell cannot enumerate: walk its contents
    // from the file system (the path ends in a backslash).
    virtual void WalkFolder(const std::wstring& folder) = 0;
    // A folder of the bin, after its contents were reported.
    virtual void FoundFolder(const std::wstring& path) = 0;
    virtual void FoundFile(const std::wstring& path) = 0;
};

// Enumerates the shell's recycle-bin folder (folders and files, hidden ones
// included) and reports each item by its parsing name, folders after their
// contents. Only absolute file-system paths that exist are reported: a shell
// whose parsing names are bare names (Wine's is) reports nothing, rather than
// have a bare name resolved against the current folder.
void ScanRecycleBin(IRecycleBinVisitor& visitor);

// After an item of the bin was removed from the file system: where the bin
// keeps a separate record of the item (Wine's trash has an info file per
// item), remove that record too, so the bin does not go on listing an item
// that is gone. Does nothing for anything else.
void ForgetRecycleBinItem(const std::wstring& removedPath);

// True for "X:\..." and "\\server\share..." paths.
bool IsAbsoluteFileSystemPath(const std::wstring& path);

// Empties the recycle bin of every drive, without confirmation, progress
// window or sound, when the query succeeds and reports no items: it clears the
// bin's own bookkeeping after a shred and never throws away the user's items.
void EmptyRecycleBinWhenNoItems();
