/*
 * Implements the owner-drawn tree window. It keeps the nodes in a CTreeModel, converts between
 * content coordinates and the client area through m_scrollY, and leaves row height, hit testing,
 * tooltip text and drawing to the derived class. A single insertion only records what changed
 * (m_dirtyFrom, m_dirtyRows, m_followEnd) and posts one WM_TREE_DEFERRED_LAYOUT;
 * FlushPendingLayout then turns that into one layout and one repaint. Batches, deletions and
 * painting flush at once. Mouse and keyboard handlers move the current row and expand or tick
 * rows, reporting each change to the parent through WM_NOTIFY and to accessibility clients through
 * events. Without a window, insertions add nothing, so Create must succeed first.
 */
#include "ui/CustomTree.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/AccessibleObject.h"
#include "ui/Dpi.h"
#include "ui/Drawing.h"
#include "ui/KeyboardFocus.h"
#include "ui/PaintBuffer.h"
#include "ui/ScanTreeLayout.h"
#include "ui/Skin.h"
#include "ui/WindowClass.h"

namespace {
// The class is registered once with ObjectWindowProc<CCustomTree>. Create passes this as the
// creation parameter, which links the window to the object.
constexpr wchar_t kClassName[] = L"VelspritTree";
}

CCustomTree::CCustomTree() {
    // The model gets row heights from the derived class's RowHeight through this lambda, which
    // captures this.
    m_model.SetRowHeightFunction([this](const TreeNode& node) { return RowHeight(node); });
}

CCustomTree::~CCustomTree() {
    // OnWindowGone clears m_window once the window is destroyed, so this only destroys a window
    // that still exists.
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
}

