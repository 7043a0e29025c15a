// Finding and removing single traces: name patterns, folder and registry
// walks, registry values and keys, INI values.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "base/UniqueResource.h"
#include "engine/FolderWalk.h"
#include "engine/NamePattern.h"
#include "engine/RegistryWalk.h"
#include "engine/ShredderRandom.h"
#include "engine/TraceRemoval.h"
#include "support/TempDir.h"
#include "support/UnixLink.h"

namespace {

using namespace testsupport;

TEST(NamePattern, MatchesWholeNamesCaseSensitively) {
    const struct {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    } cases[] = {
        {L"*.*", L"a.txt", true},      {L"*.*", L"readme", false},    {L"*", L"readme", true},
        {L"*", L"a.txt", false},       {L"*", L"", true},             {L"*.log", L"x.log", true},
        {L"*.log", L"x.LOG", false},   {L"*.log", L"a.b.log", false}, {L"*.log", L".log", true},
        {L"*\\", L"sub\\", true},      {L"*\\", L"a.txt", false},     {L"*/", L"sub\\", true},
        {L"?.txt", L"a.txt", true},    {L"?.txt", L"ab.txt", false},  {L"?", L"\\", false},
        {L"a`*", L"a*", true},         {L"a`*", L"ab", false},        {L"`?", L"x", false},
        {L"*a*a*a*b", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {L"log*.*", L"log2024.txt", true}, {L"", L"", true},          {L"", L"a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchNamePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

struct Recorder : IFolderWalkSink, IRegistryWalkSink {
    std::vector<std::wstring> found;
    bool Cancelled() override { return false; }
    void FoundFile(const std::wstring& folder, const std::wstring& name) override { found.push_back(folder + name); }
    void FoundFolder(const std::wstring& folder, const std::wstring& name) override { found.push_back(folder + name); }
    void FoundKey(const std::wstring& path, const std::wstring& name) override {
        found.push_back(L"key " + path + L"\\" + name);
    }
    void FoundValue(const std::wstring& path, const std::wstring& name) override {
        found.push_back(L"value " + path + L"\\" + name);
    }
};

class FolderWalkTest : public testing::Test {
protected:
    void SetUp() override {
        root = dir.path() + L"\\Foo\\";
        for (const wchar_t* folder : {L"Foo", L"Foo\\sub", L"Foo\\sub\\deep.d"})
            ASSERT_TRUE(CreateDirectoryW((dir / folder).c_str(), nullptr));
        for (const wchar_t* file : {L"Foo\\a.log", L"Foo\\C.LOG", L"Foo\\readme", L"Foo\\sub\\b.log",
                                    L"Foo\\sub\\deep.d\\c.log", L"Foo\\sub\\x.y.log"})
            ASSERT_TRUE(WriteFileBytes(dir / file, "x"));
        // Hidden, system and read-only entries are found like any other.
        const struct {
            const wchar_t* path;
            DWORD attributes;
        } marked[] = {
            {L"Foo\\a.log", FILE_ATTRIBUTE_HIDDEN},
            {L"Foo\\C.LOG", FILE_ATTRIBUTE_SYSTEM},
            {L"Foo\\sub\\b.log", FILE_ATTRIBUTE_READONLY},
            {L"Foo\\sub\\deep.d\\c.log", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
            {L"Foo\\sub\\deep.d", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        };
        for (const auto& m : marked) {
            const std::wstring path = dir / m.path;
            const DWORD kind = GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY;
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), m.attributes | kind));
            ASSERT_EQ(GetFileAttributesW(path.c_str()) & m.attributes, m.attributes) << m.path;
        }
    }
    std::vector<std::wstring> Walk(const std::wstring* pattern) {
        Recorder recorder;
        WalkFolder(root, pattern, recorder);
        for (auto& path : recorder.found) path = path.substr(root.size());
        return recorder.found;
    }
    static size_t IndexOf(const std::vector<std::wstring>& list, const std::wstring& entry) {
        return std::find(list.begin(), list.end(), entry) - list.begin();
    }
    TempDir dir;
    std::wstring root;
};

TEST_F(FolderWalkTest, EverythingBelowDeepestFirstNeverTheFolderItself) {
    const auto found = Walk(nullptr);
    EXPECT_EQ(found.size(), 8u);
    EXPECT_LT(IndexOf(found, L"sub\\deep.d\\c.log"), IndexOf(found, L"sub\\deep.d\\"));
    EXPECT_LT(IndexOf(found, L"sub\\deep.d\\"), IndexOf(found, L"sub\\"));
    EXPECT_LT(IndexOf(found, L"sub\\b.log"), IndexOf(found, L"sub\\"));
    EXPECT_EQ(IndexOf(found, L""), found.size());
}

TEST_F(FolderWalkTest, PatternsFilterNamesAtEveryDepth) {
    const std::wstring logs = L"*.log", folders = L"*\\";
    auto found = Walk(&logs);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::wstring>{L"a.log", L"sub\\b.log", L"sub\\deep.d\\c.log"}));
    found = Walk(&folders);
    EXPECT_EQ(found, (std::vector<std::wstring>{L"sub\\"})) << "deep.d\\ has a dot";
}

TEST_F(FolderWalkTest, LinkIsReportedButNeverEntered) {
    const std::wstring documents = dir / L"Documents";
    ASSERT_TRUE(CreateDirectoryW(documents.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(documents + L"\\thesis.doc", "precious"));
    ASSERT_TRUE(MakeUnixSymlink(documents, root + L"sub\\link"));
    const auto found = Walk(nullptr);
    RemoveUnixSymlink(root + L"sub\\link");
    EXPECT_LT(IndexOf(found, L"sub\\link\\"), found.size());
    for (const auto& path : found) EXPECT_EQ(path.find(L"thesis"), std::wstring::npos) << path;
}

TEST_F(FolderWalkTest, FilePatternUsesThePlatformsMatching) {
    Recorder recorder;
    FindFilePattern(root + L"*.LOG", recorder);
    EXPECT_EQ(recorder.found.size(), 2u);  // a.log and C.LOG, not the folder
    recorder.found.clear();
    FindFilePattern(L"*.log", recorder);
    EXPECT_TRUE(recorder.found.empty());
}

// The platform's enumeration also matches each name's short (8.3) form, so
// "*.log" would find "data.logbackup" (short name ending in ".LOG"). Only
// long names that match are traces.
TEST_F(FolderWalkTest, FilePatternIgnoresShortNameMatches) {
    const std::wstring folder = dir / L"short\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (const wchar_t* file : {L"a.log", L"data.logbackup", L"page.htm", L"page.html", L"Report Final.txt",
                                L"readme", L"x.LOG"})
        ASSERT_TRUE(WriteFileBytes(folder + file, "x"));
    const struct {
        const wchar_t* pattern;
        std::vector<std::wstring> found;
    } cases[] = {
        {L"*.log", {L"a.log", L"x.LOG"}},
        {L"*.htm", {L"page.htm"}},
        {L"REPORT*", {L"Report Final.txt"}},
        {L"*.*", {L"a.log", L"data.logbackup", L"page.htm", L"page.html", L"readme", L"Report Final.txt", L"x.LOG"}},
        {L"page.ht?", {L"page.htm"}},
        {L"readme.*", {L"readme"}},
        {L"*", {L"a.log", L"data.logbackup", L"page.htm", L"page.html", L"readme", L"Report Final.txt", L"x.LOG"}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        FindFilePattern(folder + c.pattern, recorder);
        for (auto& path : recorder.found) path = path.substr(folder.size());
        auto sorted = [](std::vector<std::wstring> v) {
            std::sort(v.begin(), v.end(), [](const std::wstring& a, const std::wstring& b) {
                return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
            });
            return v;
        };
        EXPECT_EQ(sorted(recorder.found), sorted(c.found)) << c.pattern;
    }
}

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kBase);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kBase, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, base.put(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        base.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, kBase);
    }
    void Create(const std::wstring& sub) {
        UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExW(base.get(), sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
    }
    void SetValue(const std::wstring& sub, const std::wstring& name, const std::string& data) {
        ASSERT_EQ(RegSetKeyValueW(base.get(), sub.empty() ? nullptr : sub.c_str(), name.c_str(), REG_SZ, data.data(),
                                  static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    bool ValueExists(const std::wstring& sub, const std::wstring& name) {
        return RegGetValueW(base.get(), sub.empty() ? nullptr : sub.c_str(), name.c_str(), RRF_RT_ANY, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
    }
    static constexpr const wchar_t* kBase = L"Software\\VelspritTests\\Shred";
    UniqueHKey base;
    CShredderRandom random{5};
};

TEST_F(RegistryTest, WalkReportsDeeperKeysFirstAndValuesLast) {
    Create(L"Item\\A\\B");
    SetValue(L"Item", L"v", "1");
    Recorder recorder;
    const std::wstring item = std::wstring(kBase) + L"\\Item";
    ASSERT_TRUE(RegistryKeyWalkable(HKEY_CURRENT_USER, item));
    WalkRegistryKey(HKEY_CURRENT_USER, item, recorder);
    EXPECT_EQ(recorder.found, (std::vector<std::wstring>{L"key " + item + L"\\A\\B", L"key " + item + L"\\A",
                                                         L"value " + item + L"\\v"}));
    EXPECT_FALSE(RegistryKeyWalkable(HKEY_CURRENT_USER, item + L"\\missing"));
    EXPECT_FALSE(RegistryKeyWalkable(nullptr, item));
}

TEST_F(RegistryTest, RemovesValuesAndLeafKeys) {
    Create(L"K\\Child");
    SetValue(L"K", L"twelve", std::string(12, 'd'));
    SetValue(L"K", L"empty", "");
    const std::wstring key = std::wstring(kBase) + L"\\K";
    EXPECT_TRUE(RemoveRegistryValue(HKEY_CURRENT_USER, key, L"twelve", random));
    EXPECT_TRUE(RemoveRegistryValue(HKEY_CURRENT_USER, key, L"empty", random));
    EXPECT_FALSE(ValueExists(L"K", L"twelve"));
    EXPECT_FALSE(ValueExists(L"K", L"empty"));
    EXPECT_TRUE(RemoveRegistryValue(HKEY_CURRENT_USER, key, L"never", random));
    EXPECT_TRUE(RemoveRegistryValue(HKEY_CURRENT_USER, key + L"\\nokey", L"never", random));

    EXPECT_FALSE(RemoveRegistryKey(HKEY_CURRENT_USER, key)) << "a key with subkeys stays";
    EXPECT_TRUE(RemoveRegistryKey(HKEY_CURRENT_USER, key + L"\\Child"));
    EXPECT_TRUE(RemoveRegistryKey(HKEY_CURRENT_USER, key));
    EXPECT_TRUE(RemoveRegistryKey(HKEY_CURRENT_USER, key));
}

// A subkey that is a registry link leads to another key, which may be
// anywhere in the hive: the walk neither enters nor reports it, so a clean
// never reaches the link's target.
TEST_F(RegistryTest, WalkNeverFollowsARegistryLink) {
    Create(L"Target\\Deep");
    SetValue(L"Target", L"precious", "1");
    Create(L"Walked");
    SetValue(L"Walked", L"own", "1");
    UniqueHandle token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()));
    BYTE user[256];
    DWORD size = sizeof(user);
    ASSERT_TRUE(GetTokenInformation(token.get(), TokenUser, user, size, &size));
    wchar_t* sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid));
    const std::wstring target = L"\\Registry\\User\\" + std::wstring(sid) + L"\\" + kBase + L"\\Target";
    LocalFree(sid);
    UniqueHKey link;
    if (RegCreateKeyExW(base.get(), L"Walked\\Link", 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, link.put(), nullptr) != ERROR_SUCCESS)
        GTEST_SKIP() << "this platform makes no registry links";
    ASSERT_EQ(RegSetValueExW(link.get(), L"SymbolicLinkValue", 0, REG_LINK,
                             reinterpret_cast<const BYTE*>(target.data()),
                             static_cast<DWORD>(target.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    link.reset();
    ASSERT_TRUE(ValueExists(L"Walked\\Link", L"precious")) << "the link leads to Target";

    Recorder recorder;
    const std::wstring walked = std::wstring(kBase) + L"\\Walked";
    WalkRegistryKey(HKEY_CURRENT_USER, walked, recorder);
    EXPECT_EQ(recorder.found, (std::vector<std::wstring>{L"value " + walked + L"\\own"}));

    // A key found by an earlier walk that has become a link since is not
    // removed: deleting it would delete the key it leads to.
    Create(L"Target2");
    UniqueHKey link2;
    ASSERT_EQ(RegCreateKeyExW(base.get(), L"Walked\\Link2", 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, link2.put(), nullptr),
              ERROR_SUCCESS);
    const std::wstring target2 = target + L"2";
    ASSERT_EQ(RegSetValueExW(link2.get(), L"SymbolicLinkValue", 0, REG_LINK,
                             reinterpret_cast<const BYTE*>(target2.data()),
                             static_cast<DWORD>(target2.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    link2.reset();
    EXPECT_FALSE(RemoveRegistryKey(HKEY_CURRENT_USER, walked + L"\\Link2"));
    // The same for what lies below such a key.
    const struct {
        std::wstring path;
        bool link;
    } ways[] = {
        {walked + L"\\Link2", true},       {walked + L"\\Link2\\Deeper", true}, {walked, false},
        {walked + L"\\Plain", false},      {std::wstring(kBase) + L"\\Target2", false},
    };
    for (const auto& way : ways)
        EXPECT_EQ(RegistryLinkOnTheWay(HKEY_CURRENT_USER, walked, way.path), way.link) << way.path;
    UniqueHKey survivor;
    EXPECT_EQ(RegOpenKeyExW(base.get(), L"Target2", 0, KEY_READ, survivor.put()), ERROR_SUCCESS);

    // Remove the link itself, not what it leads to.
    UniqueHKey opened;
    ASSERT_EQ(RegOpenKeyExW(base.get(), L"Walked\\Link", REG_OPTION_OPEN_LINK, DELETE, opened.put()), ERROR_SUCCESS);
    using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);
    auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "NtDeleteKey")));
    ASSERT_NE(deleteKey, nullptr);
    EXPECT_EQ(deleteKey(opened.get()), 0);
    opened.reset();
    ASSERT_EQ(RegOpenKeyExW(base.get(), L"Walked\\Link2", REG_OPTION_OPEN_LINK, DELETE, opened.put()), ERROR_SUCCESS);
    EXPECT_EQ(deleteKey(opened.get()), 0);
}

// Names with a NUL inside can be made through the native interface but not
// named through the usual one: cut at the NUL they would name another value
// (here "keep", which the user may have kept). The walk leaves them out.
TEST_F(RegistryTest, WalkLeavesOutNamesWithANulInside) {
    SetValue(L"", L"keep", "1");
    struct UnicodeText {
        USHORT length, maximum;
        PWSTR buffer;
    };
    using NtSetValueKeyFn = LONG(WINAPI*)(HANDLE, UnicodeText*, ULONG, ULONG, const void*, ULONG);
    auto setValue = reinterpret_cast<NtSetValueKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "NtSetValueKey")));
    ASSERT_NE(setValue, nullptr);
    wchar_t hidden[] = L"keep\0hidden";
    UnicodeText name = {sizeof(hidden) - sizeof(wchar_t), sizeof(hidden), hidden};
    const DWORD data = 1;
    ASSERT_EQ(setValue(base.get(), &name, 0, REG_DWORD, &data, sizeof(data)), 0);

    Recorder recorder;
    WalkRegistryKey(HKEY_CURRENT_USER, kBase, recorder);
    EXPECT_EQ(recorder.found, (std::vector<std::wstring>{L"value " + std::wstring(kBase) + L"\\keep"}));
}

