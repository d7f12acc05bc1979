// Table views: where sections and rows go in both styles, cells only for the
// rows in sight with reuse, selection by a tap, and what the rows draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitControlsSupport.h"
#include "foundation/Log.h"
#include "ui/UILabel.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"

using namespace controls_test;

namespace {

// Serves as both data source and delegate. sections sets the counts and header titles. made and
// reused count new cells against dequeued ones. giveNothing makes every cell request return null.
// asked and selected log the requests and the selections in order.
struct Source : UITableViewDataSource, UITableViewDelegate {
    struct Sec {
        std::string title;
        int rows;
    };
    std::vector<Sec> sections;
    int made = 0, reused = 0;
    bool giveNothing = false;
    std::vector<NSIndexPath> selected;
    std::vector<NSIndexPath> asked;

    int numberOfSectionsInTableView(UITableView*) override { return int(sections.size()); }
    int tableViewNumberOfRowsInSection(UITableView*, int s) override { return sections[size_t(s)].rows; }
    std::string tableViewTitleForHeaderInSection(UITableView*, int s) override { return sections[size_t(s)].title; }
    // Each request is logged first, so it counts even when no cell is given. A queued cell with
    // identifier "Cell" is taken when there is one; otherwise a new one is made. The label reads
    // "section.row", as in "0.30".
    UITableViewCell* tableViewCellForRowAtIndexPath(UITableView* t, const NSIndexPath& ip) override {
        asked.push_back(ip);
        if (giveNothing) return nullptr;
        UITableViewCell* cell = t->dequeueReusableCellWithIdentifier("Cell");
        if (cell) {
            ++reused;
        } else {
            cell = UITableViewCell::cellWithStyle(UITableViewCellStyleDefault, "Cell");
            ++made;
        }
        cell->textLabel()->setText(std::to_string(ip.section()) + "." + std::to_string(ip.row()));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& ip) override { selected.push_back(ip); }
};

class UIKitControlsTable : public ControlsTest {
protected:
    // The table is wired to the fixture's source and attached to the root. After release the root
    // is its only owner, so the returned pointer is good while it stays attached.
    UITableView* makeTable(UITableViewStyle style, CGRect frame = CGRectMake(0, 0, 320, 480)) {
        auto* t = new UITableView(frame, style);
        t->setDataSource(&source);
        t->setDelegate(&source);
        screen.root->addSubview(t);
        t->release();
        return t;
    }
    Screen screen;
    Source source;
};

// A layout case: the style, the table header view height (0 for none), the expected row and header
// rectangles in order, and the total content height.
struct LayoutCase {
    const char* name;
    UITableViewStyle style;
    float headerViewHeight;  // 0: none
    std::vector<CGRect> rows;  // section 0 rows, then 1, then 2
    std::vector<CGRect> headers;
    float contentHeight;
};

class UIKitControlsTableLayout : public UIKitControlsTable, public ::testing::WithParamInterface<LayoutCase> {};

// The header view is made 195 wide and must take the table's width of 320. Out-of-range index
// paths, row 1 of a one-row section and section 3, give CGRectZero.
TEST_P(UIKitControlsTableLayout, SectionsAndRowsStackDown) {
    const LayoutCase& c = GetParam();
    source.sections = {{"A", 2}, {"", 1}, {"C", 3}};
    UITableView* t = makeTable(c.style);
    if (c.headerViewHeight > 0) {
        auto* h = new UIView(CGRectMake(0, 0, 195, c.headerViewHeight));
        t->setTableHeaderView(h);
        h->release();
        EXPECT_EQ(h->frame(), CGRectMake(0, 0, 320, c.headerViewHeight));  // the table's width
    }
    t->reloadData();
    EXPECT_EQ(t->numberOfSections(), 3);
    EXPECT_EQ(t->numberOfRowsInSection(2), 3);
    std::vector<CGRect> rows;
    for (int s = 0; s < 3; ++s)
        for (int r = 0; r < t->numberOfRowsInSection(s); ++r) rows.push_back(t->rectForRowAtIndexPath({s, r}));
    EXPECT_EQ(rows, c.rows);
    std::vector<CGRect> headers;
    for (int s = 0; s < 3; ++s) headers.push_back(t->rectForHeaderInSection(s));
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(t->contentSize(), CGSizeMake(320, c.contentHeight));
    EXPECT_EQ(t->rectForRowAtIndexPath({1, 1}), CGRectZero);
    EXPECT_EQ(t->rectForRowAtIndexPath({3, 0}), CGRectZero);
}

// Plain: titled headers are 22 tall and rows 44, and the untitled section 1 has an empty header,
// so its row follows at 110. Grouped: after the 100-point header view and a 10 gap, a titled
// header is 36 tall and rows are inset 10 each side. Sections are 10 apart, and a final 10 follows
// the last row: 466 + 10 = 476.
INSTANTIATE_TEST_SUITE_P(
    Styles, UIKitControlsTableLayout,
    ::testing::Values(
        LayoutCase{"Plain",
                   UITableViewStylePlain,
                   0,
                   {{{0, 22}, {320, 44}}, {{0, 66}, {320, 44}}, {{0, 110}, {320, 44}},
                    {{0, 176}, {320, 44}}, {{0, 220}, {320, 44}}, {{0, 264}, {320, 44}}},
                   {{{0, 0}, {320, 22}}, {}, {{0, 154}, {320, 22}}},
                   308},
        LayoutCase{"GroupedUnderAHeaderView",
                   UITableViewStyleGrouped,
                   100,
                   {{{10, 146}, {300, 44}}, {{10, 190}, {300, 44}}, {{10, 244}, {300, 44}},
                    {{10, 334}, {300, 44}}, {{10, 378}, {300, 44}}, {{10, 422}, {300, 44}}},
                   {{{0, 110}, {320, 36}}, {}, {{0, 298}, {320, 36}}},
                   476}),
    [](const auto& info) { return std::string(info.param.name); });

// At 440 high with 44-point rows, rows 0..9 fit, and row 9 sits at 396. An offset of 22 cuts rows
// 0 and 10 in half, so 11 are in sight. At 1320 the rows are 30..39, and each is filled from the
// queue, so made stays 11 and reused reaches 10. 100 rows give 4400.
TEST_F(UIKitControlsTable, OnlyRowsInSightHaveCellsAndCellsAreReused) {
    source.sections = {{"", 100}};
    UITableView* t = makeTable(UITableViewStylePlain, CGRectMake(0, 0, 320, 440));
    t->layoutIfNeeded();
    EXPECT_EQ(t->visibleCells().size(), 10u);
    EXPECT_EQ(source.made, 10);
    ASSERT_NE(t->cellForRowAtIndexPath({0, 9}), nullptr);
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 10}), nullptr);
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 9})->frame(), CGRectMake(0, 396, 320, 44));

    t->setContentOffset({0, 22});  // half rows at both ends: eleven in sight
    t->layoutIfNeeded();
    EXPECT_EQ(t->visibleCells().size(), 11u);
    EXPECT_EQ(source.made, 11);

    t->setContentOffset({0, 440 * 3});
    t->layoutIfNeeded();
    EXPECT_EQ(source.made, 11);  // every new row took a cell gone from sight
    EXPECT_EQ(source.reused, 10);
    UITableViewCell* first = t->cellForRowAtIndexPath({0, 30});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textLabel()->text(), "0.30");
    EXPECT_EQ(first->superview(), t);
    EXPECT_EQ(t->indexPathForCell(first), NSIndexPath(0, 30));
    EXPECT_EQ(t->contentSize().height, 4400);
}

