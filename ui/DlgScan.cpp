#include "ui/DlgScan.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>

#include "app/PrefId.h"
#include "base/UniqueResource.h"
#include "engine/EngineMessages.h"
#include "engine/TraceNodes.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/CheckBoxMessageBox.h"
#include "ui/CleanNotes.h"
#include "ui/Drawing.h"
#include "ui/ICommonInterface.h"
#include "ui/PaintBuffer.h"
#include "ui/Skin.h"

namespace {

constexpr int kPreviewLimit = 400;

RECT ChildRect(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

Gdiplus::RectF ToRectF(const RECT& r) {
    return Gdiplus::RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                          static_cast<float>(r.bottom - r.top));
}

bool SmallEnoughFile(const std::wstring& path) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    return GetFileSizeEx(file.get(), &size) && size.QuadPart <= kPictureSizeLimit;
}

}  // namespace

CDlgScan::CDlgScan(ICommonInterface& common) : CChildPage(IDD_SCAN_PAGE, common) {}

CDlgScan::~CDlgScan() = default;

std::wstring CDlgScan::Text(UINT id) const { return TheSkin().LoadResString(id); }

BOOL CDlgScan::OnInitDialog() {
    HWND w = Window();
    const RECT place = ChildRect(w, Item(IDC_SCAN_TREE_PLACE));
    ShowWindow(Item(IDC_SCAN_TREE_PLACE), SW_HIDE);
    m_tree.SetCountedLevel(4);
    m_tree.Create(w, place, IDC_SCAN_TREE, WS_EX_CLIENTEDGE);
    m_tree.SetCountMode(1);

    RECT start{};
    GetClientRect(Item(IDC_SCAN_START), &start);
    m_scanButton.Attach(Item(IDC_SCAN_START), 0.9f * (start.bottom - 2) / 2, L"images\\arrow.png", true, true);
    m_cancelButton.Attach(Item(IDC_SCAN_CANCEL), 8);
    m_cleanButton.Attach(Item(IDC_SCAN_CLEAN), 8, nullptr, true);
    m_backCleaned.Attach(Item(IDC_SCAN_BACK_CLEANED), 8);
    m_back.Attach(Item(IDC_SCAN_BACK), 8);
    SendMessageW(Item(IDC_SCAN_PROGRESS), PBM_SETRANGE32, 0, 100);
    SetWindowTextW(Item(IDC_SCAN_READY_LABEL), Text(IDS_SCAN_READY).c_str());
    Show(IDC_SCAN_LABEL4, false);
    Show(IDC_SCAN_LABEL5, false);
    // The rich-edit box's own default is a bold system font.
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_FACE | CFM_BOLD | CFM_SIZE;
    format.yHeight = 9 * 20;
    lstrcpynW(format.szFaceName, L"Tahoma", LF_FACESIZE);
    SendMessageW(Item(IDC_SCAN_SUMMARY), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    m_intro = CSkin::LoadSkinImage(L"images\\Intro.png");
    // Until the catalogue is listed the page shows its idle look with the
    // scan button disabled.
    ShowIdleControls();
    Enable(IDC_SCAN_START, false);
    return TRUE;
}

bool CDlgScan::SetState(ScanState state) {
    if (!m_machine.Request(state)) return false;
    switch (state) {
    case ScanState::Idle: EnterIdle(); break;
    case ScanState::Scanning: EnterScanning(); break;
    case ScanState::Results: EnterResults(); break;
    case ScanState::Cleaning: EnterCleaning(); break;
    case ScanState::Cleaned: EnterCleaned(); break;
    case ScanState::Busy: EnterBusy(); break;
    }
    return true;
}

void CDlgScan::EnterIdle() {
    // Whatever comes next is the user's doing.
    m_unattended = false;
    ShowIdleControls();
    Common().EnableUI(true);
    if (IsWindowVisible(Window())) SetFocus(Item(IDC_SCAN_START));
}

void CDlgScan::ShowIdleControls() {
    HWND w = Window();
    KillTimer(w, kTickTimer);
    ShowWindow(m_tree.Window(), SW_HIDE);
    for (int id : {IDC_SCAN_PROGRESS, IDC_SCAN_SUMMARY, IDC_SCAN_CANCEL, IDC_SCAN_BACK_CLEANED, IDC_SCAN_BACK,
                   IDC_SCAN_CLEAN, IDC_SCAN_HINT, IDC_SCAN_READY_LABEL})
        Show(id, false);
    for (int id : {IDC_SCAN_LABEL1, IDC_SCAN_LABEL2, IDC_SCAN_START}) Show(id, true);
    Enable(IDC_SCAN_START, true);
    ReleasePreview();
    Layout();
    InvalidateRect(w, nullptr, TRUE);
}

void CDlgScan::EnterScanning() {
    HWND w = Window();
    Enable(IDC_SCAN_START, false);
    ReleasePreview();
    Common().EnableUI(false);
    m_selectedCount = 0;
    m_running = CRunningProgramsPlan();
    for (auto& last : m_last) last = nullptr;
    m_pictures.clear();
    m_tree.Clear();
    EnableWindow(m_tree.Window(), FALSE);
    SendMessageW(Item(IDC_SCAN_PROGRESS), PBM_SETPOS, 0, 0);
    for (int id : {IDC_SCAN_READY_LABEL, IDC_SCAN_LABEL1, IDC_SCAN_LABEL2, IDC_SCAN_START}) Show(id, false);
    Show(IDC_SCAN_CANCEL, true);
    Enable(IDC_SCAN_CANCEL, true);
    Show(IDC_SCAN_SUMMARY, false);
    Show(IDC_SCAN_PROGRESS, true);
    ShowWindow(m_tree.Window(), SW_SHOW);
    Layout();
    SetFocus(Item(IDC_SCAN_CANCEL));
    m_status = FormatNumber(Text(IDS_FOUND_STATUS), 0);
    m_tree.SetHideLinks(true);
    Common().StartScan(w);
    InvalidateRect(w, nullptr, TRUE);
    SetTimer(w, kTickTimer, 200, nullptr);
}

void CDlgScan::EnterResults() {
    HWND w = Window();
    KillTimer(w, kTickTimer);
    ReleasePreview();
    m_pictures.clear();
    m_tree.SetHideLinks(false);
    EnableWindow(m_tree.Window(), TRUE);
    Show(IDC_SCAN_PROGRESS, false);
    Show(IDC_SCAN_CANCEL, false);
    Show(IDC_SCAN_BACK, true);
    Show(IDC_SCAN_HINT, true);
    Common().EnableUI(true);
    Layout();
    Show(IDC_SCAN_SUMMARY, true);
    Show(IDC_SCAN_CLEAN, true);
    SetFocus(Item(IDC_SCAN_CLEAN));
    InvalidateRect(w, nullptr, TRUE);
}

void CDlgScan::EnterCleaning() {
    HWND w = Window();
    ReleasePreview();
    Common().EnableUI(false);
    SendMessageW(Item(IDC_SCAN_PROGRESS), PBM_SETPOS, 0, 0);
    Show(IDC_SCAN_PROGRESS, true);
    EnableWindow(m_tree.Window(), FALSE);
    Show(IDC_SCAN_CANCEL, true);
    Enable(IDC_SCAN_CANCEL, true);
    SetFocus(Item(IDC_SCAN_CANCEL));
    Show(IDC_SCAN_CLEAN, false);
    Show(IDC_SCAN_BACK, false);
    Common().StartClean(w, std::max(0, Common().GetNumber(PREF_CLEAN_MODE)));
    SendMessageW(Item(IDC_SCAN_SUMMARY), EM_SETSEL, 0, 0);
    InvalidateRect(w, nullptr, TRUE);
    SetTimer(w, kTickTimer, 200, nullptr);
}

void CDlgScan::EnterCleaned() {
    HWND w = Window();
    KillTimer(w, kTickTimer);
    Show(IDC_SCAN_PROGRESS, false);
    EnableWindow(m_tree.Window(), TRUE);
    Show(IDC_SCAN_HINT, false);
    Show(IDC_SCAN_CANCEL, false);
    Show(IDC_SCAN_BACK_CLEANED, true);
    Common().EnableUI(true);
    SetFocus(Item(IDC_SCAN_BACK_CLEANED));
    SendMessageW(Item(IDC_SCAN_SUMMARY), EM_SETSEL, 0, 0);
    Layout();
    InvalidateRect(w, nullptr, TRUE);
}

void CDlgScan::EnterBusy() {
    HWND w = Window();
    Common().EnableUI(false);
    SendMessageW(Item(IDC_SCAN_PROGRESS), PBM_SETPOS, 0, 0);
    Show(IDC_SCAN_PROGRESS, true);
    EnableWindow(m_tree.Window(), FALSE);
    for (int id : {IDC_SCAN_CLEAN, IDC_SCAN_BACK, IDC_SCAN_START, IDC_SCAN_READY_LABEL, IDC_SCAN_LABEL1,
                   IDC_SCAN_LABEL2})
        Show(id, false);
    Show(IDC_SCAN_CANCEL, true);
    Show(IDC_SCAN_HINT, true);
    SendMessageW(Item(IDC_SCAN_SUMMARY), EM_SETSEL, 0, 0);
    for (auto& last : m_last) last = nullptr;
    m_tree.Clear();
    ShowWindow(m_tree.Window(), SW_SHOW);
    Show(IDC_SCAN_SUMMARY, true);
    Layout();
    PutSummary(RtfSummaryHeader() + RtfText(Text(IDS_RESTART_WORK_SUMMARY), false));
    InvalidateRect(w, nullptr, TRUE);
    SetTimer(w, kTickTimer, 200, nullptr);
}

// ---- engine messages ----

void CDlgScan::OnAddNodes(WPARAM imagesOffered, TraceNodeBatch& batch) {
    std::vector<TreeBatchRecord> records;
    records.reserve(batch.count);
    // Last record of each level within this group, as parent of the next.
    int lastIndex[5] = {-1, -1, -1, -1, -1};
    const std::wstring unnamed = Text(IDS_UNNAMED_ITEM);
    const bool busy = State() == ScanState::Busy;
    for (uint32_t i = 0; i < batch.count; ++i) {
        TraceNodeInfo& r = batch.records[i];
        const int level = r.level;
        if (level < 1 || level > 4) continue;
        auto data = std::make_unique<NODE_DATA>();
        data->level = level;
        if (r.fullPath && *r.fullPath) data->text = r.fullPath;
        else if (r.name && *r.name) data->text = r.name;
        else data->text = unnamed;
        if (r.help) data->description = r.help;
        data->id = reinterpret_cast<INT_PTR>(r.node);
        if (r.image) {
            if (imagesOffered) {
                data->picture.reset(r.image);
                r.image = nullptr;  // kept: the engine deletes only what is left
            } else {
                data->picture.reset(r.image->Clone());
            }
        }
        if (level == 1 && !data->picture) data->picture = CategoryFallbackPicture();
        TreeBatchRecord record{};
        const bool atRoot = level == 1 || (busy && level == 3);
        record.parentIndex = atRoot ? -1 : lastIndex[level - 1];
        record.info.parent = atRoot ? m_tree.Model().Root() : m_last[level - 1];
        if (!atRoot && record.parentIndex < 0 && !record.info.parent) continue;  // no parent: dropped
        // Categories and applications open, entities closed: a large result
        // stays short until the user opens an entity.
        record.info.expanded = level <= 2 ? 1 : 0;
        record.info.enabled = 1;
        record.info.checked = r.selected ? 1 : 0;
        if (level == 4 && r.fullPath && LooksLikePicture(data->text)) QueuePicture(data->text);
        record.info.data = data.release();
        lastIndex[level] = static_cast<int>(records.size());
        for (int below = level + 1; below <= 4; ++below) lastIndex[below] = -1;
        records.push_back(record);
    }
    if (records.empty()) return;
    m_tree.InsertNodes(records.data(), static_cast<UINT>(records.size()), State() == ScanState::Scanning);
    for (const TreeBatchRecord& record : records) {
        if (!record.inserted) continue;
        const int level = record.inserted->Level();
        m_last[level] = record.inserted;
        for (int below = level + 1; below <= 4; ++below) m_last[below] = nullptr;
        if (level == 4 && record.inserted->checked && m_tree.Model().IsLive(record.inserted)) ++m_selectedCount;
    }
}

void CDlgScan::QueuePicture(const std::wstring& path) {
    if (m_pictures.size() >= kPictureQueueLimit - 1 + 1 || !SmallEnoughFile(path)) return;
    m_pictures.push_back(path);
}

void CDlgScan::OnScanDone(bool cancelled) {
    SetState(ScanState::Results);
    const int found = static_cast<int>(Common().FoundCount());
    m_selectedCount = found - static_cast<int>(Common().WhitelistedFoundCount());
    const ScanDoneTexts texts{Text(IDS_SCAN_DONE_SUMMARY), Text(IDS_FOUND_SUMMARY), Text(IDS_CLEAN_HINT),
                              Text(IDS_CLEAN_HINT_BUTTON)};
    PutSummary(ScanDoneSummary(texts, found, CategoryFigures(false)));
    if (found == 0) Show(IDC_SCAN_CLEAN, false);
    SetStatusCounts(found);
    // The engine looks at the running programs once the scan's worker has
    // delivered this message and ended.
    SetTimer(Window(), kMarkTimer, 100, nullptr);
    InvalidateRect(Window(), nullptr, TRUE);
    if (!cancelled && found > 0 && Common().GetNumber(PREF_AUTO_CLEAN) == 1)
        SetTimer(Window(), kAutoCleanTimer, 200, nullptr);
    else
        m_unattended = false;  // no clean follows on its own
}

// Applications whose programs run are marked in the results, so the user
// sees it before cleaning; the tooltip names the programs.
void CDlgScan::MarkRunningApplications(const std::vector<RunningApplication>& running) {
    for (const RunningApplication& application : running) {
        TreeNode* row = m_tree.Model().FindById(reinterpret_cast<INT_PTR>(application.node));
        if (!row || !row->data) continue;
        row->data->mark = Text(IDS_RUNNING_MARK);
        row->data->description = FormatText(Text(IDS_RUNNING_TIP), {JoinNames(application.processes)});
    }
    InvalidateRect(m_tree.Window(), nullptr, FALSE);
}

void CDlgScan::OnCleanDone() {
    SetState(ScanState::Cleaned);
    const int cleaned = static_cast<int>(Common().CleanedCount());
    const int failed = static_cast<int>(Common().FailedCount());
    const CleanDoneTexts texts{Text(IDS_CLEAN_DONE_SUMMARY), Text(IDS_CLEANED_SUMMARY), Text(IDS_FAILED_SUMMARY)};
    PutSummary(CleanDoneSummary(texts, cleaned, failed, CategoryFigures(true)) + CleanNotesRtf());
    Show(IDC_SCAN_SUMMARY, true);
    m_unattended = false;
    if (failed > 0) Common().PromptRestart(Common().GetNumber(PREF_CLEAN_MODE) > 0);
}

std::string CDlgScan::CleanNotesRtf() {
    const RunningNotesTexts running{Text(IDS_RUNNING_SKIPPED), Text(IDS_RUNNING_NOT_CLOSED),
                                    Text(IDS_RUNNING_UNATTENDED)};
    CaveatNotesTexts caveats;
    caveats.heading = Text(IDS_CAVEAT_HEADING);
    const UINT fileIds[] = {IDS_CAVEAT_COMPRESSED, IDS_CAVEAT_SPARSE, IDS_CAVEAT_ENCRYPTED, IDS_CAVEAT_OTHER_NAMES,
                            IDS_CAVEAT_CLOUD};
    for (size_t i = 0; i < 5; ++i) caveats.fileCaveats[i] = Text(fileIds[i]);
    const UINT diskIds[] = {IDS_CAVEAT_SOLID_STATE, IDS_CAVEAT_DISK_UNKNOWN, IDS_CAVEAT_SHADOW_COPIES};
    for (size_t i = 0; i < 3; ++i) caveats.diskCaveats[i] = Text(diskIds[i]);
    caveats.more = Text(IDS_CAVEAT_MORE);
    caveats.adviceHeading = Text(IDS_CAVEAT_ADVICE);
    return RunningProgramsNotes(running, m_running) + CaveatNotes(caveats, Common().CleanOutcomes());
}

void CDlgScan::OnTreeChecked(TreeNode* node, bool checked) {
    if (!node || !node->data) return;
    void* handle = reinterpret_cast<void*>(node->data->id);
    if (!Common().SetCheckedOnly(handle, checked)) {
        // The engine refused (a job reads the selection now): the tick goes
        // back, so the tree never shows a choice the engine does not hold.
        m_tree.Model().ToggleChecked(node);
        InvalidateRect(m_tree.Window(), nullptr, FALSE);
        return;
    }
    m_selectedCount += SelectedCountChange(node->Level(), node->data->selected, checked);
    SetStatusCounts(static_cast<int>(Common().FoundCount()));
    InvalidateRect(Window(), nullptr, FALSE);
}

void CDlgScan::SetStatusCounts(int found) {
    m_status = FormatNumber(Text(IDS_FOUND_STATUS), found) + L"\n" +
               FormatNumber(Text(IDS_SELECTED_STATUS), m_selectedCount);
}

std::vector<CategoryFigure> CDlgScan::CategoryFigures(bool cleanedCounts) {
    std::vector<CategoryFigure> figures;
    for (TreeNode* row : m_tree.Model().Root()->children) {
        if (!row->data) continue;
        const int count = cleanedCounts ? Common().CategoryCount(reinterpret_cast<const void*>(row->data->id))
                                        : row->data->selected;
        figures.push_back({row->data->text, count});
    }
    return figures;
}

void CDlgScan::PutSummary(const std::string& rtf) {
    m_lastSummary = rtf;
    // Each summary replaces the box's whole content.
    SETTEXTEX set{ST_DEFAULT, 65001};
    SendMessageW(Item(IDC_SCAN_SUMMARY), EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                 reinterpret_cast<LPARAM>(rtf.c_str()));
}

std::wstring CDlgScan::SummaryText() const {
    HWND box = Item(IDC_SCAN_SUMMARY);
    const int length = GetWindowTextLengthW(box);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(box, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

void CDlgScan::OnTick() {
    if (State() == ScanState::Scanning) {
        const int found = static_cast<int>(Common().FoundCount());
        m_status = FormatNumber(Text(IDS_FOUND_STATUS), found);
        if (++m_summaryTicks % 4 == 0)
            PutSummary(RunningSummary(Text(IDS_SCANNING_SUMMARY), CategoryFigures(false)));
        if (++m_previewTicks % 2 == 0) NextPreview();
    } else if (State() == ScanState::Cleaning) {
        if (++m_summaryTicks % 4 == 0) {
            std::vector<bool> disabled;
            for (TreeNode* row : m_tree.Model().Root()->children) disabled.push_back(!row->enabled);
            const std::vector<bool> listed = CleaningRowsListed(disabled);
            const std::vector<CategoryFigure> all = CategoryFigures(true);
            std::vector<CategoryFigure> shown;
            for (size_t i = 0; i < all.size() && i < listed.size(); ++i)
                if (listed[i]) shown.push_back(all[i]);
            PutSummary(RunningSummary(Text(IDS_CLEANING_SUMMARY), shown));
        }
    }
    InvalidateRect(Window(), nullptr, FALSE);
}

void CDlgScan::NextPreview() {
    ReleasePreview();
    while (!m_pictures.empty() && !m_preview) {
        const std::wstring path = m_pictures.front();
        m_pictures.pop_front();
        Gdiplus::Bitmap source(path.c_str());
        if (source.GetLastStatus() != Gdiplus::Ok || source.GetWidth() == 0 || source.GetHeight() == 0) continue;
        const double scale = std::min(1.0, std::min(static_cast<double>(kPreviewLimit) / source.GetWidth(),
                                                    static_cast<double>(kPreviewLimit) / source.GetHeight()));
        const int width = std::max(1, static_cast<int>(source.GetWidth() * scale));
        const int height = std::max(1, static_cast<int>(source.GetHeight() * scale));
        auto preview = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics g(preview.get());
            g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            g.DrawImage(&source, 0, 0, width, height);
        }
        if (preview->GetLastStatus() == Gdiplus::Ok) m_preview = std::move(preview);
    }
}

void CDlgScan::ReleasePreview() { m_preview.reset(); }

// ---- buttons ----

void CDlgScan::OnCleanButton() {
    if (State() != ScanState::Results || m_running.Waiting()) return;
    if (Common().GetNumber(PREF_SCAN_ERASE_NO_SHOW) == 0 && Common().GetNumber(PREF_AUTO_CLEAN) != 1) {
        bool doNotAsk = false;
        const int answer =
            CheckBoxMessageBox(Window(), Text(IDS_CONFIRM_ERASE), Text(IDS_APP_TITLE),
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Text(IDS_DO_NOT_ASK_AGAIN), &doNotAsk);
        if (answer != IDYES) return;
        Common().SetNumber(PREF_SCAN_ERASE_NO_SHOW, doNotAsk ? 1 : 0);
    }
    if (!AskAboutRunningPrograms()) return;
    if (!m_running.Waiting()) {
        StartClean();
        return;
    }
    // The programs were asked to close: the clean waits for them, a short
    // time, with the page held still.
    Common().CloseRunningPrograms(m_running.ProcessesToClose());
    m_closeWaitStart = GetTickCount();
    Common().EnableUI(false);
    for (int id : {IDC_SCAN_CLEAN, IDC_SCAN_BACK}) Enable(id, false);
    EnableWindow(m_tree.Window(), FALSE);
    m_status = FormatText(Text(IDS_RUNNING_WAIT), {JoinNames(m_running.Names(CRunningProgramsPlan::Outcome::Closing))});
    InvalidateRect(Window(), nullptr, FALSE);
    SetTimer(Window(), kCloseWaitTimer, 250, nullptr);
}

// Asks about each selected application whose program runs, once; an
// unattended clean asks nothing and leaves them all out. False when the
// user called the clean off.
bool CDlgScan::AskAboutRunningPrograms() {
    std::vector<RunningApplication> running;
    std::vector<RunningApplication> now = Common().RunningApplications();
    MarkRunningApplications(now);
    for (RunningApplication& application : now) {
        // An application none of whose traces stays ticked is not touched.
        const TreeNode* row = m_tree.Model().FindById(reinterpret_cast<INT_PTR>(application.node));
        if (row && row->data && (row->data->selected == 0 || !row->checked || !m_tree.Model().IsLive(row))) continue;
        running.push_back(std::move(application));
    }
    m_running = CRunningProgramsPlan(std::move(running));
    if (m_unattended) m_running.SkipAll();
    while (const RunningApplication* next = m_running.Next()) m_running.Answer(Common().AskAboutRunningProgram(*next));
    if (!m_running.Cancelled()) return true;
    m_running = CRunningProgramsPlan();
    return false;
}

void CDlgScan::OnCloseWaitTick() {
    std::vector<void*> stillRunning;
    for (const RunningApplication& application : Common().RunningApplications())
        stillRunning.push_back(application.node);
    m_running.Update(stillRunning, GetTickCount() - m_closeWaitStart >= m_closeWaitMs);
    if (m_running.Waiting()) return;
    KillTimer(Window(), kCloseWaitTimer);
    for (int id : {IDC_SCAN_CLEAN, IDC_SCAN_BACK}) Enable(id, true);
    EnableWindow(m_tree.Window(), TRUE);
    StartClean();
}

void CDlgScan::StartClean() {
    if (!LeaveOutRunningPrograms()) {
        // The engine would not take an application out: nothing is cleaned.
        Common().EnableUI(true);
        return;
    }
    SetState(ScanState::Cleaning);
}

// The applications left out are unticked in the engine and in the tree, as
// if the user had unticked them.
bool CDlgScan::LeaveOutRunningPrograms() {
    for (void* node : m_running.LeftOut()) {
        if (!Common().SetCheckedOnly(node, false)) return false;
        TreeNode* row = m_tree.Model().FindById(reinterpret_cast<INT_PTR>(node));
        if (!row || !row->data || !row->checked) continue;
        m_tree.Model().ToggleChecked(row);
        m_selectedCount += SelectedCountChange(row->Level(), row->data->selected, false);
    }
    SetStatusCounts(static_cast<int>(Common().FoundCount()));
    InvalidateRect(m_tree.Window(), nullptr, FALSE);
    return true;
}

void CDlgScan::OnCancel() {
    Enable(IDC_SCAN_CANCEL, false);
    Common().Cancel();
    EnableWindow(m_tree.Window(), FALSE);
}

void CDlgScan::OnBack() {
    SetState(ScanState::Idle);
    m_status = FormatNumber(Text(IDS_FOUND_STATUS), 0);
    Show(IDC_SCAN_LABEL5, false);
}

// ---- layout and painting ----

void CDlgScan::Layout() {
    HWND w = Window();
    if (!w) return;
    RECT client{};
    GetClientRect(w, &client);
    const int width = client.right, height = client.bottom;
    const double u = Unit();
    auto U = [u](int units) { return static_cast<int>(units * u + 0.5); };
    const ScanPageLayout l = LayoutScanPage(State(), width, height, u);
    auto place = [&](HWND control, const RECT& r) {
        SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    if (l.showTree) place(m_tree.Window(), l.tree);
    if (l.showSummary || State() == ScanState::Scanning) place(Item(IDC_SCAN_SUMMARY), l.summary);

    // Bottom band: the buttons at the right, the progress bar under the
    // status line at the left.
    const int band = height - U(60) + U(5);
    int right = width;
    for (int id : {IDC_SCAN_CANCEL, IDC_SCAN_CLEAN, IDC_SCAN_BACK, IDC_SCAN_BACK_CLEANED}) {
        RECT r{};
        GetWindowRect(Item(id), &r);
        const int bw = r.right - r.left, bh = r.bottom - r.top;
        int x = right - bw;
        if (id == IDC_SCAN_BACK && State() == ScanState::Results) {
            RECT c{};
            GetWindowRect(Item(IDC_SCAN_CLEAN), &c);
            x -= (c.right - c.left) + U(3);
        }
        SetWindowPos(Item(id), nullptr, x, band + U(8), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        (void)bh;
    }
    // Left of the buttons: the animation, the status line and the
    // progress bar; the hint under them.
    RECT back{};
    GetWindowRect(Item(IDC_SCAN_BACK), &back);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&back), 2);
    const RECT status = StatusRect();
    RECT hint{};
    GetWindowRect(Item(IDC_SCAN_HINT), &hint);
    SetWindowPos(Item(IDC_SCAN_HINT), nullptr, status.left, status.bottom, back.left - U(6) - status.left,
                 hint.bottom - hint.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(Item(IDC_SCAN_PROGRESS), nullptr, status.right + U(6), band + U(12),
                 std::max<int>(U(20), back.left - U(12) - status.right), U(14), SWP_NOZORDER | SWP_NOACTIVATE);

    // Idle: the scan button at 60 % of the height, the labels under it.
    RECT start{};
    GetWindowRect(Item(IDC_SCAN_START), &start);
    const int sw = start.right - start.left, sh = start.bottom - start.top;
    SetWindowPos(Item(IDC_SCAN_START), nullptr, (width - sw) / 2, height * 60 / 100 - sh / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    int y = height * 60 / 100 + sh / 2 + U(6);
    for (int id : {IDC_SCAN_LABEL1, IDC_SCAN_LABEL2}) {
        RECT r{};
        GetWindowRect(Item(id), &r);
        SetWindowPos(Item(id), nullptr, 0, y, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        y += r.bottom - r.top + U(2);
    }
}

RECT CDlgScan::StatusRect() {
    RECT client{};
    GetClientRect(Window(), &client);
    const double u = Unit();
    auto U = [u](int units) { return static_cast<int>(units * u + 0.5); };
    const ScanPageLayout l = LayoutScanPage(State(), client.right, client.bottom, u);
    int frameWidth = 0, frameHeight = 0;
    Common().GetFrameSize(&frameWidth, &frameHeight, 0.7f);
    const int left = frameWidth + U(8);
    return RECT{left, l.status.top + U(4), left + U(180), l.status.top + U(36)};
}

void CDlgScan::Paint(Gdiplus::Graphics& g, const RECT& client) {
    CSkin& skin = TheSkin();
    paint::FillRect(g, skin.GetColor(L"client/bg"), ToRectF(client));
    const int width = client.right, height = client.bottom;
    const ScanPageLayout l = LayoutScanPage(State(), width, height, Unit());
    Gdiplus::Font* large = skin.GetFont(L"client/large");
    const Gdiplus::ARGB text = skin.GetColor(L"client/text");
    if (State() == ScanState::Idle) {
        const std::wstring h1 = Text(IDS_INTRO_HEADING), h2 = Text(IDS_INTRO_SUBHEADING);
        const float lineHeight = paint::MeasureText(h1, large, &g).Height + 4;
        paint::DrawText(g, h1, large, text,
                        Gdiplus::RectF(0, height * 0.10f - lineHeight / 2, static_cast<float>(width), lineHeight),
                        Gdiplus::StringAlignmentCenter);
        if (m_intro) {
            const float ih = std::min<float>(static_cast<float>(m_intro->GetHeight()), height * 0.22f);
            const float iw = ih * m_intro->GetWidth() / std::max<UINT>(1, m_intro->GetHeight());
            paint::DrawPicture(g, m_intro.get(), Gdiplus::RectF((width - iw) / 2, height * 0.25f - ih / 2 + ih / 4, iw, ih));
        }
        paint::DrawText(g, h2, skin.GetFont(L"client/normal"), text,
                        Gdiplus::RectF(0, height * 0.45f - lineHeight / 2, static_cast<float>(width), lineHeight),
                        Gdiplus::StringAlignmentCenter);
        return;
    }
    if (State() == ScanState::Scanning) {
        const Gdiplus::RectF panel = ToRectF(l.preview);
        paint::FillRect(g, skin.GetColor(L"client/control_bg"), panel);
        paint::FrameRoundRect(g, skin.GetColor(L"client/trim"), 1, panel, 0);
        if (m_preview) {
            const float aw = panel.Width - 4, ah = panel.Height - 4;
            const float scale = std::min(1.0f, std::min(aw / m_preview->GetWidth(), ah / m_preview->GetHeight()));
            const float pw = m_preview->GetWidth() * scale, ph = m_preview->GetHeight() * scale;
            paint::DrawPicture(g, m_preview.get(),
                               Gdiplus::RectF(panel.X + 2 + (aw - pw) / 2, panel.Y + 2 + (ah - ph) / 2, pw, ph));
        }
    }
    const bool animated = State() == ScanState::Scanning || State() == ScanState::Cleaning || State() == ScanState::Busy;
    const RECT statusRect = StatusRect();
    paint::DrawText(g, m_status, skin.GetFont(L"client/normal"), text, ToRectF(statusRect), Gdiplus::StringAlignmentNear,
                    Gdiplus::StringAlignmentNear);
    if (animated)
        Common().DrawFrame(State() == ScanState::Cleaning, g, 0, l.status.top + Px(2), 0.7f);
}

INT_PTR CDlgScan::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND w = Window();
    switch (message) {
    case WM_TRACE_ADD_NODES:
        OnAddNodes(wParam, *reinterpret_cast<TraceNodeBatch*>(lParam));
        return TRUE;
    case WM_TRACE_WITHDRAW_NODE:
        if (TreeNode* node = m_tree.Model().FindById(static_cast<INT_PTR>(wParam))) {
            for (auto& last : m_last)
                if (last == node) last = nullptr;
            // Removed at once, so that the summary that follows the scan
            // counts only the rows that stay.
            m_tree.DeleteNode(node, true);
        }
        return TRUE;
    case WM_TRACE_SCAN_PROGRESS:
        SendMessageW(Item(IDC_SCAN_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(lParam), 0);
        return TRUE;
    case WM_TRACE_SCAN_DONE:
        OnScanDone(lParam != 0);
        return TRUE;
    case WM_TRACE_CLEAN_PROGRESS:
        if (TreeNode* node = m_tree.Model().FindById(static_cast<INT_PTR>(wParam))) m_tree.SetEnabled(node, false);
        SendMessageW(Item(IDC_SCAN_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(lParam), 0);
        return TRUE;
    case WM_TRACE_CLEAN_DONE:
        OnCleanDone();
        return TRUE;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMSCANTREE*>(lParam);
        if (nm && nm->hdr.idFrom == IDC_SCAN_TREE && nm->hdr.code == TREEN_CHECKED) {
            OnTreeChecked(nm->node, nm->checked != 0);
            return TRUE;
        }
        break;
    }
    case WM_TIMER:
        if (wParam == kTickTimer) {
            OnTick();
            return TRUE;
        }
        if (wParam == kAutoCleanTimer) {
            KillTimer(w, kAutoCleanTimer);
            SendMessageW(Item(IDC_SCAN_CLEAN), BM_CLICK, 0, 0);
            return TRUE;
        }
        if (wParam == kCloseWaitTimer) {
            OnCloseWaitTick();
            return TRUE;
        }
        if (wParam == kMarkTimer) {
            KillTimer(w, kMarkTimer);
            if (State() == ScanState::Results) MarkRunningApplications(Common().RunningApplications());
            return TRUE;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SCAN_START: SetState(ScanState::Scanning); return TRUE;
        case IDC_SCAN_CANCEL: OnCancel(); return TRUE;
        case IDC_SCAN_CLEAN: OnCleanButton(); return TRUE;
        case IDC_SCAN_BACK:
        case IDC_SCAN_BACK_CLEANED: OnBack(); return TRUE;
        default: break;
        }
        break;
    case WM_SIZE:
        Layout();
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT:
        PaintBuffered(w, nullptr, [this](Gdiplus::Graphics& g, const RECT& client) { Paint(g, client); });
        return TRUE;
    case WM_DESTROY:
        KillTimer(w, kTickTimer);
        KillTimer(w, kAutoCleanTimer);
        KillTimer(w, kCloseWaitTimer);
        KillTimer(w, kMarkTimer);
        m_intro.reset();
        ReleasePreview();
        break;
    default:
        break;
    }
    return CChildPage::DialogProc(message, wParam, lParam);
}
