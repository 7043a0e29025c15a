#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "base/UniqueResource.h"
#include "ui/DialogFrame.h"

// A frameless pop-up dialog that paints its own rounded frame, title band,
// logo and close box, and can be dragged by its title band. Derived dialogs
// supply the template, override DialogProc for their own messages and pass
// what they do not handle to CQVDialogBase::DialogProc.
class CQVDialogBase {
public:
    explicit CQVDialogBase(UINT templateId) : m_templateId(templateId) {}
    virtual ~CQVDialogBase();
    CQVDialogBase(const CQVDialogBase&) = delete;
    CQVDialogBase& operator=(const CQVDialogBase&) = delete;

    // Runs the dialog modally from the template in resources; returns the
    // result given to EndDialog, or -1 when it could not be created.
    INT_PTR DoModal(HWND parent, HINSTANCE resources);
    // Creates it modeless; null on failure.
    HWND Create(HWND parent, HINSTANCE resources);
    HWND Window() const { return m_window; }

    // Look, set before the dialog is created (sizes at 96 dpi).
    void SetFrameColor(Gdiplus::ARGB color) { m_frameColor = color; }
    void SetTitleColor(Gdiplus::ARGB color) { m_titleColor = color; }
    void SetTitleTextColor(Gdiplus::ARGB color) { m_titleTextColor = color; }
    void SetBackgroundColor(Gdiplus::ARGB color) { m_backgroundColor = color; }
    void SetClientColor(Gdiplus::ARGB color) { m_clientColor = color; }
    void SetBorderWidth(unsigned width) { m_metrics96.border = static_cast<int>(width); }
    void SetCornerRadius(unsigned radius) { m_metrics96.cornerRadius = static_cast<int>(radius); }
    void SetInnerMargin(int margin) { m_metrics96.innerMargin = margin; }
    void SetTitleFont(std::unique_ptr<Gdiplus::Font> font) { m_titleFont = std::move(font); }
    // A logo drawn scaled to height (-1: the caption text height).
    void SetLogo(std::unique_ptr<Gdiplus::Image> logo, int height = -1);
    void SetCaption(const std::wstring& caption) { m_caption = caption; }

    // State and geometry, for the derived dialogs and tests.
    const std::wstring& Caption() const { return m_caption; }
    int CloseState() const { return m_closeState; }
    bool IsDragging() const { return m_dragging; }
    int TitleBandHeight() const;
    RECT ClientArea() const;
    RECT CloseBox() const;
    HBRUSH ClientBrush() const { return static_cast<HBRUSH>(m_clientBrush.get()); }
    const DialogFrameMetrics& Metrics() const { return m_metrics; }

protected:
    virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called at the end of the base's WM_INITDIALOG handling; the result is
    // that of WM_INITDIALOG.
    virtual BOOL OnInitDialog() { return TRUE; }

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL HandleInitDialog();
    void ApplyRegion();
    void CenterOverParent();
    void Paint(HDC printDc);
    void DrawFrame(Gdiplus::Graphics& g, SIZE size);
    void DrawCloseBox(Gdiplus::Graphics& g);
    Gdiplus::ARGB FrameColor() const;
    bool HasCloseBox() const;
    void OnButtonDown(POINT client);
    void OnMouseMove(POINT client);
    void OnButtonUp(POINT client);
    void SetCloseState(int state);
    SIZE WindowSize() const;

    UINT m_templateId;
    HWND m_window = nullptr;
    DialogFrameMetrics m_metrics96;  // as set, at 96 dpi
    DialogFrameMetrics m_metrics;    // at the window's DPI
    Gdiplus::ARGB m_frameColor = 0xFFBE3700;
    Gdiplus::ARGB m_titleColor = 0xFF2F2F2F;
    Gdiplus::ARGB m_titleTextColor = 0xFFFFFFFF;
    Gdiplus::ARGB m_backgroundColor = 0xFFF5F5F5;
    Gdiplus::ARGB m_clientColor = 0xFFD2D2D2;
    UniqueGdiObject m_clientBrush;
    std::unique_ptr<Gdiplus::Image> m_logo;
    int m_logoHeight = -1;
    std::unique_ptr<Gdiplus::Font> m_titleFont;
    std::wstring m_caption;
    bool m_dragging = false;
    POINT m_dragOrigin{};
    int m_closeState = kCloseNormal;
};
