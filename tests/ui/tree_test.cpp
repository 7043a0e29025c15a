/*
 * Drives the scan tree in the gallery dialog through its window messages and checks the node
 * model, notifications, rendered pixels and the accessibility object it exposes. SetUp fetches the
 * tree's window; Insert builds one node through WM_TREE_INSERT_NODE, and FillChain uses it to
 * build the four-level chain most tests start from. Click and Key post input and then pump the
 * queue, so their effects are visible once they return, and Codes reads back the dialog's recorded
 * notification codes in order. Tests that delete a node keep its pointer only to show that the
 * tree refuses it afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GalleryDialog.h"
#include "GalleryIds.h"
#include "WidgetTestSupport.h"
#include "ui/AccessTestSupport.h"

using widgettest::Pump;
using widgettest::Rendered;
using widgettest::SkinRgb;

namespace {

class Tree : public widgettest::GalleryTest {
protected:
    // The ASSERT stops the test here if the dialog has no tree window, so the helpers below can
    // send to window without checking it.
    void SetUp() override {
        GalleryTest::SetUp();
        window = dialog->Tree().Window();
        ASSERT_NE(window, nullptr);
    }

    // Each row gets the text "row <id>" and, below level 4, the description "about row <id>",
    // which the hover test later reads back as the tooltip. The tree's answer to the message is
    // cast back to the node, so a refused parent yields null, as the batch test shows. Passing 1
    // as scroll makes the view follow the end, as the scrolling test shows.
    TreeNode* Insert(TreeNode* parent, int level, INT_PTR id, bool checked = true, bool expanded = true,
                     bool enabled = true, LPARAM scroll = 0) {
        auto* data = new NODE_DATA;
        data->level = level;
        data->id = id;
        data->text = L"row " + std::to_wstring(id);
        data->description = level < 4 ? L"about row " + std::to_wstring(id) : L"";
        // The three flags go into the initializer in the order expanded, enabled, checked; the
        // parameters list them in a different order.
        TreeInsertInfo info{parent, static_cast<BYTE>(expanded), static_cast<BYTE>(enabled),
                            static_cast<BYTE>(checked), data};
        auto* node = reinterpret_cast<TreeNode*>(
            SendMessageW(window, WM_TREE_INSERT_NODE, reinterpret_cast<WPARAM>(&info), scroll));
        Pump();  // layout and painting follow when the queue is looked at
        return node;
    }
    // Category 1 > application 2 > entity 3 > items 10, 11, 12.
    void FillChain() {
        // Root() as parent makes the category a top-level row, and each later call nests one level
        // deeper. With every row checked, the category starts at 3 of 3, as the first test
        // asserts.
        category = Insert(Tree_().Model().Root(), 1, 1);
        application = Insert(category, 2, 2);
        entity = Insert(application, 3, 3);
        for (int i = 0; i < 3; ++i) items.push_back(Insert(entity, 4, 10 + i));
    }
    CScanTree& Tree_() { return dialog->Tree(); }
    POINT Middle(const RECT& r) const { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Passing WM_LBUTTONDBLCLK as message gives a double click followed by a button-up. Both
    // messages are posted, so nothing happens until Pump runs.
    void Click(POINT p, UINT message = WM_LBUTTONDOWN) {
        PostMessageW(window, message, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        Pump();
    }
    void Key(UINT key) {
        PostMessageW(window, WM_KEYDOWN, key, 0);
        Pump();
    }
    // Only the codes are kept, so a test can compare a whole sequence in one assertion.
    std::vector<UINT> Codes() {
        std::vector<UINT> codes;
        for (const auto& n : dialog->Notifications()) codes.push_back(n.code);
        return codes;
    }

    HWND window = nullptr;
    TreeNode* category = nullptr;
    TreeNode* application = nullptr;
    TreeNode* entity = nullptr;
    std::vector<TreeNode*> items;
};

// Unticking items[0] makes it current before it is unchecked, so TREEN_CURRENT_CHANGED comes
// before TREEN_CHECKED. The count then drops from 3 to 2 on every ancestor, not only on the
// parent.
TEST_F(Tree, CheckBoxClicksCountUpTheTreeAndNotify) {
    FillChain();
    EXPECT_EQ(category->data->total, 3);
    EXPECT_EQ(category->data->selected, 3);
    EXPECT_EQ(Tree_().CountText(*category), L"3 selected");

    Click(Middle(Tree_().RowLayout(*items[0]).check));
    ASSERT_EQ(Codes(), (std::vector<UINT>{TREEN_CURRENT_CHANGED, TREEN_CHECKED}));
    EXPECT_EQ(dialog->Notifications().back().node, items[0]);
    EXPECT_EQ(dialog->Notifications().back().checked, 0);
    EXPECT_EQ(Tree_().Current(), items[0]);
    for (TreeNode* n : {entity, application, category}) EXPECT_EQ(n->data->selected, 2);

    // Unticking the application takes its items out of the category's count.
    Click(Middle(Tree_().RowLayout(*application).check));
    // The entity is still ticked itself, yet it reports 0 because it sits below the unchecked
    // application.
    EXPECT_EQ(category->data->selected, 0);
    EXPECT_EQ(Tree_().CountText(*category), L"0 selected");
    EXPECT_EQ(Tree_().CountText(*entity), L"0 selected") << "rows below an unchecked row count 0";
}

// Once the application is unticked, clicking the entity's check box changes nothing and sends no
// TREEN_CHECKED. Its expand box still works, so only the current-row and expanded notifications
// appear.
TEST_F(Tree, RowsBelowAnUncheckedRowCannotBeTickedButStillExpand) {
    FillChain();
    Click(Middle(Tree_().RowLayout(*application).check));
    dialog->Notifications().clear();
    Click(Middle(Tree_().RowLayout(*entity).check));
    EXPECT_EQ(entity->checked, 1) << "not live";
    Click(Middle(Tree_().RowLayout(*entity).expand));
    EXPECT_EQ(entity->expanded, 0);
    EXPECT_EQ(Codes(), (std::vector<UINT>{TREEN_CURRENT_CHANGED, TREEN_EXPANDED}));

    // A disabled row ignores its check box too.
    Click(Middle(Tree_().RowLayout(*application).check));  // live again
    // A disabled row ignores its check box, but its expand box still toggles. This reopens the
    // entity that was collapsed above, which is why expanded goes from 0 back to 1.
    Tree_().SetEnabled(entity, false);
    Click(Middle(Tree_().RowLayout(*entity).check));
    EXPECT_EQ(entity->checked, 1);
    Click(Middle(Tree_().RowLayout(*entity).expand));
    EXPECT_EQ(entity->expanded, 1);
}

TEST_F(Tree, DoubleClickTogglesRowsWithChildren) {
    FillChain();
    // The point is 10 px into the text area and vertically centred on the row, away from both the
    // check box and the expand box.
    const POINT text{Tree_().RowLayout(*entity).text.left + 10, Middle(Tree_().RowRect(entity)).y};
    Click(text, WM_LBUTTONDBLCLK);
    EXPECT_EQ(entity->expanded, 0);
    // The entity is collapsed after the first double click; this one on the check box unticks it
    // and leaves it collapsed.
    Click(Middle(Tree_().RowLayout(*entity).check), WM_LBUTTONDBLCLK);
    EXPECT_EQ(entity->expanded, 0) << "a double click on the check box toggles the check, not the row";
    EXPECT_EQ(entity->checked, 0);
}

// The key walk goes as follows. Left collapses an expanded row; on a collapsed top-level row it
// stays put. Right expands a collapsed row and, once it is open, moves to the first child. Left on
// a leaf moves to its parent. Down twice from the application passes the entity and lands on
// items[0].
TEST_F(Tree, KeyboardMovesTheCurrentRow) {
    FillChain();
    Tree_().SetCurrent(category, false, false);
    Key(VK_UP);
    EXPECT_EQ(Tree_().Current(), category) << "Up on the first row keeps it";
    Key(VK_LEFT);
    EXPECT_EQ(category->expanded, 0);
    Key(VK_LEFT);
    EXPECT_EQ(Tree_().Current(), category) << "Left on a top-level row never selects the root";
    Key(VK_RIGHT);
    EXPECT_EQ(category->expanded, 1);
    Key(VK_RIGHT);
    EXPECT_EQ(Tree_().Current(), application);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Tree_().Current(), items[0]);
    Key(VK_LEFT);
    EXPECT_EQ(Tree_().Current(), entity);
    Key(VK_SPACE);
    EXPECT_EQ(entity->checked, 0);
    // The tree claims every key through WM_GETDLGCODE, so the dialog manager hands it the arrow
    // keys and Space instead of using them for navigation.
    EXPECT_EQ(SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
}

// Three items fit in the client area, so the wheel leaves the position at 0. Sixty more rows make
// the scroll bar appear. End scrolls to ContentHeight() + 6 minus the client height, Home returns
// to 0, and Page Down moves by exactly one client height.
TEST_F(Tree, ScrollBarOnlyForTallContentAndTheWheelOnlyThen) {
    FillChain();
    EXPECT_FALSE(Tree_().HasScrollBar());
    SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(Tree_().ScrollPos(), 0);

    for (int i = 0; i < 60; ++i) Insert(entity, 4, 100 + i);
    EXPECT_TRUE(Tree_().HasScrollBar());
    SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_GT(Tree_().ScrollPos(), 0);
    Key(VK_END);
    RECT client{};
    GetClientRect(window, &client);
    const int bottom = Tree_().ScrollPos();
    EXPECT_EQ(bottom, Tree_().Model().ContentHeight() + 6 - client.bottom);
    Key(VK_HOME);
    EXPECT_EQ(Tree_().ScrollPos(), 0);
    Key(VK_NEXT);
    EXPECT_EQ(Tree_().ScrollPos(), client.bottom);

    // Inserting with lParam 1 follows the end; collapsing clamps the position.
    Insert(entity, 4, 500, true, false, true, 1);
    EXPECT_EQ(Tree_().ScrollPos(), Tree_().Model().ContentHeight() + 6 - client.bottom);
    Tree_().SetCurrent(entity, false, false);
    // Collapsing the entity hides its 64 items, so the content fits again: the scroll bar goes
    // away and the position is clamped to 0.
    Key(VK_LEFT);
    EXPECT_FALSE(Tree_().HasScrollBar());
    EXPECT_EQ(Tree_().ScrollPos(), 0);
}

// Each record names an earlier record by its index as its parent. The first record, with -1, goes
// under the root given in its info. Every level-4 record points at index 2, the entity.
TEST_F(Tree, BatchInsertionDeletionAndMessagesNamingNoNode) {
    std::vector<TreeBatchRecord> records;
    const auto add = [&](int level, int parentIndex, INT_PTR id) {
        auto* data = new NODE_DATA;
        data->level = level;
        data->id = id;
        records.push_back({TreeInsertInfo{Tree_().Model().Root(), 1, 1, 1, data}, parentIndex, nullptr});
    };
    add(1, -1, 1);
    add(2, 0, 2);
    add(3, 1, 3);
    for (int i = 0; i < 50; ++i) add(4, 2, 100 + i);
    add(4, 99, 999);  // names no earlier record: dropped, data freed
    TreeInsertBatch batch{records.data(), static_cast<UINT>(records.size())};
    // Of the 54 records, 53 are placed: the three chain rows and 50 items. The record that names
    // index 99 is skipped, and its inserted field stays null.
    EXPECT_EQ(SendMessageW(window, WM_TREE_INSERT_NODES, reinterpret_cast<WPARAM>(&batch), 0), 53);
    EXPECT_EQ(records.back().inserted, nullptr);
    TreeNode* top = records[0].inserted;
    // The top row counts only the 50 level-4 rows as its total, not the rows between them.
    EXPECT_EQ(top->data->total, 50);
    EXPECT_TRUE(Tree_().HasScrollBar());

    // Looking a node up by id also makes it the current row, as the next assertion checks.
    TreeNode* found = Tree_().FindById(3);
    EXPECT_EQ(found, records[2].inserted);
    EXPECT_EQ(Tree_().Current(), found) << "the found node becomes current";
    // Deleting the entity with lParam 1 takes its 50 items with it. The top's total falls to 0,
    // the current row clears, the scroll bar goes, and id 120 can no longer be found.
    SendMessageW(window, WM_TREE_DELETE_NODE, reinterpret_cast<WPARAM>(found), 1);
    EXPECT_EQ(top->data->total, 0);
    EXPECT_EQ(Tree_().Current(), nullptr);
    EXPECT_FALSE(Tree_().HasScrollBar());
    EXPECT_EQ(Tree_().FindById(120), nullptr);

    // Messages naming no node, or a deleted one, are ignored.
    SendMessageW(window, WM_TREE_DELETE_NODE, 0, 1);
    SendMessageW(window, WM_TREE_DELETE_NODE, reinterpret_cast<WPARAM>(found), 1);
    EXPECT_EQ(Insert(found, 4, 7), nullptr) << "parent deleted meanwhile";
    EXPECT_EQ(Insert(nullptr, 1, 8), nullptr);
    EXPECT_EQ(SendMessageW(window, WM_TREE_INSERT_NODE, 0, 0), 0);
    // After the deletions and the refused calls, only the batch's top row and its application are
    // left.
    EXPECT_EQ(Tree_().Model().NodeCount(), 2u);
}

// Unticking the application leaves items[0] with a check box drawn in the disabled colours. The
// tolerances differ by sample: 20 for the highlight and 40 for the check-box frames, against 4 and
// 6 for the flat panels.
TEST_F(Tree, PaintsPanelsHighlightAndDisabledCheckBoxesInTheSkinColours) {
    FillChain();
    Click(Middle(Tree_().RowLayout(*application).check));  // rows below it are not live
    Tree_().SetCurrent(items[1], false, false);
    Rendered shot(window);

    const ScanRowLayout cat = Tree_().RowLayout(*category);
    // The sample is 3 px in from the right and 4 px up from the bottom of the category's content,
    // inside its panel.
    EXPECT_COLOR_NEAR(shot.At(cat.content.right - 3, cat.content.bottom - 4), SkinRgb(L"scantree/bg"), 6)
        << "category panel";
    const RECT current = Tree_().RowRect(items[1]);
    // The sample is 40 px in from the right and 5 px below the top of the current row, where the
    // highlight lies.
    EXPECT_COLOR_NEAR(shot.At(current.right - 40, current.top + 5), SkinRgb(L"scantree/bg/hilite"), 20)
        << "top of the current row's highlight";
    const RECT plain = Tree_().RowRect(items[0]);
    EXPECT_COLOR_NEAR(shot.At(plain.right - 40, plain.top + 5), 0xFFFFFF, 4) << "rows under a category are white";

    const ScanRowLayout disabled = Tree_().RowLayout(*items[0]);
    EXPECT_COLOR_NEAR(shot.At(disabled.check.left, (disabled.check.top + disabled.check.bottom) / 2),
                      SkinRgb(L"scantree/check/disable/box"), 40)
        << "frame of a check box below an unchecked row";
    const ScanRowLayout live = Tree_().RowLayout(*application);
    EXPECT_COLOR_NEAR(shot.At(live.check.left, (live.check.top + live.check.bottom) / 2),
                      SkinRgb(L"scantree/check/box"), 40);
}

// The real cursor is also placed over the row, so hover tracking and the message agree on where
// the mouse is. The tooltip stays hidden until PumpFor has let the delay pass; it then shows the
// row's description, set by Insert. WM_MOUSELEAVE hides it at once.
TEST_F(Tree, HoverShowsTheRowTooltipAfterTheDelay) {
    FillChain();
    const RECT row = Tree_().RowRect(application);
    POINT at{Tree_().RowLayout(*application).text.left + 5, (row.top + row.bottom) / 2};
    POINT screen = at;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(GetFocus(), window) << "moving the mouse gives the tree the focus";
    EXPECT_FALSE(Tree_().Tooltip().IsShown());
    widgettest::PumpFor(400);
    EXPECT_TRUE(Tree_().Tooltip().IsShown());
    EXPECT_EQ(Tree_().Tooltip().Text(), L"about row 2");
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(Tree_().Tooltip().IsShown());
}

// The tree as a screen reader walks it: an outline whose children are the
// shown rows, each with its name (and count), level and states.
TEST_F(Tree, ScreenReadersSeeAnOutlineOfTheShownRows) {
    // Each child id comes from TreeChildId, and Children lists the shown rows in display order.
    // The Value is the level counted from 0, so the level-1 category reads "0". Rows that have
    // children add ", N selected" to their name.
    ComInitGuard com;
    FillChain();
    ComPtr<IAccessible> outline = accesstest::ClientObject(window);
    ASSERT_TRUE(outline);
    EXPECT_EQ(accesstest::Role(outline.get()), ROLE_SYSTEM_OUTLINE);
    EXPECT_EQ(accesstest::Name(outline.get()), L"Privacy traces");

    std::vector<long> rows;
    for (TreeNode* n : {category, application, entity, items[0], items[1], items[2]}) rows.push_back(TreeChildId(n));
    EXPECT_EQ(accesstest::Children(outline.get()), rows);

    const struct {
        TreeNode* row;
        const wchar_t* name;
        const wchar_t* level;
        long states;
    } cases[] = {
        {category, L"row 1, 3 selected", L"0", STATE_SYSTEM_EXPANDED | STATE_SYSTEM_CHECKED},
        {entity, L"row 3, 3 selected", L"2", STATE_SYSTEM_EXPANDED | STATE_SYSTEM_CHECKED},
        {items[1], L"row 11", L"3", STATE_SYSTEM_CHECKED},  // counted rows have no count of their own
    };
    for (const auto& c : cases) {
        const long id = TreeChildId(c.row);
        EXPECT_EQ(accesstest::Role(outline.get(), id), ROLE_SYSTEM_OUTLINEITEM);
        EXPECT_EQ(accesstest::Name(outline.get(), id), c.name);
        EXPECT_EQ(accesstest::Value(outline.get(), id), c.level) << accesstest::Name(outline.get(), id);
        // Only these state bits are compared; any others the tree reports are masked off.
        const long mask = STATE_SYSTEM_EXPANDED | STATE_SYSTEM_COLLAPSED | STATE_SYSTEM_CHECKED |
                          STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE;
        EXPECT_EQ(accesstest::State(outline.get(), id) & mask, c.states) << accesstest::Name(outline.get(), id);
    }

    // Collapsing with the keyboard takes the items out of the children.
    SetFocus(window);
    Tree_().SetCurrent(entity, false, false);
    Key(VK_LEFT);
    EXPECT_EQ(accesstest::Children(outline.get()).size(), 3u);
    const long entityState = accesstest::State(outline.get(), TreeChildId(entity));
    EXPECT_TRUE(entityState & STATE_SYSTEM_COLLAPSED);
    EXPECT_TRUE(entityState & STATE_SYSTEM_FOCUSED);
    EXPECT_TRUE(accesstest::State(outline.get(), TreeChildId(items[0])) & STATE_SYSTEM_INVISIBLE);

    // A removed row's id is refused, not followed.
    const long gone = TreeChildId(items[2]);
    SendMessageW(window, WM_TREE_DELETE_NODE, reinterpret_cast<WPARAM>(items[2]), 1);
    EXPECT_EQ(accesstest::Role(outline.get(), gone), -1);
}

// The default action reads "Uncheck" on a ticked row and "Check" on an unticked one. Doing it
// raises TREEN_CHECKED just as a click would, and the category's name drops to "0 selected".
TEST_F(Tree, DefaultActionTicksAndUnticksLikeSpace) {
    ComInitGuard com;
    FillChain();
    ComPtr<IAccessible> outline = accesstest::ClientObject(window);
    ASSERT_TRUE(outline);
    const long app = TreeChildId(application), ent = TreeChildId(entity);
    EXPECT_EQ(accesstest::DefaultAction(outline.get(), app), L"Uncheck");
    ASSERT_EQ(outline->accDoDefaultAction(accesstest::Child(app)), S_OK);
    EXPECT_EQ(application->checked, 0);
    EXPECT_EQ(accesstest::DefaultAction(outline.get(), app), L"Check");
    EXPECT_EQ(Codes().back(), static_cast<UINT>(TREEN_CHECKED)) << "the page hears of it as of a click";
    EXPECT_EQ(accesstest::Name(outline.get(), TreeChildId(category)), L"row 1, 0 selected");

    // Rows below an unticked row are unavailable: no action, no change.
    EXPECT_TRUE(accesstest::State(outline.get(), ent) & STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(accesstest::DefaultAction(outline.get(), ent), L"");
    // The entity is below the unticked application, so it offers no action text and its default
    // action fails.
    EXPECT_NE(outline->accDoDefaultAction(accesstest::Child(ent)), S_OK);
    EXPECT_EQ(entity->checked, 1);

    ASSERT_EQ(outline->accDoDefaultAction(accesstest::Child(app)), S_OK);
    EXPECT_EQ(accesstest::DefaultAction(outline.get(), app), L"Uncheck");
    EXPECT_EQ(application->checked, 1);
    Tree_().SetEnabled(items[0], false);
    // Ticking the application again makes items[0] live, so the refusal here comes only from the
    // row being disabled.
    EXPECT_NE(outline->accDoDefaultAction(accesstest::Child(TreeChildId(items[0]))), S_OK);
    EXPECT_EQ(items[0]->checked, 1) << "a disabled row keeps its tick";

    // The keyboard: with the focus and no current row, the first key picks
    // the first row in view; Space then toggles it.
    Tree_().SetCurrent(nullptr, false, false);
    SetFocus(window);
    // The category was already ticked, so this first Space only picks it as the current row. The
    // second Space is the one that toggles it.
    Key(VK_SPACE);
    EXPECT_EQ(Tree_().Current(), category);
    EXPECT_EQ(category->checked, 1);
    Key(VK_SPACE);
    EXPECT_EQ(category->checked, 0);
}

// After Down reaches the application and Space unticks it, selection, focus and state-change
// events all name the application's child id. With the focus on a button instead, moving the
// current row raises the selection event but no focus event.
TEST_F(Tree, CurrentRowChangesRaiseFocusSelectionAndStateEvents) {
    ComInitGuard com;
    FillChain();
    accesstest::WinEvents events;
    ASSERT_TRUE(events.ok());
    SetFocus(window);
    Tree_().SetCurrent(category, false, false);
    Key(VK_DOWN);
    Key(VK_SPACE);
    Pump();
    const long app = TreeChildId(application);
    EXPECT_TRUE(events.Has(EVENT_OBJECT_SELECTION, window, app));
    EXPECT_TRUE(events.Has(EVENT_OBJECT_FOCUS, window, app));
    EXPECT_TRUE(events.Has(EVENT_OBJECT_STATECHANGE, window, app));
    // Without the focus the selection still moves, but no focus event.
    SetFocus(GetDlgItem(dialog->Window(), IDC_BTN_NORMAL));
    events.events().clear();
    Tree_().SetCurrent(entity, true, false);
    Pump();
    EXPECT_TRUE(events.Has(EVENT_OBJECT_SELECTION, window, TreeChildId(entity)));
    EXPECT_FALSE(events.Has(EVENT_OBJECT_FOCUS, window, TreeChildId(entity)));
}

// The two screenshots differ only in focus. More than 20 changed pixels on items[0] and none on
// items[1] show that the focus mark is drawn on the current row alone.
TEST_F(Tree, FocusMarkFollowsTheFocusedCurrentRow) {
    FillChain();
    Tree_().SetCurrent(items[0], false, false);
    SetFocus(GetDlgItem(dialog->Window(), IDC_BTN_NORMAL));
    Rendered before(window);
    SetFocus(window);
    Rendered after(window);
    // The dotted mark lies on the current row only.
    const auto differs = [&](const RECT& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += before.At(x, y) != after.At(x, y);
        return n;
    };
    EXPECT_GT(differs(Tree_().RowRect(items[0])), 20);
    EXPECT_EQ(differs(Tree_().RowRect(items[1])), 0);
}

}  // namespace
