#include "engine/SecureDelete.h"

#include <algorithm>

#include "base/PathText.h"
#include "base/UniqueResource.h"
#include "engine/DeleteOnReboot.h"
#include "engine/ExactPath.h"
#include "engine/ShredderRandom.h"
#include "engine/StorageFacts.h"
#include "engine/Wow64Redirection.h"

namespace {

// Upper bound of one write: large enough that the system-call count stops
// mattering, small enough to keep the buffer modest.
constexpr size_t kMaxWriteBytes = 4u << 20;

bool IsNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// One pass: the pattern (a whole number of clusters) repeated from offset 0
// to the file's length, then flushed so the pass reaches the disk before the
// next one overwrites it in the cache.
bool WritePass(HANDLE file, std::uint64_t size, const std::vector<std::uint8_t>& chunk, SecureDeleteContext& context) {
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
    for (std::uint64_t left = size; left > 0;) {
        if (context.IsCancelled()) return false;
        const DWORD count = static_cast<DWORD>(std::min<std::uint64_t>(left, chunk.size()));
        DWORD written = 0;
        if (!WriteFile(file, chunk.data(), count, &written, nullptr) || written != count) return false;
        left -= count;
    }
    return FlushFileBuffers(file) != 0;
}

// Opens the object itself, not what a link points to, and removes it only when
// the handle proves to be that link. Some platforms (Wine among them) follow
// folder links even when asked not to; removing through such a handle would
// remove or empty the target, so the link then stays and the removal fails.
bool RemoveLinkItself(const std::wstring& path, DWORD* error) {
    UniqueFile link(CreateFileW(ExactPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD code = ERROR_SUCCESS;
    BY_HANDLE_FILE_INFORMATION info = {};
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (!link || !GetFileInformationByHandle(link.get(), &info)) {
        code = GetLastError();
        if (IsNotFound(code)) return true;
    } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        code = ERROR_NOT_SUPPORTED;
    } else if (!SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition, sizeof(disposition))) {
        code = GetLastError();
    }
    if (error) *error = code;
    return code == ERROR_SUCCESS;
}

// Records the path's result and returns whether it is gone.
bool Finish(SecureDeleteContext& context, ShredResult result) {
    if (context.outcome) context.outcome->result = result;
    return result == ShredResult::Shredded;
}

bool ScheduleForRestart(const std::wstring& path, SecureDeleteContext& context) {
    const bool scheduled =
        !context.IsCancelled() && context.deleteOnReboot &&
        context.deleteOnReboot->Schedule(path, context.passes, *context.random,
                                         context.outcome ? &context.outcome->restartTarget : nullptr);
    Finish(context, scheduled ? ShredResult::Scheduled : ShredResult::Failed);
    return false;
}

void AddCaveats(SecureDeleteContext& context, std::uint32_t caveats) {
    if (context.outcome) context.outcome->caveats |= caveats;
}

// Caveats of data that an overwrite in place cannot reach.
std::uint32_t DataElsewhere(DWORD attributes) {
    std::uint32_t caveats = 0;
    if (attributes & FILE_ATTRIBUTE_COMPRESSED) caveats |= kCaveatCompressed;
    if (attributes & FILE_ATTRIBUTE_SPARSE_FILE) caveats |= kCaveatSparse;
    if (attributes & FILE_ATTRIBUTE_ENCRYPTED) caveats |= kCaveatEncrypted;
    if (IsCloudPlaceholder(attributes)) caveats |= kCaveatCloudPlaceholder;
    return caveats;
}

enum class Overwrite { Done, SkippedOtherNames, Failed };

Overwrite OverwriteFile(const std::wstring& path, SecureDeleteContext& context) {
    UniqueFile file(CreateFileW(ExactPath(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return Overwrite::Failed;
    // A file with other names (hard links) keeps its data under them: only
    // this name is removed, the contents stay for the other names.
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file.get(), &info)) return Overwrite::Failed;
    if (info.nNumberOfLinks > 1) return Overwrite::SkippedOtherNames;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size)) return Overwrite::Failed;
    const DWORD cluster = ClusterSizeOf(path);
    if (cluster == 0) return Overwrite::Failed;
    return OverwriteOpenFile(file.get(), static_cast<std::uint64_t>(size.QuadPart), cluster,
                             OverwritePassPlan(context.passes), context)
               ? Overwrite::Done
               : Overwrite::Failed;
}

