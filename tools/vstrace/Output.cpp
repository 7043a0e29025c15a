#include "Output.h"

#include <windows.h>

#include <algorithm>

namespace {

bool g_quiet = false;

void Write(DWORD which, const std::wstring& text) {
    if (text.empty()) return;
    const HANDLE handle = GetStdHandle(which);
    // A console shows UTF-16 text as it is, whatever its code page; files
    // and pipes get UTF-8.
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // In pieces: older consoles refuse one very large write. A piece
        // never ends between the two halves of a surrogate pair.
        constexpr size_t kPiece = 8192;
        for (size_t at = 0; at < text.size();) {
            size_t count = std::min(kPiece, text.size() - at);
            if (at + count < text.size() && IS_HIGH_SURROGATE(text[at + count - 1])) --count;
            DWORD written = 0;
            if (!WriteConsoleW(handle, text.data() + at, static_cast<DWORD>(count), &written, nullptr)) return;
            at += count;
        }
        return;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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
