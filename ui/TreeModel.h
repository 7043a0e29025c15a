#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/HeightIndex.h"

// What a row of the results tree shows. Created by the page, owned by the
// tree from insertion on.
struct tagNODE_DATA {
    int level = 0;  // 1 category, 2 application, 3 entity, 4 item
    // Picture of a category row, owned by the node (a page that was lent an
    // image gives the tree a Clone()).
    std::unique_ptr<Gdiplus::Image> picture;
    std::wstring text;         // row text; for an item its location (also its tooltip)
    std::wstring description;  // tooltip of the other rows
    std::wstring mark;         // a short note drawn as a badge after the text ("" for none)
    int total = 0;             // counted nodes below this one
    int selected = 0;          // checked counted nodes below this one that reach it
    INT_PTR id = 0;            // finds the node again (the engine's node)
};
using NODE_DATA = tagNODE_DATA;

// A node of the tree. Children are kept in insertion order; each node keeps
// the running sums of its children's shown heights, so that positions and
// the row at a point cost O(depth x log n).
struct TreeNode {
    TreeNode* parent = nullptr;
    std::vector<TreeNode*> children;  // owned
    HeightIndex childHeights;         // shown heights of the children
    uint32_t indexInParent = 0;
    int rowHeight = 0;
    uint8_t expanded = 0;
    uint8_t enabled = 0;
    uint8_t checked = 0;
    std::unique_ptr<NODE_DATA> data;  // none for the root

    int ChildCount() const { return static_cast<int>(children.size()); }
    TreeNode* NextSibling() const;
    TreeNode* FirstChild() const { return children.empty() ? nullptr : children.front(); }
    // Height of the row and, when expanded, of everything shown below it.
    int ShownHeight() const { return rowHeight + (expanded ? childHeights.Total() : 0); }
    int Level() const { return data ? data->level : 0; }
};

// The nodes of a results tree and everything about them that needs no
// window: insertion and removal, find by id, the live rule, expanding,
// checking with the counts that run up the tree, and the vertical layout of
// the shown rows. Row heights come from a function of the node.
class CTreeModel {
public:
    using RowHeightFunction = std::function<int(const TreeNode&)>;

    CTreeModel();
    ~CTreeModel();
    CTreeModel(const CTreeModel&) = delete;
    CTreeModel& operator=(const CTreeModel&) = delete;

    TreeNode* Root() const { return m_root; }
    void SetRowHeightFunction(RowHeightFunction function);
    // Recomputes every row height (after the metrics changed).
    void Relayout();

    // Appends a node as the last child of parent. Null, with data freed,
    // when parent is not a node of this tree (for example deleted meanwhile).
    TreeNode* Insert(TreeNode* parent, bool expanded, bool enabled, bool checked, std::unique_ptr<NODE_DATA> data);
    // Removes node and its subtree; false for the root or a node not in the tree.
    bool Remove(TreeNode* node);
    // Replaces every node by a fresh root.
    void Clear();
    bool Contains(const TreeNode* node) const { return node && m_nodes.count(const_cast<TreeNode*>(node)) != 0; }
    size_t NodeCount() const { return m_nodes.size() - 1; }

    // The first node inserted with id that is still in the tree; constant time.
    TreeNode* FindById(INT_PTR id) const;

    // Counting: nodes of the counted level add to total and selected of the
    // nodes above them.
    void SetCountedLevel(int level) { m_countedLevel = level; }
    int CountedLevel() const { return m_countedLevel; }

    // A node is live when all its ancestors are checked (the root is).
    bool IsLive(const TreeNode* node) const;
    // A node is shown when all its ancestors are expanded.
    bool IsShown(const TreeNode* node) const;

    // Toggles checked (the caller checks that the node may be toggled) and
    // updates the selected counts above it.
    void ToggleChecked(TreeNode* node);
    void SetExpanded(TreeNode* node, bool expanded);
    void SetEnabled(TreeNode* node, bool enabled) { node->enabled = enabled ? 1 : 0; }

    // Vertical layout of the shown rows (content coordinates).
    int ContentHeight() const { return m_root->childHeights.Total(); }
    // Top of a shown node's row.
    int RowTop(const TreeNode* node) const;
    // The shown row at y, and its top; null outside the content.
    TreeNode* RowAt(int y, int* top = nullptr) const;
    TreeNode* NextShown(const TreeNode* node) const;
    TreeNode* PreviousShown(const TreeNode* node) const;
    TreeNode* LastShown() const;

private:
    // Adds delta to the shown height of node's row block, up the tree.
    void PropagateHeight(TreeNode* node, int delta);
    void PropagateSelected(TreeNode* from, int delta);
    int Contribution(const TreeNode* node) const;
    void Forget(TreeNode* node);

    TreeNode* m_root = nullptr;
    RowHeightFunction m_rowHeight;
    int m_countedLevel = 4;
    std::unordered_set<TreeNode*> m_nodes;  // every node of the tree, the root included
    std::unordered_map<INT_PTR, TreeNode*> m_byId;
};
