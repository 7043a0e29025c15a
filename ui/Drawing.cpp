#include "ui/Drawing.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "ui/HighContrast.h"
#include "ui/Skin.h"

using namespace Gdiplus;

namespace paint {

namespace {

RectF Inset(const RectF& r, float by) { return RectF(r.X + by, r.Y + by, r.Width - 2 * by, r.Height - 2 * by); }

}  // namespace

void AddRoundedPath(GraphicsPath& path, const RectF& rect, float diameter, unsigned corners) {
    const float d = std::min({diameter, rect.Width, rect.Height});
    const float left = rect.X, top = rect.Y, right = rect.X + rect.Width, bottom = rect.Y + rect.Height;
    path.StartFigure();
    if (d > 0 && (corners & kTopLeft))
        path.AddArc(left, top, d, d, 180, 90);
    else
        path.AddLine(left, top, left, top);
    if (d > 0 && (corners & kTopRight))
        path.AddArc(right - d, top, d, d, 270, 90);
    else
        path.AddLine(right, top, right, top);
    if (d > 0 && (corners & kBottomRight))
        path.AddArc(right - d, bottom - d, d, d, 0, 90);
    else
        path.AddLine(right, bottom, right, bottom);
    if (d > 0 && (corners & kBottomLeft))
        path.AddArc(left, bottom - d, d, d, 90, 90);
    else
        path.AddLine(left, bottom, left, bottom);
    path.CloseFigure();
}

void FillRoundRect(Graphics& g, const Brush& brush, const RectF& rect, float diameter, unsigned corners) {
    if (rect.Width <= 0 || rect.Height <= 0) return;
    if (diameter <= 0 || (corners & kAllCorners) == 0) {
        g.FillRectangle(&brush, rect);
        return;
    }
    GraphicsPath path;
    AddRoundedPath(path, rect, diameter, corners);
    g.FillPath(&brush, &path);
}

void FrameRoundRect(Graphics& g, ARGB color, float width, const RectF& rect, float diameter, unsigned corners) {
    if (rect.Width <= 0 || rect.Height <= 0) return;
    Pen pen(Color(color), width);
    if (diameter <= 0 || (corners & kAllCorners) == 0) {
        g.DrawRectangle(&pen, rect);
        return;
    }
    GraphicsPath path;
    AddRoundedPath(path, rect, diameter, corners);
    g.DrawPath(&pen, &path);
}

void FillVerticalGradient(Graphics& g, const RectF& rect, ARGB from, ARGB to, float diameter, unsigned corners) {
    if (rect.Width <= 0 || rect.Height <= 0) return;
    // Widened by a hair so that GDI+ does not wrap the gradient at its last row.
    const RectF span(rect.X, rect.Y - 0.5f, rect.Width, rect.Height + 1.0f);
    LinearGradientBrush brush(span, Color(from), Color(to), LinearGradientModeVertical);
    brush.SetWrapMode(WrapModeTileFlipXY);
    FillRoundRect(g, brush, rect, diameter, corners);
}

void FillRect(Graphics& g, ARGB color, const RectF& rect) {
    SolidBrush brush{Color(color)};
    g.FillRectangle(&brush, rect);
}

void DrawGlassFace(Graphics& g, const RectF& rect, ARGB face, float diameter, bool pressed) {
    if (rect.Width <= 2 || rect.Height <= 2) return;
    if (HighContrastOn()) {
        // No shading in high contrast: the plain face with a frame in the
        // button text colour, as the system draws its buttons.
        SolidBrush plain{Color(face)};
        FillRoundRect(g, plain, rect, diameter);
        const float pen = pressed ? 2.0f : 1.0f;
        FrameRoundRect(g, FromColorRef(GetSysColor(COLOR_BTNTEXT)), pen, Inset(rect, pen), diameter);
        return;
    }
    float inset = 1.0f;
    if (rect.Height > 30) {
        FillVerticalGradient(g, rect, 0x44000000, 0x99FFFFFF, diameter);
        inset = 1.5f;
    }
    const RectF rim = Inset(rect, inset / 2);
    if (!pressed) FillVerticalGradient(g, rim, 0x99FFFFFF, 0x77000000, diameter);
    const RectF inner = Inset(rect, inset);
    const float innerDiameter = std::max(0.0f, diameter - inset);

    GraphicsPath clip;
    AddRoundedPath(clip, inner, innerDiameter);
    const GraphicsState saved = g.Save();
    g.SetClip(&clip, CombineModeIntersect);
    SolidBrush body{Color(WithAlpha(face, 0xEE))};
    FillRoundRect(g, body, inner, innerDiameter);
    const float topHeight = inner.Height * 0.3f;
    const RectF top(inner.X, inner.Y, inner.Width, topHeight);
    const RectF rest(inner.X, inner.Y + topHeight, inner.Width, inner.Height - topHeight);
    FillVerticalGradient(g, top, pressed ? 0x33000000 : 0x88FFFFFF, WithAlpha(face, 0x30), 0);
    FillVerticalGradient(g, rest, WithAlpha(face, 0), pressed ? 0x11000000 : 0x22000000, 0);
    g.Restore(saved);
}

std::array<PointF, 3> TickPoints(const RectF& box) {
    const auto at = [&](float x, float y) { return PointF(box.X + box.Width * x, box.Y + box.Height * y); };
    return {at(0.15f, 0.45f), at(0.35f, 0.75f), at(0.85f, 0.25f)};
}

void DrawCheckBox(Graphics& g, const RectF& rect, const CheckColors& colors, bool checked, float scale) {
    FillVerticalGradient(g, rect, colors.bg, colors.shade, 2 * scale);
    FrameRoundRect(g, colors.box, 1.0f * scale, rect, 6 * scale);
    if (!checked) return;
    Pen pen(Color(colors.mark), 1.8f * scale);
    pen.SetLineJoin(LineJoinRound);
    pen.SetStartCap(LineCapRound);
    pen.SetEndCap(LineCapRound);
    const auto points = TickPoints(rect);
    g.DrawLines(&pen, points.data(), static_cast<INT>(points.size()));
}

void DrawExpandButton(Graphics& g, const RectF& rect, ARGB bg, ARGB shade, ARGB mark, bool expanded, float scale) {
    FillVerticalGradient(g, rect, bg, shade, 2 * scale);
    FrameRoundRect(g, mark, 1.0f * scale, rect, 6 * scale);
    Pen pen(Color(mark), 1.5f * scale);
    const float midY = rect.Y + rect.Height / 2, midX = rect.X + rect.Width / 2;
    g.DrawLine(&pen, rect.X + rect.Width * 0.2f, midY, rect.X + rect.Width * 0.8f, midY);
    if (!expanded) g.DrawLine(&pen, midX, rect.Y + rect.Height * 0.2f, midX, rect.Y + rect.Height * 0.8f);
}

void DrawPicture(Graphics& g, Image* image, const RectF& rect, float opacity) {
    if (!image || rect.Width <= 0 || rect.Height <= 0) return;
    const REAL width = static_cast<REAL>(image->GetWidth()), height = static_cast<REAL>(image->GetHeight());
    if (opacity >= 1.0f) {
        g.DrawImage(image, rect, 0, 0, width, height, UnitPixel);
        return;
    }
    ColorMatrix matrix = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity, 0}, {0, 0, 0, 0, 1}}};
    ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
    g.DrawImage(image, rect, 0, 0, width, height, UnitPixel, &attributes);
}

