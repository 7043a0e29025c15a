#include "ui/ScanTree.h"

#include <algorithm>

#include "skin/StringIds.h"
#include "ui/Dpi.h"
#include "ui/Drawing.h"
#include "ui/HighContrast.h"
#include "ui/Skin.h"

using namespace Gdiplus;

namespace {

RectF ToRectF(const RECT& r) {
    return RectF(static_cast<REAL>(r.left), static_cast<REAL>(r.top), static_cast<REAL>(r.right - r.left),
                 static_cast<REAL>(r.bottom - r.top));
}

paint::CheckColors CheckColorsFor(bool active) {
    CSkin& skin = TheSkin();
    if (active)
        return {skin.GetColor(L"scantree/check/box"), skin.GetColor(L"scantree/check/bg"),
                skin.GetColor(L"scantree/check/mark"), skin.GetColor(L"scantree/check/shade")};
    return {skin.GetColor(L"scantree/check/disable/box"), skin.GetColor(L"scantree/check/disable/bg"),
            skin.GetColor(L"scantree/check/disable/mark"), skin.GetColor(L"scantree/check/disable/shade")};
}

}  // namespace

CScanTree::CScanTree() {
    CSkin& skin = TheSkin();
    m_texts.selectedFormat = skin.LoadResString(IDS_COUNT_SELECTED);
    m_texts.oneSelected = skin.LoadResString(IDS_COUNT_ONE_SELECTED);
    m_texts.ofTotalFormat = skin.LoadResString(IDS_COUNT_OF_TOTAL);
    m_showText = skin.LoadResString(IDS_SHOW_DETAILS);
    m_hideText = skin.LoadResString(IDS_HIDE_DETAILS);
}

// The window goes first, while the painting and hit-testing overrides still
// exist for the messages that destroying it sends.
CScanTree::~CScanTree() {
    if (Window()) DestroyWindow(Window());
}

void CScanTree::UpdateMetrics() {
    const UINT dpi = Dpi();
    m_metrics.scale = static_cast<float>(dpi) / 96.0f;
    const auto lineFont = paint::FaceFont(L"Tahoma", 10, true, dpi);
    const float line = paint::MeasureText(L"ajhilmnpqrfy^!", lineFont.get()).Height;
    m_metrics.lineHeight = line > 0 ? static_cast<int>(line + 0.5f) : ScalePx(16, dpi);
    m_linkFont = paint::FaceFont(L"Tahoma", 8, false, dpi);
    m_metrics.linkWidth = static_cast<int>(
        std::max(paint::MeasureText(m_showText, m_linkFont.get()).Width, paint::MeasureText(m_hideText, m_linkFont.get()).Width) +
        0.5f);
    SetCountMode(m_countMode);
}

void CScanTree::SetCountMode(int mode) {
    m_countMode = mode;
    const auto countFont = paint::FaceFont(L"Tahoma", 8, false, Dpi());
    const std::wstring widest = WidestCountText(m_texts, mode);
    m_metrics.countWidth = widest.empty() ? 0 : static_cast<int>(paint::MeasureText(widest, countFont.get()).Width + 0.5f);
    if (Window()) InvalidateRect(Window(), nullptr, FALSE);
}

void CScanTree::SetHideLinks(bool hide) {
    m_hideLinks = hide;
    if (Window()) InvalidateRect(Window(), nullptr, FALSE);
}

int CScanTree::RowHeight(const TreeNode& node) const { return m_metrics.RowHeight(node.Level()); }

bool CScanTree::ShowsCount(const TreeNode& node) const {
    // Rows at or below the counted level have nothing counted under them.
    return m_countMode != 0 && node.Level() < Model().CountedLevel();
}

std::wstring CScanTree::CountText(const TreeNode& node) const {
    if (!node.data) return std::wstring();
    const bool active = node.checked && Model().IsLive(&node);
    return ScanCountText(m_texts, m_countMode, active, node.data->selected, node.data->total);
}

