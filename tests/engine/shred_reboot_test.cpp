// Delete-on-reboot through the system's pending rename list. Each test puts
// the list back as it found it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/UniqueResource.h"
#include "engine/DeleteOnReboot.h"
#include "engine/SecureDelete.h"
#include "engine/ShredderRandom.h"
#include "ShredPendingRenames.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;

using shredtest::Rename;

class RebootTest : public testing::Test {
protected:
    void SetUp() override {
        // Beside the shredded files, not above them: files in a folder above the
        // reboot folder are never moved into it.
        reboot.SetFolder(home / L"Co\\App\\DeleteOnReboot\\");
    }
    std::vector<Rename> Pending() const { return pending.List(); }

    SecureDeleteContext Context(int passes) {
        SecureDeleteContext context;
        context.passes = passes;
        context.random = &random;
        context.deleteOnReboot = &reboot;
        return context;
    }

    UniqueFile Lock(const std::wstring& path) {
        return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    shredtest::PendingRenames pending;
    TempDir dir;
    TempDir home;
    CShredderRandom random{3};
    CDeleteOnReboot reboot;
};

TEST_F(RebootTest, LockedFileMovesIntoTheRebootFolder) {
    const std::wstring path = dir / L"report.doc";
    ASSERT_TRUE(WriteFileBytes(path, "locked contents"));
    auto lock = Lock(path);
    ASSERT_TRUE(lock);
    auto context = Context(1);
    EXPECT_FALSE(SecureDelete(path, false, context));
    EXPECT_TRUE(PathExists(path));
    EXPECT_TRUE(PathExists(reboot.Folder()));
    const auto renames = Pending();
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].first, path);
    const std::wstring prefix = reboot.Folder() + L"report.doc_";
    ASSERT_EQ(renames[0].second.size(), prefix.size() + 5);
    EXPECT_EQ(renames[0].second.substr(0, prefix.size()), prefix);
}

TEST_F(RebootTest, WithoutOverwritingLockedPathsAreDeletedAtRestart) {
    const std::wstring file = dir / L"plain.txt";
    const std::wstring folder = dir / L"full";
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\inside.txt", "y"));
    auto lock = Lock(file);
    auto context = Context(0);
    EXPECT_FALSE(SecureDelete(file, false, context));
    EXPECT_FALSE(SecureDelete(folder, false, context));
    EXPECT_EQ(Pending(), (std::vector<Rename>{{file, L""}, {folder, L""}}));
    EXPECT_FALSE(PathExists(reboot.Folder())) << "plain deletion needs no folder";
}

TEST_F(RebootTest, FullFolderMovesIntoTheRebootFolder) {
    const std::wstring folder = dir / L"full";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\inside.txt", "y"));
    auto context = Context(3);
    EXPECT_FALSE(SecureDelete(folder, false, context));
    EXPECT_TRUE(PathExists(folder + L"\\inside.txt"));
    const auto renames = Pending();
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].second.substr(0, reboot.Folder().size() + 5), reboot.Folder() + L"full_");
}

TEST_F(RebootTest, NothingIsScheduledFromInsideTheFolderOnCancelOrAtTheLimit) {
    auto context = Context(1);
    // Creates the folder.
    const std::wstring outside = dir / L"outside.txt";
    ASSERT_TRUE(WriteFileBytes(outside, "x"));
    auto lockOutside = Lock(outside);
    EXPECT_FALSE(SecureDelete(outside, false, context));
    ASSERT_EQ(Pending().size(), 1u);

    const std::wstring inside = reboot.Folder() + L"stuck.txt_abcde";
    ASSERT_TRUE(WriteFileBytes(inside, "x"));
    auto lockInside = Lock(inside);
    EXPECT_FALSE(SecureDelete(inside, false, context));
    EXPECT_EQ(Pending().size(), 1u) << "a file in the folder is not scheduled again";

    auto cancelled = Context(1);
    cancelled.cancelled = [] { return true; };
    EXPECT_FALSE(SecureDelete(outside, false, cancelled));
    EXPECT_EQ(Pending().size(), 1u) << "cancel schedules nothing";
}

TEST_F(RebootTest, FullPendingListTakesNoMore) {
    const std::wstring path = dir / L"locked.txt";
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    auto lock = Lock(path);
    for (const DWORD size : {CDeleteOnReboot::kPendingRenameLimit, CDeleteOnReboot::kPendingRenameLimit - 2}) {
        // Empty entries, which the system skips.
        ASSERT_TRUE(pending.Fill(size));
        EXPECT_EQ(CDeleteOnReboot::PendingRenameBytes(), size);
        auto context = Context(0);
        EXPECT_FALSE(SecureDelete(path, false, context));
        const bool scheduled = CDeleteOnReboot::PendingRenameBytes() > size;
        EXPECT_EQ(scheduled, size < CDeleteOnReboot::kPendingRenameLimit) << size;
    }
}

}  // namespace
