#pragma once
#include <windows.h>

#include <string>

#include "base/UniqueResource.h"

// Plain rules of the picture tooltip.
namespace thumbnail {

constexpr ULONGLONG kMaxFileBytes = 511999;  // larger files get no thumbnail
constexpr int kMinimumSide = 20;
constexpr int kRequestedSide = 300;

inline bool FileSizeAllowed(ULONGLONG bytes) { return bytes <= kMaxFileBytes; }
// When both sides are under minimum, scales both by one factor so that the
// larger becomes minimum; otherwise the size is kept.
SIZE ScaleUp(SIZE size, int minimum = kMinimumSide);
// Scales size down to fit within side x side, keeping its proportions.
SIZE FitWithin(SIZE size, int side);
// Where the tooltip window of a thumbnail goes: below and right of the
// cursor, offset by the distance between the proposed top and the cursor.
POINT Placement(POINT cursor, int proposedTop);

// A thumbnail of the file at path, at most side x side: the shell's
// IExtractImage first, else the picture decoded and scaled with GDI+. Null
// when the file is missing, unreadable or larger than kMaxFileBytes, or no
// picture. size receives the bitmap's size (after ScaleUp).
UniqueGdiObject Load(const std::wstring& path, SIZE& size, int side = kRequestedSide);

}  // namespace thumbnail

// A tooltip ("tooltips_class32") whose tip text is a file path: for a
// picture file it shows the picture's thumbnail instead of the text.
class CImageTooltip {
public:
    CImageTooltip() = default;
    ~CImageTooltip();
    CImageTooltip(const CImageTooltip&) = delete;
    CImageTooltip& operator=(const CImageTooltip&) = delete;

    // Creates the tooltip for owner with one tracking tool on it.
    bool Create(HWND owner);
    HWND Window() const { return m_window; }

    // Shows text (or its thumbnail) at screen point at; Hide takes it away.
    void Show(const std::wstring& text, POINT at);
    void Hide();
    bool IsShown() const { return m_shown; }
    const std::wstring& Text() const { return m_text; }
    bool HasThumbnail() const { return m_bitmap.operator bool(); }
    SIZE ThumbnailSize() const { return m_size; }

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void UpdateThumbnail(const wchar_t* path);
    void PaintThumbnail(HDC printDc);

    HWND m_window = nullptr;
    HWND m_owner = nullptr;
    UniqueGdiObject m_bitmap;
    SIZE m_size{};
    std::wstring m_text;
    bool m_shown = false;
};
