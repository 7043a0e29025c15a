// The options dialog driven in-process through its real modal loop: pages
// and tree, what OK, reset, cancel and help do to the record, the message
// for a custom schedule without a day, and the keys a page swallows.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/GdiplusSession.h"
#include "support/TempDir.h"
#include "updater/OptionsDlg.h"
#include "updater/TavrelIds.h"
#include "updater/TavrelText.h"

using testsupport::TempDir;

namespace {

std::function<void()> g_script;
COptionsDlg* g_dialog = nullptr;

void CALLBACK RunScript(HWND, UINT, UINT_PTR id, DWORD) {
    // The modal loop shows the dialog once its queue is first empty; the
    // script waits for that.
    if (!g_dialog || !g_dialog->Window() || !IsWindowVisible(g_dialog->Window())) return;
    KillTimer(nullptr, id);
    if (g_script) g_script();
}

// Opens the dialog modally; the script runs inside its message loop once
// it is up and must end it.
INT_PTR RunModal(COptionsDlg& dialog, std::function<void(HWND)> script) {
    g_dialog = &dialog;
    g_script = [&dialog, script] { script(dialog.Window()); };
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &RunScript);
    const INT_PTR result = dialog.DoModal(nullptr);
    KillTimer(nullptr, timer);
    g_script = nullptr;
    g_dialog = nullptr;
    return result;
}

void Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    SetFocus(button);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void ClickIn(HWND page, int id) {
    SendMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0);
}

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
bool Visible(HWND page, int id) { return IsWindowVisible(GetDlgItem(page, id)) != FALSE; }

std::wstring Text(HWND window, int id) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return text;
}

class OptionsDialog : public testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", m_boxes.c_str());
        SetEnvironmentVariableW(L"TAVREL_OPEN_LOG", m_opened.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr);
        SetEnvironmentVariableW(L"TAVREL_OPEN_LOG", nullptr);
    }
    std::string Log(const std::wstring& path) {
        std::string bytes;
        testsupport::ReadFileBytes(path, bytes);
        return bytes;
    }
    HWND General() { return m_dialog.Page(0).Window(); }
    HWND Schedule() { return m_dialog.Page(1).Window(); }

    GdiplusSession m_gdiplus;
    TempDir m_dir;
    std::wstring m_boxes = m_dir / L"boxes.log";
    std::wstring m_opened = m_dir / L"opened.log";
    CQuilletOptions m_options;
    COptionsDlg m_dialog{m_dir.path(), L"http://help.example/update", m_options};
};

TEST_F(OptionsDialog, OkWithoutChangesTurnsOffTheStartUpCheck) {
    m_options.proxyAddress = L"proxy.lan";
    m_options.proxyPort = 3128;
    m_options.useProxy = 1;
    const INT_PTR result = RunModal(m_dialog, [&](HWND dialog) {
        // The first page is shown, titled, filled from the record.
        EXPECT_EQ(m_dialog.CurrentPage(), 0);
        EXPECT_EQ(Text(dialog, IDC_OPTIONS_PAGE_TITLE), L"Allgemein");
        EXPECT_TRUE(IsWindowVisible(General()));
        EXPECT_FALSE(IsWindowVisible(Schedule()));
        EXPECT_EQ(Text(General(), IDC_PROXY_ADDRESS), L"proxy.lan");
        EXPECT_EQ(Text(General(), IDC_PROXY_PORT), L"3128");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(General(), IDC_PROXY_PORT)));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_options.checkAtStartUp, 0u);
    EXPECT_EQ(m_options.updateType, 0u);
    EXPECT_EQ(m_options.proxyPort, 3128u);
    EXPECT_EQ(Log(m_boxes), "");
}

TEST_F(OptionsDialog, ManualTypeShowsItsDescriptionAndOkMakesItAutomatic) {
    m_options.updateType = CQuilletOptions::kManual;
    RunModal(m_dialog, [&](HWND dialog) {
        // Selecting the tree's second item shows the schedule page.
        HWND tree = GetDlgItem(dialog, IDC_OPTIONS_TREE);
        const auto first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        const auto second = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                                     reinterpret_cast<LPARAM>(first)));
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second));
        EXPECT_EQ(m_dialog.CurrentPage(), 1);
        EXPECT_EQ(Text(dialog, IDC_OPTIONS_PAGE_TITLE), L"Zeitplan");
        EXPECT_FALSE(IsWindowVisible(General()));
        EXPECT_FALSE(Checked(Schedule(), IDC_SCHEDULE_AUTOMATIC));
        EXPECT_FALSE(Checked(Schedule(), IDC_SCHEDULE_CUSTOM));
        EXPECT_EQ(Text(Schedule(), IDC_SCHEDULE_DESCRIPTION), TavrelText(IDS_MANUAL_DESCRIPTION));
        EXPECT_EQ(Text(Schedule(), IDC_SCHEDULE_GROUP), L"Beschreibung");
        EXPECT_FALSE(Visible(Schedule(), IDC_SCHEDULE_HOUR));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(m_options.updateType, 0u);
}

