#include "ui/HighContrast.h"

#include <optional>

namespace {

std::optional<bool> g_systemHighContrast;
int g_forced = -1;

bool QuerySystem() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0)) return false;
    return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

struct KeyColor {
    const wchar_t* key;
    int index;
};

// Keys the painted controls use. Faces that carry text keep a pair that
// stays readable: window / window text, button face / button text,
// highlight / highlight text.
constexpr KeyColor kKeys[] = {
    {L"client/bg", COLOR_WINDOW},
    {L"client/text", COLOR_WINDOWTEXT},
    {L"client/control_bg", COLOR_WINDOW},
    {L"client/trim", COLOR_WINDOWTEXT},
    {L"button/bg", COLOR_BTNFACE},
    {L"button/bg/hilite", COLOR_BTNFACE},
    {L"button/bg/focus", COLOR_BTNFACE},
    {L"button/bg/hilite_focus", COLOR_BTNFACE},
    {L"button/text", COLOR_BTNTEXT},
    {L"button/text/disabled", COLOR_GRAYTEXT},
    {L"button/text/disable", COLOR_GRAYTEXT},
    {L"group/frame", COLOR_WINDOWTEXT},
    {L"group/text", COLOR_WINDOWTEXT},
    {L"nav/bg", COLOR_WINDOW},
    {L"nav/frame", COLOR_HIGHLIGHT},
    {L"nav/frame/alt", COLOR_HIGHLIGHT},
    {L"nav/frame/hilite", COLOR_HIGHLIGHT},
    {L"nav/frame/caption", COLOR_HIGHLIGHTTEXT},
    {L"nav/button/inactive", COLOR_BTNFACE},
    {L"nav/button/text", COLOR_BTNTEXT},
    {L"scantree/bg", COLOR_WINDOW},
    {L"scantree/bg/hilite", COLOR_WINDOW},
    {L"scantree/frame", COLOR_WINDOWTEXT},
    {L"scantree/frame/hilite", COLOR_HIGHLIGHT},
    {L"scantree/img/bg", COLOR_WINDOW},
    {L"scantree/img/bg/alt", COLOR_WINDOW},
    {L"scantree/img/frame", COLOR_WINDOWTEXT},
    {L"scantree/check/box", COLOR_WINDOWTEXT},
    {L"scantree/check/bg", COLOR_WINDOW},
    {L"scantree/check/shade", COLOR_WINDOW},
    {L"scantree/check/mark", COLOR_WINDOWTEXT},
    {L"scantree/check/disable/box", COLOR_GRAYTEXT},
    {L"scantree/check/disable/bg", COLOR_WINDOW},
    {L"scantree/check/disable/shade", COLOR_WINDOW},
    {L"scantree/check/disable/mark", COLOR_GRAYTEXT},
    {L"scantree/text", COLOR_WINDOWTEXT},
    {L"scantree/text/disable", COLOR_GRAYTEXT},
    {L"scantree/text/category", COLOR_WINDOWTEXT},
    {L"scantree/text/count", COLOR_WINDOWTEXT},
    {L"scantree/text/show_hide", COLOR_HOTLIGHT},
};

}  // namespace

bool HighContrastOn() {
    if (g_forced >= 0) return g_forced == 1;
    if (!g_systemHighContrast) g_systemHighContrast = QuerySystem();
    return *g_systemHighContrast;
}

void RefreshHighContrast() { g_systemHighContrast.reset(); }

void ForceHighContrast(int mode) { g_forced = mode < 0 ? -1 : (mode ? 1 : 0); }

int HighContrastColorIndex(const std::wstring& key) {
    std::wstring trimmed = key;
    while (!trimmed.empty() && trimmed.front() == L'/') trimmed.erase(0, 1);
    while (!trimmed.empty() && trimmed.back() == L'/') trimmed.pop_back();
    for (const KeyColor& k : kKeys)
        if (trimmed == k.key) return k.index;
    return trimmed.find(L"text") != std::wstring::npos ? COLOR_WINDOWTEXT : COLOR_WINDOW;
}
