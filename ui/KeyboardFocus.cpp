#include "ui/KeyboardFocus.h"

#include "ui/UiMessages.h"

void OnControlHiddenOrDisabled(HWND control) {
    if (control && GetFocus() == control) PostMessageW(control, WM_CONTROL_PASS_FOCUS, 0, 0);
}

void PassFocusOn(HWND control) {
    if (!control || GetFocus() != control || (IsWindowVisible(control) && IsWindowEnabled(control))) return;
    HWND root = GetAncestor(control, GA_ROOT);
    HWND next = root ? GetNextDlgTabItem(root, control, FALSE) : nullptr;
    if (next && next != control && IsWindowVisible(next) && IsWindowEnabled(next))
        SendMessageW(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    else if (root)
        SetFocus(root);
}
