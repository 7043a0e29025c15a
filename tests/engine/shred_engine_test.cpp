// The engine's scan, clean and shred jobs against real files, registry keys
// and INI files: a scan changes nothing, a clean removes exactly the selected
// found traces, and the shredder and the shred-after-reboot step report as
// the windows expect.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <map>

#include "EngineTestSupport.h"
#include "ShredPendingRenames.h"
#include "base/UniqueResource.h"
#include "engine/TraceEngine.h"
#include "support/TempDir.h"
#include "support/UnixLink.h"

using enginetest::EngineFiles;
using enginetest::RecorderWindow;
using enginetest::Recorded;
using enginetest::Utf8;
using namespace testsupport;

namespace {

const wchar_t kKey[] = L"Software\\VelspritTests\\Jobs";

// Everything below a folder (relative path -> contents; folders end in "\").
void Snapshot(const std::wstring& folder, const std::wstring& relative, std::map<std::wstring, std::string>& out) {
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((folder + relative + L"*").c_str(), &data));
    if (!find) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[relative + name + L"\\"] = "";
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) Snapshot(folder, relative + name + L"\\", out);
        } else {
            ReadFileBytes(folder + relative + name, out[relative + name]);
        }
    } while (FindNextFileW(find.get(), &data));
}

// Every key and value below a key, with the values' data.
void RegistrySnapshot(HKEY root, const std::wstring& path, std::map<std::wstring, std::string>& out) {
    UniqueHKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    out[path + L"\\"] = "";
    wchar_t name[300];
    for (DWORD i = 0;; ++i) {
        DWORD length = 300;
        if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        RegistrySnapshot(root, path + L"\\" + name, out);
    }
    for (DWORD i = 0;; ++i) {
        DWORD length = 300;
        BYTE data[512];
        DWORD size = sizeof(data);
        if (RegEnumValueW(key.get(), i, name, &length, nullptr, nullptr, data, &size) != ERROR_SUCCESS) break;
        out[path + L"\\" + name] = std::string(reinterpret_cast<char*>(data), size);
    }
}

