#include "app/StartupMessageBox.h"

#include <cwchar>

#include "base/UniqueResource.h"

std::wstring MessageBoxLogLine(const std::wstring& text, const std::wstring& caption, UINT style) {
    wchar_t styleText[16];
    std::swprintf(styleText, 16, L"%X", style);
    std::wstring line = caption + L"|" + styleText + L"|";
    for (wchar_t c : text) {
        if (c == L'\r') continue;
        if (c == L'\n')
            line += L"\\n";
        else
            line += c;
    }
    return line;
}

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"VELSPRIT_MESSAGE_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return MessageBoxW(owner, text.c_str(), caption.c_str(), style);

    const std::wstring line = MessageBoxLogLine(text, caption, style) + L"\r\n";
    UniqueFile file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                         nullptr);
    if (file && size > 0) {
        std::string bytes(size, '\0');
        WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), &bytes[0], size, nullptr, nullptr);
        DWORD written = 0;
        WriteFile(file.get(), bytes.data(), size, &written, nullptr);
    }
    const UINT buttons = style & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}
