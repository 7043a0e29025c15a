#pragma once
// The real main window in this process against definitions of the test's
// own; shared by the tests of its pages.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../engine/EngineTestSupport.h"
#include "app/PrefId.h"
#include "base/FileBytes.h"
#include "base/GdiplusSession.h"
#include "engine/RestartReport.h"
#include "engine/StorageFacts.h"
#include "support/TempDir.h"
#include "ui/DlgScan.h"
#include "ui/MainDlg.h"
#include "ui/Skin.h"

namespace mainwindowtest {

using enginetest::EngineFiles;
using enginetest::Utf8;
using namespace testsupport;

// An HDROP as the shell makes it: a DROPFILES header followed by the wide
// paths, each ended by a null, and a final null.
inline HGLOBAL MakeDrop(const std::vector<std::wstring>& paths) {
    size_t chars = 1;
    for (const auto& p : paths) chars += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    if (!memory) return nullptr;
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(header) + sizeof(DROPFILES));
    for (const auto& p : paths) {
        std::copy(p.begin(), p.end(), text);
        text += p.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

// Two categories (one with a name outside ASCII), three entities over the
// test's folders; the cookies entity keeps what the whitelist names. Fox's
// program is fox-probe.exe.
inline std::string Definitions(const std::wstring& root) {
    const std::string r = Utf8(root);
    return "<tessor_def version=\"7\" date=\"2026-12-01\">"
           "<Category Name=\"Internet\" Help=\"h\"><Application Name=\"Fox\" Process=\"fox-probe.exe\">"
           "<Entity Name=\"Cache\" Help=\"h\"><Item Type=\"Folder\" Location=\"" + r +
           "\\cache\\\" Action=\"All\"/></Entity>"
           "<Entity Name=\"Cookies\" Help=\"h\" Whitelist=\"1\"><Item Type=\"Folder\" Location=\"" + r +
           "\\cookies\\\" Action=\"All\"/></Entity></Application></Category>"
           "<Category Name=\"Syst\xC3\xA8me \xE6\x97\xA5\" Help=\"h\"><Application Name=\"Logs\">"
           "<Entity Name=\"Old logs\" Help=\"h\"><Item Type=\"Folder\" Location=\"" + r +
           "\\logs\\\" Action=\"All\"/></Entity></Application></Category></tessor_def>";
}

class MainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        s_richEdit = LoadLibraryW(L"RICHED20.DLL");
        s_resources = LoadLibraryW(L"resources.dll");
        s_gdiplus = new GdiplusSession;
        ASSERT_TRUE(s_resources);
        ASSERT_TRUE(TheSkin().Load(s_resources, ModuleFolder(nullptr) + L"ui.xml"));
    }
    static void TearDownTestSuite() {
        TheSkin().Reset();
        delete s_gdiplus;
    }

