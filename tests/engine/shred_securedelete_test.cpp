// Secure deletion on real files in a temporary folder.
#include <gtest/gtest.h>

#include "base/UniqueResource.h"
#include "engine/SecureDelete.h"
#include "engine/ShredderRandom.h"
#include "support/TempDir.h"
#include "support/UnixLink.h"

namespace {

using namespace testsupport;

std::string Bytes(size_t n, char fill = 'p') { return std::string(n, fill); }

size_t CountEntries(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    size_t count = 0;
    if (find) {
        do {
            if (wcscmp(data.cFileName, L".") && wcscmp(data.cFileName, L"..")) ++count;
        } while (FindNextFileW(find.get(), &data));
    }
    return count;
}

class SecureDeleteTest : public testing::Test {
protected:
    SecureDeleteContext Context(int passes) {
        SecureDeleteContext context;
        context.passes = passes;
        context.random = &random;
        return context;
    }
    TempDir dir;
    CShredderRandom random{42};
};

TEST_F(SecureDeleteTest, OverwriteRepeatsTheClusterPatternToTheExactLength) {
    // Sizes around one cluster and across several large writes.
    for (const size_t size : {size_t(0), size_t(5000), size_t(4096), size_t(9u << 20) + 904}) {
        const std::wstring path = dir / L"victim.bin";
        ASSERT_TRUE(WriteFileBytes(path, Bytes(size)));
        {
            UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(file);
            auto context = Context(1);
            EXPECT_TRUE(OverwriteOpenFile(file.get(), size, 4096, OverwritePassPlan(1), context));
        }
        std::string back;
        ASSERT_TRUE(ReadFileBytes(path, back));
        ASSERT_EQ(back.size(), size);
        if (size == 0) continue;
        EXPECT_EQ(back.find_first_not_of('p'), 0u) << "old bytes survive";
        size_t mismatches = 0;
        for (size_t i = 4096; i < back.size(); ++i) mismatches += back[i] != back[i % 4096];
        EXPECT_EQ(mismatches, 0u) << size;
        EXPECT_NE(back.substr(0, 4096), std::string(4096, back[0])) << "pattern is not random";
    }
}

TEST_F(SecureDeleteTest, FixedPassesFillEveryByte) {
    const std::wstring path = dir / L"ones.bin";
    const size_t size = (5u << 20) + 17;
    ASSERT_TRUE(WriteFileBytes(path, Bytes(size)));
    {
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        auto context = Context(1);
        // No random pass in this plan, so nothing counts as the final pass.
        EXPECT_FALSE(OverwriteOpenFile(file.get(), size, 4096, {PassFill::Zeros, PassFill::Ones}, context));
    }
    std::string back;
    ASSERT_TRUE(ReadFileBytes(path, back));
    EXPECT_EQ(back, std::string(size, '\xFF'));
}

TEST_F(SecureDeleteTest, RemovesFilesFoldersAndMissingPaths) {
    const struct {
        const wchar_t* name;
        int passes;
        DWORD attributes;
        bool folder;
    } cases[] = {
        {L"plain.txt", 1, FILE_ATTRIBUTE_NORMAL, false},
        {L"locked-down.log", 3, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {L"seven.dat", 7, FILE_ATTRIBUTE_NORMAL, false},
        {L"unwritten.txt", 0, FILE_ATTRIBUTE_READONLY, false},
        {L"noext", 1, FILE_ATTRIBUTE_NORMAL, false},
        {L"emptydir", 1, FILE_ATTRIBUTE_READONLY, true},
    };
    for (const auto& c : cases) {
        const std::wstring path = dir / c.name;
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        } else {
            ASSERT_TRUE(WriteFileBytes(path, Bytes(6000)));
        }
        SetFileAttributesW(path.c_str(), c.attributes);
        auto context = Context(c.passes);
        EXPECT_TRUE(SecureDelete(path, false, context)) << c.name;
        EXPECT_FALSE(PathExists(path)) << c.name;
        EXPECT_EQ(CountEntries(dir.path()), 0u) << c.name << ": something stayed under another name";
    }
    auto context = Context(1);
    EXPECT_TRUE(SecureDelete(dir / L"never-there.txt", false, context));
    EXPECT_TRUE(SecureDelete(dir / L"no-folder\\never-there.txt", false, context));
}

TEST_F(SecureDeleteTest, CancelLeavesTheFileAlone) {
    const std::wstring path = dir / L"keep.txt";
    ASSERT_TRUE(WriteFileBytes(path, Bytes(10000)));
    auto context = Context(3);
    context.cancelled = [] { return true; };
    EXPECT_FALSE(SecureDelete(path, false, context));
    std::string back;
    EXPECT_TRUE(ReadFileBytes(path, back));
    EXPECT_EQ(back, Bytes(10000));
}

// A folder link is removed as a link or not at all; its target and the
// target's contents always survive, even an empty target (which a plain
// directory removal through the link would take away on Wine).
TEST_F(SecureDeleteTest, FolderLinkNeverReachesItsTarget) {
    for (const bool targetEmpty : {false, true}) {
        const std::wstring target = dir / L"documents";
        const std::wstring link = dir / L"cache-link";
        ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
        if (!targetEmpty) {
            ASSERT_TRUE(WriteFileBytes(target + L"\\thesis.doc", "precious"));
        }
        ASSERT_TRUE(MakeUnixSymlink(target, link));
        ASSERT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

        // Folder paths often end in a backslash, which through a link names
        // the target.
        auto context = Context(1);
        const bool removed = SecureDelete(link + L"\\", false, context);
        DWORD error = 0;
        const bool removedAgain = RemoveFolderOrLink(link + L"\\", &error);

        EXPECT_TRUE(PathExists(target)) << targetEmpty;
        std::string back;
        if (!targetEmpty) {
            EXPECT_TRUE(ReadFileBytes(target + L"\\thesis.doc", back));
            EXPECT_EQ(back, "precious");
        }
        // Wine follows the link even when asked for the link itself, so the
        // link cannot be removed there and both calls report that.
        EXPECT_EQ(removed, !PathExists(link));
        EXPECT_EQ(removedAgain, !PathExists(link));
        if (PathExists(link)) {
            EXPECT_EQ(error, DWORD(ERROR_NOT_SUPPORTED));
            ASSERT_TRUE(RemoveUnixSymlink(link));
        }
        ASSERT_TRUE(RemoveTree(target));
    }
}

TEST_F(SecureDeleteTest, RemoveFolderOrLink) {
    const std::wstring empty = dir / L"empty";
    const std::wstring full = dir / L"full";
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(full.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(full + L"\\a.txt", "a"));
    SetFileAttributesW(empty.c_str(), FILE_ATTRIBUTE_READONLY);
    DWORD error = 0;
    EXPECT_TRUE(RemoveFolderOrLink(empty, &error));
    EXPECT_FALSE(PathExists(empty));
    EXPECT_FALSE(RemoveFolderOrLink(full, &error));
    EXPECT_EQ(error, DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(PathExists(full + L"\\a.txt"));
    EXPECT_TRUE(RemoveFolderOrLink(dir / L"missing", &error));
    EXPECT_TRUE(RemoveFolderOrLink(dir / L"missing\\deeper", &error));
}

// A name the platform would trim (trailing dots or spaces) is deleted as
// itself: through a plain path it names the file without them, which the
// user never selected.
TEST_F(SecureDeleteTest, TrailingDotOrSpaceNameNeverReachesTheTrimmedName) {
    for (const wchar_t* odd : {L"notes.", L"notes ", L"notes. ."}) {
        const std::wstring kept = dir / L"notes";
        ASSERT_TRUE(WriteFileBytes(kept, "precious"));
        const std::wstring exact = L"\\\\?\\" + (dir / odd);
        ASSERT_TRUE(WriteFileBytes(exact, Bytes(100))) << odd;
        ASSERT_EQ(CountEntries(dir.path()), 2u) << odd;

        auto context = Context(1);
        EXPECT_TRUE(SecureDelete(dir / odd, false, context)) << odd;
        std::string back;
        EXPECT_TRUE(ReadFileBytes(kept, back)) << odd;
        EXPECT_EQ(back, "precious") << odd;
        EXPECT_EQ(CountEntries(dir.path()), 1u) << odd << ": the odd name stayed";
        ASSERT_TRUE(DeleteFileW(kept.c_str()));
        DeleteFileW(exact.c_str());
    }
    // The same for an empty folder with such a name beside a full one.
    const std::wstring full = dir / L"cache";
    ASSERT_TRUE(CreateDirectoryW(full.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(full + L"\\a.txt", "a"));
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + dir / L"cache.").c_str(), nullptr));
    SetLastError(0);
    EXPECT_TRUE(RemoveFolderOrLink(dir / L"cache.\\"));
    EXPECT_TRUE(PathExists(full + L"\\a.txt"));
    EXPECT_EQ(CountEntries(dir.path()), 1u);
}

