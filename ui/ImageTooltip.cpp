#include "ui/ImageTooltip.h"

#include <commctrl.h>
#include <gdiplus.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <memory>

#include "base/ComPtr.h"
#include "ui/PaintBuffer.h"
#include "ui/Skin.h"

namespace thumbnail {

SIZE ScaleUp(SIZE size, int minimum) {
    if (size.cx <= 0 || size.cy <= 0 || size.cx >= minimum || size.cy >= minimum) return size;
    const LONG larger = std::max(size.cx, size.cy);
    return SIZE{std::max<LONG>(1, MulDiv(size.cx, minimum, larger)), std::max<LONG>(1, MulDiv(size.cy, minimum, larger))};
}

SIZE FitWithin(SIZE size, int side) {
    if (size.cx <= side && size.cy <= side) return size;
    const LONG larger = std::max(size.cx, size.cy);
    return SIZE{std::max<LONG>(1, MulDiv(size.cx, side, larger)), std::max<LONG>(1, MulDiv(size.cy, side, larger))};
}

POINT Placement(POINT cursor, int proposedTop) {
    const LONG offset = std::abs(proposedTop - cursor.y);
    return POINT{cursor.x + offset, cursor.y + offset};
}

namespace {

// The shell's thumbnail through IExtractImage of the file's folder.
HBITMAP ShellThumbnail(const std::wstring& path, int side) {
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return nullptr;
    std::wstring folderPath = path.substr(0, slash + 1), name = path.substr(slash + 1);
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.put()))) return nullptr;
    PIDLIST_RELATIVE folderId = nullptr;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, &folderPath[0], nullptr, &folderId, nullptr)))
        return nullptr;
    ComPtr<IShellFolder> folder;
    const HRESULT bound = desktop->BindToObject(folderId, nullptr, IID_IShellFolder, folder.put_void());
    CoTaskMemFree(folderId);
    if (FAILED(bound)) return nullptr;
    PIDLIST_RELATIVE itemId = nullptr;
    if (FAILED(folder->ParseDisplayName(nullptr, nullptr, &name[0], nullptr, &itemId, nullptr))) return nullptr;
    ComPtr<IExtractImage> extract;
    PCUITEMID_CHILD child = itemId;
    const HRESULT got = folder->GetUIObjectOf(nullptr, 1, &child, IID_IExtractImage, nullptr, extract.put_void());
    CoTaskMemFree(itemId);
    if (FAILED(got)) return nullptr;
    wchar_t location[MAX_PATH] = {};
    SIZE want{side, side};
    DWORD priority = 0, flags = IEIFLAG_ORIGSIZE | IEIFLAG_SCREEN | IEIFLAG_OFFLINE;
    const HRESULT located = extract->GetLocation(location, MAX_PATH, &priority, &want, 16, &flags);
    if (FAILED(located) && located != E_PENDING) return nullptr;
    HBITMAP bitmap = nullptr;
    if (FAILED(extract->Extract(&bitmap))) return nullptr;
    return bitmap;
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info)) return SIZE{};
    return SIZE{info.bmWidth, std::abs(info.bmHeight)};
}

// Decodes the picture with GDI+ and draws it at size into a new bitmap.
HBITMAP ScaledBitmap(Gdiplus::Image& image, SIZE size) {
    Gdiplus::Bitmap scaled(size.cx, size.cy, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&scaled);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.Clear(Gdiplus::Color(TheSkin().GetColor(L"client/bg")));
        g.DrawImage(&image, 0, 0, size.cx, size.cy);
    }
    HBITMAP bitmap = nullptr;
    if (scaled.GetHBITMAP(Gdiplus::Color(0xFFFFFFFF), &bitmap) != Gdiplus::Ok) return nullptr;
    return bitmap;
}

}  // namespace

