#include "updater/GdiPlusLogo.h"

#include <algorithm>

#include "ui/Drawing.h"
#include "ui/PaintBuffer.h"

void CGdiPlusStatic::Attach(HWND control) {
    m_control = control;
    if (!control) return;
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    SetWindowLongPtrW(control, GWL_STYLE, (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_OWNERDRAW);
    InvalidateRect(control, nullptr, TRUE);
}

void CGdiPlusStatic::Draw(const DRAWITEMSTRUCT& item) {
    const RECT rect = item.rcItem;
    PaintAreaBuffered(item.hDC, rect, rect, false, [this](Gdiplus::Graphics& g, const RECT& client) {
        paint::FillRect(g, m_background,
                        Gdiplus::RectF(static_cast<float>(client.left), static_cast<float>(client.top),
                                       static_cast<float>(client.right - client.left),
                                       static_cast<float>(client.bottom - client.top)));
        DrawContent(g, client);
    });
}

SIZE FitPictureSize(SIZE picture, SIZE box) {
    if (picture.cx <= 0 || picture.cy <= 0 || box.cx <= 0 || box.cy <= 0) return SIZE{0, 0};
    if (picture.cx <= box.cx && picture.cy <= box.cy) return picture;
    const double scale = std::min(static_cast<double>(box.cx) / picture.cx, static_cast<double>(box.cy) / picture.cy);
    return SIZE{std::max(1L, static_cast<LONG>(picture.cx * scale)), std::max(1L, static_cast<LONG>(picture.cy * scale))};
}

CGdiPlusLogo::CGdiPlusLogo(const std::wstring& path, Gdiplus::ARGB background) : CGdiPlusStatic(background) {
    auto image = std::make_unique<Gdiplus::Image>(path.c_str());
    if (image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0) m_image = std::move(image);
}

void CGdiPlusLogo::DrawContent(Gdiplus::Graphics& g, const RECT& rect) {
    if (!m_image) return;
    const SIZE size = FitPictureSize(
        SIZE{static_cast<LONG>(m_image->GetWidth()), static_cast<LONG>(m_image->GetHeight())},
        SIZE{rect.right - rect.left, rect.bottom - rect.top});
    paint::DrawPicture(g, m_image.get(),
                       Gdiplus::RectF(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                      static_cast<float>(size.cx), static_cast<float>(size.cy)));
}
