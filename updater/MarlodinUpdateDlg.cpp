#include "updater/MarlodinUpdateDlg.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include "app/StartupMessageBox.h"
#include "base/FileBytes.h"
#include "ui/Dpi.h"
#include "updater/MarlodinUpdateApp.h"
#include "updater/MarlodinUpdateParam.h"
#include "updater/OpenAddress.h"
#include "updater/OptionsDlg.h"
#include "updater/UpdateTask.h"
#include "updater/TavrelIds.h"
#include "updater/TavrelText.h"
#include "updater/UpdateMessages.h"

namespace {

const int kProductColumn = 0, kStatusColumn = 1, kProgressColumn = 2;
const int kMinColumnWidth = 30;

bool EnablePrivilege(HANDLE token, const wchar_t* name) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    return LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
           AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
}

bool NeedsVerticalScrollBar(HWND list) { return (GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL) != 0; }

void SetCell(HWND list, int row, int column, const std::wstring& text) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

int RestartComputer() {
    wchar_t log[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"TAVREL_RESTART_LOG", log, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        UniqueFile file(CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (file) WriteFile(file.get(), "restart\r\n", 9, &written, nullptr);
        return 0;
    }
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) return -1;
    const DWORD reason = SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_MAINTENANCE;
    for (int attempt = 0; attempt < 2; ++attempt) {
        (void)EnablePrivilege(token.get(), SE_SHUTDOWN_NAME);
        if (ExitWindowsEx(EWX_REBOOT | EWX_FORCE, reason)) return 0;
    }
    return -12;
}

CMarlodinUpdateDlg::CMarlodinUpdateDlg(CMarlodinUpdateParam& param, CMarlodinUpdateApp& app, bool optionsMode,
                                       bool newProduct)
    : m_param(param), m_app(app), m_store(app.Config().updateRegSettings), m_optionsMode(optionsMode),
      m_newProduct(newProduct) {}

CMarlodinUpdateDlg::~CMarlodinUpdateDlg() {
    if (m_closerRelease) SetEvent(m_closerRelease.get());
    if (m_closer.joinable()) m_closer.join();
}

INT_PTR CMarlodinUpdateDlg::DoModal() {
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_UPDATE), nullptr,
                                           &CMarlodinUpdateDlg::StaticDialogProc, reinterpret_cast<LPARAM>(this));
    // The window is gone: the closing thread has nothing left to end. The
    // library is stopped and waited for when the binding unloads it.
    if (m_closerRelease) SetEvent(m_closerRelease.get());
    if (m_closer.joinable()) m_closer.join();
    return result;
}

INT_PTR CALLBACK CMarlodinUpdateDlg::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CMarlodinUpdateDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CMarlodinUpdateDlg*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_window = window;
    }
    if (!self) return FALSE;
    try {
        const INT_PTR result = self->DialogProc(message, wParam, lParam);
        if (message == WM_NCDESTROY) self->m_window = nullptr;
        return result;
    } catch (...) {
        return FALSE;
    }
}

INT_PTR CMarlodinUpdateDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_TIMER:
        if (wParam == kStartTimer) OnStart();
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_UPDATE_EVENTS:
        DrainEvents();
        return TRUE;
    case WM_UPDATE_FORWARDED:
        OnForwarded(wParam);
        return TRUE;
    case WM_UPDATE_LAYOUT_BARS:
        LayoutBars();
        return TRUE;
    case WM_UPDATE_END:
        EndDialog(m_window, static_cast<INT_PTR>(wParam));
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        OnMouse(message, lParam);
        return TRUE;
    case WM_ERASEBKGND:
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (message == WM_PAINT && IsIconic(m_window)) {
            PaintIcon();
            return TRUE;
        }
        m_param.Frame().Paint(m_window, message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr);
        return TRUE;
    case WM_DRAWITEM:
        return m_param.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(m_param.BackgroundBrush());
    case WM_NOTIFY: {
        const LRESULT result = OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, result);
        return TRUE;
    }
    }
    return FALSE;
}