// After the reload with 3 + 1 rows, four cells show but only four were ever made, so two came back
// from the queue. The earlier selection of row 1 is gone from both the table and the cells.
TEST_F(UIKitControlsTable, ReloadAsksAgainAndClearsTheSelection) {
    source.sections = {{"A", 2}};
    UITableView* t = makeTable(UITableViewStylePlain);
    t->layoutIfNeeded();
    t->selectRowAtIndexPath({0, 1}, false, UITableViewScrollPositionNone);
    EXPECT_TRUE(t->cellForRowAtIndexPath({0, 1})->isSelected());
    source.sections = {{"A", 3}, {"B", 1}};
    t->reloadData();
    t->layoutIfNeeded();
    EXPECT_EQ(t->visibleCells().size(), 4u);
    EXPECT_EQ(source.made, 4);  // two of them came back from the first load
    EXPECT_FALSE(t->indexPathForSelectedRow().has_value());
    for (UITableViewCell* c : t->visibleCells()) EXPECT_FALSE(c->isSelected());
}

// The sink is reset before the checks so later output goes back to its usual place. Each of the
// two rows without a cell gives one log line, and no cell is shown.
TEST_F(UIKitControlsTable, DataSourceWithoutACellIsLoggedNotFatal) {
    std::vector<std::string> lines;
    ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    source.sections = {{"", 2}};
    source.giveNothing = true;
    UITableView* t = makeTable(UITableViewStylePlain);
    t->layoutIfNeeded();
    ns::setLogSink(nullptr);
    EXPECT_TRUE(t->visibleCells().empty());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "UITableView: the data source gave no cell for section 0 row 0");
}

