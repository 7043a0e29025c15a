#include "updater/CaptionFrame.h"

#include "ui/Dpi.h"
#include "ui/Drawing.h"
#include "ui/PaintBuffer.h"

using Gdiplus::RectF;

namespace {

RectF ToRectF(const RECT& r) {
    return RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                 static_cast<float>(r.bottom - r.top));
}

std::unique_ptr<Gdiplus::Image> LoadImageFile(const std::wstring& path) {
    if (path.empty()) return nullptr;
    auto image = std::make_unique<Gdiplus::Image>(path.c_str());
    if (image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0) return nullptr;
    return image;
}

SIZE ImageSize(Gdiplus::Image* image, UINT dpi) {
    if (!image) return SIZE{ScalePx(22, dpi), ScalePx(22, dpi)};
    return SIZE{ScalePx(static_cast<int>(image->GetWidth()), dpi), ScalePx(static_cast<int>(image->GetHeight()), dpi)};
}

bool Contains(const RECT& rect, POINT point) { return PtInRect(&rect, point) != FALSE; }

}  // namespace

UpdateFrameLayout LayoutUpdateFrame(SIZE client, int titleFontHeight, bool hasTitle, bool hasSystemMenu,
                                    SIZE buttonImage, int border, int padding, bool hasMinimize) {
    UpdateFrameLayout layout;
    layout.captionHeight = hasTitle ? titleFontHeight + 4 : 0;
    layout.bandHeight = layout.captionHeight + border;
    if (hasTitle && hasSystemMenu) {
        const int inset = (layout.bandHeight - buttonImage.cy) / 2;
        const int top = 4;
        layout.closeButton = RECT{client.cx - inset - buttonImage.cx, top, client.cx - inset, top + buttonImage.cy};
        if (hasMinimize)
            layout.minimizeButton = RECT{layout.closeButton.left - buttonImage.cx, top, layout.closeButton.left,
                                         top + buttonImage.cy};
    }
    // The title is centred on the band; its box is never lower than the
    // font, or no line would fit.
    layout.title = RECT{20, 0, client.cx, layout.bandHeight};
    const int inset = border + padding;
    layout.content = RECT{inset, inset + layout.captionHeight + 1, client.cx - inset, client.cy - inset};
    return layout;
}

void CCaptionFrame::ApplyRegion(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const int corner = static_cast<int>(kCornerRadius * 0.5) + kBorder + 1;
    SetWindowRgn(window, CreateRoundRectRgn(0, 0, rect.right - rect.left + 1, rect.bottom - rect.top + 1, corner, corner),
                 TRUE);
}

void CCaptionFrame::LoadLook(HWND window) {
    const UINT dpi = WindowDpi(window);
    if (!m_titleFont || m_fontDpi != dpi) {
        // The system message font at 12 points, bold.
        m_titleFont = paint::SystemFont(12, true);
        m_fontDpi = dpi;
    }
    if (m_lookLoaded) return;
    m_lookLoaded = true;
    m_gradient = LoadImageFile(m_pictures.gradient);
    for (int i = 0; i < 3; ++i) {
        m_close[i] = LoadImageFile(m_pictures.close[i]);
        m_minimize[i] = LoadImageFile(m_pictures.minimize[i]);
    }
}

UpdateFrameLayout CCaptionFrame::Layout(HWND window) {
    LoadLook(window);
    RECT client{};
    GetClientRect(window, &client);
    const UINT dpi = WindowDpi(window);
    int fontHeight = 0;
    if (m_titleFont) {
        Gdiplus::Graphics screen(static_cast<HWND>(nullptr));
        fontHeight = static_cast<int>(m_titleFont->GetHeight(&screen) + 0.5f);
    }
    const bool systemMenu = (GetWindowLongPtrW(window, GWL_STYLE) & WS_SYSMENU) != 0;
    return LayoutUpdateFrame(SIZE{client.right, client.bottom}, fontHeight, !m_title.empty(), systemMenu,
                             ImageSize(m_close[0].get(), dpi), ScalePx(kBorder, dpi), ScalePx(kPadding, dpi),
                             !m_pictures.minimize[0].empty());
}

void CCaptionFrame::Paint(HWND window, HDC printDc) {
    PaintBuffered(window, printDc, [&](Gdiplus::Graphics& g, const RECT& client) { Draw(window, g, client); });
}

