#pragma once
// The process-wide dictionary of named frame animations, also read from
// property lists whose frames name entries of the shared sprite-frame cache
// (so the sheets must be loaded first). A file that cannot be read, or that
// has the wrong shape, is logged and adds nothing.
#include <string>
#include <unordered_map>

#include "foundation/NSObject.h"

class CCAnimation;
class PlistValue;

class CCAnimationCache : public NSObject {
public:
    // Made on first use.
    static CCAnimationCache* sharedAnimationCache();
    // Releases the shared cache and forgets it; the next sharedAnimationCache() is new and empty.
    static void purgeSharedAnimationCache();

    // A second instance while the shared one exists is a precondition failure.
    CCAnimationCache();
    bool init();

    // Replaces an animation of the same name.
    void addAnimation(CCAnimation* animation, const std::string& name);
    // An empty name does nothing.
    void removeAnimationByName(const std::string& name);
    CCAnimation* animationByName(const std::string& name) const;

    // "animations": name -> { "frames": [frame names], "delay": seconds }.
    // Frames missing from the sprite-frame cache are left out; an animation
    // with no frame found is not made.
    void addAnimationsWithDictionary(const PlistValue& dictionary);
    // An empty name is a precondition failure.
    void addAnimationsWithFile(const std::string& plist);

    size_t count() const { return animations_.size(); }
    // "<CCAnimationCache = ADDRESS | num of animations =  N>"
    std::string description() const override;

protected:
    ~CCAnimationCache() override;

private:
    std::unordered_map<std::string, CCAnimation*> animations_;  // values retained
};