    void SetUp() override {
        for (const wchar_t* f : {L"cache", L"cookies", L"logs"}) ASSERT_TRUE(CreateDirectoryW((dir / f).c_str(), nullptr));
        for (const wchar_t* f : {L"cache\\page1.html", L"cache\\page2.html", L"cache\\keep.html",
                                 L"cookies\\tracker.txt", L"cookies\\bank.txt", L"logs\\old.log"})
            ASSERT_TRUE(WriteFileBytes(dir / f, "trace"));
        ASSERT_TRUE(files.WriteDatabase(Definitions(dir.path())));
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", (dir / L"messages.log").c_str());
        // What earlier runs handed to a restart (a restart of the prefix
        // may have happened since) must not be reported in this test.
        DeleteFileW(RestartListPath().c_str());
        OpenMain();
    }
    void OpenMain() {
        MainWindowSeams seams;
        seams.askRestart = [this](HWND) {
            ++restartQuestions;
            return false;
        };
        seams.restartMachine = [this] { ++restarts; };
        seams.openUrl = [this](const std::wstring& url) { opened.push_back(url); };
        seams.askRunningProgram = [this](HWND, const std::wstring& question) {
            runningQuestions.push_back(question);
            return runningAnswer;
        };
        main = std::make_unique<CMainDlg>(s_resources, seams);
        main->SetAutoScan(autoScan);
        main->Engine().SetDatabasePath(files.DatabasePath());
        // Preferences of earlier tests must not decide this one.
        main->Preferences().SetNumber(PREF_AUTO_CLEAN, 0);
        main->Preferences().SetNumber(PREF_SCAN_ERASE_NO_SHOW, 0);
        ASSERT_TRUE(main->Create());
        ShowWindow(main->Window(), SW_SHOW);
        if (autoScan) return;
        ASSERT_TRUE(PumpUntil([&] { return main->IsUIEnabled(); })) << "the listing did not finish";
        main->Preferences().SetNumber(PREF_AUTO_CLEAN, 0);
        main->Preferences().SetNumber(PREF_SCAN_ERASE_NO_SHOW, 0);
    }
    void TearDown() override {
        CloseMain();
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr);
    }
    void CloseMain() {
        if (main && main->Window()) DestroyWindow(main->Window());
        main.reset();
        // The main window posted its quit message; it must not end the next test's loop.
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }

    template <typename Condition>
    bool PumpUntil(Condition done, DWORD timeoutMs = 30000) {
        const DWORD start = GetTickCount();
        MSG m;
        while (!done()) {
            if (GetTickCount() - start > timeoutMs) return false;
            MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) continue;
                if (main && main->PreTranslate(m)) continue;
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
        return true;
    }
    void Pump(DWORD ms) {
        const DWORD start = GetTickCount();
        PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
    }

    static std::wstring RestartListPath() {
        return enginetest::ShellFolder(CSIDL_APPDATA) + L"\\" + TheSkin().GetString(L"company_name") + L"\\" +
               TheSkin().GetString(L"app_name") + L"\\RestartRemovals.txt";
    }
    CDlgScan& Scan() { return main->ScanPage(); }
    HWND ScanItem(int id) { return GetDlgItem(Scan().Window(), id); }
    void Click(int id) { PostMessageW(ScanItem(id), BM_CLICK, 0, 0); }

    void RunScan() {
        Click(IDC_SCAN_START);
        ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Results; })) << "the scan did not finish";
        PumpUntil([&] { return !main->Engine().IsWorkerRunning(); });
    }
    void RunClean() {
        Click(IDC_SCAN_CLEAN);
        ASSERT_TRUE(PumpUntil([&] { return Scan().State() == ScanState::Cleaned; })) << "the clean did not finish";
        PumpUntil([&] { return !main->Engine().IsWorkerRunning(); });
    }
    // The tree row whose text ends with the name.
    TreeNode* Row(const std::wstring& suffix) {
        std::vector<TreeNode*> stack{Scan().Tree().Model().Root()};
        while (!stack.empty()) {
            TreeNode* n = stack.back();
            stack.pop_back();
            if (n->data && n->data->text.size() >= suffix.size() &&
                n->data->text.compare(n->data->text.size() - suffix.size(), suffix.size(), suffix) == 0)
                return n;
            stack.insert(stack.end(), n->children.begin(), n->children.end());
        }
        return nullptr;
    }
    // Unticks a row as the user does with the keyboard: make it current, space.
    void Untick(TreeNode* row) {
        Scan().Tree().SetCurrent(row, false, true);
        SendMessageW(Scan().Tree().Window(), WM_KEYDOWN, VK_SPACE, 0);
        Pump(50);
    }
    std::string MessageLog() {
        std::string text;
        ReadFileBytes(dir / L"messages.log", text);
        return text;
    }

    static inline HMODULE s_resources = nullptr;
    static inline HMODULE s_richEdit = nullptr;
    static inline GdiplusSession* s_gdiplus = nullptr;
    TempDir dir;
    EngineFiles files;
    std::unique_ptr<CMainDlg> main;
    int restartQuestions = 0, restarts = 0;
    std::vector<std::wstring> opened;
    bool autoScan = false;
    std::vector<std::wstring> runningQuestions;
    RunningChoice runningAnswer = RunningChoice::Skip;
};

}  // namespace mainwindowtest
