#pragma once
#include <windows.h>

// Sizes in the interface are given at 96 dots per inch and scale with the DPI
// of the window that shows them (windows are per-monitor DPI aware).

// Sent to child windows after their parent's DPI changed (Windows 10).
constexpr UINT kDpiChangedAfterParent = 0x02E3;

// DPI of a window: GetDpiForWindow where the system has it (Windows 10 and
// later), else the screen's logical pixels per inch.
UINT WindowDpi(HWND window);

// A 96-dpi pixel size at the given DPI.
inline int ScalePx(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }
inline float ScalePxF(float pixels, UINT dpi) { return pixels * static_cast<float>(dpi) / 96.0f; }

// Makes the calling process per-monitor DPI aware when the system supports
// it (programs without a manifest entry for it: tools and tests).
void EnablePerMonitorDpiAwareness();
