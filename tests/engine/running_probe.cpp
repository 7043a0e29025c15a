// Test helper: a program with a window that stands in for a browser while
// its traces are cleaned. "polite" closes on WM_CLOSE like most programs;
// "stubborn" ignores it (as a program asking its user would). Ends by itself
// after a minute at the latest.
//   running_probe.exe polite|stubborn READY-FILE
#include <windows.h>

namespace {

bool g_stubborn = false;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE && g_stubborn) return 0;
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    g_stubborn = lstrcmpW(argv[1], L"stubborn") == 0;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RunningProbe";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"RunningProbe", L"probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    CloseHandle(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    SetTimer(window, 1, 60000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER) break;
        DispatchMessageW(&message);
    }
    return 0;
}
