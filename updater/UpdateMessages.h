#pragma once
#include <windows.h>

// Messages of the update window, with their numbers.
constexpr UINT WM_UPDATE_FORWARDED = WM_APP + 1;  // 0x8001: a second start's request; wParam 1: options
constexpr UINT WM_UPDATE_LAYOUT_BARS = WM_APP + 3;  // 0x8003: lay out the progress bars
constexpr UINT WM_UPDATE_END = WM_APP + 4;        // 0x8004: end the window with wParam as result
constexpr UINT WM_UPDATE_EVENTS = WM_APP + 16;    // library events are waiting in the queue

constexpr UINT_PTR kStartTimer = 108;
constexpr int kProgressBarIdBase = 0x8000;
