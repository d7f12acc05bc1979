/*
 * Implements the menu layer: it builds a window-sized layer from a list of items that ends at the
 * first nullptr, registers as a targeted touch delegate that swallows the touches it claims, and
 * runs a two-state machine (waiting, tracking) across touch began, moved, ended and cancelled.
 * selectedItem_ names the item currently highlighted. Hit testing goes through itemForTouch, which
 * every touch callback shares. The align methods only reposition the children present when they
 * are called, around the menu's origin. Colour and opacity are stored on the menu and pushed to
 * the children that accept them.
 */
#include "CCMenu.h"

#include <algorithm>

#include "CCDirector.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Support/CCArray.h"
#include "actions/CCAction.h"

namespace {
// Gap in points between neighbouring items for alignItemsVertically and alignItemsHorizontally.
constexpr float kDefaultPadding = 5.0f;

// The game runs full screen: no status bar takes room from the window.
float statusBarHeight() { return 0.0f; }

// Window size, used to size the menu and to spread grid rows. Without a director it yields
// CGSizeZero, so a menu built that early gets zero size and position.
CGSize menuWindowSize() {
    CCDirector* director = CCDirector::existingDirector();
    return director ? director->winSize() : CGSizeZero;
}
}  // namespace

// Copies items up to the first nullptr, so {a, b, nullptr, c} makes a menu of a and b. The list is
// complete before cc_make runs the init.
CCMenu* CCMenu::menuWithItems(std::initializer_list<CCMenuItem*> items) {
    std::vector<CCMenuItem*> list;
    for (CCMenuItem* item : items) {
        if (!item) break;
        list.push_back(item);
    }
    return cc_make<CCMenu>([&](CCMenu* m) { return m->initWithItems(list); });
}

bool CCMenu::init() {
    NSAssert(false, "CCMenu: Init not supported.");
    return false;
}

bool CCMenu::initWithItems(const std::vector<CCMenuItem*>& items) {
    if (!CCLayer::init()) return false;
    setIsTouchEnabled(true);
    // With the anchor point not applied to position, the menu's origin sits exactly at the
    // position set below, the window centre. That point is what every align method lays items out
    // around.
    setIsRelativeAnchorPoint(false);
    setAnchorPoint(CGPointMake(0.5f, 0.5f));
    CGSize s = menuWindowSize();
    setContentSize(s);
    setPosition(CGPointMake(s.width / 2, (s.height - statusBarHeight()) / 2));
    // z rises in list order: 0 for the first item, then 1, 2 and so on.
    int z = 0;
    for (CCMenuItem* item : items) addChild(item, z++);
    selectedItem_ = nullptr;
    state_ = kCCMenuStateWaiting;
    return true;
}

void CCMenu::addChild(CCNode* child, int z, int tag) {
    // Non-items are rejected twice. The assertion stops debug builds, and the check below drops
    // the child silently when assertions are off, so the per-child CCMenuItem iteration in
    // itemForTouch stays valid.
    NSAssert(dynamic_cast<CCMenuItem*>(child) != nullptr, "Menu only supports MenuItem objects as children");
    if (!dynamic_cast<CCMenuItem*>(child)) return;
    CCLayer::addChild(child, z, tag);
}

void CCMenu::onExit() {
    // Without this reset, a menu taken off screen mid-touch would leave its item highlighted and
    // its state stuck in tracking, which refuses every later touch. Resetting lets it start clean
    // when it returns.
    if (state_ == kCCMenuStateTrackingTouch) {
        if (selectedItem_) selectedItem_->unselected();
        state_ = kCCMenuStateWaiting;
        selectedItem_ = nullptr;
    }
    CCLayer::onExit();
}

void CCMenu::registerWithTouchDispatcher() {
    // The final true swallows each touch this menu claims in ccTouchBegan, so handlers of lower
    // priority never see it.
    CCTouchDispatcher::sharedDispatcher()->addTargetedDelegate(this, kCCMenuTouchPriority, true);
}

// ---------------------------------------------------------------- touches

CCMenuItem* CCMenu::itemForTouch(UITouch* touch) {
    CCDirector* director = CCDirector::existingDirector();
    if (!touch || !director || !children_) return nullptr;
    // The touch is turned into GL coordinates, then into each item's own space, where the item's
    // box runs from (0,0) to its content size. rect() is in parent space, so only its size is
    // kept, by zeroing its origin. Hidden and disabled items are skipped, and the first hit in
    // child order wins.
    CGPoint location = director->convertToGL(touch->locationInView(touch->view()));
    for (CCMenuItem* item : children_->as<CCMenuItem>()) {
        if (!item->visible() || !item->isEnabled()) continue;
        CGPoint local = item->convertToNodeSpace(location);
        CGRect r = item->rect();
        r.origin = CGPointZero;
        if (CGRectContainsPoint(r, local)) return item;
    }
    return nullptr;
}

