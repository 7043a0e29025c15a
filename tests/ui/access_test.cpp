// The plain rules behind the painted controls' accessibility (captions,
// access keys, row states, high-contrast colours), and a window painted
// with high contrast on.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GalleryDialog.h"
#include "GalleryIds.h"
#include "WidgetTestSupport.h"
#include "ui/AccessibleSource.h"
#include "ui/ButtonAccess.h"
#include "ui/HighContrast.h"
#include "ui/NavigationAccess.h"
#include "ui/TreeAccess.h"

using widgettest::Rendered;

namespace {

TEST(AccessText, CaptionsLoseTheirMarksAndGiveTheirAccessKey) {
    const struct {
        const wchar_t* caption;
        const wchar_t* name;
        const wchar_t* shortcut;
    } cases[] = {
        {L"&Scan Now", L"Scan Now", L"Alt+S"},
        {L"Update se&ttings", L"Update settings", L"Alt+T"},
        {L"Fish && chips", L"Fish & chips", L""},
        {L"A && B &copy", L"A & B copy", L"Alt+C"},
        {L"Ends with &", L"Ends with ", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccessibleCaption(c.caption), c.name) << c.caption;
        EXPECT_EQ(AccessKeyShortcut(c.caption), c.shortcut) << c.caption;
    }
}

TEST(AccessStates, RowsButtonsAndEntries) {
    const long base = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    TreeRowFacts parent;
    parent.hasChildren = parent.expanded = parent.checked = parent.current = parent.treeFocused = true;
    TreeRowFacts belowUnticked;  // leaf, ticked, but a row above is not
    belowUnticked.checked = true;
    belowUnticked.live = false;
    TreeRowFacts hidden;
    hidden.shown = false;
    hidden.hasChildren = true;
    TreeRowFacts scrolledAway;
    scrolledAway.inView = false;
    scrolledAway.current = true;  // selected but the tree has no focus
    const struct {
        const char* what;
        TreeRowFacts facts;
        long state;
    } rows[] = {
        {"focused current parent", parent,
         base | STATE_SYSTEM_EXPANDED | STATE_SYSTEM_CHECKED | STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED},
        {"below an unticked row", belowUnticked, base | STATE_SYSTEM_CHECKED | STATE_SYSTEM_UNAVAILABLE},
        {"in a collapsed row", hidden, base | STATE_SYSTEM_COLLAPSED | STATE_SYSTEM_INVISIBLE},
        {"scrolled out of view", scrolledAway, base | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_SELECTED},
    };
    for (const auto& r : rows) EXPECT_EQ(TreeRowState(r.facts), r.state) << r.what;

    EXPECT_EQ(TreeRowName(L"Cookies", L"3 selected"), L"Cookies, 3 selected");
    EXPECT_EQ(TreeRowName(L"C:\\a.txt", L""), L"C:\\a.txt");

    ButtonLook disabled;
    disabled.enabled = false;
    disabled.hot = true;
    EXPECT_EQ(ButtonAccessibleState(disabled), STATE_SYSTEM_UNAVAILABLE) << "a disabled button is neither focusable nor hot";
    ButtonLook focusedDefault;
    focusedDefault.focused = focusedDefault.isDefault = true;
    EXPECT_EQ(ButtonAccessibleState(focusedDefault), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT);

    EXPECT_EQ(NavigationEntryState(false, true, false), base | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_SELECTED);
}

TEST(HighContrastColours, SkinKeysTakeReadablePairsOfSystemColours) {
    const struct {
        const wchar_t* key;
        int index;
    } cases[] = {
        {L"client/bg", COLOR_WINDOW},
        {L"/client/text/", COLOR_WINDOWTEXT},
        {L"button/bg/hilite_focus", COLOR_BTNFACE},
        {L"button/text", COLOR_BTNTEXT},
        {L"button/text/disabled", COLOR_GRAYTEXT},
        {L"nav/frame", COLOR_HIGHLIGHT},
        {L"nav/frame/caption", COLOR_HIGHLIGHTTEXT},
        {L"scantree/bg/hilite", COLOR_WINDOW},
        {L"scantree/frame/hilite", COLOR_HIGHLIGHT},
        {L"scantree/check/disable/mark", COLOR_GRAYTEXT},
        {L"scantree/text/show_hide", COLOR_HOTLIGHT},
        {L"someday/new/text", COLOR_WINDOWTEXT},
        {L"someday/new/bg", COLOR_WINDOW},
    };
    for (const auto& c : cases) EXPECT_EQ(HighContrastColorIndex(c.key), c.index) << c.key;
}

// A gallery painted with high contrast on, under a black-background
// scheme: the controls take the system's colours, not the skin's.
class HighContrastWindow : public widgettest::GalleryTest {
protected:
    static constexpr INT kIndexes[] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_HIGHLIGHT};
    void SetUp() override {
        for (INT i : kIndexes) saved.push_back(GetSysColor(i));
        const COLORREF scheme[] = {RGB(0, 0, 0), RGB(255, 255, 0), RGB(0, 0, 96), RGB(255, 255, 255), RGB(0, 160, 0)};
        ASSERT_TRUE(SetSysColors(5, kIndexes, scheme));
        ForceHighContrast(1);
        GalleryTest::SetUp();
    }
    void TearDown() override {
        GalleryTest::TearDown();
        ForceHighContrast(-1);
        if (saved.size() == 5) SetSysColors(5, kIndexes, saved.data());
    }
    std::vector<COLORREF> saved;
};

