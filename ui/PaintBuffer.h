#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <functional>

// Double-buffered painting: everything is drawn into one memory bitmap the
// size of the dirty area and copied to the window in one step, so controls
// never flicker. The drawing callback works in client coordinates.
using PaintFunction = std::function<void(Gdiplus::Graphics& g, const RECT& client)>;

// Handles WM_PAINT (printDc null: BeginPaint/EndPaint, only the dirty area)
// and WM_PRINTCLIENT (printDc given: the whole client area).
void PaintBuffered(HWND window, HDC printDc, const PaintFunction& draw);

// Draws area (client coordinates) of a window into target through a memory
// bitmap; target's origin is the area's top left when targetIsArea is true,
// else the client's origin.
void PaintAreaBuffered(HDC target, const RECT& area, const RECT& client, bool targetIsArea,
                       const PaintFunction& draw);

// Sets the smoothing every painted control uses.
void PrepareGraphics(Gdiplus::Graphics& g);
