#pragma once
#include <string>
#include <vector>

#include "updater/ProductConfig.h"
#include "updater/UpdaterHttp.h"

// One installed product of the maker: HKLM\<parent>\<name>, with its "PID".
struct CProductInfo {
    std::wstring parent;
    std::wstring name;
    unsigned long pid = 0;  // 0 when the key has no REG_DWORD "PID"
};

// The installed products: the subkeys of HKLM\UPDATE_REG_PRESET, then of
// HKLM\UPDATE_REG_PRESET2, in enumeration order.
std::vector<CProductInfo> CollectProducts(const ProductConfig& config);

// The request document for the products (UTF-16; sent as UTF-8 with its
// terminating zero byte).
std::wstring BuildPromotionRequest(const std::vector<CProductInfo>& products);

// The texts of the first ADS and ACTIONDATA elements of an answer (depth
// first), cut to 255 characters; empty when absent or when the answer is
// no XML.
struct PromotionAnswer {
    std::wstring ads;
    std::wstring action;
};
PromotionAnswer ParsePromotionAnswer(const std::wstring& text);

// Whether text is an http or https address with a host and no spaces,
// control characters, quotes or angle brackets: the only kind of address
// the promotion may show or open.
bool IsWebAddress(const std::wstring& text);

// Text made safe for an HTML attribute in single or double quotes.
std::wstring EscapeHtmlAttribute(const std::wstring& text);

// What the update window shows: the HTML (empty: nothing) and the address a
// click opens (empty: none).
struct Promotion {
    std::wstring html;
    std::wstring action;
};
// The advertisement when both addresses are web addresses; otherwise the
// local picture (fallbackPicture, when it is not empty) without a link.
Promotion MakePromotion(const PromotionAnswer& answer, const std::wstring& fallbackPicture);

// program folder + "\Images\ad_generic.jpg" when that file exists, else
// empty.
std::wstring FallbackPicture(const std::wstring& programFolder);

// The whole step: collect, ask the promotion server (URL_PROMO_SERVER,
// through the proxy when one is given as "host:port"), make the promotion.
// Every failure falls back to the local picture.
Promotion RunPromotionStep(const ProductConfig& config, const std::wstring& programFolder, const std::wstring& proxy,
                           const UpdaterPostLimits& limits = UpdaterPostLimits{15000, 64 * 1024});
