#pragma once
// A node that moves each child by a fraction of its own movement, so layers
// scroll at different speeds when the node or any ancestor moves. Each child is
// registered with a ratio and an offset; before drawing, the children are
// placed again whenever the node's absolute position (its own plus its
// ancestors' positions, without scale or rotation) has changed.
#include "CCNode.h"
#include "Support/ccCArray.h"

// A child's parallax ratio and offset.
class CGPointObject : public NSObject {
public:
    // Autoreleased.
    static CGPointObject* pointWithCGPoint(CGPoint ratio, CGPoint offset);
    bool initWithCGPoint(CGPoint ratio, CGPoint offset);

    CGPoint ratio() const { return ratio_; }
    void setRatio(CGPoint ratio) { ratio_ = ratio; }
    CGPoint offset() const { return offset_; }
    void setOffset(CGPoint offset) { offset_ = offset; }
    CCNode* child() const { return child_; }
    void setChild(CCNode* child) { child_ = child; }

protected:
    ~CGPointObject() override = default;

    CGPoint ratio_{};
    CGPoint offset_{};
    CCNode* child_ = nullptr;  // not retained
};

class CCParallaxNode : public CCNode {
public:
    // Autoreleased.
    static CCParallaxNode* node();

    bool init() override;

    // Children must come with a ratio and offset: always a precondition failure.
    void addChild(CCNode* child, int z, int tag) override;
    // Places the child at (x * ratio.x + offset.x, y * ratio.y + offset.y) for
    // the node's own position (x, y) and adds it with its own tag.
    void addChild(CCNode* child, int z, CGPoint ratio, CGPoint offset);
    using CCNode::addChild;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // The node's position plus the positions of all its ancestors.
    CGPoint absolutePosition_();
    void visit() override;

    ccArray* parallaxArray() const { return parallaxArray_; }
    void setParallaxArray(ccArray* array) { parallaxArray_ = array; }
    CGPoint lastPosition() const { return lastPosition_; }

protected:
    ~CCParallaxNode() override;

    ccArray* parallaxArray_ = nullptr;  // owned, entries retained
    CGPoint lastPosition_{-100, -100};
};