// Overwriting a file that has other names (hard links) would destroy the
// data under those names too: only this name goes.
TEST_F(SecureDeleteTest, HardLinkedFileLosesOnlyThisName) {
    const std::wstring original = dir / L"thesis.doc";
    const std::wstring link = dir / L"copy-in-temp.doc";
    ASSERT_TRUE(WriteFileBytes(original, "precious"));
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), original.c_str(), nullptr));
    auto context = Context(3);
    EXPECT_TRUE(SecureDelete(link, false, context));
    EXPECT_FALSE(PathExists(link));
    std::string back;
    EXPECT_TRUE(ReadFileBytes(original, back));
    EXPECT_EQ(back, "precious");
}

constexpr DWORD kCluster = 4096;
constexpr char kUnwritten = '\x5A';

// What one pass left in the file: 'Z' all zeros, 'O' all 0xFF, 'R' one
// cluster of varied bytes repeated to the end, '?' anything else (a partial
// or mixed pass).
char PassKind(const std::string& bytes) {
    if (bytes.find_first_not_of('\0') == std::string::npos) return 'Z';
    if (bytes.find_first_not_of('\xFF') == std::string::npos) return 'O';
    if (bytes.find_first_not_of(bytes[0]) == std::string::npos) return '?';
    for (size_t i = kCluster; i < bytes.size(); ++i)
        if (bytes[i] != bytes[i % kCluster]) return '?';
    return 'R';
}

