#include "updater/OptionsPages.h"

#include <cstdio>

#include "updater/TavrelIds.h"
#include "updater/TavrelText.h"

namespace {

// A proxy address longer than this would not read back from the registry.
const int kMaxProxyAddress = 129;

const int kCustomControls[] = {IDC_SCHEDULE_TIME_LABEL, IDC_SCHEDULE_HOUR, IDC_SCHEDULE_COLON, IDC_SCHEDULE_MINUTE,
                               IDC_SCHEDULE_DAYS_LABEL};

void FillNumberList(HWND list, int count, DWORD selected) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        wchar_t text[8] = {};
        swprintf(text, 8, L"%02d", i);
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageW(list, CB_SETCURSEL, selected < static_cast<DWORD>(count) ? selected : static_cast<WPARAM>(-1), 0);
}

}  // namespace

const DayBox (&DayBoxes())[7] {
    static const DayBox boxes[7] = {{IDC_DAY_SUNDAY, 0x01},   {IDC_DAY_MONDAY, 0x02},   {IDC_DAY_TUESDAY, 0x04},
                                    {IDC_DAY_WEDNESDAY, 0x08}, {IDC_DAY_THURSDAY, 0x10}, {IDC_DAY_FRIDAY, 0x20},
                                    {IDC_DAY_SATURDAY, 0x40}};
    return boxes;
}

INT_PTR CBaseOptionsDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        OnCommand(LOWORD(wParam));
        return TRUE;
    }
    return CQVDialogBaseChild::DialogProc(message, wParam, lParam);
}

CGeneralOptionsDlg::CGeneralOptionsDlg() : CBaseOptionsDlg(IDD_OPTIONS_GENERAL, IDS_PAGE_GENERAL) {}

