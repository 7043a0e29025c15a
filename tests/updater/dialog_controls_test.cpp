// tavrel's dialog bases and controls in real windows: the caption's close
// box, dragging, centring, the promotion view without an HTML engine and
// the proxy port field.
#include <gtest/gtest.h>

#include <string>

#include "base/GdiplusSession.h"
#include "support/TempDir.h"
#include "updater/HtmlCtrl.h"
#include "updater/ProxyPortEdit.h"
#include "updater/QVDialogBase.h"

using testsupport::TempDir;

namespace {

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

LPARAM ClientPoint(const RECT& rect) {
    return MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class OptionsLike : public tavrel::CQVDialogBase {
public:
    OptionsLike() : CQVDialogBase(9906, L".") {}
    int closes = 0;

protected:
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CLOSE) {
            ++closes;
            return TRUE;
        }
        return CQVDialogBase::DialogProc(message, wParam, lParam);
    }
};

class DialogControls : public testing::Test {
protected:
    GdiplusSession m_gdiplus;
};

TEST_F(DialogControls, CloseBoxNeedsPressAndReleaseOnIt) {
    OptionsLike dialog;
    dialog.SetTitle(L"Optionen");
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    HWND window = dialog.Window();
    const UpdateFrameLayout layout = dialog.Frame().Layout(window);
    ASSERT_FALSE(IsRectEmpty(&layout.closeButton));
    EXPECT_TRUE(IsRectEmpty(&layout.minimizeButton));

    // Pressed, moved off and released elsewhere: open, normal look.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(layout.closeButton));
    EXPECT_EQ(dialog.Frame().CloseState(), CCaptionFrame::kPressed);
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 60));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(60, 60));
    Pump();
    EXPECT_EQ(dialog.Frame().CloseState(), CCaptionFrame::kNormal);
    EXPECT_EQ(dialog.closes, 0);

    // Pressed and released on it: the dialog is asked to close.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(layout.closeButton));
    SendMessageW(window, WM_LBUTTONUP, 0, ClientPoint(layout.closeButton));
    Pump();
    EXPECT_EQ(dialog.closes, 1);
    EXPECT_EQ(dialog.Frame().CloseState(), CCaptionFrame::kHover);

    // Dragging by the caption moves the window by the cursor's movement.
    RECT before{};
    GetWindowRect(window, &before);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, layout.bandHeight / 2));
    EXPECT_TRUE(dialog.Frame().IsDragging());
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, layout.bandHeight / 2 + 20));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(70, layout.bandHeight / 2 + 20));
    RECT after{};
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
    DestroyWindow(window);
}

TEST_F(DialogControls, WithoutTitleThereIsNoCaption) {
    OptionsLike dialog;
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    HWND window = dialog.Window();
    const UpdateFrameLayout layout = dialog.Frame().Layout(window);
    EXPECT_EQ(layout.captionHeight, 0);
    EXPECT_TRUE(IsRectEmpty(&layout.closeButton));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2));
    EXPECT_FALSE(dialog.Frame().IsDragging());
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 2));

    // Without a visible parent it is centred on the screen.
    RECT rect{}, screen{};
    GetWindowRect(window, &rect);
    GetWindowRect(GetDesktopWindow(), &screen);
    EXPECT_NEAR((rect.left + rect.right) / 2, (screen.left + screen.right) / 2, 1);
    DestroyWindow(window);

    tavrel::CQVDialogBaseChild page(9907);
    OptionsLike parent;
    ASSERT_NE(parent.Create(nullptr), nullptr);
    ASSERT_NE(page.Create(parent.Window()), nullptr);
    EXPECT_EQ(GetParent(page.Window()), parent.Window());
    DestroyWindow(parent.Window());
}

LRESULT CALLBACK RecordingParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) SetPropW(window, L"command", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(LOWORD(wParam))));
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeParent() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = &RecordingParent;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"TavrelTestParent";
    RegisterClassW(&cls);
    return CreateWindowExW(0, L"TavrelTestParent", L"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Without an HTML engine the view draws the promotion's picture and a click
// does what its link would.
TEST_F(DialogControls, PromotionViewWithoutEngine) {
    if (CHtmlCtrl::EngineAvailable()) GTEST_SKIP() << "this system has an HTML engine";
    HWND parent = MakeParent();
    ASSERT_NE(parent, nullptr);
    CHtmlCtrl view({{L"BUTTON_CLICK", 1131}});
    ASSERT_TRUE(view.Create(parent, RECT{10, 10, 300, 200}, 1));
    EXPECT_FALSE(view.UsesEngine());
    wchar_t folder[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, folder, MAX_PATH);
    std::wstring picture = folder;
    picture = picture.substr(0, picture.rfind(L'\\')) + L"\\images\\progress_glow.png";
    view.SetHtml(BuildPromotionHtml(picture, L"App:button_click"));
    EXPECT_EQ(view.Content().picture, picture);
    SendMessageW(view.Window(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropW(parent, L"command")), 1131);
    RemovePropW(parent, L"command");
    DestroyWindow(parent);
}

TEST_F(DialogControls, ProxyPortRefusesLettersWithAMessage) {
    TempDir dir;
    const std::wstring log = dir / L"boxes.log";
    SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", log.c_str());
    HWND parent = MakeParent();
    HWND edit = CreateWindowExW(0, L"EDIT", L"80", WS_CHILD, 0, 0, 100, 20, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    CProxyPortEdit port;
    ASSERT_TRUE(port.Attach(edit));
    SendMessageW(edit, EM_SETSEL, 2, 2);
    SendMessageW(edit, WM_CHAR, L'a', 0);
    SendMessageW(edit, WM_CHAR, L' ', 0);
    SendMessageW(edit, WM_CHAR, L'8', 0);
    wchar_t text[32] = {};
    GetWindowTextW(edit, text, 32);
    EXPECT_STREQ(text, L"80 8");
    std::string boxes;
    testsupport::ReadFileBytes(log, boxes);
    EXPECT_NE(boxes.find("|30|"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("|30|"), boxes.rfind("|30|")) << boxes;
    SetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", nullptr);
    port.Detach();
    DestroyWindow(parent);
}

}  // namespace
