#include "ui/QVDialogBase.h"

#include <windowsx.h>

#include "ui/Dpi.h"
#include "ui/Drawing.h"
#include "ui/HighContrast.h"
#include "ui/GlassButton.h"
#include "ui/PaintBuffer.h"
#include "ui/Skin.h"

using namespace Gdiplus;

namespace {

RectF ToRectF(const RECT& r) {
    return RectF(static_cast<REAL>(r.left), static_cast<REAL>(r.top), static_cast<REAL>(r.right - r.left),
                 static_cast<REAL>(r.bottom - r.top));
}

DialogFrameMetrics Scaled(const DialogFrameMetrics& m, UINT dpi) {
    DialogFrameMetrics s;
    s.border = ScalePx(m.border, dpi);
    s.cornerRadius = ScalePx(m.cornerRadius, dpi);
    s.innerMargin = ScalePx(m.innerMargin, dpi);
    s.closeBox = ScalePx(m.closeBox, dpi);
    return s;
}

}  // namespace

CQVDialogBase::~CQVDialogBase() {
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
}

INT_PTR CQVDialogBase::DoModal(HWND parent, HINSTANCE resources) {
    return DialogBoxParamW(resources, MAKEINTRESOURCEW(m_templateId), parent, StaticDialogProc,
                           reinterpret_cast<LPARAM>(this));
}

HWND CQVDialogBase::Create(HWND parent, HINSTANCE resources) {
    return CreateDialogParamW(resources, MAKEINTRESOURCEW(m_templateId), parent, StaticDialogProc,
                              reinterpret_cast<LPARAM>(this));
}

void CQVDialogBase::SetLogo(std::unique_ptr<Image> logo, int height) {
    m_logo = std::move(logo);
    m_logoHeight = height;
}

INT_PTR CALLBACK CQVDialogBase::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CQVDialogBase*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CQVDialogBase*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_window = window;
    }
    if (!self) return FALSE;
    INT_PTR result = FALSE;
    try {
        result = self->DialogProc(message, wParam, lParam);
    } catch (...) {
        result = FALSE;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        self->m_window = nullptr;
    }
    return result;
}

