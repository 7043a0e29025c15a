#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CleanAppConfig.h"
#include "engine/TraceEngine.h"
#include "ui/ICommonInterface.h"
#include "ui/MainChrome.h"

class CChildPage;
class CDlgScan;
class CDlgSettings;
class CDlgAbout;
class CNavigationBar;
class CDlgShredder;
class CDlgSchedule;

// What the main window does that a test must never do for real: restart
// the machine, open a browser, ask the restart question.
struct MainWindowSeams {
    // Shows the restart question; true when the user chose to restart now.
    std::function<bool(HWND owner)> askRestart;
    // Enables the shutdown privilege and restarts the machine.
    std::function<void()> restartMachine;
    // Opens a link with the shell's "open" verb.
    std::function<void(const std::wstring& url)> openUrl;
    // Asks what to do about a program that runs before its traces are
    // cleaned (the question's text given); unset, the answer is "skip".
    std::function<RunningChoice(HWND owner, const std::wstring& question)> askRunningProgram;
};
MainWindowSeams RealMainWindowSeams(HINSTANCE resources);

// The one top-level window of the cleaner: frameless and resizable, it
// paints its own chrome (title band, navigation bar, page header, window
// boxes), holds the five pages, owns the trace engine and the preferences
// and offers both to the pages through ICommonInterface.
// The message naming the user's faulty definition files: the intro, then a
// line per problem ("FOLDER\\FILE, line N: why"), at most ten.
std::wstring UserDefinitionsProblemsText(const std::wstring& intro, const std::wstring& folder,
                                         const std::vector<CTraceEngine::UserDefinitionsProblem>& problems);

class CMainDlg : public ICommonInterface {
public:
    enum Page { kScanPage = 0, kSettingsPage, kSchedulePage, kShredderPage, kAboutPage, kPageCount };
    static constexpr UINT_PTR kRestartReportTimer = 401;

    CMainDlg(HINSTANCE resources, MainWindowSeams seams);
    virtual ~CMainDlg();
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    // Creates the window (template 129), without a parent; null on failure.
    HWND Create();
    HWND Window() const { return m_window; }
    void SetAutoScan(bool on) { m_autoScan = on; }
    // The message filter of the loop: the visible page, then the dialog's
    // own keyboard navigation. True when the message was handled.
    bool PreTranslate(MSG& message);

    // Navigation: selects a page as a click on its entry would.
    void SelectPage(int index);
    int SelectedPage() const { return m_selected; }
    bool IsUIEnabled() const { return m_uiEnabled; }
    bool IsCloseAllowed() const { return m_closeAllowed; }
    CDlgScan& ScanPage() { return *m_scan; }
    CDlgSettings& SettingsPage() { return *m_settings; }
    CDlgShredder& ShredderPage() { return *m_shredder; }
    CDlgSchedule& SchedulePage() { return *m_schedule; }
    HWND PageWindow(int index) const;
    CTraceEngine& Engine() { return m_engine; }
    CCleanAppConfig& Preferences() { return m_config; }
    const MainChromeLayout& Chrome() const { return m_chrome; }
    CNavigationBar& Navigation() { return *m_nav; }
    int ScanFrameCount() const { return static_cast<int>(m_searchFrames.size()); }
    int EraseFrameCount() const { return static_cast<int>(m_eraseFrames.size()); }

