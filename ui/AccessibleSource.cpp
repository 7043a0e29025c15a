#include "ui/AccessibleSource.h"

#include <algorithm>
#include <cwctype>

#include "ui/Skin.h"

long IAccessibleSource::ChildAt(POINT client) const {
    RECT r{};
    if (!GetClientRect(AccessibleWindow(), &r) || !PtInRect(&r, client)) return -1;
    for (long id : ChildIds()) {
        AccessibleInfo info;
        if (Describe(id, info) && PtInRect(&info.location, client)) return id;
    }
    return 0;
}

long IAccessibleSource::FocusedChild() const { return GetFocus() == AccessibleWindow() ? 0 : -1; }

std::wstring AccessibleCaption(const std::wstring& caption) {
    std::wstring name;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
        else if (caption[i] == L'&') continue;
        name += caption[i];
    }
    return name;
}

wchar_t AccessKeyOf(const std::wstring& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != L'&') continue;
        if (caption[i + 1] != L'&') return static_cast<wchar_t>(std::towupper(caption[i + 1]));
        ++i;
    }
    return 0;
}

std::wstring AccessKeyShortcut(const std::wstring& caption) {
    const wchar_t key = AccessKeyOf(caption);
    return key ? std::wstring(L"Alt+") + key : std::wstring();
}

std::wstring AccessibleText(UINT id, const wchar_t* fallback) {
    std::wstring text = TheSkin().LoadResString(id);
    return text.empty() ? std::wstring(fallback) : text;
}

std::wstring WindowCaption(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
    caption.resize(static_cast<size_t>(std::max(0, GetWindowTextW(window, caption.data(), length + 1))));
    return caption;
}
