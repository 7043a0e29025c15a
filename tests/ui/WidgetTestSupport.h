#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <vector>

#include "GalleryDialog.h"

#include "base/FileBytes.h"
#include "base/GdiplusSession.h"
#include "base/UniqueResource.h"
#include "ui/Skin.h"
#include "ui/SkinSession.h"

namespace widgettest {

// GDI+, the common controls and the default skin (TheSkin(), which the
// widgets read) for a whole test suite.
using SkinEnvironment = CSkinSession;

// Handles every message waiting for this thread.
inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps for a while (for timers).
inline void PumpFor(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        Pump();
        Sleep(10);
    }
    Pump();
}

// The pixels of a window's client area as it paints itself on request
// (WM_PRINTCLIENT), 0xAARRGGBB, row by row.
class Rendered {
public:
    explicit Rendered(HWND window) {
        RECT client{};
        GetClientRect(window, &client);
        width_ = client.right;
        height_ = client.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        GdiFlush();
        const auto* pixels = static_cast<const DWORD*>(bits);
        pixels_.assign(pixels, pixels + static_cast<size_t>(width_) * height_);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    DWORD At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
        return pixels_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF;
    }
    DWORD At(POINT p) const { return At(p.x, p.y); }

private:
    int width_ = 0, height_ = 0;
    std::vector<DWORD> pixels_;
};

// Largest difference of red, green and blue between two colours.
inline int ColorDistance(DWORD a, DWORD b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
}

// A skin colour without its alpha.
inline DWORD SkinRgb(const wchar_t* key) { return TheSkin().GetColor(key) & 0xFFFFFF; }

// A gallery dialog (with an empty tree) in a test suite that has GDI+, the
// common controls and the default skin.
class GalleryTest : public testing::Test {
protected:
    static void SetUpTestSuite() { environment = new SkinEnvironment; }
    static void TearDownTestSuite() {
        delete environment;
        environment = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(environment->ok());
        dialog = std::make_unique<CGalleryDialog>();
        dialog->SetFillTree(false);
        ASSERT_NE(dialog->Create(nullptr, GetModuleHandleW(nullptr)), nullptr);
        Pump();
    }
    void TearDown() override {
        dialog.reset();
        Pump();
    }

    static inline SkinEnvironment* environment = nullptr;
    std::unique_ptr<CGalleryDialog> dialog;
};

#define EXPECT_COLOR_NEAR(actual, expected, tolerance)                                                     \
    EXPECT_LE(widgettest::ColorDistance((actual), (expected)), (tolerance))                                \
        << std::hex << "actual 0x" << (actual) << ", expected 0x" << (expected)

}  // namespace widgettest