INT_PTR CQVDialogBase::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_INITDIALOG:
        return HandleInitDialog();
    case WM_SIZE:
        ApplyRegion();
        InvalidateRect(m_window, nullptr, FALSE);
        return FALSE;
    case WM_DPICHANGED: {
        m_metrics = Scaled(m_metrics96, HIWORD(wParam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_SETTEXT:
        m_caption = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        InvalidateRect(m_window, nullptr, FALSE);
        return FALSE;  // the system stores the text too
    case WM_ERASEBKGND:
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_PAINT:
        Paint(nullptr);
        return TRUE;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(ClientBrush());
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The skin's text colour (in high contrast the system's window
        // text), so that labels stay readable on the client colour.
        SetTextColor(reinterpret_cast<HDC>(wParam), CSkin::ToColorRef(TheSkin().GetColor(L"client/text")));
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(ClientBrush());
    case WM_DRAWITEM:
        return CGlassButton::ReflectDrawItem(lParam) ? TRUE : FALSE;
    case WM_LBUTTONDOWN:
        OnButtonDown(at);
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(at);
        return TRUE;
    case WM_LBUTTONUP:
        OnButtonUp(at);
        return TRUE;
    case WM_MOUSELEAVE:
        if (m_closeState == kCloseHover) SetCloseState(kCloseNormal);
        return TRUE;
    case WM_CAPTURECHANGED:
        m_dragging = false;
        if (m_closeState == kClosePressed) SetCloseState(kCloseNormal);
        return TRUE;
    case WM_CLOSE:
        EndDialog(m_window, IDCANCEL);
        return TRUE;
    case WM_DESTROY:
        m_logo.reset();
        m_titleFont.reset();
        m_clientBrush.reset();
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CQVDialogBase::HandleInitDialog() {
    const UINT dpi = WindowDpi(m_window);
    m_metrics = Scaled(m_metrics96, dpi);
    if (!m_titleFont) m_titleFont = paint::SystemFont(12, false);
    if (m_caption.empty()) {
        wchar_t text[261] = {};
        GetWindowTextW(m_window, text, 261);
        m_caption = text[0] ? text : L" ";
    } else {
        SetWindowTextW(m_window, m_caption.c_str());
    }
    if (!m_logo) {
        m_logo = CSkin::LoadSkinImage(L"images/Logo.png");
        m_logoHeight = -1;
    }
    if (m_logo && m_logoHeight < 0)
        m_logoHeight = static_cast<int>(paint::MeasureText(m_caption, m_titleFont.get()).Height + 0.5f);
    CenterOverParent();
    m_clientBrush.reset(CreateSolidBrush(CSkin::ToColorRef(m_clientColor)));
    ApplyRegion();
    return OnInitDialog();
}

SIZE CQVDialogBase::WindowSize() const {
    RECT r{};
    GetWindowRect(m_window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void CQVDialogBase::ApplyRegion() {
    if (!m_window) return;
    const SIZE size = WindowSize();
    const int corner = RegionCornerSize(m_metrics);
    SetWindowRgn(m_window, CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, corner, corner), TRUE);
}

void CQVDialogBase::CenterOverParent() {
    HWND parent = GetParent(m_window);
    RECT over{};
    if (!parent || !IsWindow(parent) || IsIconic(parent) || !IsWindowVisible(parent))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
    else
        GetWindowRect(parent, &over);
    const POINT at = CenteredPosition(over, WindowSize());
    SetWindowPos(m_window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CQVDialogBase::TitleBandHeight() const {
    const int captionHeight =
        m_caption.empty() ? 0 : static_cast<int>(paint::MeasureText(m_caption, m_titleFont.get()).Height + 0.5f);
    return ::TitleBandHeight(m_logo ? m_logoHeight : -1, captionHeight);
}

RECT CQVDialogBase::ClientArea() const { return DialogClientArea(WindowSize(), TitleBandHeight(), m_metrics); }

RECT CQVDialogBase::CloseBox() const {
    return HasCloseBox() ? CloseBoxRect(WindowSize(), TitleBandHeight(), m_metrics) : RECT{};
}

bool CQVDialogBase::HasCloseBox() const {
    return m_window && (GetWindowLongW(m_window, GWL_STYLE) & WS_SYSMENU) != 0;
}

void CQVDialogBase::Paint(HDC printDc) {
    // The frame covers the whole window; a frameless dialog's client area
    // is its window rectangle.
    PaintBuffered(m_window, printDc, [this](Graphics& g, const RECT& client) {
        DrawFrame(g, SIZE{client.right, client.bottom});
    });
}

// In high contrast the frame takes the window frame colour of the system.
ARGB CQVDialogBase::FrameColor() const {
    return HighContrastOn() ? paint::FromColorRef(GetSysColor(COLOR_WINDOWFRAME)) : m_frameColor;
}

void CQVDialogBase::DrawFrame(Graphics& g, SIZE size) {
    const ARGB frameColor = FrameColor();
    const bool contrast = HighContrastOn();
    const ARGB titleColor = contrast ? paint::FromColorRef(GetSysColor(COLOR_ACTIVECAPTION)) : m_titleColor;
    const ARGB titleText = contrast ? paint::FromColorRef(GetSysColor(COLOR_CAPTIONTEXT)) : m_titleTextColor;
    const ARGB backgroundColor = contrast ? paint::FromColorRef(GetSysColor(COLOR_WINDOW)) : m_backgroundColor;
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    // Outside the rounded outline the window region cuts hard pixel edges:
    // the frame colour there keeps light specks out of the corners.
    g.Clear(Color(frameColor));
    const float border = static_cast<float>(m_metrics.border);
    const float diameter = static_cast<float>(m_metrics.cornerRadius) * 2;
    SolidBrush background{Color(backgroundColor)};
    paint::FillRoundRect(g, background, RectF(border, border, size.cx - 2 * border, size.cy - 2 * border),
                         diameter - border);
    const RectF outline(border / 2, border / 2, size.cx - border, size.cy - border);
    paint::FrameRoundRect(g, frameColor, border, outline, diameter);

    const int bandHeight = TitleBandHeight();
    const RECT band = TitleBandRect(size, bandHeight, m_metrics);
    paint::FillRect(g, frameColor, ToRectF(band));
    const RECT close = CloseBox();
    RECT title = band;
    if (HasCloseBox() && close.right > close.left) title.right = close.left - (close.top - band.top);
    paint::FillRect(g, titleColor, ToRectF(title));

    float textLeft = static_cast<float>(band.left);
    if (m_logo && m_logoHeight > 0) {
        const float height = static_cast<float>(m_logoHeight);
        const float width = height * m_logo->GetWidth() / std::max(1u, m_logo->GetHeight());
        const float top = band.top + (bandHeight - height) / 2;
        paint::DrawPicture(g, m_logo.get(), RectF(static_cast<float>(band.left) + 2, top, width, height));
        textLeft += width + 2;
    }
    textLeft += ScalePxF(15, WindowDpi(m_window));
    const RectF captionRect(textLeft, static_cast<REAL>(band.top), std::max(0.0f, title.right - textLeft),
                            static_cast<REAL>(bandHeight));
    paint::DrawText(g, m_caption, m_titleFont.get(), titleText, captionRect);

    DrawCloseBox(g);
    const RECT clientArea = ClientArea();
    SolidBrush clientBrush{Color(m_clientColor)};
    const RectF clientRect = ToRectF(clientArea);
    const float clientDiameter = static_cast<float>(ScalePx(6, WindowDpi(m_window)));
    paint::FillRoundRect(g, clientBrush, clientRect, clientDiameter);
    paint::FrameRoundRect(g, contrast ? paint::FromColorRef(GetSysColor(COLOR_WINDOWTEXT)) : 0xFF000000, 1.0f, clientRect,
                          clientDiameter);
}

void CQVDialogBase::DrawCloseBox(Graphics& g) {
    if (!HasCloseBox()) return;
    const RECT box = CloseBox();
    if (box.right <= box.left) return;
    ARGB face = FrameColor();
    if (m_closeState == kCloseHover) face = paint::AdjustColor(face, 30);
    if (m_closeState == kClosePressed) face = paint::AdjustColor(face, -30);
    SolidBrush brush{Color(face)};
    const UINT dpi = WindowDpi(m_window);
    paint::FillRoundRect(g, brush, ToRectF(box), ScalePxF(4, dpi));
    const float inset = ScalePxF(3, dpi);
    Pen pen(Color(0xFFFFFFFF), ScalePxF(2, dpi));
    const RectF r = ToRectF(box);
    g.DrawLine(&pen, r.X + inset, r.Y + inset, r.GetRight() - inset, r.GetBottom() - inset);
    g.DrawLine(&pen, r.GetRight() - inset, r.Y + inset, r.X + inset, r.GetBottom() - inset);
}

void CQVDialogBase::SetCloseState(int state) {
    if (state == m_closeState) return;
    m_closeState = state;
    const RECT box = CloseBox();
    InvalidateRect(m_window, &box, FALSE);
}

void CQVDialogBase::OnButtonDown(POINT client) {
    const RECT box = CloseBox();
    if (HasCloseBox() && PtInRect(&box, client)) {
        SetCloseState(kClosePressed);
        SetCapture(m_window);
        return;
    }
    const RECT band = TitleBandRect(WindowSize(), TitleBandHeight(), m_metrics);
    if (client.y >= 0 && client.y < band.bottom) {
        SetCapture(m_window);
        m_dragging = true;
        GetCursorPos(&m_dragOrigin);
    }
}

void CQVDialogBase::OnMouseMove(POINT client) {
    if (m_dragging) {
        POINT now{};
        GetCursorPos(&now);
        RECT r{};
        GetWindowRect(m_window, &r);
        const int dx = now.x - m_dragOrigin.x, dy = now.y - m_dragOrigin.y;
        m_dragOrigin = now;
        if (dx == 0 && dy == 0) return;
        SetWindowPos(m_window, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (HWND parent = GetParent(m_window))
            RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return;
    }
    if (!HasCloseBox() || m_closeState == kClosePressed) return;
    const RECT box = CloseBox();
    SetCloseState(PtInRect(&box, client) ? kCloseHover : kCloseNormal);
    if (m_closeState == kCloseHover) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_window, 0};
        TrackMouseEvent(&track);
    }
}

void CQVDialogBase::OnButtonUp(POINT client) {
    if (m_dragging) {
        m_dragging = false;
        ReleaseCapture();
        return;
    }
    if (m_closeState != kClosePressed) return;
    const RECT box = CloseBox();
    const bool inside = PtInRect(&box, client) != FALSE;
    // The box shows its hover look afterwards wherever the button went up;
    // the next move puts it right. Set before releasing the capture, since
    // WM_CAPTURECHANGED resets only a pressed box.
    SetCloseState(kCloseHover);
    ReleaseCapture();
    if (inside) PostMessageW(m_window, WM_CLOSE, 0, 0);
}
