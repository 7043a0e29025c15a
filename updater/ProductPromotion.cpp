#include "updater/ProductPromotion.h"

#include <windows.h>

#include <cwchar>
#include <pugixml.hpp>

#include "base/UniqueResource.h"
#include "base/Utf8Text.h"

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* start) {
    const size_t n = wcslen(start);
    return text.size() >= n &&
           CompareStringOrdinal(text.c_str(), static_cast<int>(n), start, static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

std::wstring FirstText(const pugi::xml_node& element) {
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
    return std::wstring();
}

std::wstring FirstElementText(const pugi::xml_document& document, const wchar_t* name) {
    const pugi::xml_node found = document.find_node([&](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && wcscmp(node.name(), name) == 0;
    });
    std::wstring text = found ? FirstText(found) : std::wstring();
    if (text.size() > 255) text.resize(255);
    return text;
}

void AddProducts(const std::wstring& parent, std::vector<CProductInfo>& products) {
    if (parent.empty()) return;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return;
    UniqueHKey key(raw);
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        DWORD length = 256;
        const LSTATUS status = RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;  // a name over 255 characters is not a product of ours
        if (status != ERROR_SUCCESS) break;
        products.push_back({parent, name, 0});
    }
}

}  // namespace

std::vector<CProductInfo> CollectProducts(const ProductConfig& config) {
    std::vector<CProductInfo> products;
    AddProducts(config.updateRegPreset, products);
    AddProducts(config.updateRegPreset2, products);
    for (auto& p : products) {
        DWORD pid = 0, size = sizeof(pid);
        if (RegGetValueW(HKEY_LOCAL_MACHINE, (p.parent + L"\\" + p.name).c_str(), L"PID", RRF_RT_REG_DWORD, nullptr,
                         &pid, &size) == ERROR_SUCCESS)
            p.pid = pid;
    }
    return products;
}

std::wstring BuildPromotionRequest(const std::vector<CProductInfo>& products) {
    std::wstring request = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><REQUEST><VID>1</VID><PRODUCTLIST>";
    for (const auto& p : products) {
        wchar_t pid[40] = {};
        swprintf(pid, 40, L"<PID>%d</PID>", static_cast<int>(p.pid));
        request += L"<PRODUCT>";
        request += pid;
        request += L"<CPID>0</CPID><LID>EN</LID><VID>1</VID><LKEY>0</LKEY><LSTATUS>1</LSTATUS>"
                   L"<EXPIRYDATE>0</EXPIRYDATE></PRODUCT>";
    }
    return request + L"</PRODUCTLIST></REQUEST>";
}

PromotionAnswer ParsePromotionAnswer(const std::wstring& text) {
    PromotionAnswer answer;
    pugi::xml_document document;
    if (!document.load_string(text.c_str())) return answer;
    answer.ads = FirstElementText(document, L"ADS");
    answer.action = FirstElementText(document, L"ACTIONDATA");
    return answer;
}

bool IsWebAddress(const std::wstring& text) {
    size_t host = 0;
    if (StartsWithNoCase(text, L"http://"))
        host = 7;
    else if (StartsWithNoCase(text, L"https://"))
        host = 8;
    else
        return false;
    if (host >= text.size() || text[host] == L'/' || text[host] == L'\\' || text[host] == L'@') return false;
    for (wchar_t c : text)
        if (c <= 0x20 || c == 0x7F || c == L'"' || c == L'\'' || c == L'<' || c == L'>' || c == L'\\' || c == L'`')
            return false;
    return true;
}

std::wstring EscapeHtmlAttribute(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

Promotion MakePromotion(const PromotionAnswer& answer, const std::wstring& fallbackPicture) {
    Promotion promotion;
    if (IsWebAddress(answer.ads) && IsWebAddress(answer.action)) {
        promotion.html = L"<HTML><HEAD><STYLE type='text/css'>body{ margin:0 0 0 0; }</STYLE></HEAD>"
                         L"<BODY scroll='no'><A HREF='app:BUTTON_CLICK'><IMG src='" +
                         EscapeHtmlAttribute(answer.ads) + L"' border=0></A></BODY></HTML>";
        promotion.action = answer.action;
        return promotion;
    }
    if (!fallbackPicture.empty())
        promotion.html = L"<HTML><HEAD><STYLE type='text/css'>body{ margin:0 0 0 0; }</STYLE></HEAD>"
                         L"<BODY scroll='no'><IMG src='" +
                         EscapeHtmlAttribute(fallbackPicture) + L"' border=0></BODY></HTML>";
    return promotion;
}

std::wstring FallbackPicture(const std::wstring& programFolder) {
    const std::wstring path = programFolder + L"\\Images\\ad_generic.jpg";
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? path : std::wstring();
}

Promotion RunPromotionStep(const ProductConfig& config, const std::wstring& programFolder, const std::wstring& proxy,
                           const UpdaterPostLimits& limits) {
    PromotionAnswer answer;
    UpdaterPost post;
    if (ParseServerAddress(config.urlPromoServer, post.server)) {
        post.path = config.urlPromoAddress;
        post.agent = L"ProductPromotion";
        post.proxy = proxy;
        post.body = ToUtf8(BuildPromotionRequest(CollectProducts(config)));
        post.body.push_back('\0');
        UpdaterAnswer reply;
        if (PostToServer(post, limits, reply)) answer = ParsePromotionAnswer(FromUtf8(reply.bytes));
    }
    return MakePromotion(answer, FallbackPicture(programFolder));
}
