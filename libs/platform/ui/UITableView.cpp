/*
 * Lays out a table's sections and rows from its data source and keeps cells only for rows that
 * meet the visible bounds. reloadData, or any query through ensureLoaded, runs computeLayout,
 * which fills sections_ with header and row rects and sets the content size. layoutSubviews then
 * compares the rows in sight with visible_. It hands departed cells to reusePool_ through enqueue
 * before asking the data source for new ones, so those can be dequeued at once. Section header
 * views are built lazily and dropped whenever rects are recomputed, and the selection lives in
 * selected_ and is copied onto whichever cell shows that row.
 */
#include "ui/UITableView.h"

#include <algorithm>

#include "foundation/Log.h"
#include "ui/ControlText.h"
#include "ui/UILabel.h"

UITableView::UITableView(const CGRect& frame, UITableViewStyle style)
    : UIScrollView(frame), style_(style == UITableViewStyleGrouped ? UITableViewStyleGrouped : UITableViewStylePlain) {
    if (style_ == UITableViewStyleGrouped) setBackgroundColor(UIColor::colorWithRed(0.84f, 0.85f, 0.88f, 1));
    else setBackgroundColor(UIColor::whiteColor());
    setAlwaysBounceVertical(true);
}

// Each entry of visible_, reusePool_ and headerViews_ holds one table reference, released here
// with the retained table header view.
UITableView::~UITableView() {
    for (auto& [ip, cell] : visible_) cell->release();
    for (auto& [id, cells] : reusePool_)
        for (UITableViewCell* c : cells) c->release();
    for (UIView* v : headerViews_) v->release();
    CC_SAFE_RELEASE(headerView_);
}

void UITableView::setDataSource(UITableViewDataSource* d) {
    // Clearing loaded_ puts off asking the new source until the next layout or query calls
    // ensureLoaded.
    dataSource_ = d;
    loaded_ = false;
    setNeedsLayout();
}

void UITableView::setDelegate(UITableViewDelegate* d) {
    tableDelegate_ = d;
    UIScrollView::setDelegate(d);
}

void UITableView::setRowHeight(float h) {
    // Zero or negative heights fall back to 44; rects are rebuilt now only if already loaded,
    // otherwise the first load uses the new height.
    rowHeight_ = h > 0 ? h : kDefaultRowHeight;
    if (loaded_) computeLayout();
    setNeedsLayout();
}

void UITableView::setTableHeaderView(UIView* view) {
    if (view == headerView_) return;
    if (headerView_ && headerView_->superview() == this) headerView_->removeFromSuperview();
    ns_assign(headerView_, view);
    if (view) {
        // The header keeps its own height but takes the table's width; computeLayout then starts
        // the first section below it.
        view->setFrame(CGRectMake(0, 0, bounds().size.width, view->frame().size.height));
        addSubview(view);
    }
    if (loaded_) computeLayout();
    setNeedsLayout();
}

void UITableView::setFrame(const CGRect& frame) {
    float oldWidth = bounds().size.width;
    UIScrollView::setFrame(frame);
    // Only a width change alters row rects; a height change just shows other rows, which
    // layoutSubviews handles.
    if (loaded_ && bounds().size.width != oldWidth) computeLayout();
}

// --- the model

void UITableView::ensureLoaded() const {
    if (!loaded_) const_cast<UITableView*>(this)->reloadData();
}

void UITableView::reloadData() {
    // Set first so that query methods called from data source callbacks during the rebuild do not
    // start a second reload through ensureLoaded.
    loaded_ = true;
    // Iterates a copy because visible_ must be empty before enqueue hands each cell back; cells
    // without an identifier are freed instead of pooled.
    auto cells = visible_;
    visible_.clear();
    for (auto& [ip, cell] : cells) enqueue(cell);
    dropHeaderViews();
    // Old index paths may name rows that no longer exist, so the selection is dropped.
    selected_.reset();
    computeLayout();
    setNeedsLayout();
}

