#include "ui/NavigationAccess.h"

#include <oleacc.h>

#include "skin/StringIds.h"
#include "ui/NavigationBar.h"

long NavigationEntryState(bool enabled, bool selected, bool focused) {
    long state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    if (!enabled) state |= STATE_SYSTEM_UNAVAILABLE;
    if (selected) state |= STATE_SYSTEM_SELECTED;
    if (focused) state |= STATE_SYSTEM_FOCUSED;
    return state;
}

HWND CNavigationAccess::AccessibleWindow() const { return m_bar.Window(); }

std::vector<long> CNavigationAccess::ChildIds() const {
    std::vector<long> ids;
    for (int i = 0; i < m_bar.Count(); ++i) ids.push_back(i + 1);
    return ids;
}

bool CNavigationAccess::HasChild(long id) const { return id >= 1 && id <= m_bar.Count(); }

bool CNavigationAccess::Describe(long id, AccessibleInfo& info) const {
    HWND window = m_bar.Window();
    if (!window) return false;
    const bool hasFocus = GetFocus() == window;
    if (id == CHILDID_SELF) {
        info.name = AccessibleText(IDS_ACC_NAVIGATION, L"Pages");
        info.role = ROLE_SYSTEM_LIST;
        info.state = STATE_SYSTEM_FOCUSABLE | (hasFocus ? STATE_SYSTEM_FOCUSED : 0) |
                     (m_bar.IsChoosable() ? 0 : STATE_SYSTEM_UNAVAILABLE);
        GetClientRect(window, &info.location);
        return true;
    }
    if (!HasChild(id)) return false;
    const int index = static_cast<int>(id - 1);
    info.name = AccessibleCaption(m_bar.Caption(index));
    info.role = ROLE_SYSTEM_LISTITEM;
    info.state = NavigationEntryState(m_bar.IsChoosable(), index == m_bar.Selected(),
                                      hasFocus && index == m_bar.FocusIndex());
    if (m_bar.IsChoosable()) info.defaultAction = AccessibleText(IDS_ACC_SELECT, L"Select");
    info.location = m_bar.EntryRect(index);
    return true;
}

long CNavigationAccess::FocusedChild() const {
    if (!m_bar.Window() || GetFocus() != m_bar.Window()) return -1;
    return HasChild(m_bar.FocusIndex() + 1) ? m_bar.FocusIndex() + 1 : CHILDID_SELF;
}

long CNavigationAccess::SelectedChild() const { return HasChild(m_bar.Selected() + 1) ? m_bar.Selected() + 1 : 0; }

bool CNavigationAccess::DoDefaultAction(long id) { return HasChild(id) && m_bar.Choose(static_cast<int>(id - 1)); }

bool CNavigationAccess::Select(long id, long flags) {
    if (!HasChild(id)) return false;
    const int index = static_cast<int>(id - 1);
    if (flags & SELFLAG_TAKEFOCUS) {
        SetFocus(m_bar.Window());
        m_bar.SetFocusIndex(index);
    }
    if (flags & SELFLAG_TAKESELECTION) return m_bar.Choose(index);
    return true;
}
