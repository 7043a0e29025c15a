// The real tavrel.exe, started under Wine with update stories played by the
// stand-in library: rows and texts of its window, registry values written,
// exit codes, message boxes and restarts (through their seams), and the
// single-instance rule.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "base/FileBytes.h"

#include <string>
#include <vector>

#include "app/TaskScheduler.h"
#include "base/UniqueResource.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "updater/UpdateSettingsStore.h"
#include "updater/UpdateStartup.h"

using testsupport::TempDir;

namespace {

const wchar_t kTitle[] = L"Aktualisierungs\x00fc" L"bersicht";
const DWORD kWaitMs = 15000;

std::string Utf16Bytes(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string ReadText(const std::wstring& path) {
    std::string bytes;
    testsupport::ReadFileBytes(path, bytes);
    return bytes;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A list view's cells, read from another process through its memory.
std::vector<std::vector<std::wstring>> ListCells(HWND list, DWORD processId, int columns) {
    std::vector<std::vector<std::wstring>> rows;
    UniqueHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) return rows;
    const SIZE_T textChars = 512;
    BYTE* remote = static_cast<BYTE*>(VirtualAllocEx(process.get(), nullptr, sizeof(LVITEMW) + textChars * 2,
                                                     MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < columns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.cchTextMax = static_cast<int>(textChars);
            item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
            WriteProcessMemory(process.get(), remote, &item, sizeof(item), nullptr);
            const int length = static_cast<int>(SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote)));
            std::wstring text(static_cast<size_t>(length > 0 ? length : 0), L'\0');
            if (length > 0) ReadProcessMemory(process.get(), remote + sizeof(LVITEMW), &text[0], length * 2, nullptr);
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE);
    return rows;
}

struct WindowSearch {
    DWORD processId;  // 0: any process
    std::vector<HWND> found;
};

BOOL CALLBACK CollectUpdateWindows(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (std::wstring(text) == kTitle && IsWindowVisible(window) &&
        (search->processId == 0 || owner == search->processId))
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> UpdateWindows(DWORD processId) {
    WindowSearch search{processId, {}};
    EnumWindows(&CollectUpdateWindows, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class TavrelRun : public testing::Test {
protected:
    void SetUp() override {
        const std::wstring bin = ModuleFolder(nullptr);
        ASSERT_TRUE(CopyFileW((bin + L"tavrel.exe").c_str(), (m_dir / L"tavrel.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW((bin + L"Quillet3.dll").c_str(), (m_dir / L"Quillet3.dll").c_str(), FALSE));
        RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
        Settings(L"<settings><GUID>{tavrel-run-test-" + std::to_wstring(GetCurrentProcessId()) +
                 L"}</GUID><UPDATE_REG_SETTINGS>" + m_key + L"</UPDATE_REG_SETTINGS></settings>");
        const std::pair<const wchar_t*, std::wstring> environment[] = {
            {L"QUILLET_SCRIPT", m_dir / L"story.txt"},
            {L"QUILLET_LOG", m_dir / L"calls.log"},
            {L"VELSPRIT_MESSAGE_LOG", m_dir / L"boxes.log"},
            {L"TAVREL_RESTART_LOG", m_dir / L"restart.log"},
        };
        for (const auto& e : environment) {
            SetEnvironmentVariableW(e.first, e.second.c_str());
            if (e.second != m_dir / L"story.txt") DeleteFileW(e.second.c_str());
        }
    }
    void TearDown() override {
        for (auto& process : m_processes)
            if (WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
                TerminateProcess(process.get(), 99);
                WaitForSingleObject(process.get(), 5000);
            }
        for (const wchar_t* name : {L"QUILLET_SCRIPT", L"QUILLET_LOG", L"VELSPRIT_MESSAGE_LOG", L"TAVREL_RESTART_LOG"})
            SetEnvironmentVariableW(name, nullptr);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TavrelRunTest");
    }

    void Settings(const std::wstring& xml) {
        ASSERT_TRUE(testsupport::WriteFileBytes(m_dir / L"settings.xml", Utf16Bytes(xml)));
    }
    void Story(const std::string& text) { ASSERT_TRUE(testsupport::WriteFileBytes(m_dir / L"story.txt", text)); }

    // Starts tavrel.exe with the argument text; the index of its process.
    size_t Start(const std::wstring& arguments) {
        std::wstring line = L"\"" + (m_dir / L"tavrel.exe") + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, m_dir.path().c_str(),
                                   &startup, &info));
        CloseHandle(info.hThread);
        m_processes.emplace_back(info.hProcess);
        m_processIds.push_back(info.dwProcessId);
        return m_processes.size() - 1;
    }
    // The exit code, or STILL_ACTIVE when it did not end in time.
    DWORD WaitExit(size_t process, DWORD ms = kWaitMs) {
        WaitForSingleObject(m_processes[process].get(), ms);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(m_processes[process].get(), &code);
        return code;
    }
    HWND WaitWindow(size_t process) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kWaitMs) {
            const auto windows = UpdateWindows(m_processIds[process]);
            if (!windows.empty()) return windows[0];
            if (WaitForSingleObject(m_processes[process].get(), 50) == WAIT_OBJECT_0) return nullptr;
        }
        return nullptr;
    }
    std::vector<std::vector<std::wstring>> Rows(HWND window, size_t process) {
        return ListCells(GetDlgItem(window, 1014), m_processIds[process], 2);
    }
    // Waits until the rows are as expected; returns the last rows seen.
    std::vector<std::vector<std::wstring>> WaitRows(HWND window, size_t process,
                                                    const std::vector<std::vector<std::wstring>>& expected) {
        std::vector<std::vector<std::wstring>> rows;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < kWaitMs) {
            rows = Rows(window, process);
            if (rows == expected) break;
            Sleep(50);
        }
        return rows;
    }
    std::string Calls() { return ReadText(m_dir / L"calls.log"); }
    std::string Boxes() { return ReadText(m_dir / L"boxes.log"); }
    CUpdateSettingsStore Store() const { return CUpdateSettingsStore(m_key); }
    void Press(HWND window, int id) { PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    TempDir m_dir;
    const std::wstring m_key = L"Software\\TavrelRunTest\\Updater";
    std::vector<UniqueHandle> m_processes;
    std::vector<DWORD> m_processIds;
};

using Cells = std::vector<std::vector<std::wstring>>;

// Two products with percentages, one with an unknown percentage, one
// failing: the rows and statuses show; "finish close" ends the program,
// which records the finished update.
TEST_F(TavrelRun, UpdateStoryEndsByItselfAndRecordsTheUpdate) {
    Story("delay 50\n[updates]\nappend 2 0 Alpha\nappend 2 0 Beta\nappend 2 -1 Gamma\nappend 2 0 Delta\n"
          "row 0 13 0\nprogress -2 0 100 25 15\nrow 1 5 0\nprogress -2 0 100 50\nrow 1 14 -1\nrow -3 8 100\n"
          "row 3 9 0\nwait 1500\nfinish close\n");
    const size_t process = Start(L"-fs");
    HWND window = WaitWindow(process);
    ASSERT_NE(window, nullptr);
    const Cells expected = {{L"Alpha", L"Download abgeschlossen"},
                            {L"Beta", L"Aktualisierung abgeschlossen"},
                            {L"Gamma", L"Pr\x00fc" L"fung auf Aktualisierungen"},
                            {L"Delta", L"Aktualisierung fehlgeschlagen"}};
    EXPECT_EQ(WaitRows(window, process, expected), expected);
    // One bar per row, over the list.
    EXPECT_NE(GetDlgItem(window, 0x8003), nullptr);
    EXPECT_EQ(WaitExit(process), 0u);
    const LastUpdateValue last = Store().ReadLastUpdate();
    EXPECT_TRUE(last.binary);
    EXPECT_LE(UnixNow() - last.seconds, 60);
    EXPECT_EQ(Calls(), "USCreate 0\r\nUSDoAllUpdates\r\nUSDelete\r\n");
    EXPECT_EQ(Store().ReadCommand(), L"");

    // Within twelve hours a normal start ends silently; -fs and -Options do not.
    const size_t again = Start(L"");
    EXPECT_EQ(WaitExit(again), 0u);
    EXPECT_EQ(Calls(), "USCreate 0\r\nUSDoAllUpdates\r\nUSDelete\r\n");
}

// When a start runs and when it ends silently, from its command line and the
// time of the last update.
TEST_F(TavrelRun, LastUpdateDecidesWhetherAStartRuns) {
    const long long hour = 3600, day = 24 * hour;
    const struct {
        const char* name;
        long long age;  // -1: no value
        const wchar_t* arguments;
        bool runs;
        bool updates;  // false: options mode, the window opens without updating
    } cases[] = {
        {"never updated", -1, L"", true, true},
        {"two hours ago", 2 * hour, L"", false, false},
        {"two hours ago, forced", 2 * hour, L"-fs", true, true},
        {"two hours ago, options", 2 * hour, L"-OPTIONS", true, false},
        {"thirteen hours ago", 13 * hour, L"", true, true},
        {"logon task three days after", 3 * day, L"-StartupTask", false, false},
        {"logon task eight days after", 8 * day, L"-startuptask", true, true},
        {"logon task, never updated", -1, L"-StartupTask", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Story("[updates]\nappend 2 0 Alpha\nwait 600000\n");
        if (c.age >= 0) Store().WriteLastUpdate(UnixNow() - c.age);
        const size_t process = Start(c.arguments);
        if (!c.runs) {
            EXPECT_EQ(WaitExit(process), 0u);
            EXPECT_EQ(Calls(), "");
            continue;
        }
        HWND window = WaitWindow(process);
        ASSERT_NE(window, nullptr);
        if (c.updates) {
            const Cells checking = {{L"Alpha", L"Pr\x00fc" L"fung auf Aktualisierungen"}};
            EXPECT_EQ(WaitRows(window, process, checking), checking);
        } else {
            // Options mode opens the options dialog at once; it is closed
            // before the window.
            HWND options = nullptr;
            for (int i = 0; i < 100 && !options; ++i, Sleep(50))
                options = FindWindowW(nullptr, L"Aktualisierungs\x00fc" L"bersicht - Optionen");
            ASSERT_NE(options, nullptr);
            PostMessageW(options, WM_CLOSE, 0, 0);
            for (int i = 0; i < 100 && IsWindow(options); ++i) Sleep(50);
        }
        Press(window, IDCANCEL);
        EXPECT_EQ(WaitExit(process), 0u);
        EXPECT_EQ(Calls(), c.updates ? "USCreate 0\r\nUSDoAllUpdates\r\nUSDelete\r\n" : "USCreate 0\r\nUSDelete\r\n");
    }
}

TEST_F(TavrelRun, RestartNeededAsksOnceAndRestarts) {
    Story("[updates]\nappend 7 -1 Alpha\nrow 0 8 100\nfinish close restart\n");
    const size_t process = Start(L"-FS");
    EXPECT_EQ(WaitExit(process), 0u);
    const std::string boxes = Boxes();
    EXPECT_TRUE(Contains(boxes, "|30|Zum Abschluss des Aktualisierungsprozesses")) << boxes;
    EXPECT_TRUE(Contains(boxes, "|24|Ein Produkt wurde durch das Aktualisierungssystem aktualisiert.")) << boxes;
    // The question comes once, though the close path would ask again.
    EXPECT_EQ(boxes.find("|24|"), boxes.rfind("|24|")) << boxes;
    EXPECT_EQ(ReadText(m_dir / L"restart.log"), "restart\r\n");
}

// Closing while the work runs asks first; the library is stopped and the
// program ends, leaving no command and no update time behind.
TEST_F(TavrelRun, ClosingARunningUpdateStopsIt) {
    Story("[updates]\nappend 13 10 Alpha\nwait 600000\nfinish\n[stop]\nrow 0 17 -2\nfinish\n");
    const size_t process = Start(L"-fs");
    HWND window = WaitWindow(process);
    ASSERT_NE(window, nullptr);
    const Cells running = {{L"Alpha", L"Download wird durchgef\x00fchrt"}};
    EXPECT_EQ(WaitRows(window, process, running), running);
    const DWORD pressed = GetTickCount();
    Press(window, IDCANCEL);
    EXPECT_EQ(WaitExit(process), 0u);
    // The library is asked to stop, not waited out.
    EXPECT_LT(GetTickCount() - pressed, 5000u);
    EXPECT_TRUE(Contains(Boxes(), "|24|Soll die Aktualisierung beendet werden?")) << Boxes();
    EXPECT_TRUE(Contains(Calls(), "USDelete\r\n")) << Calls();
    EXPECT_FALSE(Store().ReadLastUpdate().read);
    EXPECT_EQ(Store().ReadCommand(), L"");
}

// A second start while the window is open shows no second window: it hands
// its command line to the running copy, which consumes it. "-ShutDown" ends
// the running copy, which keeps its command line for the next start.
TEST_F(TavrelRun, SecondStartForwardsAndShutDownKeepsTheCommand) {
    Story("[updates]\nappend 2 -1 Alpha\nwait 600000\n");
    const size_t first = Start(L"-fs");
    HWND window = WaitWindow(first);
    ASSERT_NE(window, nullptr);

    const size_t second = Start(L"-fs");
    EXPECT_EQ(WaitExit(second), 0u);
    EXPECT_EQ(UpdateWindows(0).size(), 1u);
    const DWORD start = GetTickCount();
    while (Store().ReadCommand() != L"" && GetTickCount() - start < kWaitMs) Sleep(50);
    EXPECT_EQ(Store().ReadCommand(), L"");

    const size_t shutDown = Start(L"-shutdown");
    EXPECT_EQ(WaitExit(shutDown), 0u);
    EXPECT_EQ(WaitExit(first), 0u);
    EXPECT_EQ(Store().ReadCommand(), L"-fs");
    EXPECT_FALSE(Store().ReadLastUpdate().read);
}

// Events the window has no place for: rows that do not exist, percentages
// out of range, unknown statuses, names and warnings longer than any field.
TEST_F(TavrelRun, HostileEventsAreContained) {
    const std::string longName(5000, 'N');
    Story("[updates]\nappend 1 -50 " + longName + "\nappend 1 500 B\nrow 7 9 50\nrow -9 9 50\nrow 0 99 -7\n"
          "row 1 0 1000\nremove 9\nwarning " + std::string(6000, 'W') + "\nwait 1500\nfinish close\n");
    const size_t process = Start(L"-fs");
    HWND window = WaitWindow(process);
    ASSERT_NE(window, nullptr);
    const Cells expected = {{std::wstring(255, L'N'), L""},
                            {L"B", L"Warten auf Pr\x00fc" L"fung f\x00fcr Aktualisierungen"}};
    EXPECT_EQ(WaitRows(window, process, expected), expected);
    EXPECT_EQ(WaitExit(process), 0u);
    EXPECT_TRUE(Contains(Boxes(), "|30|" + std::string(4096, 'W') + "\r\n")) << Boxes().size();
}

// Broken installations end without a window and with their own exit code;
// a library that lacks the update entry leaves the window waiting until the
// user closes it.
TEST_F(TavrelRun, BrokenInstallations) {
    const struct {
        const char* name;
        const char* settings;  // null: keep; "" remove; else raw bytes
        const wchar_t* library;  // null: keep the stand-in; "": none; else a DLL of the build folder
        const char* story;
        DWORD exitCode;
        const char* box;
    } cases[] = {
        {"no settings.xml", "", nullptr, "", 1, "Product Update|0|There is an error with your installation.  Please reinstall the application"},
        {"settings.xml in UTF-8", "<s><GUID>x</GUID></s>", nullptr, "[updates]\nfinish close\n", 0, ""},
        {"no library", nullptr, L"", "", 2, ""},
        {"USCreate fails", nullptr, nullptr, "create 5\n", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Story(c.story);
        if (c.settings && !*c.settings) DeleteFileW((m_dir / L"settings.xml").c_str());
        else if (c.settings) testsupport::WriteFileBytes(m_dir / L"settings.xml", c.settings);
        if (c.library && !*c.library) DeleteFileW((m_dir / L"Quillet3.dll").c_str());
        const size_t process = Start(L"-fs");
        EXPECT_EQ(WaitExit(process), c.exitCode);
        EXPECT_TRUE(Contains(Boxes(), c.box)) << Boxes();
    }

    TearDown();
    SetUp();
    ASSERT_TRUE(CopyFileW((ModuleFolder(nullptr) + L"quillet_partial.dll").c_str(), (m_dir / L"Quillet3.dll").c_str(), FALSE));
    const size_t process = Start(L"-fs");
    HWND window = WaitWindow(process);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WaitExit(process, 500), static_cast<DWORD>(STILL_ACTIVE));
    Press(window, IDCANCEL);
    EXPECT_EQ(WaitExit(process), 0u);
    EXPECT_TRUE(Contains(ReadText(m_dir / L"calls.log"), "partial USCreate")) << Calls();
}

// tavrel.exe against local servers playing the command server and the
// promotion server, honest and hostile: what reaches the registry, which
// programs start, what the stand-in library receives, what is opened, and
// which requests go out.
class TavrelServers : public TavrelRun {
protected:
    using Reply = testsupport::LocalHttpServer::Reply;

    void SetUp() override {
        TavrelRun::SetUp();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_hklm.c_str());
        const std::wstring programFiles = ProgramFiles();
        m_probeFolder = programFiles + L"\\TavrelProbe-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_probeFolder.c_str(), nullptr);
        m_probe = m_probeFolder + L"\\probe.exe";
        m_outsideProbe = m_dir / L"probe.exe";
        const std::wstring built = ModuleFolder(nullptr) + L"tavrel_probe.exe";
        ASSERT_TRUE(CopyFileW(built.c_str(), m_probe.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(built.c_str(), m_outsideProbe.c_str(), FALSE));
        ASSERT_TRUE(testsupport::WriteFileBytes(m_probeFolder + L"\\readme.txt", "text"));
        SetEnvironmentVariableW(L"TAVREL_PROBE_LOG", (m_dir / L"probe.log").c_str());
        SetEnvironmentVariableW(L"TAVREL_OPEN_LOG", (m_dir / L"opened.log").c_str());
        // The installer's entry for a product program the documents may start.
        SetHklm(L"Products\\Probe", L"AppExe", m_probe);
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyValueW(root, kRun, L"TavrelEvil");
    }
    void TearDown() override {
        TavrelRun::TearDown();
        SetEnvironmentVariableW(L"TAVREL_PROBE_LOG", nullptr);
        SetEnvironmentVariableW(L"TAVREL_OPEN_LOG", nullptr);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_hklm.c_str());
        testsupport::RemoveTree(m_probeFolder);
    }

    static std::wstring ProgramFiles() {
        wchar_t path[MAX_PATH] = {};
        GetEnvironmentVariableW(L"ProgramFiles", path, MAX_PATH);
        return path;
    }
    void SetHklm(const std::wstring& sub, const wchar_t* name, const std::wstring& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (m_hklm + L"\\" + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * 2));
        RegCloseKey(key);
    }
    static std::wstring ReadString(HKEY root, const std::wstring& key, const wchar_t* name) {
        wchar_t value[512] = {};
        DWORD size = sizeof(value) - 2;
        if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
            return L"<none>";
        return value;
    }
    void ServerSettings(const std::wstring& commandServer, const std::wstring& promoServer = L"") {
        Settings(L"<settings><GUID>{tavrel-servers-test-" + std::to_wstring(GetCurrentProcessId()) +
                 L"}</GUID><UPDATE_REG_SETTINGS>" + m_key + L"</UPDATE_REG_SETTINGS><UPDATE_REG_PRESET>" + m_hklm +
                 L"\\Products</UPDATE_REG_PRESET><UPDATE_REG_PRESET2>" + m_hklm +
                 L"\\Products2</UPDATE_REG_PRESET2><URL_COMMAND_SERVER>" + commandServer +
                 L"</URL_COMMAND_SERVER><UPDATE_SERVERS>updates.maker.example, 127.0.0.1:81</UPDATE_SERVERS>"
                 L"<URL_PROMO_SERVER>" + promoServer +
                 L"</URL_PROMO_SERVER><URL_PROMO_ADDRESS>/promotion/update</URL_PROMO_ADDRESS></settings>");
    }
    static std::vector<std::string> Paths(const testsupport::LocalHttpServer& server) {
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) paths.push_back(testsupport::LocalHttpServer::Path(request));
        return paths;
    }
    std::string Probes() { return ReadText(m_dir / L"probe.log"); }
    std::string Opened() { return ReadText(m_dir / L"opened.log"); }
    static std::string Utf8(const std::wstring& text) {
        std::string bytes;
        for (wchar_t c : text) {
            if (c < 0x80) bytes += static_cast<char>(c);
            else bytes += '?';
        }
        return bytes;
    }

    static constexpr const wchar_t* kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::wstring m_hklm = L"Software\\TavrelRunTest-" + std::to_wstring(GetCurrentProcessId());
    std::wstring m_probeFolder, m_probe, m_outsideProbe;
};

// Register elements only: the entries inside the product keys are written,
// the rest nothing; only the installed program inside the program files
// starts; messages are plain and bounded; the run ends and reports.
TEST_F(TavrelServers, RegisterDocumentWritesOnlyProductKeysAndStartsOnlyInstalledPrograms) {
    const std::string hklm = Utf8(m_hklm);
    const std::string probe = Utf8(m_probe);
    const std::string document =
        "<commands>"
        "<register><key>HKCU\\Software\\TavrelRunTest\\Updater\\Sub</key><name>Honest</name><value>yes</value>"
        "<message>Welcome\x1b to the update</message><launch>Probe</launch></register>"
        "<register><key>HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run</key><name>TavrelEvil</name>"
        "<value>C:\\evil.exe</value></register>"
        "<register><key>HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run</key>"
        "<name>TavrelEvil</name><value>C:\\evil.exe</value></register>"
        "<register><key>HKLM\\" + hklm + "\\Products\\..\\Other</key><name>x</name><value>y</value></register>"
        // The document sets "AppExe" itself: outside the program files, with
        // arguments, a web address, a document.
        "<register><key>HKLM\\" + hklm + "\\Products\\Outside</key><name>AppExe</name><value>" +
        Utf8(m_outsideProbe) + "</value><launch>Outside</launch></register>"
        "<register><key>HKLM\\" + hklm + "\\Products\\Args</key><name>AppExe</name><value>" + probe +
        " -x</value><launch>Args</launch></register>"
        "<register><key>HKLM\\" + hklm + "\\Products\\Quoted</key><name>AppExe</name><value>\"" + probe +
        "\"</value><launch>Quoted</launch></register>"
        "<register><key>HKLM\\" + hklm + "\\Products\\Web</key><name>AppExe</name>"
        "<value>http://evil.example/x.exe</value><launch>Web</launch></register>"
        "<register><key>HKLM\\" + hklm + "\\Products\\Doc</key><name>AppExe</name><value>" + Utf8(m_probeFolder) +
        "\\readme.txt</value><launch>Doc</launch></register>"
        "<register><launch>..\\..\\..\\Microsoft\\Windows\\CurrentVersion\\App Paths\\cmd.exe</launch></register>"
        "<register><message>" + std::string(5000, 'm') + "</message></register>"
        "</commands>";
    testsupport::LocalHttpServer server([&](const std::string&) { return Reply{200, document}; });
    ServerSettings(server.address());
    const size_t process = Start(L"quillet3url:/linkid:abc");
    EXPECT_EQ(WaitExit(process), 0u);

    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, m_key + L"\\Sub", L"Honest"), L"yes");
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, m_hklm + L"\\Products\\Outside", L"AppExe"), m_outsideProbe);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        EXPECT_EQ(ReadString(root, kRun, L"TavrelEvil"), L"<none>");
    HKEY other = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (m_hklm + L"\\Other").c_str(), 0, KEY_READ, &other), ERROR_SUCCESS);

    // Only the installed probe ran (it may still be writing its line).
    for (int i = 0; i < 100 && Probes().empty(); ++i) Sleep(50);
    Sleep(300);
    EXPECT_EQ(Probes(), probe + "\n");

    const std::string boxes = Boxes();
    EXPECT_TRUE(Contains(boxes, "|0|Welcome to the update\r\n")) << boxes;
    EXPECT_TRUE(Contains(boxes, "|0|" + std::string(1024, 'm') + "\r\n"));
    EXPECT_FALSE(Contains(boxes, std::string(1025, 'm')));

    EXPECT_EQ(Paths(server), (std::vector<std::string>{"/download/abc", "/report/abc"}));
    const std::string head = testsupport::LocalHttpServer::Head(server.requests()[0]);
    EXPECT_TRUE(Contains(head, "POST /download/abc HTTP/1.1\r\n")) << head;
    EXPECT_TRUE(Contains(head, "User-Agent: Quillet3\r\n")) << head;
    EXPECT_TRUE(Contains(head, "Content-Type:")) << head;
    EXPECT_EQ(Calls(), "");  // the run ended before the library was bound
}