// Example, grouped, width 320, rowHeight 44, no header view, section 0 titled with 2 rows, section
// 1 untitled with 1 row: gap to y 10, header 10–46, rows at 46 and 90 (x 10, width 300), gap to
// 144, row at 144, gap to 198, so content is 320 × 198.
void UITableView::computeLayout() {
    sections_.clear();
    float width = bounds().size.width;
    float y = 0;
    if (headerView_) {
        CGRect f = headerView_->frame();
        headerView_->setFrame(CGRectMake(0, 0, width, f.size.height));
        y = f.size.height;
    }
    // Negative counts from the data source clamp to 0; no data source means no sections.
    int n = dataSource_ ? std::max(0, dataSource_->numberOfSectionsInTableView(this)) : 0;
    bool grouped = style_ == UITableViewStyleGrouped;
    float x = grouped ? kGroupedInset : 0;
    // A table narrower than both insets gets zero-width rows, never negative ones.
    float rowWidth = std::max(0.0f, width - 2 * x);
    // The top gap is added only when there is at least one section.
    if (grouped && n > 0) y += kGroupedGap;
    for (int s = 0; s < n; ++s) {
        Section sec;
        sec.title = dataSource_->tableViewTitleForHeaderInSection(this, s);
        if (!sec.title.empty()) {
            float h = grouped ? kGroupedHeaderHeight : kPlainHeaderHeight;
            sec.header = CGRectMake(0, y, width, h);
            y += h;
        }
        int rows = std::max(0, dataSource_->tableViewNumberOfRowsInSection(this, s));
        for (int r = 0; r < rows; ++r) {
            sec.rows.push_back(CGRectMake(x, y, rowWidth, rowHeight_));
            y += rowHeight_;
        }
        if (grouped) y += kGroupedGap;
        sections_.push_back(std::move(sec));
    }
    setContentSize(CGSizeMake(width, y));
    // placeHeaderViews builds only into an empty list, so dropping here makes the next layout
    // rebuild the headers at the new rects.
    dropHeaderViews();  // made again at their new places
    // A visible cell whose row vanished gets the zero rect and keeps its old frame; the next
    // layoutSubviews does not want it and enqueues it.
    for (auto& [ip, cell] : visible_) {
        CGRect r = rectForRowAtIndexPath(ip);
        if (r.size.height > 0) cell->setFrame(r);
    }
}

int UITableView::numberOfSections() const {
    ensureLoaded();
    return int(sections_.size());
}

int UITableView::numberOfRowsInSection(int section) const {
    ensureLoaded();
    return section >= 0 && section < int(sections_.size()) ? int(sections_[size_t(section)].rows.size()) : 0;
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& ip) const {
    ensureLoaded();
    if (ip.section() < 0 || ip.section() >= int(sections_.size())) return CGRectZero;
    const Section& s = sections_[size_t(ip.section())];
    if (ip.row() < 0 || ip.row() >= int(s.rows.size())) return CGRectZero;
    return s.rows[size_t(ip.row())];
}

CGRect UITableView::rectForHeaderInSection(int section) const {
    ensureLoaded();
    return section >= 0 && section < int(sections_.size()) ? sections_[size_t(section)].header : CGRectZero;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint p) const {
    ensureLoaded();
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& rows = sections_[s].rows;
        // Skips sections with no rows or whose vertical span misses the point; the per-row test
        // also checks x, so a point in a grouped inset finds no row.
        if (rows.empty() || p.y < rows.front().origin.y || p.y >= CGRectGetMaxY(rows.back())) continue;
        for (size_t r = 0; r < rows.size(); ++r)
            if (CGRectContainsPoint(rows[r], p)) return NSIndexPath(int(s), int(r));
    }
    return std::nullopt;
}

// --- cells

