/*
 * Implements the base action's start and stop bookkeeping and three actions that are not interval
 * actions. The base class remembers the last target and a running flag; target() and targetNode()
 * answer only while that flag is set. CCRepeatForever and CCSpeed retain an interval action,
 * forward start, step and isDone to it, and point innerHint at that field. CCFollow moves its own
 * target so that a followed node sits mid-window, within limits it computes once from a world
 * rectangle. Each copy is rebuilt through cc_makeOwned with the same init arguments and comes back
 * unstarted.
 */
#include "actions/CCAction.h"

#include "CCDirector.h"
#include "CCNode.h"
#include "Support/CGPointExtension.h"
#include "actions/CCActionInterval.h"
#include "ccMacros.h"

// ---------------------------------------------------------------------------
// CCAction

CCAction* CCAction::action() {
    // Autoreleased; base init never refuses.
    return cc_make<CCAction>([](CCAction* a) { return a->init(); });
}

bool CCAction::init() {
    originalTarget_ = nullptr;
    running_ = targetIsNode_ = false;
    tag_ = kCCTagNone;
    return true;
}

std::string CCAction::description() const {
    return ns::format("<%s = %s | Tag = %i>", className().c_str(), ns::hexAddress(this).c_str(), tag_);
}

CCAction* CCAction::copyWithZone() const {
    // Only the tag carries over; the target and running state stay cleared, as the contract wants
    // of a copy.
    CCAction* copy = cc_makeOwned<CCAction>([](CCAction* a) { return a->init(); });
    if (copy) copy->setTag(tag_);
    return copy;
}

void CCAction::startWithTarget(NSObject* target) {
    originalTarget_ = target;
    // A null target leaves the action not running, so target() answers nullptr.
    running_ = target != nullptr;
    CCNode* node = dynamic_cast<CCNode*>(target);
    // targetNode() hands the target back without a cast that would adjust the address.
    NSAssert(!node || static_cast<void*>(node) == static_cast<void*>(target),
             "Action: a node's NSObject part must come first");
    targetIsNode_ = node != nullptr;
}

// The target pointer is kept, so originalTarget() still answers after stop.
void CCAction::stop() { running_ = false; }

// A plain action is done at once, so its owner drops it after the first step.
bool CCAction::isDone() const { return true; }

void CCAction::step(float dt) { CCLOG("[Action step]. override me"); }

void CCAction::update(float t) { CCLOG("[Action update]. override me"); }

// ---------------------------------------------------------------------------
// CCFiniteTimeAction

CCFiniteTimeAction* CCFiniteTimeAction::copyWithZone() const {
    CCFiniteTimeAction* copy = cc_makeOwned<CCFiniteTimeAction>([](CCFiniteTimeAction* a) { return a->init(); });
    if (copy) {
        copy->setTag(tag_);
        copy->duration_ = duration_;
    }
    return copy;
}

CCFiniteTimeAction* CCFiniteTimeAction::reverse() const { return nullptr; }

// ---------------------------------------------------------------------------
// CCRepeatForever

CCRepeatForever* CCRepeatForever::actionWithAction(CCActionInterval* action) {
    return cc_make<CCRepeatForever>([&](CCRepeatForever* a) { return a->initWithAction(action); });
}

bool CCRepeatForever::initWithAction(CCActionInterval* action) {
    NSAssert(action != nullptr, "RepeatForever: argument action must be non-nil");
    // A null inner action makes init refuse, so the factory releases the new object and answers
    // nullptr.
    if (!action || !CCAction::init()) return false;
    setInnerAction(action);
    return true;
}

CCRepeatForever::~CCRepeatForever() { CC_SAFE_RELEASE(innerAction_); }

void CCRepeatForever::setInnerAction(CCActionInterval* action) { ns_assign(innerAction_, action); }

CCRepeatForever* CCRepeatForever::copyWithZone() const {
    // The copy repeats its own copy of the inner action; after the new action has taken it, the
    // reference from ns_copy is dropped. A failed inner copy makes init refuse, so the answer is
    // nullptr.
    CCActionInterval* inner = ns_copy(innerAction_);
    CCRepeatForever* copy =
        cc_makeOwned<CCRepeatForever>([&](CCRepeatForever* a) { return a->initWithAction(inner); });
    ns_release(inner);
    return copy;
}

void CCRepeatForever::startWithTarget(NSObject* target) {
    CCAction::startWithTarget(target);
    // Lets a walk over running actions fetch the inner action's memory ahead of time.
    setInnerHint(&innerAction_);
    innerAction_->startWithTarget(target);
}

void CCRepeatForever::step(float dt) {
    innerAction_->step(dt);
    if (innerAction_->isDone()) {
        // Time past the end, for example elapsed 2.3 with duration 2 gives 0.3, so the new cycle
        // starts 0.3 in rather than at 0.
        float diff = innerAction_->elapsed() - innerAction_->duration();
        innerAction_->startWithTarget(target());
        // The first tick shows the start state; then the time past the end is carried over.
        innerAction_->step(0.0f);
        innerAction_->step(diff);
    }
}

bool CCRepeatForever::isDone() const { return false; }

CCRepeatForever* CCRepeatForever::reverse() const {
    // With no reverse for the inner action there is none for the repetition either.
    CCActionInterval* reversed = innerAction_->reverse();
    return reversed ? actionWithAction(reversed) : nullptr;
}

// ---------------------------------------------------------------------------
// CCSpeed

CCSpeed* CCSpeed::actionWithAction(CCActionInterval* action, float speed) {
    return cc_make<CCSpeed>([&](CCSpeed* a) { return a->initWithAction(action, speed); });
}