class EngineJobsTest : public testing::Test {
protected:
    void SetUp() override {
        root = dir.path() + L"\\";
        for (const wchar_t* folder : {L"Cache", L"Cache\\sub", L"Documents", L"Logs", L"Skipped", L"Disabled"})
            ASSERT_TRUE(CreateDirectoryW((root + folder).c_str(), nullptr));
        for (const wchar_t* file : {L"Cache\\a.tmp", L"Cache\\keep.me", L"Cache\\sub\\b.tmp", L"Documents\\thesis.doc",
                                    L"Logs\\x.log", L"Logs\\y.txt", L"Logs\\deselected.log", L"Skipped\\s.dat",
                                    L"Disabled\\d.dat"})
            ASSERT_TRUE(WriteFileBytes(root + file, Utf8(file)));
        ASSERT_TRUE(WriteFileBytes(root + L"app.ini", "[Recent]\r\nFile1=C:\\a.txt\r\nEmpty=\r\nOther=1\r\n"));
        // Hidden, system and read-only entries are traces like any other.
        for (const auto& marked : std::vector<std::pair<const wchar_t*, DWORD>>{
                 {L"Cache\\a.tmp", FILE_ATTRIBUTE_HIDDEN},
                 {L"Cache\\sub\\b.tmp", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
                 {L"Cache\\sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
                 {L"Logs\\x.log", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
                 {L"Skipped\\s.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                 {L"Documents\\thesis.doc", FILE_ATTRIBUTE_READONLY}})
            ASSERT_NO_FATAL_FAILURE(SetAttributes(root + marked.first, marked.second));
        ASSERT_TRUE(MakeUnixSymlink(root + L"Documents", root + L"Cache\\sub\\docs-link"));

        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        SetRegistry(L"Session\\Tab1", L"url", "http://example.org/");
        SetRegistry(L"", L"Typed", "twelve bytes");
        SetRegistry(L"", L"Unrelated", "stays");
    }
    void TearDown() override {
        RemoveUnixSymlink(root + L"Cache\\sub\\docs-link");
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }
    static void SetAttributes(const std::wstring& path, DWORD attributes) {
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << path;
        ASSERT_EQ(GetFileAttributesW(path.c_str()) & attributes, attributes) << path;
    }
    static void SetRegistry(const std::wstring& sub, const std::wstring& name, const std::string& data) {
        const std::wstring path = std::wstring(kKey) + (sub.empty() ? L"" : L"\\" + sub);
        UniqueHKey key;
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
        RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
    }

    std::string Definitions() const {
        const std::string r = Utf8(root);
        const std::string k = "HKCU\\" + Utf8(kKey);
        auto folder = [](const std::string& location) {
            return "<Item Type=\"Folder\" Location=\"" + location + "\" Action=\"All\"/>";
        };
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tessor_def version=\"1\" date=\"d\">"
               "<Category Name=\"Tests\"><Application Name=\"Files\">"
               "<Entity Name=\"Cache\" Whitelist=\"1\">" + folder(r + "Cache\\") + "</Entity>"
               "<Entity Name=\"Logs\">" + folder(r + "Logs\\*.log") + "</Entity>"
               "<Entity Name=\"Skipped\">" + folder(r + "Skipped\\") + "</Entity>"
               "<Entity Name=\"Disabled\" Default=\"0\">" + folder(r + "Disabled\\") + "</Entity>"
               "<Entity Name=\"Nothing\">" + folder(r + "Missing\\") + "</Entity>"
               "<Entity Name=\"Profile\">" + folder("%userprofile%\\") + "</Entity>"
               "</Application><Application Name=\"Registry and INI\">"
               "<Entity Name=\"Session\"><Item Type=\"RegKey\" Location=\"" + k + "\\Session\" Action=\"All\"/></Entity>"
               "<Entity Name=\"Typed\"><Item Type=\"RegValue\" Location=\"" + k + "\" ValueName=\"Typed\" Action=\"Delete\"/></Entity>"
               "<Entity Name=\"Recent\"><Item Type=\"IniValue\" Location=\"" + r + "app.ini\" ValueName=\"[Recent]File1\" Action=\"Delete\"/>"
               "<Item Type=\"IniValue\" Location=\"" + r + "app.ini\" ValueName=\"[Recent]Empty\" Action=\"Delete\"/></Entity>"
               "</Application></Category>"
               "<Category Name=\"Quiet\"><Application Name=\"Nothing here\"><Entity Name=\"None\">" +
               folder(r + "Missing\\") + "</Entity></Application></Category></tessor_def>";
    }

    void Load() {
        ASSERT_TRUE(files.WriteDatabase(Definitions()));
        ASSERT_TRUE(engine.LoadCatalogue(window.hwnd()));
        ASSERT_TRUE(window.WaitFor(WM_TRACE_LOAD_DONE));
        ASSERT_EQ(window.Last(WM_TRACE_LOAD_DONE)->lParam, 1);
    }
    void Run(bool started, UINT final) {
        ASSERT_TRUE(started);
        ASSERT_TRUE(window.WaitFor(final));
        while (engine.IsWorkerRunning()) window.Pump(5);
    }
    void Scan() {
        window.Clear();
        Run(engine.StartScan(window.hwnd()), WM_TRACE_SCAN_DONE);
    }
    void Clean(int passes = 1) {
        window.Clear();
        Run(engine.StartClean(window.hwnd(), passes), WM_TRACE_CLEAN_DONE);
    }
    // The record of the found trace whose name is `name`.
    const Recorded* Trace(const std::wstring& name) const {
        for (const Recorded& r : window.messages())
            if (r.message == WM_TRACE_ADD_NODE && r.level == 4 && r.name == name) return &r;
        return nullptr;
    }
    const Recorded* Node(int level, const std::wstring& name) const {
        for (const Recorded& r : window.messages())
            if (r.message == WM_TRACE_ADD_NODE && r.level == level && r.name == name) return &r;
        return nullptr;
    }
    std::map<std::wstring, std::string> Machine() const {
        std::map<std::wstring, std::string> state;
        Snapshot(root, L"", state);
        RegistrySnapshot(HKEY_CURRENT_USER, kKey, state);
        return state;
    }

    TempDir dir;
    std::wstring root;
    EngineFiles files;
    CTraceEngine engine{files.company(), files.app()};
    RecorderWindow window;
};

TEST_F(EngineJobsTest, ScanReportsInOrderAndChangesNothing) {
    Load();
    const auto before = Machine();
    Scan();
    EXPECT_EQ(Machine(), before);

    const auto& messages = window.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().message, WM_TRACE_ADD_NODE);
    EXPECT_EQ(messages.front().level, 1);
    EXPECT_EQ(messages.back().message, WM_TRACE_SCAN_DONE);
    EXPECT_EQ(messages.back().lParam, 0);
    const Recorded* progress = window.Last(WM_TRACE_SCAN_PROGRESS);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->lParam, 100);
    EXPECT_EQ(Node(3, L"Disabled"), nullptr);

    // Contents before their folder; the folder item's own folder never; the
    // link as a folder of its own, with nothing of its target.
    auto index = [&](const std::wstring& name) {
        const Recorded* r = Trace(name);
        return r ? r - messages.data() : -1;
    };
    EXPECT_LT(index(L"b.tmp"), index(L"sub\\"));
    EXPECT_GE(index(L"docs-link\\"), 0);
    EXPECT_EQ(index(L"thesis.doc"), -1);
    EXPECT_EQ(index(L"Cache\\"), -1);
    EXPECT_EQ(index(L"y.txt"), -1);
    EXPECT_EQ(index(L"[Recent]Empty"), -1) << "an empty INI value is no trace";
    EXPECT_GE(index(L"[Recent]File1"), 0);
    EXPECT_LT(index(L"url"), index(L"Tab1"));

    const Recorded* aTmp = Trace(L"a.tmp");
    ASSERT_NE(aTmp, nullptr);
    EXPECT_EQ(aTmp->selected, 1);
    EXPECT_EQ(engine.GetTracesFound(), 12u);
    EXPECT_EQ(engine.GetTracesWhitelisted(), 0u);  // nothing whitelisted yet

    // Empty entities, applications and categories are withdrawn, deepest first.
    std::vector<void*> withdrawn;
    for (const Recorded& r : messages)
        if (r.message == WM_TRACE_WITHDRAW_NODE) withdrawn.push_back(reinterpret_cast<void*>(r.wParam));
    std::vector<void*> expected;
    for (const auto& [level, name] : std::vector<std::pair<int, const wchar_t*>>{
             {3, L"Nothing"}, {3, L"Profile"}, {3, L"None"}, {2, L"Nothing here"}, {1, L"Quiet"}}) {
        const Recorded* node = Node(level, name);
        ASSERT_NE(node, nullptr) << name;
        expected.push_back(node->node);
    }
    EXPECT_EQ(withdrawn, expected);
}

TEST_F(EngineJobsTest, CleanRemovesExactlyTheSelectedTraces) {
    Load();
    Scan();
    // The user keeps one cache file (whitelisted), one log and a whole entity.
    const Recorded* keep = Trace(L"keep.me");
    const Recorded* deselected = Trace(L"deselected.log");
    const Recorded* skippedNode = Node(3, L"Skipped");
    const Recorded* categoryNode = Node(1, L"Tests");
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(deselected, nullptr);
    ASSERT_NE(skippedNode, nullptr);
    ASSERT_NE(categoryNode, nullptr);
    ASSERT_TRUE(engine.SetSelection(keep->node, 0, false));
    ASSERT_TRUE(engine.SetSelection(deselected->node, 0, false));
    ASSERT_TRUE(engine.SetSelection(skippedNode->node, 0, false));
    EXPECT_EQ(engine.GetWhitelist(), std::vector<std::wstring>{L"keep.me"});
    void* category = categoryNode->node;
    void* skippedEntity = skippedNode->node;
    const auto before = Machine();
    Clean();

    auto after = Machine();
    const std::vector<std::wstring> removed = {L"Cache\\a.tmp", L"Cache\\sub\\b.tmp", L"Logs\\x.log",
                                               std::wstring(kKey) + L"\\Session\\Tab1\\",
                                               std::wstring(kKey) + L"\\Session\\Tab1\\url",
                                               std::wstring(kKey) + L"\\Typed"};
    auto expected = before;
    for (const auto& path : removed) {
        EXPECT_EQ(after.count(path), 0u) << path;
        expected.erase(path);
    }
    // The link goes as a link where the platform allows it; Wine does not,
    // and then the folder holding it stays too.
    const bool linkStays = after.count(L"Cache\\sub\\docs-link\\") != 0;
    if (!linkStays) {
        expected.erase(L"Cache\\sub\\docs-link\\");
        expected.erase(L"Cache\\sub\\");
    }
    expected[L"app.ini"] = "[Recent]\r\nFile1=\r\nEmpty=\r\nOther=1\r\n";
    EXPECT_EQ(after, expected);
    EXPECT_EQ(after[L"Documents\\thesis.doc"], "Documents\\thesis.doc");

    const uint32_t failed = linkStays ? 2 : 0;  // the link, and its folder which is not empty
    EXPECT_EQ(engine.GetTracesFailed(), failed);
    EXPECT_EQ(engine.GetTracesCleaned(), 9u - failed);
    EXPECT_EQ(engine.GetCategoryCleanedCount(category), static_cast<int32_t>(9u - failed));
    EXPECT_EQ(engine.GetCategoryCleanedCount(&after), -1);

    // Skipped traces and nodes are reported with 0x503.
    std::vector<void*> skipped;
    for (const Recorded& r : window.messages())
        if (r.message == WM_TRACE_WITHDRAW_NODE) skipped.push_back(reinterpret_cast<void*>(r.wParam));
    EXPECT_EQ(window.messages().back().message, WM_TRACE_CLEAN_DONE);
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), skippedEntity), 1);
    // Two traces, the skipped, disabled and two withdrawn entities, and the
    // withdrawn category.
    EXPECT_EQ(skipped.size(), 7u);

    // The whitelisted name stays unselected in the next scan.
    Scan();
    keep = Trace(L"keep.me");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->selected, 0);
    EXPECT_EQ(engine.GetTracesWhitelisted(), 1u);
}