// Takes over the table's reference of a cell leaving sight.
void UITableView::enqueue(UITableViewCell* cell) {
    cell->retain();  // through the removal
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    // An empty identifier can never be dequeued, so both the temporary and the table's reference
    // go and the cell may be freed here.
    if (cell->reuseIdentifier().empty()) {
        cell->release();
        cell->release();  // the table's
        return;
    }
    reusePool_[cell->reuseIdentifier()].push_back(cell);  // keeps the table's reference
    cell->release();
}

UITableViewCell* UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    // Last in, first out; the pool's reference goes to autorelease, so the caller gets a cell
    // owned like a new one, which layoutSubviews retains again.
    auto it = reusePool_.find(identifier);
    if (it == reusePool_.end() || it->second.empty()) return nullptr;
    UITableViewCell* cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return ns_autorelease(cell);
}

UITableViewCell* UITableView::cellForRowAtIndexPath(const NSIndexPath& ip) const {
    // Only rows in sight; this neither loads nor asks the data source.
    auto it = visible_.find(ip);
    return it != visible_.end() ? it->second : nullptr;
}

std::vector<UITableViewCell*> UITableView::visibleCells() const {
    std::vector<UITableViewCell*> out;
    for (auto& [ip, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
    std::vector<NSIndexPath> out;
    for (auto& [ip, cell] : visible_) out.push_back(ip);
    return out;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
    for (auto& [ip, c] : visible_)
        if (c == cell) return ip;
    return std::nullopt;
}

void UITableView::dropHeaderViews() {
    for (UIView* v : headerViews_) {
        v->removeFromSuperview();
        v->release();
    }
    headerViews_.clear();
}

void UITableView::placeHeaderViews() {
    // Headers are built once per computed layout; only dropHeaderViews emptying the list allows a
    // rebuild.
    if (!headerViews_.empty()) return;
    bool grouped = style_ == UITableViewStyleGrouped;
    for (const Section& s : sections_) {
        if (s.title.empty()) continue;
        auto* holder = new UIView(s.header);
        holder->setUserInteractionEnabled(false);
        // Grouped titles sit 20 in from each side and 8 down; plain titles 12 in from each side,
        // full height.
        auto* label = new UILabel(grouped ? CGRectMake(20, 8, s.header.size.width - 40, s.header.size.height - 10)
                                          : CGRectMake(12, 0, s.header.size.width - 24, s.header.size.height));
        label->setText(s.title);
        if (grouped) {
            holder->setBackgroundColor(UIColor::clearColor());
            label->setFont(ui_text::systemFont(17, true));
            label->setTextColor(UIColor::colorWithRed(0.30f, 0.34f, 0.42f, 1));
            label->setShadowColor(UIColor::whiteColor());
            label->setShadowOffset(CGSizeMake(0, 1));
        } else {
            holder->setBackgroundColor(UIColor::colorWithRed(0.58f, 0.63f, 0.69f, 0.95f));
            label->setFont(ui_text::systemFont(17, true));
            label->setTextColor(UIColor::whiteColor());
        }
        holder->addSubview(label);
        label->release();
        addSubview(holder);
        headerViews_.push_back(holder);  // the reference from new
    }
}

// Example, plain, no titles, rowHeight 44, bounds y 100 height 200: rows 2 (88–132) through 6
// (264–308) meet the bounds; row 7 starts at 308, past 300, and ends that section's scan.
void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    ensureLoaded();
    placeHeaderViews();
    CGRect seen = bounds();
    std::vector<NSIndexPath> wanted;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& rows = sections_[s].rows;
        for (size_t r = 0; r < rows.size(); ++r) {
            // Rows in a section run down in order, so once one starts below the bounds none after
            // it can be seen; later sections are still scanned.
            if (rows[r].origin.y >= CGRectGetMaxY(seen)) break;
            if (CGRectIntersectsRect(rows[r], seen)) wanted.emplace_back(int(s), int(r));
        }
    }
    // Rows gone from sight give their cells back first, so the new rows can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        // Linear search of wanted for each visible row.
        if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            UITableViewCell* cell = it->second;
            it = visible_.erase(it);
            enqueue(cell);
        } else {
            ++it;
        }
    }
    for (const NSIndexPath& ip : wanted) {
        UITableViewCell* cell = cellForRowAtIndexPath(ip);
        if (!cell) {
            cell = dataSource_ ? dataSource_->tableViewCellForRowAtIndexPath(this, ip) : nullptr;
            if (!cell) {
                NSLog("UITableView: the data source gave no cell for section %d row %d", ip.section(), ip.row());
                continue;
            }
            // The data source's cell is autoreleased; visible_ keeps the table's own reference.
            cell->retain();
            visible_[ip] = cell;
            // Under the headers and the scroll indicators.
            insertSubviewAtIndex(cell, 0);
        }
        // Frame, background placement and selection are set each layout for every wanted row, old
        // or new, so changes from computeLayout or selection reach cells already shown.
        cell->setFrame(rectForRowAtIndexPath(ip));
        int rows = int(sections_[size_t(ip.section())].rows.size());
        cell->setBackgroundPlacement(style_, ip.row() == 0, ip.row() == rows - 1);
        cell->setSelected(selected_ && *selected_ == ip);
        cell->layoutIfNeeded();
    }
    // Cells go in at index 0, and headers and then scroll indicators are raised so both stay above
    // the rows.
    for (UIView* v : headerViews_) bringSubviewToFront(v);
    if (UIView* h = horizontalScrollIndicator(); h->superview() == this) bringSubviewToFront(h);
    if (UIView* v = verticalScrollIndicator(); v->superview() == this) bringSubviewToFront(v);
}

