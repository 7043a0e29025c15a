#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

// Where a painted updater window's caption parts are, as plain geometry
// (pixels, client coordinates): tests call it without a window.
struct UpdateFrameLayout {
    int captionHeight = 0;  // 0: no caption bar
    int bandHeight = 0;     // caption height plus border
    RECT closeButton{};     // empty without the system menu or caption
    RECT minimizeButton{};  // empty without a minimise button
    RECT content{};         // the outlined content area
    RECT title{};           // the title's box
};
UpdateFrameLayout LayoutUpdateFrame(SIZE client, int titleFontHeight, bool hasTitle, bool hasSystemMenu,
                                    SIZE buttonImage, int border, int padding, bool hasMinimize = true);

// The drawn frame of the updater's borderless windows: rounded outline, dark
// caption band with a gradient picture, the title in white, picture buttons
// for closing (and minimising), dragging by the caption.
class CCaptionFrame {
public:
    enum ButtonState { kNormal = 0, kHover = 1, kPressed = 2 };
    // What a mouse message in the caption asks the window to do.
    enum class MouseAction { None, Close, Minimize };

    static constexpr int kCornerRadius = 15;
    static constexpr int kBorder = 5;
    static constexpr int kPadding = 2;
    static constexpr Gdiplus::ARGB kBackground = 0xFFF5F5F5;
    static constexpr Gdiplus::ARGB kFrame = 0xFF666666;
    static constexpr Gdiplus::ARGB kTitleColor = 0xFFFFFFFF;

    // Picture files: gradient, close (normal, hover, pressed) and minimise
    // (empty texts: no minimise button). heavyFrame is the width of the
    // frame drawn below the band.
    struct Pictures {
        std::wstring gradient;
        std::wstring close[3];
        std::wstring minimize[3];
    };
    CCaptionFrame(Pictures pictures, float heavyFrame) : m_pictures(std::move(pictures)), m_heavyFrame(heavyFrame) {}
    CCaptionFrame(const CCaptionFrame&) = delete;
    CCaptionFrame& operator=(const CCaptionFrame&) = delete;

    void SetTitle(const std::wstring& title) { m_title = title; }
    const std::wstring& Title() const { return m_title; }
    // Gives the window its rounded region.
    static void ApplyRegion(HWND window);
    // Paints the frame, caption and buttons (WM_PAINT and WM_PRINTCLIENT).
    void Paint(HWND window, HDC printDc);
    UpdateFrameLayout Layout(HWND window);

    // Mouse messages in screen coordinates.
    void OnMouseMove(HWND window, POINT screen);
    void OnButtonDown(HWND window, POINT screen);
    MouseAction OnButtonUp(HWND window, POINT screen);
    int CloseState() const { return m_closeState; }
    int MinimizeState() const { return m_minimizeState; }
    bool IsDragging() const { return m_dragging; }

private:
    void LoadLook(HWND window);
    void Draw(HWND window, Gdiplus::Graphics& g, const RECT& client);
    void SetState(HWND window, int& state, int value);

    Pictures m_pictures;
    float m_heavyFrame;
    std::wstring m_title;
    std::unique_ptr<Gdiplus::Font> m_titleFont;
    UINT m_fontDpi = 0;
    std::unique_ptr<Gdiplus::Image> m_gradient;
    std::unique_ptr<Gdiplus::Image> m_close[3];
    std::unique_ptr<Gdiplus::Image> m_minimize[3];
    bool m_lookLoaded = false;
    int m_closeState = kNormal;
    int m_minimizeState = kNormal;
    bool m_dragging = false;
    POINT m_lastCursor{};
};
