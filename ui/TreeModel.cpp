#include "ui/TreeModel.h"

#include <utility>

namespace {

TreeNode* MakeRoot() {
    auto* root = new TreeNode;
    root->expanded = root->enabled = root->checked = 1;
    return root;
}

void DeleteSubtree(TreeNode* node) {
    for (TreeNode* child : node->children) DeleteSubtree(child);
    delete node;
}

}  // namespace

TreeNode* TreeNode::NextSibling() const {
    if (!parent || indexInParent + 1 >= parent->children.size()) return nullptr;
    return parent->children[indexInParent + 1];
}

CTreeModel::CTreeModel() : m_root(MakeRoot()) {
    m_nodes.insert(m_root);
    m_rowHeight = [](const TreeNode&) { return 24; };
}

CTreeModel::~CTreeModel() { DeleteSubtree(m_root); }

void CTreeModel::SetRowHeightFunction(RowHeightFunction function) {
    m_rowHeight = std::move(function);
    Relayout();
}

void CTreeModel::Relayout() {
    // Children before parents: a post-order walk without recursion limits.
    std::vector<std::pair<TreeNode*, bool>> stack{{m_root, false}};
    while (!stack.empty()) {
        auto [node, visited] = stack.back();
        stack.pop_back();
        if (!visited) {
            stack.push_back({node, true});
            for (TreeNode* child : node->children) stack.push_back({child, false});
            continue;
        }
        if (node != m_root) node->rowHeight = m_rowHeight(*node);
        std::vector<int> heights;
        heights.reserve(node->children.size());
        for (TreeNode* child : node->children) heights.push_back(child->ShownHeight());
        node->childHeights.Assign(heights);
    }
}

TreeNode* CTreeModel::Insert(TreeNode* parent, bool expanded, bool enabled, bool checked,
                             std::unique_ptr<NODE_DATA> data) {
    if (!data || !Contains(parent)) return nullptr;
    auto node = std::make_unique<TreeNode>();
    node->parent = parent;
    node->expanded = expanded ? 1 : 0;
    node->enabled = enabled ? 1 : 0;
    node->checked = checked ? 1 : 0;
    node->data = std::move(data);
    node->data->total = node->data->selected = 0;
    node->rowHeight = m_rowHeight(*node);
    node->indexInParent = static_cast<uint32_t>(parent->children.size());
    TreeNode* raw = node.release();
    m_nodes.insert(raw);
    parent->children.push_back(raw);
    parent->childHeights.Append(0);
    PropagateHeight(raw, raw->ShownHeight());
    m_byId.emplace(raw->data->id, raw);

    if (raw->Level() == m_countedLevel) {
        for (TreeNode* a = parent; a && a->data; a = a->parent) a->data->total += 1;
        if (raw->checked) PropagateSelected(parent, 1);
    }
    return raw;
}

bool CTreeModel::Remove(TreeNode* node) {
    if (node == m_root || !Contains(node)) return false;
    TreeNode* parent = node->parent;
    const bool counted = node->Level() == m_countedLevel;
    const int total = counted ? 1 : node->data->total;
    for (TreeNode* a = parent; a && a->data; a = a->parent) a->data->total -= total;
    if (node->checked) PropagateSelected(parent, -Contribution(node));

    const int height = node->ShownHeight();
    auto& siblings = parent->children;
    siblings.erase(siblings.begin() + node->indexInParent);
    std::vector<int> heights;
    heights.reserve(siblings.size());
    for (size_t i = 0; i < siblings.size(); ++i) {
        siblings[i]->indexInParent = static_cast<uint32_t>(i);
        heights.push_back(siblings[i]->ShownHeight());
    }
    parent->childHeights.Assign(heights);
    // The parent's block shrank by the removed height; pass it on above.
    if (parent->expanded && parent != m_root) PropagateHeight(parent, -height);

    Forget(node);
    DeleteSubtree(node);
    return true;
}

