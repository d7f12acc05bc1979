/*
 * Runs the topping step. loadSystem builds the cookie's hit shapes and layers, and
 * addCookieToWorld shows the frosted or plain cookie before redrawing stored topping records. A
 * tap goes to _didTouchSprite, which checks the hit shapes before addToppings places the chosen
 * topping at the touch. _touchMoved then turns the newest topping until _touchEnded. Each topping
 * lives at one index of four parallel vectors: sprite, id, position string and rotation string.
 * Undo pops all four, and saveToppings turns them into records at next.
 */
#include "scenes/ChooseToppingScene.h"

#include <cmath>

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCTexture2D.h"
#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "foundation/CGGeometryStrings.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "image/ImageDecoder.h"
#include "model/Dough.h"
#include "model/Frosting.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"
#include "scenes/CookieComposer.h"
#include "scenes/MakingPlate.h"
#include "shell/GameRandom.h"
#include "shell/SceneManager.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/CookieHitShapes.h"
#include "touch/TouchHandler.h"

namespace {

// Plate under cookie under toppings.
constexpr int kToppingPlateZ = 1, kToppingPlateTag = 6;
constexpr int kToppingCookieZ = 2;
constexpr int kToppingZ = 3;

// The last frosting picture as a sprite; autoreleased, or null.
CCSpriteTouchable* frostedCookie(const FoodRecord& record) {
    // An empty or undecodable PNG logs and yields null, so makeCookie falls back to the plain
    // shape.
    const PlistValue::Bytes& png = record["imageData"].asData();
    CGImage picture;
    std::string error;
    if (png.empty() || !ns::decodePNG(png.data(), png.size(), picture, &error)) {
        NSLog("ChooseToppingScene: the frosting record is no picture (%s)", error.c_str());
        return nullptr;
    }
    auto* texture = new CCTexture2D();
    if (!texture->initWithImage(&picture, kCCResolutioniPhone)) {
        texture->release();
        return nullptr;
    }
    auto* sprite = new CCSpriteTouchable();
    bool ok = sprite->initWithTexture(texture);
    // The local texture reference is dropped on both paths once the sprite init has been tried.
    texture->release();
    if (!ok) {
        sprite->release();
        return nullptr;
    }
    return ns_autorelease(sprite);
}

// The newest frosting picture as the frosting scene handed it over; autoreleased, or null.
CCSpriteTouchable* frostedCookie(CCTexture2D* painted) {
    auto* sprite = new CCSpriteTouchable();
    if (!sprite->initWithTexture(painted)) {
        sprite->release();
        return nullptr;
    }
    // Its colours are premultiplied, as a decoded picture's are.
    sprite->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    return ns_autorelease(sprite);
}

// "%f" gives six decimals, e.g. 45 becomes "45.000000"; this is the rotation text saveToppings
// stores.
std::string rotationText(float degrees) { return ns::format("%f", double(degrees)); }

}  // namespace

const MakingFrame& ChooseToppingScene::makingFrame() const {
    static const MakingFrame frame = [] {
        MakingFrame f;
        f.kind = MakingSceneKind::Topping;
        f.chooserDataKey = "ChooseToppings";
        f.chooserZ = 2, f.chooserTag = 1;
        f.worldZ = 1, f.worldTag = 0;
        f.nextFrameKey = "letsEat";
        f.nextScene = "EatCookieScene";
        f.backScene = "ChooseFrostings";
        f.firstTitle = "choose cookie";
        f.secondTitle = "topping";
        f.hasUndo = true;
        // Frosting and temperature are listed because makeCookie reads the painted picture and the
        // baked dough colour.
        f.components = {kDoughComponentKey, kShapeComponentKey, kTemperatureComponentKey, kToppingComponentKey,
                        kFrostingComponentKey};
        return f;
    }();
    return frame;
}

// Frees the hit shapes and drops the retain on each topping sprite.
ChooseToppingScene::~ChooseToppingScene() {
    freeHitShapes();
    for (CCSpriteTouchable* sprite : toppingsArray_) sprite->release();
}

// Example: id 7, subToppings 4, random 10: 10 % 3 = 1, so k = 2 and the key is "7_2"; k runs from
// 1 to s - 1.
std::string ChooseToppingScene::placedToppingKey(const PlistValue& entry, uint32_t random) {
    std::string own = entry["id"].asString();
    if (entry["hasSubToppings"].asInt() == 0) return own;
    int64_t variants = entry["subToppings"].asInt();
    // A downloaded catalogue may mark an entry without naming two variants.
    if (variants < 2) return own;
    // The check above keeps variants - 1 at 1 or more, so the modulo never divides by zero.
    uint32_t k = 1 + random % uint32_t(variants - 1);
    return ns::format("%d_%u", int(entry["id"].asInt()), k);
}

