/*
 * Keeps a retained entry with the ratio and offset of each child in an array the node owns, and
 * moves the children whenever the node's summed position changes. Children must come in through
 * the four-argument addChild, which appends an entry before handing the child to the base node.
 * Removal drops the matching entry before the base removes the child. visit recomputes child
 * positions only when the absolute position differs from lastPosition_, then draws through the
 * base visit.
 */
#include "CCParallaxNode.h"

#include "actions/CCAction.h"
#include "foundation/Assert.h"

CGPointObject* CGPointObject::pointWithCGPoint(CGPoint ratio, CGPoint offset) {
    return cc_make<CGPointObject>([&](CGPointObject* p) { return p->initWithCGPoint(ratio, offset); });
}

bool CGPointObject::initWithCGPoint(CGPoint ratio, CGPoint offset) {
    ratio_ = ratio;
    offset_ = offset;
    return true;
}

CCParallaxNode* CCParallaxNode::node() {
    return cc_make<CCParallaxNode>([](CCParallaxNode* n) { return n->init(); });
}

bool CCParallaxNode::init() {
    if (!CCNode::init()) return false;
    // The array starts with room for five entries and grows on append; init reports failure when
    // it cannot be allocated.
    parallaxArray_ = ccArrayNew(5);
    // This value makes the first visit place every child, unless the absolute position is exactly
    // (-100, -100).
    lastPosition_ = CGPointMake(-100, -100);
    return parallaxArray_ != nullptr;
}

CCParallaxNode::~CCParallaxNode() {
    ccArrayFree(parallaxArray_);
}

void CCParallaxNode::addChild(CCNode*, int, int) {
    NSAssert(false, "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead");
}

void CCParallaxNode::addChild(CCNode* child, int z, CGPoint ratio, CGPoint offset) {
    NSAssert(child != nullptr, "Argument must be non-nil");
    if (!child || !parallaxArray_) return;
    // The entry does not own its child: one that cannot be added must leave no entry behind.
    if (child->parent()) {
        CCNode::addChild(child, z, child->tag());
        return;
    }

    CGPointObject* entry = CGPointObject::pointWithCGPoint(ratio, offset);
    entry->setChild(child);
    // The append returns nothing, so the count before and after tells whether the entry was
    // stored.
    const uint32_t before = parallaxArray_->count;
    ccArrayAppendObjectWithResize(parallaxArray_, entry);
    // Growing failed (already reported): the child stays out.
    if (parallaxArray_->count == before) return;

    CGPoint pos = position_;
    // Example: with the node at (200, 0), ratio (0.5, 1) and offset (0, 10), the child goes to
    // (100, 10).
    child->setPosition(CGPointMake(pos.x * ratio.x + offset.x, pos.y * ratio.y + offset.y));
    CCNode::addChild(child, z, child->tag());
}

void CCParallaxNode::removeChild(CCNode* child, bool cleanup) {
    if (parallaxArray_) {
        for (uint32_t i = 0; i < parallaxArray_->count; ++i) {
            auto* entry = static_cast<CGPointObject*>(parallaxArray_->objects[i]);
            if (entry->child() == child) {
                // Only the first entry for the child is removed, and the loop stops there because
                // removal shifts later entries down.
                ccArrayRemoveObjectAtIndex(parallaxArray_, i);
                break;
            }
        }
    }
    // The base removal runs even when no entry matched.
    CCNode::removeChild(child, cleanup);
}

void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (parallaxArray_) ccArrayRemoveAllObjects(parallaxArray_);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

CGPoint CCParallaxNode::absolutePosition_() {
    CGPoint p = position_;
    for (CCNode* n = parent_; n; n = n->parent_) {
        p.x += n->position_.x;
        p.y += n->position_.y;
    }
    return p;
}

void CCParallaxNode::visit() {
    CGPoint p = absolutePosition_();
    if (parallaxArray_ && (p.x != lastPosition_.x || p.y != lastPosition_.y)) {
        for (uint32_t i = 0; i < parallaxArray_->count; ++i) {
            auto* entry = static_cast<CGPointObject*>(parallaxArray_->objects[i]);
            CGPoint r = entry->ratio(), o = entry->offset();
            // Positions are relative to the node, so on screen the child sits at p * ratio +
            // offset. Example: p = (100, 0), ratio (0.5, 1) and offset 0 give child x -50 and
            // screen x 50, half the node's movement.
            entry->child()->setPosition(CGPointMake(-p.x + p.x * r.x + o.x, -p.y + p.y * r.y + o.y));
        }
        lastPosition_ = p;
    }
    CCNode::visit();
}
