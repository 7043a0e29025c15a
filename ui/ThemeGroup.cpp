#include "ui/ThemeGroup.h"

#include <algorithm>

#include "ui/Dpi.h"
#include "ui/Drawing.h"
#include "ui/PaintBuffer.h"
#include "ui/Skin.h"
#include "ui/WindowClass.h"

using namespace Gdiplus;

namespace {
constexpr wchar_t kClassName[] = L"VelspritThemeGroup";
}

int ThemeGroupHeaderHeight(int captionHeight, int minimum) { return std::max(captionHeight, minimum); }

CThemeGroup::~CThemeGroup() {
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
}

bool CThemeGroup::Replace(HWND dialog, int groupId, int newId) {
    HWND group = GetDlgItem(dialog, groupId);
    if (!group || m_window) return false;
    if (!RegisterWindowClassOnce(kClassName, ObjectWindowProc<CThemeGroup>, 0)) return false;
    wchar_t text[261] = {};
    GetWindowTextW(group, text, 261);
    m_caption = text;
    RECT r{};
    GetWindowRect(group, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    m_measuringFont = paint::SystemFont(-1, true);
    ShowWindow(group, SW_HIDE);
    HWND window = CreateWindowExW(0, kClassName, m_caption.c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, dialog,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(newId)), GetModuleHandleW(nullptr), this);
    if (!window) return false;
    // Take the group box's place in the z-order, below the controls it frames.
    SetWindowPos(window, group, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void CThemeGroup::OnWindowGone() {
    CAccessibleObject::Disconnect(m_accessible);
    m_access.Attach(nullptr);
    m_window = nullptr;
}

int CThemeGroup::HeaderHeight() const {
    const int caption = static_cast<int>(paint::MeasureText(m_caption, m_measuringFont.get()).Height + 0.5f);
    return ThemeGroupHeaderHeight(caption, ScalePx(17, WindowDpi(m_window)));
}

LRESULT CThemeGroup::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintBuffered(m_window, message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr,
                      [this](Graphics& g, const RECT& client) { Paint(g, client); });
        return 0;
    case WM_SETTEXT:
        m_caption = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        InvalidateRect(m_window, nullptr, FALSE);
        break;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_GETOBJECT:
        if (const LRESULT answer = CAccessibleObject::AnswerGetObject(m_accessible, m_access, wParam, lParam))
            return answer;
        break;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void CThemeGroup::Paint(Graphics& g, const RECT& client) {
    CSkin& skin = TheSkin();
    g.Clear(Color(skin.GetColor(L"client/bg")));
    const float header = static_cast<float>(HeaderHeight());
    const float line = ScalePxF(2, WindowDpi(m_window));
    paint::FillRect(g, skin.GetColor(L"group/frame"), RectF(0, header, static_cast<REAL>(client.right), line));
    const float left = ScalePxF(5, WindowDpi(m_window));
    paint::DrawText(g, m_caption, skin.GetFont(L"group"), skin.GetColor(L"group/text"),
                    RectF(left, 0, std::max(0.0f, client.right - left), header));
}