// What the volume adds to an overwrite: a disk that may keep the old data
// elsewhere, and shadow copies that keep older versions.
void AddVolumeCaveats(const std::wstring& path, bool overwritten, SecureDeleteContext& context) {
    if (!context.facts) return;
    const std::wstring root = VolumeRootOf(path);
    if (overwritten) {
        const Tristate keeps = context.facts->KeepsOlderCopies(root);
        if (keeps == Tristate::Yes) AddCaveats(context, kCaveatSolidState);
        if (keeps == Tristate::Unknown) AddCaveats(context, kCaveatDiskUnknown);
    }
    if (context.facts->HasShadowCopies(root) == Tristate::Yes) AddCaveats(context, kCaveatShadowCopies);
}

// Renames the file to a random name of the same length and deletes it; moves
// it back when the deletion fails. Returns the path it now has in `current`.
bool RenameAndDelete(const std::wstring& path, SecureDeleteContext& context, std::wstring& current) {
    current = path;
    const size_t lastSlash = path.rfind(L'\\');
    if (lastSlash != std::wstring::npos && path.size() < MAX_PATH) {
        const std::wstring folder = path.substr(0, lastSlash + 1);
        const std::wstring name = path.substr(lastSlash + 1);
        // A clash with an existing name is unlikely but possible for short
        // names; a few tries, then the file goes under its own name.
        for (int attempt = 0; attempt < 3 && current == path; ++attempt) {
            const std::wstring renamed = folder + RandomSameLengthName(name, *context.random);
            if (MoveFileW(ExactPath(path).c_str(), ExactPath(renamed).c_str())) current = renamed;
        }
    }
    if (DeleteFileW(ExactPath(current).c_str())) return true;
    if (current != path && MoveFileW(ExactPath(current).c_str(), ExactPath(path).c_str())) current = path;
    return false;
}

}  // namespace

std::vector<std::uint8_t> PassPattern(PassFill fill, DWORD clusterSize, CShredderRandom& random) {
    std::vector<std::uint8_t> cluster(clusterSize, fill == PassFill::Ones ? 0xFF : 0x00);
    if (fill == PassFill::Random) {
        for (auto& byte : cluster) byte = random.NextByte();
    }
    return cluster;
}

std::vector<std::uint8_t> RepeatPattern(const std::vector<std::uint8_t>& cluster, std::uint64_t fileSize) {
    const std::uint64_t clustersInFile = (fileSize + cluster.size() - 1) / cluster.size();
    const size_t copies = static_cast<size_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(kMaxWriteBytes / cluster.size(), clustersInFile)));
    std::vector<std::uint8_t> chunk(cluster.size() * copies);
    for (size_t i = 0; i < copies; ++i) std::copy(cluster.begin(), cluster.end(), chunk.begin() + i * cluster.size());
    return chunk;
}

std::vector<PassFill> OverwritePassPlan(int passes) {
    std::vector<PassFill> plan;
    if (passes <= 0) return plan;
    for (int pair = 0; pair < (passes - 1) / 2; ++pair) {
        plan.push_back(PassFill::Zeros);
        plan.push_back(PassFill::Ones);
    }
    plan.push_back(PassFill::Random);
    return plan;
}

std::wstring VolumeRootOf(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return path.substr(0, 3);
    if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
        const size_t serverEnd = path.find(L'\\', 2);
        if (serverEnd == std::wstring::npos || serverEnd == 2) return {};
        const size_t shareEnd = path.find(L'\\', serverEnd + 1);
        if (shareEnd == std::wstring::npos || shareEnd == serverEnd + 1) return {};
        return path.substr(0, shareEnd + 1);
    }
    return {};
}

