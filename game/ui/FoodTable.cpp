/*
 * Builds a scrollable grid of item cells and keeps it in step with rebuilds and take-downs.
 * createTableWithData makes a hidden scroll view and fills it in one of two ways. Without high
 * memory, every cell is built at once. With high memory, a single-slot operation queue gets a copy
 * of the table, and its worker prepares cell data into a shared BuildJob queue. The main thread
 * drains that queue one cell per posted block in addNextPreparedCell, and drops the whole queue
 * once the job is no longer the table's job_ or generation. Every rebuild or take-down calls
 * abandonBuild first, so cells from an older build never reach the grid.
 */
#include "ui/FoodTable.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "CCDirector.h"
#include "CCLayer.h"
#include "Platforms/Linux/EAGLView.h"
#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "data/DeviceRecognizer.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "ui/CCUIViewWrapper.h"
#include "ui/Thumbnail.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"

// One background build: the cells prepared on the worker wait here, in
// position order, until the main thread adds them. Only the main thread reads
// `table`; it is cleared when the build is abandoned.
struct FoodTable::BuildJob {
    // Cleared by abandonBuild on the main thread, so drain blocks still posted for an old job
    // never touch a destroyed or rebuilt table.
    FoodTable* table = nullptr;
    // A copy of generation_ taken when the job starts, compared with the table's value before each
    // cell is added.
    uint64_t generation = 0;
    // Set on the main thread and read by the worker between cells, so the worker stops after the
    // cell it is preparing.
    std::atomic<bool> cancelled{false};

    // Guards ready and addScheduled, which the worker and the main thread both use.
    std::mutex mutex;
    std::deque<std::pair<int, ThumbnailData>> ready;  // (position, cell)
    // Keeps at most one drain block pending. The worker posts only when this was false, and
    // addNextPreparedCell keeps it true while cells remain.
    bool addScheduled = false;                        // a main-thread add is posted
};

