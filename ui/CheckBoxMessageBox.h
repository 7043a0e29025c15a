#pragma once
#include <windows.h>

#include <string>

// A standard message box with a check box under its message (identifier
// 3001): the box is intercepted while it is created (a CBT hook of this
// thread) and made taller for the check box. *checked gives the initial
// state and receives the state when the box closes. Returns the button
// pressed. In an automated run (VELSPRIT_MESSAGE_LOG set) nothing is shown:
// the box is logged and answered as ShowMessageBox does, the state unchanged.
int CheckBoxMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                       const std::wstring& checkText, bool* checked);

constexpr int kMessageBoxCheckId = 3001;
