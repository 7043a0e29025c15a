#include "ui/MainDlg.h"

#include <windowsx.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>

#include "app/PrefId.h"
#include "base/FileBytes.h"
#include "engine/EngineMessages.h"
#include "engine/RunningPrograms.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/ChildPage.h"
#include "ui/DlgAbout.h"
#include "ui/DlgScan.h"
#include "ui/DialogProcedure.h"
#include "ui/DlgSchedule.h"
#include "ui/DlgSettings.h"
#include "ui/DlgShredder.h"
#include "ui/Dpi.h"
#include "ui/Drawing.h"
#include "ui/HighContrast.h"
#include "ui/NavigationBar.h"
#include "ui/PaintBuffer.h"
#include "ui/Skin.h"
#include "ui/SmallDialogs.h"
#include "ui/CleanNotes.h"
#include "ui/UiMessages.h"
#include "updater/MarlodinWrapper.h"

namespace {

const wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

Gdiplus::RectF ToRectF(const RECT& r) {
    return Gdiplus::RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                          static_cast<float>(r.bottom - r.top));
}

SIZE PictureSize(const std::unique_ptr<Gdiplus::Image>& image) {
    if (!image) return SIZE{16, 16};
    return SIZE{static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
}


void RestartMachine() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0x80040001);
}

}  // namespace

MainWindowSeams RealMainWindowSeams(HINSTANCE resources) {
    MainWindowSeams seams;
    seams.askRestart = [resources](HWND owner) {
        CDlgRestart dialog;
        return dialog.Ask(owner, resources) == 1;
    };
    seams.restartMachine = &RestartMachine;
    seams.openUrl = [](const std::wstring& url) {
        if (!url.empty()) ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    };
    seams.askRunningProgram = [resources](HWND owner, const std::wstring& question) {
        CDlgRunningProgram dialog(question);
        return dialog.Ask(owner, resources);
    };
    return seams;
}

CMainDlg::CMainDlg(HINSTANCE resources, MainWindowSeams seams)
    : m_resources(resources),
      m_seams(std::move(seams)),
      m_engine(TheSkin().GetString(L"company_name"), TheSkin().GetString(L"app_name")),
      m_config(GetModuleHandleW(nullptr), TheSkin().GetString(L"company_name"), TheSkin().GetString(L"app_name")) {
    m_emailAllowed = EmailPageAllowed(TheSkin().GetString(L"deny_email_collection"));
}

CMainDlg::~CMainDlg() {
    if (m_window) DestroyWindow(m_window);
    if (m_bigIcon) DestroyIcon(m_bigIcon);
    if (m_smallIcon) DestroyIcon(m_smallIcon);
}

HWND CMainDlg::Create() {
    CreateDialogParamW(m_resources, MAKEINTRESOURCEW(IDD_MAIN), nullptr, &ObjectDialogProc<CMainDlg>,
                       reinterpret_cast<LPARAM>(this));
    return m_window;
}

INT_PTR CMainDlg::HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_INITDIALOG ? OnInitDialog() : DialogProc(message, wParam, lParam);
}

void CMainDlg::SetResult(LRESULT result) const { SetWindowLongPtrW(m_window, DWLP_MSGRESULT, result); }

