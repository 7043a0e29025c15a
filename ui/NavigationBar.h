#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/AccessibleObject.h"
#include "ui/NavigationAccess.h"

// The main window's navigation bar: a child window over the bar's place
// that paints the entries (glass faces with a picture and a caption), takes
// the keyboard focus in the tab order (Up, Down, Home and End move the
// focus mark; Enter or Space choose the entry) and the mouse (a click
// chooses), and is a list to the accessibility interfaces. Choosing only
// asks the owner (onChoose), which selects pages.
class CNavigationBar {
public:
    struct Entry {
        std::wstring caption;
        std::unique_ptr<Gdiplus::Image> picture;
    };

    CNavigationBar() = default;
    ~CNavigationBar();
    CNavigationBar(const CNavigationBar&) = delete;
    CNavigationBar& operator=(const CNavigationBar&) = delete;

    bool Create(HWND parent, int id);
    HWND Window() const { return m_window; }
    void AddEntry(Entry entry);
    int Count() const { return static_cast<int>(m_entries.size()); }
    const std::wstring& Caption(int index) const { return m_entries.at(static_cast<size_t>(index)).caption; }

    // Places the bar: its rectangle and the entries', in the parent's client
    // coordinates.
    void SetLayout(const RECT& bar, const std::vector<RECT>& entries);
    // The entry's rectangle in the bar's client coordinates (empty outside).
    RECT EntryRect(int index) const;
    int EntryAt(POINT client) const;

    // The page shown (drawn as selected); -1 none.
    void SetSelected(int index);
    int Selected() const { return m_selected; }
    // The entry the keyboard is on.
    void SetFocusIndex(int index);
    int FocusIndex() const { return m_focus; }
    // While the window's work runs the entries cannot be chosen.
    void SetChoosable(bool on);
    bool IsChoosable() const { return m_choosable; }
    // Chooses an entry as a click does; false when it cannot be chosen now.
    bool Choose(int index);
    std::function<void(int index)> onChoose;

    // Window-class plumbing (WindowClass.h).
    void AttachWindow(HWND window) { m_window = window; }
    void OnWindowGone();
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Paint(Gdiplus::Graphics& g, const RECT& client);
    void OnKeyDown(UINT key);

    HWND m_window = nullptr;
    std::vector<Entry> m_entries;
    std::vector<RECT> m_rects;  // client coordinates of the bar
    int m_selected = -1;
    int m_focus = 0;
    int m_pressed = -1;
    bool m_choosable = true;
    CNavigationAccess m_access{*this};
    ComPtr<CAccessibleObject> m_accessible;
};
