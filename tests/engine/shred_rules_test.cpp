// Pure rules of the shredder: pass plans, volume roots, random names, the
// confirmation checks and where delete-on-reboot may move things.
#include <gtest/gtest.h>

#include "base/PathText.h"
#include "engine/DeleteOnReboot.h"
#include "engine/SecureDelete.h"
#include "engine/ShredderChecks.h"
#include "engine/ShredderRandom.h"
#include "support/TempDir.h"

namespace {

using P = PassFill;

TEST(ShredRules, PassPlanPairsZerosAndOnesBeforeOneRandomPass) {
    const struct {
        int passes;
        std::vector<PassFill> plan;
    } cases[] = {
        {-1, {}},
        {0, {}},
        {1, {P::Random}},
        {2, {P::Random}},
        {3, {P::Zeros, P::Ones, P::Random}},
        {4, {P::Zeros, P::Ones, P::Random}},
        {7, {P::Zeros, P::Ones, P::Zeros, P::Ones, P::Zeros, P::Ones, P::Random}},
    };
    for (const auto& c : cases) EXPECT_EQ(OverwritePassPlan(c.passes), c.plan) << c.passes;
    EXPECT_EQ(OverwritePassPlan(11).size(), 11u);
}

TEST(ShredRules, VolumeRoot) {
    const struct {
        const wchar_t* path;
        const wchar_t* root;
    } cases[] = {
        {L"C:\\users\\me\\a.txt", L"C:\\"},
        {L"d:\\x", L"d:\\"},
        {L"\\\\server\\share\\dir\\a.txt", L"\\\\server\\share\\"},
        {L"\\\\server\\share", L""},
        {L"\\\\server", L""},
        {L"\\\\\\share\\x", L""},
        {L"relative\\a.txt", L""},
        {L"C:", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(VolumeRootOf(c.path), c.root) << c.path;
}

TEST(ShredRules, RandomNameKeepsLengthAndDots) {
    CShredderRandom random(7);
    for (const std::wstring name : {L"report.doc", L"a", L"..x.y.", L"no-dots-here"}) {
        const std::wstring renamed = RandomSameLengthName(name, random);
        ASSERT_EQ(renamed.size(), name.size());
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] == L'.') {
                EXPECT_EQ(renamed[i], L'.');
            } else {
                EXPECT_TRUE(iswalnum(renamed[i]) && renamed[i] < 128) << renamed;
            }
        }
    }
    EXPECT_NE(RandomSameLengthName(L"aaaaaaaaaaaaaaaa", random), RandomSameLengthName(L"aaaaaaaaaaaaaaaa", random));
}

TEST(ShredRules, InsideWindowsFolder) {
    const std::wstring windows = L"C:\\windows";
    const struct {
        const wchar_t* path;
        bool inside;
    } cases[] = {
        {L"C:\\windows\\system32\\x.dll", true},
        {L"C:\\windows\\x.ini", true},
        {L"c:\\WINDOWS\\x.ini", true},  // dialogs may spell it differently
        {L"C:\\windowsfoo\\x", true},   // no separator check: asks once too often, never too rarely
        {L"C:\\windows", false},
        {L"C:\\windows\\", true},       // the folder with a backslash: asked about as well
        {L"C:\\win\\x", false},
        {L"D:\\windows\\x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsInsideWindowsFolder(c.path, windows), c.inside) << c.path;
    EXPECT_FALSE(IsInsideWindowsFolder(L"C:\\x", L""));
}

TEST(ShredRules, RestrictedFolder) {
    const std::vector<std::wstring> restricted = {L"c:\\users\\me\\documents", L"c:\\windows", L"c:", L"d:"};
    const struct {
        const wchar_t* path;
        bool restricted;
    } cases[] = {
        {L"C:\\Users\\Me\\Documents", true},
        {L"C:\\Users\\Me\\Documents\\", true},
        {L"C:\\Users\\Me\\Documents\\\\", true},  // resolves to the folder itself
        {L"C:\\Users\\Me\\Documents\\a.txt", false},
        {L"D:\\", true},
        {L"d:", true},
        {L"E:\\", false},
        {L"C:\\WINDOWS", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRestrictedFolder(c.path, restricted), c.restricted) << c.path;
}

// Other spellings of a system place are asked about like the place itself:
// the short name, trailing dots and spaces, "." and "..".
TEST(ShredRules, ChecksSeeThroughOtherSpellingsOfAFolder) {
    testsupport::TempDir dir;
    const std::wstring folder = dir / L"Important Documents";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = L"";
    ASSERT_GT(GetShortPathNameW(folder.c_str(), shortName, MAX_PATH), 0u);
    const std::wstring shortPath = shortName;
    ASSERT_NE(ToLowerText(shortPath), ToLowerText(folder));
    const std::vector<std::wstring> restricted = {ToLowerText(folder)};
    // Trailing dots and spaces are trimmed from the last component only.
    const struct {
        std::wstring path;
        bool asParentToo;
    } spellings[] = {
        {shortPath, true},       {shortPath + L"\\", true},   {folder + L"\\.", true},
        {folder + L".", false},  {folder + L" ", false},      {folder + L"\\..\\Important Documents", true},
    };
    for (const auto& c : spellings) {
        EXPECT_TRUE(IsRestrictedFolder(c.path, restricted)) << c.path;
        if (c.asParentToo) {
            EXPECT_TRUE(IsInsideWindowsFolder(c.path + L"\\x.dll", folder)) << c.path;
        }
    }
    EXPECT_FALSE(IsRestrictedFolder(folder + L"\\x.dll", restricted));
    EXPECT_FALSE(IsInsideWindowsFolder(dir / L"Important", folder));
}

TEST(ShredRules, RebootFolderKeepsItsOwnAndHigherFilesOut) {
    const std::wstring folder = L"C:\\users\\me\\AppData\\Roaming\\Co\\App\\DeleteOnReboot\\";
    const struct {
        const wchar_t* path;
        bool keepOut;
    } cases[] = {
        {L"C:\\users\\me\\AppData\\Roaming\\Co\\App\\DeleteOnReboot\\a.txt_x1Y2z", true},
        {L"C:\\Users\\Me\\appdata\\roaming\\co\\app\\deleteonreboot\\a.txt", true},
        {L"C:\\users\\me\\AppData\\Roaming\\Co\\App\\DeleteOnReboot\\sub\\a.txt", true},
        {L"C:\\users\\me\\AppData\\Roaming\\Co\\App\\DeleteOnReboot\\", true},
        {L"C:\\users\\me\\AppData\\a.txt", true},
        {L"C:\\users\\me\\AppData\\Roaming\\Co\\App\\DeleteOnRe\\a.txt", false},
        {L"C:\\users\\me\\Documents\\a.txt", false},
        {L"D:\\a.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(KeepOutOfRebootFolder(c.path, folder), c.keepOut) << c.path;
}

TEST(ShredRules, RebootTargetNameAddsSuffix) {
    const std::wstring folder = L"C:\\dor\\";
    EXPECT_EQ(RebootTargetPath(L"C:\\a\\report.doc", folder, L"Ab3dE"), L"C:\\dor\\report.doc_Ab3dE");
    EXPECT_EQ(RebootTargetPath(L"C:\\a\\sub\\", folder, L"Ab3dE"), L"C:\\dor\\sub_Ab3dE");
    EXPECT_EQ(RebootTargetPath(L"C:\\a\\" + std::wstring(250, L'n'), folder, L"Ab3dE"), L"");
}

}  // namespace