BOOL CMainDlg::OnInitDialog() {
    CSkin& skin = TheSkin();
    LoadFrames();
    WINDOWPLACEMENT placement{};
    m_config.LoadPreferences(placement);
    SetWindowTextW(m_window, skin.LoadResString(IDS_APP_TITLE).c_str());

    m_scan = std::make_unique<CDlgScan>(*this);
    m_settings = std::make_unique<CDlgSettings>(*this);
    m_about = std::make_unique<CDlgAbout>(*this, m_seams.openUrl);
    m_shredder = std::make_unique<CDlgShredder>(*this);
    m_schedule = std::make_unique<CDlgSchedule>(*this, m_resources);
    for (CChildPage* page : {static_cast<CChildPage*>(m_scan.get()), static_cast<CChildPage*>(m_settings.get()),
                             static_cast<CChildPage*>(m_about.get()), static_cast<CChildPage*>(m_shredder.get()),
                             static_cast<CChildPage*>(m_schedule.get())}) {
        if (!page->Create(m_window, m_resources)) return FALSE;
        ShowWindow(page->Window(), SW_HIDE);
    }
    InitNavigation();

    m_bigIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    m_smallIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (m_bigIcon) SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    if (m_smallIcon) SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));

    m_logo = CSkin::LoadSkinImage(L"images/Logo.png");
    m_titleArt = CSkin::LoadSkinImage(L"images/AppTitle.png");
    m_close = CSkin::LoadSkinImage(L"images/close.png");
    m_max = CSkin::LoadSkinImage(L"images/max-g.png");
    m_min = CSkin::LoadSkinImage(L"images/min-g.png");
    m_helpCaption = skin.LoadResString(IDS_HELP_CAPTION);
    {
        auto font = paint::SystemFont(10, false);
        const Gdiplus::SizeF size = paint::MeasureText(m_helpCaption, font.get());
        m_helpSize = SIZE{static_cast<LONG>(size.Width + 1), static_cast<LONG>(size.Height + 1)};
    }
    SetWindowLongPtrW(m_window, GWL_STYLE, GetWindowLongPtrW(m_window, GWL_STYLE) | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);

    // The navigation's initialisation: title, minimum size, 800 x 580
    // within the monitor's work area, centred.
    SetWindowTextW(m_window, skin.LoadResString(IDS_WINDOW_TITLE).c_str());
    RECT templ{};
    GetWindowRect(m_window, &templ);
    const int frame = GetSystemMetrics(SM_CXSIZEFRAME) - 1;
    m_minTrack = SIZE{templ.right - templ.left + frame + 3, templ.bottom - templ.top + frame + 3};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const UINT dpi = WindowDpi(m_window);
    const int width = std::min<int>(ScalePx(800, dpi), work.right - work.left);
    const int height = std::min<int>(ScalePx(580, dpi), work.bottom - work.top);
    SetWindowPos(m_window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    SelectPage(kScanPage);

    EnableUI(false);
    m_engine.LoadCatalogue(m_window);
    OfferEmailPage();
    InvalidateRect(m_window, nullptr, TRUE);
    return TRUE;
}

void CMainDlg::InitNavigation() {
    CSkin& skin = TheSkin();
    const struct {
        UINT caption;
        const wchar_t* picture;
        CChildPage* page;
        int tag;
    } entries[] = {
        {IDS_NAV_SCAN, L"Images\\nav-scan-lg.png", m_scan.get(), 479},
        {IDS_NAV_SETTINGS, L"Images\\nav-settings-lg.png", m_settings.get(), 483},
        {IDS_NAV_SCHEDULE, L"Images\\nav-schedule-lg.png", m_schedule.get(), 549},
        {IDS_NAV_SHRED, L"Images\\nav-shred-lg.png", m_shredder.get(), 480},
        {IDS_NAV_ABOUT, L"Images\\nav-about-lg.png", m_about.get(), 340},
    };
    m_nav = std::make_unique<CNavigationBar>();
    m_nav->Create(m_window, IDC_MAIN_NAVIGATION);
    m_nav->onChoose = [this](int index) {
        if (m_uiEnabled) SelectPage(index);
    };
    for (const auto& e : entries) {
        NavEntry entry;
        entry.caption = skin.LoadResString(e.caption);
        entry.page = e.page;
        entry.tag = e.tag;
        m_nav->AddEntry(CNavigationBar::Entry{entry.caption, CSkin::LoadSkinImage(e.picture)});
        m_entries.push_back(std::move(entry));
    }
}

void CMainDlg::LoadFrames() {
    for (int n = 1; n <= 30; ++n) {
        wchar_t search[64], erase[64];
        std::swprintf(search, 64, L"images/search%.4d.png", n);
        std::swprintf(erase, 64, L"images/erase%.4d.png", n);
        auto s = CSkin::LoadSkinImage(search);
        auto e = CSkin::LoadSkinImage(erase);
        if (!s && !e) break;
        // A frame that did not load keeps its slot and draws nothing; the
        // count is that of the frames that loaded.
        if (s) m_searchFrames.push_back(std::move(s));
        if (e) m_eraseFrames.push_back(std::move(e));
    }
}

