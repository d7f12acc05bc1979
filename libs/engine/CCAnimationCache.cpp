/*
 * Keeps a process-wide map from names to animations. Each value holds one reference, taken by
 * addAnimation and given back on removal, on replacement or when the cache is destroyed.
 * Animations load from a plist whose "animations" dictionary maps each name to a "frames" array of
 * sprite frame names and an optional "delay". Frames are looked up in the shared sprite frame
 * cache and names it lacks are skipped, so those frames must be loaded first.
 * addAnimationsWithFile resolves the path and reads the plist, then hands it to the dictionary
 * loader.
 */
#include "CCAnimationCache.h"

#include <vector>

#include "CCAnimation.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "Support/CCArray.h"
#include "Support/CCFileUtils.h"
#include "ccMacros.h"
#include "foundation/PlistValue.h"

namespace {
CCAnimationCache* sharedAnimationCache_ = nullptr;
}

CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    if (!sharedAnimationCache_) {
        auto* cache = new CCAnimationCache();
        cache->init();
        sharedAnimationCache_ = cache;
    }
    return sharedAnimationCache_;
}

void CCAnimationCache::purgeSharedAnimationCache() {
    CCAnimationCache* cache = sharedAnimationCache_;
    // Cleared before the release, so neither the destructor nor a sharedAnimationCache() call made
    // during it sees the cache being freed.
    sharedAnimationCache_ = nullptr;
    CC_SAFE_RELEASE(cache);
}

CCAnimationCache::CCAnimationCache() {
    NSAssert(sharedAnimationCache_ == nullptr, "Attempted to allocate a second instance of a singleton.");
}

bool CCAnimationCache::init() {
    animations_.reserve(20);
    return true;
}

CCAnimationCache::~CCAnimationCache() {
    for (auto& [name, animation] : animations_) animation->release();
    // Also covers a cache that is released directly instead of through purge.
    if (sharedAnimationCache_ == this) sharedAnimationCache_ = nullptr;
}

std::string CCAnimationCache::description() const {
    return ns::format("<%s = %s | num of animations =  %i>", className().c_str(), ns::hexAddress(this).c_str(),
                      int(animations_.size()));
}

void CCAnimationCache::addAnimation(CCAnimation* animation, const std::string& name) {
    NSAssert(animation != nullptr, "Argument must be non-nil");
    if (!animation) return;
    // Retained before the map is touched, so re-adding the same animation under its own name
    // releases the old reference only after the new one is taken, and the count never reaches
    // zero.
    animation->retain();
    auto [it, added] = animations_.try_emplace(name, animation);
    if (!added) {
        it->second->release();
        it->second = animation;
    }
}

void CCAnimationCache::removeAnimationByName(const std::string& name) {
    // An empty name removes nothing.
    if (name.empty()) return;
    auto it = animations_.find(name);
    if (it == animations_.end()) return;
    CCAnimation* animation = it->second;
    // Erased before the release, so the map never holds a freed pointer while the animation's
    // destructor runs.
    animations_.erase(it);
    animation->release();
}

CCAnimation* CCAnimationCache::animationByName(const std::string& name) const {
    auto it = animations_.find(name);
    // Not retained: the cache's reference keeps it alive only until it is removed or replaced.
    return it != animations_.end() ? it->second : nullptr;
}

void CCAnimationCache::addAnimationsWithDictionary(const PlistValue& dictionary) {
    const PlistValue& animations = dictionary["animations"];
    if (!animations.isDict()) {
        CCLOG("engine: CCAnimationCache: No animations were found in provided dictionary.");
        return;
    }
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const auto& [name, entry] : animations.asDict()) {
        const PlistValue& names = entry["frames"];
        // An entry without a "frames" array is skipped.
        if (!names.isArray()) continue;

        // The capacity is at least 1: an empty "frames" array asks for 1, not 0.
        CCArray* frames = CCArray::arrayWithCapacity(uint32_t(names.count() > 0 ? names.count() : 1));
        for (const PlistValue& frameName : names.asArray()) {
            if (!frameName.isString()) continue;
            if (CCSpriteFrame* frame = frameCache->spriteFrameByName(frameName.asString())) frames->addObject(frame);
        }
        // When none of the frames are found, nothing is added and any animation already stored
        // under that name stays.
        if (frames->count() == 0) continue;

        const PlistValue& delay = entry["delay"];
        // An integer or real delay is converted to float; a missing or other-typed delay gives
        // delay 0.
        CCAnimation* animation = delay.isInteger() || delay.isReal()
                                     ? CCAnimation::animationWithFrames(frames, delay.asFloat())
                                     : CCAnimation::animationWithFrames(frames);
        // An animation already stored under this name is replaced.
        addAnimation(animation, name);
    }
}

void CCAnimationCache::addAnimationsWithFile(const std::string& plist) {
    NSAssert(!plist.empty(), "Invalid texture file name");
    if (plist.empty()) return;
    std::string path = CCFileUtils::fullPathFromRelativePath(plist);
    // An empty resolved path gives an empty PlistValue, which fails the isDict check below.
    PlistValue dict = path.empty() ? PlistValue() : PlistValue::readFile(path);
    if (!dict.isDict()) {
        // A missing or broken file is the data's fault, not the caller's: it adds nothing.
        CCLOG("CCAnimationCache: File could not be found: %s", plist.c_str());
        return;
    }
    addAnimationsWithDictionary(dict);
}
