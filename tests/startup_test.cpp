// Start-up of velsprit: the plain decisions, and the real velsprit.exe run
// from a program folder of its own with its one-shot commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ScanTask.h"
#include "app/Startup.h"
#include "app/StartupMessageBox.h"
#include "app/TaskScheduler.h"
#include "ui/SchedulePageLogic.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

using testsupport::LocalHttpServer;
using testsupport::TempDir;

namespace {

const wchar_t kStem[] = L"Velsprit Privacy Cleaner";   // resource string 156 of the default skin
const wchar_t kLogonTask[] = L"Velsprit Logon Start";  // resource string 201
const char kCompany[] = "VsStartupTest";               // replaces the skin's company name

std::wstring BinFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return FolderOfPath(path);
}

std::string ReadText(const std::wstring& path) {
    std::string bytes;
    testsupport::ReadFileBytes(path, bytes);
    return bytes;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

}  // namespace

TEST(Startup, OneShotCommandsInTheirOrder) {
    const struct {
        const wchar_t* line;
        OneShotCommand command;
    } cases[] = {
        {L"", OneShotCommand::None},
        {L"--autoscan --scanonly --shutdown", OneShotCommand::None},
        {L"-addtask", OneShotCommand::AddTask},
        {L"x-addtasky", OneShotCommand::AddTask},
        {L"-uninstall -deletetask -addtask", OneShotCommand::AddTask},
        {L"-launchonlogon -deletetask", OneShotCommand::DeleteTask},
        {L"-launchonlogon", OneShotCommand::LaunchOnLogon},
        {L"-install -report", OneShotCommand::Report},
        {L"-install", OneShotCommand::Install},
        {L"-uninstall", OneShotCommand::Uninstall},
        {L"-Report -ADDTASK", OneShotCommand::None},
    };
    for (const auto& c : cases) EXPECT_EQ(FindOneShotCommand(c.line), c.command) << c.line;
}

TEST(Startup, WhichSystemsAreChecked) {
    const struct {
        DWORD platform, major, minor;
        bool nt;
    } cases[] = {
        {VER_PLATFORM_WIN32_NT, 3, 51, true},  {VER_PLATFORM_WIN32_NT, 4, 0, true},
        {VER_PLATFORM_WIN32_NT, 5, 0, true},   {VER_PLATFORM_WIN32_NT, 5, 1, true},
        {VER_PLATFORM_WIN32_NT, 5, 2, false},  {VER_PLATFORM_WIN32_NT, 6, 0, true},
        {VER_PLATFORM_WIN32_NT, 6, 3, true},   {VER_PLATFORM_WIN32_NT, 10, 0, false},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountsAsNtSystem(c.platform, c.major, c.minor), c.nt) << c.major << "." << c.minor;
}

TEST(Startup, AdministratorGroupMustGrantAccess) {
    HANDLE process = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, &process));
    EXPECT_TRUE(TokenIsAdministrator(process));
    EXPECT_TRUE(IsUserAdministrator());

    // The same token with the group turned into deny-only, as for a user who
    // has not been elevated.
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                         0, &admins));
    SID_AND_ATTRIBUTES disable = {admins, 0};
    HANDLE restricted = nullptr;
    ASSERT_TRUE(CreateRestrictedToken(process, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted));
    EXPECT_FALSE(TokenIsAdministrator(restricted));
    CloseHandle(restricted);
    FreeSid(admins);
    CloseHandle(process);
    EXPECT_FALSE(TokenIsAdministrator(nullptr));
}

TEST(Startup, MessageLogLine) {
    EXPECT_EQ(MessageBoxLogLine(L"line one\r\nline two", L"Title", MB_OK | MB_ICONEXCLAMATION),
              L"Title|30|line one\\nline two");
    EXPECT_EQ(FolderOfPath(L"C:\\a\\b.exe"), L"C:\\a");
    EXPECT_EQ(FolderOfPath(L"b.exe"), L"b.exe");
}

