/*
 * Settings page: a tree of trace categories, applications and entities that the engine lists in
 * batches (WM_TRACE_ADD_NODES, ended by WM_TRACE_LIST_DONE), plus the erase method, automatic
 * clean and launch-at-logon controls, which are tied to preferences through Common(). Refresh
 * clears the tree and m_last before a new listing; OnAddNodes attaches each record to its parent
 * either within its batch or through m_last, which carries the last node of each level across
 * batches. Ticks go to Common().SetChecked and are undone in the tree when refused. Restore and
 * the method box stay disabled from set-up, or from a restore, until a listing ends.
 */
#include "ui/DlgSettings.h"

#include <memory>
#include <vector>

#include "app/PrefId.h"
#include "app/ScanTask.h"
#include "base/FileBytes.h"
#include "engine/EngineMessages.h"
#include "engine/TraceNodes.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/Skin.h"
#include "ui/ICommonInterface.h"
#include "ui/SettingsPageLogic.h"
#include "ui/SmallDialogs.h"

BOOL CDlgSettings::OnInitDialog() {
    HWND w = Window();
    m_restore.Attach(Item(IDC_SETTINGS_RESTORE), 8);
    HWND place = Item(IDC_SETTINGS_TREE_PLACE);
    RECT r{};
    GetWindowRect(place, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    // The tree takes the rectangle of the placeholder control, mapped from screen to page
    // coordinates, and the placeholder is hidden.
    ShowWindow(place, SW_HIDE);
    // Entities are counted: categories and applications show how many of
    // their entities are ticked out of how many there are.
    m_tree.SetCountedLevel(3);
    m_tree.Create(w, r, IDC_SETTINGS_TREE, WS_EX_CLIENTEDGE);
    m_tree.SetCountMode(2);
    m_tree.SetHideLinks(true);
    m_tree.Access().SetName(AccessibleText(IDS_ACC_SETTINGS_TREE, L"Traces a scan looks for"));
    // Until a listing has ended there is nothing to restore or choose.
    Enable(IDC_SETTINGS_RESTORE, false);
    Enable(IDC_SETTINGS_METHOD, false);
    Resize().Add(w, IDC_SETTINGS_TREE_PLACE, kGrowWidth | kGrowHeight);
    Resize().Add(w, m_tree.Window(), kGrowWidth | kGrowHeight);
    Resize().Add(w, IDC_SETTINGS_RESTORE, kMoveRight | kMoveDown);
    Resize().Add(w, IDC_SETTINGS_INTRO, kGrowWidth);
    for (int id : {IDC_SETTINGS_METHOD_LABEL, IDC_SETTINGS_METHOD, IDC_SETTINGS_AUTO_CLEAN, IDC_SETTINGS_LOGON})
        Resize().Add(w, id, kMoveDown);
    return TRUE;
}

namespace {

// Listing records name catalogue nodes; their level says which kind.
bool IsUserDefined(const TraceNodeInfo& record) {
    switch (record.level) {
    case 1: return static_cast<const TraceCategory*>(record.node)->userDefined != 0;
    case 2: return static_cast<const TraceApplication*>(record.node)->userDefined != 0;
    case 3: return static_cast<const TraceEntity*>(record.node)->userDefined != 0;
    default: return false;
    }
}

LogonTaskSettings LogonTask() {
    CSkin& skin = TheSkin();
    const std::wstring program = ModuleFilePath(nullptr);
    const size_t slash = program.rfind(L'\\');
    // The folder is the program's path up to its last backslash, or empty when there is none.
    return {skin.LoadResString(IDS_LOGON_TASK_NAME), skin.LoadResString(IDS_LOGON_TASK_COMMENT), program,
            slash == std::wstring::npos ? std::wstring() : program.substr(0, slash)};
}

}  // namespace

void CDlgSettings::Refresh() {
    m_tree.Clear();
    // Forgets the last nodes so the next batch cannot attach to nodes of the cleared tree.
    for (auto& last : m_last) last = nullptr;
}

void CDlgSettings::OnAddNodes(TraceNodeBatch& batch) {
    std::vector<TreeBatchRecord> records;
    // lastIndex[level] is the position in records of this batch's latest record of that level, or
    // -1 when there is none.
    int lastIndex[5] = {-1, -1, -1, -1, -1};
    for (uint32_t i = 0; i < batch.count; ++i) {
        const TraceNodeInfo& r = batch.records[i];
        // The catalogue down to its entities; items are not chosen one by one.
        if (r.level < 1 || r.level > 3) continue;
        // The node data is owned here until release; a record dropped below frees it.
        auto data = std::make_unique<NODE_DATA>();
        data->level = r.level;
        data->text = r.name ? r.name : L"";
        // The user's own entries are marked as the user's.
        if (IsUserDefined(r)) data->text += L" " + TheSkin().LoadResString(IDS_USER_DEFINED_MARK);
        if (r.help) data->description = r.help;
        // id holds the catalogue node pointer, which WM_NOTIFY passes back to SetChecked.
        data->id = reinterpret_cast<INT_PTR>(r.node);
        if (r.image) data->picture.reset(r.image->Clone());  // the catalogue keeps its own
        if (r.level == 1 && !data->picture) data->picture = CategoryFallbackPicture();
        TreeBatchRecord record{};
        record.parentIndex = r.level == 1 ? -1 : lastIndex[r.level - 1];
        // A parent from this batch is found by index; otherwise m_last gives one from an earlier
        // batch. For a batch of an application then an entity, whose category came earlier, the
        // application gets index -1 and m_last[1], and the entity gets index 0.
        record.info.parent = r.level == 1 ? m_tree.Model().Root() : m_last[r.level - 1];
        // A record with no parent at all is dropped.
        if (r.level > 1 && record.parentIndex < 0 && !record.info.parent) continue;
        record.info.expanded = r.secondFlag ? 1 : 0;  // applications open, the rest closed
        record.info.enabled = 1;
        record.info.checked = r.selected ? 1 : 0;
        record.info.data = data.release();
        lastIndex[r.level] = static_cast<int>(records.size());
        // Deeper levels are reset so that a later entity attaches to this new record and not to an
        // older sibling's children.
        for (int below = r.level + 1; below <= 4; ++below) lastIndex[below] = -1;
        records.push_back(record);
    }
    if (records.empty()) return;
    m_tree.InsertNodes(records.data(), static_cast<UINT>(records.size()), false);
    // The inserted nodes become the last ones per level for the next batch, again clearing the
    // deeper levels.
    for (const TreeBatchRecord& record : records) {
        if (!record.inserted) continue;
        const int level = record.inserted->Level();
        m_last[level] = record.inserted;
        for (int below = level + 1; below <= 4; ++below) m_last[below] = nullptr;
    }
}

void CDlgSettings::OnListDone() {
    Enable(IDC_SETTINGS_RESTORE, true);
    Enable(IDC_SETTINGS_METHOD, true);
    InvalidateRect(m_tree.Window(), nullptr, FALSE);
    RefreshControls();
    // Once the listing is complete, the page enables its controls, redraws the tree, loads the
    // control values and tells its parent the listing is done.
    PostMessageW(GetParent(Window()), WM_TRACE_LIST_DONE, 0, 0);
}

void CDlgSettings::RefreshControls() {
    HWND w = Window();
    HWND methods = Item(IDC_SETTINGS_METHOD);
    SendMessageW(methods, CB_RESETCONTENT, 0, 0);
    for (UINT id : {IDS_ERASE_METHOD_0, IDS_ERASE_METHOD_1, IDS_ERASE_METHOD_3, IDS_ERASE_METHOD_7})
        SendMessageW(methods, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TheSkin().LoadPlainResString(id).c_str()));
    // The stored preference is mapped to one of the four entries; the change handler maps the
    // other way with EraseMethodPasses.
    SendMessageW(methods, CB_SETCURSEL, EraseMethodEntry(Common().GetNumber(PREF_CLEAN_MODE)), 0);
    CheckDlgButton(w, IDC_SETTINGS_AUTO_CLEAN, Common().GetNumber(PREF_AUTO_CLEAN) != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(w, IDC_SETTINGS_LOGON, IsLaunchOnLogon(LogonTask().name) ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgSettings::RestoreDefaults() {
    // Nothing changes unless the user answers OK; launch at logon is switched on and the
    // preferences are reloaded, and the controls stay disabled until OnListDone.
    if (AppMessageBox(Window(), IDS_CONFIRM_RESTORE_DEFAULTS, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    Enable(IDC_SETTINGS_RESTORE, false);
    Enable(IDC_SETTINGS_METHOD, false);
    SetLaunchOnLogon(true, LogonTask());
    Common().Reload(true);
}

void CDlgSettings::OnCommand(int id, int notification) {
    HWND w = Window();
    switch (id) {
    case IDC_SETTINGS_RESTORE:
        RestoreDefaults();
        break;
    case IDC_SETTINGS_METHOD:
        if (notification == CBN_SELCHANGE) {
            const LRESULT entry = SendMessageW(Item(IDC_SETTINGS_METHOD), CB_GETCURSEL, 0, 0);
            // The preference stores what EraseMethodPasses returns for the entry, not the entry
            // index.
            if (entry != CB_ERR) Common().SetNumber(PREF_CLEAN_MODE, EraseMethodPasses(static_cast<int>(entry)));
        }
        break;
    case IDC_SETTINGS_AUTO_CLEAN:
        if (notification == BN_CLICKED)
            Common().SetNumber(PREF_AUTO_CLEAN, IsDlgButtonChecked(w, IDC_SETTINGS_AUTO_CLEAN) == BST_CHECKED ? 1 : 0);
        break;
    case IDC_SETTINGS_LOGON:
        if (notification == BN_CLICKED)
            SetLaunchOnLogon(IsDlgButtonChecked(w, IDC_SETTINGS_LOGON) == BST_CHECKED, LogonTask());
        break;
    default:  // Enter (1) and the rest: nothing
        break;
    }
}

INT_PTR CDlgSettings::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TRACE_ADD_NODES:
        OnAddNodes(*reinterpret_cast<TraceNodeBatch*>(lParam));
        return TRUE;
    case WM_TRACE_LIST_DONE:
        OnListDone();
        return TRUE;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMSCANTREE*>(lParam);
        // Only tick notifications from the settings tree whose node carries data are handled here.
        if (nm && nm->hdr.idFrom == IDC_SETTINGS_TREE && nm->hdr.code == TREEN_CHECKED && nm->node &&
            nm->node->data) {
            // When the tick is refused, it is flipped back in the tree and redrawn, so the tree
            // matches what was stored.
            if (!Common().SetChecked(reinterpret_cast<void*>(nm->node->data->id), nm->checked != 0)) {
                m_tree.Model().ToggleChecked(nm->node);
                InvalidateRect(m_tree.Window(), nullptr, FALSE);
            }
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_SHOWWINDOW:
        // The logon task may have been made or removed elsewhere meanwhile.
        if (wParam) {
            // Automatic clean is re-enabled each time the page is shown.
            Enable(IDC_SETTINGS_AUTO_CLEAN, true);
            CheckDlgButton(Window(), IDC_SETTINGS_LOGON,
                           IsLaunchOnLogon(LogonTask().name) ? BST_CHECKED : BST_UNCHECKED);
        }
        break;
    case WM_ACTIVATE:
        // The whole page is repainted on activation.
        InvalidateRect(Window(), nullptr, FALSE);
        break;
    default:
        break;
    }
    return CChildPage::DialogProc(message, wParam, lParam);
}
