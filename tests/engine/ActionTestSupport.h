/*
 * Provides the test doubles and the fixture that the action suites share. TestSprite adopts the
 * protocols that actions drive and stores what they set in plain fields, and snap copies all of
 * them into a Snapshot so two runs compare in one equality. TestAnimation and TestFrame supply
 * frames that are compared by id, not by object identity. Recorder writes its start, update and
 * stop calls into the fixture's Journal, turning the order of the manager's calls into a list of
 * strings; its hooks let a test call back into the manager from inside update or stop.
 * ActionFixture recreates the shared manager and scheduler around every test.
 */
#pragma once
// Stand-ins and a fixture shared by the action suites: a node that adopts every
// protocol the actions drive (colour, flip, frame display, percentage, named
// floats), sprite frames compared by content, a frame animation, and an
// interval action that writes its calls into a journal.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CCActionManager.h"
#include "CCDirector.h"
#include "CCNode.h"
#include "CCScheduler.h"
#include "Support/CCArray.h"
#include "actions/CCAction.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTargets.h"
#include "foundation/Assert.h"

namespace actiontest {

using Journal = std::vector<std::string>;

// %g drops trailing zeros, so 1.0f prints as "1" and 0.25f as "0.25", which matches journal lines
// such as "A.update(1)".
inline std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A sprite frame: two frames are the same picture when their ids match.
class TestFrame : public NSObject {
public:
    explicit TestFrame(int id) : id(id) {}
    static TestFrame* frame(int id) { return ns_autorelease(new TestFrame(id)); }
    // Returns a new frame that is not autoreleased, so the caller owns it.
    TestFrame* copyWithZone() const override { return new TestFrame(id); }
    int id;
};

class TestAnimation : public NSObject, public CCAnimationProtocol {
public:
    // The frame array is made with new and init, so the animation owns one reference to it, which
    // the destructor releases.
    static TestAnimation* animation(std::vector<int> ids, float delay) {
        auto* a = new TestAnimation();
        a->frames_ = new CCArray();
        a->frames_->init();
        for (int id : ids) a->frames_->addObject(TestFrame::frame(id));
        a->delay_ = delay;
        return ns_autorelease(a);
    }
    CCArray* frames() const override { return frames_; }
    float delay() const override { return delay_; }
    // Lets code that holds only the protocol build another TestAnimation from new frames and a
    // delay.
    CCAnimationProtocol* makeAnimation(CCArray* frames, float delay) const override {
        auto* a = new TestAnimation();
        a->frames_ = new CCArray();
        a->frames_->initWithArray(frames);
        a->delay_ = delay;
        return ns_autorelease(a);
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        // Casts every element to TestFrame, so the array must hold only TestFrames.
        for (NSObject* f : *frames_) out.push_back(static_cast<TestFrame*>(f)->id);
        return out;
    }

protected:
    ~TestAnimation() override { CC_SAFE_RELEASE(frames_); }

private:
    CCArray* frames_ = nullptr;
    float delay_ = 0;
};

// A node standing in for sprites, labels and progress timers.
class TestSprite : public CCNode,
                   public CCRGBAProtocol,
                   public CCFlipProtocol,
                   public CCFrameDisplayProtocol,
                   public CCPercentageProtocol,
                   public CCKeyValueCoding {
public:
    static TestSprite* sprite() {
        auto* s = new TestSprite();
        s->init();
        return ns_autorelease(s);
    }

    void setColor(ccColor3B c) override { color_ = c; }
    ccColor3B color() const override { return color_; }
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte o) override { opacity_ = o; }

    void setFlipX(bool f) override { flipX = f; }
    void setFlipY(bool f) override { flipY = f; }

    // Every call is counted, even one that shows the same id again, so tests can tell how often
    // the display frame was set.
    void setDisplayFrame(NSObject* frame) override {
        frameId = static_cast<TestFrame*>(frame)->id;
        frameChanges++;
    }
    // Compares ids, so a different frame object with the same id counts as shown.
    bool isFrameDisplayed(NSObject* frame) const override { return static_cast<TestFrame*>(frame)->id == frameId; }
    // Each call returns a fresh autoreleased frame, so callers must compare ids, not pointers.
    NSObject* displayedFrame() override { return TestFrame::frame(frameId); }

    float percentage() const override { return percentage_; }
    void setPercentage(float p) override { percentage_ = p; }

    // Only the key "width" is accepted; any other key returns false and changes nothing.
    bool setValueForKey(const std::string& key, float value) override {
        if (key != "width") return false;
        width = value;
        return true;
    }

    ccColor3B color_{255, 255, 255};
    GLubyte opacity_ = 255;
    bool flipX = false;
    bool flipY = false;
    int frameId = 0;
    int frameChanges = 0;
    float percentage_ = 0;
    float width = 0;
};