void CMainDlg::OfferEmailPage() {
    if (m_config.GetNumber(PREF_FIRST_RUN) != 0 || !m_emailAllowed || m_emailShown) return;
    m_emailShown = true;
    CSkin& skin = TheSkin();
    QuilletCollectEmail(SharedQuilletPath(skin.GetString(L"quillet_path")), ModuleFolder(nullptr) + L"html\\email.htm",
                        skin.GetString(L"urls/ml_custom"), m_window);
}

HWND CMainDlg::PageWindow(int index) const {
    return index >= 0 && index < static_cast<int>(m_entries.size()) && m_entries[index].page
               ? m_entries[index].page->Window()
               : nullptr;
}

void CMainDlg::SelectPage(int index) {
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
    const int previous = m_selected;
    if (HWND old = PageWindow(previous); old && previous != index) {
        // A hidden page must not keep the keyboard: the focus goes to the
        // navigation bar.
        if (m_nav && m_nav->Window() && IsChild(old, GetFocus())) SetFocus(m_nav->Window());
        ShowWindow(old, SW_HIDE);
    }
    m_selected = index;
    if (m_nav) {
        m_nav->SetSelected(index);
        m_nav->SetFocusIndex(index);
    }
    ShowWindow(PageWindow(index), SW_SHOW);
    OnPageChanged(previous);
    Layout();
    InvalidateRect(m_window, nullptr, FALSE);
}

void CMainDlg::OnPageChanged(int previous) {
    // The scan entry chosen again while its page is shown starts a scan.
    if (previous == kScanPage && m_selected == kScanPage && m_uiEnabled) m_scan->SetState(ScanState::Scanning);
}

// ---- engine messages ----

std::wstring UserDefinitionsProblemsText(const std::wstring& intro, const std::wstring& folder,
                                         const std::vector<CTraceEngine::UserDefinitionsProblem>& problems) {
    constexpr size_t kShown = 10;
    std::wstring text = intro + L"\n";
    for (size_t i = 0; i < problems.size() && i < kShown; ++i) {
        const auto& problem = problems[i];
        text += L"\n" + folder + problem.file + (problem.line ? L", line " + std::to_wstring(problem.line) : L"") +
                L": " + problem.message;
    }
    if (problems.size() > kShown) text += L"\n...";
    return text;
}

void CMainDlg::OnLoadDone(bool loaded) {
    m_settings->Refresh();
    if (loaded && m_engine.ListCatalogue(m_settings->Window())) {
        m_engineBusy = true;
        PostMessageW(m_about->Window(), WM_TRACE_LIST_DONE, 0, 0);
        return;
    }
    AppMessageBox(nullptr, IDS_DEFINITIONS_FAILED, MB_OK | MB_ICONSTOP);
    DestroyWindow(m_window);
}

void CMainDlg::OnListDone() {
    m_listed = true;
    EnableUI(true);
    m_scan->SetState(ScanState::Idle);
    // Faults of the user's own definition files, once a session; an
    // unattended scan is never held up by a question.
    const auto problems = m_engine.GetUserDefinitionsProblems();
    if (!problems.empty() && !m_autoScan && !m_userDefinitionsReported) {
        m_userDefinitionsReported = true;
        AppMessageBox(m_window,
                      UserDefinitionsProblemsText(TheSkin().LoadResString(IDS_USER_DEFINITIONS_LEFT_OUT),
                                                  m_engine.GetUserDefinitionsFolder(), problems),
                      MB_OK | MB_ICONWARNING);
    }
    // What the restart did with the files handed to it: reported by this
    // load only, and shown once the window is free for it.
    m_restartReport = m_engine.GetRestartReport();
    if (m_autoScan) {
        m_autoScan = false;
        m_scan->SetUnattended(true);
        m_scan->SetState(ScanState::Scanning);
    }
    if (!m_restartReport.empty()) PostMessageW(m_window, WM_MAIN_RESTART_REPORT, 0, 0);
}

