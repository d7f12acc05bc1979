/*
 * Implements the scene-graph node. Geometry setters only store a value and set both dirty flags,
 * and nodeToParentTransform rebuilds the cached affine transform on the next read. Children live
 * in a CCArray that addChild and reorderChild mark dirty and visit sorts by z-order, then order of
 * arrival. Every walk over children counts itself in walkDepth_ and compares the global
 * childMutations_ counter before and after each step, so callbacks may add, remove or reorder
 * children mid-walk. Actions and scheduled selectors are delegated to the shared action manager
 * and scheduler, which pause a node's work while it is off stage.
 */
#include "CCNode.h"

#include <cmath>

#include "CCActionManager.h"
#include "CCCamera.h"
#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCGridBase.h"
#include "CCScheduler.h"
#include "Support/TransformUtils.h"
#include "kazmath/kmGL.h"
#include "actions/CCAction.h"
#include "ui/UITouch.h"

// Starting at 1 keeps every stamp above the 0 that visit() gives visited nodes, so a newly added
// or reordered child sorts after its equal-z siblings.
uint32_t ccGlobalOrderOfArrival = 1;

namespace {
// Walks over children in progress anywhere (main thread only).
int walkDepth_ = 0;
// Bumped whenever any children array gains, loses or reorders a member, so a
// walk knows when to look its place up again.
uint32_t childMutations_ = 0;

// Counts a walk for as long as the scope lives, so releaseRemoved sees a depth above zero inside
// nested visits and callbacks; copying is deleted so one walk cannot be undone twice.
struct WalkScope {
    WalkScope() { ++walkDepth_; }
    ~WalkScope() { --walkDepth_; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
};

// No bounds check; every caller tests i < arr->count first.
inline CCNode* childAt(const ccArray* arr, uint32_t i) { return static_cast<CCNode*>(arr->objects[i]); }

// The index to continue a walk at after `last` (which was at `i`) had its turn.
// Untouched arrays go on at i + 1; otherwise the walk continues after wherever
// `last` is now, or, when `last` has left, at its old slot (what followed it moved there).
inline uint32_t resumeAt(const ccArray* arr, uint32_t i, const CCNode* last, uint32_t mutationsBefore) {
    // The counter is global, so a change to any node's children forces the lookup. Example: the
    // walk is at i = 2 and a callback removes index 0; `last` is now at 1, so the walk resumes at
    // 2, the child that was at 3.
    if (childMutations_ == mutationsBefore) return i + 1;
    uint32_t at = ccArrayGetIndexOfObject(arr, last);
    return at != NSNotFound ? at + 1 : i;
}
}  // namespace

int CCNode::walkDepth() { return walkDepth_; }

// A refused init releases the new node, which frees it; otherwise the caller gets an autoreleased
// node.
CCNode* CCNode::node() {
    auto* n = new CCNode();
    if (!n->init()) {
        n->release();
        return nullptr;
    }
    return ns_autorelease(n);
}

bool CCNode::init() { return true; }

// The camera, grid, program and children array are all owned here and released once.
CCNode::~CCNode() {
    CC_SAFE_RELEASE(camera_);
    CC_SAFE_RELEASE(grid_);
    CC_SAFE_RELEASE(shaderProgram_);
    if (children_) {
        // Through the setter, so children that follow their parent hear of it.
        for (CCNode* child : children_->as<CCNode>()) child->setParent(nullptr);
        children_->release();
    }
}

std::string CCNode::description() const {
    return ns::format("<%s = %s | Tag = %i>", className().c_str(), ns::hexAddress(this).c_str(), tag_);
}

// --- geometry

void CCNode::setRotation(float degrees) {
    rotation_ = degrees;
    // Every geometry setter sets isBatchTransformDirty_ too; only a batch that rewrites the node's
    // quad clears it.
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

void CCNode::setScaleX(float s) {
    scaleX_ = s;
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

void CCNode::setScaleY(float s) {
    scaleY_ = s;
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

float CCNode::scale() const {
    // When asserts are off, differing scales answer scaleX.
    NSAssert(scaleX_ == scaleY_, "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
    return scaleX_;
}

void CCNode::setScale(float s) {
    scaleX_ = scaleY_ = s;
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

void CCNode::setPosition(CGPoint p) {
    position_ = p;
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

void CCNode::setSkewX(float degrees) {
    skewX_ = degrees;
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

void CCNode::setSkewY(float degrees) {
    skewY_ = degrees;
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

void CCNode::setIsRelativeAnchorPoint(bool relative) {
    isRelativeAnchorPoint_ = relative;
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

void CCNode::setAnchorPoint(CGPoint p) {
    // An unchanged anchor returns early so the transform stays clean. Example: anchor (0.5, 0.5)
    // on a 100 x 40 node gives anchorPointInPoints_ (50, 20).
    if (p == anchorPoint_) return;
    anchorPoint_ = p;
    anchorPointInPoints_ = CGPointMake(contentSize_.width * p.x, contentSize_.height * p.y);
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

void CCNode::setContentSize(CGSize size) {
    // Keeps anchorPointInPoints_ in step with the size, since the anchor is stored as a fraction.
    if (size == contentSize_) return;
    contentSize_ = size;
    anchorPointInPoints_ = CGPointMake(size.width * anchorPoint_.x, size.height * anchorPoint_.y);
    isTransformDirty_ = isBatchTransformDirty_ = true;
}

CGRect CCNode::boundingBox() {
    // The result is the axis-aligned rectangle enclosing the transformed corners, so a rotated
    // node's box is larger than its content.
    CGRect rect = CGRectMake(0, 0, contentSize_.width, contentSize_.height);
    return CGRectApplyAffineTransform(rect, nodeToParentTransform());
}

void CCNode::setShaderProgram(GLProgram* program) { ns_assign(shaderProgram_, program); }

void CCNode::setGrid(CCGridBase* grid) { ns_assign(grid_, grid); }

CCCamera* CCNode::camera() {
    // Created with new and released in the destructor, so a node that never asks for a camera has
    // none and transform() skips it.
    if (!camera_) {
        camera_ = new CCCamera();
        camera_->init();
    }
    return camera_;
}

// --- children

void CCNode::childrenAlloc() {
    children_ = new CCArray();
    children_->initWithCapacity(4);
}

void CCNode::addChild(CCNode* child, int z, int tag) {
    NSAssert(child != nullptr, "Argument must be non-nil");
    if (!child) return;
    // Besides the assertion, a child that already has a parent is refused, so no node is ever in
    // two children arrays.
    NSAssert(child->parent_ == nullptr, "child already added. It can't be added again");
    if (child->parent_) return;

    if (!children_) childrenAlloc();
    // Appends at the end; the child's place in drawing order is settled by the next
    // sortAllChildren.
    insertChild(child, z);
    child->tag_ = tag;
    child->setParent(this);
    // Equal z-orders then draw in the order the children were added.
    child->setOrderOfArrival(ccGlobalOrderOfArrival++);

    // A child added to a running parent enters at once; otherwise it enters with the parent's own
    // onEnter.
    if (isRunning_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void CCNode::addChild(CCNode* child, int z) {
    NSAssert(child != nullptr, "Argument must be non-nil");
    if (!child) return;
    addChild(child, z, child->tag_);
}

void CCNode::addChild(CCNode* child) {
    NSAssert(child != nullptr, "Argument must be non-nil");
    if (!child) return;
    addChild(child, child->zOrder_, child->tag_);
}

void CCNode::insertChild(CCNode* child, int z) {
    // Appending at the end means a walk over this array in progress still reaches the new child.
    isReorderChildDirty_ = true;
    children_->addObject(child);
    ++childMutations_;
    child->_setZOrder(z);
}

CCNode* CCNode::getChildByTag(int tag) const {
    NSAssert(tag != kCCTagNone, "Invalid tag");
    // Array order matches drawing order only after a sort.
    if (!children_ || tag == kCCTagNone) return nullptr;
    for (CCNode* child : children_->as<CCNode>())
        if (child->tag_ == tag) return child;
    return nullptr;
}

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void CCNode::removeChild(CCNode* child, bool cleanup) {
    // Not being a child is a no-op, so removing a node twice is harmless.
    if (!child || !children_ || !children_->containsObject(child)) return;
    detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag, bool cleanup) {
    NSAssert(tag != kCCTagNone, "Invalid tag");
    if (tag == kCCTagNone) return;
    if (CCNode* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void CCNode::releaseRemoved(CCNode* child) {
    // During a walk the child (or one of its ancestors' callbacks) may still be
    // running code of the child: keep it alive until the pool drains.
    if (walkDepth_ > 0) {
        child->retain();
        child->autorelease();
    }
}

void CCNode::detachChild(CCNode* child, bool doCleanup) {
    // Its own callbacks may remove it first; the release below must happen once.
    child->retain();
    if (isRunning_) child->onExit();
    if (doCleanup) child->cleanup();
    // The child's own callbacks may have removed it or moved it to another parent; then nothing is
    // taken out here.
    if (child->parent_ == this) {
        child->setParent(nullptr);
        // Looked up after the callbacks, since they may have shifted the array.
        uint32_t at = children_->indexOfObject(child);
        if (at != NSNotFound) {
            // Must come before the removal, while the array still holds its reference.
            releaseRemoved(child);
            children_->removeObjectAtIndex(at);
            ++childMutations_;
        }
    }
    child->release();
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!children_ || children_->count() == 0) return;
    // Keeps this node alive if a child's callback removes it from its own parent.
    retain();
    forEachChild([&](CCNode* child) {
        if (isRunning_) child->onExit();
        if (cleanup) child->cleanup();
        // A child that a callback moved to another parent keeps that parent.
        if (child->parent_ == this) child->setParent(nullptr);
    });
    // Children added by those callbacks were walked too; everything goes now.
    if (walkDepth_ > 0)
        for (CCNode* child : children_->as<CCNode>()) releaseRemoved(child);
    children_->removeAllObjects();
    ++childMutations_;
    release();
}

void CCNode::reorderChild(CCNode* child, int z) {
    NSAssert(child != nullptr, "Child must be non-nil");
    if (!child) return;
    isReorderChildDirty_ = true;
    // The fresh stamp puts the child after its new equal-z siblings.
    child->setOrderOfArrival(ccGlobalOrderOfArrival++);
    child->_setZOrder(z);
}

// A stable insertion sort by (z-order, order of arrival). Example: A(z 0, stamp 0), B(z -1, stamp
// 5), C(z 0, stamp 0): B moves before A, C stays after A on the tie, giving B, A, C.
void CCNode::sortAllChildren() {
    if (!isReorderChildDirty_) return;
    ccArray* arr = children_ ? children_->data : nullptr;
    if (arr && arr->count > 1) {
        NSObject** x = arr->objects;
        bool moved = false;
        for (uint32_t i = 1; i < arr->count; ++i) {
            CCNode* temp = static_cast<CCNode*>(x[i]);
            // Signed so the scan can step past index 0 to -1.
            int32_t j = int32_t(i) - 1;
            while (j >= 0) {
                CCNode* other = static_cast<CCNode*>(x[j]);
                if (!(other->zOrder_ > temp->zOrder_ ||
                      (other->zOrder_ == temp->zOrder_ && other->orderOfArrival_ > temp->orderOfArrival_)))
                    break;
                x[j + 1] = x[j];
                --j;
            }
            if (uint32_t(j + 1) != i) moved = true;
            x[j + 1] = temp;
        }
        // Bumped only when something moved, so walks skip needless lookups.
        if (moved) ++childMutations_;
    }
    isReorderChildDirty_ = false;
}

template <class F> void CCNode::forEachChild(F&& step) {
    if (!children_) return;
    WalkScope scope;
    ccArray* arr = children_->data;
    uint32_t i = 0;
    // The count is read each turn, so children appended by a step are reached.
    while (i < arr->count) {
        CCNode* child = childAt(arr, i);
        uint32_t before = childMutations_;
        step(child);
        i = resumeAt(arr, i, child, before);
    }
}

// --- drawing

void CCNode::visit() {
    // An invisible node skips its children as well, and pushes no matrix.
    if (!visible_) return;
    WalkScope scope;
    kmGLPushMatrix();

    // Kept locally so afterDraw goes only to the grid whose beforeDraw ran.
    CCGridBase* grid = grid_;
    bool gridActive = grid && grid->active();
    if (gridActive) grid->beforeDraw();

    transform();

    if (children_) {
        // Sorted before the walk so the z-order split below holds.
        sortAllChildren();
        ccArray* arr = children_->data;
        uint32_t i = 0;
        // Children below zero, then this node, then the rest.
        while (i < arr->count) {
            CCNode* child = childAt(arr, i);
            // Relies on the sort: the first child with z >= 0 ends the negative run.
            if (child->zOrder_ >= 0) break;
            uint32_t before = childMutations_;
            child->visit();
            i = resumeAt(arr, i, child, before);
        }
        // The last negative child visited, used to find the place again if draw() changes the
        // array.
        CCNode* last = i > 0 ? childAt(arr, i - 1) : nullptr;
        uint32_t beforeDraw = childMutations_;
        draw();
        if (childMutations_ != beforeDraw) {
            uint32_t at = last ? ccArrayGetIndexOfObject(arr, last) : NSNotFound;
            // When `last` has left, what followed it sits in its old slot, i - 1.
            i = at != NSNotFound ? at + 1 : (last ? i - 1 : 0);
        }
        while (i < arr->count) {
            CCNode* child = childAt(arr, i);
            uint32_t before = childMutations_;
            child->visit();
            i = resumeAt(arr, i, child, before);
        }
    } else {
        draw();
    }

    // Visited nodes tie at 0, so their array order holds at the next sort.
    orderOfArrival_ = 0;

    // A grid replaced during the draw gets no afterDraw without its beforeDraw.
    if (gridActive && grid_ == grid) grid->afterDraw(this);

    kmGLPopMatrix();
}

void CCNode::transform() {
    kmMat4 m;
    ccAffineToGLMatrix(nodeToParentTransform(), m.mat);
    // In the column-major 4 x 4 matrix index 14 is the z translation, so vertexZ_ becomes the
    // node's depth.
    m.mat[14] = vertexZ_;
    kmGLMultMatrix(&m);

    // With an active grid the grid applies the camera itself.
    if (camera_ && !(grid_ && grid_->active())) {
        // The camera is applied about the anchor point: move there, locate the camera, move back.
        bool translate = anchorPointInPoints_.x != 0 || anchorPointInPoints_.y != 0;
        if (translate) kmGLTranslatef(anchorPointInPoints_.x, anchorPointInPoints_.y, 0);
        camera_->locate();
        if (translate) kmGLTranslatef(-anchorPointInPoints_.x, -anchorPointInPoints_.y, 0);
    }
}

void CCNode::transformAncestors() {
    if (parent_) {
        // Recursing before transforming applies the root's transform first.
        parent_->transformAncestors();
        parent_->transform();
    }
}

// --- stage

void CCNode::onEnter() {
    retain();
    // Children enter before this node resumes its work and counts as running.
    forEachChild([](CCNode* child) { child->onEnter(); });
    resumeSchedulerAndActions();
    isRunning_ = true;
    release();
}

void CCNode::onEnterTransitionDidFinish() {
    retain();
    forEachChild([](CCNode* child) { child->onEnterTransitionDidFinish(); });
    release();
}

void CCNode::onExit() {
    retain();
    // Pausing and clearing isRunning_ before the children means a child re-added during their
    // onExit does not enter.
    pauseSchedulerAndActions();
    isRunning_ = false;
    forEachChild([](CCNode* child) { child->onExit(); });
    release();
}

void CCNode::cleanup() {
    retain();
    // Stops this node's actions and selectors before its children's.
    stopAllActions();
    unscheduleAllSelectors();
    forEachChild([](CCNode* child) { child->cleanup(); });
    release();
}

// --- actions

CCAction* CCNode::runAction(CCAction* action) {
    NSAssert(action != nullptr, "Argument must be non-nil");
    if (!action) return nullptr;
    // An action added while the node is off stage starts paused and runs after onEnter resumes it.
    CCActionManager::sharedManager()->addAction(action, this, !isRunning_);
    return action;
}

void CCNode::stopAllActions() { CCActionManager::sharedManager()->removeAllActionsFromTarget(this); }

void CCNode::stopAction(CCAction* action) { CCActionManager::sharedManager()->removeAction(action); }

void CCNode::stopActionByTag(int tag) {
    NSAssert(tag != kCCTagNone, "Invalid tag");
    if (tag == kCCTagNone) return;
    CCActionManager::sharedManager()->removeActionByTag(tag, this);
}

CCAction* CCNode::getActionByTag(int tag) {
    NSAssert(tag != kCCTagNone, "Invalid tag");
    if (tag == kCCTagNone) return nullptr;
    return CCActionManager::sharedManager()->getActionByTag(tag, this);
}

uint32_t CCNode::numberOfRunningActions() {
    return CCActionManager::sharedManager()->numberOfRunningActionsInTarget(this);
}

// --- scheduling

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget(this, priority, !isRunning_);
}

void CCNode::unscheduleUpdate() { CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(this); }

void CCNode::schedule(SEL_SCHEDULE selector) { schedule(selector, 0, kCCTimerRepeatForever, 0); }

void CCNode::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kCCTimerRepeatForever, 0);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval, uint32_t repeat, float delay) {
    NSAssert(selector != nullptr, "Argument must be non-nil");
    if (!selector) return;
    NSAssert(interval >= 0, "Arguemnt must be positive");
    // The negated test also rejects NaN, which `interval < 0` would let through.
    if (!(interval >= 0)) return;
    CCScheduler::sharedScheduler()->scheduleSelector(selector, this, interval, !isRunning_, repeat, delay);
}

void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0, 0, delay); }

void CCNode::unschedule(SEL_SCHEDULE selector) {
    // A null selector is ignored without an assertion, unlike schedule.
    if (!selector) return;
    CCScheduler::sharedScheduler()->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() { CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(this); }

void CCNode::resumeSchedulerAndActions() {
    CCScheduler::sharedScheduler()->resumeTarget(this);
    CCActionManager::sharedManager()->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    CCScheduler::sharedScheduler()->pauseTarget(this);
    CCActionManager::sharedManager()->pauseTarget(this);
}

// --- transforms

CGAffineTransform CCNode::nodeToParentTransform() {
    // Cached until a setter marks it dirty; each rebuild marks the inverse stale.
    if (isTransformDirty_) {
        float x = position_.x;
        float y = position_.y;
        // With a non-relative anchor the added anchor offset cancels the one subtracted below, so
        // at scale 1 the node's origin sits on its position rather than its anchor.
        if (!isRelativeAnchorPoint_) {
            x += anchorPointInPoints_.x;
            y += anchorPointInPoints_.y;
        }
        if (rotation_ == 0 && skewX_ == 0 && skewY_ == 0) {
            // Most nodes only move and scale: no trigonometry.
            transform_ = CGAffineTransformMake(scaleX_, 0, 0, scaleY_, x - anchorPointInPoints_.x * scaleX_,
                                               y - anchorPointInPoints_.y * scaleY_);
            isTransformDirty_ = false;
            isInverseDirty_ = true;
            return transform_;
        }

        float c = 1, s = 0;
        if (rotation_ != 0) {
            // Degrees to radians, negated so positive angles turn clockwise when y points up.
            float radians = -rotation_ * 0.017453292f;
            c = std::cos(radians);
            s = std::sin(radians);
        }

        bool needsSkew = skewX_ != 0 || skewY_ != 0;
        bool hasAnchor = anchorPointInPoints_.x != 0 || anchorPointInPoints_.y != 0;
        float ax = anchorPointInPoints_.x, ay = anchorPointInPoints_.y;

        // Scale and rotate about the anchor point and put it on the position.
        if (!needsSkew && hasAnchor) {
            // Example: 90 degrees gives c = 0, s = -1; anchor (10, 0) at scale 1 adds (0, 10), and
            // the matrix maps (10, 0) to (0, -10) + (0, 10), back onto the position.
            x += -c * ax * scaleX_ + s * ay * scaleY_;
            y += -s * ax * scaleX_ - c * ay * scaleY_;
        }

        transform_ = CGAffineTransformMake(c * scaleX_, s * scaleX_, -s * scaleY_, c * scaleY_, x, y);

        if (needsSkew) {
            CGAffineTransform skew = CGAffineTransformMake(1.0f, std::tan(skewY_ * 0.017453292f),
                                                           std::tan(skewX_ * 0.017453292f), 1.0f, 0.0f, 0.0f);
            // The skew is applied before scale and rotation; the translate then moves the anchor
            // to the origin first, so it ends on the position.
            transform_ = CGAffineTransformConcat(skew, transform_);
            if (hasAnchor) transform_ = CGAffineTransformTranslate(transform_, -ax, -ay);
        }
        isTransformDirty_ = false;
        isInverseDirty_ = true;
    }
    return transform_;
}

CGAffineTransform CCNode::parentToNodeTransform() {
    // First, so that a transform worked out again marks the inverse stale.
    const CGAffineTransform t = nodeToParentTransform();
    if (isInverseDirty_) {
        inverse_ = CGAffineTransformInvert(t);
        isInverseDirty_ = false;
    }
    return inverse_;
}

CGAffineTransform CCNode::nodeToWorldTransform() {
    CGAffineTransform t = nodeToParentTransform();
    // Each ancestor's transform is concatenated after the child's, up to the root; nothing is
    // cached across calls.
    for (CCNode* p = parent_; p; p = p->parent_) t = CGAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

// Inverted afresh each call, unlike parentToNodeTransform.
CGAffineTransform CCNode::worldToNodeTransform() { return CGAffineTransformInvert(nodeToWorldTransform()); }

CGPoint CCNode::convertToNodeSpace(CGPoint worldPoint) {
    return CGPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CGPoint CCNode::convertToWorldSpace(CGPoint nodePoint) {
    return CGPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CGPoint CCNode::convertToNodeSpaceAR(CGPoint worldPoint) {
    CGPoint p = convertToNodeSpace(worldPoint);
    // Answers the point relative to the anchor rather than the node's origin.
    return CGPointMake(p.x - anchorPointInPoints_.x, p.y - anchorPointInPoints_.y);
}

CGPoint CCNode::convertToWorldSpaceAR(CGPoint nodePoint) {
    return convertToWorldSpace(CGPointMake(nodePoint.x + anchorPointInPoints_.x, nodePoint.y + anchorPointInPoints_.y));
}

CGPoint CCNode::convertToWindowSpace(CGPoint nodePoint) {
    return CCDirector::sharedDirector()->convertToUI(convertToWorldSpace(nodePoint));
}

CGPoint CCNode::convertTouchToNodeSpace(UITouch* touch) {
    // The touch's UIKit view point is turned into GL space by the director before conversion.
    CGPoint point = touch->locationInView(touch->view());
    return convertToNodeSpace(CCDirector::sharedDirector()->convertToGL(point));
}

CGPoint CCNode::convertTouchToNodeSpaceAR(UITouch* touch) {
    CGPoint point = touch->locationInView(touch->view());
    return convertToNodeSpaceAR(CCDirector::sharedDirector()->convertToGL(point));
}
