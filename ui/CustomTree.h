#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/AccessibleObject.h"
#include "ui/ImageTooltip.h"
#include "ui/TreeAccess.h"
#include "ui/TreeModel.h"
#include "ui/UiMessages.h"

// The record of an insertion (WM_TREE_INSERT_NODE). The node data passes to
// the tree, which frees it when the insertion fails.
struct TreeInsertInfo {
    TreeNode* parent;
    BYTE expanded;
    BYTE enabled;
    BYTE checked;
    NODE_DATA* data;
};

// One node of a batch (WM_TREE_INSERT_NODES). parentIndex >= 0 names an
// earlier record of the same batch as the parent (info.parent is then
// ignored); inserted receives the new node or null.
struct TreeBatchRecord {
    TreeInsertInfo info;
    int parentIndex;
    TreeNode* inserted;
};

struct TreeInsertBatch {
    TreeBatchRecord* records;
    UINT count;
};

// WM_NOTIFY record of the tree's notifications (codes in UiMessages.h).
struct NMSCANTREE {
    NMHDR hdr;
    TreeNode* node;
    TreeNode* parent;
    BYTE expanded;
    BYTE enabled;
    BYTE checked;
    NODE_DATA* data;
};

// An owner-painted tree control: owns the nodes (CTreeModel), scrolling,
// keyboard and mouse handling, hover tooltips and notifications; the rows'
// heights, layout, hit testing and painting come from the derived class.
class CCustomTree {
public:
    CCustomTree();
    virtual ~CCustomTree();
    CCustomTree(const CCustomTree&) = delete;
    CCustomTree& operator=(const CCustomTree&) = delete;

    bool Create(HWND parent, const RECT& rect, int id, DWORD exStyle = WS_EX_CLIENTEDGE);
    HWND Window() const { return m_window; }
    CTreeModel& Model() { return m_model; }
    const CTreeModel& Model() const { return m_model; }

    // Insertion and removal (what the messages do).
    TreeNode* InsertNode(const TreeInsertInfo& info, bool scrollToEnd);
    UINT InsertNodes(TreeBatchRecord* records, UINT count, bool scrollToEnd);
    void DeleteNode(TreeNode* node, bool layoutNow);

    // Finds a node by id; it also becomes the current one.
    TreeNode* FindById(INT_PTR id);
    // Replaces all nodes by a fresh root and lays out.
    void Clear();
    void SetEnabled(TreeNode* node, bool enabled);
    TreeNode* Current() const { return m_current; }
    int ScrollPos() const { return m_scrollY; }
    bool HasScrollBar() const { return m_scrollBarShown; }
    const CImageTooltip& Tooltip() const { return m_tooltip; }

    // Lays out: row heights stay, the scroll bar follows the content height.
    void Layout();
    // Carries out at once what single insertions left for later (layout,
    // repainting, following the end); it runs by itself when the queue is
    // next looked at.
    void FlushPendingLayout();
    UINT Dpi() const { return m_dpi; }
    // Makes node current (and visible); notifies when it changed.
    void SetCurrent(TreeNode* node, bool notify, bool scrollIntoView);
    // Client rectangle of a shown node's row.
    RECT RowRect(const TreeNode* node) const;
    // Ticks or unticks a row as the user does (Space, the check box, the
    // accessible default action): only an enabled row whose rows above are
    // all ticked. False when the row may not change.
    bool ToggleCheckFromUser(TreeNode* node);
    // The count a row shows, for its accessible name; empty without one.
    virtual std::wstring RowCountText(const TreeNode& node) const {
        (void)node;
        return std::wstring();
    }
    // The tree as the accessibility interfaces see it.
    CTreeAccess& Access() { return m_access; }

    // Window-class plumbing (WindowClass.h).
    void AttachWindow(HWND window) { m_window = window; }
    void OnWindowGone();
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual int RowHeight(const TreeNode& node) const = 0;
    virtual void PaintBackground(Gdiplus::Graphics& g, const RECT& client) = 0;
    virtual void PaintRow(Gdiplus::Graphics& g, const TreeNode& node, const RECT& row, bool current) = 0;
    // Hit flags (ScanTreeLayout.h values) of a client point in a row.
    virtual unsigned HitTest(const TreeNode& node, const RECT& row, POINT point) const = 0;
    virtual std::wstring TooltipText(const TreeNode& node) const = 0;
    // The DPI changed or the window was created: measure again.
    virtual void UpdateMetrics() {}
    // Pixels of the bottom margin and of one scroll line at the tree's DPI.
    virtual int ContentMargin() const { return 6; }
    virtual int LineStep() const { return 32; }
    // Where the keyboard's focus mark goes on the current row.
    virtual RECT FocusMarkRect(const TreeNode& node, const RECT& row) const;

    void InvalidateRow(const TreeNode* node);
    void InvalidateFrom(int contentTop);
    int Px(int pixels) const { return MulDiv(pixels, static_cast<int>(m_dpi), 96); }

private:
    void Paint(HDC printDc);
    void OnButtonDown(POINT point, bool doubleClick);
    void OnKeyDown(UINT key);
    void OnMouseMove(POINT point);
    void OnTooltipTimer();
    void OnVScroll(int code);
    void OnMouseWheel(short delta);
    void ScrollTo(int position);
    void ScrollIntoView(const TreeNode* node);
    void ToggleExpanded(TreeNode* node);
    void ToggleChecked(TreeNode* node);
    void Notify(UINT code, TreeNode* node);
    void NotifyAccessible(DWORD event, const TreeNode* node);
    // The row the keys start from when none is current: the first in view.
    TreeNode* FirstRowInView() const;
    void PaintFocusMark(Gdiplus::Graphics& g, const RECT& client);
    int ClientHeight() const;
    int ContentHeightWithMargin() const;
    TreeNode* RowAtClient(POINT point, RECT* row) const;
    bool IsInSubtree(const TreeNode* node, const TreeNode* top) const;

    void DeferLayout();
    void MarkRowDirty(const TreeNode* node);

    HWND m_window = nullptr;
    UINT m_dpi = 96;
    CTreeModel m_model;
    // Work that single insertions leave for one deferred pass.
    bool m_layoutPending = false;
    bool m_followEnd = false;
    int m_dirtyFrom = -1;                      // content y from which rows changed, -1 none
    std::vector<const TreeNode*> m_dirtyRows;  // rows whose counts changed
    TreeNode* m_current = nullptr;
    int m_scrollY = 0;
    bool m_scrollBarShown = false;
    int m_lastContent = -1, m_lastClientHeight = -1;
    unsigned m_lastDownHit = 0;
    CImageTooltip m_tooltip;
    std::wstring m_tipText;
    bool m_trackingLeave = false;
    CTreeAccess m_access{*this};
    ComPtr<CAccessibleObject> m_accessible;
};
