#include "updater/MarlodinUpdateApp.h"

#include <commctrl.h>

#include "app/StartupMessageBox.h"
#include "base/FileBytes.h"
#include "base/GdiplusSession.h"
#include "base/UniqueResource.h"
#include "updater/MarlodinUpdateDlg.h"
#include "updater/MarlodinUpdateParam.h"
#include "updater/TavrelIds.h"
#include "updater/TavrelText.h"
#include "updater/UpdateMessages.h"
#include "updater/UpdateSettingsStore.h"
#include "updater/UpdateStartup.h"

#include "updater/UpdateTask.h"

namespace {

struct WindowSearch {
    const std::wstring* title;
    HWND found;
};

BOOL CALLBACK MatchUpdateWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    // Message boxes of the window carry the same caption: they have an owner.
    if (GetWindow(window, GW_OWNER)) return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (*search->title != text) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

int CMarlodinUpdateApp::RunCommandStep(const std::wstring& commandLine, std::vector<NewProduct>& products) const {
    CommandStepContext context;
    context.config = &m_config;
    context.appCommandLine = m_commandLine;
    return RunCommandServerStep(commandLine, context, products);
}

HWND FindUpdateWindow(const std::wstring& title) {
    WindowSearch search = {&title, nullptr};
    EnumWindows(&MatchUpdateWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int CMarlodinUpdateApp::Run(const std::wstring& commandLine) {
    m_commandLine = commandLine;
    // 1. The program's file name and folder.
    const std::wstring path = ModuleFilePath(nullptr);
    const size_t slash = path.rfind(L'\\');
    m_programFolder = slash == std::wstring::npos ? path : path.substr(0, slash);
    m_programFileName = slash == std::wstring::npos ? path : path.substr(slash + 1);

    // 2. The product configuration.
    if (!ReadProductConfig(m_programFolder, m_config)) {
        ShowMessageBox(nullptr, L"There is an error with your installation.  Please reinstall the application",
                       L"Product Update", MB_OK);
        return kExitBadInstallation;
    }

    // 3. One copy at a time: the mutex named by GUID marks it.
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, m_config.guid.empty() ? nullptr : m_config.guid.c_str()));
    HWND running = nullptr;
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        running = FindUpdateWindow(TavrelText(IDS_UPDATE_TITLE));
        mutex.reset();
        if (!running) return kExitDone;
    }

    // 4. Common controls.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
    InitCommonControlsEx(&controls);

    // 5. The switches.
    const StartSwitch start = ParseStartSwitch(m_commandLine);
    const CUpdateSettingsStore store(m_config.updateRegSettings);
    bool due = false;
    switch (start) {
    case StartSwitch::AddTask:
        AddUpdateTasks(m_config, {path, m_programFolder});
        return kExitDone;
    case StartSwitch::DeleteTask:
        DeleteUpdateTasks(m_config);
        return kExitDone;
    case StartSwitch::ShutDown:
        if (running) PostMessageW(running, WM_QUIT, 0, 0);
        return kExitDone;
    case StartSwitch::StartupTask:
        switch (JudgeStartupTask(store.ReadLastUpdate(), UnixNow())) {
        case StartupTaskVerdict::Due: due = true; break;
        case StartupTaskVerdict::TooRecent: return kExitDone;
        case StartupTaskVerdict::NoMark: break;
        }
        break;
    default:
        break;
    }
    const bool optionsMode = start == StartSwitch::Options;

    // 6. Hand the request to the running copy.
    if (running) {
        store.WriteCommand(m_commandLine);
        PostMessageW(running, WM_UPDATE_FORWARDED, optionsMode ? 1 : 0, 0);
        ShowWindow(running, SW_SHOW);
        SetForegroundWindow(running);
        return kExitDone;
    }

    // 7. and 8. A pending command from a start that could not run it.
    if (m_commandLine.empty()) m_commandLine = store.ReadCommand();
    store.WriteCommand(L"");

    // 9. The command-server step picks the mode.
    const int mode = RunCommandStep(m_commandLine, m_newProducts);
    if (mode == kCommandEnd) return kExitDone;
    const bool newProduct = mode == kCommandNewProduct;

    // 10. The program's own per-user key lives under the company name; work
    // in the program's folder.
    if (!m_config.quilletFolder.empty()) {
        const size_t dot = m_programFileName.rfind(L'.');
        m_profileKey = L"Software\\" + m_config.quilletFolder + L"\\" + m_programFileName.substr(0, dot);
    }
    SetCurrentDirectoryW(m_programFolder.c_str());

    // 11. At most one update every twelve hours unless asked for.
    if (!newProduct && start != StartSwitch::Force && !TwelveHourRuleAllows(store.ReadLastUpdate(), UnixNow()) &&
        !optionsMode && !due)
        return kExitDone;

    // 12. The update service library, bound once.
    // GDI+ outlives every picture the shared object and the window hold.
    GdiplusSession gdiplus;
    CMarlodinUpdateParam param;
    if (!param.BindLibrary(m_programFolder)) return kExitNoLibrary;

    // 13. and 14. The options as stored (the promotion is asked through
    // their proxy), then the promotion.
    m_options.Load(m_config.updateRegSettings);
    m_promotion = RunPromotionStep(m_config, m_programFolder, m_options.ProxyText());

    // 15. The update window.
    {
        CMarlodinUpdateDlg window(param, *this, optionsMode, newProduct);
        window.DoModal();
    }
    return kExitDone;
}