// velsprit.exe, resources.dll and ui.xml copied into a folder of their own;
// ui.xml names the test's report server and a company of its own.
class VelspritProgram : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.started());
        for (const wchar_t* file : {L"velsprit.exe", L"resources.dll"})
            ASSERT_TRUE(CopyFileW((BinFolder() + L"\\" + file).c_str(), (m_dir / file).c_str(), FALSE)) << file;
        std::string skin = ReadText(BinFolder() + L"\\ui.xml");
        Replace(skin, "report.halvardsoftware.example:80", "127.0.0.1:" + std::to_string(m_server.port()));
        Replace(skin, "<company_name>Halvard Software<", std::string("<company_name>") + kCompany + "<");
        WriteSkin(skin);
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", m_messages.c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_companyKey.c_str());
        DeleteScanTasks(kStem);
        CTaskScheduler().DeleteTask(kLogonTask);
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_companyKey.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, m_companyKey.c_str());
        DeleteScanTasks(kStem);
        CTaskScheduler().DeleteTask(kLogonTask);
    }

    void WriteSkin(const std::string& text) { ASSERT_TRUE(testsupport::WriteFileBytes(m_dir / L"ui.xml", text)); }

    // Starts the program with the arguments and returns its exit code, or
    // a failure when it does not end within the time.
    DWORD Run(const std::wstring& arguments, DWORD timeoutMs = 30000) {
        const std::wstring program = m_dir / L"velsprit.exe";
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                            m_dir.path().c_str(), &startup, &process)) {
            ADD_FAILURE() << "cannot start velsprit.exe: " << GetLastError();
            return 0xDEAD;
        }
        DWORD code = 0xDEAD;
        if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &code);
        } else {
            ADD_FAILURE() << "velsprit.exe did not end";
            TerminateProcess(process.hProcess, 99);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    }

    std::vector<std::wstring> ScanTasks() {
        std::vector<std::wstring> names;
        CTaskScheduler().FindTasks(names, kStem);
        return names;
    }

    bool ProductValueExists(const wchar_t* name) {
        HKEY key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (m_companyKey + L"\\Velsprit Privacy Cleaner").c_str(), 0,
                          KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        const bool exists = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
        return exists;
    }

    void SetSilent(DWORD value) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (m_companyKey + L"\\Velsprit Privacy Cleaner").c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Silent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }

    std::string Messages() { return ReadText(m_messages); }
    std::vector<std::string> Bodies() {
        std::vector<std::string> bodies;
        for (const auto& request : m_server.requests()) bodies.push_back(LocalHttpServer::Body(request));
        return bodies;
    }

    LocalHttpServer m_server;
    TempDir m_dir;
    const std::wstring m_messages = m_dir / L"messages.log";
    const std::wstring m_companyKey = L"Software\\VsStartupTest";
};

TEST_F(VelspritProgram, AddTaskTwiceThenDeleteEveryScanTask) {
    EXPECT_EQ(Run(L"-addtask"), 0u);
    EXPECT_EQ(Run(L"-addtask"), 0u);
    auto names = ScanTasks();
    ASSERT_EQ(names.size(), 1u);
    CTaskScheduler scheduler;
    ASSERT_EQ(scheduler.GetTriggerCount(names[0]), 1);
    TASK_TRIGGER trigger = {};
    ASSERT_TRUE(scheduler.GetTrigger(0, trigger, names[0]));
    EXPECT_EQ(trigger.Type.Weekly.rgfDaysOfTheWeek, 0x22);

    // Another user's task with the stem is not this user's, but -deletetask
    // removes it with the rest.
    ASSERT_TRUE(scheduler.CreateTask(L"C:\\other\\velsprit.exe", std::wstring(kStem) + L"_{other}", L"C:\\other",
                                     L"", L"--autoscan"));
    EXPECT_EQ(ScanTasks().size(), 2u);
    EXPECT_EQ(Run(L"-deletetask"), 0u);
    EXPECT_TRUE(ScanTasks().empty());
    EXPECT_EQ(Messages(), "");
}

TEST_F(VelspritProgram, LaunchOnLogonMakesTheLogonTaskOnce) {
    EXPECT_EQ(Run(L"-launchonlogon"), 0u);
    EXPECT_EQ(Run(L"-launchonlogon"), 0u);
    EXPECT_TRUE(IsLaunchOnLogon(kLogonTask));
    EXPECT_EQ(CTaskScheduler().GetTriggerCount(kLogonTask), 1);
    EXPECT_TRUE(ScanTasks().empty());
}

