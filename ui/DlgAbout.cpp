#include "ui/DlgAbout.h"

#include "app/PrefId.h"
#include "engine/EngineMessages.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/ICommonInterface.h"
#include "ui/Skin.h"
#include "updater/MarlodinWrapper.h"

std::wstring LastCheckDateText(long long seconds) {
    if (seconds == 0 || seconds == -1) return std::wstring();
    const unsigned long long ticks = static_cast<unsigned long long>(seconds) * 10000000ULL + 116444736000000000ULL;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME time{};
    if (!FileTimeToSystemTime(&utc, &time)) return std::wstring();
    wchar_t text[64] = {};
    if (!GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, 64)) return std::wstring();
    return text;
}

CDlgAbout::CDlgAbout(ICommonInterface& common, OpenUrl openUrl)
    : CChildPage(IDD_ABOUT_PAGE, common), m_openUrl(std::move(openUrl)) {}

BOOL CDlgAbout::OnInitDialog() {
    HWND w = Window();
    CSkin& skin = TheSkin();
    SetDlgItemTextW(w, IDC_ABOUT_VERSION, skin.GetString(L"app_version").c_str());
    SetDlgItemTextW(w, IDC_ABOUT_TITLE, skin.LoadResString(IDS_APP_TITLE).c_str());
    SetDlgItemTextW(w, IDC_ABOUT_TEXT, skin.LoadResString(IDS_ABOUT_TEXT).c_str());
    SetDlgItemTextW(w, IDC_ABOUT_WEBSITE, skin.LoadResString(IDS_VISIT_WEBSITE).c_str());
    ShowDefinitionsVersion();
    m_website.Attach(Item(IDC_ABOUT_WEBSITE), 8);
    m_update.Attach(Item(IDC_ABOUT_UPDATE), 8, nullptr, true);
    m_support.Attach(Item(IDC_ABOUT_SUPPORT), 8);
    m_help.Attach(Item(IDC_ABOUT_HELP), 8);
    m_updateSettings.Attach(Item(IDC_ABOUT_UPDATE_SETTINGS), 8);
    // The update preferences and the last check are wired but hidden; a
    // template that shows them gets working controls.
    CheckDlgButton(w, IDC_ABOUT_AUTO_CHECK, Common().GetNumber(PREF_AUTO_CHECK_UPDATES) == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(w, IDC_ABOUT_ASK_DOWNLOAD,
                   Common().GetNumber(PREF_ASK_BEFORE_DOWNLOAD) == 1 ? BST_CHECKED : BST_UNCHECKED);
    ShowLastCheck();
    for (int id : {IDC_ABOUT_AUTO_CHECK, IDC_ABOUT_ASK_DOWNLOAD, IDC_ABOUT_LAST_CHECK, IDC_ABOUT_LAST_CHECK_LABEL})
        Show(id, false);
    m_group1.Replace(w, IDC_ABOUT_GROUP1, IDC_ABOUT_THEMED_GROUP1);
    m_group2.Replace(w, IDC_ABOUT_GROUP2, IDC_ABOUT_THEMED_GROUP2);
    return TRUE;
}

void CDlgAbout::ShowDefinitionsVersion() {
    SetDlgItemTextW(Window(), IDC_ABOUT_DEFS_VERSION, std::to_wstring(Common().DefinitionsVersion()).c_str());
}

void CDlgAbout::ShowLastCheck() {
    SetDlgItemTextW(Window(), IDC_ABOUT_LAST_CHECK,
                    LastCheckDateText(Common().GetNumber(PREF_LAST_UPDATE_CHECK)).c_str());
}

INT_PTR CDlgAbout::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND w = Window();
    switch (message) {
    case WM_TRACE_LIST_DONE:
        ShowDefinitionsVersion();
        return TRUE;
    case WM_SHOWWINDOW:
        if (!wParam) Common().ForgetPage();
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ABOUT_WEBSITE: m_openUrl(Common().GetText(PREF_COMPANY_URL)); return TRUE;
        case IDC_ABOUT_UPDATE: Common().CheckForUpdates(1); return TRUE;
        case IDC_ABOUT_SUPPORT: m_openUrl(TheSkin().GetString(L"urls/support")); return TRUE;
        case IDC_ABOUT_HELP: Common().OpenHelp(); return TRUE;
        case IDC_ABOUT_UPDATE_SETTINGS:
            QuilletShowUpdatesSettings(SharedQuilletPath(TheSkin().GetString(L"quillet_path")), w);
            return TRUE;
        case IDC_ABOUT_AUTO_CHECK:
            Common().SetNumber(PREF_AUTO_CHECK_UPDATES, IsDlgButtonChecked(w, IDC_ABOUT_AUTO_CHECK) == BST_CHECKED);
            return TRUE;
        case IDC_ABOUT_ASK_DOWNLOAD:
            Common().SetNumber(PREF_ASK_BEFORE_DOWNLOAD, IsDlgButtonChecked(w, IDC_ABOUT_ASK_DOWNLOAD) == BST_CHECKED);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return CChildPage::DialogProc(message, wParam, lParam);
}
