#pragma once
// Messages the trace engine's workers send or post to their target window.
#include <windows.h>

// 0x501: one add-node record, TraceNodeInfo* in lParam. The engine itself
// sends the records in groups (0x502); receivers that work record by record
// unpack a group into these.
constexpr UINT WM_TRACE_ADD_NODE = WM_USER + 257;
// 0x502: TraceNodeBatch* in lParam; wParam 1 when the records' images are
// offered to the receiver (scan records: a receiver keeps one by setting the
// record's image to null, the engine deletes the rest), 0 when they stay the
// catalogue's (listing records).
constexpr UINT WM_TRACE_ADD_NODES = WM_USER + 258;
constexpr UINT WM_TRACE_WITHDRAW_NODE = WM_USER + 259;    // 0x503: node in wParam
constexpr UINT WM_TRACE_LOAD_DONE = WM_USER + 261;        // 0x505: lParam 1 when loaded (posted)
constexpr UINT WM_TRACE_SCAN_PROGRESS = WM_USER + 263;    // 0x507: percent in lParam
constexpr UINT WM_TRACE_SCAN_DONE = WM_USER + 264;        // 0x508: elapsed ms, cancelled flag
constexpr UINT WM_TRACE_CLEAN_PROGRESS = WM_USER + 272;   // 0x510
constexpr UINT WM_TRACE_CLEAN_DONE = WM_USER + 273;       // 0x511
constexpr UINT WM_TRACE_SHRED_START = WM_USER + 274;      // 0x512
constexpr UINT WM_TRACE_SHRED_PROGRESS = WM_USER + 275;   // 0x513
constexpr UINT WM_TRACE_SHRED_DONE = WM_USER + 276;       // 0x514: also the end of a listing
constexpr UINT WM_TRACE_LIST_DONE = WM_TRACE_SHRED_DONE;  // 0x514
constexpr UINT WM_TRACE_REBOOT_SHRED_START = WM_USER + 278;  // 0x516: returns the window for the step
constexpr UINT WM_TRACE_REBOOT_SHRED_END = WM_USER + 279;    // 0x517
constexpr UINT WM_TRACE_WIPE_PROGRESS = WM_USER + 280;       // 0x518: percent of the free space in lParam
// 0x519: elapsed ms in wParam; lParam 0 done, 1 cancelled, 2 failed
// (CTraceEngine::GetWipeResult has the figures)
constexpr UINT WM_TRACE_WIPE_DONE = WM_USER + 281;

static_assert(WM_TRACE_ADD_NODE == 0x501 && WM_TRACE_LOAD_DONE == 0x505 && WM_TRACE_SHRED_DONE == 0x514 &&
              WM_TRACE_REBOOT_SHRED_END == 0x517);
