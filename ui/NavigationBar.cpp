#include "ui/NavigationBar.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/Dpi.h"
#include "ui/Drawing.h"
#include "ui/HighContrast.h"
#include "ui/PaintBuffer.h"
#include "ui/Skin.h"
#include "ui/WindowClass.h"

namespace {

constexpr wchar_t kClassName[] = L"VelspritNavigation";

Gdiplus::RectF ToRectF(const RECT& r) {
    return Gdiplus::RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                          static_cast<float>(r.bottom - r.top));
}

}  // namespace

CNavigationBar::~CNavigationBar() {
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
}

bool CNavigationBar::Create(HWND parent, int id) {
    if (m_window) return false;
    if (!RegisterWindowClassOnce(kClassName, ObjectWindowProc<CNavigationBar>, 0)) return false;
    // First among the parent's children, so that it comes first in the tab order.
    HWND window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    if (!window) return false;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void CNavigationBar::OnWindowGone() {
    CAccessibleObject::Disconnect(m_accessible);
    m_window = nullptr;
}

void CNavigationBar::AddEntry(Entry entry) {
    m_entries.push_back(std::move(entry));
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

void CNavigationBar::SetLayout(const RECT& bar, const std::vector<RECT>& entries) {
    m_rects.clear();
    for (RECT r : entries) {
        OffsetRect(&r, -bar.left, -bar.top);
        m_rects.push_back(r);
    }
    if (m_window)
        SetWindowPos(m_window, nullptr, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

RECT CNavigationBar::EntryRect(int index) const {
    return index >= 0 && index < static_cast<int>(m_rects.size()) ? m_rects[static_cast<size_t>(index)] : RECT{};
}

int CNavigationBar::EntryAt(POINT client) const {
    for (int i = 0; i < Count(); ++i) {
        const RECT r = EntryRect(i);
        if (PtInRect(&r, client)) return i;
    }
    return -1;
}

void CNavigationBar::SetSelected(int index) {
    if (index == m_selected) return;
    m_selected = index;
    if (!m_window) return;
    InvalidateRect(m_window, nullptr, FALSE);
    if (index >= 0) CAccessibleObject::Notify(EVENT_OBJECT_SELECTION, m_window, index + 1);
}

void CNavigationBar::SetFocusIndex(int index) {
    if (index < 0 || index >= Count() || index == m_focus) return;
    m_focus = index;
    if (!m_window) return;
    InvalidateRect(m_window, nullptr, FALSE);
    if (GetFocus() == m_window) CAccessibleObject::Notify(EVENT_OBJECT_FOCUS, m_window, index + 1);
}

void CNavigationBar::SetChoosable(bool on) {
    if (on == m_choosable) return;
    m_choosable = on;
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
    if (m_window) CAccessibleObject::Notify(EVENT_OBJECT_STATECHANGE, m_window, CHILDID_SELF);
}

bool CNavigationBar::Choose(int index) {
    if (!m_choosable || index < 0 || index >= Count()) return false;
    SetFocusIndex(index);
    if (onChoose) onChoose(index);
    return true;
}

void CNavigationBar::OnKeyDown(UINT key) {
    switch (key) {
    case VK_UP:
    case VK_LEFT: SetFocusIndex(std::max(0, m_focus - 1)); break;
    case VK_DOWN:
    case VK_RIGHT: SetFocusIndex(std::min(Count() - 1, m_focus + 1)); break;
    case VK_HOME: SetFocusIndex(0); break;
    case VK_END: SetFocusIndex(Count() - 1); break;
    case VK_RETURN:
    case VK_SPACE: Choose(m_focus); break;
    default: break;
    }
}

void CNavigationBar::Paint(Gdiplus::Graphics& g, const RECT& client) {
    CSkin& skin = TheSkin();
    const UINT dpi = WindowDpi(m_window);
    const bool contrast = HighContrastOn();
    paint::FillRect(g, skin.GetColor(L"nav/bg"), ToRectF(client));
    for (int i = 0; i < Count() && i < static_cast<int>(m_rects.size()); ++i) {
        const Gdiplus::RectF r = ToRectF(m_rects[static_cast<size_t>(i)]);
        const bool selected = i == m_selected;
        paint::DrawGlassFace(g, r, skin.GetColor(selected ? L"nav/frame" : L"nav/button/inactive"), ScalePxF(8, dpi),
                             false);
        const Entry& entry = m_entries[static_cast<size_t>(i)];
        float textLeft = r.X + ScalePx(8, dpi);
        if (entry.picture) {
            const float limit = ScalePxF(32, dpi);
            const float w = std::min(limit, ScalePxF(static_cast<float>(entry.picture->GetWidth()), dpi));
            const float h = std::min(limit, ScalePxF(static_cast<float>(entry.picture->GetHeight()), dpi));
            paint::DrawPicture(g, entry.picture.get(), Gdiplus::RectF(textLeft, r.Y + (r.Height - h) / 2, w, h),
                               m_choosable ? 1.0f : 0.75f);
            textLeft += w + ScalePx(6, dpi);
        }
        // In high contrast the selected face is the highlight: its text
        // takes the highlight's text colour.
        const wchar_t* text = selected && contrast ? L"nav/frame/caption" : L"nav/button/text";
        paint::DrawText(g, entry.caption, skin.GetFont(L"client/large"), skin.GetColor(text),
                        Gdiplus::RectF(textLeft, r.Y, r.GetRight() - textLeft - ScalePx(4, dpi), r.Height));
        if (i == m_focus && GetFocus() == m_window) {
            const float inset = ScalePxF(4, dpi);
            paint::DrawFocusMark(g, Gdiplus::RectF(r.X + inset, r.Y + inset, r.Width - 2 * inset, r.Height - 2 * inset),
                                 skin.GetColor(text), std::max(1.0f, ScalePxF(1, dpi)));
        }
    }
}

LRESULT CNavigationBar::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintBuffered(m_window, message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr,
                      [this](Gdiplus::Graphics& g, const RECT& client) { Paint(g, client); });
        return 0;
    case WM_GETDLGCODE: {
        // The arrows, and Enter and Space for the entry (not the dialog's
        // default button).
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        LRESULT code = DLGC_WANTARROWS;
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(m_window, nullptr, FALSE);
        CAccessibleObject::Notify(EVENT_OBJECT_FOCUS, m_window, m_focus + 1);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        m_pressed = EntryAt(at);
        return 0;
    case WM_LBUTTONUP: {
        const int pressed = m_pressed;
        m_pressed = -1;
        if (pressed >= 0 && EntryAt(at) == pressed) Choose(pressed);
        return 0;
    }
    case WM_GETOBJECT:
        if (const LRESULT answer = CAccessibleObject::AnswerGetObject(m_accessible, m_access, wParam, lParam))
            return answer;
        [[fallthrough]];
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}