TEST_F(HighContrastWindow, ControlsPaintInTheSystemColours) {
    const auto rgb = [](int index) {
        const COLORREF c = GetSysColor(index);
        return static_cast<DWORD>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    HWND button = GetDlgItem(dialog->Window(), IDC_BTN_NORMAL);
    SetFocus(GetDlgItem(dialog->Window(), IDC_OPTION_ONE));
    Rendered face(button);
    EXPECT_COLOR_NEAR(face.At(8, face.height() * 3 / 4), rgb(COLOR_BTNFACE), 4) << "flat button face";
    int frame = 255;  // the top edge's closest pixel to the button text colour
    for (int y = 0; y < 3; ++y) frame = std::min(frame, widgettest::ColorDistance(face.At(face.width() / 2, y), rgb(COLOR_BTNTEXT)));
    EXPECT_LE(frame, 100) << "frame in the button text colour: " << std::hex << face.At(face.width() / 2, 0) << " "
                          << face.At(face.width() / 2, 1) << " " << face.At(face.width() / 2, 2);

    // A disabled button: the button face, framed and captioned in the grey
    // text colour, with nothing in the button text colour.
    Rendered off(GetDlgItem(dialog->Window(), IDC_BTN_DISABLED));
    EXPECT_COLOR_NEAR(off.At(8, off.height() * 3 / 4), rgb(COLOR_BTNFACE), 4) << "disabled face";
    int gray = 0, buttonText = 0;
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x) {
            gray += widgettest::ColorDistance(off.At(x, y), rgb(COLOR_GRAYTEXT)) <= 8;
            buttonText += widgettest::ColorDistance(off.At(x, y), rgb(COLOR_BTNTEXT)) <= 8;
        }
    EXPECT_GT(gray, off.width()) << "frame and caption in the grey text colour";
    EXPECT_EQ(buttonText, 0) << "nothing of an enabled button's frame or caption";

    ForceHighContrast(0);
    const DWORD skinRowText = widgettest::SkinRgb(L"scantree/text");
    ForceHighContrast(1);
    FillSampleScan(dialog->Tree(), 2, L"");
    Rendered tree(dialog->Tree().Window());
    EXPECT_COLOR_NEAR(tree.At(tree.width() - 3, tree.height() - 3), rgb(COLOR_WINDOW), 4) << "tree background";
    // Text is drawn in the window text colour: the tree has pixels of it and
    // none of the skin's row text.
    int windowText = 0, skinText = 0;
    for (int y = 0; y < tree.height(); ++y)
        for (int x = 0; x < tree.width(); ++x) {
            windowText += widgettest::ColorDistance(tree.At(x, y), rgb(COLOR_WINDOWTEXT)) <= 8;
            skinText += widgettest::ColorDistance(tree.At(x, y), skinRowText) <= 8;
        }
    EXPECT_GT(windowText, 50);
    EXPECT_LT(skinText, windowText / 10) << "only the pictures may come near the skin's text colour";
}

}  // namespace