    // ---- ICommonInterface ----
    void EnableUI(bool enable) override;
    void AddShredPath(const std::wstring& path) override;
    bool StartShred(HWND receiver, int passes) override;
    bool StartScan(HWND receiver) override;
    bool StartClean(HWND receiver, int passes) override;
    bool SetChecked(void* node, bool checked) override;
    bool SetCheckedOnly(void* node, bool checked) override;
    int GetNumber(int id) override;
    void SetNumber(int id, int value) override;
    std::wstring GetText(int id) override;
    bool Save(bool withStates) override;
    void Cancel() override;
    void SetScanOnly(bool scanOnly) override;
    int DescribeNode(const void* node, wchar_t* buffer, size_t size) override;
    bool ConfirmShred(const std::wstring& path, bool* asked) override;
    uint32_t FoundCount() override;
    uint32_t WhitelistedFoundCount() override;
    uint32_t CleanedCount() override;
    uint32_t FailedCount() override;
    void Reload(bool resetPreferences) override;
    int CheckForUpdates(int flag) override;
    void ShowAboutPage() override;
    void ForgetPage() override;
    void ReturnToPage() override;
    void PromptRestart(bool runAgain) override;
    void OpenHelp() override;
    int32_t DefinitionsVersion() override;
    std::wstring DefinitionsDate() override;
    void GetFrameSize(int* width, int* height, float scale) override;
    void DrawFrame(bool erasing, Gdiplus::Graphics& g, int x, int y, float scale) override;
    int32_t CategoryCount(const void* category) override;
    std::vector<ShredOutcome> ShredOutcomes() override;
    bool StartWipeFreeSpace(HWND receiver, const std::wstring& path, int passes) override;
    WipeResult LastWipeResult() override;
    std::vector<RunningApplication> RunningApplications() override;
    RunningChoice AskAboutRunningProgram(const RunningApplication& application) override;
    bool CloseRunningPrograms(const std::vector<std::wstring>& processes) override;
    std::vector<ShredOutcome> CleanOutcomes() override;

    // Dialog plumbing (DialogProcedure.h).
    void AttachDialog(HWND window) { m_window = window; }
    INT_PTR HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void InitNavigation();
    void LoadFrames();
    void OfferEmailPage();
    void OnLoadDone(bool loaded);
    void OnListDone();
    void ShowRestartReport();
    void OnClose();
    void OnDestroy();
    void OnPageChanged(int previous);
    void Layout();
    MainChromeInput ChromeInput() const;
    void Paint(Gdiplus::Graphics& g, const RECT& client);
    void OnSystemColorsChanged();
    void OnEscape();
    LRESULT HitTest(POINT screen) const;
    void OnNcButtonUp(LRESULT hit);
    void OnMinMaxInfo(MINMAXINFO& info);
    void SetResult(LRESULT result) const;

    HINSTANCE m_resources;
    MainWindowSeams m_seams;
    HWND m_window = nullptr;
    CTraceEngine m_engine;
    CCleanAppConfig m_config;
    std::unique_ptr<CDlgScan> m_scan;
    std::unique_ptr<CDlgSettings> m_settings;
    std::unique_ptr<CDlgAbout> m_about;
    std::unique_ptr<CDlgShredder> m_shredder;
    std::unique_ptr<CDlgSchedule> m_schedule;
    struct NavEntry {
        std::wstring caption;
        CChildPage* page = nullptr;
        int tag = 0;
    };
    std::vector<NavEntry> m_entries;
    std::unique_ptr<CNavigationBar> m_nav;  // paints the entries and takes their keys and clicks
    int m_selected = -1;
    int m_rememberedPage = -1;
    bool m_uiEnabled = false;
    bool m_closeAllowed = true;
    bool m_autoScan = false;
    bool m_userDefinitionsReported = false;  // their faults are shown once a session
    // What the last load found of the files handed to a restart, until shown.
    std::vector<RestartOutcome> m_restartReport;
    bool m_engineBusy = false;
    bool m_listed = false;  // the catalogue of the last load has been listed
    bool m_emailAllowed = true;
    bool m_emailShown = false;
    bool m_saved = false;
    std::vector<std::unique_ptr<Gdiplus::Image>> m_searchFrames, m_eraseFrames;
    size_t m_frameIndex = 0;
    std::unique_ptr<Gdiplus::Image> m_logo, m_titleArt, m_close, m_max, m_min;
    std::wstring m_helpCaption;
    SIZE m_helpSize{};
    SIZE m_minTrack{};
    MainChromeLayout m_chrome;
    HICON m_bigIcon = nullptr, m_smallIcon = nullptr;
};

// Whether the skin's deny_email_collection value allows the sign-up page:
// only exactly "True" denies it.
inline bool EmailPageAllowed(const std::wstring& denyValue) { return denyValue != L"True"; }
