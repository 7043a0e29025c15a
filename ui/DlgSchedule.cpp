/*
 * Shows the triggers of the user's scan task in a list box and lets the user add, edit and delete
 * them through the modal schedule options dialog, writing each change to CTaskScheduler at once
 * and then rereading everything through Refresh. OnInitDialog first asks the scheduler to ensure
 * the scan task exists, with the program's folder and the "--autoscan" argument, before the first
 * Refresh. Refresh sets m_showsTriggers and m_standIn, which Add, Edit, Delete and UpdateButtons
 * consult, because while the list shows a single text row instead of triggers, its rows do not map
 * to trigger indexes.
 */
#include "ui/DlgSchedule.h"

#include <commctrl.h>

#include <vector>

#include "base/FileBytes.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/DlgScheduleOptions.h"
#include "ui/SchedulePageLogic.h"
#include "ui/Skin.h"
#include "ui/SmallDialogs.h"

CDlgSchedule::CDlgSchedule(ICommonInterface& common, HINSTANCE resources)
    : CChildPage(IDD_SCHEDULE_PAGE, common), m_resources(resources) {}

CDlgSchedule::~CDlgSchedule() {
    // Removes the subclass that OnInitDialog installed with id 1 and this page as data, so
    // ListProc is never handed a destroyed page.
    if (HWND list = Item(IDC_SCHEDULE_LIST)) RemoveWindowSubclass(list, &ListProc, 1);
}

BOOL CDlgSchedule::OnInitDialog() {
    HWND w = Window();
    CSkin& skin = TheSkin();
    std::wstring user, domain;
    CTaskScheduler::GetCurrentAccount(user, domain);
    const std::wstring program = ModuleFilePath(nullptr);
    const size_t slash = program.rfind(L'\\');
    // The folder is the program's path up to its last backslash, or empty when there is none; the
    // result of EnsureScanTask is ignored, and the page lists whatever triggers the scheduler then
    // returns.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
    (void)m_scheduler.EnsureScanTask(skin.LoadResString(IDS_WINDOW_TITLE), user, domain, program, folder,
                                     skin.LoadResString(IDS_APP_TITLE), L"--autoscan");
    SetWindowSubclass(Item(IDC_SCHEDULE_LIST), &ListProc, 1, reinterpret_cast<DWORD_PTR>(this));
    m_add.Attach(Item(IDC_SCHEDULE_ADD), 8);
    m_edit.Attach(Item(IDC_SCHEDULE_EDIT), 8);
    m_delete.Attach(Item(IDC_SCHEDULE_DELETE), 8);
    // Fills the list with no row selected, so UpdateButtons leaves Edit and Delete disabled from
    // the start.
    Refresh(-1);
    Resize().Add(w, IDC_SCHEDULE_INTRO, kGrowWidth);
    Resize().Add(w, IDC_SCHEDULE_LIST, kGrowWidth | kGrowHeight);
    for (int id : {IDC_SCHEDULE_ADD, IDC_SCHEDULE_EDIT, IDC_SCHEDULE_DELETE}) Resize().Add(w, id, kMoveDown);
    return TRUE;
}