// Records each pass the overwrite writes, in order. The writer's handle
// shares the file with a second handle; whenever the writer stands at offset
// 0 (where every pass starts), the cancel hook reads the file through the
// second handle, records what the last pass left there unless nothing was
// written since the last look, and marks the file unwritten again.
class PassRecorder {
public:
    PassRecorder(const std::wstring& path, size_t size) : m_size(size) {
        if (!WriteFileBytes(path, std::string(size, kUnwritten))) return;
        constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
        m_writer.reset(CreateFileW(path.c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, 0, nullptr));
        m_observer.reset(
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, 0, nullptr));
    }
    bool ready() const { return m_writer && m_observer; }
    HANDLE writer() const { return m_writer.get(); }

    // For the context's cancel hook; never cancels.
    bool Look() {
        LARGE_INTEGER zero = {}, position = {};
        if (SetFilePointerEx(m_writer.get(), zero, &position, FILE_CURRENT) && position.QuadPart == 0) TakePass();
        return false;
    }
    // The kinds of the passes in order, after the overwrite has returned.
    std::string Passes() {
        TakePass();
        return m_passes;
    }

private:
    void TakePass() {
        std::string bytes(m_size, '\0');
        DWORD done = 0;
        LARGE_INTEGER zero = {};
        SetFilePointerEx(m_observer.get(), zero, nullptr, FILE_BEGIN);
        if (!ReadFile(m_observer.get(), bytes.data(), static_cast<DWORD>(m_size), &done, nullptr) || done != m_size) {
            m_passes += '!';
            return;
        }
        if (bytes.find_first_not_of(kUnwritten) == std::string::npos) return;
        m_passes += PassKind(bytes);
        const std::string unwritten(m_size, kUnwritten);
        SetFilePointerEx(m_observer.get(), zero, nullptr, FILE_BEGIN);
        WriteFile(m_observer.get(), unwritten.data(), static_cast<DWORD>(m_size), &done, nullptr);
    }

    size_t m_size;
    UniqueFile m_writer;
    UniqueFile m_observer;
    std::string m_passes;
};

