#pragma once
#include <string>

// Receives what a folder walk finds.
class IFolderWalkSink {
public:
    virtual ~IFolderWalkSink() = default;
    virtual bool Cancelled() = 0;
    // folder ends in a backslash
    virtual void FoundFile(const std::wstring& folder, const std::wstring& name) = 0;
    // nameWithSlash is the folder's name followed by a backslash
    virtual void FoundFolder(const std::wstring& folder, const std::wstring& nameWithSlash) = 0;
};

// Walks `folder` (ending in a backslash) and everything below it, contents
// before the folder that holds them; the walked folder itself is never
// reported. With a pattern, only names that match it are reported (folders
// with their backslash), but every subfolder is walked. A folder that is a
// link (junction, symbolic link, mount point) is reported like a folder but
// never entered: its contents belong to its target, which may be anywhere.
// That holds for `folder` itself too: when it is a link, nothing is walked.
// Only the entries "." and ".." are passed over; "..name" is a name.
void WalkFolder(const std::wstring& folder, const std::wstring* pattern, IFolderWalkSink& sink);

// True when the path (trailing separators ignored) is a link: a junction,
// symbolic link or mount point.
bool IsFolderLink(const std::wstring& path);

// Enumerates the platform's own wildcard pattern (such as C:\Temp\*.log;
// "*" matches across dots, case is ignored) and reports each match that is
// not a directory. A pattern without a backslash finds nothing, and so does
// one whose folder is a link.
void FindFilePattern(const std::wstring& pattern, IFolderWalkSink& sink);

// True when a folder below `base` (ending in a backslash) on the way to
// `folder` (below it, ending in a backslash) is a link. What a walk found
// there may since have been replaced by a link to another place holding the
// same names; removing through it would reach that place.
bool LinkOnTheWay(const std::wstring& base, const std::wstring& folder);
