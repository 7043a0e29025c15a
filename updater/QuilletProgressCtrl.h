#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

// Where the moving glow of a progress bar is after a tick: in the moving-glow
// mode (progress not known) it runs 0.5 px/ms over the whole bar and starts
// again one picture width left of it; otherwise 0.4 px/ms over the filled
// part, starting again four picture widths left, and stops once the bar is
// full.
float AdvanceGlow(float position, DWORD elapsedMs, bool marquee, float glowWidth, float barWidth, bool full);

// The updater's painted progress bar: a rounded bar in a two-colour gradient
// with a highlight and a glow picture that moves across it.
class CQuilletProgressCtrl {
public:
    static constexpr UINT_PTR kGlowTimer = 100;
    static constexpr UINT kGlowTickMs = 20;

    CQuilletProgressCtrl() = default;
    ~CQuilletProgressCtrl();
    CQuilletProgressCtrl(const CQuilletProgressCtrl&) = delete;
    CQuilletProgressCtrl& operator=(const CQuilletProgressCtrl&) = delete;

    // Creates the bar as a hidden child; glowPath names the glow picture.
    bool Create(HWND parent, int id, const RECT& rect, const std::wstring& glowPath);
    HWND Window() const { return m_window; }

    void SetPos(int position);
    int Pos() const { return m_position; }
    void SetMarquee(bool on);
    bool IsMarquee() const { return m_marquee; }
    float GlowPosition() const { return m_glow; }

    // Window plumbing (ui/WindowClass.h).
    void AttachWindow(HWND window) { m_window = window; }
    void OnWindowGone() { m_window = nullptr; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void OnTick();
    void Draw(Gdiplus::Graphics& g, const RECT& client);

    HWND m_window = nullptr;
    std::unique_ptr<Gdiplus::Image> m_glowImage;
    int m_position = 0;
    int m_range = 100;
    bool m_marquee = false;
    float m_glow = 0;
    DWORD m_lastTick = 0;
};