TEST(IniValue, ReadAndClearLeaveTheKeyLine) {
    TempDir dir;
    const std::wstring ini = dir / L"app.ini";
    ASSERT_TRUE(WriteFileBytes(ini, "[Recent]\r\nFile1=C:\\a.txt\r\nEmpty=\r\nKeep=1\r\n"));
    EXPECT_EQ(ReadIniValue(ini, L"[Recent]File1"), L"C:\\a.txt");
    EXPECT_EQ(ReadIniValue(ini, L"[Recent]Empty"), L"");
    EXPECT_EQ(ReadIniValue(ini, L"[Recent]"), L"") << "an empty key reads nothing, not the key list";
    EXPECT_EQ(ReadIniValue(ini, L"Recent"), L"");
    EXPECT_TRUE(ClearIniValue(ini, L"[Recent]File1"));
    EXPECT_FALSE(ClearIniValue(ini, L"[Recent File1"));
    std::string text;
    ASSERT_TRUE(ReadFileBytes(ini, text));
    EXPECT_NE(text.find("File1=\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Keep=1"), std::string::npos) << text;
}

// The profile functions read a file named without a full path from the
// Windows folder: an INI location that is not absolute (a variable that
// stayed undefined, a relative registry value) must find and clear nothing
// there.
TEST(IniValue, RelativeLocationTouchesNothingInTheWindowsFolder) {
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring name = L"vstest-relative.ini";
    const std::wstring there = std::wstring(windows) + L"\\" + name;
    const std::string contents = "[Recent]\r\nFile1=C:\\a.txt\r\n";
    ASSERT_TRUE(WriteFileBytes(there, contents));
    for (const std::wstring& location : {name, L"sub\\..\\" + name}) {
        EXPECT_EQ(ReadIniValue(location, L"[Recent]File1"), L"") << location;
        EXPECT_FALSE(ClearIniValue(location, L"[Recent]File1")) << location;
    }
    std::string text;
    EXPECT_TRUE(ReadFileBytes(there, text));
    DeleteFileW(there.c_str());
    EXPECT_EQ(text, contents);
}

}  // namespace