// Download elements: the products of the maker's update servers go to the
// library in document order; the others are dropped. When their downloads
// complete, the run reports.
TEST_F(TavrelServers, DownloadsReachTheLibraryOnlyFromTheMakersServers) {
    const std::string document =
        "<commands>"
        "<download><appname>Alpha</appname><parameters>-silent</parameters><server>updates.maker.example</server>"
        "<url>/alpha.exe</url><request>r1</request><version>1.0</version></download>"
        "<download><appname>Evil</appname><server>evil.example</server><url>/evil.exe</url></download>"
        "<download><appname>Gamma</appname><server>127.0.0.1:81</server><url>/g.exe</url><version>3</version>"
        "</download>"
        "</commands>";
    testsupport::LocalHttpServer server([&](const std::string&) { return Reply{200, document}; });
    ServerSettings(server.address());
    Story("delay 50\n[newproduct]\nproducts 15 100\nwait 300\nfinish close\n");
    // The link identifier stays one path segment on the server.
    const size_t process = Start(L"quillet3url:/linkid:\"x/../y z\"");
    EXPECT_EQ(WaitExit(process), 0u);
    EXPECT_EQ(Calls(),
              "USCreate 0\r\nUSDoNewProduct 2 products; Alpha; Gamma\r\n"
              "product Alpha|-silent|updates.maker.example|/alpha.exe|r1|1.0\r\n"
              "product Gamma||127.0.0.1:81|/g.exe||3\r\nUSDelete\r\n");
    EXPECT_EQ(Paths(server), (std::vector<std::string>{"/download/x%2F..%2Fy%20z", "/report/x%2F..%2Fy%20z"}));
}

