#include "ui/CheckBoxMessageBox.h"

#include <commctrl.h>

#include <algorithm>

#include "app/StartupMessageBox.h"

namespace {

struct CheckBoxBox {
    HHOOK hook = nullptr;
    HWND box = nullptr;
    std::wstring text;
    bool checked = false;
};

thread_local CheckBoxBox* t_current = nullptr;

void AddCheckBox(HWND box, CheckBoxBox& state) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    RECT measure{0, 0, 0, 0};
    DrawTextW(dc, state.text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    const int textHeight = std::max<int>(measure.bottom, 13);
    const int checkHeight = textHeight + 13;
    const int checkWidth = measure.right + 24;

    RECT window{}, client{};
    GetWindowRect(box, &window);
    GetClientRect(box, &client);
    const int extraWidth = std::max(0, checkWidth + 14 - static_cast<int>(client.right));
    SetWindowPos(box, nullptr, 0, 0, window.right - window.left + extraWidth, window.bottom - window.top + checkHeight,
                 SWP_NOMOVE | SWP_NOZORDER);
    // The buttons move down below the check box.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        GetClassNameW(child, cls, 16);
        if (lstrcmpiW(cls, L"Button") != 0) continue;
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(child, nullptr, r.left + extraWidth, r.top + checkHeight, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    HWND check = CreateWindowExW(WS_EX_TRANSPARENT, L"Button", state.text.c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7,
                                 client.bottom - (client.bottom - client.top) / 3 + 2, checkWidth, textHeight + 4, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMessageBoxCheckId)), nullptr, nullptr);
    SendMessageW(check, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessageW(check, BM_SETCHECK, state.checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

LRESULT CALLBACK BoxSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* state = reinterpret_cast<CheckBoxBox*>(data);
    if (message == WM_INITDIALOG) {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        AddCheckBox(window, *state);
        return result;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kMessageBoxCheckId) {
        state->checked = SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0) == BST_CHECKED;
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &BoxSubclass, 1);
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
    CheckBoxBox* state = t_current;
    if (state && code == HCBT_CREATEWND && !state->box) {
        HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        GetClassNameW(window, cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0) {
            state->box = window;
            SetWindowSubclass(window, &BoxSubclass, 1, reinterpret_cast<DWORD_PTR>(state));
        }
    }
    return CallNextHookEx(state ? state->hook : nullptr, code, wParam, lParam);
}

}  // namespace

int CheckBoxMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                       const std::wstring& checkText, bool* checked) {
    if (GetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr, 0) != 0)
        return ShowMessageBox(owner, text + L"\n[" + checkText + L"]", caption, style);
    CheckBoxBox state;
    state.text = checkText;
    state.checked = checked && *checked;
    state.hook = SetWindowsHookExW(WH_CBT, &CbtHook, nullptr, GetCurrentThreadId());
    CheckBoxBox* previous = t_current;
    t_current = &state;
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), style);
    t_current = previous;
    if (state.hook) UnhookWindowsHookEx(state.hook);
    if (checked) *checked = state.checked;
    return answer;
}
