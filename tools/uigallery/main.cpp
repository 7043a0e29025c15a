// uigallery: shows every painted widget of the cleaner in its states, and a
// results tree filled with a scan result, for looking at and screenshots.
//
//   uigallery.exe [--cursor none|button|close|tree|picture] [--focus button|tree]
//                 [--high-contrast] [--exit-after MS]
//
// --cursor puts the mouse pointer over a glass button, the close box, a tree
// row or the item of a picture (whose thumbnail tooltip then opens).
// --focus gives the keyboard focus to a glass button (the default) or the
// tree (its current row then shows the focus mark). --high-contrast paints
// in the system's colours as the high-contrast mode does.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <string>

#include "GalleryDialog.h"
#include "GalleryIds.h"
#include "ui/Dpi.h"
#include "ui/HighContrast.h"
#include "ui/Skin.h"
#include "ui/SkinSession.h"

namespace {

class CPlainDialog : public CQVDialogBase {
public:
    CPlainDialog() : CQVDialogBase(IDD_GALLERY_PLAIN) {
        SetClientColor(TheSkin().GetColor(L"client/bg"));
        SetFrameColor(TheSkin().GetColor(L"nav/frame/alt"));
        SetCaption(L"No close box");
    }

protected:
    BOOL OnInitDialog() override {
        m_ok.Attach(GetDlgItem(Window(), IDOK), 8, nullptr, true);
        return TRUE;
    }
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) return TRUE;
        return CQVDialogBase::DialogProc(message, wParam, lParam);
    }

private:
    CGlassButton m_ok;
};

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void PlaceCursor(const std::wstring& where, CGalleryDialog& gallery) {
    HWND w = gallery.Window();
    POINT at{-1, -1};
    if (where == L"button") {
        RECT r{};
        GetWindowRect(GetDlgItem(w, IDC_BTN_NORMAL), &r);
        at = Center(r);
    } else if (where == L"close") {
        RECT box = gallery.CloseBox();
        at = Center(box);
        ClientToScreen(w, &at);
    } else if (where == L"tree" || where == L"picture") {
        CScanTree& tree = gallery.Tree();
        TreeNode* cache = tree.Model().FindById(3);
        TreeNode* node = where == L"picture" && cache ? cache->FirstChild() : tree.Model().FindById(2);
        if (!node) return;
        const RECT row = tree.RowRect(node);
        const ScanRowLayout layout = tree.RowLayout(*node);
        at = POINT{layout.text.left + 40, (row.top + row.bottom) / 2};
        ClientToScreen(tree.Window(), &at);
    }
    if (at.x >= 0) SetCursorPos(at.x, at.y);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    EnablePerMonitorDpiAwareness();
    CSkinSession session;
    if (!session.ok()) {
        MessageBoxW(nullptr, L"The skin (resources.dll, ui.xml) was not found beside the program.", L"uigallery",
                    MB_ICONERROR);
        return 1;
    }

    std::wstring cursor = L"none", focus = L"button";
    UINT exitAfter = 0;
    for (int i = 1; i < __argc; ++i) {
        if (std::wcscmp(__wargv[i], L"--high-contrast") == 0) ForceHighContrast(1);
        if (i + 1 >= __argc) break;
        if (std::wcscmp(__wargv[i], L"--cursor") == 0) cursor = __wargv[++i];
        else if (std::wcscmp(__wargv[i], L"--focus") == 0) focus = __wargv[++i];
        else if (std::wcscmp(__wargv[i], L"--exit-after") == 0) exitAfter = static_cast<UINT>(_wtoi(__wargv[++i]));
    }

    int result = 0;
    {
        CGalleryDialog gallery;
        CPlainDialog plain;
        if (!gallery.Create(nullptr, GetModuleHandleW(nullptr))) return 2;
        HWND plainWindow = plain.Create(nullptr, GetModuleHandleW(nullptr));
        RECT g{}, p{};
        GetWindowRect(gallery.Window(), &g);
        GetWindowRect(plainWindow, &p);
        // Gallery at the top left, the plain dialog below it.
        SetWindowPos(gallery.Window(), nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetWindowPos(plainWindow, nullptr, 8, 8 + (g.bottom - g.top) + 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        gallery.Tree().SetCurrent(gallery.Tree().Model().FindById(5), false, false);
        SetForegroundWindow(gallery.Window());
        SetFocus(focus == L"tree" ? gallery.Tree().Window() : GetDlgItem(gallery.Window(), IDC_BTN_DEFAULT));
        UpdateWindow(gallery.Window());
        PlaceCursor(cursor, gallery);
        if (exitAfter) SetTimer(nullptr, 0, exitAfter, nullptr);

        MSG msg;
        while (IsWindow(gallery.Window()) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER && !msg.hwnd) break;
            if (IsDialogMessageW(gallery.Window(), &msg) || IsDialogMessageW(plainWindow, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return result;
}
