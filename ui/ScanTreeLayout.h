#pragma once
#include <windows.h>

#include <string>

// Row layout, hit testing and count texts of the results tree, as plain
// functions of measured metrics. Sizes are pixels at the tree's DPI.

struct ScanTreeMetrics {
    float scale = 1.0f;   // DPI / 96
    int lineHeight = 16;  // "ajhilmnpqrfy^!" in Tahoma 10 pt bold
    int countWidth = 0;   // widest count text; 0 without a count mode
    int linkWidth = 0;    // wider of the two show/hide texts

    int Px(float pixels) const { return static_cast<int>(pixels * scale + 0.5f); }
    // Category 2.9 line heights (truncated), application 30, entity and item 24.
    int RowHeight(int level) const;
    int CheckSize() const { return Px(13); }
    int ExpandSize() const { return Px(12); }
};

struct ScanRowLayout {
    RECT content{};  // the usable row (a category's panel)
    RECT picture{}, check{}, expand{}, text{}, count{}, link{};
    bool hasPicture = false, hasCheck = false, hasExpand = false, hasCount = false, hasLink = false;
};

// Lays out a row of level in row (client coordinates). showCount: the row
// shows a count; showLink: a category row may show its show/hide link.
ScanRowLayout LayoutScanRow(const ScanTreeMetrics& m, int level, const RECT& row, bool showCount, bool showLink);

enum ScanTreeHit : unsigned {
    kHitNothing = 0,
    kHitExpand = 2,  // expand button, or a category's show/hide link
    kHitCheck = 4,
    kHitText = 16,
};

// Hit flags of point against a laid-out row: the expand button or link with
// 6 pixels of tolerance; check box and text with 2, only for a live row.
unsigned HitTestScanRow(const ScanTreeMetrics& m, const ScanRowLayout& layout, POINT point, bool live);

// Count texts (printf formats from the string table: selectedFormat takes
// one number, ofTotalFormat two: selected, then total).
struct CountTexts {
    std::wstring selectedFormat;  // text 151
    std::wstring oneSelected;     // text 152
    std::wstring ofTotalFormat;   // text 159
};

// The count text of a row: mode 1 one number, mode 2 selected and total.
// checkedAndLive: the row is checked and all rows above it are.
std::wstring ScanCountText(const CountTexts& texts, int mode, bool checkedAndLive, int selected, int total);
// The text the count width is measured with (99999 in every place).
std::wstring WidestCountText(const CountTexts& texts, int mode);
// Formats a string-table format with one or two numbers.
std::wstring FormatCount(const std::wstring& format, int first, int second = 0);
