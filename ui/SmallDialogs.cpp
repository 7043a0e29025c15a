#include "ui/SmallDialogs.h"

#include "app/StartupMessageBox.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/Skin.h"

namespace {

// The running-program question's results (-1 is a dialog that failed).
enum : INT_PTR { kCallOff = 0, kClose = 1, kSkip = 2, kAnyway = 3 };

void ApplyDialogLook(CQVDialogBase& dialog) {
    CSkin& skin = TheSkin();
    dialog.SetClientColor(skin.GetColor(L"client/bg"));
    dialog.SetFrameColor(skin.GetColor(L"nav/frame/alt"));
    dialog.SetCaption(skin.LoadResString(IDS_APP_TITLE));
}

}  // namespace

CDlgConfirm::CDlgConfirm() : CQVDialogBase(IDD_CONFIRM) { ApplyDialogLook(*this); }

BOOL CDlgConfirm::OnInitDialog() {
    HWND w = Window();
    CSkin& skin = TheSkin();
    if (m_messageId) SetDlgItemTextW(w, IDC_CONFIRM_TEXT, skin.LoadResString(m_messageId).c_str());
    m_word = skin.LoadResString(IDS_CONFIRM_WORD);
    SendDlgItemMessageW(w, IDC_CONFIRM_EDIT, EM_LIMITTEXT, m_word.size(), 0);
    EnableWindow(GetDlgItem(w, IDOK), FALSE);
    m_ok.Attach(GetDlgItem(w, IDOK), 8, nullptr, true);
    m_cancel.Attach(GetDlgItem(w, IDCANCEL), 8);
    SetFocus(GetDlgItem(w, IDC_CONFIRM_EDIT));
    return FALSE;  // the focus is set
}

INT_PTR CDlgConfirm::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        HWND w = Window();
        switch (LOWORD(wParam)) {
        case IDC_CONFIRM_EDIT:
            if (HIWORD(wParam) == EN_UPDATE || HIWORD(wParam) == EN_CHANGE) {
                wchar_t typed[64] = {};
                GetDlgItemTextW(w, IDC_CONFIRM_EDIT, typed, 64);
                EnableWindow(GetDlgItem(w, IDOK), ConfirmationMatches(typed, m_word) ? TRUE : FALSE);
            }
            return TRUE;
        case IDOK:
            if (IsWindowEnabled(GetDlgItem(w, IDOK))) EndDialog(w, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(w, 2);
            return TRUE;
        default:
            break;
        }
    }
    return CQVDialogBase::DialogProc(message, wParam, lParam);
}

CDlgRestart::CDlgRestart() : CQVDialogBase(IDD_RESTART) { ApplyDialogLook(*this); }

INT_PTR CDlgRestart::Ask(HWND owner, HINSTANCE resources) {
    if (GetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr, 0) != 0) {
        ShowMessageBox(owner, L"restart prompt", TheSkin().LoadResString(IDS_APP_TITLE), MB_OKCANCEL);
        return 2;
    }
    return DoModal(owner, resources);
}

BOOL CDlgRestart::OnInitDialog() {
    m_ok.Attach(GetDlgItem(Window(), IDOK), 8, nullptr, true);
    m_cancel.Attach(GetDlgItem(Window(), IDCANCEL), 8);
    return TRUE;
}

INT_PTR CDlgRestart::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(Window(), LOWORD(wParam) == IDOK ? 1 : 2);
        return TRUE;
    }
    return CQVDialogBase::DialogProc(message, wParam, lParam);
}

CDlgRunningProgram::CDlgRunningProgram(std::wstring text)
    : CQVDialogBase(IDD_RUNNING_PROGRAM), m_text(std::move(text)) {
    ApplyDialogLook(*this);
}

RunningChoice CDlgRunningProgram::Ask(HWND owner, HINSTANCE resources) {
    if (GetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr, 0) != 0) {
        ShowMessageBox(owner, m_text, TheSkin().LoadResString(IDS_APP_TITLE), MB_OK | MB_ICONWARNING);
        return RunningChoice::Skip;
    }
    switch (DoModal(owner, resources)) {
    case kClose: return RunningChoice::CloseAndGoOn;
    case kSkip: return RunningChoice::Skip;
    case kAnyway: return RunningChoice::CleanAnyway;
    default: return RunningChoice::Cancel;
    }
}

BOOL CDlgRunningProgram::OnInitDialog() {
    HWND w = Window();
    SetDlgItemTextW(w, IDC_RUNNING_TEXT, m_text.c_str());
    m_close.Attach(GetDlgItem(w, IDC_RUNNING_CLOSE), 8);
    m_skip.Attach(GetDlgItem(w, IDC_RUNNING_SKIP), 8, nullptr, true);
    m_anyway.Attach(GetDlgItem(w, IDC_RUNNING_ANYWAY), 8);
    SetFocus(GetDlgItem(w, IDC_RUNNING_SKIP));
    return FALSE;  // the focus is set
}

INT_PTR CDlgRunningProgram::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDC_RUNNING_CLOSE: EndDialog(Window(), kClose); return TRUE;
        case IDOK:  // Enter: the default button
        case IDC_RUNNING_SKIP: EndDialog(Window(), kSkip); return TRUE;
        case IDC_RUNNING_ANYWAY: EndDialog(Window(), kAnyway); return TRUE;
        case IDCANCEL: EndDialog(Window(), kCallOff); return TRUE;
        default: break;
        }
    }
    return CQVDialogBase::DialogProc(message, wParam, lParam);
}

int AppMessageBox(HWND owner, const std::wstring& text, UINT style) {
    return ShowMessageBox(owner, text, TheSkin().LoadResString(IDS_APP_TITLE), style);
}

int AppMessageBox(HWND owner, UINT textId, UINT style) {
    return AppMessageBox(owner, TheSkin().LoadResString(textId), style);
}
