#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "ui/HeightIndex.h"
#include "ui/ScanTreeLayout.h"
#include "ui/TreeModel.h"

namespace {

std::unique_ptr<NODE_DATA> Data(int level, INT_PTR id = 0) {
    auto d = std::make_unique<NODE_DATA>();
    d->level = level;
    d->id = id;
    return d;
}

TEST(HeightIndex, AgreesWithPlainSumsThroughAppendsAndChanges) {
    std::mt19937 random(7);
    HeightIndex index;
    std::vector<int> heights;
    for (int i = 0; i < 300; ++i) {
        const int h = 1 + static_cast<int>(random() % 50);
        heights.push_back(h);
        index.Append(h);
        if (i % 7 == 0) {
            const size_t at = random() % heights.size();
            heights[at] += 5;
            index.Add(at, 5);
        }
    }
    int sum = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        ASSERT_EQ(index.Prefix(i), sum);
        for (int y = sum; y < sum + heights[i]; y += 3) ASSERT_EQ(index.Find(y), i) << "offset " << y;
        sum += heights[i];
    }
    EXPECT_EQ(index.Total(), sum);
    index.Assign({4, 5});
    EXPECT_EQ(index.Total(), 9);
    EXPECT_EQ(index.Find(4), 1u);
}

// A category > application > entity chain, all checked.
struct Chain {
    CTreeModel model;
    TreeNode* category;
    TreeNode* application;
    TreeNode* entity;
    Chain() {
        category = model.Insert(model.Root(), true, true, true, Data(1, 1));
        application = model.Insert(category, true, true, true, Data(2, 2));
        entity = model.Insert(application, true, true, true, Data(3, 3));
    }
    TreeNode* Item(bool checked = true, TreeNode* under = nullptr) {
        return model.Insert(under ? under : entity, false, true, checked, Data(4, 100 + static_cast<int>(model.NodeCount())));
    }
    void ExpectCounts(int total, int selected) {
        for (TreeNode* n : {entity, application, category}) {
            EXPECT_EQ(n->data->total, total) << "level " << n->Level();
            EXPECT_EQ(n->data->selected, selected) << "level " << n->Level();
        }
    }
};

TEST(TreeCounting, ItemsCountUpTheTreeAndTogglesFollow) {
    Chain t;
    TreeNode* first = t.Item();
    t.Item();
    t.Item();
    t.ExpectCounts(3, 3);
    t.model.ToggleChecked(first);
    t.ExpectCounts(3, 2);
    t.model.ToggleChecked(first);
    t.ExpectCounts(3, 3);
}

TEST(TreeCounting, UncheckingAnApplicationTakesItsSelectedItemsFromTheCategory) {
    Chain t;
    for (int i = 0; i < 5; ++i) t.Item();
    t.model.ToggleChecked(t.application);
    EXPECT_EQ(t.category->data->selected, 0);
    EXPECT_EQ(t.application->data->selected, 5) << "its own count stays";
    t.model.ToggleChecked(t.application);
    EXPECT_EQ(t.category->data->selected, 5);
}

TEST(TreeCounting, NodesArrivingUnderAnUncheckedRowAreNotCountedTwice) {
    Chain t;
    t.model.ToggleChecked(t.entity);  // the user unticks the entity, then more items arrive
    t.Item();
    t.Item();
    EXPECT_EQ(t.entity->data->selected, 2);
    EXPECT_EQ(t.application->data->selected, 0) << "an unchecked entity passes nothing up";
    EXPECT_EQ(t.category->data->total, 2);
    t.model.ToggleChecked(t.entity);
    t.ExpectCounts(2, 2);
}

TEST(TreeCounting, RemovalUndoesInsertion) {
    Chain t;
    TreeNode* a = t.Item();
    t.Item(false);
    t.Item();
    EXPECT_EQ(t.category->data->selected, 2);
    EXPECT_TRUE(t.model.Remove(a));
    t.ExpectCounts(2, 1);
    TreeNode* other = t.model.Insert(t.application, true, true, true, Data(3, 9));
    t.Item(true, other);
    t.Item(true, other);
    EXPECT_EQ(t.category->data->total, 4);
    EXPECT_TRUE(t.model.Remove(other));
    EXPECT_EQ(t.category->data->total, 2);
    EXPECT_EQ(t.category->data->selected, 1);
}

