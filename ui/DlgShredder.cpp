#include "ui/DlgShredder.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <unordered_set>

#include "app/PrefId.h"
#include "base/PathText.h"
#include "engine/EngineMessages.h"
#include "engine/FreeSpaceWipe.h"
#include "engine/RecycleBin.h"
#include "engine/ShredPaths.h"
#include "engine/Wow64Redirection.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/CheckBoxMessageBox.h"
#include "ui/ICommonInterface.h"
#include "ui/ShredFileDialog.h"
#include "ui/ShredderPageLogic.h"
#include "ui/Skin.h"
#include "ui/SmallDialogs.h"

namespace {

constexpr size_t kPathsShown = 50;
constexpr UINT kCopyGlobalData = 0x0049;  // carries dropped data into an elevated process

std::wstring Text(UINT id) { return TheSkin().LoadResString(id); }

std::wstring WithText(const std::wstring& format, const std::wstring& value) {
    std::wstring out = format;
    const size_t at = out.find(L"%s");
    if (at != std::wstring::npos) out.replace(at, 2, value);
    return out;
}

// Lets the shell's drop messages through to an elevated process (Vista and
// later); nothing where the function does not exist.
void AllowDropMessages() {
    using FilterFn = BOOL(WINAPI*)(UINT, DWORD);
    HMODULE user32 = GetModuleHandleW(L"user32");
    auto filter = user32 ? reinterpret_cast<FilterFn>(
                               reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")))
                         : nullptr;
    if (!filter) return;
    filter(WM_DROPFILES, 1 /* MSGFLT_ADD */);
    filter(kCopyGlobalData, 1);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path) {
    return GetFileAttributesW(WithoutTrailingSeparators(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

ShredReportTexts ReportTexts() {
    ShredReportTexts t;
    t.shredded = Text(IDS_SHRED_REPORT_SHREDDED);
    t.scheduled = Text(IDS_SHRED_REPORT_SCHEDULED);
    t.failed = Text(IDS_SHRED_REPORT_FAILED);
    t.notThere = Text(IDS_SHRED_REPORT_NOT_THERE);
    t.cancelled = Text(IDS_SHRED_REPORT_CANCELLED);
    t.caveatsHeading = Text(IDS_SHRED_REPORT_CAVEATS);
    for (UINT i = 0; i < 8; ++i) t.caveats[i] = Text(IDS_SHRED_CAVEAT_FIRST + i);
    t.allFiles = Text(IDS_SHRED_REPORT_ALL_FILES);
    t.adviceHeading = Text(IDS_SHRED_REPORT_ADVICE);
    t.more = Text(IDS_SHRED_REPORT_MORE);
    return t;
}

// What the recycle-bin walk finds goes into the list, folders after their
// contents.
class RecycleBinCollector final : public IRecycleBinVisitor {
public:
    explicit RecycleBinCollector(std::vector<std::wstring>& paths) : m_paths(paths) {}
    bool Cancelled() override { return false; }
    void WalkFolder(const std::wstring& folder) override {
        std::vector<std::wstring> below = ExpandShredPath(folder);
        if (!below.empty()) below.pop_back();  // the folder itself follows as FoundFolder
        m_paths.insert(m_paths.end(), below.begin(), below.end());
    }
    void FoundFolder(const std::wstring& path) override {
        m_paths.push_back(!path.empty() && path.back() == L'\\' ? path : path + L"\\");
    }
    void FoundFile(const std::wstring& path) override { m_paths.push_back(path); }

private:
    std::vector<std::wstring>& m_paths;
};

}  // namespace

CDlgShredder::CDlgShredder(ICommonInterface& common) : CChildPage(IDD_SHREDDER_PAGE, common) {}

CDlgShredder::~CDlgShredder() = default;

BOOL CDlgShredder::OnInitDialog() {
    HWND w = Window();
    m_list = Item(IDC_SHRED_LIST);
    SendMessageW(Item(IDC_SHRED_PROGRESS), PBM_SETRANGE32, 0, 100);
    Show(IDC_SHRED_PROGRESS, false);
    Show(IDC_SHRED_CANCEL, false);
    m_busy = false;
    m_listGroup.Replace(w, IDC_SHRED_LIST_GROUP, IDC_SHRED_THEMED_LIST_GROUP);
    m_passesGroup.Replace(w, IDC_SHRED_PASSES_GROUP, IDC_SHRED_THEMED_PASSES_GROUP);
    m_add.Attach(Item(IDC_SHRED_ADD), 8);
    m_remove.Attach(Item(IDC_SHRED_REMOVE), 8);
    m_shred.Attach(Item(IDC_SHRED_START), 8, nullptr, true);
    m_cancel.Attach(Item(IDC_SHRED_CANCEL), 8);
    m_wipe.Attach(Item(IDC_SHRED_WIPE), 8);
    CheckRadioButton(w, IDC_SHRED_PASSES_3_RADIO, IDC_SHRED_PASSES_7_RADIO,
                     RadioForErasePasses(Common().GetNumber(PREF_ERASE_MODE)));
    SendMessageW(Item(IDC_SHRED_OUTCOME), EM_SETLIMITTEXT, 0, 0);
    SetOutcome(Text(IDS_SHRED_HINT));
    AllowDropMessages();
    DragAcceptFiles(w, TRUE);

    const struct {
        int id;
        unsigned anchors;
    } anchors[] = {
        {IDC_SHRED_THEMED_LIST_GROUP, kGrowWidth | kGrowHeight},
        {IDC_SHRED_LIST, kGrowWidth | kGrowHeight},
        {IDC_SHRED_ADD, kMoveDown},
        {IDC_SHRED_REMOVE, kMoveDown},
        {IDC_SHRED_RECYCLE_NAME, kMoveDown},
        {IDC_SHRED_WIPE, kMoveRight | kMoveDown},
        {IDC_SHRED_OUTCOME, kMoveDown | kGrowWidth},
        {IDC_SHRED_THEMED_PASSES_GROUP, kMoveDown},
        {IDC_SHRED_PASSES_1_RADIO, kMoveDown},
        {IDC_SHRED_PASSES_3_RADIO, kMoveDown},
        {IDC_SHRED_PASSES_7_RADIO, kMoveDown},
        {IDC_SHRED_READY_LABEL, kMoveRight | kMoveDown},
        {IDC_SHRED_PROGRESS, kMoveRight | kMoveDown},
        {IDC_SHRED_START, kMoveRight | kMoveDown},
        {IDC_SHRED_CANCEL, kMoveRight | kMoveDown},
    };
    for (const auto& a : anchors) Resize().Add(w, a.id, a.anchors);
    return TRUE;
}

// ---- the list ----

std::vector<std::wstring> CDlgShredder::Entries() const {
    std::vector<std::wstring> entries;
    const int count = static_cast<int>(SendMessageW(m_list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(m_list, LB_GETTEXTLEN, i, 0);
        if (length == LB_ERR) continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(m_list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        entries.push_back(std::move(text));
    }
    return entries;
}

int CDlgShredder::HorizontalExtent() const { return static_cast<int>(SendMessageW(m_list, LB_GETHORIZONTALEXTENT, 0, 0)); }

void CDlgShredder::AddEntry(const std::wstring& entry, bool checkDuplicates) {
    if (entry.empty()) return;
    if (checkDuplicates &&
        SendMessageW(m_list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str())) !=
            LB_ERR)
        return;
    if (SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str())) < 0) return;
    // The list scrolls sideways as far as its widest entry.
    HDC dc = GetDC(m_list);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(m_list, WM_GETFONT, 0, 0)));
    SIZE size{};
    TEXTMETRICW metrics{};
    GetTextExtentPoint32W(dc, entry.c_str(), static_cast<int>(entry.size()), &size);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(m_list, dc);
    const int width = size.cx + metrics.tmAveCharWidth;
    if (width > m_extent) {
        m_extent = width;
        SendMessageW(m_list, LB_SETHORIZONTALEXTENT, m_extent, 0);
    }
}

void CDlgShredder::AddPath(const std::wstring& path, bool checkDuplicates) {
    // A folder: everything below it, contents before their folder, then the
    // folder itself; a folder that is a link is listed alone, never entered.
    if (IsFolder(path)) {
        for (const std::wstring& entry : ExpandShredPath(path)) AddEntry(entry, checkDuplicates);
        return;
    }
    AddEntry(path, checkDuplicates);
}

bool CDlgShredder::ConfirmPaths(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        bool asked = false;
        const std::wstring named = IsFolder(path) && path.back() != L'\\' ? path + L"\\" : path;
        const bool allowed = Common().ConfirmShred(named, &asked);
        if (asked) return allowed;
    }
    return true;
}