LRESULT CALLBACK CDlgSchedule::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR data) {
    // The list's first erase would flash the system colour before the page
    // has painted; later erases take their course.
    auto* self = reinterpret_cast<CDlgSchedule*>(data);
    // m_listErased belongs to the page, so only the first erase of its list is skipped; returning
    // TRUE tells the list the background needs no erasing.
    if (message == WM_ERASEBKGND && self && !self->m_listErased) {
        self->m_listErased = true;
        return TRUE;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void CDlgSchedule::Refresh(int select) {
    HWND list = Item(IDC_SCHEDULE_LIST);
    // Stays true unless no trigger text is left to show below.
    m_showsTriggers = true;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::wstring> texts;
    m_scheduler.ListTriggerTexts(texts);
    TASK_TRIGGER first = {};
    const bool firstRead = !texts.empty() && m_scheduler.GetTrigger(0, first);
    // Trigger 0 is read only when texts exist, and IsNoSchedule gets null if that read fails; when
    // m_standIn is set, the texts are dropped so the no-schedules row shows, and Add then
    // overwrites trigger 0 instead of appending.
    m_standIn = !texts.empty() && IsNoSchedule(static_cast<int>(texts.size()), firstRead ? &first : nullptr);
    if (m_standIn) texts.clear();
    const std::wstring unreadable = TheSkin().LoadResString(IDS_SCHEDULE_UNREADABLE);
    // An empty text is shown as the unreadable string rather than skipped, so row n stays trigger
    // n for Edit and Delete.
    for (const std::wstring& text : texts)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((text.empty() ? unreadable : text).c_str()));
    if (texts.empty()) {
        m_showsTriggers = false;
        const std::wstring none = TheSkin().LoadPlainResString(IDS_NO_SCHEDULES);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
        // The text row is never selected, because it is no trigger.
        select = -1;
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
    UpdateButtons();
}

int CDlgSchedule::SelectedRow() const {
    const LRESULT row = SendMessageW(Item(IDC_SCHEDULE_LIST), LB_GETCURSEL, 0, 0);
    // LB_ERR, meaning no selection, becomes -1.
    return row == LB_ERR ? -1 : static_cast<int>(row);
}

void CDlgSchedule::UpdateButtons() {
    // A click on the no-schedules row would select it; the selection is removed so Edit and Delete
    // stay disabled.
    if (!m_showsTriggers) SendMessageW(Item(IDC_SCHEDULE_LIST), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    const bool selected = SelectedRow() >= 0;
    Enable(IDC_SCHEDULE_EDIT, selected);
    Enable(IDC_SCHEDULE_DELETE, selected);
}

bool CDlgSchedule::RunOptions(CDlgScheduleOptions& dialog) {
    // m_options points at the dialog only while Run is modal, which is what OpenOptions reports.
    m_options = &dialog;
    const INT_PTR result = dialog.Run(Window(), m_resources);
    m_options = nullptr;
    return result == IDOK;
}

void CDlgSchedule::Add() {
    // The limit is checked before the dialog opens, so the user is not asked for a schedule that
    // could not be stored.
    if (!MayAddTrigger(m_scheduler.GetTriggerCount())) {
        AppMessageBox(Window(), TheSkin().LoadPlainResString(IDS_TOO_MANY_SCHEDULES), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CDlgScheduleOptions dialog;
    if (!RunOptions(dialog)) return;
    SYSTEMTIME today{};
    GetLocalTime(&today);
    // The new trigger is built from the dialog's values and today's local date.
    const TASK_TRIGGER trigger = NewScheduleTrigger(dialog.Values(), today);
    // rowsBefore is the row the appended trigger will occupy: with three triggers listed it is 3,
    // so the new fourth row gets selected; with the text row showing it is 0.
    const int rowsBefore =
        m_showsTriggers ? static_cast<int>(SendMessageW(Item(IDC_SCHEDULE_LIST), LB_GETCOUNT, 0, 0)) : 0;
    // When m_standIn is set, trigger 0 is replaced, so the task still has a single trigger; write
    // failures are ignored and show up only in the reread list.
    if (m_standIn)
        (void)m_scheduler.SetTrigger(trigger, 0);
    else
        (void)m_scheduler.AddTrigger(&trigger);
    Refresh(rowsBefore);
}

void CDlgSchedule::Edit() {
    const int row = SelectedRow();
    if (row < 0 || !m_showsTriggers) return;
    TASK_TRIGGER trigger = {};
    // The stored trigger is the base into which StoreValuesIntoTrigger writes the dialog's values;
    // an unreadable trigger opens no dialog.
    if (!m_scheduler.GetTrigger(row, trigger)) return;
    CDlgScheduleOptions dialog;
    dialog.Load(trigger);
    if (!RunOptions(dialog)) return;
    StoreValuesIntoTrigger(dialog.Values(), trigger);
    (void)m_scheduler.SetTrigger(trigger, row);
    // Reselects the same row after the reread.
    Refresh(row);
}

void CDlgSchedule::Delete() {
    const int row = SelectedRow();
    if (row < 0 || !m_showsTriggers) return;
    // The count is taken before deleting, so RowAfterDelete works from the old row and the old
    // count.
    const int rows = static_cast<int>(SendMessageW(Item(IDC_SCHEDULE_LIST), LB_GETCOUNT, 0, 0));
    (void)m_scheduler.DeleteTrigger(row);
    Refresh(RowAfterDelete(row, rows));
}

INT_PTR CDlgSchedule::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SCHEDULE_ADD: Add(); return TRUE;
        case IDC_SCHEDULE_EDIT: Edit(); return TRUE;
        case IDC_SCHEDULE_DELETE: Delete(); return TRUE;
        // List notifications reach the page through WM_COMMAND with the list's id, and each one
        // re-evaluates the buttons.
        case IDC_SCHEDULE_LIST: UpdateButtons(); return TRUE;
        default: break;
        }
        break;
    default:
        break;
    }
    return CChildPage::DialogProc(message, wParam, lParam);
}
