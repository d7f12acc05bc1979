#pragma once
// A frame animation: sprite frames shown in turn, each for the same delay.
// The animate action plays it on a sprite.
#include <string>

#include "actions/CCActionTargets.h"
#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"

class CCArray;
class CCSpriteFrame;
class CCTexture2D;

class CCAnimation : public NSObject, public CCAnimationProtocol {
public:
    // Autoreleased.
    static CCAnimation* animation();
    static CCAnimation* animationWithFrames(CCArray* frames);
    static CCAnimation* animationWithFrames(CCArray* frames, float delay);

    CCAnimation() = default;
    // No frames, delay 0.
    bool init();
    bool initWithFrames(CCArray* frames);
    // Keeps a new array holding the given frames (none for nullptr).
    bool initWithFrames(CCArray* frames, float delay);

    void addFrame(CCSpriteFrame* frame);
    // The whole picture of the file; a frame without texture when it cannot be loaded.
    void addFrameWithFilename(const std::string& filename);
    // Rectangle in points.
    void addFrameWithTexture(CCTexture2D* texture, CGRect rect);

    // --- CCAnimationProtocol
    CCArray* frames() const override { return frames_; }
    float delay() const override { return delay_; }
    // A new, autoreleased CCAnimation.
    CCAnimationProtocol* makeAnimation(CCArray* frames, float delay) const override;

    void setDelay(float delay) { delay_ = delay; }
    // Keeps the given array itself (retained, not copied).
    void setFrames(CCArray* frames);

    // "<CCAnimation = ADDRESS | frames=N, delay:D>"
    std::string description() const override;

protected:
    ~CCAnimation() override;

private:
    float delay_ = 0.0f;
    CCArray* frames_ = nullptr;  // owned
};