void CMainDlg::ShowRestartReport() {
    // Never in the middle of work, nor in an unattended run: the report
    // waits until the window is the user's again. A job's worker ends just
    // after its last message, which enabled the window: looked at again soon.
    if (m_restartReport.empty()) return;
    if (m_engine.IsWorkerRunning()) {
        SetTimer(m_window, kRestartReportTimer, 100, nullptr);
        return;
    }
    if (!m_uiEnabled || m_scan->IsUnattended()) return;
    const std::vector<RestartOutcome> report = std::move(m_restartReport);
    m_restartReport.clear();
    const bool allRemoved =
        std::all_of(report.begin(), report.end(), [](const RestartOutcome& outcome) { return outcome.removed; });
    AppMessageBox(m_window, RestartReportText(TheSkin().LoadResString(IDS_RESTART_REPORT), report),
                  MB_OK | (allRemoved ? MB_ICONINFORMATION : MB_ICONWARNING));
}

// ---- closing ----

void CMainDlg::OnClose() {
    if (m_engine.IsWorkerRunning()) {
        // Closing during a job: the worker is asked to stop and its end is
        // awaited (its messages still handled), so nothing is saved while it
        // writes and nothing it reports reaches a window that is gone.
        m_engine.Cancel();
        const DWORD start = GetTickCount();
        MSG message;
        while (m_engine.IsWorkerRunning() && GetTickCount() - start < 60000) {
            MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(message.wParam));
                    break;
                }
                DispatchMessageW(&message);
            }
        }
    }
    if (m_window) DestroyWindow(m_window);
}

void CMainDlg::OnDestroy() {
    if (!m_saved) Save(true);
    m_saved = true;
    for (CChildPage* page : {static_cast<CChildPage*>(m_scan.get()), static_cast<CChildPage*>(m_settings.get()),
                             static_cast<CChildPage*>(m_about.get()), static_cast<CChildPage*>(m_shredder.get()),
                             static_cast<CChildPage*>(m_schedule.get())})
        if (page) page->Destroy();
    m_logo.reset();
    m_titleArt.reset();
    PostQuitMessage(0);
}

// ---- ICommonInterface ----

void CMainDlg::EnableUI(bool enable) {
    m_uiEnabled = enable;
    m_closeAllowed = enable;
    if (m_nav) m_nav->SetChoosable(enable);
    if (HMENU menu = GetSystemMenu(m_window, FALSE))
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    InvalidateRect(m_window, nullptr, FALSE);
    if (enable && !m_restartReport.empty()) PostMessageW(m_window, WM_MAIN_RESTART_REPORT, 0, 0);
}

void CMainDlg::AddShredPath(const std::wstring& path) { m_engine.AddShredPath(path); }
bool CMainDlg::StartShred(HWND receiver, int passes) { return m_engine.StartShred(receiver, passes); }
bool CMainDlg::StartScan(HWND receiver) { return m_engine.StartScan(receiver); }
bool CMainDlg::StartClean(HWND receiver, int passes) { return m_engine.StartClean(receiver, passes); }

bool CMainDlg::SetChecked(void* node, bool checked) {
    if (!m_engine.SetSelection(node, checked ? 1 : 0, true)) return false;
    m_scan->SetState(ScanState::Idle);
    return true;
}

bool CMainDlg::SetCheckedOnly(void* node, bool checked) { return m_engine.SetSelection(node, checked ? 1 : 0, false); }
int CMainDlg::GetNumber(int id) { return m_config.GetNumber(id); }
void CMainDlg::SetNumber(int id, int value) { m_config.SetNumber(id, value); }
std::wstring CMainDlg::GetText(int id) { return m_config.GetText(id).value_or(std::wstring()); }

bool CMainDlg::Save(bool withStates) {
    m_config.SavePreferences(m_window);
    return withStates ? m_engine.SaveItemStates() : true;
}