bool CCMenu::ccTouchBegan(UITouch* touch, UIEvent*) {
    // Returning false leaves the touch to other delegates. A menu already tracking ignores a
    // second finger, and a hidden menu, or one under any hidden ancestor, claims nothing.
    if (state_ != kCCMenuStateWaiting || !visible_) return false;
    for (CCNode* c = parent_; c; c = c->parent())
        if (!c->visible()) return false;

    selectedItem_ = itemForTouch(touch);
    // A touch that starts off every item is not claimed, so the moved and ended calls for it never
    // reach this menu.
    if (!selectedItem_) return false;
    selectedItem_->selected();
    state_ = kCCMenuStateTrackingTouch;
    return true;
}

void CCMenu::ccTouchMoved(UITouch* touch, UIEvent*) {
    NSAssert(state_ == kCCMenuStateTrackingTouch, "[Menu ccTouchMoved] -- invalid state");
    if (state_ != kCCMenuStateTrackingTouch) return;
    CCMenuItem* current = itemForTouch(touch);
    // Sliding moves the highlight: the old item is unselected and the one now under the finger, if
    // any, is selected. Sliding off all items leaves selectedItem_ null, so lifting there
    // activates nothing.
    if (current == selectedItem_) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = current;
    if (selectedItem_) selectedItem_->selected();
}

void CCMenu::ccTouchEnded(UITouch*, UIEvent*) {
    NSAssert(state_ == kCCMenuStateTrackingTouch, "[Menu ccTouchEnded] -- invalid state");
    if (state_ != kCCMenuStateTrackingTouch) return;
    // State goes back to waiting before the item runs. If the item's callback removes the menu,
    // onExit then finds nothing to undo.
    state_ = kCCMenuStateWaiting;
    if (!selectedItem_) return;
    // The callback may tear the menu down: keep the item alive through it.
    CCMenuItem* item = selectedItem_;
    item->retain();
    item->unselected();
    item->activate();
    item->release();
}

void CCMenu::ccTouchCancelled(UITouch*, UIEvent*) {
    NSAssert(state_ == kCCMenuStateTrackingTouch, "[Menu ccTouchCancelled] -- invalid state");
    if (state_ != kCCMenuStateTrackingTouch) return;
    // Cancellation removes the highlight without activating anything.
    if (selectedItem_) selectedItem_->unselected();
    state_ = kCCMenuStateWaiting;
}

// ---------------------------------------------------------------- layout

void CCMenu::alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }

// Total height is the sum of the scaled heights plus one padding between each pair, hence the
// start at -padding. Items are then stacked top down from half that height. Heights 20, 30 and 40
// with padding 5 give 100, so the centres land at 40, 10 and -30, spanning 50 to -50.
void CCMenu::alignItemsVerticallyWithPadding(float padding) {
    if (!children_) return;
    float height = -padding;
    for (CCNode* item : children_->as<CCNode>()) height += item->contentSize().height * item->scaleY() + padding;
    float y = height / 2.0f;
    for (CCNode* item : children_->as<CCNode>()) {
        float h = item->contentSize().height * item->scaleY();
        item->setPosition(CGPointMake(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }

// Same scheme along x, left to right. Widths 40 and 60 with padding 5 give 105, so the centres
// land at -32.5 and 22.5.
void CCMenu::alignItemsHorizontallyWithPadding(float padding) {
    if (!children_) return;
    float width = -padding;
    for (CCNode* item : children_->as<CCNode>()) width += item->contentSize().width * item->scaleX() + padding;
    float x = -width / 2.0f;
    for (CCNode* item : children_->as<CCNode>()) {
        float w = item->contentSize().width * item->scaleX();
        item->setPosition(CGPointMake(x + w / 2.0f, 0));
        x += w + padding;
    }
}

void CCMenu::alignItemsInColumns(std::initializer_list<uint32_t> columns) {
    alignItemsInColumnsWithArray(std::vector<uint32_t>(columns));
}

// The first pass checks the row counts against the children and sums the row heights (tallest
// unscaled item per row, rows 5 apart). Any mismatch returns with nothing moved. The second pass
// gives a row of n items n+1 equal steps across the window: a width of 480 with 2 items gives a
// step of 160, putting the items at x = -80 and 80.
void CCMenu::alignItemsInColumnsWithArray(const std::vector<uint32_t>& columns) {
    if (!children_) return;
    // Measure: the rows' heights, 5 apart.
    int height = -5;
    size_t row = 0;
    uint32_t rowHeight = 0;
    uint32_t columnsOccupied = 0;
    for (CCNode* item : children_->as<CCNode>()) {
        NSAssert(row < columns.size(), "Too many menu items for the amount of rows/columns.");
        if (row >= columns.size()) return;
        uint32_t rowColumns = columns[row];
        NSAssert(rowColumns != 0, "Can't have zero columns on a row");
        if (rowColumns == 0) return;
        rowHeight = uint32_t(std::max(float(rowHeight), item->contentSize().height));
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            height += int(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    NSAssert(columnsOccupied == 0, "Too many rows/columns for available menu items.");
    if (columnsOccupied != 0) return;

    // Place: each row spread at equal steps over the window width.
    CGSize winSize = menuWindowSize();
    row = 0;
    rowHeight = 0;
    uint32_t rowColumns = 0;
    float w = 0, x = 0;
    // The halving is integer, so a total of 65 starts y at 32. Each item's centre then sits half
    // its own height below its row's top.
    float y = float(height / 2);
    for (CCNode* item : children_->as<CCNode>()) {
        if (rowColumns == 0) {
            rowColumns = columns[row];
            w = winSize.width / float(1 + rowColumns);
            x = w;
        }
        CGSize size = item->contentSize();
        rowHeight = uint32_t(std::max(float(rowHeight), size.height));
        item->setPosition(CGPointMake(x - winSize.width / 2, y - size.height / 2));
        x += w;
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            y -= float(rowHeight + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void CCMenu::alignItemsInRows(std::initializer_list<uint32_t> rows) {
    alignItemsInRowsWithArray(std::vector<uint32_t>(rows));
}

// Mirror of the column layout. The first pass checks the item count per column, recording each
// column's widest item and its height (item heights plus 5 between). It returns without moving
// anything on a mismatch. The second pass steps x right column by column and walks each column
// downward.
void CCMenu::alignItemsInRowsWithArray(const std::vector<uint32_t>& rows) {
    if (!children_) return;
    // Measure: each column's width and height.
    std::vector<uint32_t> columnWidths;
    std::vector<int> columnHeights;
    int width = -10;
    int columnHeight = -5;
    size_t column = 0;
    uint32_t columnWidth = 0;
    uint32_t rowsOccupied = 0;
    for (CCNode* item : children_->as<CCNode>()) {
        NSAssert(column < rows.size(), "Too many menu items for the amount of rows/columns.");
        if (column >= rows.size()) return;
        uint32_t columnRows = rows[column];
        NSAssert(columnRows != 0, "Can't have zero rows on a column");
        if (columnRows == 0) return;
        CGSize size = item->contentSize();
        columnWidth = uint32_t(std::max(float(columnWidth), size.width));
        columnHeight = int(float(columnHeight) + size.height + 5);
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += int(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    NSAssert(rowsOccupied == 0, "Too many rows/columns for available menu items.");
    if (rowsOccupied != 0) return;

    // Place: columns side by side, each centred on its measured height.
    CGSize winSize = menuWindowSize();
    column = 0;
    columnWidth = 0;
    uint32_t columnRows = 0;
    int x = -(width / 2);
    float y = 0;
    for (CCNode* item : children_->as<CCNode>()) {
        if (columnRows == 0) {
            columnRows = rows[column];
            // Adding and then subtracting the window height leaves a column's first item at half
            // the column's measured height. For example, a height of 65 puts it at 32.5.
            y = (float(columnHeights[column]) + winSize.height) / 2;
        }
        CGSize size = item->contentSize();
        columnWidth = uint32_t(std::max(float(columnWidth), size.width));
        // Signed sum: the column's left edge may lie left of the origin.
        item->setPosition(CGPointMake(float(x + int(columnWidths[column] / 2)), y - winSize.height / 2));
        y -= size.height + 10;
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            x += int(columnWidth) + 5;
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

// ---------------------------------------------------------------- colour

void CCMenu::setOpacity(GLubyte opacity) {
    // Stored even when there are no children, so opacity() reports it. Only children implementing
    // CCRGBAProtocol receive it.
    opacity_ = opacity;
    if (!children_) return;
    for (CCNode* child : children_->as<CCNode>())
        if (auto* coloured = dynamic_cast<CCRGBAProtocol*>(child)) coloured->setOpacity(opacity);
}

void CCMenu::setColor(ccColor3B color) {
    color_ = color;
    if (!children_) return;
    for (CCNode* child : children_->as<CCNode>())
        if (auto* coloured = dynamic_cast<CCRGBAProtocol*>(child)) coloured->setColor(color);
}
