#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <map>
#include <memory>
#include <string>

#include "updater/GdiPlusLogo.h"
#include "updater/MarlodinWrapper.h"

// Where the update window's caption parts are, as plain geometry (pixels,
// client coordinates): tests call it without a window.
struct UpdateFrameLayout {
    int captionHeight = 0;  // 0: no caption bar
    int bandHeight = 0;     // caption height plus border
    RECT closeButton{};     // empty without the system menu or caption
    RECT minimizeButton{};
    RECT content{};         // the outlined content area
    RECT title{};           // the title's box
};
UpdateFrameLayout LayoutUpdateFrame(SIZE client, int titleFontHeight, bool hasTitle, bool hasSystemMenu,
                                    SIZE buttonImage, int border, int padding);

// The shared object of one updater run: the library binding and the look of
// the update window (frame, caption, caption buttons, dragging, owner-drawn
// pictures), created by the start-up and handed to the window.
class CMarlodinUpdateParam {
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

    CMarlodinUpdateParam();
    ~CMarlodinUpdateParam();
    CMarlodinUpdateParam(const CMarlodinUpdateParam&) = delete;
    CMarlodinUpdateParam& operator=(const CMarlodinUpdateParam&) = delete;

    CMarlodinWrapper& Library() { return m_library; }
    // Loads the library from the folder and creates its instance; false when
    // it is missing, lacks USCreate or USCreate fails.
    bool BindLibrary(const std::wstring& folder);

    HBRUSH BackgroundBrush() const { return static_cast<HBRUSH>(m_brush.get()); }

    // Owner-drawn statics: a picture control per id.
    void AddLogo(HWND dialog, int id, const std::wstring& path);
    // Draws the control of a WM_DRAWITEM when it has a drawer; false otherwise.
    bool DrawItem(const DRAWITEMSTRUCT& item);

    void SetTitle(const std::wstring& title) { m_title = title; }
    const std::wstring& Title() const { return m_title; }
    // Gives the window its rounded region.
    void ApplyRegion(HWND window) const;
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

    CMarlodinWrapper m_library;
    std::map<int, std::unique_ptr<CGdiPlusLogo>> m_logos;
    UniqueGdiObject m_brush;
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