BOOL CGeneralOptionsDlg::OnInitDialog() {
    m_port.Attach(GetDlgItem(Window(), IDC_PROXY_PORT));
    SendDlgItemMessageW(Window(), IDC_PROXY_PORT, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessageW(Window(), IDC_PROXY_ADDRESS, EM_LIMITTEXT, kMaxProxyAddress, 0);
    return FALSE;
}

void CGeneralOptionsDlg::EnableProxyFields(bool on) const {
    Enable(IDC_PROXY_ADDRESS, on);
    Enable(IDC_PROXY_PORT, on);
}

void CGeneralOptionsDlg::Fill(const CQuilletOptions& options) {
    Check(IDC_USE_PROXY, options.useProxy != 0);
    EnableProxyFields(options.useProxy != 0);
    Check(IDC_OPTIONS_CLOSE_WINDOW, options.closeWindow != 0);
    SetDlgItemInt(Window(), IDC_PROXY_PORT, options.proxyPort, FALSE);
    SetDlgItemTextW(Window(), IDC_PROXY_ADDRESS, options.proxyAddress.c_str());
}

bool CGeneralOptionsDlg::Apply(CQuilletOptions& options) {
    wchar_t address[kMaxProxyAddress + 1] = {};
    GetDlgItemTextW(Window(), IDC_PROXY_ADDRESS, address, kMaxProxyAddress + 1);
    options.proxyAddress = address;
    BOOL read = FALSE;
    options.proxyPort = GetDlgItemInt(Window(), IDC_PROXY_PORT, &read, FALSE);
    options.useProxy = Checked(IDC_USE_PROXY) ? 1 : 0;
    options.closeWindow = Checked(IDC_OPTIONS_CLOSE_WINDOW) ? 1 : 0;
    // The dialog has no control for it: saving the options turns it off.
    options.checkAtStartUp = 0;
    return true;
}

void CGeneralOptionsDlg::Reset() {
    Check(IDC_USE_PROXY, false);
    EnableProxyFields(false);
    Check(IDC_OPTIONS_CLOSE_WINDOW, true);
    SetDlgItemTextW(Window(), IDC_PROXY_ADDRESS, L"");
    SetDlgItemInt(Window(), IDC_PROXY_PORT, 80, FALSE);
}

void CGeneralOptionsDlg::OnCommand(int id) {
    if (id != IDC_USE_PROXY) return;
    EnableProxyFields(Checked(IDC_USE_PROXY));
    SetFocus(GetDlgItem(Window(), IDC_PROXY_ADDRESS));
}

CScheduleOptionsDlg::CScheduleOptionsDlg() : CBaseOptionsDlg(IDD_OPTIONS_SCHEDULE, IDS_PAGE_SCHEDULE) {}

BOOL CScheduleOptionsDlg::OnInitDialog() {
    FillNumberList(GetDlgItem(Window(), IDC_SCHEDULE_HOUR), 24, 2);
    FillNumberList(GetDlgItem(Window(), IDC_SCHEDULE_MINUTE), 60, 15);
    return FALSE;
}

void CScheduleOptionsDlg::ShowDescription(UINT textId) const {
    for (int id : kCustomControls) Show(id, false);
    for (const DayBox& day : DayBoxes()) Show(day.id, false);
    SetDlgItemTextW(Window(), IDC_SCHEDULE_GROUP, TavrelText(IDS_GROUP_DESCRIPTION).c_str());
    SetDlgItemTextW(Window(), IDC_SCHEDULE_DESCRIPTION, TavrelText(textId).c_str());
    Show(IDC_SCHEDULE_DESCRIPTION, true);
}

void CScheduleOptionsDlg::ShowCustom(bool days) const {
    Show(IDC_SCHEDULE_DESCRIPTION, false);
    SetDlgItemTextW(Window(), IDC_SCHEDULE_GROUP, TavrelText(IDS_GROUP_CUSTOM).c_str());
    for (int id : kCustomControls) Show(id, true);
    for (const DayBox& day : DayBoxes()) Show(day.id, days);
}

void CScheduleOptionsDlg::Fill(const CQuilletOptions& options) {
    Check(IDC_SCHEDULE_AUTOMATIC, options.updateType == CQuilletOptions::kAutomatic);
    Check(IDC_SCHEDULE_CUSTOM, options.updateType == CQuilletOptions::kCustom);
    const bool weekly = options.taskType == CQuilletOptions::kWeekly;
    for (const DayBox& day : DayBoxes()) Check(day.id, weekly && (options.daysOfTheWeek & day.bit));
    FillNumberList(GetDlgItem(Window(), IDC_SCHEDULE_HOUR), 24, options.hour);
    FillNumberList(GetDlgItem(Window(), IDC_SCHEDULE_MINUTE), 60, options.minute);
    if (options.updateType == CQuilletOptions::kCustom)
        // The days are shown for every stored kind of schedule: applying
        // makes it weekly and needs a day, so they must be there to choose.
        ShowCustom(true);
    else
        ShowDescription(options.updateType == CQuilletOptions::kAutomatic ? IDS_AUTOMATIC_DESCRIPTION
                                                                          : IDS_MANUAL_DESCRIPTION);
}

bool CScheduleOptionsDlg::Apply(CQuilletOptions& options) {
    if (!Checked(IDC_SCHEDULE_CUSTOM)) {
        options.updateType = CQuilletOptions::kAutomatic;
        return true;
    }
    options.updateType = CQuilletOptions::kCustom;
    options.taskType = CQuilletOptions::kWeekly;
    options.weeksInterval = 1;
    options.daysOfTheWeek = 0;
    for (const DayBox& day : DayBoxes())
        if (Checked(day.id)) options.daysOfTheWeek |= day.bit;
    const LRESULT hour = SendDlgItemMessageW(Window(), IDC_SCHEDULE_HOUR, CB_GETCURSEL, 0, 0);
    const LRESULT minute = SendDlgItemMessageW(Window(), IDC_SCHEDULE_MINUTE, CB_GETCURSEL, 0, 0);
    options.hour = hour == CB_ERR ? 0 : static_cast<DWORD>(hour);
    options.minute = minute == CB_ERR ? 15 : static_cast<DWORD>(minute);
    return options.daysOfTheWeek != 0;
}

void CScheduleOptionsDlg::Reset() {
    Check(IDC_SCHEDULE_AUTOMATIC, true);
    Check(IDC_SCHEDULE_CUSTOM, false);
    ShowDescription(IDS_AUTOMATIC_DESCRIPTION);
}

void CScheduleOptionsDlg::OnCommand(int id) {
    if (id == IDC_SCHEDULE_AUTOMATIC) ShowDescription(IDS_AUTOMATIC_DESCRIPTION);
    if (id == IDC_SCHEDULE_CUSTOM) ShowCustom(true);
}