TEST(TreeCounting, CountedLevelThreeCountsEntities) {
    CTreeModel model;
    model.SetCountedLevel(3);
    TreeNode* category = model.Insert(model.Root(), false, true, true, Data(1));
    TreeNode* application = model.Insert(category, true, true, true, Data(2));
    model.Insert(application, false, true, true, Data(3));
    model.Insert(application, false, true, false, Data(3));
    EXPECT_EQ(category->data->total, 2);
    EXPECT_EQ(category->data->selected, 1);
}

TEST(TreeModel, LiveRuleFindByIdAndBadParents) {
    Chain t;
    TreeNode* item = t.Item();
    EXPECT_TRUE(t.model.IsLive(item));
    t.model.ToggleChecked(t.application);
    EXPECT_FALSE(t.model.IsLive(item));
    EXPECT_FALSE(t.model.IsLive(t.entity));
    EXPECT_TRUE(t.model.IsLive(t.application));

    EXPECT_EQ(t.model.FindById(2), t.application);
    EXPECT_EQ(t.model.FindById(12345), nullptr);

    TreeNode* gone = t.entity;
    EXPECT_TRUE(t.model.Remove(gone));
    EXPECT_EQ(t.model.FindById(3), nullptr);
    EXPECT_EQ(t.model.FindById(item->data ? 0 : 0), nullptr);
    EXPECT_EQ(t.model.Insert(gone, false, true, true, Data(4)), nullptr) << "parent deleted meanwhile";
    EXPECT_EQ(t.model.Insert(nullptr, false, true, true, Data(4)), nullptr);
    EXPECT_FALSE(t.model.Remove(t.model.Root()));
    EXPECT_EQ(t.model.NodeCount(), 2u);
}

// Row positions against a plain walk over the shown rows, through random
// insertions, expanding, collapsing and removals.
TEST(TreeModel, RowPositionsMatchAWalkOfTheShownRows) {
    CTreeModel model;
    model.SetRowHeightFunction([](const TreeNode& n) { return 10 + n.Level(); });
    std::mt19937 random(11);
    std::vector<TreeNode*> nodes{model.Root()};
    for (int step = 0; step < 600; ++step) {
        const int action = static_cast<int>(random() % 10);
        TreeNode* pick = nodes[random() % nodes.size()];
        if (!model.Contains(pick)) continue;
        if (action < 7 && pick->Level() < 4) {
            nodes.push_back(model.Insert(pick, random() % 4 != 0, true, true, Data(pick->Level() + 1)));
        } else if (action < 9 && pick != model.Root()) {
            model.SetExpanded(pick, !pick->expanded);
        } else if (pick != model.Root() && random() % 4 == 0) {
            model.Remove(pick);
        }
    }
    int y = 0;
    int rows = 0;
    for (TreeNode* n = model.RowAt(0); n; n = model.NextShown(n), ++rows) {
        ASSERT_TRUE(model.IsShown(n));
        ASSERT_EQ(model.RowTop(n), y);
        int top = -1;
        ASSERT_EQ(model.RowAt(y + n->rowHeight - 1, &top), n);
        ASSERT_EQ(top, y);
        if (TreeNode* next = model.NextShown(n)) {
            ASSERT_EQ(model.PreviousShown(next), n);
        }
        y += n->rowHeight;
    }
    EXPECT_GT(rows, 10);
    EXPECT_EQ(model.ContentHeight(), y);
    EXPECT_EQ(model.RowAt(y), nullptr);
    if (TreeNode* last = model.LastShown()) {
        EXPECT_EQ(model.NextShown(last), nullptr);
    }
}

