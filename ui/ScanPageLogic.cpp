#include "ui/ScanPageLogic.h"

#include <cwchar>

bool ScanStateChangeAllowed(ScanState from, ScanState to) {
    return static_cast<int>(to) == static_cast<int>(from) + 1 || to == ScanState::Idle || to == ScanState::Busy;
}

std::string RtfSummaryHeader() {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang4105{\\fonttbl{\\f0\\fswiss\\fcharset0 Tahoma;}}\n"
           "{\\colortbl ;\\red0\\green164\\blue0;\\red224\\green0\\blue0;}\n"
           "\\viewkind4\\uc1\\pard\\f0\\fs6\\par\\fs22 ";
}

std::string RtfText(const std::wstring& text, bool escapeSyntax) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c < 0x80) {
            if (escapeSyntax && (c == L'\\' || c == L'{' || c == L'}')) out += '\\';
            out += static_cast<char>(c);
        } else {
            // \uN takes a signed 16-bit number; ? is what readers without
            // Unicode show (\uc1: one fallback character).
            out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(c))) + "?";
        }
    }
    return out;
}

std::wstring FormatNumber(const std::wstring& format, int value) {
    std::wstring out;
    const size_t at = format.find(L"%d");
    if (at == std::wstring::npos) return format;
    return format.substr(0, at) + std::to_wstring(value) + format.substr(at + 2);
}

std::string RtfFormat(const std::wstring& format, int value) { return RtfText(FormatNumber(format, value), false); }

std::string RtfCategoryLine(const std::wstring& name, int count) {
    return "\\fs18 " + RtfText(name, true) + ": \\cf2 " + std::to_string(count) + "\\cf0 \\par ";
}

namespace {

std::string CategoryLines(const std::vector<CategoryFigure>& categories) {
    std::string out;
    for (const CategoryFigure& c : categories) out += RtfCategoryLine(c.name, c.count);
    return out;
}

}  // namespace

std::string ScanDoneSummary(const ScanDoneTexts& texts, int found, const std::vector<CategoryFigure>& categories) {
    return RtfSummaryHeader() + RtfText(texts.title, false) + "\\par \\par " + "\\fs18 \\cf2 " +
           RtfFormat(texts.found, found) + "\\cf0 \\par \\par " + CategoryLines(categories) + "\\par \\fs20 " +
           RtfText(texts.hint, false) + "  \\cf2 \\b " + RtfText(texts.hintButton, false) + "\\b0 \\cf0 ";
}

std::string CleanDoneSummary(const CleanDoneTexts& texts, int cleaned, int failed,
                             const std::vector<CategoryFigure>& categories) {
    std::string out = RtfSummaryHeader() + RtfText(texts.title, false) + "\\par \\par " +
                      RtfFormat(texts.cleaned, cleaned) + "\\par ";
    if (failed > 0) out += RtfFormat(texts.failed, failed);
    // A blank line before the categories, as in the other summaries.
    return out + "\\par " + CategoryLines(categories);
}

std::string RunningSummary(const std::wstring& title, const std::vector<CategoryFigure>& categories) {
    return RtfSummaryHeader() + RtfText(title, false) + "\\par \\par " + CategoryLines(categories);
}

std::vector<bool> CleaningRowsListed(const std::vector<bool>& rowDisabled) {
    std::vector<bool> listed;
    int counter = 2;
    for (bool disabled : rowDisabled) {
        if (disabled) --counter;
        listed.push_back(counter != 0 || disabled);
    }
    return listed;
}

int SelectedCountChange(int level, int rowSelected, bool nowChecked) {
    const int amount = level == 4 ? 1 : rowSelected;
    return nowChecked ? amount : -amount;
}

bool LooksLikePicture(const std::wstring& text) {
    const size_t dot = text.rfind(L'.');
    const size_t slash = text.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && slash > dot) || dot + 1 >= text.size())
        return false;
    switch (text[dot + 1]) {
    case L'g': case L'G': case L'j': case L'J': case L'p': case L'P': case L'b': case L'B': return true;
    default: return false;
    }
}

ScanPageLayout LayoutScanPage(ScanState state, int width, int height, double u) {
    ScanPageLayout l;
    const int bottom = static_cast<int>(60 * u + 0.5), gap = static_cast<int>(5 * u + 0.5);
    const int half = width / 2 - gap;
    switch (state) {
    case ScanState::Idle:
        return l;
    case ScanState::Scanning:
        l.tree = RECT{0, 0, half, height - bottom};
        l.summary = RECT{width / 2 + gap, 0, width / 2 + gap + half, height - bottom};
        l.preview = l.summary;
        l.showTree = true;
        break;
    case ScanState::Results:
    case ScanState::Cleaning:
    case ScanState::Cleaned:
    case ScanState::Busy:
        // The summary stays beside the tree after the scan and after the
        // clean: it is where the figures of both are shown.
        l.tree = RECT{0, 0, half, height - bottom};
        l.summary = RECT{width / 2 + gap, 0, width / 2 + gap + half, height - bottom};
        l.showTree = true;
        l.showSummary = true;
        break;
    }
    l.status = RECT{0, height + gap - bottom, width, height + gap};
    return l;
}
