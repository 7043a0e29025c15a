#include "ui/PaintBuffer.h"

#include "base/UniqueResource.h"

void PrepareGraphics(Gdiplus::Graphics& g) {
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
}

void PaintAreaBuffered(HDC target, const RECT& area, const RECT& client, bool targetIsArea,
                       const PaintFunction& draw) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || !target) return;
    HDC memory = CreateCompatibleDC(target);
    if (!memory) return;
    UniqueGdiObject bitmap(CreateCompatibleBitmap(target, width, height));
    if (!bitmap) {
        DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, bitmap.get());
    {
        Gdiplus::Graphics g(memory);
        PrepareGraphics(g);
        g.TranslateTransform(static_cast<Gdiplus::REAL>(-area.left), static_cast<Gdiplus::REAL>(-area.top));
        g.SetClip(Gdiplus::Rect(area.left, area.top, width, height));
        draw(g, client);
    }
    const int x = targetIsArea ? 0 : area.left, y = targetIsArea ? 0 : area.top;
    BitBlt(target, x, y, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void PaintBuffered(HWND window, HDC printDc, const PaintFunction& draw) {
    RECT client{};
    GetClientRect(window, &client);
    if (printDc) {
        PaintAreaBuffered(printDc, client, client, false, draw);
        return;
    }
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    RECT area{};
    if (dc && IntersectRect(&area, &ps.rcPaint, &client)) PaintAreaBuffered(dc, area, client, false, draw);
    EndPaint(window, &ps);
}
