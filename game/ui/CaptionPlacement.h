#pragma once
// Our stand-in fonts are wider than the texts' offsets allow: a caption that
// belongs to a picture is centred on it horizontally and kept inside the
// window. Both nodes stand on their lower-left corner in the same parent.
#include <algorithm>

#include "CCNode.h"

// The lower-left corner of a caption box of `size` centred under `picture`,
// `gap` below it, its left and right kept between the edges.
inline CGPoint captionCornerUnder(CGSize size, const CGRect& picture, float gap, float leftEdge, float rightEdge) {
    const float x = picture.origin.x + picture.size.width / 2 - size.width / 2;
    return CGPointMake(std::clamp(x, leftEdge, std::max(leftEdge, rightEdge - size.width)),
                       picture.origin.y - gap - size.height);
}

inline void centreCaptionOn(CCNode* caption, CCNode* picture, float leftEdge, float rightEdge) {
    if (!caption || !picture) return;
    const CGRect box = CGRectMake(picture->position().x, picture->position().y, picture->contentSize().width,
                                  picture->contentSize().height);
    const float x = captionCornerUnder(caption->contentSize(), box, 0, leftEdge, rightEdge).x;
    caption->setPosition(CGPointMake(x, caption->position().y));
}
