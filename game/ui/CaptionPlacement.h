#pragma once
// Our stand-in fonts are wider than the texts' offsets allow: a caption that
// belongs to a picture is centred on it horizontally and kept inside the
// window. Both nodes stand on their lower-left corner in the same parent.
#include <algorithm>

#include "CCNode.h"

inline void centreCaptionOn(CCNode* caption, CCNode* picture, float leftEdge, float rightEdge) {
    if (!caption || !picture) return;
    const float middle = picture->position().x + picture->contentSize().width / 2;
    const float width = caption->contentSize().width;
    const float x = std::clamp(middle - width / 2, leftEdge, std::max(leftEdge, rightEdge - width));
    caption->setPosition(CGPointMake(x, caption->position().y));
}