bool CCustomTree::Create(HWND parent, const RECT& rect, int id, DWORD exStyle) {
    // One window per object: a second Create fails without touching the first window.
    if (m_window) return false;
    if (!RegisterWindowClassOnce(kClassName, ObjectWindowProc<CCustomTree>, CS_DBLCLKS)) return false;
    HWND window = CreateWindowExW(exStyle, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP,
                                  rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    if (!window) return false;
    // The tree is the page's content: first in its tab order.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The DPI is read before UpdateMetrics and Relayout, so that Px and the row heights use the
    // window's own DPI.
    m_dpi = WindowDpi(window);
    // The bar starts hidden to match m_scrollBarShown = false. Layout shows it only when the
    // content is taller than the client area.
    ShowScrollBar(window, SB_VERT, FALSE);
    UpdateMetrics();
    m_model.Relayout();
    m_tooltip.Create(window);
    Layout();
    return true;
}

void CCustomTree::OnWindowGone() {
    CAccessibleObject::Disconnect(m_accessible);
    m_window = nullptr;
    m_tipText.clear();
}

// ---- insertion and removal ----

TreeNode* CCustomTree::InsertNode(const TreeInsertInfo& info, bool scrollToEnd) {
    // Ownership of the data is taken before any early return, so the data is freed when there is
    // no window or Insert fails.
    std::unique_ptr<NODE_DATA> data(info.data);
    if (!m_window) return nullptr;
    TreeNode* node = m_model.Insert(info.parent, info.expanded, info.enabled, info.checked, std::move(data));
    if (!node) return nullptr;
    // Layout and painting wait for the queue: a scan sends thousands of
    // nodes in a row, and each would otherwise set the scroll bar and
    // repaint on its own.
    if (m_model.IsShown(node)) {
        // m_dirtyFrom keeps the smallest content top of the shown rows inserted since the last
        // flush. Rows inserted at 400 and then at 120 leave 120.
        const int top = m_model.RowTop(node);
        if (m_dirtyFrom < 0 || top < m_dirtyFrom) m_dirtyFrom = top;
    }
    // Every ancestor that has data is queued for repainting, because its counts change. The loop
    // stops at the root, which has no data.
    for (const TreeNode* a = node->parent; a && a->data; a = a->parent) MarkRowDirty(a);
    // m_followEnd stays set until the flush, so one request to follow the end covers every later
    // insertion before it.
    if (scrollToEnd) m_followEnd = true;
    DeferLayout();
    return node;
}

void CCustomTree::MarkRowDirty(const TreeNode* node) {
    // The linear scan keeps each row in the list only once.
    for (const TreeNode* known : m_dirtyRows)
        if (known == node) return;
    m_dirtyRows.push_back(node);
}

void CCustomTree::DeferLayout() {
    // At most one deferred-layout message is in the queue at a time; insertions made before it
    // arrives only add to the dirty state.
    if (m_layoutPending) return;
    m_layoutPending = true;
    PostMessageW(m_window, WM_TREE_DEFERRED_LAYOUT, 0, 0);
}

void CCustomTree::FlushPendingLayout() {
    // The flag is cleared before Layout, so a nested call does nothing. A destroyed window also
    // skips the work, leaving the dirty state as it was.
    if (!m_layoutPending || !m_window) return;
    m_layoutPending = false;
    Layout();
    // Rows are drawn afresh from the first changed one, and rows whose
    // counts changed; a long list of those is one repaint of everything.
    if (m_dirtyRows.size() > 64) {
        InvalidateRect(m_window, nullptr, FALSE);
    } else {
        if (m_dirtyFrom >= 0) InvalidateFrom(m_dirtyFrom);
        // A row may have been deleted since it was marked, and InvalidateRow reads the node. The
        // Contains check keeps removed nodes out of that.
        for (const TreeNode* row : m_dirtyRows)
            if (m_model.Contains(row)) InvalidateRow(row);
    }
    m_dirtyFrom = -1;
    m_dirtyRows.clear();
    // The full content height is passed and ScrollTo clamps it to the last page. For example,
    // content 1000 with a client height of 300 scrolls to 700.
    if (m_followEnd && m_scrollBarShown) ScrollTo(ContentHeightWithMargin());
    m_followEnd = false;
    // One reorder event covers every insertion gathered since the last flush.
    NotifyAccessible(EVENT_OBJECT_REORDER, nullptr);
}

UINT CCustomTree::InsertNodes(TreeBatchRecord* records, UINT count, bool scrollToEnd) {
    UINT inserted = 0;
    for (UINT i = 0; i < count; ++i) {
        TreeBatchRecord& r = records[i];
        std::unique_ptr<NODE_DATA> data(r.info.data);
        r.info.data = nullptr;
        r.inserted = nullptr;
        TreeNode* parent = r.info.parent;
        // A parentIndex must name an earlier record. A later or equal index, or an earlier record
        // whose insertion failed, gives a null parent.
        if (r.parentIndex >= 0) parent = static_cast<UINT>(r.parentIndex) < i ? records[r.parentIndex].inserted : nullptr;
        // Without a window, the record keeps inserted = null and the data is freed when the loop
        // iteration ends.
        if (!m_window) continue;
        r.inserted = m_model.Insert(parent, r.info.expanded, r.info.enabled, r.info.checked, std::move(data));
        if (r.inserted) ++inserted;
    }
    if (inserted == 0) return 0;
    // The pending flag is set so that FlushPendingLayout runs now even if no single insertion had
    // queued work. The whole client is then repainted, because a batch may touch any row.
    m_layoutPending = true;
    FlushPendingLayout();
    InvalidateRect(m_window, nullptr, FALSE);
    // Handled directly, because a batch does not set m_followEnd.
    if (scrollToEnd && m_scrollBarShown) ScrollTo(ContentHeightWithMargin());
    return inserted;
}

bool CCustomTree::IsInSubtree(const TreeNode* node, const TreeNode* top) const {
    // A node counts as being in its own subtree.
    for (const TreeNode* n = node; n; n = n->parent)
        if (n == top) return true;
    return false;
}

void CCustomTree::DeleteNode(TreeNode* node, bool layoutNow) {
    // Pointers the model does not contain are ignored, as is the root, which is never deleted.
    if (!m_model.Contains(node) || node == m_model.Root()) return;
    // The current row is dropped when it lies in the removed subtree, so m_current never points to
    // a removed node.
    if (m_current && IsInSubtree(m_current, node)) m_current = nullptr;
    // Pending work is carried out first, while the content positions it saved still match the
    // rows.
    FlushPendingLayout();
    const bool shown = m_model.IsShown(node);
    // The row's top is read before Remove, because the row no longer exists afterwards.
    const int top = shown ? m_model.RowTop(node) : 0;
    const TreeNode* parent = node->parent;
    m_model.Remove(node);
    // With layoutNow false the scroll bar keeps its old range until a later Layout, but the
    // repaint below still happens.
    if (layoutNow) Layout();
    if (shown) InvalidateFrom(top);
    // The ancestors' counts change, so their rows are repainted.
    for (const TreeNode* a = parent; a && a->data; a = a->parent) InvalidateRow(a);
    NotifyAccessible(EVENT_OBJECT_REORDER, nullptr);
}

TreeNode* CCustomTree::FindById(INT_PTR id) {
    TreeNode* node = m_model.FindById(id);
    // Unlike SetCurrent, this changes the current row without a notification, an accessibility
    // event or scrolling.
    if (node && node != m_current) {
        InvalidateRow(m_current);
        m_current = node;
        InvalidateRow(m_current);
    }
    return node;
}

void CCustomTree::Clear() {
    // All nodes go, so the dirty state and the current row are dropped and the view returns to the
    // top.
    m_current = nullptr;
    m_dirtyRows.clear();
    m_dirtyFrom = -1;
    m_model.Clear();
    m_scrollY = 0;
    Layout();
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

void CCustomTree::SetEnabled(TreeNode* node, bool enabled) {
    if (!m_model.Contains(node) || node == m_model.Root()) return;
    m_model.SetEnabled(node, enabled);
    InvalidateRow(node);
}

// ---- layout and scrolling ----

int CCustomTree::ClientHeight() const {
    RECT client{};
    if (m_window) GetClientRect(m_window, &client);
    return client.bottom;
}

int CCustomTree::ContentHeightWithMargin() const {
    return m_model.ContentHeight() + Px(ContentMargin());
}

void CCustomTree::Layout() {
    if (!m_window) return;
    const int content = ContentHeightWithMargin(), height = ClientHeight();
    // Nothing is done while neither the content height nor the client height has changed. Setting
    // m_lastContent to -1 forces a full pass.
    if (content == m_lastContent && height == m_lastClientHeight) return;
    m_lastContent = content;
    m_lastClientHeight = height;
    if (content > height) {
        // Keeps the view within the content. For example, content 900, client 400 and scroll 700
        // clamp to 500, and the client is repainted.
        const int clamped = std::clamp(m_scrollY, 0, content - height);
        if (clamped != m_scrollY) {
            m_scrollY = clamped;
            InvalidateRect(m_window, nullptr, FALSE);
        }
        // The range 0..content-1 with a page of height gives a highest position of content -
        // height.
        SCROLLINFO info{sizeof(info), SIF_PAGE | SIF_RANGE | SIF_POS, 0, content - 1, static_cast<UINT>(height),
                        m_scrollY, 0};
        SetScrollInfo(m_window, SB_VERT, &info, TRUE);
        if (!m_scrollBarShown) {
            m_scrollBarShown = true;
            ShowScrollBar(m_window, SB_VERT, TRUE);
        }
    } else {
        // When the content fits, the bar is hidden and the view returns to the top.
        if (m_scrollBarShown) {
            m_scrollBarShown = false;
            ShowScrollBar(m_window, SB_VERT, FALSE);
        }
        if (m_scrollY != 0) {
            m_scrollY = 0;
            InvalidateRect(m_window, nullptr, FALSE);
        }
    }
}

void CCustomTree::ScrollTo(int position) {
    // The position is clamped to 0..content-client, with a limit of 0 when the content fits.
    const int limit = std::max(0, ContentHeightWithMargin() - ClientHeight());
    position = std::clamp(position, 0, limit);
    if (position == m_scrollY) return;
    // dy is positive when scrolling up, so the existing pixels move down. ScrollWindowEx moves
    // them and invalidates only the uncovered strip, and UpdateWindow paints that strip at once.
    const int dy = m_scrollY - position;
    m_scrollY = position;
    SetScrollPos(m_window, SB_VERT, m_scrollY, TRUE);
    ScrollWindowEx(m_window, 0, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(m_window);
}

// Scrolls as little as possible. For example, a row at 500..532 with client height 300 and scroll
// 100 lies below the view, so it scrolls to 232.
void CCustomTree::ScrollIntoView(const TreeNode* node) {
    if (!node || !m_model.IsShown(node)) return;
    const int top = m_model.RowTop(node), bottom = top + node->rowHeight, height = ClientHeight();
    if (top < m_scrollY)
        ScrollTo(top);
    else if (bottom > m_scrollY + height)
        ScrollTo(bottom - height);
}

RECT CCustomTree::RowRect(const TreeNode* node) const {
    RECT client{};
    GetClientRect(m_window, &client);
    // Content y becomes client y by subtracting m_scrollY. Rows always span the full client width.
    const int top = m_model.RowTop(node) - m_scrollY;
    return RECT{0, top, client.right, top + node->rowHeight};
}

void CCustomTree::InvalidateRow(const TreeNode* node) {
    if (!m_window || !node || !node->data || !m_model.IsShown(node)) return;
    const RECT row = RowRect(node);
    // Rows that lie wholly above or below the client area are not invalidated.
    if (row.bottom < 0 || row.top > ClientHeight()) return;
    InvalidateRect(m_window, &row, FALSE);
}

void CCustomTree::InvalidateFrom(int contentTop) {
    if (!m_window) return;
    RECT area{};
    GetClientRect(m_window, &area);
    // The content y becomes a client y, clamped to 0. A start above the view repaints the whole
    // client area, and a start below it repaints nothing.
    area.top = std::max<LONG>(0, contentTop - m_scrollY);
    if (area.top < area.bottom) InvalidateRect(m_window, &area, FALSE);
}

TreeNode* CCustomTree::RowAtClient(POINT point, RECT* row) const {
    RECT client{};
    GetClientRect(m_window, &client);
    // Points outside the client area hit no row. The y is shifted into content coordinates for the
    // model, and the row rectangle is returned in client coordinates.
    if (!PtInRect(&client, point)) return nullptr;
    int top = 0;
    TreeNode* node = m_model.RowAt(point.y + m_scrollY, &top);
    if (node && row) *row = RECT{0, top - m_scrollY, client.right, top - m_scrollY + node->rowHeight};
    return node;
}

// ---- painting ----

void CCustomTree::Paint(HDC printDc) {
    // Pending layout is applied first, so the rows and the scroll position being painted are
    // current.
    FlushPendingLayout();
    PaintBuffered(m_window, printDc, [this](Gdiplus::Graphics& g, const RECT& client) {
        PaintBackground(g, client);
        Gdiplus::Rect clip;
        g.GetClipBounds(&clip);
        // Only the rows overlapping the clip bounds are walked. The clip's client y range is
        // shifted into content coordinates, and the first row comes from RowAt.
        const int first = std::max(0, clip.Y) + m_scrollY, last = clip.Y + clip.Height + m_scrollY;
        int top = 0;
        const TreeNode* node = m_model.RowAt(first, &top);
        for (; node && top < last; node = m_model.NextShown(node)) {
            const RECT row{0, top - m_scrollY, client.right, top - m_scrollY + node->rowHeight};
            PaintRow(g, *node, row, node == m_current);
            top += node->rowHeight;
        }
        // The focus mark is drawn last, on top of the rows.
        PaintFocusMark(g, client);
    });
}

RECT CCustomTree::FocusMarkRect(const TreeNode&, const RECT& row) const {
    RECT mark = row;
    // By default the mark is the row inset by 2 pixels at the tree's DPI, for example 3 at 144
    // dpi.
    InflateRect(&mark, -Px(2), -Px(2));
    return mark;
}

// With the focus, the current row carries the dotted mark; without a
// current row the mark goes round the inside of the whole tree.
void CCustomTree::PaintFocusMark(Gdiplus::Graphics& g, const RECT& client) {
    // Without the focus no mark is drawn. WM_SETFOCUS and WM_KILLFOCUS repaint so that it appears
    // and disappears.
    if (GetFocus() != m_window) return;
    RECT mark{};
    if (m_current && m_model.IsShown(m_current)) {
        mark = FocusMarkRect(*m_current, RowRect(m_current));
    } else {
        mark = client;
        InflateRect(&mark, -Px(1), -Px(1));
    }
    const Gdiplus::RectF rect(static_cast<float>(mark.left), static_cast<float>(mark.top),
                              static_cast<float>(mark.right - mark.left), static_cast<float>(mark.bottom - mark.top));
    // The pen is at least 1 pixel wide.
    paint::DrawFocusMark(g, rect, TheSkin().GetColor(L"client/text"), static_cast<float>(std::max(1, Px(1))));
}

// ---- input ----

void CCustomTree::Notify(UINT code, TreeNode* node) {
    HWND parent = GetParent(m_window);
    // Nothing is sent for a null node or a tree without a parent.
    if (!parent || !node) return;
    NMSCANTREE nm{};
    nm.hdr.hwndFrom = m_window;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_window));
    nm.hdr.code = code;
    nm.node = node;
    nm.parent = node->parent;
    nm.expanded = node->expanded;
    nm.enabled = node->enabled;
    nm.checked = node->checked;
    nm.data = node->data.get();
    // SendMessageW returns only after the parent has handled the message, so the stack record
    // stays valid. Its fields are the node's state at the moment of sending.
    SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CCustomTree::NotifyAccessible(DWORD event, const TreeNode* node) {
    // A null node means the event concerns the tree window itself.
    CAccessibleObject::Notify(event, m_window, node ? TreeChildId(node) : CHILDID_SELF);
}

void CCustomTree::SetCurrent(TreeNode* node, bool notify, bool scrollIntoView) {
    // The root is never current; passing it clears the current row.
    if (node == m_model.Root()) node = nullptr;
    const bool changed = node != m_current;
    if (changed) {
        InvalidateRow(m_current);
        m_current = node;
        InvalidateRow(m_current);
        if (notify) Notify(TREEN_CURRENT_CHANGED, node);
    }
    // Scrolling happens even when the row did not change, so the caller can bring the current row
    // back into view.
    if (scrollIntoView) ScrollIntoView(node);
    // The parent's notification handler may have made another row current. The events go out only
    // if node is still the current row.
    if (changed && node && node == m_current) {
        NotifyAccessible(EVENT_OBJECT_SELECTION, node);
        if (GetFocus() == m_window) NotifyAccessible(EVENT_OBJECT_FOCUS, node);
    }
}

bool CCustomTree::ToggleCheckFromUser(TreeNode* node) {
    // Refuses when there is no window, for the root, for nodes not in the model, for disabled rows
    // and for rows that the model's IsLive rejects.
    if (!m_window || !m_model.Contains(node) || node == m_model.Root() || !node->enabled || !m_model.IsLive(node))
        return false;
    ToggleChecked(node);
    return true;
}

TreeNode* CCustomTree::FirstRowInView() const {
    int top = 0;
    TreeNode* node = m_model.RowAt(m_scrollY, &top);
    if (node && top < m_scrollY) {
        // A row cut at the top: the next one is the first wholly in view.
        if (TreeNode* next = m_model.NextShown(node)) node = next;
    }
    return node;
}

void CCustomTree::ToggleExpanded(TreeNode* node) {
    // The top is taken before the change, because every row from there down moves.
    const int top = m_model.RowTop(node);
    m_model.SetExpanded(node, !node->expanded);
    Notify(TREEN_EXPANDED, node);
    Layout();
    InvalidateFrom(top);
    NotifyAccessible(EVENT_OBJECT_STATECHANGE, node);
    // Expanding or collapsing changes which rows are shown, hence the reorder event.
    NotifyAccessible(EVENT_OBJECT_REORDER, nullptr);
}

void CCustomTree::ToggleChecked(TreeNode* node) {
    m_model.ToggleChecked(node);
    Notify(TREEN_CHECKED, node);
    // The node's rows below change their look, the rows above their counts.
    InvalidateFrom(m_model.RowTop(node));
    for (const TreeNode* a = node->parent; a && a->data; a = a->parent) InvalidateRow(a);
    // After the notification: the page may have put the tick back.
    NotifyAccessible(EVENT_OBJECT_STATECHANGE, node);
}

void CCustomTree::OnButtonDown(POINT point, bool doubleClick) {
    // A click gives the tree the focus even when it misses every row.
    SetFocus(m_window);
    RECT row{};
    TreeNode* node = RowAtClient(point, &row);
    if (!node) return;
    // The row is made current with a notification but without scrolling, so the clicked row stays
    // under the cursor.
    SetCurrent(node, true, false);
    const unsigned hit = HitTest(*node, row, point);
    // A double-click away from the expander and the check box toggles expansion of rows with
    // children. On those parts it acts like a second click, so both clicks of the pair toggle.
    if (doubleClick && !(hit & (kHitExpand | kHitCheck))) {
        if (!node->children.empty()) ToggleExpanded(node);
        return;
    }
    m_lastDownHit = hit;
    if (hit & kHitExpand) ToggleExpanded(node);
    // Only enabled is tested here, not the model's IsLive check that the keyboard and
    // ToggleCheckFromUser use.
    if ((hit & kHitCheck) && node->enabled) ToggleChecked(node);
    InvalidateRow(node);
}

void CCustomTree::OnKeyDown(UINT key) {
    // Without a current row, the row keys start at the first row in view.
    if (!m_current && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_SPACE)) {
        // With no row in view, the switch runs with no current row: Up and Down scroll a line,
        // while Left, Right and Space do nothing.
        if (TreeNode* first = FirstRowInView()) {
            SetCurrent(first, true, true);
            return;
        }
    }
    switch (key) {
    // The paging keys scroll the view but leave the current row where it is.
    case VK_PRIOR: OnVScroll(SB_PAGEUP); break;
    case VK_NEXT: OnVScroll(SB_PAGEDOWN); break;
    case VK_HOME: OnVScroll(SB_TOP); break;
    case VK_END: OnVScroll(SB_BOTTOM); break;
    // On the first row, Up only brings the current row back into view. On the last row, Down does
    // nothing.
    case VK_UP:
        if (!m_current)
            OnVScroll(SB_LINEUP);
        else if (TreeNode* previous = m_model.PreviousShown(m_current))
            SetCurrent(previous, true, true);
        else
            ScrollIntoView(m_current);
        break;
    case VK_DOWN:
        if (!m_current)
            OnVScroll(SB_LINEDOWN);
        else if (TreeNode* next = m_model.NextShown(m_current))
            SetCurrent(next, true, true);
        break;
    // Right expands a collapsed row that has children, moves into the first child of an expanded
    // one, and does nothing on a leaf.
    case VK_RIGHT:
        if (!m_current) break;
        if (!m_current->expanded && !m_current->children.empty())
            ToggleExpanded(m_current);
        else if (m_current->expanded && !m_current->children.empty())
            SetCurrent(m_current->children.front(), true, true);
        break;
    // Left collapses an expanded row; otherwise it moves to the parent, unless that parent is the
    // root.
    case VK_LEFT:
        if (!m_current) break;
        if (m_current->expanded && !m_current->children.empty())
            ToggleExpanded(m_current);
        else if (m_current->parent != m_model.Root())
            SetCurrent(m_current->parent, true, true);
        break;
    case VK_SPACE:
        // The keyboard's way to the check box of the current row.
        if (m_current && m_current->enabled && m_model.IsLive(m_current)) ToggleChecked(m_current);
        break;
    default:
        break;
    }
}

void CCustomTree::OnVScroll(int code) {
    // The page is one client height. The line step is scaled by DPI, for example MulDiv(32, 144,
    // 96) = 48 pixels at 144 dpi.
    const int page = ClientHeight(), line = Px(LineStep());
    switch (code) {
    case SB_LINEUP: ScrollTo(m_scrollY - line); break;
    case SB_LINEDOWN: ScrollTo(m_scrollY + line); break;
    case SB_PAGEUP: ScrollTo(m_scrollY - page); break;
    case SB_PAGEDOWN: ScrollTo(m_scrollY + page); break;
    case SB_TOP: ScrollTo(0); break;
    // The full content height is passed, and ScrollTo clamps it to the last page.
    case SB_BOTTOM: ScrollTo(ContentHeightWithMargin()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // During a drag, the position is read with SIF_TRACKPOS, which gives the full 32-bit track
        // position rather than the 16-bit value in wParam.
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(m_window, SB_VERT, &info);
        ScrollTo(info.nTrackPos);
        break;
    }
    default:
        break;
    }
}

void CCustomTree::OnMouseWheel(short delta) {
    // The wheel does nothing while all the content fits.
    if (ContentHeightWithMargin() <= ClientHeight()) return;
    // 3 lines is used if the system setting cannot be read.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == WHEEL_PAGESCROLL) {
        OnVScroll(delta > 0 ? SB_PAGEUP : SB_PAGEDOWN);
        return;
    }
    // Whole line steps only. For example, a delta of 120 with 3 lines gives 3 steps and 40 gives
    // 1, but 20 gives 0, and the remainder is not carried over.
    const int count = std::abs(static_cast<int>(delta)) * static_cast<int>(lines) / WHEEL_DELTA;
    for (int i = 0; i < count; ++i) OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
}

