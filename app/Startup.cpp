#include "app/Startup.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

#include "app/InstallInfo.h"
#include "app/ScanTask.h"
#include "app/StartupMessageBox.h"
#include "app/SurveyReport.h"
#include <commctrl.h>

#include "base/ComPtr.h"
#include "base/FileBytes.h"
#include "base/GdiplusSession.h"
#include "base/UniqueResource.h"
#include "skin/StringIds.h"
#include "ui/MainDlg.h"
#include "ui/Skin.h"

namespace {

HMODULE g_resourceInstance = nullptr;
HBRUSH g_backgroundBrush = nullptr;

const UINT kMessageStyle = MB_OK | MB_ICONEXCLAMATION;
const wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

bool Holds(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// What the start-up has gathered for the one-shot commands.
struct StartupContext {
    std::wstring programPath;
    std::wstring programFolder;
    std::wstring title;  // resource string 128
    std::wstring stem;   // resource string 156
};

SurveyProductInfo ProductFromSkin(CSkin& skin) {
    SurveyProductInfo info;
    info.companyName = skin.GetString(L"company_name");
    info.appName = skin.GetString(L"app_name");
    info.pid = static_cast<int>(skin.GetInteger(L"pid"));
    info.vid = skin.GetIntegerText(L"vid");
    info.cpid = skin.GetIntegerText(L"cpid");
    info.langId = skin.GetString(L"lang_id");
    info.version = skin.GetString(L"app_version");
    return info;
}

void RunOneShotCommand(OneShotCommand command, const StartupContext& context, CSkin& skin) {
    switch (command) {
    case OneShotCommand::AddTask:
        AddUserScanTask({context.stem, context.title, context.programPath, context.programFolder});
        break;
    case OneShotCommand::DeleteTask:
        DeleteScanTasks(context.stem);
        break;
    case OneShotCommand::LaunchOnLogon:
        SetLaunchOnLogon(true, {skin.LoadResString(IDS_LOGON_TASK_NAME), skin.LoadResString(IDS_LOGON_TASK_COMMENT),
                                context.programPath, context.programFolder});
        break;
    case OneShotCommand::Report:
    case OneShotCommand::Uninstall:
        SendSurveyReport(ProductFromSkin(skin), skin.GetString(L"report_server"),
                         command == OneShotCommand::Uninstall);
        break;
    case OneShotCommand::Install:
        (void)RecordInstallInfo(skin.GetString(L"company_name"), skin.GetString(L"app_name"));
        break;
    case OneShotCommand::None:
        break;
    }
}

// The normal run: one instance with the main window and its message loop.
int RunMainWindow(const std::wstring& commandLine, const std::wstring& title, CSkin& skin) {
    // 1-3: the single-instance mutex; a second start brings the first to
    // the front (and, with --shutdown, asks it to close).
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, title.c_str()));
    const bool second = !mutex || GetLastError() == ERROR_ALREADY_EXISTS;
    const std::wstring appName = skin.GetString(L"app_name");
    if (second) {
        if (HWND running = FindWindowW(nullptr, title.c_str())) SwitchToThisWindow(running, TRUE);
        if (HWND running = FindWindowW(nullptr, appName.c_str()); running && Holds(commandLine, L"--shutdown"))
            PostMessageW(running, WM_CLOSE, 0, 0);
        return 0;
    }
    if (Holds(commandLine, L"--shutdown")) return 0;

    // 4: the restart entry of an earlier run has done its work.
    HKEY runOnce = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunOnceKey, 0, KEY_SET_VALUE, &runOnce) == ERROR_SUCCESS) {
        RegDeleteValueW(runOnce, appName.c_str());
        RegCloseKey(runOnce);
    }

    // 5, 6: COM, the common controls, rich edit and GDI+.
    ComInitGuard com(COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    UniqueModule richEdit(LoadLibraryW(L"RICHED20.DLL"));
    int exitCode = 0;
    {
        GdiplusSession gdiplus;
        {
            // 9, 10: the main window and the message loop.
            CMainDlg main(ResourceInstance(), RealMainWindowSeams(ResourceInstance()));
            // The modes are set before the window exists: its creation starts
            // the load, whose restart step must already know that a
            // scan-only run removes nothing.
            if (Holds(commandLine, L"--autoscan")) main.SetAutoScan(true);
            else if (Holds(commandLine, L"--scanonly")) main.SetScanOnly(true);
            if (main.Create()) {
                ShowWindow(main.Window(), SW_SHOW);
                exitCode = RunMessageLoop(main);
            }
        }
        // 11: the skin's fonts go while GDI+ still runs.
        skin.Reset();
    }
    return exitCode;
}

}  // namespace