TEST_F(VelspritProgram, ReportInstallAndUninstall) {
    SetSilent(1);
    // Only the first command of the order runs: the report, not the install.
    EXPECT_EQ(Run(L"-install -report"), 0u);
    ASSERT_EQ(Bodies().size(), 1u);
    EXPECT_EQ(Bodies()[0],
              "action=update&actionid=3&PID=118&CPID=1001&VID=3&LID=en&Version=3.2.1.418&InstallDate=&Desktop=FALSE"
              "&Login=FALSE&Quick=FALSE&Updates=FALSE&KOVNET_SID=");
    EXPECT_FALSE(ProductValueExists(L"InstallTime"));

    EXPECT_EQ(Run(L"-install"), 0u);
    EXPECT_TRUE(ProductValueExists(L"InstallTime"));
    EXPECT_EQ(Bodies().size(), 1u);

    EXPECT_EQ(Run(L"-uninstall"), 0u);
    ASSERT_EQ(Bodies().size(), 2u);
    EXPECT_EQ(Bodies()[1].rfind("action=uninstall&actionid=2&PID=118&", 0), 0u) << Bodies()[1];
    EXPECT_EQ(Bodies()[1].find("&InstallDate=&"), std::string::npos) << Bodies()[1];
    EXPECT_EQ(Messages(), "");
}

// A normal start opens the main window, which loads the definitions: in
// this folder there are none, so it says so once and ends cleanly. With
// --shutdown and no instance running nothing is shown at all.
TEST_F(VelspritProgram, NormalStartWithoutDefinitionsReportsAndEnds) {
    EXPECT_EQ(Run(L"--shutdown"), 0u);
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(Run(L"--autoscan"), 0u);
    // The window's schedule page makes the user's scan task, with no
    // schedule that would start it.
    for (const std::wstring& task : ScanTasks()) {
        CTaskScheduler scheduler;
        TASK_TRIGGER first = {};
        const int count = scheduler.GetTriggerCount(task);
        EXPECT_TRUE(IsNoSchedule(count, count > 0 && scheduler.GetTrigger(0, first, task) ? &first : nullptr));
    }
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_EQ(Messages(),
              "Velsprit Privacy Cleaner|10|The privacy definitions could not be loaded. Please reinstall the "
              "application.\r\n");
}

TEST_F(VelspritProgram, MalformedSkinIsReported) {
    WriteSkin("<ui><colors><client></ui>");
    EXPECT_EQ(Run(L"-addtask"), 0u);
    EXPECT_EQ(Messages(), "Velsprit Privacy Cleaner|30|Failed to initialize UI: Please reinstall the application\r\n");
    EXPECT_TRUE(ScanTasks().empty());
}

TEST_F(VelspritProgram, MissingResourceModuleIsReported) {
    ASSERT_TRUE(DeleteFileW((m_dir / L"resources.dll").c_str()));
    EXPECT_EQ(Run(L"-addtask"), static_cast<DWORD>(-2));
    EXPECT_EQ(Messages(), "|30|Error (126): Please reinstall the application\r\n");
    EXPECT_TRUE(ScanTasks().empty());
}

TEST_F(VelspritProgram, ReportServerThatFailsOrHangsDoesNotHoldTheCommand) {
    LocalHttpServer failing(LocalHttpServer::Mode::Answer, 500, "no");
    LocalHttpServer hanging(LocalHttpServer::Mode::Hang);
    std::string skin = ReadText(m_dir / L"ui.xml");
    const std::string local = "127.0.0.1:" + std::to_string(m_server.port());
    for (const LocalHttpServer* server : {&failing, &hanging}) {
        std::string changed = skin;
        Replace(changed, local, "127.0.0.1:" + std::to_string(server->port()));
        WriteSkin(changed);
        const DWORD start = GetTickCount();
        EXPECT_EQ(Run(L"-report"), 0u);
        EXPECT_LT(GetTickCount() - start, 25000u);
        EXPECT_EQ(server->requests().size(), 1u);
    }
    EXPECT_EQ(Messages(), "");
}