BOOL CMarlodinUpdateDlg::OnInitDialog() {
    m_icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_UPDATE));
    if (m_icon) {
        SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
        SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    }
    SetWindowTextW(m_window, TavrelText(IDS_UPDATE_TITLE).c_str());
    CheckDlgButton(m_window, IDC_CLOSE_WHEN_DONE, m_store.ReadCloseWindow() ? BST_CHECKED : BST_UNCHECKED);
    m_list = GetDlgItem(m_window, IDC_PRODUCT_LIST);
    AddColumns();
    m_param.AddLogo(m_window, IDC_LOGO, m_app.ProgramFolder() + L"\\Images\\Logo.png");
    m_param.Frame().SetTitle(TavrelText(IDS_UPDATE_CAPTION));
    m_param.Frame().ApplyRegion(m_window);
    RestorePosition();

    const UINT dpi = WindowDpi(m_window);
    RECT html = {ScalePx(25, dpi), ScalePx(85, dpi), ScalePx(558, dpi), ScalePx(266, dpi)};
    m_html = std::make_unique<CHtmlCtrl>(std::vector<HtmlCommand>{{L"BUTTON_CLICK", ID_PROMOTION_CLICK}});
    m_html->Create(m_window, html, IDC_HTML_VIEW);

    SetTimer(m_window, kStartTimer, 200, nullptr);
    SetForegroundWindow(m_window);
    SetFocus(GetDlgItem(m_window, IDC_START_STOP));
    return FALSE;
}

void CMarlodinUpdateDlg::PaintIcon() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_window, &paint);
    RECT client{};
    GetClientRect(m_window, &client);
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    if (m_icon) DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, m_icon);
    EndPaint(m_window, &paint);
}

