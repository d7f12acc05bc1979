#pragma once
// The action contract, shared by every timed and instant effect:
//   1. an action is created unstarted; startWithTarget binds it to a target,
//      resets its timing and captures the start values;
//   2. while it runs, step(dt) is called once per frame and ends in one
//      update(t) with the progress t (0 to 1 for interval actions);
//   3. after each step the owner asks isDone; on YES it calls stop, which
//      clears target(), and drops the action;
//   4. a stopped action may be started again;
//   5. copy() gives a new, unstarted action with the same parameters, owned by
//      the caller; reverse() an autoreleased action playing the effect
//      backwards, or nullptr where there is none.
//
// This header also holds the actions that are not interval actions: endless
// repetition, speed change and following a node.
#include <cstdint>
#include <string>

#include "Support/ccRecordPool.h"
#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"

class CCNode;
class CCActionInterval;

// Factory helper: runs `init` on a new T; answers it autoreleased, or nullptr
// (released) when init refuses. A precondition that throws releases it too.
template <class T, class Init>
T* cc_make(Init&& init) {
    T* object = new T();
    struct Guard {
        T* o;
        ~Guard() { if (o) o->release(); }
    } guard{object};
    if (!init(object)) return nullptr;
    guard.o = nullptr;
    return ns_autorelease(object);
}

// The same for copies: an owned object, nullptr when init refuses.
template <class T, class Init>
T* cc_makeOwned(Init&& init) {
    T* object = new T();
    struct Guard {
        T* o;
        ~Guard() { if (o) o->release(); }
    } guard{object};
    if (!init(object)) return nullptr;
    guard.o = nullptr;
    return object;
}

// Actions come from pools per size class, so that a frame's walk over many
// running actions reads memory that lies together.
class CCAction : public NSObject, public ccPooledFamily<CCAction> {
public:
    // Autoreleased.
    static CCAction* action();

    CCAction() = default;
    virtual bool init();

    // "<Class = ADDRESS | Tag = n>"
    std::string description() const override;
    // Same class, same tag.
    CCAction* copyWithZone() const override;

    virtual void startWithTarget(NSObject* target);
    virtual void stop();
    virtual bool isDone() const;
    virtual void step(float dt);
    void update(float t) override;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // The target while the action runs; nullptr before the first start and after stop.
    NSObject* target() const { return running_ ? originalTarget_ : nullptr; }
    // The target of the last start; kept after stop.
    NSObject* originalTarget() const { return originalTarget_; }

    // The action this one's next step runs inside it (a sequence's current
    // part, an ease's eased action), or nullptr. Only a hint, read to fetch
    // that action's memory ahead of a walk over many running actions.
    CCAction* innerHint() const {
        return innerAt_ ? *reinterpret_cast<CCAction* const*>(reinterpret_cast<const char*>(this) + innerAt_) : nullptr;
    }

protected:
    ~CCAction() override = default;

    // target() as a node; nullptr when the target is not one or the action is not running.
    CCNode* targetNode() const {
        // startWithTarget sets the flag only for nodes at the address of their NSObject part.
        return running_ && targetIsNode_ ? reinterpret_cast<CCNode*>(originalTarget_) : nullptr;
    }

    // Few and small, so that the fields a frame's step reads fit the first cache
    // line of most actions (tag_ takes the spare bytes after the reference count).
    int tag_ = -1;
    NSObject* originalTarget_ = nullptr;  // not retained
    bool running_ = false;                // between startWithTarget and stop
    bool targetIsNode_ = false;
    // Byte offset in this object of the field innerHint() reads; 0 for none.
    uint8_t innerAt_ = 0;

    // Points innerHint() at a field of this object holding an action pointer.
    template <class A>
    void setInnerHint(A* const* field) {
        const auto at = reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(this);
        innerAt_ = at > 0 && at < 256 ? uint8_t(at) : 0;
    }
};

class CCFiniteTimeAction : public CCAction {
public:
    float duration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }

    CCFiniteTimeAction* copyWithZone() const override;
    // None at this level.
    virtual CCFiniteTimeAction* reverse() const;

protected:
    float duration_ = 0.0f;
};

// Runs an interval action again and again; never done.
class CCRepeatForever : public CCAction {
public:
    static CCRepeatForever* actionWithAction(CCActionInterval* action);
    bool initWithAction(CCActionInterval* action);

    CCRepeatForever* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    // Carries the time that ran past the inner action's end into its next cycle.
    void step(float dt) override;
    bool isDone() const override;
    CCRepeatForever* reverse() const;

    CCActionInterval* innerAction() const { return innerAction_; }
    void setInnerAction(CCActionInterval* action);

protected:
    ~CCRepeatForever() override;

    CCActionInterval* innerAction_ = nullptr;  // retained
};

// Runs an interval action faster (speed > 1) or slower.
class CCSpeed : public CCAction {
public:
    static CCSpeed* actionWithAction(CCActionInterval* action, float speed);
    bool initWithAction(CCActionInterval* action, float speed);

    CCSpeed* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    CCSpeed* reverse() const;

    float speed() const { return speed_; }
    // May change while the action runs.
    void setSpeed(float speed) { speed_ = speed; }
    CCActionInterval* innerAction() const { return innerAction_; }
    void setInnerAction(CCActionInterval* action);

protected:
    ~CCSpeed() override;

    CCActionInterval* innerAction_ = nullptr;  // retained
    float speed_ = 1.0f;
};

// Keeps the followed node in the middle of the window by moving the action's
// own target (the layer or scene holding the world), optionally clamped to a
// world rectangle. Done when the followed node leaves the stage.
class CCFollow : public CCAction {
public:
    static CCFollow* actionWithTarget(CCNode* followedNode);
    static CCFollow* actionWithTarget(CCNode* followedNode, CGRect worldBoundary);
    bool initWithTarget(CCNode* followedNode);
    bool initWithTarget(CCNode* followedNode, CGRect worldBoundary);

    // Follows the same node within the same boundary.
    CCFollow* copyWithZone() const override;
    void step(float dt) override;
    bool isDone() const override;

    bool boundarySet() const { return boundarySet_; }
    void setBoundarySet(bool on) { boundarySet_ = on; }
    bool boundaryFullyCovered() const { return boundaryFullyCovered_; }
    CCNode* followedNode() const { return followedNode_; }
    float leftBoundary() const { return leftBoundary_; }
    float rightBoundary() const { return rightBoundary_; }
    float topBoundary() const { return topBoundary_; }
    float bottomBoundary() const { return bottomBoundary_; }

protected:
    ~CCFollow() override;

    CCNode* followedNode_ = nullptr;  // retained
    bool boundarySet_ = false;
    bool boundaryFullyCovered_ = false;
    CGPoint halfScreenSize_{};
    CGPoint fullScreenSize_{};
    float leftBoundary_ = 0.0f;
    float rightBoundary_ = 0.0f;
    float topBoundary_ = 0.0f;
    float bottomBoundary_ = 0.0f;
    // Kept so that a copy follows within the same world.
    bool hasWorldRect_ = false;
    CGRect worldRect_{};
};
