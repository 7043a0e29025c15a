#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "ui/SkinText.h"

namespace {

struct ExpandCase {
    const char* name;
    std::wstring text;
    std::wstring expected;
};

std::wstring ExpandWith(const std::map<std::wstring, std::wstring>& values, const std::wstring& text) {
    return ExpandSkinText(text, [&](const std::wstring& name, std::wstring& value) {
        const auto it = values.find(name);
        if (it == values.end()) return false;
        value = it->second;
        return true;
    });
}

TEST(SkinText, ExpandsMacrosAndEscapes) {
    const std::map<std::wstring, std::wstring> values = {
        {L"app", L"Velsprit"}, {L"pid", L"118"}, {L"nested", L"[%app%] [%pid%]"}, {L"empty", L""}};
    const ExpandCase cases[] = {
        {"plain text", L"no macros", L"no macros"},
        {"string and integer with a line break", L"[%app%]\\n[%pid%]", L"Velsprit\n118"},
        {"same macro twice", L"[%app%] and [%app%]", L"Velsprit and Velsprit"},
        {"value holding macros", L"<[%nested%]>", L"<Velsprit 118>"},
        {"empty value", L"a[%empty%]b", L"ab"},
        {"unknown macro stays", L"[%nope%] [%app%]", L"[%nope%] Velsprit"},
        {"unclosed macro stays", L"[%app", L"[%app"},
        {"macro inside an unknown one", L"[%x [%app%]", L"[%x Velsprit"},
        {"entities", L"&lt;b&gt; &amp;", L"<b> &amp;"},
        {"escapes after expansion", L"[%app%]\\n", L"Velsprit\n"},
    };
    for (const ExpandCase& c : cases) EXPECT_EQ(ExpandWith(values, c.text), c.expected) << c.name;
}

TEST(SkinText, SelfReferringMacrosEnd) {
    const std::map<std::wstring, std::wstring> values = {{L"loop", L"x[%loop%]"}, {L"a", L"[%b%]"}, {L"b", L"[%a%]"}};
    const std::wstring grown = ExpandWith(values, L"[%loop%]");
    EXPECT_LE(grown.size(), 70000u);
    EXPECT_EQ(grown.substr(0, 3), L"xxx");
    EXPECT_FALSE(ExpandWith(values, L"[%a%]").empty());
}

TEST(SkinText, ParsesDecimalNumbersAndFlags) {
    struct NumberCase {
        const wchar_t* text;
        long expected;
    };
    const NumberCase numbers[] = {{L"12", 12},      {L"01", 1},          {L"  -7x", -7},
                                  {L"abc", 0},      {L"", 0},            {L"99999999999", LONG_MAX},
                                  {L"-99999999999", LONG_MIN}, {L"+5", 5}, {nullptr, 0}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(ParseDecimalLong(c.text), c.expected) << (c.text ? "text" : "null");

    for (const wchar_t* yes : {L"1", L"True", L"true", L"yes", L"Y", L"10"}) EXPECT_TRUE(ParseSkinFlag(yes)) << yes;
    for (const wchar_t* no : {L"0", L"no", L"false", L"", L" yes", L"on"}) EXPECT_FALSE(ParseSkinFlag(no)) << no;
    EXPECT_FALSE(ParseSkinFlag(nullptr));
}

}  // namespace
