// The promotion: the request for the installed products, the answer, and
// what may reach the HTML view and the shell.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "updater/HtmlCtrl.h"
#include "updater/ProductPromotion.h"

using testsupport::TempDir;

namespace {

const wchar_t kHead[] = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><REQUEST><VID>1</VID><PRODUCTLIST>";

TEST(PromotionRequest, ProductsInOrderAndAnEmptyList) {
    EXPECT_EQ(BuildPromotionRequest({}), std::wstring(kHead) + L"</PRODUCTLIST></REQUEST>");
    const std::wstring product = L"<CPID>0</CPID><LID>EN</LID><VID>1</VID><LKEY>0</LKEY><LSTATUS>1</LSTATUS>"
                                 L"<EXPIRYDATE>0</EXPIRYDATE></PRODUCT>";
    EXPECT_EQ(BuildPromotionRequest({{L"p", L"a", 7}, {L"p", L"b", 0}}),
              std::wstring(kHead) + L"<PRODUCT><PID>7</PID>" + product + L"<PRODUCT><PID>0</PID>" + product +
                  L"</PRODUCTLIST></REQUEST>");
}

TEST(PromotionRequest, ProductsFromBothKeysWithTheirPids) {
    const std::wstring base = L"Software\\TavrelPromotionTest";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, base.c_str());
    auto make = [&](const std::wstring& key, const DWORD* pid) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (base + L"\\" + key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        if (pid) RegSetValueExW(k, L"PID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(pid), sizeof(*pid));
        else RegSetValueExW(k, L"PID", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"12"), 6);  // not a number
        RegCloseKey(k);
    };
    const DWORD first = 101, second = 202;
    make(L"One\\Alpha", &first);
    make(L"One\\Beta", nullptr);
    make(L"Two\\Gamma", &second);
    ProductConfig config;
    config.updateRegPreset = base + L"\\One";
    config.updateRegPreset2 = base + L"\\Two";
    const std::vector<CProductInfo> products = CollectProducts(config);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, base.c_str());
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(products[0].name, L"Alpha");
    EXPECT_EQ(products[0].pid, 101u);
    EXPECT_EQ(products[1].name, L"Beta");
    EXPECT_EQ(products[1].pid, 0u);
    EXPECT_EQ(products[2].parent, base + L"\\Two");
    EXPECT_EQ(products[2].pid, 202u);
    EXPECT_TRUE(CollectProducts(ProductConfig()).empty());
}

TEST(PromotionAnswer, FirstElementsDepthFirstCut) {
    const PromotionAnswer answer = ParsePromotionAnswer(
        L"<R><X><ADS>http://a.example/1.png</ADS></X><ADS>http://a.example/2.png</ADS>"
        L"<ACTIONDATA><!--c--><![CDATA[https://a.example/go?x=1&y=2]]></ACTIONDATA></R>");
    EXPECT_EQ(answer.ads, L"http://a.example/1.png");
    EXPECT_EQ(answer.action, L"https://a.example/go?x=1&y=2");
    EXPECT_EQ(ParsePromotionAnswer(L"<R><ADS>" + std::wstring(400, L'a') + L"</ADS></R>").ads.size(), 255u);
    EXPECT_EQ(ParsePromotionAnswer(L"not xml <ADS>x").ads, L"");
}

TEST(Promotion, OnlyWebAddressesReachTheViewAndTheShell) {
    const std::wstring fallback = L"C:\\Program Files\\Maker\\Images\\ad_generic.jpg";
    const struct {
        const char* name;
        const wchar_t* ads;
        const wchar_t* action;
        bool advert;
    } cases[] = {
        {"honest", L"http://promo.example/ad.png", L"https://shop.example/buy", true},
        {"no action", L"http://promo.example/ad.png", L"", false},
        {"no picture", L"", L"https://shop.example/buy", false},
        {"script in the picture", L"http://x/'><script>alert(1)</script>", L"https://shop.example/", false},
        {"javascript picture", L"javascript:alert(1)", L"https://shop.example/", false},
        {"local program action", L"http://promo.example/ad.png", L"C:\\Windows\\System32\\calc.exe", false},
        {"file action", L"http://promo.example/ad.png", L"file:///C:/Windows/notepad.exe", false},
        {"command action", L"http://promo.example/ad.png", L"cmd /c calc", false},
        {"action with a space", L"http://promo.example/ad.png", L"http://x.example/ a", false},
        {"scheme only", L"http://", L"https://shop.example/", false},
    };
    for (const auto& c : cases) {
        const Promotion promotion = MakePromotion({c.ads, c.action}, fallback);
        if (c.advert) {
            EXPECT_EQ(promotion.action, c.action) << c.name;
            EXPECT_NE(promotion.html.find(L"<A HREF='app:BUTTON_CLICK'><IMG src='" + std::wstring(c.ads) + L"'"),
                      std::wstring::npos)
                << c.name;
        } else {
            // The local picture without a link, never the server's texts.
            EXPECT_EQ(promotion.action, L"") << c.name;
            EXPECT_EQ(promotion.html.find(L"HREF"), std::wstring::npos) << c.name;
            EXPECT_NE(promotion.html.find(L"<IMG src='" + fallback + L"' border=0>"), std::wstring::npos) << c.name;
            if (*c.ads) {
                EXPECT_EQ(promotion.html.find(c.ads), std::wstring::npos) << c.name;
            }
        }
    }
    EXPECT_EQ(MakePromotion({L"", L""}, L"").html, L"");
}

TEST(Promotion, AddressesAreEscapedForTheAttribute) {
    // A quote in an address is refused; the escaping still holds for what
    // the view reads back.
    EXPECT_EQ(EscapeHtmlAttribute(L"a&b<c>d\"e'f"), L"a&amp;b&lt;c&gt;d&quot;e&#39;f");
    const Promotion promotion =
        MakePromotion({L"http://promo.example/ad.png?a=1&b=2", L"https://shop.example/"}, L"");
    EXPECT_NE(promotion.html.find(L"ad.png?a=1&amp;b=2'"), std::wstring::npos);
    EXPECT_EQ(ParsePromotionHtml(promotion.html).picture, L"http://promo.example/ad.png?a=1&b=2");
    EXPECT_EQ(ParsePromotionHtml(promotion.html).link, L"app:BUTTON_CLICK");
    // A folder with an apostrophe stays inside the attribute.
    const Promotion local = MakePromotion({}, L"C:\\O'Brien\\Images\\ad_generic.jpg");
    EXPECT_EQ(ParsePromotionHtml(local.html).picture, L"C:\\O'Brien\\Images\\ad_generic.jpg");
}

TEST(Promotion, FallbackPictureOnlyWhenItExists) {
    TempDir dir;
    EXPECT_EQ(FallbackPicture(dir.path()), L"");
    CreateDirectoryW((dir / L"Images").c_str(), nullptr);
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / L"Images\\ad_generic.jpg", "jpg"));
    EXPECT_EQ(FallbackPicture(dir.path()), dir / L"Images\\ad_generic.jpg");
}

}  // namespace
