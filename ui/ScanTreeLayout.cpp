#include "ui/ScanTreeLayout.h"

#include <algorithm>

int ScanTreeMetrics::RowHeight(int level) const {
    switch (level) {
    case 1: return static_cast<int>(2.9 * lineHeight);
    case 2: return Px(30);
    default: return Px(24);
    }
}

namespace {

RECT Box(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

// A square of side at x, centred vertically in [top, bottom).
RECT CenteredSquare(int x, int top, int bottom, int side) { return Box(x, top + (bottom - top - side) / 2, side, side); }

}  // namespace

ScanRowLayout LayoutScanRow(const ScanTreeMetrics& m, int level, const RECT& row, bool showCount, bool showLink) {
    ScanRowLayout l;
    l.content = RECT{row.left + m.Px(2), row.top, row.right - m.Px(4), row.bottom};
    const int left = l.content.left, right = l.content.right;
    const int usable = right - left;
    int textLeft = left;
    int textTop = row.top, textBottom = row.bottom;

    l.hasCount = showCount && m.countWidth > 0 && m.countWidth < usable;
    if (l.hasCount) {
        const int top = row.top + (row.bottom - row.top - m.lineHeight) / 2;
        l.count = Box(right - m.countWidth, top, m.countWidth, m.lineHeight);
    }

    switch (level) {
    case 1: {
        l.content.top += m.Px(4);
        const int top = l.content.top, bottom = l.content.bottom;
        l.hasPicture = true;
        l.picture = CenteredSquare(left + m.Px(6), top, bottom, m.Px(32));
        l.hasCheck = true;
        l.check = CenteredSquare(left + m.Px(42), top, bottom, m.CheckSize());
        textLeft = left + m.Px(59);
        textTop = top + m.Px(3);
        textBottom = textTop + m.lineHeight;
        const int textWidth = right - textLeft;
        int end = right;
        if (l.hasCount && m.countWidth + m.Px(194) < textWidth) {
            l.count = RECT{right - m.countWidth, textTop, right, textBottom};
            end = l.count.left;
        }
        if (showLink && m.linkWidth > 0 && m.linkWidth + m.Px(190) < end - textLeft) {
            l.hasLink = true;
            const int linkRight = end - (end < right ? m.Px(8) : 0);
            l.link = RECT{linkRight - m.linkWidth, textTop, linkRight, textBottom};
        }
        break;
    }
    case 2:
    case 3: {
        const int expandX = left + m.Px(level == 2 ? 4 : 28);
        l.hasExpand = true;
        l.expand = CenteredSquare(expandX, row.top, row.bottom, m.ExpandSize());
        l.hasCheck = true;
        l.check = CenteredSquare(expandX + m.Px(16), row.top, row.bottom, m.CheckSize());
        textLeft = l.check.left + m.Px(18);
        break;
    }
    default: {
        const int indent = m.Px(24);
        l.hasCheck = true;
        l.check = CenteredSquare(left + indent + m.Px(52), row.top, row.bottom, m.CheckSize());
        textLeft = left + indent + m.Px(68);
        break;
    }
    }

    int textRight = right;
    if (l.hasCount) textRight = std::min<int>(textRight, l.count.left);
    if (l.hasLink) textRight = std::min<int>(textRight, l.link.left);
    textRight = std::max(textRight, textLeft + 2);
    l.text = RECT{textLeft, textTop, textRight, textBottom};
    return l;
}

unsigned HitTestScanRow(const ScanTreeMetrics& m, const ScanRowLayout& l, POINT p, bool live) {
    const auto within = [&](RECT r, int tolerance) {
        InflateRect(&r, tolerance, tolerance);
        return PtInRect(&r, p) != FALSE;
    };
    unsigned flags = kHitNothing;
    if ((l.hasExpand && within(l.expand, m.Px(6))) || (l.hasLink && within(l.link, m.Px(6)))) flags |= kHitExpand;
    if (live) {
        if (l.hasCheck && within(l.check, m.Px(2))) flags |= kHitCheck;
        if (within(l.text, m.Px(2))) flags |= kHitText;
    }
    return flags;
}

std::wstring FormatCount(const std::wstring& format, int first, int second) {
    // The formats come from the skin: only %d (and %%) are replaced, so a
    // damaged text can never make the formatting read what is not there.
    std::wstring out;
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size()) {
            if (format[i + 1] == L'd' && used < 2) {
                out += std::to_wstring(used++ == 0 ? first : second);
                ++i;
                continue;
            }
            if (format[i + 1] == L'%') {
                out += L'%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::wstring ScanCountText(const CountTexts& texts, int mode, bool checkedAndLive, int selected, int total) {
    if (mode == 1) {
        if (checkedAndLive && selected == 1) return texts.oneSelected;
        return FormatCount(texts.selectedFormat, checkedAndLive ? selected : 0);
    }
    if (mode == 2) return FormatCount(texts.ofTotalFormat, checkedAndLive ? selected : 0, total);
    return std::wstring();
}

std::wstring WidestCountText(const CountTexts& texts, int mode) {
    if (mode == 1) return FormatCount(texts.selectedFormat, 99999);
    if (mode == 2) return FormatCount(texts.ofTotalFormat, 99999, 99999);
    return std::wstring();
}