void CCaptionFrame::Draw(HWND window, Gdiplus::Graphics& g, const RECT& client) {
    const UpdateFrameLayout layout = Layout(window);
    const float width = static_cast<float>(client.right), height = static_cast<float>(client.bottom);
    const float band = static_cast<float>(layout.bandHeight);
    const float round = 32.0f;  // radius 16
    // Background, the heavy frame below the band and the thin outline.
    paint::FillRect(g, kBackground, RectF(0, 0, width, height));
    paint::FrameRoundRect(g, kFrame, m_heavyFrame, RectF(0, band, width - 1, height - band - 1), round,
                          paint::kBottomLeft | paint::kBottomRight);
    paint::FrameRoundRect(g, kFrame, 1.0f, RectF(0, 0, width - 1, height - 1), round);
    if (!m_title.empty()) {
        paint::FillRect(g, kFrame, RectF(0, 0, width, band));
        if (m_gradient) paint::DrawPicture(g, m_gradient.get(), RectF(-1, -1, width + 2, band + 2));
        const std::unique_ptr<Gdiplus::Image>* images[] = {m_close, m_minimize};
        const RECT* rects[] = {&layout.closeButton, &layout.minimizeButton};
        const int states[] = {m_closeState, m_minimizeState};
        for (int i = 0; i < 2; ++i) {
            if (IsRectEmpty(rects[i])) continue;
            Gdiplus::Image* image = images[i][states[i]] ? images[i][states[i]].get() : images[i][0].get();
            if (image) paint::DrawPicture(g, image, ToRectF(*rects[i]));
        }
        RECT title = layout.title;
        if (!IsRectEmpty(&layout.minimizeButton)) title.right = layout.minimizeButton.left - 4;
        paint::DrawText(g, m_title, m_titleFont.get(), kTitleColor, ToRectF(title));
    }
    paint::FrameRoundRect(g, 0xFF000000, 1.0f, ToRectF(layout.content), 30.0f);
}

void CCaptionFrame::SetState(HWND window, int& state, int value) {
    if (state == value) return;
    state = value;
    InvalidateRect(window, nullptr, FALSE);
}

void CCaptionFrame::OnMouseMove(HWND window, POINT screen) {
    if (m_dragging) {
        RECT rect{};
        GetWindowRect(window, &rect);
        SetWindowPos(window, nullptr, rect.left + screen.x - m_lastCursor.x, rect.top + screen.y - m_lastCursor.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_lastCursor = screen;
        return;
    }
    const UpdateFrameLayout layout = Layout(window);
    POINT client = screen;
    ScreenToClient(window, &client);
    const RECT* rects[] = {&layout.closeButton, &layout.minimizeButton};
    int* states[] = {&m_closeState, &m_minimizeState};
    for (int i = 0; i < 2; ++i) {
        const bool over = Contains(*rects[i], client);
        if (over && *states[i] == kNormal) SetState(window, *states[i], kHover);
        else if (!over && *states[i] == kHover) SetState(window, *states[i], kNormal);
    }
}

void CCaptionFrame::OnButtonDown(HWND window, POINT screen) {
    const UpdateFrameLayout layout = Layout(window);
    POINT client = screen;
    ScreenToClient(window, &client);
    if (Contains(layout.closeButton, client)) {
        SetState(window, m_closeState, kPressed);
        SetCapture(window);
    } else if (Contains(layout.minimizeButton, client)) {
        SetState(window, m_minimizeState, kPressed);
        SetCapture(window);
    } else if (layout.captionHeight > 0 && client.y < layout.bandHeight) {
        m_dragging = true;
        m_lastCursor = screen;
        SetCapture(window);
    }
}

CCaptionFrame::MouseAction CCaptionFrame::OnButtonUp(HWND window, POINT screen) {
    const UpdateFrameLayout layout = Layout(window);
    POINT client = screen;
    ScreenToClient(window, &client);
    MouseAction action = MouseAction::None;
    m_dragging = false;
    if (m_closeState == kPressed) {
        const bool over = Contains(layout.closeButton, client);
        SetState(window, m_closeState, over ? kHover : kNormal);
        if (over) action = MouseAction::Close;
    }
    if (m_minimizeState == kPressed) {
        SetState(window, m_minimizeState, kNormal);
        if (Contains(layout.minimizeButton, client)) action = MouseAction::Minimize;
    }
    if (GetCapture() == window) ReleaseCapture();
    return action;
}
