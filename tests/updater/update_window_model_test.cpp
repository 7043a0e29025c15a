// The update window's plain parts: rows from the library's events, the
// event copies, the glow's movement, the caption layout, the promotion
// page and the proxy port's characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/GdiPlusLogo.h"
#include "updater/HtmlCtrl.h"
#include "updater/CaptionFrame.h"
#include "updater/MarlodinUpdateParam.h"
#include "updater/ProxyPortEdit.h"
#include "updater/QuilletProgressCtrl.h"
#include "updater/UpdateEventQueue.h"
#include "updater/UpdateRows.h"

namespace {

RowEvent Row(int row, const wchar_t* name, int status, int percent) {
    return RowEvent{row, name != nullptr, name ? name : L"", status, percent};
}

TEST(UpdateRows, EventsMapToRows) {
    CUpdateRows rows;
    EXPECT_TRUE(rows.Apply(Row(-1, L"A", 1, 0)).appended);
    EXPECT_TRUE(rows.Apply(Row(-1, L"B", 1, -1)).appended);
    EXPECT_EQ(rows.Apply(Row(-1, L"C", 2, 0)).row, 2);
    EXPECT_EQ(rows.Apply(Row(-1, nullptr, 2, 0)).row, -1);  // no name, no row
    ASSERT_EQ(rows.Rows().size(), 3u);
    EXPECT_EQ(rows.Rows()[1].percent, CUpdateRows::kUnknownPercent);

    // Row -2 and -3 follow the rows last reported downloading and installing.
    EXPECT_EQ(rows.Apply(Row(-2, nullptr, 0, 50)).row, -1);
    rows.Apply(Row(1, nullptr, 13, 0));
    auto change = rows.Apply(Row(-2, nullptr, 0, 40));
    EXPECT_EQ(change.row, 1);
    EXPECT_TRUE(change.percentChanged);
    EXPECT_EQ(rows.Rows()[1].percent, 40);
    rows.Apply(Row(2, nullptr, 7, -2));
    EXPECT_EQ(rows.InstallingRow(), 2);
    change = rows.Apply(Row(-3, nullptr, 8, -2));
    EXPECT_EQ(change.row, 2);
    EXPECT_TRUE(change.statusChanged);
    EXPECT_FALSE(change.percentChanged);
    EXPECT_EQ(rows.Rows()[2].status, 8);

    // An unchanged percent is no change.
    EXPECT_FALSE(rows.Apply(Row(1, nullptr, 0, 40)).percentChanged);

    // Removing a row moves the remembered ones with it; -1 removes all.
    EXPECT_TRUE(rows.Remove(0));
    EXPECT_EQ(rows.DownloadingRow(), 0);
    EXPECT_EQ(rows.InstallingRow(), 1);
    EXPECT_TRUE(rows.Remove(0));
    EXPECT_EQ(rows.DownloadingRow(), -1);
    EXPECT_FALSE(rows.Remove(5));
    EXPECT_TRUE(rows.Remove(-1));
    EXPECT_TRUE(rows.Rows().empty());
    EXPECT_FALSE(rows.Remove(-1));
}

// What the library may send that the window has no place for.
TEST(UpdateRows, HostileEvents) {
    CUpdateRows rows;
    rows.Apply(Row(-1, L"A", 1, 0));
    const struct {
        const char* name;
        RowEvent event;
        int percent;
        int status;
    } cases[] = {
        {"row beyond the list", Row(7, nullptr, 9, 50), 0, 1},
        {"row below -3", Row(-9, nullptr, 9, 50), 0, 1},
        {"negative percent", Row(0, nullptr, 0, -50), 0, 1},
        {"percent over 100", Row(0, nullptr, 0, 500), 100, 1},
        {"unknown status", Row(0, nullptr, 99, -2), 100, 99},
        {"negative status", Row(0, nullptr, -4, -2), 100, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows.Apply(c.event);
        ASSERT_EQ(rows.Rows().size(), 1u);
        EXPECT_EQ(rows.Rows()[0].percent, c.percent);
        EXPECT_EQ(rows.Rows()[0].status, c.status);
    }
    EXPECT_EQ(CUpdateRows::StatusTextId(99), 0u);
    EXPECT_EQ(CUpdateRows::StatusTextId(-4), 0u);
    EXPECT_EQ(CUpdateRows::StatusTextId(11), 130u);
    EXPECT_EQ(CUpdateRows::StatusTextId(18), 140u);

    rows.Apply(Row(-1, std::wstring(5000, L'n').c_str(), 1, 0));
    EXPECT_EQ(rows.Rows()[1].product.size(), CUpdateRows::kMaxProductChars);
}

TEST(UpdateEventQueue, CopiesAreBoundedAndNullRecordsDropped) {
    QueuedEvent event;
    EXPECT_FALSE(CUpdateEventQueue::Copy(QUILLET_EVENT_ITEM, 0, event));
    const std::wstring longText(10000, L'w');
    ASSERT_TRUE(CUpdateEventQueue::Copy(QUILLET_EVENT_WARNING, reinterpret_cast<INT_PTR>(longText.c_str()), event));
    EXPECT_EQ(event.text.size(), CUpdateEventQueue::kMaxText);
    ASSERT_TRUE(CUpdateEventQueue::Copy(QUILLET_EVENT_WARNING, 0, event));
    EXPECT_TRUE(event.text.empty());
    const ItemProgress item = {-1, nullptr, 3, 20};
    ASSERT_TRUE(CUpdateEventQueue::Copy(QUILLET_EVENT_ITEM, reinterpret_cast<INT_PTR>(&item), event));
    EXPECT_TRUE(event.hasRow);
    EXPECT_FALSE(event.row.hasName);
    EXPECT_EQ(event.row.percent, 20);
}

TEST(QuilletProgressCtrl, GlowMovement) {
    // Moving glow: 0.5 px/ms over the whole bar, then one picture width left.
    EXPECT_FLOAT_EQ(AdvanceGlow(0, 20, true, 114, 300, false), 10);
    EXPECT_FLOAT_EQ(AdvanceGlow(295, 20, true, 114, 300, false), -114);
    EXPECT_FLOAT_EQ(AdvanceGlow(295, 20, true, 0, 300, false), -114);  // no picture
    // Known progress: 0.4 px/ms over the filled part, four widths back.
    EXPECT_FLOAT_EQ(AdvanceGlow(0, 20, false, 100, 300, false), 8);
    EXPECT_FLOAT_EQ(AdvanceGlow(299, 20, false, 100, 300, false), -400);
    // A full bar holds its glow still.
    EXPECT_FLOAT_EQ(AdvanceGlow(50, 20, false, 100, 300, true), 50);
}

TEST(UpdateFrame, CaptionLayout) {
    const SIZE client = {600, 400};
    const UpdateFrameLayout with = LayoutUpdateFrame(client, 20, true, true, SIZE{22, 22}, 5, 2);
    EXPECT_EQ(with.captionHeight, 24);
    EXPECT_EQ(with.bandHeight, 29);
    EXPECT_EQ(with.closeButton.right, 600 - (29 - 22) / 2);
    EXPECT_EQ(with.closeButton.top, 4);
    EXPECT_EQ(with.minimizeButton.right, with.closeButton.left);
    EXPECT_EQ(with.content.left, 7);
    EXPECT_EQ(with.content.top, 7 + 24 + 1);
    EXPECT_EQ(with.content.bottom, 393);

    // No title: no caption bar and no buttons, so nothing to drag by.
    const UpdateFrameLayout without = LayoutUpdateFrame(client, 20, false, true, SIZE{22, 22}, 5, 2);
    EXPECT_EQ(without.captionHeight, 0);
    EXPECT_TRUE(IsRectEmpty(&without.closeButton));
    EXPECT_TRUE(IsRectEmpty(&without.minimizeButton));
}

TEST(GdiPlusLogo, PicturesKeepTheirSizeUnlessTooLarge) {
    const struct {
        SIZE picture, box, expected;
    } cases[] = {
        {{48, 20}, {96, 34}, {48, 20}},
        {{48, 48}, {96, 34}, {34, 34}},
        {{200, 50}, {100, 100}, {100, 25}},
        {{0, 0}, {100, 100}, {0, 0}},
    };
    for (const auto& c : cases) {
        const SIZE got = FitPictureSize(c.picture, c.box);
        EXPECT_EQ(got.cx, c.expected.cx);
        EXPECT_EQ(got.cy, c.expected.cy);
    }
}

TEST(HtmlCtrl, AppLinksPromotionPageAndPictures) {
    const std::vector<HtmlCommand> table = {{L"BUTTON_CLICK", 1131}};
    const struct {
        const wchar_t* address;
        bool isApp;
        int command;
    } links[] = {
        {L"app:BUTTON_CLICK", true, 1131}, {L"APP:button_click", true, 1131}, {L"app:other", true, 0},
        {L"app:", true, 0},                {L"http://x/app:BUTTON_CLICK", false, 0},
    };
    for (const auto& l : links) {
        const AppLink got = LookUpAppLink(l.address, table);
        EXPECT_EQ(got.isApp, l.isApp) << l.address;
        EXPECT_EQ(got.command, l.command) << l.address;
    }

    const std::wstring page = BuildPromotionHtml(L"C:\\promo\\a&b.png", L"app:BUTTON_CLICK\"x");
    const PromotionContent content = ParsePromotionHtml(page);
    EXPECT_EQ(content.picture, L"C:\\promo\\a&b.png");
    EXPECT_EQ(content.link, L"app:BUTTON_CLICK\"x");
    const PromotionContent loose = ParsePromotionHtml(L"<P><A HREF='app:go'><IMGX src=no><IMG SRC=file:///C:/p.png>");
    EXPECT_EQ(loose.link, L"app:go");
    EXPECT_EQ(loose.picture, L"file:///C:/p.png");
    EXPECT_EQ(ParsePromotionHtml(L"<img src=\"unterminated").picture, L"");

    EXPECT_EQ(LocalPicturePath(L"file:///C:/p.png"), L"C:\\p.png");
    EXPECT_EQ(LocalPicturePath(L"C:\\p.png"), L"C:\\p.png");
    EXPECT_EQ(LocalPicturePath(L"http://server/p.png"), L"");
}

TEST(HtmlCtrl, NoEngineIsFoundQuickly) {
    const DWORD start = GetTickCount();
    const bool available = CHtmlCtrl::EngineAvailable();
    EXPECT_LT(GetTickCount() - start, 5000u);
    RecordProperty("engine", available ? "yes" : "no");
}

TEST(ProxyPortEdit, DigitsBackspaceAndSpaceOnly) {
    for (wchar_t c : std::wstring(L"0123456789 \b")) EXPECT_TRUE(IsProxyPortChar(c)) << static_cast<int>(c);
    for (wchar_t c : std::wstring(L"aZ-.:\t\x00e4")) EXPECT_FALSE(IsProxyPortChar(c)) << static_cast<int>(c);
}

}  // namespace
