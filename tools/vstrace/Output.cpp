#include "Output.h"

#include <windows.h>

namespace {

bool g_quiet = false;

void Write(DWORD which, const std::wstring& text) {
    if (text.empty()) return;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

void SetQuietOutput(bool quiet) { g_quiet = quiet; }
void Out(const std::wstring& text) {
    if (!g_quiet) Write(STD_OUTPUT_HANDLE, text);
}
void Err(const std::wstring& text) { Write(STD_ERROR_HANDLE, text); }

std::wstring Count(uint64_t count, const wchar_t* singular, const wchar_t* plural) {
    return std::to_wstring(count) + L" " + (count == 1 ? singular : plural);
}
