#pragma once
#include <windows.h>

// Geometry of the painted frame of a pop-up dialog, as plain functions: the
// dialog draws what these compute, and tests call them without a window.
// All sizes are pixels at the dialog's DPI.

struct DialogFrameMetrics {
    int border = 5;       // width of the painted outer frame
    int cornerRadius = 15;
    int innerMargin = 2;  // gap between frame and client area
    int closeBox = 15;    // side of the close box
};

// The larger of logo height + 4 (with a logo, logoHeight >= 0) and caption
// height + 4 (captionHeight > 0); 0 with neither.
int TitleBandHeight(int logoHeight, int captionHeight);

// The title band: inside the frame, titleBand pixels high.
RECT TitleBandRect(SIZE window, int titleBand, const DialogFrameMetrics& m);

// The client area: inset by border + margin on the left, right and bottom,
// with its top at titleBand + 1 + border + margin.
RECT DialogClientArea(SIZE window, int titleBand, const DialogFrameMetrics& m);

// The close box at the right end of the band, as far from the band's right
// end as from its top and bottom. Empty when the band is too low for it.
RECT CloseBoxRect(SIZE window, int titleBand, const DialogFrameMetrics& m);

// Width and height of the ellipse that rounds the window region.
inline int RegionCornerSize(const DialogFrameMetrics& m) { return m.border + m.cornerRadius / 2 + 1; }

// Top left corner that centres a window of size over the rectangle over;
// negative coordinates are clamped to 0.
POINT CenteredPosition(const RECT& over, SIZE window);

// Close box states.
enum CloseBoxState { kCloseNormal = 0, kCloseHover = 1, kClosePressed = 2 };
