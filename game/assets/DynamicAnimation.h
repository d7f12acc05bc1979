#pragma once
// Frame animations described by a character's animation list,
// "<ClassName>_animation.plist": animation name -> "delay", "filenamePrefix"
// and "animationFrames" (frame suffixes separated by ","). A copy of the list
// in the documents folder wins over the bundle's, so a list can be replaced
// without a new build. The frames come from the sprite sheet of the asset
// named after the class.
#include <string>

#include "foundation/NSObject.h"

class CCAnimation;

class DynamicAnimation : public NSObject {
public:
    // Autoreleased; nullptr when the list or the animation is missing, or
    // when none of its frames is in the sprite-frame cache. Frames missing
    // from the cache are logged and left out.
    static CCAnimation* loadPlistForAnimationWithName(const std::string& animationName, const std::string& className);

protected:
    ~DynamicAnimation() override = default;
};