std::wstring CScanTree::RowCountText(const TreeNode& node) const {
    return ShowsCount(node) ? CountText(node) : std::wstring();
}

// The mark goes round the current row's highlight.
RECT CScanTree::FocusMarkRect(const TreeNode& node, const RECT& row) const {
    const ScanRowLayout l = LayoutFor(node, row);
    RECT area = node.Level() == 1 ? l.content : RECT{l.content.left, row.top, l.content.right, row.bottom};
    InflateRect(&area, -m_metrics.Px(5), -m_metrics.Px(5));
    return area;
}

ScanRowLayout CScanTree::LayoutFor(const TreeNode& node, const RECT& row) const {
    return LayoutScanRow(m_metrics, node.Level(), row, ShowsCount(node), !m_hideLinks);
}

ScanRowLayout CScanTree::RowLayout(const TreeNode& node) const { return LayoutFor(node, RowRect(&node)); }

unsigned CScanTree::HitTest(const TreeNode& node, const RECT& row, POINT point) const {
    return HitTestScanRow(m_metrics, LayoutFor(node, row), point, Model().IsLive(&node));
}

std::wstring CScanTree::TooltipText(const TreeNode& node) const {
    if (!node.data) return std::wstring();
    return node.Level() >= 4 ? node.data->text : node.data->description;
}

void CScanTree::PaintBackground(Graphics& g, const RECT& client) {
    g.Clear(Color(TheSkin().GetColor(L"client/bg")));
    (void)client;
}

// Rows below a category are white, with lines along their left and right
// edges; the last row of a box closes it with a bottom line.
void CScanTree::PaintBoxLines(Graphics& g, const TreeNode& node, const ScanRowLayout& l, const RECT& row) {
    const ARGB frame = TheSkin().GetColor(L"scantree/frame");
    const float pen = 1.8f * m_metrics.scale;
    const RectF box(static_cast<REAL>(l.content.left), static_cast<REAL>(row.top),
                    static_cast<REAL>(l.content.right - l.content.left), static_cast<REAL>(row.bottom - row.top));
    paint::FillRect(g, HighContrastOn() ? paint::FromColorRef(GetSysColor(COLOR_WINDOW)) : 0xFFFFFFFF, box);
    Pen line(Color(frame), pen);
    g.DrawLine(&line, box.X, box.Y, box.X, box.GetBottom());
    g.DrawLine(&line, box.GetRight(), box.Y, box.GetRight(), box.GetBottom());
    const TreeNode* next = Model().NextShown(&node);
    if (!next || next->Level() == 1) {
        const float y = box.GetBottom() - pen / 2;
        g.DrawLine(&line, box.X, y, box.GetRight(), y);
    }
}

void CScanTree::PaintCategory(Graphics& g, const TreeNode& node, const ScanRowLayout& l) {
    CSkin& skin = TheSkin();
    const RectF panel = ToRectF(l.content);
    SolidBrush fill{Color(skin.GetColor(L"scantree/bg"))};
    const float diameter = 20 * m_metrics.scale;
    paint::FillRoundRect(g, fill, panel, diameter, paint::kTopLeft | paint::kBottomLeft);
    paint::FrameRoundRect(g, skin.GetColor(L"scantree/frame"), 1.8f * m_metrics.scale, panel, diameter,
                          paint::kTopLeft | paint::kBottomLeft);
    RECT cell = l.picture;
    InflateRect(&cell, m_metrics.Px(2), m_metrics.Px(2));
    const RectF cellRect = ToRectF(cell);
    paint::FillVerticalGradient(g, cellRect, skin.GetColor(L"scantree/img/bg"), skin.GetColor(L"scantree/img/bg/alt"),
                                6 * m_metrics.scale);
    paint::FrameRoundRect(g, skin.GetColor(L"scantree/img/frame"), 1.0f, cellRect, 6 * m_metrics.scale);
    if (node.data->picture) paint::DrawPicture(g, node.data->picture.get(), ToRectF(l.picture));
    if (l.hasLink)
        paint::DrawText(g, node.expanded ? m_hideText : m_showText, m_linkFont.get(),
                        skin.GetColor(L"scantree/text/show_hide"), ToRectF(l.link), StringAlignmentFar);
}