namespace {

constexpr int kWrapperZ = 1;
// removeLoadingThumbnails finds the phone wrapper on uiLayer_ by this tag.
constexpr int kWrapperTag = 0;

// Extra content height per row past the first. The phone value matches cellFrame's 50-point row
// step, and the tablet value matches its doubled step.
constexpr float kPhoneRowPitch = 50.0f;
constexpr float kTabletRowPitch = 100.0f;

// The name size of each grid row (one size a row, so a row reads evenly).
std::vector<float> rowNameSizes(const PlistValue& table, bool package1, bool tablet) {
    std::vector<float> sizes;
    std::vector<ThumbnailData> row;
    const int count = int(table.count());
    // Positions and table keys are 1-based. A row closes at seven cells or at the last entry, so
    // 16 entries give rows of 7, 7 and 2, and three sizes.
    for (int i = 1; i <= count; ++i) {
        row.push_back(Thumbnail::prepare(table[ns::format("%d", i)], package1));
        if (int(row.size()) == FoodTable::kCellsPerRow || i == count) {
            sizes.push_back(Thumbnail::rowNameSize(row, tablet));
            row.clear();
        }
    }
    return sizes;
}

// Position 8 gives (8-1)/7 = 1, the second row. A position past the measured rows gets 0, and
// Thumbnail then falls back to its default font size.
float sizeAt(const std::vector<float>& sizes, int position) {
    size_t row = size_t((position - 1) / FoodTable::kCellsPerRow);
    return row < sizes.size() ? sizes[row] : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------- layout

CGRect FoodTable::scrollViewFrame(bool tablet) {
    // On tablets the view sits 770 points down at x 30. On phones it stays at the origin and the
    // wrapper places it.
    return tablet ? CGRectMake(30, 770, 700, 230) : CGRectMake(0, 0, 320, 115);
}

// The column is (position-1)%7 and the row is (position-1)/7, on 44 by 50 point steps. Position 9
// is column 1, row 1: on a phone that is (51.5, 52.5, 40, 50), and on a tablet x scales by 2.3 and
// y by 2, giving (108.7, 102.5, 80, 100).
CGRect FoodTable::cellFrame(int position, bool tablet) {
    float x = 44.0f * float((position - 1) % kCellsPerRow);
    float y = 50.0f * float((position - 1) / kCellsPerRow);
    if (tablet) return CGRectMake(2.3f * x + 7.5f, 2.0f * y + 2.5f, 80, 100);
    return CGRectMake(x + 7.5f, y + 2.5f, 40, 50);
}

float FoodTable::extraHeight(int count, bool tablet) {
    // A row pitch for each full row after the first, the same pitch at any
    // length: a shorter one for long tables left the last rows out of reach.
    int rows = count / kCellsPerRow - 1;
    // 20 entries give 20/7-1 = 1 row, so 50 points on a phone. Any count from 7 to 13 gives 0.
    if (count < kCellsPerRow || rows <= 0) return 0.0f;
    return float(rows) * (tablet ? kTabletRowPitch : kPhoneRowPitch);
}

// Only the height grows, so extra rows scroll vertically. A phone with 20 entries gets a 320×165
// content size.
CGSize FoodTable::contentSizeForCount(int count, bool tablet) {
    CGRect frame = scrollViewFrame(tablet);
    return CGSizeMake(frame.size.width, frame.size.height + extraHeight(count, tablet));
}

// ---------------------------------------------------------------- life

FoodTable* FoodTable::table() {
    // Two-step construction; the caller must retain the autoreleased result to keep it.
    auto* table = new FoodTable();
    table->init();
    return ns_autorelease(table);
}

bool FoodTable::init() {
    // startBackgroundBuild, reloadTableWithData and removeLoadingThumbnails call the queue without
    // a null check, so init must run first.
    operationQueue_ = new NSOperationQueue();
    // One build at a time: a cancelled build's loop ends before the next starts.
    operationQueue_->setMaxConcurrentOperationCount(1);
    return true;
}

FoodTable::~FoodTable() {
    // This clears the job's back pointer first, so drain blocks already posted find no table and
    // return without using this object.
    abandonBuild();
    if (operationQueue_) operationQueue_->cancelAllOperations();
    // The buttons do not retain their target.
    if (scrollView_) {
        for (UIView* cell : scrollView_->subviews())
            for (UIView* part : cell->subviews())
                if (auto* button = dynamic_cast<UIControl*>(part)) button->removeTarget(this, nullptr, UIControlEventAllEvents);
    }
    // Released after the target removal above, which walks the scroll view's subviews.
    CC_SAFE_RELEASE(scrollView_);
    CC_SAFE_RELEASE(highlight_);
    CC_SAFE_RELEASE(scrollWrap_);
    CC_SAFE_RELEASE(uiLayer_);
    CC_SAFE_RELEASE(operationQueue_);
}

void FoodTable::setUiLayer(CCLayer* layer) { ns_assign(uiLayer_, layer); }

bool FoodTable::isTablet() const {
    AssetManager* assets = AssetManager::sharedInstance();
    // Without an asset manager the phone layout applies.
    return assets && assets->deviceResolution() == kAssetDeviceTablet;
}

bool FoodTable::isBuilding() const {
    // The table counts as building while the worker operation is still queued or running, or while
    // prepared cells wait for the main thread.
    if (!job_) return false;
    if (operationQueue_ && operationQueue_->operationCount() > 0) return true;
    std::lock_guard lock(job_->mutex);
    return !job_->ready.empty();
}

// ---------------------------------------------------------------- building

void FoodTable::createTableWithData(const PlistValue& table) {
    // A second build on the same table replaces the first.
    abandonBuild();
    // The previous wrapper and scroll view come down first, so a repeated call does not leave two
    // grids on screen.
    if (scrollWrap_) scrollWrap_->removeFromParentAndCleanup(true);
    CC_SAFE_RELEASE_NULL(scrollWrap_);
    if (scrollView_) scrollView_->removeFromSuperview();

    // A fresh layer on each call; the scene fetches it through uiLayer() afterwards.
    setUiLayer(CCLayer::node());
    int count = int(table.count());
    createScrollView(count);

    // Lets the first cell added by a drain pass add the highlight. buildCellsNow clears this flag
    // itself.
    initiallyAddHighlight_ = true;
    NSLogDebug("device recognizer %s", DeviceRecognizer::sharedInstance()->platformString().c_str());

    if (AssetManager::hasHighMemory()) {
        startBackgroundBuild(table);
    } else {
        buildCellsNow(table);
    }

    // On tablets the scroll view goes straight onto the GL view at its own frame. On phones a
    // cocos node wraps it, anchored at its corner and set 160 left of and 115 below the window
    // centre; a 480×320 window puts it at (80, 45).
    if (isTablet()) {
        if (EAGLView* view = CCDirector::sharedDirector()->openGLView()) view->addSubview(scrollView_);
    } else {
        winsize_ = CCDirector::sharedDirector()->winSize();
        ns_assign(scrollWrap_, CCUIViewWrapper::wrapperForUIView(scrollView_));
        scrollWrap_->setPosition(CGPointMake(winsize_.width * 0.5f - 160.0f, winsize_.height * 0.5f - 115.0f));
        scrollWrap_->setAnchorPoint(CGPointMake(0, 0));
        uiLayer_->addChild(scrollWrap_, kWrapperZ, kWrapperTag);
    }
    scrollView_->setNeedsDisplay();
}

void FoodTable::createScrollView(int count) {
    bool tablet = isTablet();
    // new gives one reference and the retained field takes its own, so the release leaves the
    // field as the only owner.
    auto* scroll = new UIScrollView(scrollViewFrame(tablet));
    ns_assign(scrollView_, scroll);
    scroll->release();

    scrollView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->setOpaque(false);
    scrollView_->setPagingEnabled(false);
    CGSize content = contentSizeForCount(count, tablet);
    scrollView_->setContentSize(content);
    scrollView_->setShowsHorizontalScrollIndicator(true);
    scrollView_->setShowsVerticalScrollIndicator(true);
    scrollView_->setScrollsToTop(false);
    scrollView_->setMinimumZoomScale(0.1f);
    scrollView_->setMaximumZoomScale(0.1f);
    scrollView_->scrollRectToVisible(CGRectMake(0, content.height, content.width, content.height), false);
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    scrollView_->setUserInteractionEnabled(true);
    // Stays hidden until showTable; cells can be added while it is hidden.
    scrollView_->setHidden(true);
}

void FoodTable::buildCellsNow(const PlistValue& table) {
    // The pool drains the autoreleased views and strings of the whole synchronous loop when the
    // method returns.
    NSAutoreleasePool pool;
    bool package1 = NSUserDefaults::standardUserDefaults().boolForKey(CookiesConfig::kPackage1Key);
    int count = int(table.count());
    // Font sizes are measured per row before any cell is built, so every cell in a row shares one
    // size.
    const std::vector<float> sizes = rowNameSizes(table, package1, isTablet());
    for (int i = 1; i <= count; ++i) {
        ThumbnailData data = Thumbnail::prepare(table[ns::format("%d", i)], package1);
        data.nameSize = sizeAt(sizes, i);
        addCell(data, i);
    }
    // The highlight is added after all cells so it lies on top of them.
    addHighlight();
    initiallyAddHighlight_ = false;
}

void FoodTable::startBackgroundBuild(const PlistValue& table) {
    abandonBuild();
    job_ = std::make_shared<BuildJob>();
    job_->table = this;
    // abandonBuild has just bumped generation_, so this job holds the new value.
    job_->generation = generation_;

    // The worker gets its own copy of everything it reads.
    bool package1 = NSUserDefaults::standardUserDefaults().boolForKey(CookiesConfig::kPackage1Key);
    int count = int(table.count());
    // Measured here: the text layer is the main thread's.
    std::vector<float> sizes = rowNameSizes(table, package1, isTablet());
    // The lambda captures the shared job, copies of the table and the sizes. The shared pointer
    // keeps the job alive for the worker and for every posted block after the table lets it go.
    operationQueue_->addOperationWithBlock([job = job_, table, count, package1, sizes] {
        // cancelled is checked before each cell. With one operation at a time, a cancelled loop
        // finishes before a newer one starts.
        for (int i = 1; i <= count && !job->cancelled; ++i) {
            ThumbnailData data = Thumbnail::prepare(table[ns::format("%d", i)], package1);
            data.nameSize = sizeAt(sizes, i);
            bool post = false;
            {
                std::lock_guard lock(job->mutex);
                job->ready.emplace_back(i, std::move(data));
                // Posts a drain only if none is pending; a pending drain also picks up this cell.
                post = !job->addScheduled;
                job->addScheduled = true;
            }
            if (post) ns::performBlockOnMainThread([job] { addNextPreparedCell(job); }, false);
        }
    });
}

void FoodTable::addNextPreparedCell(const std::shared_ptr<BuildJob>& job) {
    FoodTable* table = job->table;
    // A job is current only while it still points at a table, is that table's job_, and has the
    // same generation. abandonBuild breaks all three.
    bool current = table && table->job_ == job && table->generation_ == job->generation;

    std::pair<int, ThumbnailData> next;
    bool more = false;
    {
        std::lock_guard lock(job->mutex);
        // A stale job throws away its waiting cells and clears addScheduled, so nothing posts
        // again.
        if (!current || job->ready.empty()) {
            job->ready.clear();
            job->addScheduled = false;
            return;
        }
        next = std::move(job->ready.front());
        job->ready.pop_front();
        more = !job->ready.empty();
        // Stays true while cells remain, so the worker does not post a second drain beside the
        // repost below.
        job->addScheduled = more;
    }

    table->addCell(next.second, next.first);
    // The first added cell brings in the highlight. Later cells lift it to the front in addCell.
    if (table->initiallyAddHighlight_) {
        table->initiallyAddHighlight_ = false;
        table->addHighlight();
    }
    // One cell a pass, so the scene keeps drawing while the grid fills.
    if (more) ns::performBlockOnMainThread([job] { addNextPreparedCell(job); }, false);
}

void FoodTable::addCell(const ThumbnailData& data, int position) {
    Thumbnail* cell = Thumbnail::thumbnailWithData(data);
    // A cell with no container, or a table with no scroll view, is skipped, which leaves a gap at
    // that position.
    if (!cell || !cell->viewContainer() || !scrollView_) return;
    UIImageView* container = cell->viewContainer();
    container->setFrame(cellFrame(position, isTablet()));
    // Locked cells go to lockItemTapped and the rest to itemTapped. Both fire on touch-down.
    if (UIButton* button = cell->button()) {
        if (cell->isLocked())
            button->addTarget(this, control_selector(FoodTable::lockItemTapped), UIControlEventTouchDown);
        else
            button->addTarget(this, control_selector(FoodTable::itemTapped), UIControlEventTouchDown);
    }
    scrollView_->addSubview(container);
    // Cells that arrive after the highlight must not cover it.
    if (highlight_ && highlight_->superview() == scrollView_) scrollView_->bringSubviewToFront(highlight_);
}

void FoodTable::addHighlight() {
    // Falls back to an empty image view, so highlight_ is never null after this call.
    UIImageView* view = AssetManager::getUIImageViewWithKey("thumbnailSelector");
    if (!view) view = UIImageView::imageViewWithImage(nullptr);
    ns_assign(highlight_, view);
    // The picture is drawn for the cell's frame.
    highlight_->setContentMode(UIViewContentModeScaleToFill);
    highlight_->setAlpha(0.5f);
    if (scrollView_) scrollView_->addSubview(highlight_);
    // A starting point of 0 or less leaves the highlight out of the view.
    positionHighlightWithItemId(startingPoint_);
}

void FoodTable::positionHighlightWithItemId(int itemId) {
    if (!highlight_) return;
    highlight_->removeFromSuperview();
    // The highlight was removed first, so a non-positive id or a missing scroll view leaves it
    // detached. The id is used as a grid position.
    if (itemId <= 0 || !scrollView_) return;
    highlight_->setFrame(cellFrame(itemId, isTablet()));
    scrollView_->addSubview(highlight_);
}

void FoodTable::abandonBuild() {
    // Incremented on every call, with or without a job.
    ++generation_;
    if (job_) {
        job_->cancelled = true;
        // Clearing the back pointer makes posted blocks return early. The reset drops only this
        // table's share; the job lives until the worker and its blocks let go.
        job_->table = nullptr;
        job_.reset();
    }
}

void FoodTable::removeCells() {
    if (!scrollView_) return;
    // The scroll indicators are subviews too and are kept. Every other subview, the highlight
    // included, is removed.
    UIView* hIndicator = scrollView_->horizontalScrollIndicator();
    UIView* vIndicator = scrollView_->verticalScrollIndicator();
    // Works on a copy, because removing views changes subviews().
    std::vector<UIView*> cells = scrollView_->subviews();
    for (UIView* cell : cells) {
        if (cell == hIndicator || cell == vIndicator) continue;
        // Keeps the cell alive until its own removal finishes.
        cell->retain();
        std::vector<UIView*> parts = cell->subviews();
        for (UIView* part : parts) part->removeFromSuperview();
        cell->removeFromSuperview();
        cell->release();
    }
}

// ---------------------------------------------------------------- changes

void FoodTable::showTable() {
    if (scrollView_) scrollView_->setHidden(false);
}

void FoodTable::reloadTableWithData(const PlistValue& table) {
    if (!scrollView_) return;
    if (AssetManager::hasHighMemory()) {
        // Cancels operations not yet started. A running worker stops on the cancelled flag that
        // abandonBuild sets.
        operationQueue_->cancelAllOperations();
        abandonBuild();
        removeCells();
        // removeCells also took out the highlight, so the new build's first cell adds a new one.
        initiallyAddHighlight_ = true;
        startBackgroundBuild(table);
        scrollView_->setNeedsDisplay();
    } else {
        abandonBuild();
        removeCells();
        buildCellsNow(table);
    }
}

void FoodTable::removeLoadingThumbnails() {
    abandonBuild();
    // Read once and used for the cancel, the tablet early return and the asset purge.
    bool highMemory = AssetManager::hasHighMemory();
    if (highMemory) operationQueue_->cancelAllOperations();
    if (!scrollView_) return;
    // High-memory tablets only detach the scroll view and keep its cells; tablets have no wrapper.
    if (highMemory && isTablet()) {
        scrollView_->removeFromSuperview();
        return;
    }
    removeCells();
    scrollView_->removeFromSuperview();
    if (uiLayer_ && uiLayer_->getChildByTag(kWrapperTag)) uiLayer_->removeChildByTag(kWrapperTag, true);
    if (highMemory) AssetManager::removedAllUnused();
}

void FoodTable::addTable() {
    // Does nothing without a layer or wrapper, or when the wrapper already has a parent, so
    // tablets and repeat calls add nothing.
    if (!uiLayer_ || !scrollWrap_ || scrollWrap_->parent()) return;
    uiLayer_->addChild(scrollWrap_, kWrapperZ, kWrapperTag);
}

void FoodTable::setUserInteraction(bool enabled) {
    if (scrollView_) scrollView_->setUserInteractionEnabled(enabled);
}

// ---------------------------------------------------------------- taps

void FoodTable::itemTapped(NSObject* sender) {
    // The button's tag, set from the cell's thumbnailId, is the item id.
    auto* button = dynamic_cast<UIView*>(sender);
    if (!button) return;
    int itemId = button->tag();
    NSLogDebug("tap : %d", itemId);
    // The highlight moves, using the id as a position, before the delegate hears of the tap.
    positionHighlightWithItemId(itemId);
    // Only a delegate that also derives from FoodTableSelectItemDelegate receives the call.
    if (auto* d = dynamic_cast<FoodTableSelectItemDelegate*>(delegate_)) d->_didSelectItemInTable(itemId);
}

void FoodTable::lockItemTapped(NSObject* sender) {
    auto* button = dynamic_cast<UIView*>(sender);
    if (!button) return;
    // Only a delegate that also derives from FoodTableSelectLockItemDelegate receives the call.
    if (auto* d = dynamic_cast<FoodTableSelectLockItemDelegate*>(delegate_)) d->_didSelectLockItem(button->tag());
}
