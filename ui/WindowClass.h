#pragma once
#include <windows.h>

// Window classes whose procedure forwards every message to a C++ object:
// the object is given as the creation parameter, stored in the window's
// user data and called as T::HandleMessage(message, wParam, lParam). No
// exception leaves the procedure. After WM_NCDESTROY the object's window
// handle is cleared through T::OnWindowGone().

bool RegisterWindowClassOnce(const wchar_t* name, WNDPROC procedure, UINT style);

template <typename T>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self) self->AttachWindow(window);
    }
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    try {
        result = self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        result = DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->OnWindowGone();
    }
    return result;
}