// Answers that are no command document, or not a whole one in time, make a
// normal update; nothing of them is applied. A start without a link
// identifier asks no server.
TEST_F(TavrelServers, BadAnswersMakeANormalUpdate) {
    const std::string honest =
        "<commands><register><key>HKCU\\Software\\TavrelRunTest\\Updater</key><name>Applied</name>"
        "<value>1</value></register></commands>";
    // The update that follows a link still reports when it ends.
    const std::vector<std::string> asked = {"/download/a", "/report/a"};
    const struct {
        const char* name;
        Reply reply;
        const wchar_t* arguments;
        std::vector<std::string> paths;
    } cases[] = {
        {"no linkid", Reply{200, honest}, L"quillet3url:/other:abc", {}},
        {"status 500", Reply{500, honest}, L"quillet3url:/linkid:a", asked},
        {"malformed", Reply{200, "<commands><register>"}, L"quillet3url:/linkid:a", asked},
        {"huge", Reply{200, std::string(2 << 20, ' ') + honest}, L"quillet3url:/linkid:a", asked},
        {"truncated", Reply{200, honest + std::string(200, ' '), 0, 0, honest.size()}, L"quillet3url:/linkid:a", asked},
        {"slow", Reply{200, honest, 12000}, L"quillet3url:/linkid:a", asked},
        {"trickling", Reply{200, honest + std::string(400, ' '), 0, 40}, L"quillet3url:/linkid:a", asked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The report that ends the update is answered at once.
        testsupport::LocalHttpServer server([&](const std::string& request) {
            return testsupport::LocalHttpServer::Path(request).rfind("/report/", 0) == 0 ? Reply{200, ""} : c.reply;
        });
        ServerSettings(server.address());
        Story("[updates]\nfinish close\n");
        const DWORD started = GetTickCount();
        const size_t process = Start(c.arguments);
        EXPECT_EQ(WaitExit(process, 30000), 0u);
        EXPECT_LT(GetTickCount() - started, 20000u);
        EXPECT_EQ(Calls(), "USCreate 0\r\nUSDoAllUpdates\r\nUSDelete\r\n");
        EXPECT_EQ(ReadString(HKEY_CURRENT_USER, m_key, L"Applied"), L"<none>");
        EXPECT_EQ(Paths(server), c.paths);
    }
}

// The promotion request names the installed products; an honest answer's
// action opens on a click; a hostile one opens nothing.
TEST_F(TavrelServers, PromotionRequestAndWhatAClickOpens) {
    SetHklm(L"Products2\\Photo Tool", L"Version", L"1");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (m_hklm + L"\\Products2\\Photo Tool").c_str(), 0, KEY_SET_VALUE,
                            &key),
              ERROR_SUCCESS);
    const DWORD pid = 4711;
    RegSetValueExW(key, L"PID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pid), sizeof(pid));
    RegCloseKey(key);
    CreateDirectoryW((m_dir / L"Images").c_str(), nullptr);
    ASSERT_TRUE(testsupport::WriteFileBytes(m_dir / L"Images\\ad_generic.jpg", "not really a picture"));

    const struct {
        const char* name;
        std::string answer;
        const char* opened;
    } cases[] = {
        {"honest", "<R><ADS>http://promo.example/ad.png</ADS><ACTIONDATA>https://shop.example/buy?p=1</ACTIONDATA></R>",
         "https://shop.example/buy?p=1\n"},
        {"local program", "<R><ADS>http://promo.example/ad.png</ADS><ACTIONDATA>C:\\windows\\system32\\cmd.exe"
                          "</ACTIONDATA></R>", ""},
        {"script", "<R><ADS>x' onerror='alert(1)</ADS><ACTIONDATA>javascript:alert(1)</ACTIONDATA></R>", ""},
        {"malformed", "<R><ADS>http://promo.example/ad.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW((m_dir / L"opened.log").c_str());
        DeleteFileW((m_dir / L"calls.log").c_str());
        testsupport::LocalHttpServer promo([&](const std::string&) { return Reply{200, c.answer}; });
        ServerSettings(L"", promo.address());
        Story("[updates]\nwait 600000\n");
        const size_t process = Start(L"-fs");
        HWND window = WaitWindow(process);
        ASSERT_NE(window, nullptr);
        HWND view = GetDlgItem(window, 1);
        ASSERT_NE(view, nullptr);
        Sleep(500);  // the start timer has fired and the view holds the promotion
        PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
        PostMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
        Sleep(500);
        EXPECT_EQ(Opened(), c.opened);
        Press(window, IDCANCEL);
        EXPECT_EQ(WaitExit(process), 0u);

        ASSERT_EQ(promo.requests().size(), 1u);
        const std::string request = promo.requests()[0];
        EXPECT_TRUE(Contains(request, "POST /promotion/update HTTP/1.1\r\n"));
        EXPECT_TRUE(Contains(request, "User-Agent: ProductPromotion\r\n"));
        EXPECT_EQ(testsupport::LocalHttpServer::Body(request),
                  std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><REQUEST><VID>1</VID><PRODUCTLIST>"
                              "<PRODUCT><PID>0</PID><CPID>0</CPID><LID>EN</LID><VID>1</VID><LKEY>0</LKEY>"
                              "<LSTATUS>1</LSTATUS><EXPIRYDATE>0</EXPIRYDATE></PRODUCT>"
                              "<PRODUCT><PID>4711</PID><CPID>0</CPID><LID>EN</LID><VID>1</VID><LKEY>0</LKEY>"
                              "<LSTATUS>1</LSTATUS><EXPIRYDATE>0</EXPIRYDATE></PRODUCT>"
                              "</PRODUCTLIST></REQUEST>") +
                      std::string(1, '\0'));
    }
}