void CDlgShredder::OnDropFiles(HDROP drop) {
    if (m_busy) {
        DragFinish(drop);
        return;
    }
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, &path[0], length + 1);
        path.resize(length);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    DragFinish(drop);
    CWow64RedirectionGuard redirection(IsWow64RedirectionActive());
    if (!ConfirmPaths(paths)) return;
    const bool checkDuplicates = SendMessageW(m_list, LB_GETCOUNT, 0, 0) > 0;
    SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    for (const std::wstring& path : paths) AddPath(path, checkDuplicates);
    SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_list, nullptr, TRUE);
}

void CDlgShredder::AddFiles() {
    const std::vector<std::wstring> paths = AskFilesToShred(Window());
    if (paths.empty() || !ConfirmPaths(paths)) return;
    const bool checkDuplicates = SendMessageW(m_list, LB_GETCOUNT, 0, 0) > 0;
    for (const std::wstring& path : paths) AddEntry(path, checkDuplicates);
}

void CDlgShredder::AddRecycleBin() {
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    EnableControls(false);
    std::vector<std::wstring> paths;
    RecycleBinCollector collector(paths);
    ScanRecycleBin(collector);
    const bool checkDuplicates = SendMessageW(m_list, LB_GETCOUNT, 0, 0) > 0;
    SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    for (const std::wstring& path : paths) AddEntry(path, checkDuplicates);
    SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_list, nullptr, TRUE);
    EnableControls(true);
    SetCursor(cursor);
}