void CCustomTree::OnMouseMove(POINT point) {
    if (GetFocus() != m_window) SetFocus(m_window);
    // Asks for a single WM_MOUSELEAVE. Its handler resets the flag, so tracking starts again on
    // the next move.
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_window, 0};
        m_trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    const TreeNode* node = RowAtClient(point, nullptr);
    const std::wstring text = node ? TooltipText(*node) : std::wstring();
    if (text.empty()) {
        KillTimer(m_window, TREE_TOOLTIP_TIMER);
        m_tooltip.Hide();
        m_tipText.clear();
        return;
    }
    // The tip already showing this text stays. New text hides the old tip and restarts the 200 ms
    // timer, and calling SetTimer again with the same id restarts its count.
    if (text == m_tipText && m_tooltip.IsShown()) return;
    if (text != m_tipText) m_tooltip.Hide();
    m_tipText = text;
    SetTimer(m_window, TREE_TOOLTIP_TIMER, 200, nullptr);
}

void CCustomTree::OnTooltipTimer() {
    // The timer fires once. The row is looked up again at the cursor's current position, because
    // the mouse may have moved since it was set.
    KillTimer(m_window, TREE_TOOLTIP_TIMER);
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT client = cursor;
    ScreenToClient(m_window, &client);
    const TreeNode* node = RowAtClient(client, nullptr);
    const std::wstring text = node ? TooltipText(*node) : std::wstring();
    if (text.empty()) return;
    m_tipText = text;
    m_tooltip.Show(text, cursor);
}

