#pragma once
#include <windows.h>

#include <string>

#include "base/UniqueResource.h"
#include "updater/CaptionFrame.h"

// tavrel's own dialog bases (the cleaner has its own of the same name in
// ui/; these share only the drawing operations with it).
namespace tavrel {

// A borderless dialog with the updater's drawn frame (8-pixel frame below
// the band), its own close box and no minimise button; centred over its
// parent, or over the desktop when the parent is missing, minimised or
// hidden. Derived dialogs override DialogProc and pass on what they do not
// handle.
class CQVDialogBase {
public:
    CQVDialogBase(UINT templateId, std::wstring programFolder);
    virtual ~CQVDialogBase() = default;
    CQVDialogBase(const CQVDialogBase&) = delete;
    CQVDialogBase& operator=(const CQVDialogBase&) = delete;

    // Runs the dialog modally from the program's template; -1 when it could
    // not be created.
    INT_PTR DoModal(HWND parent);
    // Creates it modeless; null on failure.
    HWND Create(HWND parent);
    HWND Window() const { return m_window; }
    void SetTitle(const std::wstring& title) { m_frame.SetTitle(title); }
    CCaptionFrame& Frame() { return m_frame; }

protected:
    virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnInitDialog() { return TRUE; }

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CenterOverParent();

    UINT m_templateId;
    HWND m_window = nullptr;
    CCaptionFrame m_frame;
};

// A page of such a dialog: a child dialog on the background colour whose
// statics and buttons draw on it with a transparent background.
class CQVDialogBaseChild {
public:
    explicit CQVDialogBaseChild(UINT templateId);
    virtual ~CQVDialogBaseChild() = default;
    CQVDialogBaseChild(const CQVDialogBaseChild&) = delete;
    CQVDialogBaseChild& operator=(const CQVDialogBaseChild&) = delete;

    HWND Create(HWND parent);
    HWND Window() const { return m_window; }

protected:
    virtual INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnInitDialog() { return TRUE; }

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    HWND m_window = nullptr;
    UniqueGdiObject m_brush;
};

}  // namespace tavrel
