#include "ui/TreeAccess.h"

#include <oleacc.h>

#include "skin/StringIds.h"
#include "ui/CustomTree.h"

long TreeRowState(const TreeRowFacts& f) {
    long state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    if (f.hasChildren) state |= f.expanded ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
    if (f.checked) state |= STATE_SYSTEM_CHECKED;
    if (!f.enabled || !f.live) state |= STATE_SYSTEM_UNAVAILABLE;
    if (!f.shown) state |= STATE_SYSTEM_INVISIBLE;
    else if (!f.inView) state |= STATE_SYSTEM_OFFSCREEN;
    if (f.current) state |= STATE_SYSTEM_SELECTED;
    if (f.current && f.treeFocused) state |= STATE_SYSTEM_FOCUSED;
    return state;
}

std::wstring TreeRowName(const std::wstring& text, const std::wstring& count) {
    return count.empty() ? text : text + L", " + count;
}

long TreeChildId(const TreeNode* node) { return static_cast<long>(reinterpret_cast<INT_PTR>(node)); }

TreeNode* CTreeAccess::NodeOf(long id) const {
    if (id == CHILDID_SELF) return nullptr;
    auto* node = reinterpret_cast<TreeNode*>(static_cast<INT_PTR>(id));
    const CTreeModel& model = m_tree.Model();
    return model.Contains(node) && node != model.Root() ? node : nullptr;
}

HWND CTreeAccess::AccessibleWindow() const { return m_tree.Window(); }

std::vector<long> CTreeAccess::ChildIds() const {
    std::vector<long> ids;
    const CTreeModel& model = m_tree.Model();
    for (const TreeNode* n = model.Root()->FirstChild(); n; n = model.NextShown(n)) ids.push_back(TreeChildId(n));
    return ids;
}

bool CTreeAccess::Describe(long id, AccessibleInfo& info) const {
    HWND window = m_tree.Window();
    if (!window) return false;
    const bool focused = GetFocus() == window;
    if (id == CHILDID_SELF) {
        info.name = m_name.empty() ? AccessibleText(IDS_ACC_TREE, L"Privacy traces") : m_name;
        info.role = ROLE_SYSTEM_OUTLINE;
        info.state = STATE_SYSTEM_FOCUSABLE | (focused ? STATE_SYSTEM_FOCUSED : 0) |
                     (IsWindowEnabled(window) ? 0 : STATE_SYSTEM_UNAVAILABLE);
        GetClientRect(window, &info.location);
        return true;
    }
    const TreeNode* node = NodeOf(id);
    if (!node || !node->data) return false;
    const CTreeModel& model = m_tree.Model();
    info.name = TreeRowName(node->data->text, m_tree.RowCountText(*node));
    int depth = 0;
    for (const TreeNode* a = node->parent; a && a != model.Root(); a = a->parent) ++depth;
    info.value = std::to_wstring(depth);
    if (node->Level() < 4) info.description = node->data->description;
    info.role = ROLE_SYSTEM_OUTLINEITEM;
    TreeRowFacts facts;
    facts.hasChildren = !node->children.empty();
    facts.expanded = node->expanded != 0;
    facts.checked = node->checked != 0;
    facts.enabled = node->enabled != 0;
    facts.live = model.IsLive(node);
    facts.shown = model.IsShown(node);
    facts.current = node == m_tree.Current();
    facts.treeFocused = focused;
    if (facts.shown) {
        info.location = m_tree.RowRect(node);
        RECT client{};
        GetClientRect(window, &client);
        facts.inView = info.location.bottom > 0 && info.location.top < client.bottom;
    }
    info.state = TreeRowState(facts);
    if (facts.enabled && facts.live)
        info.defaultAction = facts.checked ? AccessibleText(IDS_ACC_UNCHECK, L"Uncheck")
                                           : AccessibleText(IDS_ACC_CHECK, L"Check");
    return true;
}

long CTreeAccess::ChildAt(POINT client) const {
    RECT r{};
    if (!m_tree.Window() || !GetClientRect(m_tree.Window(), &r) || !PtInRect(&r, client)) return -1;
    const TreeNode* node = m_tree.Model().RowAt(client.y + m_tree.ScrollPos());
    return node ? TreeChildId(node) : CHILDID_SELF;
}

long CTreeAccess::FocusedChild() const {
    if (!m_tree.Window() || GetFocus() != m_tree.Window()) return -1;
    return m_tree.Current() ? TreeChildId(m_tree.Current()) : CHILDID_SELF;
}

long CTreeAccess::SelectedChild() const { return m_tree.Current() ? TreeChildId(m_tree.Current()) : 0; }

bool CTreeAccess::DoDefaultAction(long id) {
    TreeNode* node = NodeOf(id);
    return node && m_tree.ToggleCheckFromUser(node);
}

bool CTreeAccess::Select(long id, long flags) {
    TreeNode* node = NodeOf(id);
    if (!node || !m_tree.Window()) return false;
    if (flags & SELFLAG_TAKEFOCUS) SetFocus(m_tree.Window());
    if (flags & (SELFLAG_TAKESELECTION | SELFLAG_TAKEFOCUS)) {
        if (!m_tree.Model().IsShown(node)) return false;
        m_tree.SetCurrent(node, true, true);
    }
    return true;
}