TEST_F(EngineJobsTest, ScanOnlyCleanReportsEverythingAndChangesNothing) {
    Load();
    Scan();
    std::vector<WPARAM> traces;
    for (const Recorded& r : window.Nodes())
        if (r.level == 4) traces.push_back(reinterpret_cast<WPARAM>(r.node));
    ASSERT_EQ(traces.size(), 12u);
    const auto before = Machine();
    engine.SetScanOnly(true);
    Clean();
    EXPECT_EQ(Machine(), before);
    std::vector<WPARAM> reported;
    for (const Recorded& r : window.messages())
        if (r.message == WM_TRACE_CLEAN_PROGRESS && std::count(traces.begin(), traces.end(), r.wParam))
            reported.push_back(r.wParam);
    EXPECT_EQ(reported, traces) << "every trace reported as removed, in scan order";
    EXPECT_EQ(engine.GetTracesCleaned(), 12u);
    EXPECT_EQ(engine.GetTracesFailed(), 0u);
}

// Between scan and clean a found file may be replaced by a folder of the
// same name. The clean removes what the scan found, a file, and nothing
// else: the folder and what it holds stay, and nothing is scheduled.
TEST_F(EngineJobsTest, FileThatBecameAFolderAfterTheScanIsLeftAlone) {
    shredtest::PendingRenames pending;
    Load();
    Scan();
    ASSERT_TRUE(DeleteFileW((root + L"Cache\\a.tmp").c_str()));
    ASSERT_TRUE(CreateDirectoryW((root + L"Cache\\a.tmp").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(root + L"Cache\\a.tmp\\new.doc", "new"));
    Clean();
    std::string back;
    EXPECT_TRUE(ReadFileBytes(root + L"Cache\\a.tmp\\new.doc", back));
    EXPECT_EQ(back, "new");
    EXPECT_TRUE(pending.List().empty());
    EXPECT_FALSE(PathExists(root + L"Cache\\sub\\b.tmp")) << "the rest is cleaned";
}

// Between scan and clean a folder below the item's folder may be replaced
// by a link to somewhere else that holds the same names. The clean never
// removes anything through such a link.
TEST_F(EngineJobsTest, FolderReplacedByALinkAfterTheScanIsNotCleanedThrough) {
    Load();
    Scan();
    const std::wstring elsewhere = root + L"Elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(elsewhere + L"\\b.tmp", "precious"));
    ASSERT_TRUE(MoveFileW((root + L"Cache\\sub").c_str(), (root + L"Moved").c_str()));
    ASSERT_TRUE(MakeUnixSymlink(elsewhere, root + L"Cache\\sub"));
    Clean();
    RemoveUnixSymlink(root + L"Cache\\sub");
    std::string back;
    EXPECT_TRUE(ReadFileBytes(elsewhere + L"\\b.tmp", back));
    EXPECT_EQ(back, "precious");
    EXPECT_FALSE(PathExists(root + L"Cache\\a.tmp")) << "the rest is cleaned";
}

TEST_F(EngineJobsTest, LockedFileWaitsForTheRestartAndTheNextLoadShredsIt) {
    shredtest::PendingRenames pending;
    Load();
    Scan();
    UniqueFile lock(CreateFileW((root + L"Logs\\x.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    Clean();
    EXPECT_GE(engine.GetTracesFailed(), 1u);
    const std::wstring rebootFolder = engine.GetDeleteOnRebootFolder();
    const auto renames = pending.List();
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].first, root + L"Logs\\x.log");
    EXPECT_EQ(renames[0].second.substr(0, rebootFolder.size() + 6), rebootFolder + L"x.log_");
    lock.reset();

    // What the restart would do, then the next load.
    ASSERT_TRUE(MoveFileW(renames[0].first.c_str(), renames[0].second.c_str()));
    pending.Clear();
    window.Clear();
    Load();
    EXPECT_FALSE(PathExists(renames[0].second));
    EXPECT_FALSE(PathExists(rebootFolder));
    std::vector<UINT> order;
    for (const Recorded& r : window.messages()) order.push_back(r.message);
    const std::vector<UINT> expected = {WM_TRACE_REBOOT_SHRED_START, WM_TRACE_ADD_NODE, WM_TRACE_ADD_NODE,
                                        WM_TRACE_CLEAN_PROGRESS, WM_TRACE_REBOOT_SHRED_END, WM_TRACE_LOAD_DONE};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(window.Nodes().at(0).name, L"Shred After Reboot");
    EXPECT_EQ(window.Nodes().at(0).secondFlag, 1);
}

// The load shreds what lies in the delete-on-reboot folder. When that folder
// is a link (a junction planted in the profile), what it leads to is not
// the program's: it is never walked, only the link goes where it can.
TEST_F(EngineJobsTest, RebootFolderThatIsALinkIsNeverShredThrough) {
    std::wstring rebootFolder = engine.GetDeleteOnRebootFolder();
    ASSERT_FALSE(rebootFolder.empty());
    rebootFolder.pop_back();  // the link's own path, without the backslash
    const std::wstring parent = rebootFolder.substr(0, rebootFolder.rfind(L'\\'));
    SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr);
    ASSERT_TRUE(MakeUnixSymlink(root + L"Documents", rebootFolder));
    Load();
    RemoveUnixSymlink(rebootFolder);
    std::string back;
    EXPECT_TRUE(ReadFileBytes(root + L"Documents\\thesis.doc", back));
    EXPECT_EQ(back, "Documents\\thesis.doc");
    EXPECT_EQ(window.Nodes().size(), 0u) << "nothing reported as found in the folder";
}

TEST_F(EngineJobsTest, ShredReportsEachPath) {
    const std::vector<std::wstring> paths = {root + L"Logs\\x.log", root + L"missing.txt", root + L"Skipped\\s.dat",
                                             root + L"Skipped\\"};
    for (const auto& path : paths) engine.AddShredPath(path);
    Run(engine.StartShred(window.hwnd(), 3), WM_TRACE_SHRED_DONE);
    std::vector<std::pair<std::wstring, LPARAM>> progress;
    for (const Recorded& r : window.messages())
        if (r.message == WM_TRACE_SHRED_PROGRESS)
            progress.emplace_back(r.wParam ? reinterpret_cast<const wchar_t*>(r.wParam) : L"", r.lParam);
    // The path pointers are valid during the call only: compare percentages
    // and counts, and the machine.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress.back().second, 100);
    EXPECT_EQ(progress.front().second, 25);
    EXPECT_EQ(window.messages().front().message, WM_TRACE_SHRED_START);
    EXPECT_EQ(window.messages().back().message, WM_TRACE_SHRED_DONE);
    EXPECT_EQ(engine.GetTracesCleaned(), 4u);
    for (const auto& path : paths) EXPECT_FALSE(PathExists(path)) << path;

    // With the scan-only flag each path takes half a second and nothing changes.
    engine.SetScanOnly(true);
    window.Clear();
    const auto before = Machine();
    for (const wchar_t* name : {L"Cache\\a.tmp", L"Cache\\keep.me", L"Logs\\y.txt"}) engine.AddShredPath(root + name);
    const DWORD start = GetTickCount();
    Run(engine.StartShred(window.hwnd(), 1), WM_TRACE_SHRED_DONE);
    EXPECT_GE(GetTickCount() - start, 1400u);
    EXPECT_EQ(Machine(), before);
    EXPECT_EQ(window.Count(WM_TRACE_SHRED_PROGRESS), 3u);
}

TEST_F(EngineJobsTest, DescribeNodeTexts) {
    Load();
    Scan();
    const Recorded* aTmp = Trace(L"a.tmp");
    const Recorded* url = Trace(L"url");
    const Recorded* recent = Trace(L"[Recent]File1");
    const Recorded* files = Node(2, L"Files");
    ASSERT_NE(aTmp, nullptr);
    ASSERT_NE(url, nullptr);
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(files, nullptr);
    wchar_t text[300];
    EXPECT_EQ(engine.DescribeNode(aTmp->node, text, 300), 2);
    EXPECT_EQ(std::wstring(text), root + L"Cache\\a.tmp");
    EXPECT_EQ(engine.DescribeNode(url->node, text, 300), 1);
    EXPECT_EQ(std::wstring(text), L"HKEY_CURRENT_USER\\" + std::wstring(kKey) + L"\\Session\\Tab1\\url = " +
                                      std::to_wstring(*reinterpret_cast<const DWORD*>("http")));
    engine.DescribeNode(recent->node, text, 300);
    EXPECT_EQ(std::wstring(text), L"File1 = 'C:\\a.txt'");
    engine.DescribeNode(recent->node, text, 6);
    EXPECT_EQ(std::wstring(text), L"File1");
    engine.DescribeNode(files->node, text, 300);
    EXPECT_EQ(std::wstring(text), L"Files");
    engine.DescribeNode(text, text, 300);
    EXPECT_EQ(std::wstring(text), L"<item not found>");
}

}  // namespace

