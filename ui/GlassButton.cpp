#include "ui/GlassButton.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/AccessibleObject.h"
#include "ui/Dpi.h"
#include "ui/Drawing.h"
#include "ui/HighContrast.h"
#include "ui/KeyboardFocus.h"
#include "ui/PaintBuffer.h"
#include "ui/Skin.h"
#include "ui/UiMessages.h"

using namespace Gdiplus;

namespace {

constexpr UINT_PTR kSubclassId = 0x47425554;  // "GBUT"

}  // namespace

const wchar_t* GlassFaceColorKey(bool focusedOrDefault, bool hovered) {
    if (focusedOrDefault) return hovered ? L"button/bg/hilite_focus" : L"button/bg/focus";
    return hovered ? L"button/bg/hilite" : L"button/bg";
}

ARGB DisabledGlassFace(ARGB face, ARGB background) {
    const auto channel = [&](int shift) {
        const unsigned f = (face >> shift) & 0xFF, b = (background >> shift) & 0xFF;
        return static_cast<ARGB>((f + 3 * b + 2) / 4) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

CGlassButton::~CGlassButton() { Detach(); }

bool CGlassButton::Attach(HWND button, float cornerRadius, const wchar_t* picture, bool defaultLook, bool large) {
    Detach();
    if (!button || !IsWindow(button)) return false;
    m_radius = std::max(0.0f, cornerRadius);
    m_defaultLook = defaultLook;
    m_large = large;
    m_hover = false;
    m_picture = picture ? CSkin::LoadSkinImage(picture) : nullptr;
    if (!SetWindowSubclass(button, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
    m_button = button;
    m_access.Attach(button);
    m_access.SetDefaultLook(defaultLook);
    const LONG style = GetWindowLongW(button, GWL_STYLE);
    SetWindowLongW(button, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
    InvalidateRect(button, nullptr, FALSE);
    return true;
}

void CGlassButton::Detach() {
    if (m_button && IsWindow(m_button)) RemoveWindowSubclass(m_button, SubclassProc, kSubclassId);
    CAccessibleObject::Disconnect(m_accessible);
    m_access.Attach(nullptr);
    m_button = nullptr;
}

void CGlassButton::SetPicture(std::unique_ptr<Image> picture) {
    m_picture = std::move(picture);
    if (m_button) InvalidateRect(m_button, nullptr, FALSE);
}

void CGlassButton::SetDefaultLook(bool on) {
    m_defaultLook = on;
    m_access.SetDefaultLook(on);
    if (m_button) InvalidateRect(m_button, nullptr, FALSE);
}

const wchar_t* CGlassButton::FaceColorKey() const {
    return GlassFaceColorKey(m_defaultLook || (m_button && GetFocus() == m_button), m_hover);
}

CGlassButton* CGlassButton::FromWindow(HWND button) {
    DWORD_PTR data = 0;
    if (!button || !GetWindowSubclass(button, SubclassProc, kSubclassId, &data)) return nullptr;
    return reinterpret_cast<CGlassButton*>(data);
}

bool CGlassButton::ReflectDrawItem(LPARAM drawItem) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(drawItem);
    if (!item || item->CtlType != ODT_BUTTON) return false;
    CGlassButton* button = FromWindow(item->hwndItem);
    if (!button) return false;
    button->DrawItem(*item);
    return true;
}

LRESULT CALLBACK CGlassButton::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR data) {
    auto* self = reinterpret_cast<CGlassButton*>(data);
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        return DefSubclassProc(window, message, wParam, lParam);
    }
}

LRESULT CGlassButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = m_button;
    switch (message) {
    case WM_MOUSEMOVE:
        if (!m_hover) {
            m_hover = true;
            m_access.SetHot(true);
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            InvalidateRect(window, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        m_hover = false;
        m_access.SetHot(false);
        InvalidateRect(window, nullptr, FALSE);
        break;
    case WM_GETOBJECT:
        if (const LRESULT answer = CAccessibleObject::AnswerGetObject(m_accessible, m_access, wParam, lParam))
            return answer;
        break;
    case WM_ERASEBKGND:
        return 1;
    case BM_SETSTYLE:
        // The dialog manager marks the default button through its style;
        // keep the button owner-drawn.
        wParam = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW;
        break;
    case WM_GETDLGCODE: {
        const LRESULT code = DefSubclassProc(window, message, wParam, lParam);
        // A push button: DLGC_BUTTON lets the dialog manager click it for
        // its access key.
        return code | DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, FALSE);
        break;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        if (!wParam) OnControlHiddenOrDisabled(window);
        break;
    case WM_SHOWWINDOW:
        if (!wParam) OnControlHiddenOrDisabled(window);
        break;
    case WM_WINDOWPOSCHANGED:
        if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) OnControlHiddenOrDisabled(window);
        break;
    case WM_CONTROL_PASS_FOCUS:
        PassFocusOn(window);
        return 0;
    case WM_NCDESTROY: {
        RemoveWindowSubclass(window, SubclassProc, kSubclassId);
        CAccessibleObject::Disconnect(m_accessible);
        m_access.Attach(nullptr);
        m_button = nullptr;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void CGlassButton::DrawItem(const DRAWITEMSTRUCT& item) {
    const RECT rect = item.rcItem;
    PaintAreaBuffered(item.hDC, rect, rect, false,
                      [&](Graphics& g, const RECT&) { Draw(g, rect, item.itemState); });
}

void CGlassButton::Draw(Graphics& g, const RECT& r, UINT state) {
    CSkin& skin = TheSkin();
    const UINT dpi = WindowDpi(m_button);
    const RectF rect(static_cast<REAL>(r.left), static_cast<REAL>(r.top), static_cast<REAL>(r.right - r.left),
                     static_cast<REAL>(r.bottom - r.top));
    paint::FillRect(g, skin.GetColor(L"client/bg"), rect);
    const bool disabled = (state & ODS_DISABLED) != 0;
    const bool focused = !disabled && ((state & ODS_FOCUS) != 0 || GetFocus() == m_button);
    const bool pressed = !disabled && (state & ODS_SELECTED) != 0;
    ARGB face = skin.GetColor(GlassFaceColorKey(focused || (m_defaultLook && !disabled), m_hover && !disabled));
    if (disabled) {
        // Flat, pale and framed in the disabled text colour: no glass, no
        // hover, no default look. In high contrast the face stays the
        // button face and the frame and caption take the grey text colour.
        if (!HighContrastOn()) face = DisabledGlassFace(skin.GetColor(L"button/bg"), skin.GetColor(L"client/bg"));
        const float diameter = ScalePxF(m_radius, dpi) * 2;
        const float pen = std::max(1.0f, ScalePxF(1, dpi));
        SolidBrush flat{Color(face)};
        paint::FillRoundRect(g, flat, rect, diameter);
        paint::FrameRoundRect(g, skin.GetColor(L"button/text/disabled"), pen,
                              RectF(rect.X + pen / 2, rect.Y + pen / 2, rect.Width - pen, rect.Height - pen), diameter);
    } else {
        paint::DrawGlassFace(g, rect, face, ScalePxF(m_radius, dpi) * 2, pressed);
    }

    RectF text = rect;
    const float down = pressed ? 2.0f : 1.0f;
    text.Y += down;
    text.Height -= down;
    if (m_picture) {
        const float width = ScalePxF(static_cast<float>(m_picture->GetWidth()), dpi);
        const float height = ScalePxF(static_cast<float>(m_picture->GetHeight()), dpi);
        const float left = rect.X + ScalePxF(14, dpi);
        paint::DrawPicture(g, m_picture.get(), RectF(left, rect.Y + (rect.Height - height) / 2, width, height),
                           disabled ? 0.4f : (m_hover ? 0.75f : 1.0f));
        const float shift = width + ScalePxF(21, dpi);
        text.X += shift;
        text.Width -= shift;
    }
    wchar_t caption[261] = {};
    GetWindowTextW(m_button, caption, 261);
    if (focused) {
        // The keyboard's mark, inside the face's rounded edge.
        const float inset = std::max(3.0f, ScalePxF(m_radius, dpi) * 0.3f + ScalePxF(2, dpi));
        const RectF mark(rect.X + inset, rect.Y + inset, rect.Width - 2 * inset, rect.Height - 2 * inset);
        paint::DrawFocusMark(g, mark, skin.GetColor(L"button/text"), std::max(1.0f, ScalePxF(1, dpi)));
    }
    const ARGB textColor = skin.GetColor(disabled ? L"button/text/disabled" : L"button/text");
    if (m_large) {
        DrawLargeCaption(g, caption, text, face, textColor);
        return;
    }
    paint::DrawText(g, caption, skin.GetFont(L"client/small"), textColor, text,
                    m_picture ? StringAlignmentNear : StringAlignmentCenter, StringAlignmentCenter, true);
}

void CGlassButton::DrawLargeCaption(Graphics& g, const std::wstring& text, const RectF& rect, ARGB face,
                                    ARGB textColor) {
    if (text.empty()) return;
    FontFamily family(L"Tahoma");
    if (family.GetLastStatus() != Ok) return;
    const UINT dpi = WindowDpi(m_button);
    StringFormat format;
    format.SetAlignment(m_picture ? StringAlignmentNear : StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    format.SetHotkeyPrefix(HotkeyPrefixShow);
    format.SetFormatFlags(StringFormatFlagsNoWrap);
    GraphicsPath path;
    path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, FontStyleRegular, ScalePxF(26, dpi), rect,
                   &format);
    Pen outline(Color(paint::WithAlpha(face, 0xAA)), ScalePxF(5, dpi));
    outline.SetLineJoin(LineJoinRound);
    g.DrawPath(&outline, &path);
    SolidBrush fill{Color(textColor)};
    g.FillPath(&fill, &path);
}
