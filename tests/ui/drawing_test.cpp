#include <gtest/gtest.h>

#include <memory>

#include "WidgetTestSupport.h"
#include "ui/DialogFrame.h"
#include "ui/Drawing.h"
#include "ui/ImageTooltip.h"

using namespace Gdiplus;

namespace {

TEST(Drawing, AdjustColorClampsEachChannelAndKeepsAlpha) {
    struct Case {
        ARGB color;
        int amount;
        ARGB expected;
    } cases[] = {
        {0xFFBE3700, 30, 0xFFDC551E},
        {0xFFBE3700, -30, 0xFFA01900},  // blue stays at 0
        {0x80F0F0F0, 30, 0x80FFFFFF},   // clamped at 255, alpha kept
        {0x00000000, 0, 0x00000000},
        {0xFF102030, -300, 0xFF000000},
    };
    for (const Case& c : cases) EXPECT_EQ(paint::AdjustColor(c.color, c.amount), c.expected) << std::hex << c.color;
}

TEST(Drawing, TextHintingRule) {
    EXPECT_FALSE(paint::UsesAntialiasedText(11, FontStyleRegular));
    EXPECT_FALSE(paint::UsesAntialiasedText(14, FontStyleUnderline));
    EXPECT_TRUE(paint::UsesAntialiasedText(14.5f, FontStyleRegular));
    EXPECT_TRUE(paint::UsesAntialiasedText(9, FontStyleBold));
    EXPECT_TRUE(paint::UsesAntialiasedText(9, FontStyleItalic));
}

TEST(Drawing, TickRunsThroughItsThreePoints) {
    const auto p = paint::TickPoints(RectF(10, 20, 100, 200));
    EXPECT_FLOAT_EQ(p[0].X, 25);
    EXPECT_FLOAT_EQ(p[0].Y, 110);
    EXPECT_FLOAT_EQ(p[1].X, 45);
    EXPECT_FLOAT_EQ(p[1].Y, 170);
    EXPECT_FLOAT_EQ(p[2].X, 95);
    EXPECT_FLOAT_EQ(p[2].Y, 70);
}

TEST(DialogFrame, TitleBandIsTheTallerOfLogoAndCaption) {
    EXPECT_EQ(TitleBandHeight(-1, 0), 0);
    EXPECT_EQ(TitleBandHeight(20, 0), 24);
    EXPECT_EQ(TitleBandHeight(-1, 16), 20);
    EXPECT_EQ(TitleBandHeight(10, 16), 20);
    EXPECT_EQ(TitleBandHeight(30, 16), 34);
}

TEST(DialogFrame, ClientAreaCloseBoxRegionAndCentring) {
    const DialogFrameMetrics m;  // border 5, radius 15, margin 2, box 15
    const SIZE window{300, 200};
    const RECT client = DialogClientArea(window, 21, m);
    EXPECT_EQ(client.left, 7);
    EXPECT_EQ(client.right, 293);
    EXPECT_EQ(client.bottom, 193);
    EXPECT_EQ(client.top, 21 + 1 + 7);

    const RECT box = CloseBoxRect(window, 21, m);
    EXPECT_EQ(box.right - box.left, 15);
    EXPECT_EQ(box.bottom - box.top, 15);
    EXPECT_EQ(box.top - 5, 3) << "as far from the band's top";
    EXPECT_EQ(295 - box.right, 3) << "as from the band's right end";
    EXPECT_EQ(RegionCornerSize(m), 13);

    EXPECT_EQ(CenteredPosition(RECT{0, 0, 1000, 800}, SIZE{200, 100}).x, 400);
    const POINT clamped = CenteredPosition(RECT{0, 0, 100, 100}, SIZE{400, 300});
    EXPECT_EQ(clamped.x, 0);
    EXPECT_EQ(clamped.y, 0);
}

TEST(Thumbnail, SizeRules) {
    EXPECT_TRUE(thumbnail::FileSizeAllowed(511999));
    EXPECT_FALSE(thumbnail::FileSizeAllowed(512000));
    struct Case {
        SIZE in, out;
    } up[] = {{{10, 5}, {20, 10}}, {{4, 16}, {5, 20}}, {{19, 30}, {19, 30}}, {{25, 3}, {25, 3}}, {{20, 20}, {20, 20}}};
    for (const Case& c : up) {
        const SIZE s = thumbnail::ScaleUp(c.in);
        EXPECT_EQ(s.cx, c.out.cx) << c.in.cx << "x" << c.in.cy;
        EXPECT_EQ(s.cy, c.out.cy) << c.in.cx << "x" << c.in.cy;
    }
    const SIZE fitted = thumbnail::FitWithin(SIZE{1200, 600}, 300);
    EXPECT_EQ(fitted.cx, 300);
    EXPECT_EQ(fitted.cy, 150);
    const POINT at = thumbnail::Placement(POINT{100, 200}, 220);
    EXPECT_EQ(at.x, 120);
    EXPECT_EQ(at.y, 220);
}

// Drawing into a bitmap: the colours land where they should.
class DrawingPixels : public testing::Test {
protected:
    DrawingPixels() : bitmap(40, 40, PixelFormat32bppARGB), g(&bitmap) {
        g.Clear(Color(0xFFFFFFFF));
        g.SetSmoothingMode(SmoothingModeAntiAlias);
    }
    DWORD At(int x, int y) {
        Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue() & 0xFFFFFF;
    }
    GdiplusSession session;
    Bitmap bitmap;
    Graphics g;
};

TEST_F(DrawingPixels, CornerMaskRoundsOnlyTheChosenCorners) {
    SolidBrush red{Color(0xFFFF0000)};
    paint::FillRoundRect(g, red, RectF(0, 0, 40, 40), 20, paint::kTopLeft | paint::kBottomLeft);
    EXPECT_EQ(At(0, 0), 0xFFFFFFu) << "top left is rounded";
    EXPECT_EQ(At(0, 39), 0xFFFFFFu) << "bottom left is rounded";
    EXPECT_EQ(At(39, 0), 0xFF0000u) << "top right is square";
    EXPECT_EQ(At(39, 39), 0xFF0000u) << "bottom right is square";
    EXPECT_EQ(At(20, 20), 0xFF0000u);
}

TEST_F(DrawingPixels, CheckBoxShowsItsTickOnlyWhenChecked) {
    const paint::CheckColors colors{0xFF000080, 0xFFFFFFFF, 0xFF00A000, 0xFFFFFFFF};
    const RectF box(0, 0, 40, 40);
    paint::DrawCheckBox(g, box, colors, false);
    const auto tick = paint::TickPoints(box);
    const int x = static_cast<int>(tick[1].X), y = static_cast<int>(tick[1].Y) - 1;
    EXPECT_EQ(At(x, y), 0xFFFFFFu);
    paint::DrawCheckBox(g, box, colors, true);
    EXPECT_LE(widgettest::ColorDistance(At(x, y), 0x00A000), 40);
}

TEST_F(DrawingPixels, MissingFontBrushOrPictureDrawNothing) {
    SolidBrush black{Color(0xFF000000)};
    paint::DrawText(g, L"text", nullptr, &black, RectF(0, 0, 40, 40));
    paint::DrawText(g, L"text", nullptr, 0xFF000000, RectF(0, 0, 40, 40));
    paint::DrawPicture(g, nullptr, RectF(0, 0, 40, 40));
    for (int y = 0; y < 40; y += 7)
        for (int x = 0; x < 40; x += 7) EXPECT_EQ(At(x, y), 0xFFFFFFu);
    EXPECT_EQ(paint::MeasureText(L"text", nullptr).Width, 0.0f);
}

}  // namespace
