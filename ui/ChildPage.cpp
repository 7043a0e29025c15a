#include "ui/ChildPage.h"

#include "ui/DialogProcedure.h"
#include "ui/Dpi.h"
#include "ui/GlassButton.h"
#include "ui/Skin.h"

std::unique_ptr<Gdiplus::Image> CategoryFallbackPicture() { return CSkin::LoadSkinImage(L"images\\nav-scan-lg.png"); }

CChildPage::~CChildPage() { Destroy(); }

HWND CChildPage::Create(HWND parent, HINSTANCE resources) {
    Background();
    CreateDialogParamW(resources, MAKEINTRESOURCEW(m_templateId), parent, &ObjectDialogProc<CChildPage>,
                       reinterpret_cast<LPARAM>(this));
    return m_window;
}

void CChildPage::Destroy() {
    if (m_window) DestroyWindow(m_window);
    m_window = nullptr;
}

HBRUSH CChildPage::Background() {
    const COLORREF color = CSkin::ToColorRef(TheSkin().GetColor(L"client/bg"));
    if (!m_brush || color != m_brushColor) {
        m_brush.reset(CreateSolidBrush(color));
        m_brushColor = color;
    }
    return static_cast<HBRUSH>(m_brush.get());
}

double CChildPage::Unit() const { return m_window ? WindowDpi(m_window) / 96.0 : 1.0; }

bool CChildPage::PreTranslate(MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
    HWND focus = GetFocus();
    if (!focus || GetParent(focus) != m_window) return false;
    wchar_t cls[16] = {};
    GetClassNameW(focus, cls, 16);
    if (lstrcmpiW(cls, L"Button") != 0) return false;
    SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED), reinterpret_cast<LPARAM>(focus));
    return true;
}

INT_PTR CChildPage::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(Background());
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, CSkin::ToColorRef(TheSkin().GetColor(L"client/text")));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(Background());
    }
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(m_window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, Background());
        return TRUE;
    }
    case WM_DRAWITEM:
        if (CGlassButton::ReflectDrawItem(lParam)) return TRUE;
        break;
    case WM_SIZE:
        m_resize.Apply(m_window);
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

INT_PTR CChildPage::HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_INITDIALOG ? OnInitDialog() : DialogProc(message, wParam, lParam);
}
