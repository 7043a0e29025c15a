#include "ui/ButtonAccess.h"

#include <oleacc.h>

#include <string>

#include "skin/StringIds.h"

long ButtonAccessibleState(const ButtonLook& look) {
    long state = STATE_SYSTEM_FOCUSABLE;
    if (!look.enabled) state = STATE_SYSTEM_UNAVAILABLE;
    if (!look.visible) state |= STATE_SYSTEM_INVISIBLE;
    if (look.focused) state |= STATE_SYSTEM_FOCUSED;
    if (look.isDefault) state |= STATE_SYSTEM_DEFAULT;
    if (look.hot && look.enabled) state |= STATE_SYSTEM_HOTTRACKED;
    if (look.pressed) state |= STATE_SYSTEM_PRESSED;
    return state;
}

bool CButtonAccess::Describe(long id, AccessibleInfo& info) const {
    if (id != CHILDID_SELF || !m_button) return false;
    const std::wstring caption = WindowCaption(m_button);
    info.name = AccessibleCaption(caption);
    info.shortcut = AccessKeyShortcut(caption);
    info.role = ROLE_SYSTEM_PUSHBUTTON;
    ButtonLook look;
    look.enabled = IsWindowEnabled(m_button) != FALSE;
    look.visible = IsWindowVisible(m_button) != FALSE;
    look.focused = GetFocus() == m_button;
    look.isDefault = m_defaultLook;
    look.hot = m_hot;
    look.pressed = (SendMessageW(m_button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    info.state = ButtonAccessibleState(look);
    if (look.enabled) info.defaultAction = AccessibleText(IDS_ACC_PRESS, L"Press");
    GetClientRect(m_button, &info.location);
    return true;
}

// Posted, as the system's buttons do: a command that opens a modal dialog
// must not hold the screen reader's call.
bool CButtonAccess::DoDefaultAction(long id) {
    if (id != CHILDID_SELF || !m_button || !IsWindowEnabled(m_button) || !IsWindowVisible(m_button)) return false;
    return PostMessageW(m_button, BM_CLICK, 0, 0) != FALSE;
}