void CDlgShredder::RemoveSelected() {
    const int count = static_cast<int>(SendMessageW(m_list, LB_GETCOUNT, 0, 0));
    for (int i = count - 1; i >= 0; --i)
        if (SendMessageW(m_list, LB_GETSEL, i, 0) > 0) SendMessageW(m_list, LB_DELETESTRING, i, 0);
    if (SendMessageW(m_list, LB_GETCOUNT, 0, 0) == 0) RemoveAll();
}

void CDlgShredder::RemoveAll() {
    SendMessageW(m_list, LB_RESETCONTENT, 0, 0);
    m_extent = 0;
    SendMessageW(m_list, LB_SETHORIZONTALEXTENT, 0, 0);
}

void CDlgShredder::RunAddChoice(int command) {
    if (m_busy) return;
    if (command == kAddFiles) AddFiles();
    else if (command == kAddRecycleBin) AddRecycleBin();
}

void CDlgShredder::RunRemoveChoice(int command) {
    if (m_busy) return;
    if (command == kRemoveSelected) RemoveSelected();
    else if (command == kRemoveAll) RemoveAll();
}

std::wstring CDlgShredder::RecycleBinName() const {
    LPITEMIDLIST location = nullptr;
    std::wstring name;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &location)) && location) {
        SHFILEINFOW info{};
        if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(location), 0, &info, sizeof(info), SHGFI_PIDL | SHGFI_DISPLAYNAME))
            name = info.szDisplayName;
        CoTaskMemFree(location);
    }
    return name;
}

void CDlgShredder::ShowMenu(int buttonId, const std::vector<std::pair<int, std::wstring>>& items) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (const auto& item : items) AppendMenuW(menu, MF_STRING, item.first, item.second.c_str());
    RECT r{};
    GetWindowRect(Item(buttonId), &r);
    const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY, r.left,
                                       r.bottom, 0, Window(), nullptr);
    DestroyMenu(menu);
    if (buttonId == IDC_SHRED_ADD) RunAddChoice(command);
    else RunRemoveChoice(command);
}

// ---- shredding ----

void CDlgShredder::EnableControls(bool enable) {
    // The keyboard follows the work: to Cancel while it runs, back to the
    // list after. A system control disabled while it has the focus would
    // otherwise leave the keyboard nowhere.
    HWND focus = GetFocus();
    const bool focusHere = focus && IsChild(Window(), focus);
    Show(IDC_SHRED_START, enable);
    Show(IDC_SHRED_READY_LABEL, enable);
    Show(IDC_SHRED_CANCEL, !enable);
    for (int id : {IDC_SHRED_LIST, IDC_SHRED_ADD, IDC_SHRED_REMOVE, IDC_SHRED_WIPE, IDC_SHRED_PASSES_1_RADIO,
                   IDC_SHRED_PASSES_3_RADIO, IDC_SHRED_PASSES_7_RADIO})
        Enable(id, enable);
    if (focusHere) SetFocus(Item(enable ? IDC_SHRED_LIST : IDC_SHRED_CANCEL));
    Common().EnableUI(enable);
}