void CMainDlg::Cancel() { m_engine.Cancel(); }
void CMainDlg::SetScanOnly(bool scanOnly) { m_engine.SetScanOnly(scanOnly); }
int CMainDlg::DescribeNode(const void* node, wchar_t* buffer, size_t size) {
    return m_engine.DescribeNode(node, buffer, size);
}

bool CMainDlg::ConfirmShred(const std::wstring& path, bool* asked) {
    const bool needed = m_engine.IsInsideWindowsFolder(path) || m_engine.IsRestrictedFolder(path);
    if (asked) *asked = needed;
    if (!needed) return true;
    if (GetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr, 0) != 0) {
        // Automated runs never type the word.
        AppMessageBox(m_window, IDS_CONFIRM_SYSTEM_SHRED, MB_OKCANCEL);
        return false;
    }
    CDlgConfirm dialog;
    dialog.SetMessageId(IDS_CONFIRM_SYSTEM_SHRED);
    return dialog.DoModal(GetActiveWindow() ? GetActiveWindow() : m_window, m_resources) == 1;
}

uint32_t CMainDlg::FoundCount() { return m_engine.GetTracesFound(); }
uint32_t CMainDlg::WhitelistedFoundCount() { return m_engine.GetTracesWhitelisted(); }
uint32_t CMainDlg::CleanedCount() { return m_engine.GetTracesCleaned(); }
uint32_t CMainDlg::FailedCount() { return m_engine.GetTracesFailed(); }

void CMainDlg::Reload(bool resetPreferences) {
    if (!m_engineBusy) return;
    m_engineBusy = false;
    SetNumber(PREF_CLEAN_MODE, 0);
    SetNumber(PREF_AUTO_CLEAN, 0);
    m_settings->Refresh();
    m_scan->SetState(ScanState::Idle);
    if (resetPreferences) {
        SetNumber(PREF_SCAN_ERASE_NO_SHOW, 0);
        SetNumber(PREF_SHRED_NO_SHOW, 0);
        m_engine.ResetItemStates();
    }
    EnableUI(false);
    m_listed = false;
    m_engine.LoadCatalogue(m_window);
}

int CMainDlg::CheckForUpdates(int flag) {
    return QuilletCheckForUpdates(SharedQuilletPath(TheSkin().GetString(L"quillet_path")), flag);
}

void CMainDlg::ShowAboutPage() {
    const int current = m_selected;
    SelectPage(kAboutPage);
    m_rememberedPage = current;
}

void CMainDlg::ForgetPage() { m_rememberedPage = -1; }

void CMainDlg::ReturnToPage() {
    if (m_rememberedPage >= 0) SelectPage(m_rememberedPage);
}

void CMainDlg::PromptRestart(bool runAgain) {
    Save(true);
    if (runAgain) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunOnceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            const std::wstring path = ModuleFilePath(nullptr);
            const std::wstring name = TheSkin().GetString(L"app_name");
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    HWND owner = GetActiveWindow() ? GetActiveWindow() : m_window;
    if (m_seams.askRestart && m_seams.askRestart(owner)) {
        if (m_seams.restartMachine) m_seams.restartMachine();
        DestroyWindow(m_window);
    }
}

void CMainDlg::OpenHelp() {
    if (m_seams.openUrl) m_seams.openUrl(TheSkin().GetString(L"urls/help"));
}

int32_t CMainDlg::DefinitionsVersion() { return m_engine.GetDatabaseVersion(); }
std::wstring CMainDlg::DefinitionsDate() { return m_engine.GetDatabaseDate(); }

void CMainDlg::GetFrameSize(int* width, int* height, float scale) {
    int w = 0, h = 0;
    if (!m_searchFrames.empty() && m_searchFrames[0]) {
        w = static_cast<int>(m_searchFrames[0]->GetWidth() * scale);
        h = static_cast<int>(m_searchFrames[0]->GetHeight() * scale);
    }
    if (width) *width = w;
    if (height) *height = h;
}