// --- selection

void UITableView::selectRowAtIndexPath(const NSIndexPath& ip, bool animated, UITableViewScrollPosition position) {
    // A row that does not exist has a zero rect and leaves the selection unchanged.
    if (rectForRowAtIndexPath(ip).size.height <= 0) return;
    // Only an on-screen old cell needs clearing; off-screen rows take their state from selected_
    // at layout.
    if (selected_)
        if (UITableViewCell* old = cellForRowAtIndexPath(*selected_)) old->setSelected(false);
    selected_ = ip;
    if (UITableViewCell* cell = cellForRowAtIndexPath(ip)) cell->setSelected(true);
    if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPath(ip, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& ip, bool) {
    // Only the current selection can be cleared; the animated flag is ignored.
    if (!selected_ || !(*selected_ == ip)) return;
    selected_.reset();
    if (UITableViewCell* cell = cellForRowAtIndexPath(ip)) cell->setSelected(false);
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& ip, UITableViewScrollPosition position, bool animated) {
    CGRect r = rectForRowAtIndexPath(ip);
    if (r.size.height <= 0) return;
    float h = bounds().size.height;
    CGPoint o = contentOffset();
    // Example, row at y 440 height 44, view height 200: Middle gives 440 + 22 − 100 = 362, Bottom
    // gives 484 − 200 = 284, before clamping; None just scrolls the row into view.
    switch (position) {
        case UITableViewScrollPositionTop: o.y = r.origin.y; break;
        case UITableViewScrollPositionMiddle: o.y = r.origin.y + r.size.height / 2 - h / 2; break;
        case UITableViewScrollPositionBottom: o.y = CGRectGetMaxY(r) - h; break;
        default: scrollRectToVisible(r, animated); return;
    }
    setContentOffset(clampedOffset(o), animated);
}

void UITableView::selectRowFromTouch(const NSIndexPath& ip) {
    if (!allowsSelection_ || rectForRowAtIndexPath(ip).size.height <= 0) return;
    // Keeps the table alive through the delegate call, which may release it.
    retain();
    selectRowAtIndexPath(ip, false, UITableViewScrollPositionNone);
    if (tableDelegate_) tableDelegate_->tableViewDidSelectRowAtIndexPath(this, ip);
    release();
}