LRESULT CCustomTree::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The point is decoded for every message but is used only by the button and move handlers,
    // which receive client coordinates.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_TREE_INSERT_NODE:
        if (!wParam) return 0;
        // An lParam of 1 asks to follow the end. The new node is returned as the result, or 0 when
        // the insertion failed.
        return reinterpret_cast<LRESULT>(InsertNode(*reinterpret_cast<const TreeInsertInfo*>(wParam), lParam == 1));
    case WM_TREE_INSERT_NODES: {
        const auto* batch = reinterpret_cast<const TreeInsertBatch*>(wParam);
        if (!batch || !batch->records) return 0;
        // The result is the number of nodes inserted.
        return static_cast<LRESULT>(InsertNodes(batch->records, batch->count, lParam == 1));
    }
    case WM_TREE_DEFERRED_LAYOUT:
        FlushPendingLayout();
        return 0;
    case WM_TREE_DELETE_NODE:
        DeleteNode(reinterpret_cast<TreeNode*>(wParam), lParam == 1);
        return 0;
    case WM_ERASEBKGND:
        // Erasing is skipped because Paint covers the whole client area with PaintBackground.
        return 1;
    case WM_PAINT:
        Paint(nullptr);
        return 0;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SIZE:
        Layout();
        // Rows span the client width, so a new size repaints everything.
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case kDpiChangedAfterParent:
        m_dpi = WindowDpi(m_window);
        UpdateMetrics();
        m_model.Relayout();
        // Forces Layout to run even when the content height happens to be the same.
        m_lastContent = -1;
        Layout();
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(at, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnButtonDown(at, true);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(at);
        return 0;
    case WM_MOUSELEAVE:
        m_trackingLeave = false;
        KillTimer(m_window, TREE_TOOLTIP_TIMER);
        m_tooltip.Hide();
        m_tipText.clear();
        return 0;
    case WM_TIMER:
        if (wParam == TREE_TOOLTIP_TIMER) OnTooltipTimer();
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog manager to pass the arrows and other keys to the tree.
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        // Repaints to draw the focus mark, and announces the current row to accessibility clients.
        InvalidateRect(m_window, nullptr, FALSE);
        if (m_current) NotifyAccessible(EVENT_OBJECT_FOCUS, m_current);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
    case WM_SHOWWINDOW:
        // wParam 0 means the tree is being disabled or hidden. Default handling follows in either
        // case.
        if (!wParam) OnControlHiddenOrDisabled(m_window);
        return DefWindowProcW(m_window, message, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
        // Also covers hiding through SetWindowPos with SWP_HIDEWINDOW.
        if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) OnControlHiddenOrDisabled(m_window);
        return DefWindowProcW(m_window, message, wParam, lParam);
    case WM_CONTROL_PASS_FOCUS:
        PassFocusOn(m_window);
        return 0;
    case WM_GETOBJECT:
        // A nonzero answer is returned as is; zero falls through to default handling.
        if (const LRESULT answer = CAccessibleObject::AnswerGetObject(m_accessible, m_access, wParam, lParam))
            return answer;
        [[fallthrough]];
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}
