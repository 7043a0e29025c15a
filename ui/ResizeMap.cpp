#include "ui/ResizeMap.h"

#include <algorithm>

RECT AnchoredRect(const RECT& original, unsigned anchors, int dx, int dy) {
    RECT r = original;
    if (anchors & kMoveRight) OffsetRect(&r, dx, 0);
    if (anchors & kMoveDown) OffsetRect(&r, 0, dy);
    if (anchors & kGrowWidth) r.right = std::max(r.left, r.right + dx);
    if (anchors & kGrowHeight) r.bottom = std::max(r.top, r.bottom + dy);
    return r;
}

void CResizeMap::Add(HWND page, int controlId, unsigned anchors) { Add(page, GetDlgItem(page, controlId), anchors); }

void CResizeMap::Add(HWND page, HWND control, unsigned anchors) {
    if (!page || !control) return;
    if (m_original.cx < 0) {
        RECT client{};
        GetClientRect(page, &client);
        m_original = SIZE{client.right, client.bottom};
    }
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    m_entries.push_back(Entry{control, r, anchors});
}

void CResizeMap::Apply(HWND page) const {
    if (!page || m_entries.empty()) return;
    RECT client{};
    GetClientRect(page, &client);
    const int dx = client.right - m_original.cx;
    const int dy = client.bottom - m_original.cy;
    HDWP batch = BeginDeferWindowPos(static_cast<int>(m_entries.size()));
    for (const Entry& e : m_entries) {
        if (!IsWindow(e.control)) continue;
        const RECT r = AnchoredRect(e.original, e.anchors, dx, dy);
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (batch)
            batch = DeferWindowPos(batch, e.control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
        else
            SetWindowPos(e.control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    }
    if (batch) EndDeferWindowPos(batch);
    InvalidateRect(page, nullptr, TRUE);
}