// How many of the trash's info files (one per item in the bin) name a
// location below `folder`. XDG_DATA_HOME is a Unix path; Wine's drive Z: is
// the Unix root.
size_t TrashRecordsFor(const std::wstring& folder) {
    char xdg[MAX_PATH] = "";
    GetEnvironmentVariableA("XDG_DATA_HOME", xdg, MAX_PATH);
    std::wstring info = L"Z:" + std::wstring(xdg, xdg + strlen(xdg)) + L"/Trash/info/";
    std::replace(info.begin(), info.end(), L'/', L'\\');
    const std::string wanted = Utf8(folder.substr(folder.rfind(L'\\') + 1));
    size_t count = 0;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW((info + L"*.trashinfo").c_str(), &data));
    if (find) {
        do {
            std::string text;
            if (ReadFileBytes(info + data.cFileName, text) && text.find(wanted) != std::string::npos) ++count;
        } while (FindNextFileW(find.get(), &data));
    }
    return count;
}

// The bin under Wine is the desktop's trash; CTest points XDG_DATA_HOME at a
// folder of the build so the user's own trash is never touched.
TEST(RecycleBinJobs, ItemsInTheBinAreFoundAndCleaned) {
    char xdg[MAX_PATH];
    if (!GetEnvironmentVariableA("XDG_DATA_HOME", xdg, MAX_PATH)) GTEST_SKIP() << "needs XDG_DATA_HOME (set by CTest)";
    TempDir dir;
    const std::wstring file = dir / L"binned.txt";
    const std::wstring folder = dir / L"binned-folder";
    ASSERT_TRUE(WriteFileBytes(file, "in the bin"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\inner.txt", "inner"));
    const std::wstring from = file + L'\0' + folder + L'\0';
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    ASSERT_EQ(SHFileOperationW(&operation), 0);
    ASSERT_FALSE(PathExists(file));
    ASSERT_EQ(TrashRecordsFor(dir.path()), 2u);

    EngineFiles files;
    CTraceEngine engine(files.company(), files.app());
    RecorderWindow window;
    ASSERT_TRUE(files.WriteDatabase(
        "<tessor_def><Category Name=\"W\"><Application Name=\"Bin\"><Entity Name=\"Deleted files\">"
        "<Item Type=\"Folder\" Location=\"%recyclebin%\\\" Action=\"All\"/></Entity></Application></Category>"
        "</tessor_def>"));
    ASSERT_TRUE(engine.LoadCatalogue(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_LOAD_DONE));
    ASSERT_TRUE(engine.StartScan(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_SCAN_DONE));
    while (engine.IsWorkerRunning()) window.Pump(5);
    std::vector<std::wstring> names;
    for (const Recorded& r : window.Nodes())
        if (r.level == 4) names.push_back(r.name);
    // The bin has no defined order, and the trash may store an item under
    // its name with a suffix; a folder's contents come before the folder.
    auto position = [&](const std::wstring& prefix) {
        return std::find_if(names.begin(), names.end(), [&](const std::wstring& n) { return n.rfind(prefix, 0) == 0; }) -
               names.begin();
    };
    ASSERT_EQ(names.size(), 3u);
    EXPECT_LT(position(L"binned.txt"), 3);
    EXPECT_LT(position(L"inner.txt"), position(L"binned-folder"));
    EXPECT_LT(position(L"binned-folder"), 3);

    window.Clear();
    ASSERT_TRUE(engine.StartClean(window.hwnd(), 1));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_CLEAN_DONE));
    while (engine.IsWorkerRunning()) window.Pump(5);
    EXPECT_EQ(engine.GetTracesCleaned(), 3u);
    EXPECT_EQ(engine.GetTracesFailed(), 0u);

    // The bin forgets the items too: a new scan finds nothing of them.
    window.Clear();
    ASSERT_TRUE(engine.StartScan(window.hwnd()));
    ASSERT_TRUE(window.WaitFor(WM_TRACE_SCAN_DONE));
    while (engine.IsWorkerRunning()) window.Pump(5);
    EXPECT_EQ(engine.GetTracesFound(), 0u);
    EXPECT_EQ(TrashRecordsFor(dir.path()), 0u) << "the trash still records the removed items";
}