// Everything an action can change on a TestSprite, for comparing two runs.
struct Snapshot {
    float x, y, rotation, scaleX, scaleY, skewX, skewY;
    bool visible;
    int opacity, r, g, b;
    bool flipX, flipY;
    int frame;
    float percentage, width;
    // Defaulted member-wise equality lets EXPECT_EQ compare two whole snapshots at once.
    bool operator==(const Snapshot&) const = default;
};

// What a case reads from the sprite after each frame.
inline float posX(TestSprite* s) { return s->position().x; }
inline float posY(TestSprite* s) { return s->position().y; }
inline float rot(TestSprite* s) { return s->rotation(); }

// Values follow Snapshot's field order; the colour channels and the opacity widen to int.
inline Snapshot snap(TestSprite* s) {
    return {s->position().x, s->position().y, s->rotation(), s->scaleX(), s->scaleY(), s->skewX(), s->skewY(),
            s->visible(), s->opacity(), s->color().r, s->color().g, s->color().b, s->flipX, s->flipY, s->frameId,
            s->percentage(), s->width};
}

// gtest finds this overload for Snapshot, so a failed comparison prints every field instead of raw
// bytes.
inline void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << "{pos " << s.x << "," << s.y << " rot " << s.rotation << " scale " << s.scaleX << "," << s.scaleY
        << " skew " << s.skewX << "," << s.skewY << " vis " << s.visible << " op " << s.opacity << " rgb " << s.r
        << "," << s.g << "," << s.b << " flip " << s.flipX << s.flipY << " frame " << s.frame << " pct "
        << s.percentage << " width " << s.width << "}";
}

// An interval action that journals its calls: "A.start", "A.update(0.5)", "A.stop".
class Recorder : public CCActionInterval {
public:
    // Autoreleased: the current pool owns the action until the manager retains it.
    static Recorder* make(const std::string& name, float duration, Journal* journal) {
        auto* r = new Recorder();
        r->initWithDuration(duration);
        r->name = name;
        r->journal = journal;
        return ns_autorelease(r);
    }
    // The copy gets the duration, name and journal, but neither hook and no tag.
    Recorder* copyWithZone() const override {
        auto* r = new Recorder();
        r->initWithDuration(duration_);
        r->name = name;
        r->journal = journal;
        return r;
    }
    // The base start runs first, and the start is journaled only after it.
    void startWithTarget(NSObject* target) override {
        CCActionInterval::startWithTarget(target);
        journal->push_back(name + ".start");
    }
    // The line is written before the hook, so anything the hook does, such as removing this action
    // or journaling, appears after "X.update(t)".
    void update(float t) override {
        journal->push_back(name + ".update(" + num(t) + ")");
        if (onUpdate) onUpdate(t);
    }
    // The stop line comes before the base stop, and the hook runs last, after the base has cleared
    // the target; the hook may remove this same action from the manager.
    void stop() override {
        journal->push_back(name + ".stop");
        CCActionInterval::stop();
        if (onStop) onStop();
    }
    // The reversed recorder is named with a trailing prime, keeps the duration and writes to the
    // same journal.
    Recorder* reverse() const override { return make(name + "'", duration_, journal); }

    std::string name;
    Journal* journal = nullptr;
    // Receives the progress value; tests use it to call back into the manager in the middle of a
    // step.
    std::function<void(float)> onUpdate;
    std::function<void()> onStop;
};

// A fresh scheduler and action manager for every test; the pool catches the
// autoreleased objects the test makes.
class ActionFixture : public ::testing::Test {
protected:
    // Purging both singletons means the manager created next registers with a fresh scheduler.
    void SetUp() override {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        manager = CCActionManager::sharedManager();
        pool = new NSAutoreleasePool();
    }
    void TearDown() override {
        // Deleting the pool first releases the test's autoreleased objects while the manager still
        // retains what is running; the purge then releases the rest.
        delete pool;
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
    }

    // A node on stage (running), held by the pool.
    TestSprite* sprite() {
        TestSprite* s = TestSprite::sprite();
        s->onEnter();
        return s;
    }
    // Always adds unpaused; addAction starts the action on the target at once.
    void run(CCAction* action, NSObject* target) { manager->addAction(action, target, false); }
    // Calls the manager directly, which bypasses the scheduler and its time scale.
    void frame(float dt) { manager->update(dt); }
    void frames(std::initializer_list<float> dts) {
        for (float dt : dts) frame(dt);
    }

    CCActionManager* manager = nullptr;
    NSAutoreleasePool* pool = nullptr;
    Journal journal;
};

}  // namespace actiontest
