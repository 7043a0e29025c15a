#include "CatalogueImages.h"

#include <windows.h>
#include <gdiplus.h>

#include "base/UniqueResource.h"

namespace {

int Base64Value(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c - L'A';
    if (c >= L'a' && c <= L'z') return c - L'a' + 26;
    if (c >= L'0' && c <= L'9') return c - L'0' + 52;
    if (c == L'+') return 62;
    if (c == L'/') return 63;
    return -1;
}

}  // namespace

std::string DecodeBase64(const wchar_t* text) {
    std::string bytes;
    if (!text) return bytes;
    uint32_t accumulator = 0;
    int bits = 0;
    for (; *text; ++text) {
        const int value = Base64Value(*text);
        if (value < 0) break;
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    return bytes;
}

bool WriteTemporaryImage(const std::string& bytes, std::wstring& path) {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return false;
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(folder, L"te", 0, name)) return false;
    bool written = false;
    {
        UniqueFile file(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD done = 0;
        written = file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                  done == bytes.size();
    }
    if (!written) {
        DeleteFileW(name);
        return false;
    }
    path = name;
    return true;
}

Gdiplus::Image* LoadImageFile(const wchar_t* path) {
    Gdiplus::Image* image = Gdiplus::Image::FromFile(path);
    if (image && image->GetLastStatus() != Gdiplus::Ok) {
        delete image;
        image = nullptr;
    }
    return image;
}

void ReleaseImage(Gdiplus::Image*& image, const wchar_t* path) {
    delete image;
    image = nullptr;
    if (path && *path) DeleteFileW(path);
}