void CMainDlg::DrawFrame(bool erasing, Gdiplus::Graphics& g, int x, int y, float scale) {
    auto& frames = erasing ? m_eraseFrames : m_searchFrames;
    int w = 0, h = 0;
    GetFrameSize(&w, &h, scale);
    paint::FillRect(g, TheSkin().GetColor(L"client/bg"), Gdiplus::RectF(static_cast<float>(x), static_cast<float>(y),
                                                                        static_cast<float>(w), static_cast<float>(h)));
    if (frames.empty()) return;
    if (m_frameIndex >= frames.size()) m_frameIndex = 0;
    Gdiplus::Image* frame = frames[m_frameIndex].get();
    if (frame)
        paint::DrawPicture(g, frame, Gdiplus::RectF(static_cast<float>(x), static_cast<float>(y),
                                                    frame->GetWidth() * scale, frame->GetHeight() * scale));
    m_frameIndex = (m_frameIndex + 1) % frames.size();
}

int32_t CMainDlg::CategoryCount(const void* category) { return m_engine.GetCategoryCleanedCount(category); }
std::vector<ShredOutcome> CMainDlg::ShredOutcomes() { return m_engine.GetShredOutcomes(); }
bool CMainDlg::StartWipeFreeSpace(HWND receiver, const std::wstring& path, int passes) {
    return m_engine.StartWipeFreeSpace(receiver, path, passes);
}
WipeResult CMainDlg::LastWipeResult() { return m_engine.GetWipeResult(); }

std::vector<RunningApplication> CMainDlg::RunningApplications() {
    std::vector<RunningApplication> running;
    const std::unordered_set<std::wstring> processes = RunningProcessNames();
    for (TraceApplication* application : m_engine.FindRunningApplications()) {
        std::vector<std::wstring> names = RunningOf(SplitProcessNames(application->processes), processes);
        // Ended between the two looks: nothing to ask about.
        if (!names.empty()) running.push_back({application, application->name, std::move(names)});
    }
    return running;
}

RunningChoice CMainDlg::AskAboutRunningProgram(const RunningApplication& application) {
    if (!m_seams.askRunningProgram) return RunningChoice::Skip;
    const std::wstring question =
        FormatText(TheSkin().LoadResString(IDS_RUNNING_QUESTION), {application.name, JoinNames(application.processes)});
    return m_seams.askRunningProgram(GetActiveWindow() ? GetActiveWindow() : m_window, question);
}

bool CMainDlg::CloseRunningPrograms(const std::vector<std::wstring>& processes) { return ClosePrograms(processes, 0); }

std::vector<ShredOutcome> CMainDlg::CleanOutcomes() { return m_engine.GetShredOutcomes(); }

// ---- layout, painting, chrome ----

MainChromeInput CMainDlg::ChromeInput() const {
    MainChromeInput in;
    RECT client{};
    GetClientRect(m_window, &client);
    in.width = client.right;
    in.height = client.bottom;
    in.dpi = WindowDpi(m_window);
    in.u = in.dpi / 96.0;
    in.closeBox = PictureSize(m_close);
    in.maxBox = PictureSize(m_max);
    in.minBox = PictureSize(m_min);
    in.help = m_helpSize;
    in.entries = static_cast<int>(m_entries.size());
    return in;
}