// ---------------------------------------------------------------- a visit

void ChooseToppingScene::loadSystem() {
    note("loadSystem");
    // The world layer must exist before addCookieToWorld, which returns early without it.
    chooseCookie();
    buildHitShapes();
    makeUIController();
    makeChooser(1);
    addChooserLayer();
    makeWorldLayer();
    addCookieToWorld();
    addWorldLayer();
    addUiToWorld();
}

void ChooseToppingScene::buildHitShapes() {
    // Freeing first lets a rebuild replace old shapes; a failed init leaves hitShapes_ null, and
    // taps are then ignored.
    freeHitShapes();
    hitShapes_ = new CookieHitShapes();
    if (!hitShapes_->init()) {
        CC_SAFE_RELEASE_NULL(hitShapes_);
        return;
    }
    int deviceClass = currentDevice().deviceClass;
    hitShapes_->setDeviceResolution(deviceClass);
    hitShapes_->setBodyPosition(CookieHitShapes::bodyPositionForScene(CookieHitScene::Topping, windowSize_, deviceClass));
    // Shape id 1 is used when the cookie has no Shape component.
    hitShapes_->addChipmunkVerticesToWorld(shape() ? shape()->shapeId() : 1);
}

void ChooseToppingScene::freeHitShapes() {
    if (!hitShapes_) return;
    hitShapes_->freeShapes();
    CC_SAFE_RELEASE_NULL(hitShapes_);
}

void ChooseToppingScene::onEnterTransitionDidFinish() {
    // Registration is what delivers _touchMoved and _touchEnded; it happens only when a world
    // layer exists.
    if (touchHandler() && worldLayer_) touchHandler()->registerTouch(this, 0, false);
    MakingScene::onEnterTransitionDidFinish();
}

void ChooseToppingScene::addSceneProps() {
    if (CCSpriteTouchable* plate = MakingPlate::makeSprite(currentDevice(), windowSize_))
        worldLayer_->addChild(plate, kToppingPlateZ, kToppingPlateTag);
}

// All four lists are emptied together so they stay parallel.
void ChooseToppingScene::removeToppingSprites() {
    for (CCSpriteTouchable* sprite : toppingsArray_) {
        sprite->removeFromParentAndCleanup(true);
        sprite->release();
    }
    toppingsArray_.clear();
    toppingsId_.clear();
    toppingsPosition_.clear();
    toppingsRotation_.clear();
}

void ChooseToppingScene::cleanScene() {
    // A scene change from elsewhere leaves without the buttons' resign and free.
    if (TouchHandler* handler = touchHandler()) handler->resignTouch(this);
    // Stops the polling so checkPaintedCookie cannot run after the scene is cleaned.
    unschedule(schedule_selector(ChooseToppingScene::checkPaintedCookie));
    freeHitShapes();
    removeToppingSprites();
    didTapCookie_ = false;
    MakingScene::cleanScene();
}

void ChooseToppingScene::resignTouches() {
    if (!touchHandler()) return;
    touchHandler()->resignTouch(this);
    touchHandler()->removeAllDelegates();
}

// ---------------------------------------------------------------- the cookie

void ChooseToppingScene::addCookieToWorld(int) {
    if (!worldLayer_) return;
    // The first topping of a visit starts at angle 0.
    didTapCookie_ = false;
    angle_ = 0;
    removeToppingSprites();

    showCookie(makeCookie());

    // Topping "1" is current until the chooser picks another.
    toppingsData_ = config() ? config()->getToppingsDataWithId("1") : PlistValue();

    if (Toppings* t = toppings()) {
        // Each stored record is drawn and pushed back into the four lists.
        for (const FoodRecord& record : t->toppingsArray()) renderAddedToppings(record);
        // What the visit shows now lives in the lists; next stores them again.
        t->resetComponent();
    }
}