bool UsesAntialiasedText(float size, int style) {
    return size > 14.0f || (style & (FontStyleBold | FontStyleItalic)) != 0;
}

namespace {

// Texts cut for a width, by text, font and width: a tree repaints the same
// long paths over and over, and measuring is the slow part of drawing them.
std::wstring FitCacheKey(const std::wstring& text, const Font* font, float width) {
    std::wstring key = text;
    key += L'\x1';
    key += std::to_wstring(reinterpret_cast<uintptr_t>(font));
    key += L'\x1';
    key += std::to_wstring(static_cast<int>(font->GetSize() * 16)) + L'.' + std::to_wstring(font->GetStyle());
    key += L'\x1';
    key += std::to_wstring(static_cast<int>(width * 4));
    return key;
}

std::wstring MeasureAndFit(Graphics& g, const std::wstring& text, const Font* font, float width);

}  // namespace

std::wstring FitWithEllipsis(Graphics& g, const std::wstring& text, const Font* font, float width) {
    if (!font || text.empty()) return text;
    thread_local std::unordered_map<std::wstring, std::wstring> cache;
    const std::wstring key = FitCacheKey(text, font, width);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= 4096) cache.clear();
    std::wstring fitted = MeasureAndFit(g, text, font, width);
    cache.emplace(key, fitted);
    return fitted;
}

namespace {

std::wstring MeasureAndFit(Graphics& g, const std::wstring& text, const Font* font, float width) {
    const auto widthOf = [&](const std::wstring& s) {
        RectF bounds;
        g.MeasureString(s.c_str(), static_cast<INT>(s.size()), font, PointF(0, 0), &bounds);
        return bounds.Width;
    };
    if (!font || text.empty()) return text;
    const float full = widthOf(text);
    if (full <= width) return text;
    // Guess the cut from the average character width, then step to the
    // longest start that fits with the ellipsis: a few measurements instead
    // of one per character.
    size_t keep = static_cast<size_t>(text.size() * (width / full));
    if (keep > text.size()) keep = text.size();
    std::wstring candidate = text.substr(0, keep) + L"\u2026";
    if (widthOf(candidate) <= width) {
        while (keep < text.size()) {
            std::wstring longer = text.substr(0, keep + 1) + L"\u2026";
            if (widthOf(longer) > width) break;
            candidate.swap(longer);
            ++keep;
        }
        return candidate;
    }
    while (keep > 0) {
        --keep;
        candidate = text.substr(0, keep) + L"\u2026";
        if (widthOf(candidate) <= width) break;
    }
    return candidate;
}

}  // namespace

