#pragma once
#include <windows.h>

// Whether the proxy port field takes the typed character: digits,
// Backspace and the space character.
bool IsProxyPortChar(wchar_t c);

// An edit control for the proxy port: it refuses other characters with a
// message (caption string 5050, text string 5052 of the program).
class CProxyPortEdit {
public:
    CProxyPortEdit() = default;
    ~CProxyPortEdit() { Detach(); }
    CProxyPortEdit(const CProxyPortEdit&) = delete;
    CProxyPortEdit& operator=(const CProxyPortEdit&) = delete;

    // Takes over an existing edit control.
    bool Attach(HWND edit);
    void Detach();

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    HWND m_edit = nullptr;
};