DWORD ClusterSizeOf(const std::wstring& path) {
    const std::wstring root = VolumeRootOf(path);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (root.empty() ||
        !GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    return sectorsPerCluster * bytesPerSector;
}

std::wstring RandomSameLengthName(const std::wstring& name, CShredderRandom& random) {
    std::wstring renamed = name;
    for (auto& c : renamed) {
        if (c != L'.') c = random.NextAlnum();
    }
    return renamed;
}

bool OverwriteOpenFile(HANDLE file, std::uint64_t size, DWORD clusterSize, const std::vector<PassFill>& plan,
                       SecureDeleteContext& context) {
    if (clusterSize == 0) return false;
    bool finalPassWritten = false;
    for (size_t i = 0; i < plan.size(); ++i) {
        // Cancel is honoured between the zero/0xFF pairs.
        if (i % 2 == 0 && i + 1 < plan.size() && context.IsCancelled()) return false;
        const std::vector<std::uint8_t> cluster = PassPattern(plan[i], clusterSize, *context.random);
        const bool written = WritePass(file, size, RepeatPattern(cluster, size), context);
        if (plan[i] == PassFill::Random) finalPassWritten = written;
    }
    return finalPassWritten;
}

bool RemoveFolderOrLink(const std::wstring& folder, DWORD* error) {
    const std::wstring path = ExactPath(WithoutTrailingSeparators(folder));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return RemoveLinkItself(path, error);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (RemoveDirectoryW(path.c_str())) return true;
    const DWORD code = GetLastError();
    if (error) *error = code;
    return IsNotFound(code);
}

bool SecureDelete(const std::wstring& given, bool switchOffRedirection, SecureDeleteContext& context) {
    CWow64RedirectionGuard redirection(switchOffRedirection);
    // `path` is what the user sees and what gets scheduled; `exact` is what
    // the calls use, so a name such as "notes." is not taken for "notes".
    const std::wstring path = WithoutTrailingSeparators(given);
    const std::wstring exact = ExactPath(path);
    if (context.outcome) *context.outcome = ShredOutcome{path, ShredResult::Failed, false, 0, {}};

    DWORD attributes = GetFileAttributesW(exact.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (IsNotFound(GetLastError())) return Finish(context, ShredResult::Shredded);
        return ScheduleForRestart(path, context);
    }
    // A link is removed as a link or not at all: never overwritten, renamed or
    // scheduled, because on some platforms each of those reaches the target.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Finish(context, RemoveLinkItself(path, nullptr) ? ShredResult::Shredded : ShredResult::Failed);
    // Read before the attributes are reset: that would clear the offline mark
    // of a cloud placeholder.
    const DWORD seen = context.facts ? context.facts->Attributes(path) : attributes;

    SetFileAttributesW(exact.c_str(), FILE_ATTRIBUTE_NORMAL);
    attributes = GetFileAttributesW(exact.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (IsNotFound(GetLastError())) return Finish(context, ShredResult::Shredded);
        return ScheduleForRestart(path, context);
    }

    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (RemoveDirectoryW(exact.c_str())) return Finish(context, ShredResult::Shredded);
        return ScheduleForRestart(path, context);
    }

    // Data that does not lie where a write would land is not written to; a
    // cloud placeholder is never opened for writing (that downloads it).
    const std::uint32_t elsewhere = DataElsewhere(seen);
    AddCaveats(context, elsewhere);
    bool overwritten = false;
    if (context.passes > 0 && elsewhere == 0) {
        switch (OverwriteFile(path, context)) {
        case Overwrite::Done: overwritten = true; break;
        case Overwrite::SkippedOtherNames: AddCaveats(context, kCaveatOtherNames); break;
        case Overwrite::Failed: return ScheduleForRestart(path, context);
        }
    }
    if (context.outcome) context.outcome->overwritten = overwritten;
    AddVolumeCaveats(path, overwritten, context);
    if (context.IsCancelled()) return Finish(context, ShredResult::Failed);

    std::wstring current;
    if (RenameAndDelete(path, context, current)) return Finish(context, ShredResult::Shredded);
    return ScheduleForRestart(current, context);
}
