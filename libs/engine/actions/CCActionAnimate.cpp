/*
 * Plays a frame animation on the target. The animation is held both as a protocol pointer for
 * calls and as an NSObject for retaining. Start looks up the target's frame-display interface and,
 * when restoring, keeps the frame shown at that moment; stop puts that frame back. update maps
 * progress to one frame index.
 */
#include "actions/CCActionAnimate.h"

#include "Support/CCArray.h"
#include "actions/CCActionTargets.h"
#include "ccMacros.h"

CCAnimate* CCAnimate::actionWithAnimation(CCAnimationProtocol* animation) {
    return cc_make<CCAnimate>([&](CCAnimate* a) { return a->initWithAnimation(animation); });
}

CCAnimate* CCAnimate::actionWithAnimation(CCAnimationProtocol* animation, bool restoreOriginalFrame) {
    return cc_make<CCAnimate>([&](CCAnimate* a) { return a->initWithAnimation(animation, restoreOriginalFrame); });
}

CCAnimate* CCAnimate::actionWithDuration(float duration, CCAnimationProtocol* animation, bool restoreOriginalFrame) {
    return cc_make<CCAnimate>(
        [&](CCAnimate* a) { return a->initWithDuration(duration, animation, restoreOriginalFrame); });
}

bool CCAnimate::initWithAnimation(CCAnimationProtocol* animation) { return initWithAnimation(animation, true); }

bool CCAnimate::initWithAnimation(CCAnimationProtocol* animation, bool restoreOriginalFrame) {
    NSAssert(animation != nullptr, "Animate: argument Animation must be non-nil");
    if (!animation) return false;
    CCArray* frames = animation->frames();
    // A missing frame list counts as no frames; for example, delay 0.1 with 8 frames gives a
    // duration of 0.8, and no frames give 0.
    float count = frames ? static_cast<float>(frames->count()) : 0.0f;
    return initWithDuration(animation->delay() * count, animation, restoreOriginalFrame);
}

bool CCAnimate::initWithDuration(float duration, CCAnimationProtocol* animation, bool restoreOriginalFrame) {
    NSAssert(animation != nullptr, "Animate: argument Animation must be non-nil");
    if (!animation) return false;
    if (!CCActionInterval::initWithDuration(duration)) return false;
    restoreOriginalFrame_ = restoreOriginalFrame;
    setAnimation(animation);
    // A frame kept by an earlier start is released, so a re-initialised action starts with nothing
    // to restore.
    CC_SAFE_RELEASE_NULL(origFrame_);
    return true;
}

CCAnimate::~CCAnimate() {
    CC_SAFE_RELEASE(animationObject_);
    CC_SAFE_RELEASE(origFrame_);
}

void CCAnimate::setAnimation(CCAnimationProtocol* animation) {
    // The animation is retained through its NSObject side, while calls go through animation_.
    ns_assign(animationObject_, dynamic_cast<NSObject*>(animation));
    animation_ = animation;
}

CCAnimate* CCAnimate::copyWithZone() const {
    // Copies get no kept frame, since init clears it.
    return cc_makeOwned<CCAnimate>(
        [&](CCAnimate* a) { return a->initWithDuration(duration_, animation_, restoreOriginalFrame_); });
}

void CCAnimate::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // A target without the frame-display interface leaves sprite_ null, and update then shows
    // nothing.
    sprite_ = dynamic_cast<CCFrameDisplayProtocol*>(target);
    // Drops any frame kept by an earlier run, so a restart restores the frame shown at this start.
    CC_SAFE_RELEASE_NULL(origFrame_);
    if (restoreOriginalFrame_ && sprite_) origFrame_ = ns_retain(sprite_->displayedFrame());
}

void CCAnimate::stop() {
    // The frame is restored before sprite_ is cleared and before the base stop clears the target.
    if (restoreOriginalFrame_ && sprite_ && origFrame_) sprite_->setDisplayFrame(origFrame_);
    sprite_ = nullptr;
    CCActionInterval::stop();
}

void CCAnimate::update(float t) {
    CCArray* frames = animation_ ? animation_->frames() : nullptr;
    uint32_t n = frames ? frames->count() : 0;
    if (!sprite_ || n == 0) return;
    // For example, 4 frames at t = 0.6 give 2.4, so frame 2; t = 1 gives 4, clamped to the last
    // index 3, and a negative t gives frame 0.
    float at = t * static_cast<float>(n);
    uint32_t i = at > 0 ? static_cast<uint32_t>(at) : 0;
    if (i >= n) i = n - 1;
    NSObject* frame = frames->objectAtIndex(i);
    // Skips setting a frame that is already displayed.
    if (!sprite_->isFrameDisplayed(frame)) sprite_->setDisplayFrame(frame);
}

CCAnimate* CCAnimate::reverse() const {
    CCArray* frames = animation_ ? animation_->frames() : nullptr;
    uint32_t n = frames ? frames->count() : 0;
    // The capacity is kept at least 1, even when there are no frames.
    CCArray* reversed = CCArray::arrayWithCapacity(n > 0 ? n : 1);
    // The post-decrement test visits n-1 down to 0 and never runs for n = 0, so the unsigned index
    // does not wrap.
    for (uint32_t i = n; i-- > 0;) {
        NSObject* copy = frames->objectAtIndex(i)->copy();
        reversed->addObject(copy);
        // The array now holds the copy, so the copy's own reference is dropped.
        copy->release();
    }
    CCAnimationProtocol* animation = animation_ ? animation_->makeAnimation(reversed, animation_->delay()) : nullptr;
    // The reverse keeps this action's duration instead of computing one from the reversed
    // animation.
    return animation ? actionWithDuration(duration_, animation, restoreOriginalFrame_) : nullptr;
}
