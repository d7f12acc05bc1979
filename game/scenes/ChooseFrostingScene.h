#pragma once
// Sixth step of the making chain: frosting painted onto the baked cookie by
// uncovering. Each stroke is a layer: a sprite of the chosen frosting cut to
// the cookie's shape, under a window-size cover that holds the cookie as it
// looked before the stroke; the finger clears the cover where it passes. Each
// finished stroke leaves a snapshot of the whole window; undo drops the newest
// layer; next stores the snapshots as PNG records in the Frosting component,
// which the later scenes draw from and a later visit rebuilds the layers from.
//
// The three lists (layer sprites, snapshots, ids) run in parallel and hold at
// most 6 entries on a large-memory device, 3 on a small one; the oldest entry
// drops out first.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/ImageDecoder.h"
#include "model/Food.h"
#include "scenes/MakingScene.h"
#include "touch/TouchHandlerDelegate.h"

class CCRenderTexture;
class CCTexture2D;

class ChooseFrostingScene : public MakingScene,
                            public CCSpriteTouchableDelegate,
                            public TouchHandlerTapDelegate,
                            public TouchHandlerDoubleTapDelegate,
                            public TouchHandlerMovedDelegate,
                            public TouchHandlerEndedDelegate {
public:
    static constexpr const char* kSceneKey = "ChooseFrostings";
    static ChooseFrostingScene* node() { return makeScene<ChooseFrostingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }
    const MakingFrame& makingFrame() const override;

    // Layers a visit keeps at most.
    static constexpr size_t kLayerCapLargeMemory = 6;
    static constexpr size_t kLayerCapSmallMemory = 3;
    // The id of an entry that shows the cookie without frosting.
    static constexpr const char* kPlainCookieId = "0";

    void loadSystem() override;
    void cleanScene() override;
    void addSceneProps() override;
    // Registers the scene with the touch handler.
    void addTable();

    // The cookie: the layers of the stored frosting, or the plain tinted shape.
    void addCookieToWorld(int itemId = 0) override;
    // The plain cookie's snapshot.
    void addRenderTexture();
    // Begins a layer over the last one.
    void addFrosting();
    // Clears the current cover under the finger (GL point), all the way from
    // the stroke's previous point.
    void positionFrosting(CGPoint glPoint);
    // Keeps a snapshot of the finished stroke.
    void queueImage();
    // Stores the snapshots as records of the Frosting component.
    void saveFrosting();
    // Drops every layer and snapshot of the visit.
    void clearImages();

    void undo(NSObject* sender) override { undoFrostings(sender); }
    // Takes back the newest stroke; never more than one, and never the
    // oldest entry kept (the undo button is disabled then).
    void undoFrostings(NSObject* sender);
    bool canUndo() const;
    void moveToNextScene(NSObject* sender) override;
    // The frosting chooser's offers carry tags 7 and 8.
    int downloadOfferPackage(int alertTag) const override;
    int downloadOfferTag(int package) const override;

    // --- touches (UIKit points of the GL view)
    void _didTapLocation(CGPoint location) override;
    // A touch that begins soon after the previous one is a stroke all the same:
    // painted into the last stroke's cover, after that stroke's snapshot, it
    // would be shown but never stored.
    void _didDoubleTapLocation(CGPoint location) override;
    void _touchMoved(CGPoint location) override;
    void _touchEnded(CGPoint location) override;
    void _didSelectItemInTable(int itemId) override;

    // --- what a visit holds
    size_t layerCount() const { return frostingSpriteArray_.size(); }
    size_t snapshotCount() const { return imageArray_.size(); }
    const std::vector<std::string>& frostingIds() const { return frostingId_; }
    int frostingIndex() const { return frostingIndex_; }
    bool hasFrosting() const { return hasFrosting_; }
    bool isCurrentlyFrosting() const { return isCurrentlyFrosting_; }
    size_t layerCap() const;

    // A snapshot's pixels as read back: rows top down, premultiplied.
    struct SnapshotPixels {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
    };

protected:
    ~ChooseFrostingScene() override;

    void saveBeforeNext() override;
    void resetOnBack() override;
    // Nothing when the read-back fails.
    virtual std::optional<SnapshotPixels> readSnapshot(CCRenderTexture* snapshot);
    // Turns read-back pixels into PNG bytes (false when it cannot); runs on a
    // worker after the scene may be gone, so it holds nothing of the scene.
    using SnapshotEncoder = std::function<bool(SnapshotPixels&, std::vector<uint8_t>& png)>;
    virtual SnapshotEncoder snapshotEncoder() const;

private:
    // A window-size render texture at the window's centre, fully transparent.
    CCRenderTexture* newWindowTexture() const;
    // A finished stroke's picture: read back when the stroke ends, so that
    // next has no read-backs left to do; the render texture stays only
    // while the read-back has not worked.
    struct Snapshot {
        CCRenderTexture* texture = nullptr;  // retained
        std::optional<SnapshotPixels> pixels;
    };
    void addSnapshot(CCRenderTexture* texture, bool readNow);
    void dropSnapshot(size_t index);
    // Work taken out of the frames that end a stroke and press next, one
    // piece a frame: the texture next hands the newest picture over in (a
    // fresh one costs the GL's clearing of its storage), the pictures not yet
    // read back, the memory the next stroke's read-back lands in (fresh
    // memory costs a page fault every 4 KiB), and the render textures the
    // next stroke's cover and snapshot are drawn in.
    void prepareInQuietFrames(float dt);
    void schedulePreparation(float delay);
    // The newest picture as a texture (count 1), or null.
    CCTexture2D* handOverTexture(const SnapshotPixels& newest);
    // Where a layer sprite stands (step 5 of beginning a layer, also used by undo).
    CGPoint layerPosition() const;
    void restoreLayers(const std::vector<FoodRecord>& records);
    void addPlainCookie();
    void makeFinger();
    void chooseFrostingImage(int frostingId);
    void resignTouches();
    void updateUndoButton();

    // Stamps at most this far apart, as a share of the finger's width.
    static constexpr float kStampSpacing = 0.12f;
    static constexpr int kMaxStampsPerMove = 400;

    bool isCurrentlyFrosting_ = false;
    bool hasLastStamp_ = false;
    CGPoint lastStamp_{};  // GL point of the stroke's last stamp
    bool hasFrosting_ = false;
    int frostingIndex_ = 1;
    CCSpriteTouchable* fingerSprite_ = nullptr;   // retained
    CCRenderTexture* cookieTexture_ = nullptr;    // retained
    std::optional<CGImage> frostingImage_;
    CCTexture2D* frostingTexture_ = nullptr;      // retained; made from frostingImage_ on first use
    std::vector<CCSpriteTouchable*> frostingSpriteArray_;  // retained
    std::vector<Snapshot> imageArray_;
    CCTexture2D* handOverTexture_ = nullptr;  // retained
    std::vector<uint8_t> spareRows_;
    CCRenderTexture* spareCover_ = nullptr;     // retained
    CCRenderTexture* spareSnapshot_ = nullptr;  // retained
    std::vector<std::string> frostingId_;
    // The records the visit began with: kept if storing fails.
    std::vector<FoodRecord> enteredRecords_;
};
