#include "engine/FreeSpaceWipe.h"

#include <algorithm>

#include "base/FileBytes.h"
#include "base/PathText.h"
#include "base/UniqueResource.h"
#include "engine/SecureDelete.h"

const wchar_t kWipeFolderName[] = L"~wipe-free-space";

namespace {

// The wipe's own mark in its folder: a folder of that name without it is
// someone else's and is never emptied.
const wchar_t kMarkName[] = L"wipe.mark";
const char kMarkText[] = "free-space wipe: every file here is a fill file and goes when the wipe ends\r\n";

bool HasMark(const std::wstring& folder) {
    std::string text;
    return ReadWholeFile(folder + kMarkName, text, 4096) && text == kMarkText;
}

// A fill file's name: "fill" followed by digits and ".tmp".
bool IsFillFileName(const std::wstring& name) {
    if (name.size() <= 8 || name.compare(0, 4, L"fill") != 0 || name.compare(name.size() - 4, 4, L".tmp") != 0)
        return false;
    return std::all_of(name.begin() + 4, name.end() - 4, [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// One fill file stays below the size limit of every file system in use.
constexpr std::uint64_t kMaxFillFileBytes = 1ull << 30;
// What one small file holds: small enough that file systems which keep
// small files inside their file record do so.
constexpr DWORD kSmallFileBytes = 512;
// The small-file phase ends after this many files in a row got no data.
constexpr int kSmallFileFailures = 8;

struct FreeSpace {
    std::uint64_t available = 0;  // to this user
    std::uint64_t total = 0;      // on the volume, reserved space included
};

bool QueryFreeSpace(const std::wstring& root, FreeSpace& space) {
    ULARGE_INTEGER available{}, size{}, free{};
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, &size, &free)) return false;
    space.available = available.QuadPart;
    space.total = free.QuadPart;
    return true;
}

// The wipe's folder and the files written into it; everything goes when the
// object does, whatever ended the wipe.
class FillFolder {
public:
    explicit FillFolder(std::wstring folder) : m_folder(std::move(folder)) {}
    ~FillFolder() { RemoveWipeFolder(m_folder); }
    FillFolder(const FillFolder&) = delete;
    FillFolder& operator=(const FillFolder&) = delete;

    bool Create(DWORD& error) {
        // A folder left by an interrupted wipe is emptied and used again;
        // one of that name that is not the wipe's stays as it is.
        if (!RemoveWipeFolder(m_folder) || !CreateDirectoryW(m_folder.c_str(), nullptr) ||
            !ReplaceFileWith(m_folder + kMarkName, kMarkText)) {
            error = GetLastError();
            if (error == ERROR_SUCCESS) error = ERROR_ALREADY_EXISTS;
            return false;
        }
        return true;
    }
    // A new file in the folder, or an invalid handle.
    UniqueFile NewFile(std::uint32_t number) {
        const std::wstring path = m_folder + L"fill" + std::to_wstring(number) + L".tmp";
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (file) m_paths.push_back(path);
        return file;
    }
    // Deletes the newest file (one that got no data).
    void DropLast() {
        if (m_paths.empty()) return;
        DeleteFileW(m_paths.back().c_str());
        m_paths.pop_back();
    }

private:
    std::wstring m_folder;
    std::vector<std::wstring> m_paths;
};

class Wipe {
public:
    Wipe(const WipeOptions& options, DWORD cluster, std::uint64_t freeBefore)
        : m_options(options), m_cluster(cluster), m_plan(OverwritePassPlan(std::max(1, options.passes))) {
        m_result.freeBefore = freeBefore;
    }

    bool Cancelled() {
        if (!m_result.cancelled && m_options.cancelled && m_options.cancelled()) m_result.cancelled = true;
        return m_result.cancelled;
    }

    // Large files until the volume takes no more, each written with every
    // pass of the plan.
    void FillWithLargeFiles(FillFolder& folder) {
        DWORD chunk = 0;
        bool full = false;
        while (!full && !Cancelled()) {
            UniqueFile file = folder.NewFile(m_result.files);
            if (!file) {
                m_result.error = GetLastError();
                return;
            }
            const std::uint64_t length = FillOneFile(file.get(), chunk, full);
            if (length == 0) {
                file.reset();
                folder.DropLast();
                return;
            }
            ++m_result.files;
            OverwriteAgain(file.get(), length);
        }
    }

    // Many small files, until the volume takes no more of them either.
    void FillWithSmallFiles(FillFolder& folder) {
        const std::vector<std::uint8_t> data = RepeatPattern(PassPattern(m_plan.back(), kSmallFileBytes, *m_options.random),
                                                             kSmallFileBytes);
        int failures = 0;
        for (std::uint32_t made = 0; made < m_options.maxSmallFiles && failures < kSmallFileFailures && !Cancelled();) {
            UniqueFile file = folder.NewFile(m_result.files);
            if (!file) return;  // no file records left
            DWORD done = 0;
            if (!WriteFile(file.get(), data.data(), kSmallFileBytes, &done, nullptr) || done == 0) {
                file.reset();
                folder.DropLast();
                ++failures;
                continue;
            }
            failures = 0;
            ++made;
            ++m_result.files;
            m_result.written += done;
        }
    }

    WipeResult& Result() { return m_result; }

private:
    // Writes the first pass until the file is at its size limit or the
    // volume refuses even a single cluster; returns the file's length.
    std::uint64_t FillOneFile(HANDLE file, DWORD& chunk, bool& full) {
        const std::vector<std::uint8_t> pattern = RepeatPattern(PassPattern(m_plan.front(), m_cluster, *m_options.random),
                                                                kMaxFillFileBytes);
        if (chunk == 0) chunk = static_cast<DWORD>(pattern.size());
        std::uint64_t length = 0;
        while (length < kMaxFillFileBytes && !Cancelled()) {
            const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(chunk, kMaxFillFileBytes - length));
            DWORD done = 0;
            const bool ok = WriteFile(file, pattern.data(), want, &done, nullptr) != 0;
            length += done;
            m_result.written += done;
            Report();
            if (ok && done == want) continue;
            // Refused: the file system keeps some room back from large
            // writes; smaller ones still fit, down to one cluster.
            if (chunk <= m_cluster) {
                full = true;
                break;
            }
            chunk = std::max<DWORD>(m_cluster, chunk / 2 / m_cluster * m_cluster);
        }
        FlushFileBuffers(file);
        return length;
    }

    // The plan's other passes over what the first one wrote, each flushed
    // before the next.
    void OverwriteAgain(HANDLE file, std::uint64_t length) {
        for (size_t pass = 1; pass < m_plan.size() && !Cancelled(); ++pass) {
            const std::vector<std::uint8_t> pattern = RepeatPattern(PassPattern(m_plan[pass], m_cluster, *m_options.random),
                                                                    length);
            LARGE_INTEGER start{};
            if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return;
            for (std::uint64_t left = length; left > 0 && !Cancelled();) {
                const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(left, pattern.size()));
                DWORD done = 0;
                if (!WriteFile(file, pattern.data(), want, &done, nullptr) || done == 0) break;
                left -= done;
            }
            FlushFileBuffers(file);
        }
    }

