#pragma once
// The item chooser at the bottom of the chooser scenes: a scroll view with a
// grid of cells, seven a row, built from a thumbnail table of the item
// catalogue, and a highlight frame on the chosen item. Taps go to the delegate.
//
// On devices rated above 256 of memory the cells are prepared on a background
// queue and added one per run-loop pass on the main thread, in position order,
// so the scene shows before the grid is complete. Every reload or take-down
// starts a new generation: cells of an older build are never added.
//
// Main thread only (the background work only reads the table it was given).
#include <cstdint>
#include <memory>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "ui/UIScrollView.h"

class CCLayer;
class CCUIViewWrapper;
class NSOperationQueue;
class Thumbnail;
class UIImageView;
struct ThumbnailData;

// Adopted by the chooser's delegate. Both callbacks are optional: a delegate
// answers one by deriving from its interface below as well.
class FoodTableDelegate {
public:
    virtual ~FoodTableDelegate() = default;
};

class FoodTableSelectItemDelegate : public virtual FoodTableDelegate {
public:
    // A tap on an unlocked cell, with the item id.
    virtual void _didSelectItemInTable(int itemId) = 0;
};

class FoodTableSelectLockItemDelegate : public virtual FoodTableDelegate {
public:
    // A tap on a locked cell (an item of a content package not on the device).
    virtual void _didSelectLockItem(int itemId) = 0;
};

class FoodTable : public NSObject, public UIScrollViewDelegate {
public:
    static constexpr int kCellsPerRow = 7;

    // --- layout (points; phone, or tablet when `tablet`)
    static CGRect scrollViewFrame(bool tablet);
    // Cell at 1-based position i.
    static CGRect cellFrame(int position, bool tablet);
    // Height added to the scroll view's frame for n entries (0 below 7 entries).
    static float extraHeight(int count, bool tablet);
    // Content size for n entries: always tall enough to reach the last row.
    static CGSize contentSizeForCount(int count, bool tablet);

    // Autoreleased.
    static FoodTable* table();
    FoodTable() = default;
    bool init();

    // Set both before createTableWithData().
    void setStartingPoint(int32_t itemId) { startingPoint_ = itemId; }
    int32_t startingPoint() const { return startingPoint_; }
    // Not owned.
    void setDelegate(FoodTableDelegate* delegate) { delegate_ = delegate; }
    FoodTableDelegate* delegate() const { return delegate_; }

    // Builds the grid for a thumbnail table (keys "1".."n"); a null table gives an empty grid.
    void createTableWithData(const PlistValue& table);
    // The scroll view is created hidden; this shows it.
    void showTable();
    // Rebuilds the cells (after a content download); frame and content size stay.
    void reloadTableWithData(const PlistValue& table);
    // Takes the grid down; cells still being built are dropped.
    void removeLoadingThumbnails();
    // Nothing to do; kept for the scenes' clean-up.
    void removeScrollViewFromLayer() {}
    // Adds the wrapper to uiLayer with z 1 and tag 0 (phones).
    void addTable();
    void setUserInteraction(bool enabled);
    // Moves the highlight to the cell at position `itemId`; 0 or less hides it.
    void positionHighlightWithItemId(int itemId);

    // Cell buttons' touch-down actions; the sender's tag is the item id.
    void itemTapped(NSObject* sender);
    void lockItemTapped(NSObject* sender);

    void scrollViewDidScroll(UIScrollView*) override {}

    // The layer createTableWithData() made; the scene adds it to its tree.
    CCLayer* uiLayer() const { return uiLayer_; }
    void setUiLayer(CCLayer* layer);

    UIScrollView* scrollView() const { return scrollView_; }
    UIImageView* highlight() const { return highlight_; }
    CCUIViewWrapper* scrollWrap() const { return scrollWrap_; }
    // Bumped by every (re)build and take-down; cells of other generations are dropped.
    uint64_t generation() const { return generation_; }
    // Whether a background build still has cells to add.
    bool isBuilding() const;

    struct BuildJob;

protected:
    ~FoodTable() override;

private:
    bool isTablet() const;
    void createScrollView(int count);
    // Builds every cell now and then the highlight.
    void buildCellsNow(const PlistValue& table);
    // Queues a background build of the table for a new generation.
    void startBackgroundBuild(const PlistValue& table);
    // Main thread: adds the next prepared cell of the job, if it is still current.
    static void addNextPreparedCell(const std::shared_ptr<BuildJob>& job);
    // Makes a cell's views from prepared data and adds it at position i.
    void addCell(const ThumbnailData& data, int position);
    void addHighlight();
    // Drops the current job (its pending cells are never added) and bumps the generation.
    void abandonBuild();
    // Removes the cells: every subview of the scroll view and each of theirs.
    void removeCells();

    CGSize winsize_{};
    UIScrollView* scrollView_ = nullptr;      // retained
    UIImageView* highlight_ = nullptr;        // retained
    CCUIViewWrapper* scrollWrap_ = nullptr;   // retained
    NSOperationQueue* operationQueue_ = nullptr;  // retained
    bool initiallyAddHighlight_ = false;
    FoodTableDelegate* delegate_ = nullptr;  // not owned
    CCLayer* uiLayer_ = nullptr;             // retained
    int32_t startingPoint_ = 0;
    uint64_t generation_ = 0;
    std::shared_ptr<BuildJob> job_;  // the current background build, if any
};