TEST(ScanTreeLayout, RowHeightsAndPlaces) {
    ScanTreeMetrics m;
    m.lineHeight = 17;
    m.countWidth = 60;
    m.linkWidth = 50;
    EXPECT_EQ(m.RowHeight(1), 49);
    EXPECT_EQ(m.RowHeight(2), 30);
    EXPECT_EQ(m.RowHeight(3), 24);
    EXPECT_EQ(m.RowHeight(4), 24);

    const RECT row{0, 100, 500, 124};
    const ScanRowLayout item = LayoutScanRow(m, 4, row, false, true);
    EXPECT_EQ(item.check.left, 2 + 24 + 52);
    EXPECT_EQ(item.text.left, 2 + 24 + 68);
    EXPECT_EQ(item.text.right, 496);
    EXPECT_FALSE(item.hasExpand);

    const ScanRowLayout entity = LayoutScanRow(m, 3, row, true, true);
    EXPECT_EQ(entity.expand.left, 30);
    EXPECT_EQ(entity.check.left, 46);
    EXPECT_EQ(entity.count.right, 496);
    EXPECT_EQ(entity.text.right, entity.count.left);

    const RECT wide{0, 0, 600, 49};
    const ScanRowLayout category = LayoutScanRow(m, 1, wide, true, true);
    EXPECT_EQ(category.content.top, 4);
    EXPECT_EQ(category.picture.left, 8);
    EXPECT_EQ(category.check.left, 44);
    EXPECT_EQ(category.text.left, 61);
    EXPECT_EQ(category.count.top, category.text.top) << "count moves up beside the text";
    ASSERT_TRUE(category.hasLink);
    EXPECT_LT(category.link.right, category.count.left);
    EXPECT_FALSE(LayoutScanRow(m, 1, wide, true, false).hasLink);
    EXPECT_FALSE(LayoutScanRow(m, 1, RECT{0, 0, 300, 49}, true, true).hasLink) << "no room";

    const ScanRowLayout narrow = LayoutScanRow(m, 4, RECT{0, 0, 60, 24}, true, true);
    EXPECT_GE(narrow.text.right - narrow.text.left, 2);
}

TEST(ScanTreeLayout, SizesScaleWithTheDpi) {
    ScanTreeMetrics m;
    m.scale = 1.5f;  // 144 dpi
    m.lineHeight = 24;
    EXPECT_EQ(m.RowHeight(1), 69);
    EXPECT_EQ(m.RowHeight(2), 45);
    EXPECT_EQ(m.RowHeight(4), 36);
    const ScanRowLayout item = LayoutScanRow(m, 4, RECT{0, 0, 600, 36}, false, true);
    EXPECT_EQ(item.check.left, 3 + 36 + 78);
    EXPECT_EQ(item.check.right - item.check.left, 20);
    const ScanRowLayout l = LayoutScanRow(m, 3, RECT{0, 0, 600, 36}, false, true);
    EXPECT_TRUE(HitTestScanRow(m, l, POINT{l.expand.left - 9, l.expand.top}, true) & kHitExpand)
        << "the tolerance scales too";
}

TEST(ScanTreeLayout, HitTestTolerancesAndTheLiveRule) {
    ScanTreeMetrics m;
    const ScanRowLayout l = LayoutScanRow(m, 3, RECT{0, 0, 400, 24}, false, true);
    const POINT expandCorner{l.expand.left - 6, l.expand.top};
    EXPECT_EQ(HitTestScanRow(m, l, expandCorner, true), unsigned(kHitExpand));
    EXPECT_EQ(HitTestScanRow(m, l, POINT{l.expand.left - 7, l.expand.top}, true), 0u);
    const POINT check{l.check.right + 1, l.check.top + 2};
    EXPECT_TRUE(HitTestScanRow(m, l, check, true) & kHitCheck);
    EXPECT_FALSE(HitTestScanRow(m, l, check, false) & kHitCheck) << "not live";
    EXPECT_EQ(HitTestScanRow(m, l, POINT{l.text.left + 5, 12}, true), unsigned(kHitText));
    EXPECT_TRUE(HitTestScanRow(m, l, POINT{l.expand.left + 2, l.expand.top + 2}, false) & kHitExpand)
        << "expanding works on rows that are not live";
}

TEST(ScanTreeLayout, CountTexts) {
    const CountTexts texts{L"%d selected", L"1 selected", L"%d of %d"};
    EXPECT_EQ(ScanCountText(texts, 1, true, 1, 3), L"1 selected");
    EXPECT_EQ(ScanCountText(texts, 1, true, 2, 3), L"2 selected");
    EXPECT_EQ(ScanCountText(texts, 1, false, 2, 3), L"0 selected");
    EXPECT_EQ(ScanCountText(texts, 2, true, 2, 3), L"2 of 3");
    EXPECT_EQ(ScanCountText(texts, 2, false, 2, 3), L"0 of 3");
    EXPECT_EQ(ScanCountText(texts, 0, true, 2, 3), L"");
    EXPECT_EQ(WidestCountText(texts, 2), L"99999 of 99999");
    // A damaged format never reads more than the numbers given.
    EXPECT_EQ(FormatCount(L"%s %d %d %d 100%%", 1, 2), L"%s 1 2 %d 100%");
}

}  // namespace
