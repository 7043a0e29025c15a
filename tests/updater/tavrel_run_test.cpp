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

#include "base/UniqueResource.h"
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
            Sleep(500);  // the start timer has fired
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

}  // namespace