void CDlgShredder::Shred() {
    if (m_busy || SendMessageW(m_list, LB_GETCOUNT, 0, 0) <= 0) return;
    if (Common().GetNumber(PREF_SHRED_NO_SHOW) == 0) {
        bool dontAsk = false;
        const int answer = CheckBoxMessageBox(Window(), Text(IDS_CONFIRM_ERASE), Text(IDS_APP_TITLE),
                                              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Text(IDS_DO_NOT_ASK_AGAIN),
                                              &dontAsk);
        if (answer != IDYES) return;
        Common().SetNumber(PREF_SHRED_NO_SHOW, dontAsk ? 1 : 0);
    }
    SendMessageW(Item(IDC_SHRED_PROGRESS), PBM_SETPOS, 0, 0);
    EnableControls(false);
    Show(IDC_SHRED_PROGRESS, true);
    // What is gone already is still handed over (the engine counts it as
    // removed), but the report says it was not there to shred.
    m_missing.clear();
    for (const std::wstring& entry : Entries()) {
        if (!PathExists(entry)) m_missing.push_back(WithoutTrailingSeparators(entry));
        Common().AddShredPath(entry);
    }
    m_busy = true;
    SetTimer(Window(), kFrameTimer, 200, nullptr);
    m_cancelled = false;
    SetOutcome(L"");
    if (!Common().StartShred(Window(), Common().GetNumber(PREF_ERASE_MODE))) {
        // Another job runs: the paths wait for the next shred.
        OnShredDone();
    }
}

void CDlgShredder::OnShredProgress(const wchar_t* path, int percent) {
    SendMessageW(Item(IDC_SHRED_PROGRESS), PBM_SETPOS, percent, 0);
    if (!path || !*path) return;
    const std::wstring reported = path;
    const int count = static_cast<int>(SendMessageW(m_list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(m_list, LB_GETTEXTLEN, i, 0);
        if (length == LB_ERR || static_cast<size_t>(length) < reported.size()) continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(m_list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        if (text.compare(0, reported.size(), reported) == 0) {
            SendMessageW(m_list, LB_DELETESTRING, i, 0);
            return;
        }
    }
}

void CDlgShredder::OnShredDone() {
    KillTimer(Window(), kFrameTimer);
    m_busy = false;
    ++m_finishedJobs;
    EnableControls(true);
    Show(IDC_SHRED_PROGRESS, false);
    InvalidateRect(Window(), nullptr, TRUE);
    const std::vector<ShredOutcome> outcomes = Common().ShredOutcomes();
    SetOutcome(ShredOutcomeReport(outcomes, m_cancelled, ReportTexts(), kPathsShown, m_missing));
    // What was handed to the restart is taken care of: it leaves the list,
    // and the report names it.
    std::unordered_set<std::wstring> scheduled;
    for (const ShredOutcome& outcome : outcomes)
        if (outcome.result == ShredResult::Scheduled) scheduled.insert(outcome.path);
    const std::vector<std::wstring> entries = Entries();
    for (size_t i = entries.size(); i-- > 0;)
        if (scheduled.count(WithoutTrailingSeparators(entries[i]))) SendMessageW(m_list, LB_DELETESTRING, i, 0);
    if (SendMessageW(m_list, LB_GETCOUNT, 0, 0) == 0) RemoveAll();
    if (!m_cancelled && SendMessageW(m_list, LB_GETCOUNT, 0, 0) > 0)
        AppMessageBox(Window(), IDS_SHRED_LEFT_OVER, MB_OK | MB_ICONSTOP);
}

void CDlgShredder::DrawNextFrame() {
    RECT label{}, progress{};
    GetWindowRect(Item(IDC_SHRED_READY_LABEL), &label);
    GetWindowRect(Item(IDC_SHRED_PROGRESS), &progress);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&label), 2);
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&progress), 2);
    HDC dc = GetDC(Window());
    if (!dc) return;
    {
        Gdiplus::Graphics g(dc);
        Common().DrawFrame(true, g, label.left, progress.top, 0.7f * static_cast<float>(Unit()));
    }
    ReleaseDC(Window(), dc);
}

void CDlgShredder::SetOutcome(const std::wstring& text) { SetDlgItemTextW(Window(), IDC_SHRED_OUTCOME, text.c_str()); }