namespace {

// Replaces the key's access list with one that allows nothing; returns the
// old one (self-relative) for comparison.
std::vector<BYTE> LockKey(HKEY root, const std::wstring& path) {
    UniqueHKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, READ_CONTROL | WRITE_DAC, key.put()) != ERROR_SUCCESS) return {};
    DWORD size = 0;
    RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> saved(size);
    RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, saved.data(), &size);
    ACL empty;
    InitializeAcl(&empty, sizeof(empty), ACL_REVISION);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE);
    RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor);
    return saved;
}

TEST_F(RegistryTest, DeniedKeyIsTakenOverForTheWalkAndPutBack) {
    Create(L"Locked\\Inner");
    SetValue(L"Locked", L"v", "1");
    const std::wstring locked = std::wstring(kBase) + L"\\Locked";
    ASSERT_FALSE(LockKey(HKEY_CURRENT_USER, locked).empty());
    UniqueHKey probe;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, locked.c_str(), 0, KEY_QUERY_VALUE, probe.put()) != ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "this platform does not enforce registry access lists";

    Recorder recorder;
    ASSERT_TRUE(RegistryKeyWalkable(HKEY_CURRENT_USER, locked));
    WalkRegistryKey(HKEY_CURRENT_USER, locked, recorder);
    EXPECT_EQ(recorder.found, (std::vector<std::wstring>{L"key " + locked + L"\\Inner", L"value " + locked + L"\\v"}));
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, locked.c_str(), 0, KEY_QUERY_VALUE, probe.put()), ERROR_ACCESS_DENIED)
        << "the access list is back";

    EXPECT_TRUE(RemoveRegistryValue(HKEY_CURRENT_USER, locked, L"v", random));
    EXPECT_TRUE(RemoveRegistryKey(HKEY_CURRENT_USER, locked + L"\\Inner"));
    EXPECT_TRUE(RemoveRegistryKey(HKEY_CURRENT_USER, locked));
}

}  // namespace
