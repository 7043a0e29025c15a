#include "ui/MainChrome.h"

#include "ui/Dpi.h"

namespace {

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

MainChromeLayout LayoutMainChrome(const MainChromeInput& in) {
    auto px = [&](int pixels) { return ScalePx(pixels, in.dpi); };
    auto U = [&](int units) { return static_cast<int>(units * in.u + 0.5); };
    MainChromeLayout l;
    const int title = px(55), gap = px(6);
    // A little wider than 130u, so that every caption fits beside its picture.
    const int navWidth = U(160);
    const int bandHeight = in.height - title - 2 * gap;
    l.titleBand = RECT{0, 0, in.width, title};
    l.navBar = RECT{gap, title + gap + px(3), gap + navWidth, title + gap + px(3) + bandHeight};
    int y = l.navBar.top + px(12);
    for (int i = 0; i < in.entries; ++i) {
        l.entries.push_back(RECT{l.navBar.left + gap, y, l.navBar.right - gap, y + U(50)});
        y += U(50) + gap;
    }
    const int pageLeft = gap + (gap + navWidth) + gap;
    l.pageArea = RECT{pageLeft, title + gap, in.width - gap, title + gap + bandHeight};
    l.header = RECT{l.pageArea.left, l.pageArea.top, l.pageArea.right, l.pageArea.top + U(22)};
    l.page = RECT{l.pageArea.left + gap, l.header.bottom + gap, l.pageArea.right - gap, l.pageArea.bottom - gap};

    const int top = px(12);
    const int closeRight = in.width - px(10);
    l.closeBox = RECT{closeRight - px(in.closeBox.cx), top, closeRight, top + px(in.closeBox.cy)};
    l.maxBox = RECT{l.closeBox.left - px(in.maxBox.cx), top, l.closeBox.left, top + px(in.maxBox.cy)};
    l.minBox = RECT{l.maxBox.left - px(in.minBox.cx), top, l.maxBox.left, top + px(in.minBox.cy)};
    l.help = RECT{in.width - px(20) - in.help.cx, title - px(19) - px(2), in.width - px(20), title - px(2)};
    return l;
}

LRESULT MainHitTest(const MainChromeLayout& l, const MainChromeInput& in, POINT p, bool maximised, bool closeAllowed) {
    auto px = [&](int pixels) { return ScalePx(pixels, in.dpi); };
    if (Inside(l.closeBox, p)) return closeAllowed ? HTCLOSE : HTCAPTION;
    if (Inside(l.maxBox, p)) return HTMAXBUTTON;
    if (Inside(l.minBox, p)) return HTMINBUTTON;
    if (!maximised) {
        const int corner = px(20), edge = px(10);
        if (p.y < edge) {
            if (p.x >= in.width - corner) return HTTOPRIGHT;
            if (p.x < corner) return HTTOPLEFT;
            if (p.y < px(5)) return HTTOP;
            return HTCAPTION;
        }
        if (p.y >= in.height - edge) {
            if (p.x >= in.width - corner) return HTBOTTOMRIGHT;
            if (p.x < corner) return HTBOTTOMLEFT;
            return HTBOTTOM;
        }
        if (p.x < edge) return HTLEFT;
        if (p.x >= in.width - edge) return HTRIGHT;
    }
    if (p.y >= l.titleBand.bottom) return HTCLIENT;
    if (Inside(l.help, p)) return HTHELP;
    return HTCAPTION;
}
