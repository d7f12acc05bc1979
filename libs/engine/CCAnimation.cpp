/*
 * Builds and edits a frame animation. The factories create an autoreleased instance through
 * cc_make with the matching init, and each init goes through initWithFrames(frames, delay), which
 * copies the given frames into a fresh array the animation owns. Frames added later go into that
 * array, which is created on demand if none is held.
 */
#include "CCAnimation.h"

#include "CCSpriteFrame.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "Support/CCArray.h"
#include "actions/CCAction.h"
#include "ccMacros.h"

CCAnimationProtocol* CCAnimation::makeAnimation(CCArray* frames, float delay) const {
    return CCAnimation::animationWithFrames(frames, delay);
}

CCAnimation* CCAnimation::animation() {
    return cc_make<CCAnimation>([](CCAnimation* a) { return a->init(); });
}

CCAnimation* CCAnimation::animationWithFrames(CCArray* frames) {
    return cc_make<CCAnimation>([&](CCAnimation* a) { return a->initWithFrames(frames); });
}

CCAnimation* CCAnimation::animationWithFrames(CCArray* frames, float delay) {
    return cc_make<CCAnimation>([&](CCAnimation* a) { return a->initWithFrames(frames, delay); });
}

bool CCAnimation::init() { return initWithFrames(nullptr, 0); }

bool CCAnimation::initWithFrames(CCArray* frames) { return initWithFrames(frames, 0); }

bool CCAnimation::initWithFrames(CCArray* frames, float delay) {
    delay_ = delay;
    auto* mine = new CCArray();
    if (frames)
        mine->initWithArray(frames);
    else
        mine->init();
    // The new array is filled before the old one is released, so passing the animation's own
    // frames() to a second init still works.
    CC_SAFE_RELEASE(frames_);
    frames_ = mine;
    return true;
}

CCAnimation::~CCAnimation() { CC_SAFE_RELEASE(frames_); }

void CCAnimation::setFrames(CCArray* frames) { ns_assign(frames_, frames); }

std::string CCAnimation::description() const {
    return ns::format("<%s = %s | frames=%d, delay:%f>", className().c_str(), ns::hexAddress(this).c_str(),
                      frames_ ? int(frames_->count()) : 0, double(delay_));
}

void CCAnimation::addFrame(CCSpriteFrame* frame) {
    NSAssert(frame != nullptr, "Argument must be non-nil");
    // A null frame is ignored.
    if (!frame) return;
    if (!frames_) {
        frames_ = new CCArray();
        frames_->init();
    }
    frames_->addObject(frame);
}

void CCAnimation::addFrameWithFilename(const std::string& filename) {
    // An empty name skips the texture cache and gives a frame with no texture and a zero
    // rectangle.
    CCTexture2D* texture = filename.empty() ? nullptr : CCTextureCache::sharedTextureCache()->addImage(filename);
    CGRect rect = CGRectZero;
    // The rectangle stays at the origin and takes the texture's whole content size.
    if (texture) rect.size = texture->contentSize();
    addFrame(CCSpriteFrame::frameWithTexture(texture, rect));
}

void CCAnimation::addFrameWithTexture(CCTexture2D* texture, CGRect rect) {
    addFrame(CCSpriteFrame::frameWithTexture(texture, rect));
}
