#pragma once
#include <windows.h>

#include "app/TaskScheduler.h"
#include "ui/ChildPage.h"
#include "ui/GlassButton.h"

class CDlgScheduleOptions;

// The schedule page: the triggers of the user's scan task, in the
// scheduler's words, with Add, Edit and Delete. Every schedule made here is
// weekly. Changes reach the scheduler at once.
class CDlgSchedule : public CChildPage {
public:
    CDlgSchedule(ICommonInterface& common, HINSTANCE resources);
    ~CDlgSchedule() override;

    // The scan task the page shows (made at set-up when the user had none).
    const std::wstring& TaskName() const { return m_scheduler.CurrentTask(); }
    // The options dialog while Add or Edit shows it, else null.
    CDlgScheduleOptions* OpenOptions() const { return m_options; }
    bool ShowsTriggers() const { return m_showsTriggers; }
    // Rereads the task's triggers and selects the row (-1: none).
    void Refresh(int select);

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);
    void Add();
    void Edit();
    void Delete();
    void UpdateButtons();
    int SelectedRow() const;
    // Runs the dialog; true when it closed with OK.
    bool RunOptions(CDlgScheduleOptions& dialog);

    HINSTANCE m_resources;
    CTaskScheduler m_scheduler;
    CGlassButton m_add, m_edit, m_delete;
    CDlgScheduleOptions* m_options = nullptr;
    bool m_showsTriggers = false;
    bool m_standIn = false;  // the task's only trigger is disabled: no schedule
    bool m_listErased = false;
};
