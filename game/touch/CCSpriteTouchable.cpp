/*
 * Builds touchable sprites from catalogue assets and hit-tests the taps that the shared
 * TouchHandler reports to them. Each factory runs one initialiser through make, which autoreleases
 * the result or releases a refused one. Every initialiser retains the asset first, then ends in
 * applyAssetScale, which goes through the overridden setScale and then fixes the content size.
 * hitRect, contentSize and setPosition read isAnimating_ to choose between the fixed size and the
 * live one.
 */
#include "touch/CCSpriteTouchable.h"

#include "CCDirector.h"
#include "CCSpriteFrameCache.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "touch/TouchHandler.h"

namespace {
template <class Init> CCSpriteTouchable* make(Init&& init) {
    auto* s = new CCSpriteTouchable();
    // A refused sprite is released here, so callers only ever see nullptr or an autoreleased,
    // fully built sprite.
    if (!init(s)) {
        s->release();
        return nullptr;
    }
    return ns_autorelease(s);
}
}  // namespace

CCSpriteTouchable* CCSpriteTouchable::spriteWithAssetKey(const std::string& key) {
    return make([&](CCSpriteTouchable* s) { return s->initWithAssetKey(key); });
}

CCSpriteTouchable* CCSpriteTouchable::spriteWithAsset(Asset* asset) {
    return make([&](CCSpriteTouchable* s) { return s->initWithAsset(asset); });
}

CCSpriteTouchable* CCSpriteTouchable::spriteWithAssetKey(const std::string& key, const std::string& frameName) {
    return make([&](CCSpriteTouchable* s) { return s->initWithAssetKey(key, frameName); });
}

CCSpriteTouchable* CCSpriteTouchable::spriteWithAssetKeyFromBatchNode(const std::string& key,
                                                                      const std::string& frameName) {
    return make([&](CCSpriteTouchable* s) { return s->initWithAssetKeyFromBatchNode(key, frameName); });
}

CCSpriteTouchable* CCSpriteTouchable::spriteWithAssetKey(const std::string& key, CCTexture2D* texture) {
    return make([&](CCSpriteTouchable* s) { return s->initWithAssetKey(key, texture); });
}

CCSpriteTouchable::~CCSpriteTouchable() { CC_SAFE_RELEASE(asset_); }

// ---------------------------------------------------------------- initialisers

bool CCSpriteTouchable::initWithAssetKey(const std::string& key) {
    return initWithAsset(AssetManager::getAssetWithKey(key));
}

bool CCSpriteTouchable::initWithAsset(Asset* asset) {
    // Stored before the checks, so a refusal still leaves the asset retained until destruction.
    ns_assign(asset_, asset);
    if (!asset) return false;
    if (!initWithFile(asset->filePath())) return false;
    CCLOGDEBUG("filepath%s", asset->filePath().c_str());
    applyAssetScale();
    return true;
}

bool CCSpriteTouchable::initWithAssetKey(const std::string& key, const std::string& frameName) {
    // For example, frameName "star" looks up the frame "star.png"; the batch-node variant passes
    // the name as given.
    return initWithAssetFrame(key, frameName + ".png");
}

bool CCSpriteTouchable::initWithAssetKeyFromBatchNode(const std::string& key, const std::string& frameName) {
    return initWithAssetFrame(key, frameName);
}

bool CCSpriteTouchable::initWithAssetFrame(const std::string& key, const std::string& frameName) {
    ns_assign(asset_, AssetManager::getAssetWithKey(key));
    if (!asset_) return false;
    // A sheet that failed to load leaves no frame: refuse rather than trip the sprite's precondition.
    if (!CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName)) {
        CCLOG("CCSpriteTouchable: no sprite frame named %s", frameName.c_str());
        return false;
    }
    if (!initWithSpriteFrameName(frameName)) return false;
    applyAssetScale();
    return true;
}

bool CCSpriteTouchable::initWithAssetKey(const std::string& key, CCTexture2D* texture) {
    ns_assign(asset_, AssetManager::getAssetWithKey(key));
    if (!asset_ || !texture) return false;
    if (!initWithTexture(texture)) return false;
    applyAssetScale();
    return true;
}

void CCSpriteTouchable::applyAssetScale() {
    // For example, a 100×40 texture at asset scale 0.5 gives a content size of 50×20, replacing
    // whatever size setScale derived.
    const float scale = asset_->scale();
    setScale(scale);
    CGSize size = textureRect().size;
    setContentSize(CGSizeMake(size.width * scale, size.height * scale));
}

// ---------------------------------------------------------------- delegate

void CCSpriteTouchable::setDelegate(CCSpriteTouchableDelegate* delegate) {
    delegate_ = delegate;
    // Registers again on every non-null set, even when a delegate was already set.
    if (delegate)
        TouchHandler::sharedInstance()->registerTouch(this, 0, false);
    else
        TouchHandler::sharedInstance()->resignTouch(this);
}