// The mark as a badge right after the row's text (the text is cut to leave
// room for it); returns the width it takes from the text's rectangle.
float CScanTree::PaintMark(Graphics& g, const TreeNode& node, const RectF& text) {
    CSkin& skin = TheSkin();
    Font* small = skin.GetFont(L"client/small");
    const SizeF size = paint::MeasureText(node.data->mark, small, &g);
    const float pad = 4 * m_metrics.scale, gap = 6 * m_metrics.scale;
    const float badgeWidth = size.Width + 2 * pad, badgeHeight = size.Height + 2 * m_metrics.scale;
    const float textWidth = paint::MeasureText(node.data->text, skin.GetFont(L"client/normal"), &g).Width;
    const float taken = std::min(text.Width, badgeWidth + gap);
    const float x = std::min(text.X + textWidth + gap, text.GetRight() - taken + gap);
    const RectF badge(x, text.Y + (text.Height - badgeHeight) / 2, std::max(0.0f, taken - gap), badgeHeight);
    SolidBrush fill{Color(skin.GetColor(L"scantree/text/mark"))};
    paint::FillRoundRect(g, fill, badge, badgeHeight);
    paint::DrawText(g, node.data->mark, small, 0xFFFFFFFF, badge, StringAlignmentCenter);
    return taken;
}

void CScanTree::PaintRow(Graphics& g, const TreeNode& node, const RECT& row, bool current) {
    if (!node.data) return;
    CSkin& skin = TheSkin();
    const ScanRowLayout l = LayoutFor(node, row);
    const bool category = node.Level() == 1;
    const bool live = Model().IsLive(&node);
    const bool active = node.enabled && live;
    if (category)
        PaintCategory(g, node, l);
    else
        PaintBoxLines(g, node, l, row);

    if (current) {
        RECT area = category ? l.content : RECT{l.content.left, row.top, l.content.right, row.bottom};
        InflateRect(&area, -m_metrics.Px(3), -m_metrics.Px(3));
        const RectF highlight = ToRectF(area);
        paint::FillVerticalGradient(g, highlight, skin.GetColor(L"scantree/bg/hilite"), skin.GetColor(L"scantree/bg"),
                                    10 * m_metrics.scale);
        paint::FrameRoundRect(g, skin.GetColor(L"scantree/frame/hilite"), 1.0f, highlight, 10 * m_metrics.scale);
    }

    if (l.hasExpand && !node.children.empty())
        paint::DrawExpandButton(g, ToRectF(l.expand), skin.GetColor(L"scantree/check/bg"),
                                skin.GetColor(L"scantree/check/shade"), skin.GetColor(L"scantree/check/mark"),
                                node.expanded != 0, m_metrics.scale);
    if (l.hasCheck) paint::DrawCheckBox(g, ToRectF(l.check), CheckColorsFor(active), node.checked != 0, m_metrics.scale);

    const wchar_t* textColor = category ? L"scantree/text/category" : active ? L"scantree/text" : L"scantree/text/disable";
    RectF textRect = ToRectF(l.text);
    if (!node.data->mark.empty()) textRect.Width -= PaintMark(g, node, textRect);
    paint::DrawText(g, node.data->text, skin.GetFont(L"client/normal"), skin.GetColor(textColor), textRect);
    if (l.hasCount)
        paint::DrawText(g, CountText(node), skin.GetFont(L"client/small"), skin.GetColor(L"scantree/text/count"),
                        ToRectF(l.count), StringAlignmentFar);
}
