#pragma once
#include <windows.h>

#include <string>

#include "ui/AccessibleSource.h"

class CCustomTree;
struct TreeNode;

// What decides a tree row's state flags.
struct TreeRowFacts {
    bool hasChildren = false, expanded = false, checked = false;
    bool enabled = true, live = true;  // live: every row above it is ticked
    bool shown = true, inView = true;
    bool current = false, treeFocused = false;
};
long TreeRowState(const TreeRowFacts& facts);
// The name of a row: its text, and for a counted row ", " and the count.
std::wstring TreeRowName(const std::wstring& text, const std::wstring& count);
// The child id of a node (its address: stable while it lives, and checked
// against the tree's nodes before use), and back.
long TreeChildId(const TreeNode* node);

// A painted tree as an outline of the accessibility interfaces. Its
// children are the shown rows in display order (as a system tree lists
// them); each row gives its name, its level (the value, 0 for the top
// rows), its expanded, checked and unavailable states, and ticks or
// unticks with its default action, by the same rule as Space.
class CTreeAccess : public IAccessibleSource {
public:
    explicit CTreeAccess(CCustomTree& tree) : m_tree(tree) {}
    void SetName(std::wstring name) { m_name = std::move(name); }

    TreeNode* NodeOf(long id) const;

    HWND AccessibleWindow() const override;
    std::vector<long> ChildIds() const override;
    bool HasChild(long id) const override { return NodeOf(id) != nullptr; }
    bool Describe(long id, AccessibleInfo& info) const override;
    long ChildAt(POINT client) const override;
    long FocusedChild() const override;
    long SelectedChild() const override;
    bool DoDefaultAction(long id) override;
    bool Select(long id, long flags) override;

private:
    CCustomTree& m_tree;
    std::wstring m_name;
};
