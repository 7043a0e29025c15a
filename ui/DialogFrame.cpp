#include "ui/DialogFrame.h"

#include <algorithm>

int TitleBandHeight(int logoHeight, int captionHeight) {
    int band = 0;
    if (logoHeight >= 0) band = logoHeight + 4;
    if (captionHeight > 0) band = std::max(band, captionHeight + 4);
    return band;
}

RECT TitleBandRect(SIZE window, int titleBand, const DialogFrameMetrics& m) {
    return RECT{m.border, m.border, window.cx - m.border, m.border + titleBand};
}

RECT DialogClientArea(SIZE window, int titleBand, const DialogFrameMetrics& m) {
    const int inset = m.border + m.innerMargin;
    return RECT{inset, titleBand + 1 + inset, window.cx - inset, window.cy - inset};
}

RECT CloseBoxRect(SIZE window, int titleBand, const DialogFrameMetrics& m) {
    if (titleBand < m.closeBox) return RECT{};
    const RECT band = TitleBandRect(window, titleBand, m);
    const int gap = (titleBand - m.closeBox) / 2;
    const int right = band.right - gap, top = band.top + gap;
    return RECT{right - m.closeBox, top, right, top + m.closeBox};
}

POINT CenteredPosition(const RECT& over, SIZE window) {
    const LONG x = over.left + ((over.right - over.left) - window.cx) / 2;
    const LONG y = over.top + ((over.bottom - over.top) - window.cy) / 2;
    return POINT{std::max<LONG>(x, 0), std::max<LONG>(y, 0)};
}
