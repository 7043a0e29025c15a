#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <array>
#include <memory>
#include <string>

// GDI+ drawing operations shared by every painted control of the cleaner and
// the updater. They take a Graphics and plain values, draw nothing for a
// missing font, brush or picture, and never fail a caller.
namespace paint {

// Corners of a rounded rectangle, combined as a mask.
enum Corner : unsigned {
    kTopLeft = 1,
    kTopRight = 2,
    kBottomLeft = 4,
    kBottomRight = 8,
    kAllCorners = 15,
};

// Adds a closed path round rect to path; the corners in the mask are rounded
// with the given diameter, the others are square.
void AddRoundedPath(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& rect, float diameter,
                    unsigned corners = kAllCorners);

// Fills the rounded path, or the plain rectangle when the diameter is 0 or
// the mask is empty.
void FillRoundRect(Gdiplus::Graphics& g, const Gdiplus::Brush& brush, const Gdiplus::RectF& rect, float diameter,
                   unsigned corners = kAllCorners);
// Outlines the rounded path (or rectangle) with a pen of colour and width.
void FrameRoundRect(Gdiplus::Graphics& g, Gdiplus::ARGB color, float width, const Gdiplus::RectF& rect,
                    float diameter, unsigned corners = kAllCorners);
void FillRect(Gdiplus::Graphics& g, Gdiplus::ARGB color, const Gdiplus::RectF& rect);
// Fills the rounded rectangle with a vertical gradient from top to bottom.
void FillVerticalGradient(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, Gdiplus::ARGB from, Gdiplus::ARGB to,
                          float diameter, unsigned corners = kAllCorners);

// The face of a glass button in the face colour.
void DrawGlassFace(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, Gdiplus::ARGB face, float diameter,
                   bool pressed);

struct CheckColors {
    Gdiplus::ARGB box;    // frame
    Gdiplus::ARGB bg;     // first colour of the fill
    Gdiplus::ARGB mark;   // tick
    Gdiplus::ARGB shade;  // second colour of the fill
};

// The three points of a check box's tick (15 %/45 %, 35 %/75 %, 85 %/25 %).
std::array<Gdiplus::PointF, 3> TickPoints(const Gdiplus::RectF& box);
// A check box, ticked when checked. scale widens the pens for high DPI.
void DrawCheckBox(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, const CheckColors& colors, bool checked,
                  float scale = 1.0f);
// An expand button: plus when collapsed, minus when expanded.
void DrawExpandButton(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, Gdiplus::ARGB bg, Gdiplus::ARGB shade,
                      Gdiplus::ARGB mark, bool expanded, float scale = 1.0f);

// Draws image scaled into rect; an opacity other than 1 goes through a
// colour matrix.
void DrawPicture(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::RectF& rect, float opacity = 1.0f);
inline void DrawPictureGreyed(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::RectF& rect) {
    DrawPicture(g, image, rect, 0.5f);
}

// True when text in this font is drawn antialiased (larger than 14 units, or
// bold or italic); otherwise it is ClearType grid-fitted.
bool UsesAntialiasedText(float size, int style);

// Draws text into rect, trimmed with an ellipsis and limited to whole lines;
// showPrefix underlines hot-key characters (otherwise "&" is hidden).
void DrawText(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font, const Gdiplus::Brush* brush,
              const Gdiplus::RectF& rect, Gdiplus::StringAlignment align = Gdiplus::StringAlignmentNear,
              Gdiplus::StringAlignment lineAlign = Gdiplus::StringAlignmentCenter, bool showPrefix = false,
              bool singleLine = true);
// text, cut and ended with an ellipsis where it is wider than width.
std::wstring FitWithEllipsis(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font, float width);
// Same, in a solid colour.
void DrawText(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::Font* font, Gdiplus::ARGB color,
              const Gdiplus::RectF& rect, Gdiplus::StringAlignment align = Gdiplus::StringAlignmentNear,
              Gdiplus::StringAlignment lineAlign = Gdiplus::StringAlignmentCenter, bool showPrefix = false);

// Size of text in font (0 x 0 without a font), measured on g or, without
// one, on the screen.
Gdiplus::SizeF MeasureText(const std::wstring& text, const Gdiplus::Font* font, Gdiplus::Graphics* g = nullptr);

// The system message font at points (-1 keeps the system height; scaled to
// the screen's DPI), weight 700 when bold else 400. Null when GDI+ cannot
// make it.
std::unique_ptr<Gdiplus::Font> SystemFont(int points, bool bold);
// A font by face name at points for the given DPI (a pixel-unit font).
std::unique_ptr<Gdiplus::Font> FaceFont(const wchar_t* face, float points, bool bold, UINT dpi);

// Adds amount to red, green and blue, each clamped to 0..255; alpha stays.
Gdiplus::ARGB AdjustColor(Gdiplus::ARGB color, int amount);
// The colour with another alpha.
Gdiplus::ARGB WithAlpha(Gdiplus::ARGB color, BYTE alpha);
// The keyboard focus mark: a dotted rectangle of width pixels (1 at 96 dpi)
// in colour, just inside rect.
void DrawFocusMark(Gdiplus::Graphics& g, const Gdiplus::RectF& rect, Gdiplus::ARGB color, float width = 1.0f);

// A GDI colour as an opaque ARGB colour.
Gdiplus::ARGB FromColorRef(COLORREF color);

}  // namespace paint
