#pragma once
#include <string>
#include <vector>

class CShredderRandom;

// Hands what cannot be removed now to the system's rename-at-restart list.
// With overwriting on, a path is moved into the program's own folder, where
// the next catalogue load shreds it properly; with overwriting off it is
// simply deleted at restart.
class CDeleteOnReboot {
public:
    // The system refuses to grow its pending rename list much further; past
    // this many bytes nothing more is scheduled.
    static constexpr unsigned long kPendingRenameLimit = 15864;

    // folder: the delete-on-reboot folder, ending in a backslash; empty when
    // it could not be resolved (then only plain deletion can be scheduled).
    explicit CDeleteOnReboot(std::wstring folder = {}) : m_folder(std::move(folder)) {}

    const std::wstring& Folder() const { return m_folder; }
    void SetFolder(std::wstring folder) { m_folder = std::move(folder); }

    // Schedules the path for the next restart; returns whether something was
    // scheduled. passes > 0: move into the folder under the file name, "_" and
    // five random characters (the folder is created first whenever it is
    // missing, and nothing is moved into a folder that is a link, whose
    // contents would land elsewhere); passes == 0: delete.
    // `movedTo`, when given, receives where the path goes at the restart
    // ("" for a deletion).
    bool Schedule(const std::wstring& path, int passes, CShredderRandom& random, std::wstring* movedTo = nullptr);

    // Size in bytes of the system's pending rename list (0 when absent).
    static unsigned long PendingRenameBytes();

private:
    std::wstring m_folder;
};

// One entry of the system's pending rename list, as plain paths.
struct PendingRename {
    std::wstring source;
    std::wstring target;  // "" for a deletion
};

// The entries of a pending rename list (REG_MULTI_SZ pairs of "\??\source"
// and "!\??\target", or "" for a deletion).
std::vector<PendingRename> ParsePendingRenames(const wchar_t* list, size_t characters);

// The system's pending rename list now.
std::vector<PendingRename> ReadPendingRenames();

// True when a move waiting for the restart leads into `folder` (ending in a
// backslash, compared ignoring case): the folder must still exist then, or
// the move fails and the file stays where it was.
bool HasPendingMovesInto(const std::wstring& folder);

// True when the folder holding the path is the delete-on-reboot folder, a
// folder above it or a folder inside it (ignoring case): such paths are never
// moved into it, so what failed there is not scheduled again and again.
bool KeepOutOfRebootFolder(const std::wstring& path, const std::wstring& folder);

// folder + the path's last component (a trailing backslash ignored) + "_" +
// the given suffix; empty when the result would not fit a 260-character path.
std::wstring RebootTargetPath(const std::wstring& path, const std::wstring& folder, const std::wstring& suffix);
