#pragma once
#include <windows.h>

#include "updater/ProxyPortEdit.h"
#include "updater/QVDialogBase.h"
#include "updater/QuilletOptions.h"

// A page of the options dialog: fills its controls from the record when it
// opens, copies them back on apply, and puts them to the defaults on reset.
class CBaseOptionsDlg : public tavrel::CQVDialogBaseChild {
public:
    CBaseOptionsDlg(UINT templateId, UINT titleId) : CQVDialogBaseChild(templateId), m_titleId(titleId) {}
    UINT TitleId() const { return m_titleId; }

    virtual void Fill(const CQuilletOptions& options) = 0;
    // False when the controls hold no valid choice; the record may then be
    // partly written.
    virtual bool Apply(CQuilletOptions& options) = 0;
    virtual void Reset() = 0;

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void OnCommand(int /*id*/) {}
    void Enable(int id, bool on) const { EnableWindow(GetDlgItem(Window(), id), on); }
    void Show(int id, bool on) const { ShowWindow(GetDlgItem(Window(), id), on ? SW_SHOW : SW_HIDE); }
    void Check(int id, bool on) const { CheckDlgButton(Window(), id, on ? BST_CHECKED : BST_UNCHECKED); }
    bool Checked(int id) const { return IsDlgButtonChecked(Window(), id) == BST_CHECKED; }

private:
    UINT m_titleId;
};

// "Allgemein": the proxy and closing the update window.
class CGeneralOptionsDlg : public CBaseOptionsDlg {
public:
    CGeneralOptionsDlg();
    void Fill(const CQuilletOptions& options) override;
    bool Apply(CQuilletOptions& options) override;
    void Reset() override;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void EnableProxyFields(bool on) const;
    CProxyPortEdit m_port;
};

// "Zeitplan": automatic or custom updates, the custom time and days.
class CScheduleOptionsDlg : public CBaseOptionsDlg {
public:
    CScheduleOptionsDlg();
    void Fill(const CQuilletOptions& options) override;
    bool Apply(CQuilletOptions& options) override;
    void Reset() override;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void ShowDescription(UINT textId) const;
    void ShowCustom(bool days) const;
};

// The day check boxes with their bits (1 Sunday ... 0x40 Saturday).
struct DayBox {
    int id;
    DWORD bit;
};
const DayBox (&DayBoxes())[7];