int RunMessageLoop(CMainDlg& main) {
    MSG message;
    int result;
    while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (result == -1) return 0;
        if (main.PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

OneShotCommand FindOneShotCommand(const std::wstring& commandLine) {
    static const struct {
        const wchar_t* text;
        OneShotCommand command;
    } switches[] = {
        {L"-addtask", OneShotCommand::AddTask}, {L"-deletetask", OneShotCommand::DeleteTask},
        {L"-launchonlogon", OneShotCommand::LaunchOnLogon}, {L"-report", OneShotCommand::Report},
        {L"-install", OneShotCommand::Install}, {L"-uninstall", OneShotCommand::Uninstall},
    };
    for (const auto& s : switches)
        if (Holds(commandLine, s.text)) return s.command;
    return OneShotCommand::None;
}

bool CountsAsNtSystem(DWORD platformId, DWORD major, DWORD minor) {
    if (platformId != VER_PLATFORM_WIN32_NT) return false;
    return (major == 3 && minor == 51) || (major == 4 && minor == 0) || (major == 5 && (minor == 0 || minor == 1)) ||
           major == 6;
}

bool TokenIsAdministrator(HANDLE token) {
    DWORD needed = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &needed);
    const DWORD size = std::max<DWORD>(needed * 2, 1024);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
    if (!buffer || !GetTokenInformation(token, TokenGroups, buffer.get(), size, &needed)) return false;

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
        return false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.get());
    bool found = false;
    for (DWORD i = 0; i < groups->GroupCount && !found; ++i) {
        // A group that only denies access (the filtered token of a user who
        // has not been elevated) gives no administrator rights.
        found = EqualSid(groups->Groups[i].Sid, administrators) &&
                !(groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY);
    }
    FreeSid(administrators);
    return found;
}

bool IsUserAdministrator() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL known = GetVersionExW(&version);
#pragma GCC diagnostic pop
    if (!known || !CountsAsNtSystem(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion))
        return true;
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    return TokenIsAdministrator(token.get());
}

std::wstring FolderOfPath(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(0, slash);
}

HMODULE ResourceInstance() { return g_resourceInstance; }
HBRUSH BackgroundBrush() { return g_backgroundBrush; }

int RunVelsprit(const std::wstring& commandLine) {
    CSkin& skin = TheSkin();

    // 1, 2: the resource module becomes the process's resource instance.
    HMODULE resources = LoadLibraryW(L"resources.dll");
    if (!resources) {
        const DWORD error = GetLastError();
        wchar_t text[128];
        std::swprintf(text, 128, L"Error (%d): Please reinstall the application", static_cast<int>(error));
        // Without the module the title comes from the program itself: empty.
        wchar_t caption[256] = {};
        LoadStringW(GetModuleHandleW(nullptr), IDS_APP_TITLE, caption, 256);
        ShowMessageBox(nullptr, text, caption, kMessageStyle);
        return -2;
    }
    g_resourceInstance = resources;

    // 3: the skin from ui.xml beside the executable.
    const std::wstring programPath = ModuleFilePath(nullptr);
    const std::wstring programFolder = FolderOfPath(programPath);
    if (programPath.empty() || !skin.Load(resources, programFolder + L"\\ui.xml")) {
        ShowMessageBox(nullptr, L"Failed to initialize UI: Please reinstall the application",
                       skin.LoadResString(IDS_APP_TITLE), kMessageStyle);
        return 0;
    }

    // 4: the shared background brush, deleted when start-up returns.
    UniqueGdiObject brush(CreateSolidBrush(CSkin::ToColorRef(skin.GetColor(L"client/bg"))));
    g_backgroundBrush = static_cast<HBRUSH>(brush.get());

    // 5: administrator rights; a scheduled automatic scan ends in silence.
    if (!IsUserAdministrator()) {
        if (!Holds(commandLine, L"--autoscan"))
            ShowMessageBox(nullptr, skin.LoadPlainResString(IDS_NOT_ADMINISTRATOR), skin.LoadResString(IDS_APP_TITLE),
                           kMessageStyle);
        return 0;
    }

    // 6: the program folder becomes the current directory.
    SetCurrentDirectoryW(programFolder.c_str());
    const StartupContext context{programPath, programFolder, skin.LoadResString(IDS_APP_TITLE),
                                 skin.LoadResString(IDS_WINDOW_TITLE)};

    // 7: a one-shot command, whatever its outcome, ends with exit code 0.
    const OneShotCommand command = FindOneShotCommand(commandLine);
    if (command != OneShotCommand::None) {
        RunOneShotCommand(command, context, skin);
        return 0;
    }

    return RunMainWindow(commandLine, context.title, skin);
}