// The sequence of passes for each count: which pattern, in which order, how
// many. A pass that is skipped, repeated or cut short changes the sequence.
TEST(OverwritePasses, EachCountWritesItsSequenceOfPasses) {
    const struct {
        int passes;
        std::string expected;
    } cases[] = {
        {0, ""},
        {1, "R"},
        {2, "R"},
        {3, "ZOR"},
        {4, "ZOR"},
        {7, "ZOZOZOR"},
        {35, "ZOZOZOZOZOZOZOZOZOZOZOZOZOZOZOZOZOR"},
    };
    TempDir dir;
    CShredderRandom random(7);
    // Not a whole number of clusters: the last, partial cluster is written too.
    const size_t size = 3 * kCluster + 100;
    for (const auto& c : cases) {
        PassRecorder recorder(dir / (L"passes" + std::to_wstring(c.passes) + L".bin"), size);
        ASSERT_TRUE(recorder.ready());
        SecureDeleteContext context;
        context.passes = c.passes;
        context.random = &random;
        context.cancelled = [&recorder] { return recorder.Look(); };
        const bool finalPassWritten =
            OverwriteOpenFile(recorder.writer(), size, kCluster, OverwritePassPlan(c.passes), context);
        EXPECT_EQ(recorder.Passes(), c.expected) << c.passes << " passes";
        EXPECT_EQ(finalPassWritten, c.passes > 0) << c.passes << " passes";
    }
}

// The same through SecureDelete, which opens the file itself without
// sharing: a read-only view of the file, mapped before and kept after its
// handles are closed, shows what each pass left; the cancel hook looks at it
// between writes and records each change. (A pass that repeats the one before
// it would not show, but the plans never do that.) Under Wine such a view
// keeps neither the unshared open nor the deletion from happening.
TEST(OverwritePasses, SecureDeleteWritesThePassesOfItsCount) {
    TempDir dir;
    CShredderRandom random(11);
    const size_t size = 3 * kCluster + 100;
    for (const auto& [passes, expected] : std::vector<std::pair<int, std::string>>{{1, "R"}, {3, "ZOR"}, {7, "ZOZOZOR"}}) {
        const std::wstring path = dir / (L"mapped" + std::to_wstring(passes) + L".bin");
        ASSERT_TRUE(WriteFileBytes(path, std::string(size, kUnwritten)));
        const char* view = nullptr;
        {
            UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(file);
            UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
            ASSERT_TRUE(mapping);
            view = static_cast<const char*>(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
            ASSERT_NE(view, nullptr);
        }
        std::string last(size, kUnwritten);
        std::string seen;
        auto look = [&] {
            const std::string now(view, size);
            if (now != last) seen += PassKind(now);
            last = now;
        };
        SecureDeleteContext context;
        context.passes = passes;
        context.random = &random;
        context.cancelled = [&look] {
            look();
            return false;
        };
        const bool deleted = SecureDelete(path, false, context);
        look();
        UnmapViewOfFile(view);
        EXPECT_TRUE(deleted) << passes << " passes";
        EXPECT_EQ(seen, expected) << passes << " passes";
    }
}

}  // namespace
