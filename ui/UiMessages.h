#pragma once
// Messages of the interface's own controls (the engine's are in
// engine/EngineMessages.h).
#include <windows.h>

// Results tree: wParam a TreeInsertInfo*, lParam 1 to scroll to the end when
// the content grows past the window; returns the new TreeNode* or 0.
constexpr UINT WM_TREE_INSERT_NODE = 0x0602;
// Results tree: wParam the TreeNode*, lParam 1 to lay out at once.
constexpr UINT WM_TREE_DELETE_NODE = 0x0603;
// Results tree: wParam a TreeInsertBatch*, lParam as for a single node; lays
// out and repaints once for the batch; returns the number inserted.
constexpr UINT WM_TREE_INSERT_NODES = 0x0604;

// Results tree, to itself: carry out the layout and repainting that
// insertions left for when the message queue is next looked at.
constexpr UINT WM_TREE_DEFERRED_LAYOUT = 0x0605;

// Main window, to itself: show the report of what the last restart did with
// the files handed to it, once the window is free for it (posted after a
// listing and whenever the window is enabled while a report waits).
constexpr UINT WM_MAIN_RESTART_REPORT = WM_APP + 0x2640;

// Notification codes of the results tree (WM_NOTIFY with a NMSCANTREE).
constexpr UINT TREEN_CURRENT_CHANGED = 1;
constexpr UINT TREEN_EXPANDED = 2;
constexpr UINT TREEN_CHECKED = 3;

constexpr UINT_PTR TREE_TOOLTIP_TIMER = 1001;

// A painted control that was hidden or disabled while it had the keyboard
// focus, to itself: pass the focus on (KeyboardFocus.h).
constexpr UINT WM_CONTROL_PASS_FOCUS = 0x0606;
