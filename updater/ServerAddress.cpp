#include "updater/ServerAddress.h"

#include <windows.h>

#include "base/PortNumber.h"

namespace {

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == L' ' || text[begin] == L'\t')) ++begin;
    while (end > begin && (text[end - 1] == L' ' || text[end - 1] == L'\t')) --end;
    return text.substr(begin, end - begin);
}

bool IsHostChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'-' || c == L'_';
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

bool ParseServerAddress(const std::wstring& text, ServerAddress& server) {
    std::wstring rest = Trim(text);
    ServerAddress parsed;
    static const std::wstring https = L"https://";
    if (rest.size() >= https.size() && EqualNoCase(rest.substr(0, https.size()), https)) {
        parsed.secure = true;
        parsed.port = 443;
        rest = rest.substr(https.size());
    }
    const size_t colon = rest.find(L':');
    parsed.host = rest.substr(0, colon);
    if (parsed.host.empty() || parsed.host.size() > 253) return false;
    for (wchar_t c : parsed.host)
        if (!IsHostChar(c)) return false;
    if (colon != std::wstring::npos) {
        if (!ParsePortNumber(rest.substr(colon + 1), parsed.port)) return false;
    }
    server = parsed;
    return true;
}

std::vector<std::wstring> SplitServerList(const std::wstring& list) {
    std::vector<std::wstring> servers;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        const std::wstring item = Trim(list.substr(start, comma - start));
        if (!item.empty()) servers.push_back(item);
        start = comma + 1;
    }
    return servers;
}

bool IsListedServer(const std::wstring& server, const std::vector<std::wstring>& list) {
    const std::wstring wanted = Trim(server);
    if (wanted.empty()) return false;
    for (const auto& listed : list)
        if (EqualNoCase(listed, wanted)) return true;
    return false;
}
