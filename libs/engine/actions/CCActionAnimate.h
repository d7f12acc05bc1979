#pragma once
// Plays a frame animation on a sprite (a target adopting CCFrameDisplayProtocol):
// the frames split the duration into equal parts, and t = 1 shows the last one.
// With restoring on, the frame shown at the start comes back when the action
// is stopped (finished, or stopped by a container); removing it does not.
#include "actions/CCActionInterval.h"

class CCAnimationProtocol;
class CCFrameDisplayProtocol;

class CCAnimate : public CCActionInterval {
public:
    // Restoring on.
    static CCAnimate* actionWithAnimation(CCAnimationProtocol* animation);
    static CCAnimate* actionWithAnimation(CCAnimationProtocol* animation, bool restoreOriginalFrame);
    static CCAnimate* actionWithDuration(float duration, CCAnimationProtocol* animation, bool restoreOriginalFrame);
    // Duration = the animation's delay x its number of frames.
    bool initWithAnimation(CCAnimationProtocol* animation);
    bool initWithAnimation(CCAnimationProtocol* animation, bool restoreOriginalFrame);
    bool initWithDuration(float duration, CCAnimationProtocol* animation, bool restoreOriginalFrame);

    // Shares the animation object.
    CCAnimate* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    void update(float t) override;
    // A new animation of copies of the frames in reverse order, the same delay.
    CCAnimate* reverse() const override;

    CCAnimationProtocol* animation() const { return animation_; }
    void setAnimation(CCAnimationProtocol* animation);
    bool restoreOriginalFrame() const { return restoreOriginalFrame_; }
    // The frame kept for restoring (nullptr unless restoring and started).
    NSObject* originalFrame() const { return origFrame_; }

protected:
    ~CCAnimate() override;

    CCAnimationProtocol* animation_ = nullptr;
    NSObject* animationObject_ = nullptr;  // the animation, retained
    NSObject* origFrame_ = nullptr;        // retained
    bool restoreOriginalFrame_ = true;
    CCFrameDisplayProtocol* sprite_ = nullptr;  // target_ as a frame display
};