// Polled every frame while the frosting still has pending pictures. Once none are pending, polling
// stops. If a newest texture exists, the painted cookie stays; otherwise the cookie is rebuilt
// from the stored record or the plain shape.
void ChooseToppingScene::checkPaintedCookie(float) {
    Frosting* f = frosting();
    if (f && f->hasPendingFrostings()) return;
    unschedule(schedule_selector(ChooseToppingScene::checkPaintedCookie));
    if (!f || f->newestTexture() || !worldLayer_) return;
    // The painting could not be stored: the cookie shown becomes the one kept.
    CCSpriteTouchable* cookie = makeCookie();
    // The old cookie leaves the layer before the new one is shown; toppings at Z 3 stay above it.
    if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(true);
    showCookie(cookie);
}

void ChooseToppingScene::showCookie(CCSpriteTouchable* cookie) {
    if (cookie) {
        // Taps on the cookie reach _didTouchSprite with their GL point.
        cookie->setDelegate(this);
        worldLayer_->addChild(cookie, kToppingCookieZ);
    }
    // Called even with null, so the cookie sprite always matches what is shown.
    setCookieSprite(cookie);
}

CCSpriteTouchable* ChooseToppingScene::makeCookie() {
    const CGSize w = windowSize_;
    CCSpriteTouchable* cookie = nullptr;
    if (Frosting* f = frosting()) {
        // The picture just painted is already a texture: no decoding, and no
        // wait for its record's PNG. Its encoding is watched: should it fail,
        // the cookie shown becomes the one kept.
        if (CCTexture2D* painted = f->newestTexture()) {
            cookie = frostedCookie(painted);
            if (f->hasPendingFrostings()) {
                // Unscheduling first keeps a single polling registration when makeCookie runs
                // again while pictures are pending.
                unschedule(schedule_selector(ChooseToppingScene::checkPaintedCookie));
                schedule(schedule_selector(ChooseToppingScene::checkPaintedCookie));
            }
        } else {
            // Without a live texture, the newest stored frosting record is decoded instead.
            std::vector<FoodRecord> frostings = f->frostingArray();
            if (!frostings.empty()) cookie = frostedCookie(frostings.back());
        }
        if (cookie) cookie->setPosition(CGPointMake(w.width / 2, w.height / 2));
    }
    // Fallback: the shape picture tinted by dough and temperature.
    if (!cookie) {
        Dough* d = dough();
        if (d) d->setDoughColorWithDoughId(d->doughId(), temperature());
        PlistValue entry = config() && shape() ? config()->getShapeDataWithdId(shape()->shapeId()) : PlistValue();
        cookie = CCSpriteTouchable::spriteWithAssetKey(entry["image"].asString());
        if (cookie) {
            if (d) cookie->setColor(d->color());
            // On the plate, where the frosting scene showed it.
            cookie->setPosition(CookieLayout::decoratingCentre(w, currentDevice().deviceClass));
            if (currentDevice().tablet()) cookie->setScale(1.0f);
        } else {
            NSLog("ChooseToppingScene: no picture for shape %d", shape() ? shape()->shapeId() : 0);
        }
    }
    return cookie;
}

CCSpriteTouchable* ChooseToppingScene::toppingSpriteFor(const PlistValue& entry, CGPoint position, float rotation) {
    // A missing picture logs and returns null with no list changed; on success only the sprite
    // list grows, and callers push the other three.
    CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(entry["image"].asString());
    if (!sprite) {
        NSLog("ChooseToppingScene: no picture for topping %s", entry["id"].asString().c_str());
        return nullptr;
    }
    sprite->setPosition(position);
    sprite->setRotation(rotation);
    if (currentDevice().tablet()) sprite->setScale(1.0f);
    worldLayer_->addChild(sprite, kToppingZ);
    toppingsArray_.push_back(ns_retain(sprite));
    return sprite;
}

void ChooseToppingScene::renderAddedToppings(const FoodRecord& record) {
    // Position text "{x, y}" and rotation text are parsed back from the record.
    CGPoint position = CGPointFromString(record["position"].asString());
    float rotation = float(record["rotation"].asDouble());
    std::string id = record["id"].asString();
    PlistValue entry = config() ? config()->getToppingsDataWithId(id) : PlistValue();
    if (!toppingSpriteFor(entry, position, rotation)) return;
    // asString(id) keeps the record's id when the catalogue entry has none.
    toppingsId_.push_back(entry["id"].asString(id));
    toppingsPosition_.push_back(NSStringFromCGPoint(position));
    toppingsRotation_.push_back(rotationText(rotation));
}

// ---------------------------------------------------------------- placing and turning

