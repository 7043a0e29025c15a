#pragma once
#include <windows.h>

// A control hidden or disabled while it has the focus keeps it, and the
// keyboard then reaches nothing (a page that swaps its buttons when its
// state changes would strand a keyboard user). Painted controls call
// OnControlHiddenOrDisabled from WM_SHOWWINDOW, WM_WINDOWPOSCHANGED and
// WM_ENABLE; once the page's change is done (a posted message), PassFocusOn
// moves the focus to the next control of the tab order of the whole window.

void OnControlHiddenOrDisabled(HWND control);
// For WM_CONTROL_PASS_FOCUS: moves the focus on when control still has it
// but can no longer be used.
void PassFocusOn(HWND control);
