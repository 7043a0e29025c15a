#pragma once
#include <windows.h>

#include <vector>

// How a control follows its page when the page is resized: it moves right
// or down with the page's edge, or grows in width or height with it.
enum ResizeAnchor : unsigned {
    kMoveRight = 1u << 0,
    kMoveDown = 1u << 1,
    kGrowWidth = 1u << 2,
    kGrowHeight = 1u << 3,
};

// The rectangle of a control that was `original` while the page had its
// first size, now that the page is dx wider and dy taller (either may be
// negative). A control never shrinks below zero width or height.
RECT AnchoredRect(const RECT& original, unsigned anchors, int dx, int dy);

// The controls of a page and their anchors. Remember the controls once the
// page is made, then Apply at every WM_SIZE.
class CResizeMap {
public:
    // Remembers the page's client size at the first call and the control's
    // present place (page coordinates); a missing control is left out.
    void Add(HWND page, int controlId, unsigned anchors);
    void Add(HWND page, HWND control, unsigned anchors);
    // Moves every control for the page's present client size, in one
    // deferred batch.
    void Apply(HWND page) const;

private:
    struct Entry {
        HWND control;
        RECT original;
        unsigned anchors;
    };
    std::vector<Entry> m_entries;
    SIZE m_original{-1, -1};
};