// The tap lands in the middle of the Credits row, which selects it and tells the delegate once.
// Taps on a header and at x = 4, inside the 10-point grouped margin, must leave the count at 1.
TEST_F(UIKitControlsTable, TapSelectsTheRowAndTellsTheDelegate) {
    source.sections = {{"Game Options", 2}, {"Credits", 1}};
    UITableView* t = makeTable(UITableViewStyleGrouped);
    t->layoutIfNeeded();
    CGRect credits = t->rectForRowAtIndexPath({1, 0});
    screen.tap({160, CGRectGetMidY(credits)});
    ASSERT_EQ(source.selected.size(), 1u);
    EXPECT_EQ(source.selected[0], NSIndexPath(1, 0));
    EXPECT_EQ(t->indexPathForSelectedRow(), NSIndexPath(1, 0));
    EXPECT_TRUE(t->cellForRowAtIndexPath({1, 0})->isSelected());
    // The header and the margin beside a grouped row select nothing.
    screen.tap({160, CGRectGetMidY(t->rectForHeaderInSection(0))});
    screen.tap({4, CGRectGetMidY(t->rectForRowAtIndexPath({0, 0}))});
    EXPECT_EQ(source.selected.size(), 1u);
    t->deselectRowAtIndexPath({1, 0}, true);
    EXPECT_FALSE(t->cellForRowAtIndexPath({1, 0})->isSelected());
}

// The accessory is placed at the right: 320 - kMargin - kWidth. Its centre is found in root
// coordinates, and a tap there flips the switch without selecting the row.
TEST_F(UIKitControlsTable, AccessorySwitchKeepsItsTapsAndADragScrollsWithoutSelecting) {
    source.sections = {{"", 30}};
    UITableView* t = makeTable(UITableViewStylePlain);
    t->layoutIfNeeded();
    UITableViewCell* cell = t->cellForRowAtIndexPath({0, 0});
    auto* sw = new UISwitch(CGRectZero);
    cell->setAccessoryView(sw);
    sw->release();
    EXPECT_EQ(sw->frame().origin.x, 320 - UITableViewCell::kMargin - UISwitch::kWidth);
    CGRect f = sw->convertRectToView(sw->bounds(), nullptr);
    screen.tap({CGRectGetMidX(f), CGRectGetMidY(f)});
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(source.selected.empty());

    // A finger that goes down on a row and moves on scrolls the table.
    screen.down({100, 200});
    // y = 200 falls in row 4 (176..220), so the row lights up on the down.
    EXPECT_TRUE(t->cellForRowAtIndexPath({0, 4})->isHighlighted());
    screen.moveTo({100, 190});
    screen.moveTo({100, 150});
    EXPECT_FALSE(t->cellForRowAtIndexPath({0, 4})->isHighlighted());
    screen.up({100, 150});
    // The 50-point drag scrolls the table by 50 and clears the highlight, with no selection.
    EXPECT_EQ(t->contentOffset(), CGPointMake(0, 50));
    EXPECT_TRUE(source.selected.empty());
}

// Both labels are emptied so that only backgrounds are sampled. In grouped style with an untitled
// section, row 0 covers y 10..54 and row 1 covers 54..98. x = 4 lies in the side margin. The
// selected row must be mostly blue, with low red and high blue.
TEST_F(UIKitControlsTable, RowsDrawWhiteOnTheGroundAndBlueWhenSelected) {
    source.sections = {{"", 2}};
    UITableView* t = makeTable(UITableViewStyleGrouped);
    t->layoutIfNeeded();
    t->cellForRowAtIndexPath({0, 0})->textLabel()->setText("");
    t->cellForRowAtIndexPath({0, 1})->textLabel()->setText("");
    t->selectRowAtIndexPath({0, 1}, false, UITableViewScrollPositionNone);
    ViewPicture p(t);
    auto ground = p.at(4, 40);
    EXPECT_NEAR(ground[0], 214, 2);  // the grouped ground beside the rows
    auto row = p.at(160, 30);   // row 0: 10..54
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[2], 255);
    auto sel = p.at(160, 75);  // row 1: 54..98
    EXPECT_LT(sel[0], 40);
    EXPECT_GT(sel[2], 200);
}

}  // namespace
