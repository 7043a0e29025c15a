/*
 * Modal dialog that edits one ScheduleValues: it fills hour and minute combo boxes and seven day
 * check boxes from m_values, and copies the controls back into m_values only when it closes.
 * Callers Load a trigger before Run and read Values after it returns IDOK. OK is enabled only
 * while AnyDayTicked is true for the current controls.
 */
#include "ui/DlgScheduleOptions.h"

#include <cwchar>

#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/Skin.h"

CDlgScheduleOptions::CDlgScheduleOptions() : CQVDialogBase(IDD_SCHEDULE_OPTIONS) {
    CSkin& skin = TheSkin();
    SetClientColor(skin.GetColor(L"client/bg"));
    SetFrameColor(skin.GetColor(L"nav/frame"));
    SetCaption(skin.LoadResString(IDS_SCHEDULE_DIALOG_TITLE));
}

BOOL CDlgScheduleOptions::OnInitDialog() {
    HWND w = Window();
    for (int id : {IDC_SCHEDULE_HOUR, IDC_SCHEDULE_MINUTE}) {
        // Entry index equals the number shown, so hour 7 is "07" at index 7; CB_SETCURSEL and
        // CB_GETCURSEL rely on this.
        const int entries = id == IDC_SCHEDULE_HOUR ? 24 : 60;
        for (int n = 0; n < entries; ++n) {
            wchar_t text[8] = {};
            std::swprintf(text, 8, L"%.2d", n);
            SendDlgItemMessageW(w, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
    }
    // Out-of-range values fall back to 0, so a valid entry is always selected.
    const int hour = m_values.hour >= 0 && m_values.hour < 24 ? m_values.hour : 0;
    const int minute = m_values.minute >= 0 && m_values.minute < 60 ? m_values.minute : 0;
    SendDlgItemMessageW(w, IDC_SCHEDULE_HOUR, CB_SETCURSEL, hour, 0);
    SendDlgItemMessageW(w, IDC_SCHEDULE_MINUTE, CB_SETCURSEL, minute, 0);
    for (int day = 0; day < 7; ++day)
        CheckDlgButton(w, IDC_SCHEDULE_SUNDAY + day, m_values.days[day] ? BST_CHECKED : BST_UNCHECKED);
    m_ok.Attach(GetDlgItem(w, IDOK), 8, nullptr, true);
    m_cancel.Attach(GetDlgItem(w, IDCANCEL), 8);
    // Sets OK's first enabled state from the ticks just applied.
    UpdateOk();
    return TRUE;
}

ScheduleValues CDlgScheduleOptions::ReadControls() const {
    HWND w = Window();
    ScheduleValues values;
    for (int day = 0; day < 7; ++day) values.days[day] = IsDlgButtonChecked(w, IDC_SCHEDULE_SUNDAY + day) == BST_CHECKED;
    const LRESULT hour = SendDlgItemMessageW(w, IDC_SCHEDULE_HOUR, CB_GETCURSEL, 0, 0);
    const LRESULT minute = SendDlgItemMessageW(w, IDC_SCHEDULE_MINUTE, CB_GETCURSEL, 0, 0);
    // With no selection, the hour or minute becomes 0.
    values.hour = hour == CB_ERR ? 0 : static_cast<int>(hour);
    values.minute = minute == CB_ERR ? 0 : static_cast<int>(minute);
    return values;
}

void CDlgScheduleOptions::UpdateOk() { EnableWindow(GetDlgItem(Window(), IDOK), AnyDayTicked(ReadControls())); }

INT_PTR CDlgScheduleOptions::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id >= IDC_SCHEDULE_SUNDAY && id <= IDC_SCHEDULE_SATURDAY) {
            // Each day click re-evaluates OK.
            UpdateOk();
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL) {
            // Enter reaches OK through the dialog manager even while it is
            // disabled: without a day there is nothing to schedule.
            if (id == IDOK && !IsWindowEnabled(GetDlgItem(Window(), IDOK))) return TRUE;
            // m_values is overwritten on Cancel too; RunOptions uses Values only after IDOK.
            m_values = ReadControls();
            EndDialog(Window(), id);
            return TRUE;
        }
    }
    return CQVDialogBase::DialogProc(message, wParam, lParam);
}
