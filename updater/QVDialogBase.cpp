#include "updater/QVDialogBase.h"

#include <windowsx.h>

#include "ui/DialogFrame.h"
#include "ui/Drawing.h"
#include "ui/PaintBuffer.h"

namespace tavrel {

namespace {

CCaptionFrame::Pictures OptionsPictures(const std::wstring& folder) {
    CCaptionFrame::Pictures pictures;
    pictures.gradient = folder + L"/images/topbar_gradient.png";
    pictures.close[0] = folder + L"/images/close_pu.png";
    pictures.close[1] = folder + L"/images/close_pu_mo.png";
    pictures.close[2] = folder + L"/images/close_pu_md.png";
    return pictures;  // no minimise button
}

// Stores the object given at creation and forwards to it; no exception
// leaves the procedure.
template <typename T>
INT_PTR ForwardDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HWND T::*field,
                             INT_PTR (T::*proc)(UINT, WPARAM, LPARAM)) {
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<T*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->*field = window;
    }
    if (!self) return FALSE;
    INT_PTR result = FALSE;
    try {
        result = (self->*proc)(message, wParam, lParam);
    } catch (...) {
    }
    if (message == WM_NCDESTROY) self->*field = nullptr;
    return result;
}

}  // namespace

CQVDialogBase::CQVDialogBase(UINT templateId, std::wstring programFolder)
    : m_templateId(templateId), m_frame(OptionsPictures(programFolder), 8.0f) {}

INT_PTR CQVDialogBase::DoModal(HWND parent) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), parent, &StaticDialogProc,
                           reinterpret_cast<LPARAM>(this));
}

HWND CQVDialogBase::Create(HWND parent) {
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), parent, &StaticDialogProc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CQVDialogBase::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardDialogMessage<CQVDialogBase>(window, message, wParam, lParam, &CQVDialogBase::m_window,
                                               &CQVDialogBase::DialogProc);
}

void CQVDialogBase::CenterOverParent() {
    HWND parent = GetParent(m_window);
    RECT over{};
    if (parent && IsWindowVisible(parent) && !IsIconic(parent))
        GetWindowRect(parent, &over);
    else
        GetWindowRect(GetDesktopWindow(), &over);
    RECT rect{};
    GetWindowRect(m_window, &rect);
    const POINT at = CenteredPosition(over, SIZE{rect.right - rect.left, rect.bottom - rect.top});
    SetWindowPos(m_window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CQVDialogBase::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        CCaptionFrame::ApplyRegion(m_window);
        CenterOverParent();
        return OnInitDialog();
    case WM_SIZE:
        CCaptionFrame::ApplyRegion(m_window);
        InvalidateRect(m_window, nullptr, FALSE);
        return FALSE;
    case WM_ERASEBKGND:
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        m_frame.Paint(m_window, message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr);
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(m_window, &screen);
        if (message == WM_MOUSEMOVE)
            m_frame.OnMouseMove(m_window, screen);
        else if (message == WM_LBUTTONDOWN)
            m_frame.OnButtonDown(m_window, screen);
        else if (m_frame.OnButtonUp(m_window, screen) == CCaptionFrame::MouseAction::Close)
            PostMessageW(m_window, WM_CLOSE, 0, 0);
        return TRUE;
    }
    case WM_CLOSE:
        EndDialog(m_window, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

CQVDialogBaseChild::CQVDialogBaseChild(UINT templateId)
    : m_templateId(templateId), m_brush(CreateSolidBrush(RGB(0xF5, 0xF5, 0xF5))) {}

HWND CQVDialogBaseChild::Create(HWND parent) {
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId), parent, &StaticDialogProc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CQVDialogBaseChild::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ForwardDialogMessage<CQVDialogBaseChild>(window, message, wParam, lParam, &CQVDialogBaseChild::m_window,
                                                    &CQVDialogBaseChild::DialogProc);
}

INT_PTR CQVDialogBaseChild::DialogProc(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_ERASEBKGND:
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintBuffered(m_window, message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr,
                      [](Gdiplus::Graphics& g, const RECT& client) {
                          paint::FillRect(g, CCaptionFrame::kBackground,
                                          Gdiplus::RectF(0, 0, static_cast<float>(client.right),
                                                         static_cast<float>(client.bottom)));
                      });
        return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<INT_PTR>(m_brush.get());
    }
    return FALSE;
}

}  // namespace tavrel
