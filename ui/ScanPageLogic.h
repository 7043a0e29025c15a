#pragma once
#include <windows.h>

#include <string>
#include <vector>

// What the scan page decides without a window: its states and which changes
// it accepts, the RTF summaries of its rich-edit box, how unticking changes
// the selected count, which found files get a preview, and where its
// controls go in each state.

enum class ScanState { Idle = 0, Scanning = 1, Results = 2, Cleaning = 3, Cleaned = 4, Busy = 5 };

// A state change is carried out only to the next state, back to idle, or
// to the busy state (work left from the last restart); anything else is
// ignored.
bool ScanStateChangeAllowed(ScanState from, ScanState to);

class CScanStateMachine {
public:
    ScanState State() const { return m_state; }
    // Moves to `to` and returns true when the change is allowed.
    bool Request(ScanState to) {
        if (!ScanStateChangeAllowed(m_state, to)) return false;
        m_state = to;
        return true;
    }

private:
    ScanState m_state = ScanState::Idle;
};

// ---- RTF summaries ----

// The three header lines every summary starts with (green colour 1, red 2).
std::string RtfSummaryHeader();
// Text as RTF: ASCII stays (with \, { and } escaped when escapeSyntax is
// set), every other character becomes \uN? (N the signed 16-bit value of
// each UTF-16 unit), so names outside ASCII survive \ansicpg1252. Texts of
// the string table are RTF fragments themselves and are passed with
// escapeSyntax false.
std::string RtfText(const std::wstring& text, bool escapeSyntax);
// "\fs18 NAME: \cf2 N\cf0 \par " for one category row.
std::string RtfCategoryLine(const std::wstring& name, int count);
// A string-table text with one %d filled in, as RTF.
std::string RtfFormat(const std::wstring& format, int value);
// The text with one %d filled in (for the status line).
std::wstring FormatNumber(const std::wstring& format, int value);

struct CategoryFigure {
    std::wstring name;
    int count = 0;
};

// The summary after a scan: found, each category's selected count and the
// hint to clean.
struct ScanDoneTexts {
    std::wstring title;       // 175
    std::wstring found;       // 177, %d
    std::wstring hint;        // 178
    std::wstring hintButton;  // 179
};
std::string ScanDoneSummary(const ScanDoneTexts& texts, int found, const std::vector<CategoryFigure>& categories);

// The summary after a clean.
struct CleanDoneTexts {
    std::wstring title;    // 180
    std::wstring cleaned;  // 181, %d
    std::wstring failed;   // 182, %d
};
std::string CleanDoneSummary(const CleanDoneTexts& texts, int cleaned, int failed,
                             const std::vector<CategoryFigure>& categories);
// A running summary: title and the category lines.
std::string RunningSummary(const std::wstring& title, const std::vector<CategoryFigure>& categories);

// Which category rows the cleaning tick lists: a counter starts at 2; each
// disabled (finished) row lowers it by one; a row is listed when it is
// disabled or the counter is then not 0. Until two categories are finished
// every row is listed; after that only the finished ones.
std::vector<bool> CleaningRowsListed(const std::vector<bool>& rowDisabled);

// ---- counting and previews ----

// How the selected count changes when a row is ticked or unticked: an item
// counts 1, any other row its selected count.
int SelectedCountChange(int level, int rowSelected, bool nowChecked);

// Whether a found item's text names a picture worth a preview: its
// extension begins with g, j, p or b (either case).
bool LooksLikePicture(const std::wstring& text);

constexpr size_t kPictureQueueLimit = 2000;
constexpr DWORD kPictureSizeLimit = 511999;

// ---- layout ----

struct ScanPageLayout {
    RECT tree{};
    RECT summary{};
    RECT preview{};  // empty outside scanning
    RECT status{};
    bool showTree = false;
    bool showSummary = false;
};
// Rectangles for a state in a client of width x height; u is the system's
// dialog base unit / 8 (1 at 96 dpi).
ScanPageLayout LayoutScanPage(ScanState state, int width, int height, double u);
