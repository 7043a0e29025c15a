#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/UniqueResource.h"
#include "updater/HtmlCtrl.h"
#include "updater/QuilletProgressCtrl.h"
#include "updater/UpdateEventQueue.h"
#include "updater/UpdateRows.h"
#include "updater/UpdateSettingsStore.h"

class CMarlodinUpdateApp;
class CMarlodinUpdateParam;

// Restarts the computer (shutdown privilege, then a forced reboot for
// planned maintenance): 0 when asked, -1 without a token, -12 when both
// attempts failed. An automated run sets TAVREL_RESTART_LOG to a file: the
// computer is not restarted, a line "restart" is appended to the file and
// the result is 0.
int RestartComputer();

// The update window: one row per product with its status and progress bar,
// the promotion view, stopping, options and the close-by-itself choice.
class CMarlodinUpdateDlg {
public:
    CMarlodinUpdateDlg(CMarlodinUpdateParam& param, CMarlodinUpdateApp& app, bool optionsMode, bool newProduct);
    ~CMarlodinUpdateDlg();
    CMarlodinUpdateDlg(const CMarlodinUpdateDlg&) = delete;
    CMarlodinUpdateDlg& operator=(const CMarlodinUpdateDlg&) = delete;

    INT_PTR DoModal();

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL OnInitDialog();
    void AddColumns();
    void PaintIcon();
    void RestorePosition();
    void OnStart();
    void OnCommand(int id);
    void OnStartStop();
    void OnOptions();
    void OnClose();
    void CloseDown();
    void OnForwarded(WPARAM wParam);
    void OnDestroy();
    void OnMouse(UINT message, LPARAM lParam);
    LRESULT OnNotify(const NMHDR& header);
    LRESULT OnListCustomDraw(NMLVCUSTOMDRAW& draw);
    bool RefuseColumnChange(const NMHEADERW& change) const;

    void DrainEvents();
    void OnWarning(const std::wstring& text);
    void OnFinished(INT_PTR flags);
    void OnRowEvent(const RowEvent& event);
    void OnRemoveRows(int row);
    void UpdateScrollAllowance();
    void LayoutBars();
    void SetStartStopText(UINT id);
    bool ButtonReads(UINT id) const;
    bool AskRestart();

    CMarlodinUpdateParam& m_param;
    CMarlodinUpdateApp& m_app;
    CUpdateSettingsStore m_store;
    HWND m_window = nullptr;
    HWND m_list = nullptr;
    bool m_optionsMode;
    bool m_newProduct;
    bool m_optionsOpen = false;
    bool m_finished = false;
    bool m_restartNeeded = false;
    bool m_restartAsked = false;
    bool m_scrollAllowance = true;
    UniqueHandle m_endHandle;  // a duplicate of the library's end handle
    CUpdateRows m_rows;
    std::vector<std::unique_ptr<CQuilletProgressCtrl>> m_bars;
    std::unique_ptr<CHtmlCtrl> m_html;
    HICON m_icon = nullptr;
    std::thread m_closer;
    UniqueHandle m_closerRelease{CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // the window is gone: stop waiting
};