bool CCSpeed::initWithAction(CCActionInterval* action, float speed) {
    NSAssert(action != nullptr, "Speed: argument action must be non-nil");
    if (!action || !CCAction::init()) return false;
    setInnerAction(action);
    speed_ = speed;
    return true;
}

CCSpeed::~CCSpeed() { CC_SAFE_RELEASE(innerAction_); }

void CCSpeed::setInnerAction(CCActionInterval* action) { ns_assign(innerAction_, action); }

CCSpeed* CCSpeed::copyWithZone() const {
    CCActionInterval* inner = ns_copy(innerAction_);
    // Like CCRepeatForever's copy: an own copy of the inner action, at the same speed.
    CCSpeed* copy = cc_makeOwned<CCSpeed>([&](CCSpeed* a) { return a->initWithAction(inner, speed_); });
    ns_release(inner);
    return copy;
}

void CCSpeed::startWithTarget(NSObject* target) {
    CCAction::startWithTarget(target);
    setInnerHint(&innerAction_);
    innerAction_->startWithTarget(target);
}

// The inner action is stopped first, while this action still counts as running.
void CCSpeed::stop() {
    innerAction_->stop();
    CCAction::stop();
}

// Scales time only: at speed 2 a frame of 0.016 s advances the inner action by 0.032 s; speed 0
// holds it still.
void CCSpeed::step(float dt) { innerAction_->step(dt * speed_); }

bool CCSpeed::isDone() const { return innerAction_->isDone(); }

CCSpeed* CCSpeed::reverse() const {
    CCActionInterval* reversed = innerAction_->reverse();
    return reversed ? actionWithAction(reversed, speed_) : nullptr;
}

// ---------------------------------------------------------------------------
// CCFollow

CCFollow* CCFollow::actionWithTarget(CCNode* followedNode) {
    return cc_make<CCFollow>([&](CCFollow* a) { return a->initWithTarget(followedNode); });
}

CCFollow* CCFollow::actionWithTarget(CCNode* followedNode, CGRect worldBoundary) {
    return cc_make<CCFollow>([&](CCFollow* a) { return a->initWithTarget(followedNode, worldBoundary); });
}

bool CCFollow::initWithTarget(CCNode* followedNode) {
    // A null node counts as off stage: the action is done at its first step.
    if (!CCAction::init()) return false;
    // Retained; the window size below is read once here, and step uses only the stored values.
    ns_assign(followedNode_, followedNode);
    boundarySet_ = false;
    boundaryFullyCovered_ = false;
    CGSize winSize = CCDirector::sharedDirector()->winSize();
    fullScreenSize_ = CGPointMake(winSize.width, winSize.height);
    halfScreenSize_ = CGPointMake(winSize.width * 0.5f, winSize.height * 0.5f);
    return true;
}

bool CCFollow::initWithTarget(CCNode* followedNode, CGRect rect) {
    if (!initWithTarget(followedNode)) return false;
    boundarySet_ = true;
    hasWorldRect_ = true;
    worldRect_ = rect;

    // The limits are for the target's position, which is the negative of the world point at the
    // window's lower-left corner. For example, window width 480 and a world from x 0, 1000 wide
    // give left -520 and right 0.
    leftBoundary_ = -((rect.origin.x + rect.size.width) - fullScreenSize_.x);
    rightBoundary_ = -rect.origin.x;
    topBoundary_ = -rect.origin.y;
    bottomBoundary_ = -((rect.origin.y + rect.size.height) - fullScreenSize_.y);

    // A world narrower (or lower) than the window: stay in its middle.
    if (rightBoundary_ < leftBoundary_) rightBoundary_ = leftBoundary_ = (leftBoundary_ + rightBoundary_) / 2;
    if (topBoundary_ < bottomBoundary_) topBoundary_ = bottomBoundary_ = (topBoundary_ + bottomBoundary_) / 2;

    // Counts as covered only when both axes collapsed to a single position.
    if (topBoundary_ == bottomBoundary_ && leftBoundary_ == rightBoundary_) boundaryFullyCovered_ = true;
    return true;
}

CCFollow::~CCFollow() { CC_SAFE_RELEASE(followedNode_); }

CCFollow* CCFollow::copyWithZone() const {
    CCFollow* copy = cc_makeOwned<CCFollow>([&](CCFollow* a) {
        // The world rectangle is used again so that the copy computes the same limits;
        // boundarySet_ is copied afterwards because setBoundarySet may have changed it since init.
        return hasWorldRect_ ? a->initWithTarget(followedNode_, worldRect_) : a->initWithTarget(followedNode_);
    });
    if (copy) {
        copy->boundarySet_ = boundarySet_;
        copy->setTag(tag_);
    }
    return copy;
}

void CCFollow::step(float dt) {
    // Does nothing unless it runs on a node and has a node to follow.
    if (!targetNode() || !followedNode_) return;
    CGPoint p = followedNode_->position();
    if (boundarySet_) {
        // Nothing to move when the world fits the window.
        if (boundaryFullyCovered_) return;
        // For example, with a 480 by 320 window, limits -520..0 and the followed node at x 100,
        // the target x of 140 is clamped to 0.
        targetNode()->setPosition(CGPointMake(ccClampFloat(halfScreenSize_.x - p.x, leftBoundary_, rightBoundary_),
                                              ccClampFloat(halfScreenSize_.y - p.y, bottomBoundary_, topBoundary_)));
    } else {
        // Unclamped: a followed node at (100, 50) in a 480 by 320 window puts the target at (140,
        // 110).
        targetNode()->setPosition(CGPointMake(halfScreenSize_.x - p.x, halfScreenSize_.y - p.y));
    }
}

bool CCFollow::isDone() const { return !followedNode_ || !followedNode_->isRunning(); }
