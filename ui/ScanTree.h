#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "ui/CustomTree.h"
#include "ui/ScanTreeLayout.h"

// The results tree of the scan and settings pages: four levels (category,
// application, entity, item) with framed category boxes, check boxes,
// expand buttons, show/hide links and found/selected counts.
class CScanTree : public CCustomTree {
public:
    CScanTree();
    ~CScanTree() override;

    void SetCountedLevel(int level) { Model().SetCountedLevel(level); }
    // 0 no count, 1 selected, 2 selected and total; remeasures the count width.
    void SetCountMode(int mode);
    int CountMode() const { return m_countMode; }
    void SetHideLinks(bool hide);
    const ScanTreeMetrics& Metrics() const { return m_metrics; }

    // The count text a row shows.
    std::wstring CountText(const TreeNode& node) const;
    // The layout of a shown node's row at its present place.
    ScanRowLayout RowLayout(const TreeNode& node) const;
    // The count of a counted row, as it is shown; empty for the others.
    std::wstring RowCountText(const TreeNode& node) const override;

protected:
    int RowHeight(const TreeNode& node) const override;
    void PaintBackground(Gdiplus::Graphics& g, const RECT& client) override;
    void PaintRow(Gdiplus::Graphics& g, const TreeNode& node, const RECT& row, bool current) override;
    unsigned HitTest(const TreeNode& node, const RECT& row, POINT point) const override;
    std::wstring TooltipText(const TreeNode& node) const override;
    void UpdateMetrics() override;
    RECT FocusMarkRect(const TreeNode& node, const RECT& row) const override;

private:
    ScanRowLayout LayoutFor(const TreeNode& node, const RECT& row) const;
    bool ShowsCount(const TreeNode& node) const;
    void PaintBoxLines(Gdiplus::Graphics& g, const TreeNode& node, const ScanRowLayout& l, const RECT& row);
    void PaintCategory(Gdiplus::Graphics& g, const TreeNode& node, const ScanRowLayout& l);
    float PaintMark(Gdiplus::Graphics& g, const TreeNode& node, const Gdiplus::RectF& text);

    int m_countMode = 0;
    bool m_hideLinks = false;
    ScanTreeMetrics m_metrics;
    CountTexts m_texts;
    std::wstring m_showText, m_hideText;
    std::unique_ptr<Gdiplus::Font> m_linkFont;
};
