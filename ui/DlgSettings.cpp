#include "ui/DlgSettings.h"

#include <memory>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/TraceNodes.h"
#include "skin/DialogIds.h"
#include "skin/StringIds.h"
#include "ui/Skin.h"
#include "ui/ICommonInterface.h"

BOOL CDlgSettings::OnInitDialog() {
    HWND w = Window();
    HWND place = Item(IDC_SETTINGS_TREE_PLACE);
    RECT r{};
    GetWindowRect(place, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    ShowWindow(place, SW_HIDE);
    m_tree.SetCountedLevel(4);
    m_tree.Create(w, r, IDC_SETTINGS_TREE, WS_EX_CLIENTEDGE);
    m_tree.SetCountMode(0);
    m_tree.SetHideLinks(true);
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

}  // namespace

void CDlgSettings::Refresh() {
    m_tree.Clear();
    for (auto& last : m_last) last = nullptr;
}

void CDlgSettings::OnAddNodes(TraceNodeBatch& batch) {
    std::vector<TreeBatchRecord> records;
    int lastIndex[5] = {-1, -1, -1, -1, -1};
    for (uint32_t i = 0; i < batch.count; ++i) {
        const TraceNodeInfo& r = batch.records[i];
        // The catalogue down to its entities; items are not chosen one by one.
        if (r.level < 1 || r.level > 3) continue;
        auto data = std::make_unique<NODE_DATA>();
        data->level = r.level;
        data->text = r.name ? r.name : L"";
        // The user's own entries are marked as the user's.
        if (IsUserDefined(r)) data->text += L" " + TheSkin().LoadResString(IDS_USER_DEFINED_MARK);
        if (r.help) data->description = r.help;
        data->id = reinterpret_cast<INT_PTR>(r.node);
        if (r.image) data->picture.reset(r.image->Clone());  // the catalogue keeps its own
        if (r.level == 1 && !data->picture) data->picture = CategoryFallbackPicture();
        TreeBatchRecord record{};
        record.parentIndex = r.level == 1 ? -1 : lastIndex[r.level - 1];
        record.info.parent = r.level == 1 ? m_tree.Model().Root() : m_last[r.level - 1];
        if (r.level > 1 && record.parentIndex < 0 && !record.info.parent) continue;
        record.info.expanded = r.level == 1 ? 1 : 0;
        record.info.enabled = 1;
        record.info.checked = r.selected ? 1 : 0;
        record.info.data = data.release();
        lastIndex[r.level] = static_cast<int>(records.size());
        for (int below = r.level + 1; below <= 4; ++below) lastIndex[below] = -1;
        records.push_back(record);
    }
    if (records.empty()) return;
    m_tree.InsertNodes(records.data(), static_cast<UINT>(records.size()), false);
    for (const TreeBatchRecord& record : records) {
        if (!record.inserted) continue;
        const int level = record.inserted->Level();
        m_last[level] = record.inserted;
        for (int below = level + 1; below <= 4; ++below) m_last[below] = nullptr;
    }
}

INT_PTR CDlgSettings::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TRACE_ADD_NODES:
        OnAddNodes(*reinterpret_cast<TraceNodeBatch*>(lParam));
        return TRUE;
    case WM_TRACE_LIST_DONE:
        PostMessageW(GetParent(Window()), WM_TRACE_LIST_DONE, 0, 0);
        return TRUE;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMSCANTREE*>(lParam);
        if (nm && nm->hdr.idFrom == IDC_SETTINGS_TREE && nm->hdr.code == TREEN_CHECKED && nm->node &&
            nm->node->data) {
            if (!Common().SetChecked(reinterpret_cast<void*>(nm->node->data->id), nm->checked != 0)) {
                m_tree.Model().ToggleChecked(nm->node);
                InvalidateRect(m_tree.Window(), nullptr, FALSE);
            }
            return TRUE;
        }
        break;
    }
    case WM_SIZE: {
        RECT client{};
        GetClientRect(Window(), &client);
        SetWindowPos(m_tree.Window(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    default:
        break;
    }
    return CChildPage::DialogProc(message, wParam, lParam);
}
