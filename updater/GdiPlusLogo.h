#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

// A static control drawn with GDI+: the base paints the background colour.
class CGdiPlusStatic {
public:
    explicit CGdiPlusStatic(Gdiplus::ARGB background) : m_background(background) {}
    virtual ~CGdiPlusStatic() = default;
    CGdiPlusStatic(const CGdiPlusStatic&) = delete;
    CGdiPlusStatic& operator=(const CGdiPlusStatic&) = delete;

    // Takes over an existing static control and makes it owner-drawn.
    void Attach(HWND control);
    HWND Control() const { return m_control; }
    // Draws the control for its WM_DRAWITEM.
    void Draw(const DRAWITEMSTRUCT& item);

protected:
    virtual void DrawContent(Gdiplus::Graphics& g, const RECT& rect) = 0;

private:
    HWND m_control = nullptr;
    Gdiplus::ARGB m_background;
};

// One picture at its natural size in the control's top-left corner; a
// picture taller or wider than the control is scaled down to fit, keeping
// its shape. A missing picture draws nothing.
class CGdiPlusLogo : public CGdiPlusStatic {
public:
    CGdiPlusLogo(const std::wstring& path, Gdiplus::ARGB background);
    bool HasImage() const { return static_cast<bool>(m_image); }

protected:
    void DrawContent(Gdiplus::Graphics& g, const RECT& rect) override;

private:
    std::unique_ptr<Gdiplus::Image> m_image;
};

// The size a picture is drawn at in a box: natural, or scaled down to fit.
SIZE FitPictureSize(SIZE picture, SIZE box);