// -AddTask and -DeleteTask of the real program act on its tasks.
TEST_F(TavrelServers, AddTaskAndDeleteTaskSwitches) {
    Settings(L"<settings><TASK_NAME>TavrelRunTest Update</TASK_NAME><TASK_DESC>Test</TASK_DESC>"
             L"<UPDATE_REG_SETTINGS>" + m_key + L"</UPDATE_REG_SETTINGS></settings>");
    auto exists = [](const wchar_t* name) { return CTaskScheduler().TaskExists(name); };
    EXPECT_EQ(WaitExit(Start(L"-addtask")), 0u);
    EXPECT_EQ(WaitExit(Start(L"-AddTask")), 0u);
    EXPECT_TRUE(exists(L"TavrelRunTest Update"));
    EXPECT_TRUE(exists(L"TavrelRunTest Update Startup Task"));
    EXPECT_EQ(WaitExit(Start(L"-DeleteTask")), 0u);
    EXPECT_FALSE(exists(L"TavrelRunTest Update"));
    EXPECT_FALSE(exists(L"TavrelRunTest Update Startup Task"));
    EXPECT_EQ(Calls(), "");
}

// A link forwarded to a running window that has finished its work: the
// window asks the command server and installs the product; the report
// follows only a run that was itself started by a link.
TEST_F(TavrelServers, ForwardedLinkStartsNewProductsInTheRunningWindow) {
    const std::string document =
        "<commands><download><appname>Alpha</appname><server>updates.maker.example</server><url>/a.exe</url>"
        "</download></commands>";
    testsupport::LocalHttpServer server([&](const std::string&) { return Reply{200, document}; });
    ServerSettings(server.address());
    Story("delay 50\n[updates]\nfinish\n[newproduct]\nproducts 15 100\nfinish\n");
    const size_t first = Start(L"-fs");
    HWND window = WaitWindow(first);
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 100 && !Contains(Calls(), "USDoAllUpdates"); ++i) Sleep(50);
    Sleep(300);  // the finish event has arrived: the button reads "Starten"
    EXPECT_EQ(WaitExit(Start(L"quillet3url:/linkid:fw")), 0u);
    for (int i = 0; i < 100 && !Contains(Calls(), "USDoNewProduct"); ++i) Sleep(50);
    EXPECT_TRUE(Contains(Calls(), "USDoNewProduct 1 products; Alpha\r\nproduct Alpha||updates.maker.example|/a.exe||\r\n"))
        << Calls();
    Sleep(500);
    EXPECT_EQ(Paths(server), (std::vector<std::string>{"/download/fw"}));
    EXPECT_EQ(Store().ReadCommand(), L"");
    Press(window, IDCANCEL);
    EXPECT_EQ(WaitExit(first), 0u);
}