CGRect CCSpriteTouchable::hitRect() const {
    CGSize size = contentSize();
    // For example, content 50×20 at scale 0.5 gives 100×40, the texture rectangle in node space,
    // where the converted touch lies.
    if (!isAnimating_) {
        // Per axis, so a stretched sprite needs no single scale.
        size.width /= scaleX_;
        size.height /= scaleY_;
    }
    return CGRectMake(0, 0, size.width, size.height);
}

void CCSpriteTouchable::_didTapLocation(CGPoint location) {
    CGPoint gl = CCDirector::sharedDirector()->convertToGL(location);
    CGPoint local = TouchHandler::convertTouchToNodeSpace(location, this);
    // The delegate may drop the sprite from inside a report.
    retain();
    if (CGRectContainsPoint(hitRect(), local)) {
        // A delegate that adopts both touch protocols hears both reports, the plain one first;
        // only a tap inside arms the double tap.
        if (auto* d = dynamic_cast<CCSpriteTouchableTouchDelegate*>(delegate_)) d->_didTouchSprite(this);
        if (auto* d = dynamic_cast<CCSpriteTouchableLocationDelegate*>(delegate_)) d->_didTouchSprite(this, gl);
        isDoubleTapEnabled_ = true;
    } else {
        // A tap outside disarms, so a following double tap inside is reported as a plain touch.
        isDoubleTapEnabled_ = false;
        if (auto* d = dynamic_cast<CCSpriteTouchableMissDelegate*>(delegate_)) d->_didNotTouchSprite(this);
    }
    release();
}

void CCSpriteTouchable::_didDoubleTapLocation(CGPoint location) {
    CGPoint local = TouchHandler::convertTouchToNodeSpace(location, this);
    retain();
    if (CGRectContainsPoint(hitRect(), local)) {
        // Armed: one double-tap report, then disarmed. Unarmed: reported as a plain touch without
        // arming.
        if (isDoubleTapEnabled_) {
            if (auto* d = dynamic_cast<CCSpriteTouchableDoubleTapDelegate*>(delegate_)) d->_didDoubleTapSprite(this);
            isDoubleTapEnabled_ = false;
        } else if (auto* d = dynamic_cast<CCSpriteTouchableTouchDelegate*>(delegate_)) {
            d->_didTouchSprite(this);
        }
    } else if (auto* d = dynamic_cast<CCSpriteTouchableMissDelegate*>(delegate_)) {
        d->_didNotTouchSprite(this);
    }
    release();
}

// ---------------------------------------------------------------- overrides

void CCSpriteTouchable::setPosition(CGPoint p) {
    absolutePosition_ = p;
    // Only flipped sprites with an asset move; absolutePosition_ keeps the requested point either
    // way.
    if (flipX() && asset_) {
        const int32_t bits = asset_->resolution();
        const int32_t device = AssetManager::sharedInstance()->deviceResolution();
        const CGSize size = contentSize();
        if (bits == kAssetHighDensityFile && device == kAssetDeviceStandardPhone) {
            // For example, with content 80×40 a high-density file on a standard phone moves by
            // (+20, +10), and a standard file on a high-density phone moves by (−40, −20), the
            // latter only while not animating.
            p.x += size.width / 4;
            p.y += size.height / 4;
        } else if (bits == kAssetStandardFile && device == kAssetDeviceHighDensityPhone && !isAnimating_) {
            p.x -= size.width / 2;
            p.y -= size.height / 2;
        }
    }
    CCSprite::setPosition(p);
}

CGSize CCSpriteTouchable::contentSize() const {
    if (!isAnimating_) return contentSize_;
    CGSize size = textureRect().size;
    return CGSizeMake(size.width * scaleX_, size.height * scaleY_);
}

void CCSpriteTouchable::setScale(float s) {
    const float oldX = scaleX_, oldY = scaleY_;
    CCSprite::setScale(s);
    // From the old scale back to the picture's own size, then to the new
    // scale; multiplying by the new scale alone would compound on every call.
    CGSize size = contentSize_;
    const CGSize picture = textureRect().size;
    // For example, content 50×20 at old scale 0.5 and new scale 2 gives 50/0.5×2 = 200 and
    // 20/0.5×2 = 80. An old scale of 0 falls back to the texture rectangle × the new scale.
    size.width = oldX != 0 ? size.width / oldX * s : picture.width * s;
    size.height = oldY != 0 ? size.height / oldY * s : picture.height * s;
    setContentSize(size);
}

void CCSpriteTouchable::cleanup() {
    // Leaves the TouchHandler before the base cleanup, so a removed sprite receives no further
    // taps.
    if (delegate_) setDelegate(nullptr);
    CCSprite::cleanup();
}
