#include "updater/CommandLineParser.h"

namespace {

bool EndsWord(wchar_t c) { return c == L'/' || c == L' ' || c == L','; }

}  // namespace

CCommandLineParser::CCommandLineParser(const std::wstring& text) {
    size_t i = text.find(L'/');
    while (i != std::wstring::npos && i < text.size()) {
        // text[i] is '/': the key runs to the next separator or colon.
        size_t end = ++i;
        while (end < text.size() && !EndsWord(text[end]) && text[end] != L':') ++end;
        const std::wstring key = text.substr(i, end - i);
        std::vector<std::wstring>& values = m_values[key];
        i = end;
        if (i < text.size() && text[i] == L':') {
            ++i;
            for (;;) {
                std::wstring value;
                if (i < text.size() && text[i] == L'"') {
                    ++i;
                    while (i < text.size()) {
                        if (text[i] == L'"') {
                            if (i + 1 < text.size() && text[i + 1] == L'"') {
                                value += L'"';
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        value += text[i++];
                    }
                } else {
                    while (i < text.size() && !EndsWord(text[i])) value += text[i++];
                }
                values.push_back(value);
                if (i < text.size() && text[i] == L',') {
                    ++i;
                    continue;
                }
                break;
            }
        }
        i = text.find(L'/', i);
    }
}

std::wstring CCommandLineParser::Value(const std::wstring& key) const {
    const auto found = m_values.find(key);
    if (found == m_values.end() || found->second.empty()) return std::wstring();
    return found->second.front();
}
