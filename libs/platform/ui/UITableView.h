#pragma once
// A vertical list of rows in sections, asked of a data source: plain (rows
// full width, grey section headers) or grouped (sections as inset rounded
// groups on a grey-blue ground, headers above them). It scrolls like any
// scroll view; only the rows in sight have cells, taken from the data source,
// which may hand back cells of rows gone from sight through
// dequeueReusableCellWithIdentifier. A tap on a row selects it and tells the
// delegate.
//
// Layout (points): rows rowHeight high (44). Plain: a titled section starts
// with a 22-high header. Grouped: 10 above the first section, a titled section
// starts with a 36-high header, rows inset 10 from both sides, 10 after each
// section. The table header view, when set, comes first at full width.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/UIScrollView.h"
#include "ui/UITableViewCell.h"

class UILabel;
class UITableView;

enum UITableViewStyle : int {
    UITableViewStylePlain = 0,
    UITableViewStyleGrouped = 1,
};

enum UITableViewScrollPosition : int {
    UITableViewScrollPositionNone = 0,
    UITableViewScrollPositionTop = 1,
    UITableViewScrollPositionMiddle = 2,
    UITableViewScrollPositionBottom = 3,
};

// A row's place: section and row, both from 0.
class NSIndexPath {
public:
    NSIndexPath() = default;
    NSIndexPath(int section, int row) : section_(section), row_(row) {}
    static NSIndexPath indexPathForRowInSection(int row, int section) { return NSIndexPath(section, row); }
    int section() const { return section_; }
    int row() const { return row_; }
    bool operator==(const NSIndexPath&) const = default;
    bool operator<(const NSIndexPath& o) const { return section_ != o.section_ ? section_ < o.section_ : row_ < o.row_; }

private:
    int section_ = 0;
    int row_ = 0;
};

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(UITableView* tableView) { return 1; }
    virtual int tableViewNumberOfRowsInSection(UITableView* tableView, int section) = 0;
    // A cell for the row, autoreleased (a new one or a dequeued one).
    virtual UITableViewCell* tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) = 0;
    // Empty: the section has no header.
    virtual std::string tableViewTitleForHeaderInSection(UITableView* tableView, int section) { return {}; }
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {}
};

class UITableView : public UIScrollView {
public:
    static constexpr float kDefaultRowHeight = 44.0f;
    static constexpr float kPlainHeaderHeight = 22.0f;
    static constexpr float kGroupedHeaderHeight = 36.0f;
    static constexpr float kGroupedInset = 10.0f;
    static constexpr float kGroupedGap = 10.0f;

    UITableView(const CGRect& frame, UITableViewStyle style);

    UITableViewStyle style() const { return style_; }
    // Not owned.
    UITableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UITableViewDataSource* d);
    // Not owned; also the scroll view's delegate.
    UITableViewDelegate* delegate() const { return tableDelegate_; }
    void setDelegate(UITableViewDelegate* d);

    float rowHeight() const { return rowHeight_; }
    void setRowHeight(float h);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    // Retained; laid out at the top of the content at the table's width.
    UIView* tableHeaderView() const { return headerView_; }
    void setTableHeaderView(UIView* view);

    // Asks the data source again: counts and titles at once, cells on the next layout.
    void reloadData();
    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;

    // A cell of a row gone from sight kept under the identifier, or nullptr.
    UITableViewCell* dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The cell of a row in sight, or nullptr.
    UITableViewCell* cellForRowAtIndexPath(const NSIndexPath& indexPath) const;
    std::vector<UITableViewCell*> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
    // Content coordinates; the zero rect for a row or section that is not there.
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath) const;
    CGRect rectForHeaderInSection(int section) const;
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint contentPoint) const;

    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    // Selection from code does not call the delegate.
    void selectRowAtIndexPath(const NSIndexPath& indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    // What a tap on the row does (cells call it): selects the row and tells the delegate.
    void selectRowFromTouch(const NSIndexPath& indexPath);

    void setFrame(const CGRect& frame) override;
    void layoutSubviews() override;

protected:
    ~UITableView() override;

private:
    struct Section {
        std::string title;
        CGRect header{};
        std::vector<CGRect> rows;
    };
    void computeLayout();
    void ensureLoaded() const;
    void enqueue(UITableViewCell* cell);
    void dropHeaderViews();
    void placeHeaderViews();

    UITableViewStyle style_;
    UITableViewDataSource* dataSource_ = nullptr;
    UITableViewDelegate* tableDelegate_ = nullptr;
    float rowHeight_ = kDefaultRowHeight;
    bool allowsSelection_ = true;
    UIView* headerView_ = nullptr;  // retained
    bool loaded_ = false;
    std::vector<Section> sections_;
    std::map<NSIndexPath, UITableViewCell*> visible_;                   // retained (and subviews)
    std::map<std::string, std::vector<UITableViewCell*>> reusePool_;    // retained
    std::vector<UIView*> headerViews_;                                   // retained (and subviews)
    std::optional<NSIndexPath> selected_;
};