void CMainDlg::Layout() {
    if (!m_window) return;
    m_chrome = LayoutMainChrome(ChromeInput());
    if (m_nav) m_nav->SetLayout(m_chrome.navBar, m_chrome.entries);
    if (HWND page = PageWindow(m_selected)) {
        const RECT& r = m_chrome.page;
        SetWindowPos(page, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CMainDlg::Paint(Gdiplus::Graphics& g, const RECT& client) {
    CSkin& skin = TheSkin();
    const UINT dpi = WindowDpi(m_window);
    paint::FillRect(g, skin.GetColor(L"client/bg"), ToRectF(client));
    // Title band: shaded, with a highlight, and the title artwork.
    const Gdiplus::RectF band = ToRectF(m_chrome.titleBand);
    paint::FillVerticalGradient(g, band, skin.GetColor(L"nav/frame"), skin.GetColor(L"nav/frame/alt"), 0);
    const Gdiplus::ARGB hilite = skin.GetColor(L"nav/frame/hilite");
    paint::FillVerticalGradient(g, Gdiplus::RectF(band.X, band.Y + band.Height * 0.15f, band.Width, band.Height * 0.15f),
                                paint::WithAlpha(hilite, 0), paint::WithAlpha(hilite, 90), 0);
    paint::FillVerticalGradient(g, Gdiplus::RectF(band.X, band.Y + band.Height * 0.30f, band.Width, band.Height * 0.40f),
                                paint::WithAlpha(hilite, 90), paint::WithAlpha(hilite, 0), 0);
    if (m_titleArt) {
        const float h = std::min<float>(band.Height - ScalePx(8, dpi), ScalePxF(static_cast<float>(m_titleArt->GetHeight()), dpi));
        const float w = h * m_titleArt->GetWidth() / std::max<UINT>(1, m_titleArt->GetHeight());
        paint::DrawPicture(g, m_titleArt.get(), Gdiplus::RectF(static_cast<float>(ScalePx(10, dpi)), (band.Height - h) / 2, w, h));
    } else {
        auto font = paint::SystemFont(20, true);
        wchar_t title[256] = {};
        GetWindowTextW(m_window, title, 256);
        paint::DrawText(g, title, font.get(), skin.GetColor(L"nav/frame/caption"),
                        Gdiplus::RectF(static_cast<float>(ScalePx(12, dpi)), 0, band.Width, band.Height));
    }
    // Window boxes and the help caption.
    paint::DrawPicture(g, m_close.get(), ToRectF(m_chrome.closeBox), m_closeAllowed ? 1.0f : 0.65f);
    paint::DrawPicture(g, m_max.get(), ToRectF(m_chrome.maxBox));
    paint::DrawPicture(g, m_min.get(), ToRectF(m_chrome.minBox));
    auto helpFont = paint::SystemFont(10, false);
    paint::DrawText(g, m_helpCaption, helpFont.get(), skin.GetColor(L"nav/frame/caption"), ToRectF(m_chrome.help),
                    Gdiplus::StringAlignmentFar);

    // Page area and its header.
    paint::FillRect(g, skin.GetColor(L"client/bg"), ToRectF(m_chrome.pageArea));
    const Gdiplus::RectF header = ToRectF(m_chrome.header);
    paint::FillRect(g, skin.GetColor(L"nav/frame"), header);
    paint::FrameRoundRect(g, skin.GetColor(L"client/trim"), 1, header, 0);
    if (m_selected >= 0 && m_selected < static_cast<int>(m_entries.size()))
        paint::DrawText(g, m_entries[m_selected].caption, skin.GetFont(L"client/large"),
                        skin.GetColor(L"nav/frame/caption"),
                        Gdiplus::RectF(header.X + ScalePx(10, dpi), header.Y, header.Width - ScalePx(20, dpi), header.Height));
}

// Escape stops the work of the page shown, as its cancel button does.
void CMainDlg::OnEscape() {
    const struct {
        int page;
        int cancelButton;
    } cancels[] = {{kScanPage, IDC_SCAN_CANCEL}, {kShredderPage, IDC_SHRED_CANCEL}};
    for (const auto& c : cancels) {
        HWND button = c.page == m_selected ? GetDlgItem(PageWindow(c.page), c.cancelButton) : nullptr;
        if (button && IsWindowVisible(button) && IsWindowEnabled(button)) SendMessageW(button, BM_CLICK, 0, 0);
    }
}

// High contrast went on or off, or the system's colours changed: the
// painted controls read their colours afresh.
void CMainDlg::OnSystemColorsChanged() {
    RefreshHighContrast();
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT CMainDlg::HitTest(POINT screen) const {
    POINT client = screen;
    ScreenToClient(m_window, &client);
    return MainHitTest(m_chrome, ChromeInput(), client, IsZoomed(m_window) != FALSE, m_closeAllowed);
}

void CMainDlg::OnNcButtonUp(LRESULT hit) {
    switch (hit) {
    case HTMINBUTTON: ShowWindow(m_window, SW_MINIMIZE); break;
    case HTMAXBUTTON: ShowWindow(m_window, IsZoomed(m_window) ? SW_RESTORE : SW_MAXIMIZE); break;
    case HTCLOSE: PostMessageW(m_window, WM_CLOSE, 0, 0); break;
    case HTHELP: OpenHelp(); break;
    default: break;
    }
}

void CMainDlg::OnMinMaxInfo(MINMAXINFO& info) {
    if (m_minTrack.cx > 0) info.ptMinTrackSize = POINT{m_minTrack.cx, m_minTrack.cy};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const int frame = GetSystemMetrics(SM_CXSIZEFRAME) - 1;
        const RECT& work = monitor.rcWork;
        const RECT& screen = monitor.rcMonitor;
        info.ptMaxPosition = POINT{work.left - screen.left - frame, work.top - screen.top - frame};
        info.ptMaxSize = POINT{work.right - work.left + 2 * frame, work.bottom - work.top + 2 * frame};
    }
}

bool CMainDlg::PreTranslate(MSG& message) {
    if (!m_window) return false;
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
        for (CChildPage* page : {static_cast<CChildPage*>(m_scan.get()), static_cast<CChildPage*>(m_shredder.get()),
                                 static_cast<CChildPage*>(m_about.get()), static_cast<CChildPage*>(m_settings.get()),
                                 static_cast<CChildPage*>(m_schedule.get())}) {
            if (page && page->Window() && IsWindowVisible(page->Window()) && page->PreTranslate(message)) return true;
        }
    }
    return IsDialogMessageW(m_window, &message) != FALSE;
}

INT_PTR CMainDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TRACE_LOAD_DONE:
        OnLoadDone(lParam == 1);
        return TRUE;
    case WM_TRACE_LIST_DONE:
        OnListDone();
        return TRUE;
    case WM_MAIN_RESTART_REPORT:
        ShowRestartReport();
        return TRUE;
    case WM_TIMER:
        if (wParam != kRestartReportTimer) break;
        KillTimer(m_window, kRestartReportTimer);
        ShowRestartReport();
        return TRUE;
    case WM_TRACE_REBOOT_SHRED_START:
        m_scan->SetState(ScanState::Busy);
        SetResult(reinterpret_cast<LRESULT>(m_scan->Window()));
        return TRUE;
    case WM_TRACE_REBOOT_SHRED_END:
        m_scan->SetState(ScanState::Idle);
        // The load goes on after this step: the window stays disabled until
        // the catalogue is listed.
        if (!m_listed) EnableUI(false);
        return TRUE;
    case WM_NCCALCSIZE:
        // The client covers the whole window: the chrome is painted.
        if (wParam) {
            SetResult(0);
            return TRUE;
        }
        break;
    case WM_NCHITTEST:
        SetResult(HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return TRUE;
    case WM_NCLBUTTONUP:
        OnNcButtonUp(static_cast<LRESULT>(wParam));
        return TRUE;
    case WM_NCLBUTTONDOWN:
        // The boxes act on release; the caption and edges go to the system.
        if (wParam == HTMINBUTTON || wParam == HTMAXBUTTON || wParam == HTCLOSE || wParam == HTHELP) return TRUE;
        break;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION) {
            ShowWindow(m_window, IsZoomed(m_window) ? SW_RESTORE : SW_MAXIMIZE);
            return TRUE;
        }
        break;
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
        OnSystemColorsChanged();
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == 0) {
            OnEscape();
            return TRUE;
        }
        break;
    case WM_GETMINMAXINFO:
        OnMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && !m_closeAllowed) return TRUE;
        break;
    case WM_SIZE:
        Layout();
        InvalidateRect(m_window, nullptr, FALSE);
        return TRUE;
    case WM_ACTIVATE:
        InvalidateRect(m_window, nullptr, FALSE);
        break;
    case WM_ERASEBKGND:
        SetResult(1);
        return TRUE;
    case WM_PAINT:
        PaintBuffered(m_window, nullptr, [this](Gdiplus::Graphics& g, const RECT& client) { Paint(g, client); });
        return TRUE;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) Save(true);
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    default:
        break;
    }
    return FALSE;
}