// Saving the options from the update window rebuilds the update task and
// stores the record; confirming without changes turns off the start-up
// check.
TEST_F(TavrelServers, OptionsSavedFromTheWindowRebuildTheTask) {
    const std::wstring task = L"TavrelRunTest Options " + std::to_wstring(GetCurrentProcessId());
    Settings(L"<settings><TASK_NAME>" + task + L"</TASK_NAME><UPDATE_REG_SETTINGS>" + m_key +
             L"</UPDATE_REG_SETTINGS></settings>");
    Store().WriteCommand(L"");  // creates the key
    Story("[updates]\nwait 600000\n");
    const size_t process = Start(L"-Options");
    HWND window = WaitWindow(process);
    ASSERT_NE(window, nullptr);
    HWND options = nullptr;
    for (int i = 0; i < 100 && !options; ++i, Sleep(50))
        options = FindWindowW(nullptr, L"Aktualisierungs\x00fc" L"bersicht - Optionen");
    ASSERT_NE(options, nullptr);
    PostMessageW(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    for (int i = 0; i < 100 && IsWindow(options); ++i) Sleep(50);
    EXPECT_FALSE(IsWindow(options));

    // The dialog has gone; the window saves right after.
    CTaskScheduler scheduler;
    for (int i = 0; i < 100 && !scheduler.TaskExists(task); ++i) Sleep(50);
    Sleep(300);
    EXPECT_TRUE(scheduler.TaskExists(task));
    EXPECT_EQ(scheduler.GetTriggerCount(task), 1);  // the automatic trigger, no logon trigger
    TASK_TRIGGER trigger{};
    EXPECT_TRUE(scheduler.GetTrigger(0, trigger, task));
    EXPECT_EQ(trigger.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 7, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExW(key, L"CheckUpdatesOnStartUp", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
    size = sizeof(value);
    EXPECT_EQ(RegQueryValueExW(key, L"UpdateType", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
    RegCloseKey(key);
    scheduler.DeleteTask(task);

    Press(window, IDCANCEL);
    EXPECT_EQ(WaitExit(process), 0u);
}

}  // namespace
