#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "ui/AccessibleObject.h"
#include "ui/ButtonAccess.h"


// The skin colour key of a glass button's face.
const wchar_t* GlassFaceColorKey(bool focusedOrDefault, bool hovered);
// The flat face of a disabled glass button: a quarter of the face colour
// over the background, so it reads plainly as unavailable beside the
// enabled faces.
Gdiplus::ARGB DisabledGlassFace(Gdiplus::ARGB face, Gdiplus::ARGB background);

// An owner-drawn push button with a glass face in the skin's colours, hover
// and focus looks, an optional picture and a large outlined caption. It
// subclasses an existing button; the parent forwards WM_DRAWITEM through
// ReflectDrawItem (CQVDialogBase does).
class CGlassButton {
public:
    CGlassButton() = default;
    ~CGlassButton();
    CGlassButton(const CGlassButton&) = delete;
    CGlassButton& operator=(const CGlassButton&) = delete;

    // picture: path relative to the program's folder, or null. A negative
    // radius is stored as 0 (radius at 96 dpi).
    bool Attach(HWND button, float cornerRadius, const wchar_t* picture = nullptr, bool defaultLook = false,
                bool large = false);
    void Detach();
    HWND Window() const { return m_button; }

    bool IsHovered() const { return m_hover; }
    bool HasPicture() const { return m_picture != nullptr; }
    void SetPicture(std::unique_ptr<Gdiplus::Image> picture);
    void SetDefaultLook(bool on);
    // The face colour key for the button's present state.
    const wchar_t* FaceColorKey() const;

    // Draws the button for an owner-draw request.
    void DrawItem(const DRAWITEMSTRUCT& item);
    // For a parent's WM_DRAWITEM: draws when the control is a glass button.
    static bool ReflectDrawItem(LPARAM drawItem);
    static CGlassButton* FromWindow(HWND button);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Draw(Gdiplus::Graphics& g, const RECT& rect, UINT state);
    void DrawLargeCaption(Gdiplus::Graphics& g, const std::wstring& text, const Gdiplus::RectF& rect, Gdiplus::ARGB face,
                          Gdiplus::ARGB textColor);

    HWND m_button = nullptr;
    std::unique_ptr<Gdiplus::Image> m_picture;
    float m_radius = 0;
    bool m_hover = false;
    bool m_defaultLook = false;
    bool m_large = false;
    CButtonAccess m_access;
    ComPtr<CAccessibleObject> m_accessible;
};
