#pragma once
// Sprites and picture menu items cut from the frames of a sprite sheet, as the
// scenes and the share panel build their furniture. A missing frame is logged
// as "<owner>: no frame <frame> of <sheet>" and answers null, so a scene with a
// damaged sheet still opens, only without that picture.
#include <string>
#include <utility>

#include "CCMenuItem.h"
#include "foundation/CGGeometry.h"

class CCSpriteTouchable;

class FramePictures {
public:
    // owner names the caller in the log; sheet is the asset key used where none is given.
    // cornerItems: items are anchored at their lower left corner, else they keep the centre.
    constexpr FramePictures(const char* owner, const char* sheet, bool cornerItems)
        : owner_(owner), sheet_(sheet), cornerItems_(cornerItems) {}

    CCSpriteTouchable* sprite(const std::string& frame) const { return sprite(sheet_, frame); }
    CCSpriteTouchable* sprite(const char* sheet, const std::string& frame) const;

    // Two sprites of the same frame, normal and selected. Null when the frame is missing;
    // an empty block gives an item without an action.
    CCMenuItemSprite* item(const std::string& frame, CCMenuBlock block = nullptr) const {
        return item(sheet_, frame, frame, std::move(block));
    }
    CCMenuItemSprite* item(const char* sheet, const std::string& frame, CCMenuBlock block = nullptr) const {
        return item(sheet, frame, frame, std::move(block));
    }
    CCMenuItemSprite* item(const char* sheet, const std::string& normalFrame, const std::string& selectedFrame,
                           CCMenuBlock block) const;

private:
    const char* owner_;
    const char* sheet_;
    bool cornerItems_;
};
