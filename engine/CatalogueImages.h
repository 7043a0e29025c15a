#pragma once
#include <string>

namespace Gdiplus {
class Image;
}

// Decodes Base64 (A-Z, a-z, 0-9, "+", "/"); decoding stops at the first "="
// or at any other character.
std::string DecodeBase64(const wchar_t* text);

// Writes the bytes to a new file in the user's temporary folder whose name
// begins with "te"; false (and no file) when it cannot be written.
bool WriteTemporaryImage(const std::string& bytes, std::wstring& path);

// Loads an image file with GDI+; null when GDI+ cannot decode it.
Gdiplus::Image* LoadImageFile(const wchar_t* path);

// Releases the image, then deletes its file (empty paths are skipped).
void ReleaseImage(Gdiplus::Image*& image, const wchar_t* path);
