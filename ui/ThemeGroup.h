#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "ui/AccessibleObject.h"
#include "ui/GroupAccess.h"

// Height of a themed group's header: the caption height, at least minimum.
int ThemeGroupHeaderHeight(int captionHeight, int minimum);

// A painted replacement for a group box: the caption in the skin's group
// font with a line under it, on the page background. Screen readers read
// it as a grouping named by its caption.
class CThemeGroup {
public:
    CThemeGroup() = default;
    ~CThemeGroup();
    CThemeGroup(const CThemeGroup&) = delete;
    CThemeGroup& operator=(const CThemeGroup&) = delete;

    // Hides the group box groupId of dialog and creates the themed group
    // in its place, with its text, as control newId. False when the group
    // box is missing or the window cannot be made.
    bool Replace(HWND dialog, int groupId, int newId);
    HWND Window() const { return m_window; }
    int HeaderHeight() const;

    // Window-class plumbing (WindowClass.h).
    void AttachWindow(HWND window) {
        m_window = window;
        m_access.Attach(window);
    }
    void OnWindowGone();
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Paint(Gdiplus::Graphics& g, const RECT& client);

    HWND m_window = nullptr;
    std::unique_ptr<Gdiplus::Font> m_measuringFont;
    std::wstring m_caption;
    CGroupAccess m_access;
    ComPtr<CAccessibleObject> m_accessible;
};