void CTreeModel::Forget(TreeNode* node) {
    std::vector<TreeNode*> stack{node};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        m_nodes.erase(n);
        const auto it = m_byId.find(n->data->id);
        if (it != m_byId.end() && it->second == n) m_byId.erase(it);
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
}

void CTreeModel::Clear() {
    DeleteSubtree(m_root);
    m_nodes.clear();
    m_byId.clear();
    m_root = MakeRoot();
    m_nodes.insert(m_root);
}

TreeNode* CTreeModel::FindById(INT_PTR id) const {
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

bool CTreeModel::IsLive(const TreeNode* node) const {
    for (const TreeNode* a = node->parent; a; a = a->parent)
        if (!a->checked) return false;
    return true;
}

bool CTreeModel::IsShown(const TreeNode* node) const {
    for (const TreeNode* a = node->parent; a; a = a->parent)
        if (!a->expanded) return false;
    return true;
}

int CTreeModel::Contribution(const TreeNode* node) const {
    return node->Level() == m_countedLevel ? 1 : node->data->selected;
}

// A checked node passes its contribution on to its parent; an unchecked one
// keeps its count to itself, so checking it later adds exactly what it holds.
void CTreeModel::PropagateSelected(TreeNode* from, int delta) {
    for (TreeNode* a = from; a && a->data && delta != 0; a = a->parent) {
        a->data->selected += delta;
        if (!a->checked || a->Level() == m_countedLevel) break;
    }
}

void CTreeModel::ToggleChecked(TreeNode* node) {
    if (node == m_root) return;
    node->checked = node->checked ? 0 : 1;
    const int contribution = Contribution(node);
    PropagateSelected(node->parent, node->checked ? contribution : -contribution);
}

void CTreeModel::SetExpanded(TreeNode* node, bool expanded) {
    if (node == m_root || (node->expanded != 0) == expanded) return;
    const int before = node->ShownHeight();
    node->expanded = expanded ? 1 : 0;
    PropagateHeight(node, node->ShownHeight() - before);
}

void CTreeModel::PropagateHeight(TreeNode* node, int delta) {
    for (TreeNode* n = node; n != m_root && delta != 0; n = n->parent) {
        n->parent->childHeights.Add(n->indexInParent, delta);
        if (!n->parent->expanded) break;
    }
}

int CTreeModel::RowTop(const TreeNode* node) const {
    int top = 0;
    for (const TreeNode* n = node; n && n != m_root; n = n->parent) {
        top += n->parent->childHeights.Prefix(n->indexInParent);
        if (n->parent != m_root) top += n->parent->rowHeight;
    }
    return top;
}

TreeNode* CTreeModel::RowAt(int y, int* top) const {
    if (y < 0) return nullptr;
    const TreeNode* n = m_root;
    int offset = y, base = 0;
    while (n->expanded && offset < n->childHeights.Total()) {
        const size_t index = n->childHeights.Find(offset);
        if (index >= n->children.size()) return nullptr;
        const int before = n->childHeights.Prefix(index);
        TreeNode* child = n->children[index];
        offset -= before;
        base += before;
        if (offset < child->rowHeight) {
            if (top) *top = base;
            return child;
        }
        offset -= child->rowHeight;
        base += child->rowHeight;
        n = child;
    }
    return nullptr;
}

TreeNode* CTreeModel::NextShown(const TreeNode* node) const {
    if (node->expanded && !node->children.empty()) return node->children.front();
    for (const TreeNode* n = node; n && n != m_root; n = n->parent)
        if (TreeNode* next = n->NextSibling()) return next;
    return nullptr;
}

TreeNode* CTreeModel::PreviousShown(const TreeNode* node) const {
    if (!node || node == m_root) return nullptr;
    if (node->indexInParent == 0) return node->parent == m_root ? nullptr : node->parent;
    TreeNode* n = node->parent->children[node->indexInParent - 1];
    while (n->expanded && !n->children.empty()) n = n->children.back();
    return n;
}

TreeNode* CTreeModel::LastShown() const {
    TreeNode* n = m_root;
    while (n->expanded && !n->children.empty()) n = n->children.back();
    return n == m_root ? nullptr : n;
}
