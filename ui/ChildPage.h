#pragma once
#include <windows.h>

#include "base/UniqueResource.h"
#include "ui/ResizeMap.h"

#include <gdiplus.h>

#include <memory>

class ICommonInterface;

// The picture a category row shows when the definitions give it none.
std::unique_ptr<Gdiplus::Image> CategoryFallbackPicture();

// A page of the main window: a child dialog from a template of the resource
// module, painted on the skin's client background, whose static controls
// draw in the client text colour and whose glass buttons draw themselves.
// Derived pages override DialogProc and pass on what they do not handle.
class CChildPage {
public:
    CChildPage(UINT templateId, ICommonInterface& common) : m_templateId(templateId), m_common(common) {}
    virtual ~CChildPage();
    CChildPage(const CChildPage&) = delete;
    CChildPage& operator=(const CChildPage&) = delete;

    HWND Create(HWND parent, HINSTANCE resources);
    HWND Window() const { return m_window; }
    void Destroy();

    // Keyboard messages while the page is shown: true when handled. Enter on
    // a focused push button sends the page that button's command.
    virtual bool PreTranslate(MSG& message);

    // Dialog plumbing (DialogProcedure.h).
    void AttachDialog(HWND window) { m_window = window; }
    INT_PTR HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnInitDialog() { return TRUE; }
    ICommonInterface& Common() { return m_common; }
    // The brush of the client background, made again when the colour
    // changed (high contrast went on or off).
    HBRUSH Background();
    HWND Item(int id) const { return GetDlgItem(m_window, id); }
    void Show(int id, bool show) const { ShowWindow(Item(id), show ? SW_SHOW : SW_HIDE); }
    void Enable(int id, bool enable) const { EnableWindow(Item(id), enable ? TRUE : FALSE); }
    // The system's dialog base unit / 8 at the page's DPI (1 at 96 dpi).
    double Unit() const;
    // How the page's controls follow its size (applied at every WM_SIZE
    // the derived page does not handle itself).
    CResizeMap& Resize() { return m_resize; }

private:
    UINT m_templateId;
    ICommonInterface& m_common;
    HWND m_window = nullptr;
    UniqueGdiObject m_brush;
    COLORREF m_brushColor = CLR_INVALID;
    CResizeMap m_resize;
};
