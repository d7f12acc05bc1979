/*
 * Builds sprites and menu items from sheet frames, turning a missing frame into one log line that
 * names the owner and a null result. item makes both states through sprite() and gives null if
 * either is missing. It anchors the item at its corner when cornerItems_ is set.
 */
#include "ui/FramePictures.h"

#include "foundation/Log.h"
#include "touch/CCSpriteTouchable.h"

CCSpriteTouchable* FramePictures::sprite(const char* sheet, const std::string& frame) const {
    CCSpriteTouchable* s = CCSpriteTouchable::spriteWithAssetKey(sheet, frame);
    if (!s) NSLog("%s: no frame %s of %s", owner_, frame.c_str(), sheet);
    return s;
}

CCMenuItemSprite* FramePictures::item(const char* sheet, const std::string& normalFrame,
                                      const std::string& selectedFrame, CCMenuBlock block) const {
    CCSpriteTouchable* normal = sprite(sheet, normalFrame);
    CCSpriteTouchable* selected = sprite(sheet, selectedFrame);
    if (!normal || !selected) return nullptr;
    // An empty block selects the factory that makes an item without an action.
    CCMenuItemSprite* item = block ? CCMenuItemSprite::itemFromNormalSprite(normal, selected, std::move(block))
                                   : CCMenuItemSprite::itemFromNormalSprite(normal, selected);
    if (item && cornerItems_) item->setAnchorPoint(CGPointMake(0, 0));
    return item;
}
