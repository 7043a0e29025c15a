#include "updater/ProxyPortEdit.h"

#include <commctrl.h>

#include "app/StartupMessageBox.h"
#include "updater/TavrelIds.h"
#include "updater/TavrelText.h"

bool IsProxyPortChar(wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'\b' || c == L' '; }

bool CProxyPortEdit::Attach(HWND edit) {
    Detach();
    if (!edit || !SetWindowSubclass(edit, &CProxyPortEdit::SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_edit = edit;
    return true;
}

void CProxyPortEdit::Detach() {
    if (m_edit) RemoveWindowSubclass(m_edit, &CProxyPortEdit::SubclassProc, 1);
    m_edit = nullptr;
}

LRESULT CALLBACK CProxyPortEdit::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR) {
    if (message == WM_CHAR && !IsProxyPortChar(static_cast<wchar_t>(wParam))) {
        ShowMessageBox(GetParent(window), TavrelText(IDS_PROXY_PORT_DIGITS), TavrelText(IDS_OPTIONS_TITLE),
                       MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}
