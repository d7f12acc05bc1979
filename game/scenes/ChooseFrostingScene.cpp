#include "scenes/ChooseFrostingScene.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <new>

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCRenderTexture.h"
#include "CCTexture2D.h"
#include "data/CookiesConfig.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "image/ImageEncoder.h"
#include "model/Dough.h"
#include "model/Frosting.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "scenes/CookieComposer.h"
#include "scenes/MakingPlate.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/TouchHandler.h"
#include "ui/UIController.h"

namespace {

constexpr int kPlateZ = 1, kPlateTag = 5;
constexpr int kCookieZ = 2;
constexpr int kCoverZ = 100;

// A sprite showing the whole texture; autoreleased, or null.
CCSpriteTouchable* spriteWithTexture(CCTexture2D* texture) {
    if (!texture) return nullptr;
    auto* sprite = new CCSpriteTouchable();
    if (!sprite->initWithTexture(texture)) {
        sprite->release();
        return nullptr;
    }
    return ns_autorelease(sprite);
}

// A texture of the picture (count 1), or null.
CCTexture2D* newTexture(const CGImage& image) {
    auto* texture = new CCTexture2D();
    if (!texture->initWithImage(&image, kCCResolutioniPhone)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

// A texture of premultiplied read-back pixels (count 1), or null: the same
// texture as one of their PNG decoded, without the detour.
CCTexture2D* newTexture(const ChooseFrostingScene::SnapshotPixels& pixels) {
    auto* texture = new CCTexture2D();
    if (!texture->initWithData(pixels.rgba.data(), kCCTexture2DPixelFormat_RGBA8888, uint32_t(pixels.width),
                               uint32_t(pixels.height), CGSizeMake(float(pixels.width), float(pixels.height)))) {
        texture->release();
        return nullptr;
    }
    return texture;
}

void drawInto(CCRenderTexture* target, CCNode* node) {
    if (!target || !node) return;
    target->begin();
    node->visit();
    target->end();
}

template <class T> void releaseAll(std::vector<T*>& list) {
    for (T* item : list) item->release();
    list.clear();
}

// The quiet frames' work starts a little after the scene has come up, and
// again after each stroke.
constexpr float kPrepareDelay = 1.0f;
constexpr float kPrepareAfterStrokeDelay = 0.5f;
constexpr size_t kSpareRowsPiece = 512 * 1024;

}  // namespace

const MakingFrame& ChooseFrostingScene::makingFrame() const {
    static const MakingFrame frame = [] {
        MakingFrame f;
        f.kind = MakingSceneKind::Frosting;
        f.chooserDataKey = "ChooseFrostings";
        f.chooserZ = 2, f.chooserTag = 1;
        f.worldZ = 1, f.worldTag = 0;
        f.nextFrameKey = "chooseTopping";
        f.nextScene = "ChooseToppings";
        f.backScene = "ChooseShape";
        f.firstTitle = "choose cookie";
        f.secondTitle = "frosting";
        f.hasUndo = true;
        f.components = {kDoughComponentKey, kShapeComponentKey, kTemperatureComponentKey, kFrostingComponentKey};
        return f;
    }();
    return frame;
}

ChooseFrostingScene::~ChooseFrostingScene() {
    clearImages();
    CC_SAFE_RELEASE(fingerSprite_);
}

size_t ChooseFrostingScene::layerCap() const {
    return currentDevice().largeMemory ? kLayerCapLargeMemory : kLayerCapSmallMemory;
}

// ---------------------------------------------------------------- a visit

void ChooseFrostingScene::loadSystem() {
    note("loadSystem");
    clearImages();
    enteredRecords_.clear();
    isCurrentlyFrosting_ = false;
    frostingIndex_ = 1;

    chooseCookie();
    makeUIController();
    makeWorldLayer();
    makeChooser(1);
    addChooserLayer();

    if (Frosting* f = frosting()) f->setConfig(config());
    chooseFrostingImage(frostingIndex_);

    addCookieToWorld();
    addWorldLayer();
    addUiToWorld();
    addTable();
    updateUndoButton();

    schedulePreparation(kPrepareDelay);
}

void ChooseFrostingScene::schedulePreparation(float delay) {
    unschedule(schedule_selector(ChooseFrostingScene::prepareInQuietFrames));
    schedule(schedule_selector(ChooseFrostingScene::prepareInQuietFrames), 0, kCCTimerRepeatForever, delay);
}

void ChooseFrostingScene::addTable() {
    if (touchHandler()) touchHandler()->registerTouch(this, 0, false);
}

void ChooseFrostingScene::addSceneProps() {
    if (CCSpriteTouchable* plate = MakingPlate::makeSprite(currentDevice(), windowSize_))
        worldLayer_->addChild(plate, kPlateZ, kPlateTag);
}

void ChooseFrostingScene::cleanScene() {
    // A scene change from elsewhere leaves without the buttons' resign.
    if (TouchHandler* handler = touchHandler()) handler->resignTouch(this);
    unschedule(schedule_selector(ChooseFrostingScene::prepareInQuietFrames));
    clearImages();
    CC_SAFE_RELEASE_NULL(fingerSprite_);
    MakingScene::cleanScene();
}

void ChooseFrostingScene::resignTouches() {
    if (!touchHandler()) return;
    touchHandler()->resignTouch(this);
    touchHandler()->removeAllDelegates();
}

void ChooseFrostingScene::chooseFrostingImage(int frostingId) {
    Frosting* f = frosting();
    Shape* s = shape();
    frostingImage_ = f && s ? f->getImageWithFrostingId(frostingId, s->shapeId()) : std::nullopt;
    if (!frostingImage_) NSLog("ChooseFrostingScene: no picture for frosting %d", frostingId);
    CC_SAFE_RELEASE_NULL(frostingTexture_);
}

CCRenderTexture* ChooseFrostingScene::newWindowTexture() const {
    CCRenderTexture* texture = CCRenderTexture::renderTextureWithWidth(
        int(windowSize_.width), int(windowSize_.height), kCCTexture2DPixelFormat_RGBA8888);
    if (!texture) return nullptr;
    texture->clear(0, 0, 0, 0);
    texture->setPosition(CGPointMake(windowSize_.width / 2, windowSize_.height / 2));
    return texture;
}

CGPoint ChooseFrostingScene::layerPosition() const {
    return CookieLayout::decoratingCentre(windowSize_, currentDevice().deviceClass);
}

// ---------------------------------------------------------------- the cookie

void ChooseFrostingScene::makeFinger() {
    CCSpriteTouchable* finger = CCSpriteTouchable::spriteWithAssetKey("frostingMaskCircle");
    // Drawing the mask keeps (1 - its alpha) of what lies below: it clears the cover.
    if (finger) finger->setBlendFunc(ccBlendFunc{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA});
    ns_assign(fingerSprite_, finger);
}

void ChooseFrostingScene::addCookieToWorld(int) {
    if (!worldLayer_) return;
    makeFinger();
    std::vector<FoodRecord> records = frosting() ? frosting()->frostingArray() : std::vector<FoodRecord>{};
    if (!records.empty()) {
        enteredRecords_ = records;
        restoreLayers(records);
        if (!frostingSpriteArray_.empty()) return;
    }
    addPlainCookie();
}

void ChooseFrostingScene::restoreLayers(const std::vector<FoodRecord>& records) {
    const CGSize w = windowSize_;
    const bool tablet = currentDevice().tablet();
    // A window picture with the cookie at the plate: anchored so that it
    // covers the window where it stands, and, drawn at the window's centre
    // into a cover (which stands at the plate), lands there again.
    const CGPoint at = layerPosition();
    const CGPoint anchor = CGPointMake(0.5f + (at.x - w.width / 2) / w.width, 0.5f + (at.y - w.height / 2) / w.height);
    // A list longer than this device keeps (a save from a larger device) keeps its newest layers.
    size_t first = records.size() > layerCap() ? records.size() - layerCap() : 0;
    for (size_t i = first; i < records.size(); ++i) {
        const PlistValue::Bytes& png = records[i]["imageData"].asData();
        CGImage picture;
        std::string error;
        if (png.empty() || !ns::decodePNG(png.data(), png.size(), picture, &error)) {
            NSLog("ChooseFrostingScene: frosting record %zu is no picture (%s); skipped", i, error.c_str());
            continue;
        }
        CCTexture2D* texture = newTexture(picture);
        CCSpriteTouchable* sprite = spriteWithTexture(texture);
        CC_SAFE_RELEASE(texture);
        CCRenderTexture* snapshot = newWindowTexture();
        if (!sprite || !snapshot) continue;
        sprite->setPosition(at);
        sprite->setAnchorPoint(anchor);
        if (tablet) sprite->setScale(1.0f);
        drawInto(snapshot, sprite);
        setCookieSprite(sprite);
        ns_assign(cookieTexture_, snapshot);
        frostingSpriteArray_.push_back(ns_retain(sprite));
        frostingId_.push_back(records[i]["id"].asString("0"));
        addSnapshot(snapshot, false);
    }
    if (frostingSpriteArray_.empty()) return;
    worldLayer_->addChild(frostingSpriteArray_.back(), kCookieZ);
    // What the visit shows now lives in the lists; next stores them again.
    frosting()->resetComponent();
    hasFrosting_ = true;
}

void ChooseFrostingScene::addPlainCookie() {
    Dough* d = dough();
    if (d) d->setDoughColorWithDoughId(d->doughId(), temperature());
    PlistValue entry = config() && shape() ? config()->getShapeDataWithdId(shape()->shapeId()) : PlistValue();
    CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(entry["image"].asString());
    if (!sprite) {
        NSLog("ChooseFrostingScene: no picture for shape %d", shape() ? shape()->shapeId() : 0);
        return;
    }
    if (d) sprite->setColor(d->color());
    // On the plate, as every layer over it.
    sprite->setPosition(layerPosition());
    if (currentDevice().tablet()) sprite->setScale(1.0f);
    worldLayer_->addChild(sprite, kCookieZ);
    setCookieSprite(sprite);
    addRenderTexture();
    hasFrosting_ = false;
}

void ChooseFrostingScene::addRenderTexture() {
    CCRenderTexture* snapshot = newWindowTexture();
    if (!snapshot || !cookieSprite_) return;
    drawInto(snapshot, cookieSprite_);
    ns_assign(cookieTexture_, snapshot);
    frostingSpriteArray_.push_back(ns_retain(cookieSprite_));
    frostingId_.push_back(kPlainCookieId);
    addSnapshot(snapshot, false);
}

// ---------------------------------------------------------------- painting

void ChooseFrostingScene::addFrosting() {
    if (!worldLayer_ || frostingSpriteArray_.empty()) return;
    if (!frostingTexture_ && frostingImage_) frostingTexture_ = newTexture(*frostingImage_);
    CCSpriteTouchable* layer = spriteWithTexture(frostingTexture_);
    CCRenderTexture* cover = spareCover_ ? ns_autorelease(spareCover_) : newWindowTexture();
    spareCover_ = nullptr;
    if (!layer || !cover) return;  // nothing to uncover: the touch paints nothing

    const CGSize w = windowSize_;
    isCurrentlyFrosting_ = true;
    if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(false);

    // The cover holds the cookie as it looks now, drawn at its centre; the
    // layer keeps its own place for when undo shows it again.
    CCSpriteTouchable* last = frostingSpriteArray_.back();
    const CGPoint shownAt = last->position();
    last->setPosition(CGPointMake(w.width / 2, w.height / 2));
    drawInto(cover, last);
    last->setPosition(shownAt);

    // The cover's middle at the layer's: what was drawn at the window's
    // centre shows at the plate.
    CGSize size = layer->contentSize();
    cover->setPosition(CGPointMake(size.width / 2, size.height / 2));
    layer->setPosition(layerPosition());
    layer->addChild(cover, kCoverZ);
    worldLayer_->addChild(layer, kCookieZ);

    setCookieSprite(layer);
    ns_assign(cookieTexture_, cover);
    frostingSpriteArray_.push_back(ns_retain(layer));
    frostingId_.push_back(ns::format("%d", frostingIndex_));
    if (frostingSpriteArray_.size() > layerCap()) {
        frostingSpriteArray_.front()->release();
        frostingSpriteArray_.erase(frostingSpriteArray_.begin());
        frostingId_.erase(frostingId_.begin());
    }
    updateUndoButton();
}

void ChooseFrostingScene::positionFrosting(CGPoint p) {
    if (!fingerSprite_ || !cookieTexture_) return;
    // The cover stands moved from the window's centre to the plate: the
    // stamp moves back by as much to land under the finger.
    const CGPoint plate = layerPosition();
    const CGPoint moved = CGPointMake(plate.x - windowSize_.width / 2, plate.y - windowSize_.height / 2);
    fingerSprite_->setAnchorPoint(CGPointMake(0.5f, 0.5f));
    // Stamps close enough together along the way from the last one that the
    // stroke shows no gaps, however far the finger moved between events.
    const float spacing = std::max(1.0f, fingerSprite_->boundingBox().size.width * kStampSpacing);
    int steps = 1;
    if (hasLastStamp_) {
        const float distance = std::hypot(p.x - lastStamp_.x, p.y - lastStamp_.y);
        steps = std::clamp(int(std::ceil(distance / spacing)), 1, kMaxStampsPerMove);
    }
    cookieTexture_->begin();
    for (int i = 1; i <= steps; ++i) {
        const float t = hasLastStamp_ ? float(i) / float(steps) : 1.0f;
        const CGPoint at = CGPointMake(lastStamp_.x + (p.x - lastStamp_.x) * t, lastStamp_.y + (p.y - lastStamp_.y) * t);
        fingerSprite_->setPosition(CGPointMake(at.x - moved.x, at.y - moved.y));
        fingerSprite_->visit();
    }
    cookieTexture_->end();
    lastStamp_ = p;
    hasLastStamp_ = true;
}

void ChooseFrostingScene::queueImage() {
    if (!isCurrentlyFrosting_ || frostingSpriteArray_.empty()) return;
    // Read back at once, the snapshot's render texture serves the next stroke too.
    CCRenderTexture* snapshot = spareSnapshot_ ? ns_autorelease(spareSnapshot_) : newWindowTexture();
    spareSnapshot_ = nullptr;
    if (!snapshot) return;
    snapshot->clear(0, 0, 0, 0);
    snapshot->setAnchorPoint(CGPointMake(0, 0));
    drawInto(snapshot, frostingSpriteArray_.back());
    addSnapshot(snapshot, true);
    if (!imageArray_.back().texture) spareSnapshot_ = ns_retain(snapshot);
    if (imageArray_.size() > layerCap()) dropSnapshot(0);
    schedulePreparation(kPrepareAfterStrokeDelay);
}

void ChooseFrostingScene::addSnapshot(CCRenderTexture* texture, bool readNow) {
    Snapshot snapshot;
    if (readNow) snapshot.pixels = readSnapshot(texture);
    if (!snapshot.pixels) snapshot.texture = ns_retain(texture);
    imageArray_.push_back(std::move(snapshot));
}

void ChooseFrostingScene::dropSnapshot(size_t index) {
    if (index >= imageArray_.size()) return;
    CC_SAFE_RELEASE(imageArray_[index].texture);
    imageArray_.erase(imageArray_.begin() + std::ptrdiff_t(index));
}

void ChooseFrostingScene::prepareInQuietFrames(float) {
    // The window's size in pixels, as its render textures have it.
    const float scale = CC_CONTENT_SCALE_FACTOR();
    const auto w = uint32_t(float(int(windowSize_.width)) * scale);
    const auto h = uint32_t(float(int(windowSize_.height)) * scale);
    if (!handOverTexture_) {
        auto* texture = new CCTexture2D();
        if (w > 0 && h > 0 &&
            texture->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, w, h, CGSizeMake(float(w), float(h))))
            handOverTexture_ = texture;
        else
            texture->release();
        return;
    }
    const size_t rowsSize = size_t(w) * size_t(h) * 4;
    if (spareRows_.size() < rowsSize) {
        try {
            // Touched a piece a frame, so that no frame pays for all its pages.
            spareRows_.reserve(rowsSize);
            spareRows_.resize(std::min(rowsSize, spareRows_.size() + kSpareRowsPiece));
        } catch (const std::bad_alloc&) {
            spareRows_ = {};  // the read-back makes its own
            unschedule(schedule_selector(ChooseFrostingScene::prepareInQuietFrames));
        }
        return;
    }
    // Each read-back lands in the spare memory, made ready again after it.
    for (Snapshot& snapshot : imageArray_) {
        if (snapshot.pixels || !snapshot.texture) continue;
        snapshot.pixels = readSnapshot(snapshot.texture);
        if (!snapshot.pixels) {
            // Next tries once more, and says so.
            unschedule(schedule_selector(ChooseFrostingScene::prepareInQuietFrames));
            return;
        }
        CC_SAFE_RELEASE_NULL(snapshot.texture);
        return;
    }
    for (CCRenderTexture** spare : {&spareCover_, &spareSnapshot_}) {
        if (*spare) continue;
        *spare = ns_retain(newWindowTexture());
        if (*spare) return;
    }
    unschedule(schedule_selector(ChooseFrostingScene::prepareInQuietFrames));
}

CCTexture2D* ChooseFrostingScene::handOverTexture(const SnapshotPixels& newest) {
    CCTexture2D* texture = handOverTexture_;
    handOverTexture_ = nullptr;  // the next scene shows it: never written again
    if (texture && texture->replaceData(newest.rgba.data(), kCCTexture2DPixelFormat_RGBA8888, uint32_t(newest.width),
                                        uint32_t(newest.height)))
        return texture;
    CC_SAFE_RELEASE(texture);
    return newTexture(newest);
}

void ChooseFrostingScene::_didTapLocation(CGPoint location) {
    if (!worldLayer_) return;
    // A stroke whose end never came is closed first, so the lists stay parallel.
    if (isCurrentlyFrosting_) {
        queueImage();
        isCurrentlyFrosting_ = false;
    }
    addFrosting();
    hasLastStamp_ = false;  // a new stroke starts where it lands
    if (isCurrentlyFrosting_) positionFrosting(CCDirector::sharedDirector()->convertToGL(location));
}

void ChooseFrostingScene::_didDoubleTapLocation(CGPoint location) { _didTapLocation(location); }

void ChooseFrostingScene::_touchMoved(CGPoint location) {
    // Only a stroke paints: what is shown is what its snapshot keeps.
    if (!worldLayer_ || !isCurrentlyFrosting_) return;
    positionFrosting(CCDirector::sharedDirector()->convertToGL(location));
}

void ChooseFrostingScene::_touchEnded(CGPoint) {
    if (worldLayer_) queueImage();
    isCurrentlyFrosting_ = false;
    hasLastStamp_ = false;
}

void ChooseFrostingScene::_didSelectItemInTable(int itemId) {
    frostingIndex_ = itemId;
    chooseFrostingImage(itemId);
}

// ---------------------------------------------------------------- buttons

bool ChooseFrostingScene::canUndo() const {
    // The oldest kept entry stays, whatever it shows, and a plain cookie is
    // no stroke to take back.
    return frostingSpriteArray_.size() >= 2 && !frostingId_.empty() && frostingId_.back() != kPlainCookieId;
}

void ChooseFrostingScene::updateUndoButton() {
    if (!uiController_) return;
    if (canUndo()) uiController_->enableUIElement(kMakingUndoButton);
    else uiController_->disableUIElement(kMakingUndoButton);
}

void ChooseFrostingScene::undoFrostings(NSObject*) {
    playSFX("tappingEffect");
    if (!canUndo() || !worldLayer_) return;
    if (isCurrentlyFrosting_) {
        queueImage();
        isCurrentlyFrosting_ = false;
    }
    CCSpriteTouchable* dropped = frostingSpriteArray_.back();
    frostingSpriteArray_.pop_back();
    frostingId_.pop_back();
    if (!imageArray_.empty()) dropSnapshot(imageArray_.size() - 1);
    if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(true);
    dropped->release();

    CCSpriteTouchable* top = frostingSpriteArray_.back();
    setCookieSprite(top);
    if (frostingSpriteArray_.size() == 1 && frostingId_.back() == kPlainCookieId) {
        // The plain cookie comes back as a new entry after the remaining one.
        top->removeFromParentAndCleanup(true);
        if (cookieTexture_) cookieTexture_->removeFromParentAndCleanup(true);
        addCookieToWorld();
    } else {
        // The oldest kept stroke stays as it was shown, even once the plain
        // cookie has dropped out of the lists.
        worldLayer_->addChild(top, kCookieZ);
    }
    updateUndoButton();
}

std::optional<ChooseFrostingScene::SnapshotPixels> ChooseFrostingScene::readSnapshot(CCRenderTexture* snapshot) {
    if (!snapshot || !snapshot->texture()) return std::nullopt;
    // Into the memory made ready in a quiet frame, when there is some.
    SnapshotPixels pixels{std::move(spareRows_), 0, 0};
    spareRows_ = {};
    if (!snapshot->readRawRows(pixels.rgba, pixels.width, pixels.height)) return std::nullopt;
    if (pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4) return std::nullopt;
    return pixels;
}

ChooseFrostingScene::SnapshotEncoder ChooseFrostingScene::snapshotEncoder() const {
    return [](SnapshotPixels& pixels, std::vector<uint8_t>& png) {
        // PNG keeps straight alpha.
        ns::unpremultiplyAlpha(pixels.rgba);
        return ns::encodePNG(pixels.width, pixels.height, pixels.rgba.data(), png);
    };
}

void ChooseFrostingScene::saveFrosting() {
    Frosting* f = frosting();
    if (!f) return;
    if (isCurrentlyFrosting_) {
        queueImage();
        isCurrentlyFrosting_ = false;
    }
    if (imageArray_.empty()) return;
    // The read-backs need the GL; most happened when their strokes ended.
    // The encoding, the longest part, runs on a worker, and the records wait for it.
    auto snapshots = std::make_shared<std::vector<SnapshotPixels>>();
    for (size_t i = 0; i < imageArray_.size(); ++i) {
        std::optional<SnapshotPixels> pixels = std::move(imageArray_[i].pixels);
        imageArray_[i].pixels.reset();
        if (!pixels) pixels = readSnapshot(imageArray_[i].texture);
        if (!pixels || pixels->rgba.empty()) {
            NSLog("ChooseFrostingScene: snapshot %zu could not be read back; the stored frosting stays as it was", i);
            if (f->frostingArray().empty())
                for (const FoodRecord& record : enteredRecords_) f->addFrosting(record);
            return;
        }
        snapshots->push_back(std::move(*pixels));
    }
    std::vector<std::string> ids;
    for (size_t i = 0; i < snapshots->size(); ++i) ids.push_back(i < frostingId_.size() ? frostingId_[i] : std::string("0"));

    // Nothing stored is lost: a picture that cannot be encoded leaves the
    // records the visit began with.
    const bool keepEntered = f->frostingArray().empty();
    auto promise = std::make_shared<std::promise<EncodedFrostings>>();
    f->addPendingFrostings(promise->get_future().share());
    // The toppings scene shows the newest picture: the texture a decoded PNG
    // of it would make, from the pixels at hand. Should the encoding fail,
    // the component stops handing it out and the records are the earlier ones.
    const SnapshotPixels& newest = snapshots->back();
    if (CCTexture2D* texture = handOverTexture(newest)) {
        f->setNewestTexture(texture);
        texture->release();
    }
    static DispatchQueue* encoder = dispatch_queue_create("frosting records");  // never freed: it may outlive exit
    encoder->async([snapshots, ids = std::move(ids), encode = snapshotEncoder(), promise,
                    entered = keepEntered ? enteredRecords_ : std::vector<FoodRecord>{}] {
        EncodedFrostings encoded;
        std::vector<FoodRecord>& records = encoded.records;
        try {
            for (size_t i = 0; i < snapshots->size(); ++i) {
                std::vector<uint8_t> png;
                if (!encode((*snapshots)[i], png) || png.empty()) {
                    NSLog("ChooseFrostingScene: snapshot %zu could not be encoded; the stored frosting stays as it was", i);
                    records = entered;
                    encoded.painted = false;
                    break;
                }
                (*snapshots)[i] = {};  // its memory back early
                PlistValue::Dict record;
                record["imageData"] = PlistValue::data(std::move(png));
                record["id"] = ids[i];
                records.emplace_back(std::move(record));
            }
        } catch (const std::exception& e) {
            NSLog("ChooseFrostingScene: encoding the frosting failed (%s); the stored frosting stays as it was", e.what());
            records = entered;
            encoded.painted = false;
        }
        promise->set_value(std::move(encoded));
    });
}

void ChooseFrostingScene::clearImages() {
    if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(true);
    if (cookieTexture_) cookieTexture_->removeFromParentAndCleanup(true);
    CC_SAFE_RELEASE_NULL(cookieTexture_);
    releaseAll(frostingSpriteArray_);
    while (!imageArray_.empty()) dropSnapshot(imageArray_.size() - 1);
    CC_SAFE_RELEASE_NULL(handOverTexture_);
    CC_SAFE_RELEASE_NULL(spareCover_);
    CC_SAFE_RELEASE_NULL(spareSnapshot_);
    spareRows_ = {};
    frostingId_.clear();
    frostingImage_.reset();
    CC_SAFE_RELEASE_NULL(frostingTexture_);
    isCurrentlyFrosting_ = false;
}

void ChooseFrostingScene::moveToNextScene(NSObject* sender) {
    if (uiController_) uiController_->disableAll();
    MakingScene::moveToNextScene(sender);
}

void ChooseFrostingScene::saveBeforeNext() {
    resignTouches();
    saveFrosting();
    clearImages();
}

void ChooseFrostingScene::resetOnBack() {
    resignTouches();
    if (Frosting* f = frosting()) f->resetComponent();
    clearImages();
}

int ChooseFrostingScene::downloadOfferTag(int package) const {
    return package == 1 ? kFrostingDownloadOfferAlertTag : kFrostingDownloadOfferSecondAlertTag;
}

int ChooseFrostingScene::downloadOfferPackage(int alertTag) const {
    if (alertTag == kFrostingDownloadOfferAlertTag) return 1;
    if (alertTag == kFrostingDownloadOfferSecondAlertTag) return 2;
    return 0;
}