std::wstring CDlgShredder::OutcomeText() const {
    HWND box = GetDlgItem(Window(), IDC_SHRED_OUTCOME);
    const int length = GetWindowTextLengthW(box);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(box, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// ---- wiping free space ----

void CDlgShredder::WipeFreeSpace() {
    if (m_busy) return;
    // The drive of the first listed path, else of the last shred, else the
    // one that holds Windows.
    std::wstring basis;
    const std::vector<std::wstring> entries = Entries();
    if (!entries.empty()) basis = entries.front();
    if (basis.empty()) {
        const std::vector<ShredOutcome> last = Common().ShredOutcomes();
        if (!last.empty()) basis = last.front().path;
    }
    if (basis.empty()) {
        wchar_t windows[MAX_PATH] = {};
        GetWindowsDirectoryW(windows, MAX_PATH);
        basis = windows;
    }
    m_wipeDrive = WipeVolumeRoot(basis);
    if (m_wipeDrive.empty()) {
        AppMessageBox(Window(), WithText(Text(IDS_WIPE_FAILED), basis), MB_OK | MB_ICONSTOP);
        return;
    }
    if (AppMessageBox(Window(), WithText(Text(IDS_WIPE_CONFIRM), m_wipeDrive), MB_YESNO | MB_ICONQUESTION |
                                                                                 MB_DEFBUTTON2) != IDYES)
        return;
    SendMessageW(Item(IDC_SHRED_PROGRESS), PBM_SETPOS, 0, 0);
    EnableControls(false);
    Show(IDC_SHRED_PROGRESS, true);
    m_busy = true;
    m_wiping = true;
    m_cancelled = false;
    SetOutcome(WithText(Text(IDS_WIPE_RUNNING), m_wipeDrive));
    SetTimer(Window(), kFrameTimer, 200, nullptr);
    if (!Common().StartWipeFreeSpace(Window(), m_wipeDrive, Common().GetNumber(PREF_ERASE_MODE))) OnWipeDone(2);
}

void CDlgShredder::OnWipeDone(LPARAM result) {
    KillTimer(Window(), kFrameTimer);
    m_busy = false;
    m_wiping = false;
    ++m_finishedJobs;
    EnableControls(true);
    Show(IDC_SHRED_PROGRESS, false);
    InvalidateRect(Window(), nullptr, TRUE);
    if (result == 1) {
        SetOutcome(Text(IDS_WIPE_CANCELLED));
        return;
    }
    if (result != 0) {
        SetOutcome(WithText(Text(IDS_WIPE_FAILED), m_wipeDrive));
        return;
    }
    const WipeResult figures = Common().LastWipeResult();
    SetOutcome(WithText(WithText(WithText(Text(IDS_WIPE_DONE), m_wipeDrive), ByteSizeText(figures.written)),
                        ByteSizeText(figures.uncovered)));
}

// ---- messages ----

bool CDlgShredder::PreTranslate(MSG& message) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_DELETE && message.hwnd == m_list && !m_busy) {
        RemoveSelected();
        return true;
    }
    return CChildPage::PreTranslate(message);
}

void CDlgShredder::OnCommand(int id, int notification) {
    switch (id) {
    case IDC_SHRED_PASSES_1_RADIO:
    case IDC_SHRED_PASSES_3_RADIO:
    case IDC_SHRED_PASSES_7_RADIO:
        if (notification == BN_CLICKED) Common().SetNumber(PREF_ERASE_MODE, ErasePassesForRadio(id));
        break;
    case IDC_SHRED_ADD:
        SetDlgItemTextW(Window(), IDC_SHRED_RECYCLE_NAME, RecycleBinName().c_str());
        ShowMenu(IDC_SHRED_ADD, {{kAddFiles, Text(IDS_SHRED_ADD_FILES)},
                                 {kAddRecycleBin, WithText(Text(IDS_SHRED_ADD_RECYCLE), RecycleBinName())}});
        break;
    case IDC_SHRED_REMOVE:
        ShowMenu(IDC_SHRED_REMOVE,
                 {{kRemoveSelected, Text(IDS_SHRED_REMOVE_SELECTED)}, {kRemoveAll, Text(IDS_SHRED_REMOVE_ALL)}});
        break;
    case IDC_SHRED_START:
        Shred();
        break;
    case IDC_SHRED_CANCEL:
        m_cancelled = true;
        Common().Cancel();
        break;
    case IDC_SHRED_WIPE:
        WipeFreeSpace();
        break;
    default:
        break;
    }
}

INT_PTR CDlgShredder::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_TRACE_SHRED_PROGRESS:
        OnShredProgress(reinterpret_cast<const wchar_t*>(wParam), static_cast<int>(lParam));
        return TRUE;
    case WM_TRACE_SHRED_DONE:
        OnShredDone();
        return TRUE;
    case WM_TRACE_WIPE_PROGRESS:
        SendMessageW(Item(IDC_SHRED_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(lParam), 0);
        return TRUE;
    case WM_TRACE_WIPE_DONE:
        OnWipeDone(lParam);
        return TRUE;
    case WM_TIMER:
        if (wParam == kFrameTimer) DrawNextFrame();
        return TRUE;
    case WM_DESTROY:
        RemoveAll();
        break;
    default:
        break;
    }
    return CChildPage::DialogProc(message, wParam, lParam);
}
