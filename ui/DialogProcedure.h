#pragma once
#include <windows.h>

// The dialog procedure of a C++ dialog object: the object is given as the
// creation parameter, stored in DWLP_USER and called as
// T::HandleDialogMessage(message, wParam, lParam) for every message,
// WM_INITDIALOG included. T::AttachDialog receives the window at
// WM_INITDIALOG and null after WM_NCDESTROY. No exception leaves it.
template <typename T>
INT_PTR CALLBACK ObjectDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<T*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        if (self) self->AttachDialog(window);
    }
    if (!self) return FALSE;
    INT_PTR result = FALSE;
    try {
        result = self->HandleDialogMessage(message, wParam, lParam);
    } catch (...) {
        result = FALSE;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        self->AttachDialog(nullptr);
    }
    return result;
}
