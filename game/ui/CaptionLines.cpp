/*
 * Measures, sizes and places caption labels for pictures. In addCaptionLines, wordRoomOf finds the
 * room in the picture's own space, captionFontSize shrinks the font to fit it, and stackCentred
 * centres the new labels there. placeUnder and outlineLabel place or edge single labels.
 */
#include "ui/CaptionLines.h"

#include <algorithm>
#include <cmath>

#include "CCLabelTTF.h"
#include "ui/CaptionPlacement.h"

namespace {
CGSize textSize(const std::string& text, const std::string& font, float size) {
    // A throwaway label is made only to measure the text; a null label counts as zero size, adding
    // neither width nor height.
    CCLabelTTF* l = CCLabelTTF::labelWithString(text, font, size);
    return l ? l->contentSize() : CGSizeZero;
}
float scaledHeight(CCNode* n) { return n->contentSize().height * std::abs(n->scaleY()); }
}  // namespace

float captionFontSize(const std::vector<std::string>& lines, const std::string& font, float size, CGSize room,
                      float smallest) {
    float widest = 0, stack = 0;
    for (const std::string& line : lines) {
        const CGSize s = textSize(line, font, size);
        widest = std::max(widest, s.width);
        stack += s.height;
    }
    float shrink = 1.0f;
    if (widest > room.width && widest > 0) shrink = std::min(shrink, room.width / widest);
    if (stack > room.height && stack > 0) shrink = std::min(shrink, room.height / stack);
    // Sizes measured at `size` are taken to scale linearly. Widest 200 and stack 40 in a 150 x 60
    // room at size 20 give shrink 0.75 and size 15; a shrink of 0.3 gives floor(6) = 6, raised to
    // the smallest, 8.
    return shrink < 1.0f ? std::max(smallest, std::floor(size * shrink)) : size;
}

CGRect wordRoomOf(CCNode* picture, const WordRoom& room, bool inside) {
    if (!picture) return CGRectZero;
    const CGSize size = picture->contentSize();
    CGRect r = CGRectMake(size.width * room.x, size.height * room.y, size.width * room.width,
                          size.height * room.height);
    if (inside) return r;
    const CGRect box = picture->boundingBox();
    // A zero content size keeps scale 1 to avoid dividing by zero. Content 100 x 50 with a box of
    // 200 x 100 at (40, 10) maps a room x of 10 and width of 60 to x 60 and width 120.
    const float sx = size.width > 0 ? box.size.width / size.width : 1, sy = size.height > 0 ? box.size.height / size.height : 1;
    return CGRectMake(box.origin.x + r.origin.x * sx, box.origin.y + r.origin.y * sy, r.size.width * sx,
                      r.size.height * sy);
}

void stackCentred(const std::vector<CCNode*>& lines, CGRect rect) {
    float stack = 0;
    for (CCNode* n : lines)
        if (n) stack += scaledHeight(n);
    // The first line's top sits half the stack above the rect's middle: a 100-high rect at y 0
    // with two 20-high lines gives top 70 and centres at 60 and 40.
    float top = rect.origin.y + (rect.size.height + stack) / 2;
    for (CCNode* n : lines) {
        if (!n) continue;
        const float h = scaledHeight(n);
        n->setAnchorPoint(CGPointMake(0.5f, 0.5f));
        n->setPosition(CGPointMake(std::round(rect.origin.x + rect.size.width / 2), std::round(top - h / 2)));
        top -= h;
    }
}

void placeUnder(CCNode* node, CCNode* picture, float gap, float left, float right) {
    if (!node || !picture) return;
    const CGSize scaled = CGSizeMake(node->contentSize().width * std::abs(node->scaleX()), scaledHeight(node));
    const CGPoint corner = captionCornerUnder(scaled, picture->boundingBox(), gap, left, right);
    // Anchor (0, 0) because captionCornerUnder returns the lower-left corner; the position is
    // rounded to whole points.
    node->setAnchorPoint(CGPointMake(0, 0));
    node->setPosition(CGPointMake(std::round(corner.x), std::round(corner.y)));
}

std::vector<CCLabelTTF*> addCaptionLines(CCNode* picture, const std::vector<std::string>& lines, const std::string& font,
                                         float size, ccColor3B colour, const WordRoom& room) {
    std::vector<CCLabelTTF*> labels;
    if (!picture) return labels;
    // Inside space because the labels become the picture's children.
    const CGRect rect = wordRoomOf(picture, room, true);
    const float fitted = captionFontSize(lines, font, size, rect.size);
    std::vector<CCNode*> nodes;
    for (const std::string& line : lines) {
        CCLabelTTF* l = CCLabelTTF::labelWithString(line, font, fitted);
        if (l) {
            l->setColor(colour);
            picture->addChild(l, 1);
            nodes.push_back(l);
        }
        // Null labels are kept here so each index matches its line, but they are left out of the
        // stack.
        labels.push_back(l);
    }
    stackCentred(nodes, rect);
    return labels;
}

void outlineLabel(CCLabelTTF* label, ccColor3B colour, float width) {
    if (!label) return;
    const CGSize size = label->contentSize();
    for (int i = 0; i < 8; ++i) {
        // Eight copies 45 degrees apart around the label's centre, drawn behind it at z -1. A copy
        // keeps the label's dimensions and alignment when it has them, so it wraps the same way.
        // If one copy fails, the ones made so far stay.
        const float angle = float(i) * 3.14159265f / 4;
        CCLabelTTF* copy = label->dimensions().width > 0 || label->dimensions().height > 0
                               ? CCLabelTTF::labelWithString(label->string(), label->dimensions(), label->alignment(),
                                                             label->fontName(), label->fontSize())
                               : CCLabelTTF::labelWithString(label->string(), label->fontName(), label->fontSize());
        if (!copy) return;
        copy->setColor(colour);
        copy->setPosition(CGPointMake(size.width / 2 + width * std::cos(angle), size.height / 2 + width * std::sin(angle)));
        label->addChild(copy, -1);
    }
}
