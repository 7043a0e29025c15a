#pragma once
#include <windows.h>
#include <mstask.h>

#include "ui/GlassButton.h"
#include "ui/QVDialogBase.h"
#include "ui/SchedulePageLogic.h"

// The small modal dialog of a scan schedule: weekdays and a start time.
// OK is enabled only while a day is ticked. A new dialog starts with
// Thursday at 05:00.
class CDlgScheduleOptions : public CQVDialogBase {
public:
    CDlgScheduleOptions();
    void Load(const TASK_TRIGGER& trigger) { m_values = ValuesFromTrigger(trigger); }
    const ScheduleValues& Values() const { return m_values; }
    // Modal; the button that closed it (IDOK or IDCANCEL), -1 on failure.
    INT_PTR Run(HWND owner, HINSTANCE resources) { return DoModal(owner, resources); }

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateOk();
    ScheduleValues ReadControls() const;

    ScheduleValues m_values;
    CGlassButton m_ok, m_cancel;
};