void CMarlodinUpdateDlg::AddColumns() {
    RECT client{};
    GetClientRect(m_list, &client);
    const UINT dpi = WindowDpi(m_window);
    const int product = ScalePx(100, dpi), status = ScalePx(200, dpi);
    const struct {
        UINT text;
        int width;
    } columns[] = {{IDS_COLUMN_PRODUCT, product}, {IDS_COLUMN_STATUS, status},
                   {IDS_COLUMN_PROGRESS, client.right - product - status}};
    for (int i = 0; i < 3; ++i) {
        std::wstring text = TavrelText(columns[i].text);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = 6;
        column.cx = columns[i].width;
        column.pszText = &text[0];
        SendMessageW(m_list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

void CMarlodinUpdateDlg::RestorePosition() {
    if (const auto placement = m_store.ReadPlacement()) {
        const RECT& saved = placement->rcNormalPosition;
        // Only a position that lies on a monitor is taken.
        if (MonitorFromPoint(POINT{saved.left + 20, saved.top + 10}, MONITOR_DEFAULTTONULL) &&
            SetWindowPos(m_window, nullptr, saved.left, saved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
            return;
    }
    RECT work{}, window{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(m_window, &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    SetWindowPos(m_window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMarlodinUpdateDlg::OnStart() {
    KillTimer(m_window, kStartTimer);
    if (m_html) {
        if (m_app.PromotionText().size() < 2)
            ShowWindow(m_html->Window(), SW_HIDE);
        else
            m_html->SetHtml(m_app.PromotionText());
    }
    if (m_optionsMode) {
        SetStartStopText(IDS_START);
        m_finished = true;
        OnOptions();
        m_optionsMode = false;
        return;
    }
    CUpdateEventQueue& queue = CUpdateEventQueue::Instance();
    queue.stopRequest = 0;
    m_finished = false;
    SetStartStopText(IDS_STOP);
    const ProgressSink sink = {&CUpdateEventQueue::Callback, m_window};
    if (m_newProduct) {
        // The library copies the list; the texts live in the application.
        std::vector<NewProductEntry> entries;
        for (const auto& p : m_app.NewProducts())
            entries.push_back({p.appName.c_str(), p.parameters.c_str(), p.server.c_str(), p.address.c_str(),
                               p.request.c_str(), p.version.c_str()});
        const NewProductList list = {entries.data(), entries.data() + entries.size(), entries.data() + entries.size()};
        (void)m_param.Library().DoNewProduct(sink, list);
    } else {
        (void)m_param.Library().DoAllUpdates(sink);
    }
}

void CMarlodinUpdateDlg::OnCommand(int id) {
    switch (id) {
    case IDC_START_STOP:
        OnStartStop();
        break;
    case IDC_OPTIONS:
        OnOptions();
        break;
    case IDC_CLOSE_WHEN_DONE:
        m_store.WriteCloseWindow(IsDlgButtonChecked(m_window, IDC_CLOSE_WHEN_DONE) == BST_CHECKED);
        break;
    case IDCANCEL:
        OnClose();
        break;
    case ID_PROMOTION_CLICK:
        // Only a web address is opened (the promotion step accepts no other).
        (void)OpenWebAddress(m_window, m_app.PromotionAction());
        break;
    case ID_HELP_COMMAND:
        m_app.ReloadConfig();
        (void)OpenWebAddress(m_window, m_app.Config().urlHelp);
        break;
    }
}

void CMarlodinUpdateDlg::OnStartStop() {
    if (m_optionsOpen) return;
    if (ButtonReads(IDS_START))
        SetTimer(m_window, kStartTimer, 100, nullptr);
    else
        CUpdateEventQueue::Instance().stopRequest = 1;
}

void CMarlodinUpdateDlg::OnOptions() {
    if (m_optionsOpen) return;
    m_optionsOpen = true;
    CQuilletOptions& options = m_app.Options();
    const std::wstring& key = m_app.Config().updateRegSettings;
    options.Load(key);
    COptionsDlg dialog(m_app.ProgramFolder(), m_app.Config().urlHelp, options);
    if (dialog.DoModal(m_window) == IDOK) {
        const bool rebuilt = RebuildUpdateTask(
            m_app.Config(), {m_app.ProgramFolder() + L"\\" + m_app.ProgramFileName(), m_app.ProgramFolder()}, options);
        options.Save(key, rebuilt);
    } else {
        options.Load(key);
    }
    m_optionsOpen = false;
}

bool CMarlodinUpdateDlg::AskRestart() {
    m_restartAsked = true;
    return ShowMessageBox(m_window, TavrelText(IDS_ASK_RESTART), TavrelText(IDS_UPDATE_TITLE),
                          MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CMarlodinUpdateDlg::OnClose() {
    if (m_finished) {
        // Asked once: the finish event with its close flag may have asked.
        if (m_restartNeeded && !m_restartAsked && AskRestart()) {
            CUpdateEventQueue::Instance().stopRequest = 1;
            (void)RestartComputer();
        }
    } else if (ShowMessageBox(m_window, TavrelText(IDS_ASK_STOP), TavrelText(IDS_UPDATE_TITLE),
                              MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    CloseDown();
}

void CMarlodinUpdateDlg::CloseDown() {
    EnableWindow(m_window, FALSE);
    SetDlgItemTextW(m_window, IDCANCEL, TavrelText(IDS_CLOSING).c_str());
    CUpdateEventQueue::Instance().stopRequest = 1;
    if (!m_closer.joinable()) {
        HANDLE end = m_endHandle.get();
        HANDLE copy = nullptr;
        if (end) DuplicateHandle(GetCurrentProcess(), end, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
        HWND window = m_window;
        HANDLE release = m_closerRelease.get();
        m_closer = std::thread([copy, window, release] {
            if (copy) {
                const HANDLE handles[] = {copy, release};
                WaitForMultipleObjects(release ? 2 : 1, handles, FALSE, CMarlodinWrapper::kEndWaitMs);
                CloseHandle(copy);
            }
            // The window has usually ended already; then this goes nowhere.
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(window, WM_UPDATE_END, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored);
        });
    }
    EndDialog(m_window, IDCANCEL);
}

void CMarlodinUpdateDlg::OnForwarded(WPARAM wParam) {
    if (wParam == 1) {
        OnOptions();
        return;
    }
    if (ButtonReads(IDS_START)) {
        std::vector<NewProduct> products;
        const int result = m_app.RunCommandStep(m_store.ReadCommand(), products);
        if (result == kCommandNormalUpdate || result == kCommandNewProduct) {
            m_newProduct = result == kCommandNewProduct;
            if (m_newProduct) m_app.NewProducts() = products;
            SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDC_START_STOP, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(m_window, IDC_START_STOP)));
        }
    }
    m_store.WriteCommand(L"");
}

void CMarlodinUpdateDlg::OnDestroy() {
    CUpdateEventQueue& queue = CUpdateEventQueue::Instance();
    if (!m_finished && queue.stopRequest == 0) m_store.WriteCommand(m_app.CommandLine());
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(m_window, &placement)) m_store.WritePlacement(placement);
    if (m_finished) m_store.WriteLastUpdate(UnixNow());
    if (!m_finished) {
        queue.stopRequest = 1;
        Sleep(500);
    }
    // The library's end handle goes to the binding, which waits for it
    // before the library is unloaded.
    if (m_endHandle) m_param.Library().SetEndHandle(m_endHandle.get());
    m_bars.clear();
    m_html.reset();
    KillTimer(m_window, kStartTimer);
}

void CMarlodinUpdateDlg::OnMouse(UINT message, LPARAM lParam) {
    POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(m_window, &screen);
    if (message == WM_MOUSEMOVE) {
        m_param.Frame().OnMouseMove(m_window, screen);
    } else if (message == WM_LBUTTONDOWN) {
        m_param.Frame().OnButtonDown(m_window, screen);
    } else {
        switch (m_param.Frame().OnButtonUp(m_window, screen)) {
        case CCaptionFrame::MouseAction::Close:
            PostMessageW(m_window, WM_COMMAND, IDCANCEL, 0);
            break;
        case CCaptionFrame::MouseAction::Minimize:
            ShowWindow(m_window, SW_MINIMIZE);
            break;
        case CCaptionFrame::MouseAction::None:
            break;
        }
    }
}

LRESULT CMarlodinUpdateDlg::OnNotify(const NMHDR& header) {
    if (header.hwndFrom == m_list && header.code == NM_CUSTOMDRAW)
        return OnListCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
    if (header.code == HDN_ITEMCHANGINGW && GetParent(header.hwndFrom) == m_list)
        return RefuseColumnChange(reinterpret_cast<const NMHEADERW&>(header)) ? TRUE : FALSE;
    return 0;
}

LRESULT CMarlodinUpdateDlg::OnListCustomDraw(NMLVCUSTOMDRAW& draw) {
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        // The bars lie over the list: leave their rectangles unpainted.
        for (const auto& bar : m_bars) {
            if (!IsWindowVisible(bar->Window())) continue;
            RECT rect{};
            GetWindowRect(bar->Window(), &rect);
            MapWindowPoints(nullptr, m_list, reinterpret_cast<POINT*>(&rect), 2);
            OffsetRect(&rect, -2, -2);
            ExcludeClipRect(draw.nmcd.hdc, rect.left, rect.top, rect.right, rect.bottom);
        }
        return CDRF_NOTIFYPOSTPAINT;
    }
    if (draw.nmcd.dwDrawStage == CDDS_POSTPAINT) PostMessageW(m_window, WM_UPDATE_LAYOUT_BARS, 0, 0);
    return CDRF_DODEFAULT;
}

bool CMarlodinUpdateDlg::RefuseColumnChange(const NMHEADERW& change) const {
    if (!change.pitem || !(change.pitem->mask & HDI_WIDTH)) return false;
    if (change.pitem->cxy < kMinColumnWidth) return true;
    RECT client{};
    GetClientRect(m_list, &client);
    int total = 0;
    for (int i = 0; i < 3; ++i)
        total += i == change.iItem ? change.pitem->cxy
                                   : static_cast<int>(SendMessageW(m_list, LVM_GETCOLUMNWIDTH, i, 0));
    return total > client.right;
}

void CMarlodinUpdateDlg::DrainEvents() {
    QueuedEvent event;
    while (CUpdateEventQueue::Instance().Pop(event)) {
        switch (event.event) {
        case QUILLET_EVENT_WARNING:
            OnWarning(event.text);
            break;
        case QUILLET_EVENT_FINISHED:
            OnFinished(event.value);
            break;
        case QUILLET_EVENT_ITEM:
            if (event.hasRow) OnRowEvent(event.row);
            break;
        case QUILLET_EVENT_REMOVE_ROW:
            OnRemoveRows(static_cast<int>(event.value));
            break;
        case QUILLET_EVENT_END_HANDLE: {
            HANDLE copy = nullptr;
            if (event.value && DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(event.value),
                                               GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
                m_endHandle.reset(copy);
            break;
        }
        }
        if (!m_window) return;  // the window ended while a box was open
    }
}

void CMarlodinUpdateDlg::OnWarning(const std::wstring& text) {
    ShowMessageBox(m_window, text, TavrelText(IDS_UPDATE_TITLE), MB_OK | MB_ICONWARNING);
}

void CMarlodinUpdateDlg::OnFinished(INT_PTR flags) {
    m_finished = true;
    // New products whose download has completed are done.
    auto& products = m_app.NewProducts();
    for (int row = static_cast<int>(m_rows.Rows().size()) - 1; row >= 0; --row) {
        const UpdateRow& r = m_rows.Rows()[row];
        if (r.status != CUpdateRows::kDownloadDone) continue;
        for (auto it = products.begin(); it != products.end(); ++it)
            if (it->appName == r.product) {
                products.erase(it);
                break;
            }
    }
    if (products.empty() && IsLinkCommandLine(m_app.CommandLine()))
        SendCompletionReport(m_app.CommandLine(), m_app.Config());
    if (flags & QUILLET_FINISH_RESTART) {
        m_restartNeeded = true;
        OnWarning(TavrelText(IDS_RESTART_REQUIRED));
    }
    SetStartStopText(IDS_START);
    if (flags & QUILLET_FINISH_CLOSE) {
        if (m_restartNeeded && AskRestart()) (void)RestartComputer();
        SendMessageW(m_window, WM_CLOSE, 0, 0);
    }
}

void CMarlodinUpdateDlg::OnRowEvent(const RowEvent& event) {
    const CUpdateRows::Change change = m_rows.Apply(event);
    if (change.row < 0) return;
    const UpdateRow& row = m_rows.Rows()[change.row];
    if (change.appended) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = change.row;
        item.pszText = const_cast<wchar_t*>(row.product.c_str());
        SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        SendMessageW(m_list, LVM_ENSUREVISIBLE, change.row, FALSE);
        UpdateScrollAllowance();
        PostMessageW(m_window, WM_UPDATE_LAYOUT_BARS, 0, 0);
    }
    if (change.percentChanged) PostMessageW(m_window, WM_UPDATE_LAYOUT_BARS, 0, 0);
    if (change.statusChanged) {
        const unsigned id = CUpdateRows::StatusTextId(row.status);
        SetCell(m_list, change.row, kStatusColumn, id ? TavrelText(id) : std::wstring());
    }
}

void CMarlodinUpdateDlg::OnRemoveRows(int row) {
    if (!m_rows.Remove(row)) return;
    if (row == -1)
        SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
    else
        SendMessageW(m_list, LVM_DELETEITEM, row, 0);
    UpdateScrollAllowance();
    PostMessageW(m_window, WM_UPDATE_LAYOUT_BARS, 0, 0);
}

void CMarlodinUpdateDlg::UpdateScrollAllowance() {
    const bool scrollBar = NeedsVerticalScrollBar(m_list);
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int width = static_cast<int>(SendMessageW(m_list, LVM_GETCOLUMNWIDTH, kProgressColumn, 0));
    if (scrollBar && m_scrollAllowance) {
        m_scrollAllowance = false;
        SendMessageW(m_list, LVM_SETCOLUMNWIDTH, kProgressColumn, width - barWidth);
    } else if (!scrollBar && !m_scrollAllowance) {
        m_scrollAllowance = true;
        SendMessageW(m_list, LVM_SETCOLUMNWIDTH, kProgressColumn, width + barWidth);
    }
}

void CMarlodinUpdateDlg::LayoutBars() {
    const auto& rows = m_rows.Rows();
    const std::wstring glow = m_app.ProgramFolder() + L"\\Images\\progress_glow.png";
    while (m_bars.size() < rows.size()) {
        auto bar = std::make_unique<CQuilletProgressCtrl>();
        const RECT initial = {0, 0, 100, 20};
        bar->Create(m_window, kProgressBarIdBase + static_cast<int>(m_bars.size()), initial, glow);
        m_bars.push_back(std::move(bar));
    }
    const int first = static_cast<int>(SendMessageW(m_list, LVM_GETTOPINDEX, 0, 0));
    const int last = first + static_cast<int>(SendMessageW(m_list, LVM_GETCOUNTPERPAGE, 0, 0));
    RECT listClient{};
    GetClientRect(m_list, &listClient);
    for (size_t i = 0; i < m_bars.size(); ++i) {
        CQuilletProgressCtrl& bar = *m_bars[i];
        const int row = static_cast<int>(i);
        if (row >= static_cast<int>(rows.size()) || row < first || row > last) {
            ShowWindow(bar.Window(), SW_HIDE);
            continue;
        }
        bar.SetMarquee(rows[i].percent == CUpdateRows::kUnknownPercent);
        if (rows[i].percent != CUpdateRows::kUnknownPercent) bar.SetPos(rows[i].percent);
        RECT cell{};
        cell.top = kProgressColumn;
        cell.left = LVIR_BOUNDS;
        if (!SendMessageW(m_list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell)) ||
            cell.bottom > listClient.bottom || cell.top < listClient.top) {
            ShowWindow(bar.Window(), SW_HIDE);
            continue;
        }
        // Within the cell, clear of the list's last pixels and its scroll bar.
        cell.right = std::min<LONG>(cell.right - 1, listClient.right - 5);
        cell.top += 2;
        cell.bottom -= 2;
        MapWindowPoints(m_list, m_window, reinterpret_cast<POINT*>(&cell), 2);
        SetWindowPos(bar.Window(), HWND_TOP, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        InvalidateRect(bar.Window(), nullptr, FALSE);
    }
}

void CMarlodinUpdateDlg::SetStartStopText(UINT id) {
    SetDlgItemTextW(m_window, IDC_START_STOP, TavrelText(id).c_str());
}

bool CMarlodinUpdateDlg::ButtonReads(UINT id) const {
    wchar_t text[64] = {};
    GetDlgItemTextW(m_window, IDC_START_STOP, text, 64);
    return TavrelText(id) == text;
}
