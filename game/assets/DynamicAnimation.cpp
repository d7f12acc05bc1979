/*
 * Builds a frame animation from a character's animation list. The class's sprite sheet is loaded
 * first so its frames are in the sprite-frame cache. The list is then read from the documents
 * folder when a regular file is there, otherwise from the bundle, and the named entry's frame
 * suffixes become cached frames.
 */
#include "assets/DynamicAnimation.h"

#include <vector>

#include "CCAnimation.h"
#include "CCSpriteFrameCache.h"
#include "Support/CCArray.h"
#include "assets/AssetManager.h"
#include "foundation/TextParts.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/PlistValue.h"

CCAnimation* DynamicAnimation::loadPlistForAnimationWithName(const std::string& animationName,
                                                             const std::string& className) {
    // The sheet must be loaded before frames are looked up; without it every spriteFrameByName
    // below would miss and the call would answer nullptr.
    AssetManager::addSpriteSheetWithKey(className);

    std::string fileName = className + "_animation.plist";
    std::string path = ns::documentsPath() + "/" + fileName;
    bool isDirectory = false;
    // A directory with the list's name counts as missing, so the bundle copy is used.
    if (!NSFileManager::defaultManager().fileExistsAtPath(path, &isDirectory) || isDirectory)
        path = NSBundle::mainBundle().pathForResource(className + "_animation", "plist");

    PlistValue list;
    std::vector<uint8_t> bytes;
    // An empty path (no bundle resource) or an unreadable file leaves list null, which the
    // dictionary check below reports.
    if (!path.empty() && ns::readFile(path, bytes)) list = PlistValue::fromData(bytes);
    if (!list.isDict()) {
        CCLOG("Error reading plist: %s_animation.plist", className.c_str());
        return nullptr;
    }
    const PlistValue& entry = list[animationName];
    if (!entry.isDict()) {
        CCLOG("Could not locate AnimationWithName:%s", animationName.c_str());
        return nullptr;
    }

    CCAnimation* animation = CCAnimation::animation();
    animation->setDelay(entry["delay"].asFloat());
    std::string prefix = entry["filenamePrefix"].asString();
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Example: prefix "walk_" and frames "1,2,3" look up walk_1.png, walk_2.png and walk_3.png, in
    // that order.
    for (const std::string& suffix : TextParts::split(entry["animationFrames"].asString(), ',')) {
        std::string frameName = prefix + suffix + ".png";
        if (CCSpriteFrame* frame = cache->spriteFrameByName(frameName)) {
            animation->addFrame(frame);
        } else {
            CCLOG("DynamicAnimation: %s of %s: no sprite frame %s; skipped", animationName.c_str(), className.c_str(),
                  frameName.c_str());
        }
    }
    // An animation whose frames were all skipped is not returned.
    if (animation->frames()->count() == 0) {
        CCLOG("DynamicAnimation: %s of %s has no frames", animationName.c_str(), className.c_str());
        return nullptr;
    }
    return animation;
}