    void Report() {
        if (m_options.progress) m_options.progress(m_result.written, m_result.freeBefore);
    }

    const WipeOptions& m_options;
    DWORD m_cluster;
    std::vector<PassFill> m_plan;
    WipeResult m_result;
};

}  // namespace

std::wstring WipeVolumeRoot(const std::wstring& path) {
    wchar_t full[MAX_PATH] = L"";
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return {};
    wchar_t root[MAX_PATH] = L"";
    if (GetVolumePathNameW(full, root, MAX_PATH) && root[0]) {
        std::wstring volume = root;
        if (volume.back() != L'\\') volume += L'\\';
        return volume;
    }
    return VolumeRootOf(full);
}

WipeResult WipeFreeSpace(const std::wstring& path, const WipeOptions& options) {
    WipeResult failed;
    const std::wstring root = WipeVolumeRoot(path);
    FreeSpace space;
    const DWORD cluster = root.empty() ? 0 : ClusterSizeOf(root);
    if (root.empty() || cluster == 0 || !options.random || !QueryFreeSpace(root, space)) {
        failed.error = ERROR_PATH_NOT_FOUND;
        return failed;
    }
    Wipe wipe(options, cluster, space.available);
    {
        FillFolder folder(root + kWipeFolderName + L"\\");
        if (!folder.Create(wipe.Result().error)) return wipe.Result();
        wipe.FillWithLargeFiles(folder);
        wipe.FillWithSmallFiles(folder);
        // Measured while full: what stays free now could not be reached.
        if (!wipe.Result().cancelled && QueryFreeSpace(root, space)) wipe.Result().uncovered = space.total;
    }
    return wipe.Result();
}

bool RemoveWipeFolder(const std::wstring& folder) {
    const std::wstring itself = WithoutTrailingSeparators(folder);
    const DWORD attributes = GetFileAttributesW(itself.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    // A link in its place is not the wipe's: only the link goes.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return RemoveFolderOrLink(itself);
    // Only a folder with the wipe's mark is the wipe's, and only its fill
    // files go: anything else in it keeps the folder.
    if (!HasMark(itself + L"\\")) return false;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((itself + L"\\fill*.tmp").c_str(), &data));
    if (find) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsFillFileName(data.cFileName)) continue;
            const std::wstring file = itself + L"\\" + data.cFileName;
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        } while (FindNextFileW(find.get(), &data));
    }
    find.reset();
    DeleteFileW((itself + L"\\" + kMarkName).c_str());
    return RemoveDirectoryW(itself.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void RemoveLeftoverWipeFolders() {
    // Every letter is asked for its type rather than trusting the drive
    // mask, which can lag behind a drive added while the system runs.
    for (int letter = 0; letter < 26; ++letter) {
        const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + letter)) + L":\\";
        const UINT type = GetDriveTypeW(root.c_str());
        if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE && type != DRIVE_RAMDISK) continue;
        const std::wstring folder = root + kWipeFolderName;
        if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) RemoveWipeFolder(folder + L"\\");
    }
}