void DrawText(Graphics& g, const std::wstring& text, const Font* font, const Brush* brush, const RectF& rect,
              StringAlignment align, StringAlignment lineAlign, bool showPrefix, bool singleLine) {
    if (!font || !brush || text.empty() || rect.Width <= 0 || rect.Height <= 0) return;
    // One-line texts are cut with an ellipsis here: not every GDI+ trims a
    // text that does not wrap.
    const std::wstring shown = singleLine && !showPrefix ? FitWithEllipsis(g, text, font, rect.Width) : text;
    StringFormat format;
    format.SetAlignment(align);
    format.SetLineAlignment(lineAlign);
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    format.SetFormatFlags(StringFormatFlagsLineLimit | (singleLine ? StringFormatFlagsNoWrap : 0));
    format.SetHotkeyPrefix(showPrefix ? HotkeyPrefixShow : HotkeyPrefixHide);
    const TextRenderingHint saved = g.GetTextRenderingHint();
    g.SetTextRenderingHint(UsesAntialiasedText(font->GetSize(), font->GetStyle()) ? TextRenderingHintAntiAlias
                                                                                   : TextRenderingHintClearTypeGridFit);
    g.DrawString(shown.c_str(), static_cast<INT>(shown.size()), font, rect, &format, brush);
    g.SetTextRenderingHint(saved);
}

void DrawText(Graphics& g, const std::wstring& text, const Font* font, ARGB color, const RectF& rect,
              StringAlignment align, StringAlignment lineAlign, bool showPrefix) {
    SolidBrush brush{Color(color)};
    DrawText(g, text, font, &brush, rect, align, lineAlign, showPrefix);
}

SizeF MeasureText(const std::wstring& text, const Font* font, Graphics* g) {
    if (!font || text.empty()) return SizeF(0, 0);
    HDC screen = nullptr;
    std::unique_ptr<Graphics> own;
    if (!g) {
        screen = GetDC(nullptr);
        own.reset(new Graphics(screen));
        g = own.get();
    }
    RectF bounds;
    g->MeasureString(text.c_str(), static_cast<INT>(text.size()), font, PointF(0, 0), &bounds);
    own.reset();
    if (screen) ReleaseDC(nullptr, screen);
    return SizeF(bounds.Width, bounds.Height);
}

std::unique_ptr<Font> SystemFont(int points, bool bold) {
    LOGFONTW logFont = SystemMessageLogFont();
    HDC screen = GetDC(nullptr);
    if (points != -1) logFont.lfHeight = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    std::unique_ptr<Font> font(new Font(screen, &logFont));
    ReleaseDC(nullptr, screen);
    if (font->GetLastStatus() != Ok || !font->IsAvailable()) return nullptr;
    return font;
}

std::unique_ptr<Font> FaceFont(const wchar_t* face, float points, bool bold, UINT dpi) {
    FontFamily family(face);
    if (family.GetLastStatus() != Ok) return nullptr;
    std::unique_ptr<Font> font(
        new Font(&family, points * static_cast<float>(dpi) / 72.0f, bold ? FontStyleBold : FontStyleRegular, UnitPixel));
    if (font->GetLastStatus() != Ok || !font->IsAvailable()) return nullptr;
    return font;
}

ARGB AdjustColor(ARGB color, int amount) {
    const auto channel = [&](int shift) {
        const int value = static_cast<int>((color >> shift) & 0xFF) + amount;
        return static_cast<ARGB>(std::clamp(value, 0, 255)) << shift;
    };
    return (color & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

ARGB WithAlpha(ARGB color, BYTE alpha) { return (color & 0x00FFFFFFu) | (static_cast<ARGB>(alpha) << 24); }

ARGB FromColorRef(COLORREF color) {
    return Color::MakeARGB(255, GetRValue(color), GetGValue(color), GetBValue(color));
}

void DrawFocusMark(Graphics& g, const RectF& rect, ARGB color, float width) {
    if (rect.Width <= width * 2 || rect.Height <= width * 2) return;
    Pen pen{Color(color), width};
    pen.SetDashStyle(DashStyleDot);
    const GraphicsState saved = g.Save();
    g.SetSmoothingMode(SmoothingModeNone);
    g.DrawRectangle(&pen, Inset(rect, width / 2));
    g.Restore(saved);
}

}  // namespace paint
