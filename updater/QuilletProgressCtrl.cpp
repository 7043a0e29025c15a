#include "updater/QuilletProgressCtrl.h"

#include <algorithm>

#include "ui/Drawing.h"
#include "ui/PaintBuffer.h"
#include "ui/WindowClass.h"

namespace {
const wchar_t kClassName[] = L"QuilletProgressCtrl";
const Gdiplus::ARGB kLight = 0xFF0AA0B6;
const Gdiplus::ARGB kDark = 0xFF01546D;
const Gdiplus::ARGB kHighlight = 0x96FFFFFF;
const Gdiplus::ARGB kOutline = 0xFF646464;
const float kDiameter = 10.0f;  // corner radius 5
const float kDefaultGlowWidth = 114.0f;
}  // namespace

float AdvanceGlow(float position, DWORD elapsedMs, bool marquee, float glowWidth, float barWidth, bool full) {
    if (glowWidth <= 0) glowWidth = kDefaultGlowWidth;
    if (marquee) {
        position += 0.5f * static_cast<float>(elapsedMs);
        return position > barWidth ? -glowWidth : position;
    }
    if (full) return position;
    position += 0.4f * static_cast<float>(elapsedMs);
    return position > barWidth ? -4.0f * glowWidth : position;
}

CQuilletProgressCtrl::~CQuilletProgressCtrl() {
    if (m_window) DestroyWindow(m_window);
}

bool CQuilletProgressCtrl::Create(HWND parent, int id, const RECT& rect, const std::wstring& glowPath) {
    RegisterWindowClassOnce(kClassName, &ObjectWindowProc<CQuilletProgressCtrl>, 0);
    auto image = std::make_unique<Gdiplus::Image>(glowPath.c_str());
    if (image->GetLastStatus() == Gdiplus::Ok) m_glowImage = std::move(image);
    m_glow = -(m_glowImage ? static_cast<float>(m_glowImage->GetWidth()) : kDefaultGlowWidth);
    CreateWindowExW(0, kClassName, L"", WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    GetModuleHandleW(nullptr), this);
    return m_window != nullptr;
}

void CQuilletProgressCtrl::SetPos(int position) {
    position = position < 0 ? 0 : position > m_range ? m_range : position;
    if (position == m_position) return;
    m_position = position;
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

void CQuilletProgressCtrl::SetMarquee(bool on) {
    if (on == m_marquee) return;
    m_marquee = on;
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

LRESULT CQuilletProgressCtrl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        m_lastTick = GetTickCount();
        SetTimer(m_window, kGlowTimer, kGlowTickMs, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kGlowTimer) OnTick();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintBuffered(m_window, message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr,
                      [this](Gdiplus::Graphics& g, const RECT& client) { Draw(g, client); });
        return 0;
    case WM_DESTROY:
        KillTimer(m_window, kGlowTimer);
        return 0;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void CQuilletProgressCtrl::OnTick() {
    const DWORD now = GetTickCount();
    const DWORD elapsed = now - m_lastTick;
    m_lastTick = now;
    RECT client{};
    GetClientRect(m_window, &client);
    const float width = static_cast<float>(client.right);
    const float filled = m_marquee ? width : width * static_cast<float>(m_position) / static_cast<float>(m_range);
    const float glowWidth = m_glowImage ? static_cast<float>(m_glowImage->GetWidth()) : kDefaultGlowWidth;
    const float moved = AdvanceGlow(m_glow, elapsed, m_marquee, glowWidth, filled, m_position >= m_range);
    if (moved != m_glow && IsWindowVisible(m_window)) {
        m_glow = moved;
        InvalidateRect(m_window, nullptr, FALSE);
    }
}

void CQuilletProgressCtrl::Draw(Gdiplus::Graphics& g, const RECT& client) {
    using Gdiplus::RectF;
    const float width = static_cast<float>(client.right - client.left);
    const float height = static_cast<float>(client.bottom - client.top);
    paint::FillRect(g, 0xFFFFFFFF, RectF(0, 0, width, height));
    const RectF frame(0, 0, width - 1, height - 1);
    const float glowWidth = m_glowImage ? static_cast<float>(m_glowImage->GetWidth()) : kDefaultGlowWidth;
    // Known progress fills the bar from the left; unknown progress is a
    // block of the bar's colours that travels with the glow.
    RectF bar(0, 0, frame.Width * static_cast<float>(m_position) / m_range, frame.Height);
    if (m_marquee) {
        const float left = std::max(0.0f, m_glow), right = std::min(frame.Width, m_glow + glowWidth);
        bar = RectF(left, 0, right - left, frame.Height);
    }
    if (bar.Width >= 1.0f) {
        Gdiplus::GraphicsPath outline;
        paint::AddRoundedPath(outline, frame, kDiameter);
        g.SetClip(&outline);
        paint::FillVerticalGradient(g, bar, kLight, kDark, kDiameter);
        paint::FillRoundRect(g, Gdiplus::SolidBrush(Gdiplus::Color(kHighlight)),
                             RectF(bar.X, bar.Y, bar.Width, bar.Height / 2), kDiameter,
                             paint::kTopLeft | paint::kTopRight);
        // The glow runs over the coloured part; a full bar rests without it.
        const bool full = !m_marquee && m_position >= m_range;
        if (m_glowImage && !full) {
            g.IntersectClip(bar);
            paint::DrawPicture(g, m_glowImage.get(), RectF(m_glow, 0, glowWidth, frame.Height));
        }
        g.ResetClip();
    }
    paint::FrameRoundRect(g, kOutline, 1.0f, frame, kDiameter);
}