void ChooseToppingScene::_didTouchSprite(CCSpriteTouchable*, CGPoint glLocation) {
    if (!worldLayer_ || !hitShapes_) return;
    // Each hit sets the flag and plays the sound, so a point inside two shapes plays it twice. The
    // flag turns on only here; _touchEnded, undo and a failed placement turn it off.
    int hits = hitShapes_->checkChipmunkVerticesWithLocation(glLocation, position());
    for (int i = 0; i < hits; ++i) {
        didTapCookie_ = true;
        playSFX("addToppingEffect");
    }
    if (didTapCookie_) addToppings(glLocation);
}

void ChooseToppingScene::addToppings(CGPoint location) {
    PlistValue entry = toppingsData_;
    // A random number is drawn only for entries with variants.
    std::string key = placedToppingKey(entry, entry["hasSubToppings"].asInt() != 0 ? GameRandom::shared().next() : 0);
    // A missing variant logs and falls back to the base entry.
    if (key != entry["id"].asString() && config()) {
        PlistValue variant = config()->getToppingsDataWithId(key);
        if (variant.isDict()) entry = variant;
        else NSLog("ChooseToppingScene: no topping variant %s", key.c_str());
    }
    if (!toppingSpriteFor(entry, location, angle_)) {
        // Clearing the flag keeps a drag from turning the previous topping.
        didTapCookie_ = false;
        return;
    }
    toppingsId_.push_back(entry["id"].asString());
    toppingsPosition_.push_back(NSStringFromCGPoint(location));
    // Recorded now and updated by every turn, so the lists stay parallel even
    // when the touch's end never comes.
    toppingsRotation_.push_back(rotationText(angle_));
}

void ChooseToppingScene::_touchMoved(CGPoint location) {
    if (!didTapCookie_ || toppingsArray_.empty()) return;
    // Converted to GL points, the space topping positions use.
    CGPoint p = CCDirector::sharedDirector()->convertToGL(location);
    CCSpriteTouchable* newest = toppingsArray_.back();
    CGPoint t = newest->position();
    double dy = double(t.y - p.y);
    double dx = double(t.x - p.x);
    // 57.29578 is degrees per radian. A finger straight above the topping gives atan2 = -90, so an
    // angle of 0; straight below gives 90, so -180.
    float deg = float(std::atan2(dy, dx) * 57.295780181884766);
    angle_ = -(deg + 90.0f);
    newest->setRotation(angle_);
    // The stored rotation follows every turn.
    toppingsRotation_.back() = rotationText(angle_);
}

void ChooseToppingScene::_touchEnded(CGPoint) { didTapCookie_ = false; }

void ChooseToppingScene::_didSelectItemInTable(int itemId) {
    // The chooser id becomes a string key; anything that is not a dict leaves the current topping
    // as it was.
    PlistValue entry = config() ? config()->getToppingsDataWithId(ns::format("%d", itemId)) : PlistValue();
    if (entry.isDict()) toppingsData_ = entry;
}

// ---------------------------------------------------------------- buttons

void ChooseToppingScene::undoToppings(NSObject*) {
    playSFX("tappingEffect");
    if (toppingsArray_.empty()) return;
    CCSpriteTouchable* newest = toppingsArray_.back();
    newest->removeFromParentAndCleanup(true);
    newest->release();
    toppingsArray_.pop_back();
    toppingsId_.pop_back();
    toppingsPosition_.pop_back();
    toppingsRotation_.pop_back();
    // Keeps a drag after undo from turning the topping that is now newest.
    didTapCookie_ = false;
}

void ChooseToppingScene::saveToppings() {
    Toppings* t = toppings();
    // Index i of the three string lists makes one record; an empty list writes nothing.
    if (!t || toppingsId_.empty()) return;
    for (size_t i = 0; i < toppingsId_.size(); ++i) {
        PlistValue::Dict record;
        record["id"] = toppingsId_[i];
        record["position"] = toppingsPosition_[i];
        record["rotation"] = toppingsRotation_[i];
        t->addToppings(FoodRecord(std::move(record)));
    }
}

void ChooseToppingScene::moveToNextScene(NSObject* sender) {
    // Clears the scene manager's eat-again flag before leaving.
    if (sceneManager()) sceneManager()->setDidTapEatAgainCookie(false);
    resignTouches();
    freeHitShapes();
    MakingScene::moveToNextScene(sender);
}

void ChooseToppingScene::saveBeforeNext() { saveToppings(); }

void ChooseToppingScene::resetOnBack() {
    // Going back drops the touch registration, the hit shapes and every stored topping.
    resignTouches();
    freeHitShapes();
    if (Toppings* t = toppings()) t->resetComponent();
}
