#include "ui/SkinText.h"

#include <climits>
#include <cwchar>

namespace {

// Bounds that keep self-referring macros from expanding forever.
constexpr int kMaxReplacements = 256;
constexpr size_t kMaxExpandedLength = 65536;

void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (size_t pos = text.find(from); pos != std::wstring::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Replaces every occurrence of macro from start on by value; false when a
// bound was reached, which ends macro processing.
bool ReplaceMacro(std::wstring& text, size_t start, const std::wstring& macro, const std::wstring& value,
                  int& replacements) {
    for (size_t pos = text.find(macro, start); pos != std::wstring::npos; pos = text.find(macro, pos + value.size())) {
        if (++replacements > kMaxReplacements || text.size() - macro.size() + value.size() > kMaxExpandedLength)
            return false;
        text.replace(pos, macro.size(), value);
    }
    return true;
}

}  // namespace

long ParseDecimalLong(const wchar_t* text) {
    if (!text) return 0;
    const long long value = std::wcstoll(text, nullptr, 10);
    if (value > LONG_MAX) return LONG_MAX;
    if (value < LONG_MIN) return LONG_MIN;
    return static_cast<long>(value);
}

bool ParseSkinFlag(const wchar_t* text) {
    if (!text) return false;
    switch (text[0]) {
    case L'1': case L'T': case L't': case L'Y': case L'y': return true;
    default: return false;
    }
}

std::wstring ExpandSkinText(std::wstring text, const MacroLookup& lookup) {
    static const std::wstring kOpen = L"[%", kClose = L"%]";
    int replacements = 0;
    size_t start = text.find(kOpen);
    while (start != std::wstring::npos) {
        const size_t close = text.find(kClose, start + kOpen.size());
        if (close == std::wstring::npos) break;
        const std::wstring name = text.substr(start + kOpen.size(), close - start - kOpen.size());
        std::wstring value;
        if (!lookup(name, value)) {
            // Unknown name: leave it in place and look for the next macro
            // inside or after it.
            start = text.find(kOpen, start + kOpen.size());
            continue;
        }
        const std::wstring macro = text.substr(start, close + kClose.size() - start);
        if (!ReplaceMacro(text, start, macro, value, replacements)) break;
        start = text.find(kOpen, start);
    }
    ReplaceAll(text, L"&lt;", L"<");
    ReplaceAll(text, L"&gt;", L">");
    ReplaceAll(text, L"\\n", L"\n");
    return text;
}