UniqueGdiObject Load(const std::wstring& path, SIZE& size, int side) {
    size = SIZE{};
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER bytes{};
    if (!file || !GetFileSizeEx(file.get(), &bytes) || !FileSizeAllowed(static_cast<ULONGLONG>(bytes.QuadPart)))
        return UniqueGdiObject();
    if ((GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0) return UniqueGdiObject();
    file.reset();

    ComInitGuard com;
    UniqueGdiObject bitmap(ShellThumbnail(path, side));
    SIZE got = BitmapSize(static_cast<HBITMAP>(bitmap.get()));
    // Some shells answer with a 1 x 1 stub instead of nothing.
    if (got.cx <= 1 || got.cy <= 1) {
        bitmap.reset();
        std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(path.c_str()));
        if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0)
            return UniqueGdiObject();
        const SIZE fitted =
            ScaleUp(FitWithin(SIZE{static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())}, side));
        bitmap.reset(ScaledBitmap(*image, fitted));
        got = bitmap ? fitted : SIZE{};
    } else if (ScaleUp(got).cx != got.cx) {
        // A tiny shell thumbnail is enlarged like a decoded one.
        std::unique_ptr<Gdiplus::Bitmap> small(Gdiplus::Bitmap::FromHBITMAP(static_cast<HBITMAP>(bitmap.get()), nullptr));
        got = ScaleUp(got);
        bitmap.reset(small ? ScaledBitmap(*small, got) : nullptr);
    }
    if (!bitmap) return UniqueGdiObject();
    size = got;
    return bitmap;
}

}  // namespace thumbnail

namespace {
constexpr UINT_PTR kSubclassId = 0x49544950;  // "ITIP"
}

CImageTooltip::~CImageTooltip() {
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
}

bool CImageTooltip::Create(HWND owner) {
    if (m_window) return true;
    m_owner = owner;
    m_window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!m_window) return false;
    SetWindowSubclass(m_window, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = owner;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(m_window, TTM_SETMAXTIPWIDTH, 0, 600);
    return true;
}

void CImageTooltip::Show(const std::wstring& text, POINT at) {
    if (!m_window) return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = m_owner;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(m_window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(m_window, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x + 12, at.y + 20));
    SendMessageW(m_window, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    m_shown = true;
}

void CImageTooltip::Hide() {
    if (!m_window || !m_shown) return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = m_owner;
    tool.uId = 1;
    SendMessageW(m_window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    m_shown = false;
}

LRESULT CALLBACK CImageTooltip::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR data) {
    try {
        return reinterpret_cast<CImageTooltip*>(data)->HandleMessage(message, wParam, lParam);
    } catch (...) {
        return DefSubclassProc(window, message, wParam, lParam);
    }
}

void CImageTooltip::UpdateThumbnail(const wchar_t* path) {
    m_bitmap.reset();
    m_size = SIZE{};
    m_text = path ? path : L"";
    if (!m_text.empty()) m_bitmap = thumbnail::Load(m_text, m_size);
}

LRESULT CImageTooltip::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = m_window;
    switch (message) {
    case TTM_UPDATETIPTEXTW: {
        const auto* tool = reinterpret_cast<const TOOLINFOW*>(lParam);
        const bool isText = tool && tool->lpszText && !IS_INTRESOURCE(tool->lpszText) &&
                            tool->lpszText != LPSTR_TEXTCALLBACKW;
        UpdateThumbnail(isText ? tool->lpszText : nullptr);
        break;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (m_bitmap && pos && !(pos->flags & SWP_NOMOVE)) {
            POINT cursor{};
            GetCursorPos(&cursor);
            const POINT at = thumbnail::Placement(cursor, pos->y);
            RECT frame{0, 0, m_size.cx, m_size.cy};
            AdjustWindowRectEx(&frame, GetWindowLongW(window, GWL_STYLE), FALSE, GetWindowLongW(window, GWL_EXSTYLE));
            pos->x = at.x;
            pos->y = at.y;
            pos->cx = frame.right - frame.left;
            pos->cy = frame.bottom - frame.top;
            pos->flags &= ~SWP_NOSIZE;
        }
        break;
    }
    case WM_ERASEBKGND:
        if (m_bitmap) return 1;
        break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (m_bitmap) {
            PaintThumbnail(message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : nullptr);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, SubclassProc, kSubclassId);
        m_window = nullptr;
        m_bitmap.reset();
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void CImageTooltip::PaintThumbnail(HDC printDc) {
    PaintBuffered(m_window, printDc, [this](Gdiplus::Graphics& g, const RECT&) {
        g.Clear(Gdiplus::Color(TheSkin().GetColor(L"client/bg")));
        std::unique_ptr<Gdiplus::Bitmap> picture(
            Gdiplus::Bitmap::FromHBITMAP(static_cast<HBITMAP>(m_bitmap.get()), nullptr));
        if (picture) g.DrawImage(picture.get(), 0, 0, m_size.cx, m_size.cy);
    });
}
