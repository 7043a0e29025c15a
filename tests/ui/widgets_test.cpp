/*
 * Checks the gallery dialog's frame and its owner-drawn controls: the close box, the draggable
 * title band, glass buttons, the themed group box and the image tooltip. Tests send messages, read
 * state getters, sample rendered pixels against skin colours and query accessibility objects. The
 * Widgets fixture adds helpers to find dialog items and to pack points into mouse lParams.
 * Tooltips also adds a temporary directory and writes PNG files of chosen sizes into it. Some
 * tests end with the dialog destroyed, by a close or by dialog.reset().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GalleryDialog.h"
#include "GalleryIds.h"
#include "WidgetTestSupport.h"
#include "ui/AccessTestSupport.h"
#include "support/TempDir.h"
#include "ui/Drawing.h"
#include "ui/ImageTooltip.h"

using widgettest::Pump;
using widgettest::Rendered;
using widgettest::SkinRgb;

namespace {

class Widgets : public widgettest::GalleryTest {
protected:
    HWND Item(int id) const { return GetDlgItem(dialog->Window(), id); }
    static LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
    static POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // A pixel of the close box that the white cross does not touch.
    DWORD CloseBoxFace() {
        const RECT box = dialog->CloseBox();
        return Rendered(dialog->Window()).At((box.left + box.right) / 2, box.top + 2);
    }
};

// The face colour is the frame colour when idle, lightened by 30 on hover and darkened by 30 while
// pressed. Each is masked with 0xFFFFFF so that only the RGB bytes are compared.
TEST_F(Widgets, CloseBoxShowsItsThreeStatesAndClosesOnlyWhenReleasedInside) {
    HWND w = dialog->Window();
    const RECT box = dialog->CloseBox();
    ASSERT_EQ(box.right - box.left, 15);
    const DWORD frame = TheSkin().GetColor(L"nav/frame/alt");
    EXPECT_COLOR_NEAR(CloseBoxFace(), frame & 0xFFFFFF, 12);

    SendMessageW(w, WM_MOUSEMOVE, 0, At(Center(box)));
    EXPECT_EQ(dialog->CloseState(), kCloseHover);
    EXPECT_COLOR_NEAR(CloseBoxFace(), paint::AdjustColor(frame, 30) & 0xFFFFFF, 12);

    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, At(Center(box)));
    EXPECT_EQ(dialog->CloseState(), kClosePressed);
    EXPECT_COLOR_NEAR(CloseBoxFace(), paint::AdjustColor(frame, -30) & 0xFFFFFF, 12);

    // Released outside: no close, and the box shows its hover look.
    SendMessageW(w, WM_LBUTTONUP, 0, At(POINT{box.left - 40, box.top}));
    Pump();
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(dialog->CloseState(), kCloseHover);

    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, At(Center(box)));
    SendMessageW(w, WM_LBUTTONUP, 0, At(Center(box)));
    Pump();
    // A press and a release both inside the box close the dialog; IsWindow is false once the queue
    // has been pumped.
    EXPECT_FALSE(IsWindow(w)) << "released inside: WM_CLOSE";
}

TEST_F(Widgets, FrameTitleBandAndClientArea) {
    HWND w = dialog->Window();
    EXPECT_EQ(dialog->Caption(), L"Widget gallery");
    Rendered shot(w);
    const RECT client = dialog->ClientArea();
    EXPECT_COLOR_NEAR(shot.At(Center(client)), SkinRgb(L"client/bg"), 4) << "client area";
    EXPECT_COLOR_NEAR(shot.At(shot.width() / 2, 2), SkinRgb(L"nav/frame/alt"), 4) << "frame";
    // The band's middle row is the border width plus half the title band's height, measured from
    // the top of the window.
    const int bandMiddle = dialog->Metrics().border + dialog->TitleBandHeight() / 2;
    EXPECT_COLOR_NEAR(shot.At(shot.width() / 2, bandMiddle), 0x2F2F2F, 12) << "title band";
    EXPECT_GT(client.top, dialog->TitleBandHeight());

    // The window shape is rounded: the very corner is outside the region.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(w, region), ERROR);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_TRUE(PtInRegion(region, shot.width() / 2, 0));
    DeleteObject(region);

    SetWindowTextW(w, L"Another title");
    EXPECT_EQ(dialog->Caption(), L"Another title");
}

TEST_F(Widgets, DraggingTheTitleBandMovesTheWindow) {
    HWND w = dialog->Window();
    RECT before{};
    GetWindowRect(w, &before);
    // The grip is 60 px from the left and 3 px below the border, which puts it inside the title
    // band.
    const POINT grip{60, dialog->Metrics().border + 3};
    POINT screen = grip;
    ClientToScreen(w, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, At(grip));
    ASSERT_TRUE(dialog->IsDragging());
    // The real cursor moves together with the message coordinates, so the drag sees the same
    // 30-by-20 offset whichever of the two it reads. The window then moves by exactly that offset.
    SetCursorPos(screen.x + 30, screen.y + 20);
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{grip.x + 30, grip.y + 20}));
    SendMessageW(w, WM_LBUTTONUP, 0, At(POINT{grip.x + 30, grip.y + 20}));
    EXPECT_FALSE(dialog->IsDragging());
    RECT after{};
    GetWindowRect(w, &after);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
}

class PlainDialog : public CQVDialogBase {
public:
    PlainDialog() : CQVDialogBase(IDD_GALLERY_PLAIN) {}
};

// Without a close box, CloseBox() returns an empty rectangle, with right equal to 0. A click where
// the box would be leaves the window open and the state normal, and the pixel there is the title
// band colour.
TEST_F(Widgets, DialogWithoutSystemMenuHasNoCloseBox) {
    PlainDialog plain;
    HWND w = plain.Create(nullptr, GetModuleHandleW(nullptr));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(plain.CloseBox().right, 0);
    const int band = plain.Metrics().border + plain.TitleBandHeight() / 2;
    RECT r{};
    GetClientRect(w, &r);
    const POINT where{r.right - plain.Metrics().border - 8, band};
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, At(where));
    SendMessageW(w, WM_LBUTTONUP, 0, At(where));
    Pump();
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(plain.CloseState(), kCloseNormal);
    EXPECT_COLOR_NEAR(Rendered(w).At(where), 0x2F2F2F, 12) << "title colour where a close box would be";
}

TEST_F(Widgets, GlassButtonFaceFollowsFocusHoverAndDefaultLook) {
    // The first argument picks the focus form and the second the hover form; both together give
    // hilite_focus.
    EXPECT_STREQ(GlassFaceColorKey(true, true), L"button/bg/hilite_focus");
    EXPECT_STREQ(GlassFaceColorKey(true, false), L"button/bg/focus");
    EXPECT_STREQ(GlassFaceColorKey(false, true), L"button/bg/hilite");
    EXPECT_STREQ(GlassFaceColorKey(false, false), L"button/bg");

    CGlassButton& normal = dialog->Button(IDC_BTN_NORMAL);
    CGlassButton& byDefault = dialog->Button(IDC_BTN_DEFAULT);
    EXPECT_EQ(CGlassButton::FromWindow(Item(IDC_BTN_NORMAL)), &normal);
    EXPECT_EQ(GetWindowLongW(Item(IDC_BTN_NORMAL), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    SetFocus(Item(IDC_OPTION_ONE));
    // The default-look button uses the focus face even while another control has the focus.
    EXPECT_STREQ(byDefault.FaceColorKey(), L"button/bg/focus") << "default look without focus";
    EXPECT_STREQ(normal.FaceColorKey(), L"button/bg");

    SetFocus(Item(IDC_BTN_NORMAL));
    SendMessageW(Item(IDC_BTN_NORMAL), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(normal.IsHovered());
    EXPECT_STREQ(normal.FaceColorKey(), L"button/bg/hilite_focus");
    SendMessageW(Item(IDC_BTN_NORMAL), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(normal.IsHovered());

    // The face is drawn in the face colour: the middle of the lower half,
    // away from the caption, is close to it.
    SetFocus(Item(IDC_OPTION_ONE));
    RECT r{};
    GetClientRect(Item(IDC_BTN_NORMAL), &r);
    Rendered shot(Item(IDC_BTN_NORMAL));
    // The sample is 6 px in and three-quarters of the way down, away from the caption. The
    // tolerance of 40 leaves room for the glass shading.
    EXPECT_COLOR_NEAR(shot.At(6, r.bottom * 3 / 4), SkinRgb(L"button/bg"), 40);
    EXPECT_COLOR_NEAR(shot.At(0, 0), SkinRgb(L"client/bg"), 40) << "corner outside the rounded face";
}

TEST_F(Widgets, DisabledButtonCaptionUsesTheDisabledColour) {
    // Count caption-coloured pixels: the disabled button has the disabled
    // text colour and none of the enabled one.
    const auto count = [](HWND button, DWORD color) {
        Rendered shot(button);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) n += widgettest::ColorDistance(shot.At(x, y), color) <= 8;
        return n;
    };
    EXPECT_GT(count(Item(IDC_BTN_DISABLED), SkinRgb(L"button/text/disabled")), 5);
    EXPECT_EQ(count(Item(IDC_BTN_DISABLED), SkinRgb(L"button/text")), 0);
    EXPECT_GT(count(Item(IDC_BTN_NORMAL), SkinRgb(L"button/text")), 5);

    // The face is flat and pale, far from an enabled face: a quarter of
    // the face colour over the page background.
    const Gdiplus::ARGB pale = DisabledGlassFace(0xFF000000u | SkinRgb(L"button/bg"), 0xFF000000u | SkinRgb(L"client/bg"));
    RECT r{};
    GetClientRect(Item(IDC_BTN_DISABLED), &r);
    Rendered off(Item(IDC_BTN_DISABLED));
    EXPECT_COLOR_NEAR(off.At(6, r.bottom * 3 / 4), pale & 0xFFFFFF, 6);
    EXPECT_GT(widgettest::ColorDistance(off.At(6, r.bottom * 3 / 4), SkinRgb(L"button/bg")), 80);
}

// In each channel the result is a quarter of the face plus three quarters of the background. For
// the third case, red is 0x21/4 + 0xF3*3/4 = 8.25 + 182.25 = 190.5, giving 0xBF. Green gives
// 218.5, or 0xDB, and blue gives 224.25, or 0xE0. The result always has alpha 0xFF.
TEST(GlassButtonLook, DisabledFaceIsAQuarterOfTheFaceOverTheBackground) {
    const struct {
        Gdiplus::ARGB face, background, expected;
    } cases[] = {
        {0xFF000000, 0xFFFFFFFF, 0xFFBFBFBF},
        {0xFFFFFFFF, 0xFF000000, 0xFF404040},
        {0x80218896, 0x00F3F6F9, 0xFFBFDBE0},  // alpha is ignored, the result opaque
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisabledGlassFace(c.face, c.background), c.expected) << std::hex << c.face << " " << c.background;
}

TEST_F(Widgets, ClickingAGlassButtonCommandsTheDialog) {
    SendMessageW(Item(IDC_BTN_PICTURE), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(dialog->Commands(IDC_BTN_PICTURE), 1);
    EXPECT_TRUE(dialog->Button(IDC_BTN_PICTURE).HasPicture());
    EXPECT_FALSE(dialog->Button(IDC_BTN_NORMAL).HasPicture());
    // The dialog manager's default-button style keeps the button owner-drawn.
    SendMessageW(Item(IDC_BTN_NORMAL), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLongW(Item(IDC_BTN_NORMAL), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}

// Screen readers find push buttons named by their captions, with the access
// key, the default and unavailable states, and "Press" clicking them.
TEST_F(Widgets, GlassButtonsArePushButtonsToScreenReaders) {
    ComInitGuard com;
    const struct {
        int id;
        const wchar_t* name;
        const wchar_t* shortcut;
        long states;  // of default, unavailable
        int commands;  // after the default action
    } cases[] = {
        {IDC_BTN_NORMAL, L"Normal", L"Alt+N", 0, 1},
        {IDC_BTN_DEFAULT, L"Default look", L"Alt+D", STATE_SYSTEM_DEFAULT, 1},
        {IDC_BTN_DISABLED, L"Disabled", L"", STATE_SYSTEM_UNAVAILABLE, 0},
    };
    // The default action of the disabled button raises no command, so its expected count is 0
    // while the others expect 1.
    for (const auto& c : cases) {
        ComPtr<IAccessible> button = accesstest::ClientObject(Item(c.id));
        ASSERT_TRUE(button) << c.id;
        EXPECT_EQ(accesstest::Role(button.get()), ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(accesstest::Name(button.get()), c.name);
        EXPECT_EQ(accesstest::Shortcut(button.get()), c.shortcut);
        EXPECT_EQ(accesstest::State(button.get()) & (STATE_SYSTEM_DEFAULT | STATE_SYSTEM_UNAVAILABLE), c.states)
            << accesstest::Name(button.get());
        // The HRESULT is not checked here; the command count below is what shows whether the press
        // took effect.
        button->accDoDefaultAction(accesstest::Child(CHILDID_SELF));
        Pump();
        EXPECT_EQ(dialog->Commands(c.id), c.commands) << accesstest::Name(button.get());
    }
    SetFocus(Item(IDC_BTN_NORMAL));
    EXPECT_TRUE(accesstest::State(accesstest::ClientObject(Item(IDC_BTN_NORMAL)).get()) & STATE_SYSTEM_FOCUSED);
}

// A screen reader may hold a button's object after the window is gone: it
// then answers that it is disconnected instead of reading freed memory.
TEST_F(Widgets, AccessibleObjectOutlivingItsButtonIsDisconnected) {
    ComInitGuard com;
    ComPtr<IAccessible> button = accesstest::ClientObject(Item(IDC_BTN_NORMAL));
    ASSERT_TRUE(button);
    // Destroying the dialog removes the buttons while the test still holds the COM object. The
    // call must fail with RPC_E_DISCONNECTED and leave the name pointer null.
    dialog.reset();
    Pump();
    BSTR name = nullptr;
    EXPECT_EQ(button->get_accName(accesstest::Child(CHILDID_SELF), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(name, nullptr);
}

// Owner-drawn buttons take their access keys in the dialog, and the focused
// one shows the dotted mark.
TEST_F(Widgets, AccessKeysClickAndFocusedButtonsShowTheMark) {
    MSG key{};
    key.hwnd = dialog->Window();
    key.message = WM_SYSCHAR;
    key.wParam = L'd';
    key.lParam = static_cast<LPARAM>(1u << 29);  // Alt held
    // IsDialogMessageW matches 'd' to the "Default look" button's access key and clicks it, which
    // raises exactly one command.
    EXPECT_TRUE(IsDialogMessageW(dialog->Window(), &key));
    Pump();
    EXPECT_EQ(dialog->Commands(IDC_BTN_DEFAULT), 1);

    SetFocus(Item(IDC_OPTION_ONE));
    Rendered plain(Item(IDC_BTN_PICTURE));
    SetFocus(Item(IDC_BTN_PICTURE));
    Rendered focused(Item(IDC_BTN_PICTURE));
    // Along the middle of the left edge, inside the face: the mark's dots
    // in the text colour appear only with the focus.
    const auto textDots = [](const Rendered& shot) {
        int n = 0;
        for (int x = 2; x < 12; ++x) n += widgettest::ColorDistance(shot.At(x, shot.height() / 2), 0xFFFFFF) < 30;
        return n;
    };
    EXPECT_EQ(textDots(plain), 0);
    EXPECT_GT(textDots(focused), 0);
}

// The original group box is hidden, and the themed group takes its exact screen rectangle and its
// text. The line under the caption lies at HeaderHeight, and 8 px below it is the client
// background. Replace returns false for ids that match no control.
TEST_F(Widgets, ThemedGroupReplacesTheGroupBox) {
    EXPECT_FALSE(IsWindowVisible(Item(IDC_GROUP)));
    HWND group = Item(IDC_THEMED_GROUP);
    ASSERT_NE(group, nullptr);
    wchar_t text[64] = {};
    GetWindowTextW(group, text, 64);
    EXPECT_STREQ(text, L"Options");
    RECT old{}, now{};
    GetWindowRect(Item(IDC_GROUP), &old);
    GetWindowRect(group, &now);
    EXPECT_TRUE(EqualRect(&old, &now));
    const int header = dialog->Group().HeaderHeight();
    EXPECT_GE(header, 17);
    Rendered shot(group);
    EXPECT_COLOR_NEAR(shot.At(shot.width() - 3, header), SkinRgb(L"group/frame"), 8) << "line under the caption";
    EXPECT_COLOR_NEAR(shot.At(shot.width() - 3, header + 8), SkinRgb(L"client/bg"), 4);
    CThemeGroup missing;
    EXPECT_FALSE(missing.Replace(dialog->Window(), 9999, 9998));
}

class Tooltips : public Widgets {
protected:
    // A PNG of width x height, padded to at least bytes.
    std::wstring WritePicture(const wchar_t* name, int width, int height, size_t bytes = 0) {
        const std::wstring path = dir / name;
        {
            Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
            Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(0xFF3080C0));
            CLSID png{};
            CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
            bitmap.Save(path.c_str(), &png, nullptr);
        }
        std::string data;
        testsupport::ReadFileBytes(path, data);
        if (data.size() < bytes) data.resize(bytes, '\0');  // bytes after the PNG's end are ignored
        testsupport::WriteFileBytes(path, data);
        return path;
    }
    testsupport::TempDir dir;
};

// A 10×5 picture is scaled up to 20×10 and an 800×400 one down to 300×150, keeping its aspect
// ratio. A file padded to 600 KB, a missing file and a registry path all get no thumbnail. The
// heavy file's text is its full path.
TEST_F(Tooltips, PictureFilesGetAThumbnailOthersStayPlain) {
    CImageTooltip tip;
    ASSERT_TRUE(tip.Create(dialog->Window()));
    tip.Show(WritePicture(L"small.png", 10, 5), POINT{100, 100});
    ASSERT_TRUE(tip.HasThumbnail());
    EXPECT_EQ(tip.ThumbnailSize().cx, 20) << "scaled up so the larger side is 20";
    EXPECT_EQ(tip.ThumbnailSize().cy, 10);
    Pump();
    // The pixel at (5,5) lies inside the thumbnail, so it shows the colour the picture was filled
    // with.
    EXPECT_COLOR_NEAR(Rendered(tip.Window()).At(5, 5), 0x3080C0, 12);

    tip.Show(WritePicture(L"large.png", 800, 400), POINT{100, 100});
    EXPECT_EQ(tip.ThumbnailSize().cx, 300);
    EXPECT_EQ(tip.ThumbnailSize().cy, 150);

    tip.Show(WritePicture(L"heavy.png", 40, 40, 600 * 1024), POINT{100, 100});
    EXPECT_FALSE(tip.HasThumbnail()) << "a 600 KB picture shows only its text";
    EXPECT_EQ(tip.Text(), dir / L"heavy.png");
    tip.Show(dir / L"missing.png", POINT{100, 100});
    EXPECT_FALSE(tip.HasThumbnail());
    tip.Show(L"HKCU\\Software\\Example", POINT{100, 100});
    EXPECT_FALSE(tip.HasThumbnail());
    tip.Hide();
    EXPECT_FALSE(tip.IsShown());
}

}  // namespace
