// Delete-on-reboot through the system's pending rename list. Each test puts
// the list back as it found it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/UniqueResource.h"
#include "engine/DeleteOnReboot.h"
#include "engine/SecureDelete.h"
#include "engine/ShredderRandom.h"
#include "support/TempDir.h"

namespace {

using namespace testsupport;

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPending[] = L"PendingFileRenameOperations";

using Rename = std::pair<std::wstring, std::wstring>;  // from, to ("" = delete)

std::wstring Plain(std::wstring name) {
    if (!name.empty() && name[0] == L'!') name.erase(0, 1);
    if (name.rfind(L"\\??\\", 0) == 0) name.erase(0, 4);
    return name;
}

class RebootTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  m_key.put(), nullptr),
                  ERROR_SUCCESS);
        DWORD size = 0;
        m_hadList = RegQueryValueExW(m_key.get(), kPending, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS;
        m_saved.resize(size);
        if (m_hadList) RegQueryValueExW(m_key.get(), kPending, nullptr, &m_type, m_saved.data(), &size);
        RegDeleteValueW(m_key.get(), kPending);
        // Beside the shredded files, not above them: files in a folder above the
        // reboot folder are never moved into it.
        reboot.SetFolder(home / L"Co\\App\\DeleteOnReboot\\");
    }
    void TearDown() override {
        RegDeleteValueW(m_key.get(), kPending);
        if (m_hadList)
            RegSetValueExW(m_key.get(), kPending, 0, m_type, m_saved.data(), static_cast<DWORD>(m_saved.size()));
    }

    std::vector<Rename> Pending() {
        DWORD size = 0;
        std::vector<Rename> renames;
        if (RegQueryValueExW(m_key.get(), kPending, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return renames;
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(m_key.get(), kPending, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
        std::vector<std::wstring> parts;
        for (size_t at = 0; at < size / sizeof(wchar_t);) {
            const size_t end = text.find(L'\0', at);
            parts.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        for (size_t i = 0; i + 1 < parts.size(); i += 2) renames.emplace_back(Plain(parts[i]), Plain(parts[i + 1]));
        return renames;
    }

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

    TempDir dir;
    TempDir home;
    CShredderRandom random{3};
    CDeleteOnReboot reboot;

private:
    UniqueHKey m_key;
    bool m_hadList = false;
    DWORD m_type = REG_MULTI_SZ;
    std::vector<BYTE> m_saved;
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
    UniqueHKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.put()), ERROR_SUCCESS);
    const std::wstring path = dir / L"locked.txt";
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    auto lock = Lock(path);
    for (const DWORD size : {CDeleteOnReboot::kPendingRenameLimit, CDeleteOnReboot::kPendingRenameLimit - 2}) {
        // An entry the system would skip: renames of a path that is not there.
        std::vector<BYTE> filler(size, 0);
        ASSERT_EQ(RegSetValueExW(key.get(), kPending, 0, REG_MULTI_SZ, filler.data(), size), ERROR_SUCCESS);
        EXPECT_EQ(CDeleteOnReboot::PendingRenameBytes(), size);
        auto context = Context(0);
        EXPECT_FALSE(SecureDelete(path, false, context));
        const bool scheduled = CDeleteOnReboot::PendingRenameBytes() > size;
        EXPECT_EQ(scheduled, size < CDeleteOnReboot::kPendingRenameLimit) << size;
    }
}

}  // namespace