TEST_F(OptionsDialog, CustomScheduleNeedsADay) {
    m_options.updateType = CQuilletOptions::kCustom;
    m_options.taskType = CQuilletOptions::kWeekly;
    m_options.daysOfTheWeek = 0x02;  // Monday
    m_options.hour = 23;
    m_options.minute = 59;
    const CQuilletOptions before = m_options;
    int boxesWhileOpen = -1;
    RunModal(m_dialog, [&](HWND dialog) {
        m_dialog.SelectPage(1);
        HWND page = Schedule();
        EXPECT_TRUE(Checked(page, IDC_SCHEDULE_CUSTOM));
        EXPECT_TRUE(Checked(page, IDC_DAY_MONDAY));
        EXPECT_FALSE(Checked(page, IDC_DAY_SUNDAY));
        EXPECT_TRUE(Visible(page, IDC_DAY_SATURDAY));
        EXPECT_FALSE(Visible(page, IDC_SCHEDULE_DESCRIPTION));
        EXPECT_EQ(Text(page, IDC_SCHEDULE_GROUP), L"Benutzerdefinierte Einstellungen");
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_SCHEDULE_HOUR, CB_GETCURSEL, 0, 0), 23);
        EXPECT_EQ(SendDlgItemMessageW(page, IDC_SCHEDULE_MINUTE, CB_GETCOUNT, 0, 0), 60);

        ClickIn(page, IDC_DAY_MONDAY);
        Click(dialog, IDOK);
        // Still open, the record untouched, the message shown once.
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(m_options.daysOfTheWeek, before.daysOfTheWeek);
        boxesWhileOpen = static_cast<int>(Log(m_boxes).size());

        ClickIn(page, IDC_DAY_FRIDAY);
        ClickIn(page, IDC_DAY_SUNDAY);
        SendDlgItemMessageW(page, IDC_SCHEDULE_HOUR, CB_SETCURSEL, 4, 0);
        Click(dialog, IDOK);
    });
    EXPECT_NE(Log(m_boxes).find("Bitte w\xC3\xA4hlen Sie mindestens einen Tag aus"), std::string::npos);
    EXPECT_GT(boxesWhileOpen, 0);
    EXPECT_EQ(m_options.updateType, 2u);
    EXPECT_EQ(m_options.taskType, 1u);
    EXPECT_EQ(m_options.weeksInterval, 1u);
    EXPECT_EQ(m_options.daysOfTheWeek, 0x21u);
    EXPECT_EQ(m_options.hour, 4u);
    EXPECT_EQ(m_options.minute, 59u);
}

TEST_F(OptionsDialog, ResetThenCancelChangesNothing) {
    m_options.updateType = CQuilletOptions::kCustom;
    m_options.taskType = CQuilletOptions::kWeekly;
    m_options.daysOfTheWeek = 0x7F;
    m_options.useProxy = 1;
    m_options.proxyAddress = L"proxy.lan";
    m_options.closeWindow = 0;
    const INT_PTR result = RunModal(m_dialog, [&](HWND dialog) {
        Click(dialog, IDC_OPTIONS_RESET);
        EXPECT_FALSE(Checked(General(), IDC_USE_PROXY));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(General(), IDC_PROXY_ADDRESS)));
        EXPECT_EQ(Text(General(), IDC_PROXY_ADDRESS), L"");
        EXPECT_EQ(Text(General(), IDC_PROXY_PORT), L"80");
        EXPECT_TRUE(Checked(General(), IDC_OPTIONS_CLOSE_WINDOW));
        EXPECT_TRUE(Checked(Schedule(), IDC_SCHEDULE_AUTOMATIC));
        EXPECT_EQ(Text(Schedule(), IDC_SCHEDULE_DESCRIPTION), TavrelText(IDS_AUTOMATIC_DESCRIPTION));
        EXPECT_EQ(m_options.proxyAddress, L"proxy.lan");
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_NE(Log(m_boxes).find("Sollen wirklich alle Optionen zur\xC3\xBC" "ckgesetzt werden?"), std::string::npos);
    EXPECT_EQ(m_options.updateType, 2u);
    EXPECT_EQ(m_options.useProxy, 1u);
    EXPECT_EQ(m_options.closeWindow, 0u);
}

TEST_F(OptionsDialog, ProxyBoxKeysAndHelp) {
    RunModal(m_dialog, [&](HWND dialog) {
        HWND page = General();
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PROXY_ADDRESS)));
        ClickIn(page, IDC_USE_PROXY);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_PROXY_ADDRESS)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_PROXY_PORT)));
        EXPECT_EQ(GetFocus(), GetDlgItem(page, IDC_PROXY_ADDRESS));
        SetDlgItemTextW(page, IDC_PROXY_ADDRESS, L"10.0.0.1");
        SetDlgItemTextW(page, IDC_PROXY_PORT, L"8080");

        // Enter and Escape typed in the page do not end the dialog.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(m_options.useProxy, 0u);

        Click(dialog, IDC_OPTIONS_HELP);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(m_options.useProxy, 1u);
    EXPECT_EQ(m_options.proxyAddress, L"10.0.0.1");
    EXPECT_EQ(m_options.proxyPort, 8080u);
    EXPECT_EQ(Log(m_opened), "http://help.example/update\n");
}

}  // namespace
