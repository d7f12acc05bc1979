#pragma once
// Interval actions: the base that turns frame times into the progress t from 0
// to 1, the actions that run others (sequence, repeat, spawn, reverse time),
// and the actions that change one property of a node over their duration.
//
// Time rule: the first step after a start drops its dt and shows t = 0; each
// later step adds dt to elapsed and shows t = MIN(1, elapsed / duration); the
// action is done once elapsed >= duration. A duration of 0 is stored as
// FLT_EPSILON, so such an action shows t = 0 and then t = 1.
//
// Property actions capture their start values at every start, so a restarted
// action (in a repeat or a sequence) continues from wherever the property is.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "actions/CCAction.h"
#include "ccTypes.h"
#include "foundation/CGGeometry.h"

class CCArray;
class CCRGBAProtocol;

class CCActionInterval : public CCFiniteTimeAction {
public:
    // Autoreleased.
    static CCActionInterval* actionWithDuration(float duration);

    // Refused: an interval action needs a duration.
    bool init() override;
    bool initWithDuration(float duration);

    // Same class and duration; the tag is not copied.
    CCActionInterval* copyWithZone() const override;
    bool isDone() const override;
    void step(float dt) override;
    void startWithTarget(NSObject* target) override;
    // Refused unless a subclass has one.
    CCActionInterval* reverse() const override;

    // Seconds since the first step after the last start.
    float elapsed() const { return elapsed_; }

protected:
    float elapsed_ = 0.0f;
    bool firstTick_ = true;
};

// --- actions that run other actions -----------------------------------------

// Two actions one after the other; longer chains nest pairs from the left.
class CCSequence : public CCActionInterval {
public:
    // nullptr when the first is nullptr; the first itself when it is the only one;
    // otherwise nested pairs ((a, b), c)... The list ends at the first nullptr.
    static CCFiniteTimeAction* actions(std::initializer_list<CCFiniteTimeAction*> actions);
    // The same fold over the array's actions; nullptr for an empty array.
    static CCFiniteTimeAction* actionsWithArray(const CCArray* actions);
    static CCSequence* actionOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    bool initOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    CCSequence* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    void update(float t) override;
    CCSequence* reverse() const override;

    CCFiniteTimeAction* first() const { return actions_[0]; }
    CCFiniteTimeAction* second() const { return actions_[1]; }

protected:
    ~CCSequence() override;

    CCFiniteTimeAction* actions_[2] = {nullptr, nullptr};  // retained
    float split_ = 0.0f;
    int last_ = -1;
};

// An action a number of times. A count of 0 runs nothing and is done at once.
class CCRepeat : public CCActionInterval {
public:
    static CCRepeat* actionWithAction(CCFiniteTimeAction* action, uint32_t times);
    bool initWithAction(CCFiniteTimeAction* action, uint32_t times);

    CCRepeat* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;
    CCRepeat* reverse() const override;

    CCFiniteTimeAction* innerAction() const { return innerAction_; }
    void setInnerAction(CCFiniteTimeAction* action);
    // Repetitions completed since the start.
    uint32_t total() const { return total_; }

protected:
    ~CCRepeat() override;

    // Repetitions that update completes: the count, or one less for an instant
    // inner action (starting the repeat already runs it once).
    uint32_t times_ = 0;
    uint32_t total_ = 0;
    float nextDt_ = 0.0f;
    bool isActionInstant_ = false;
    uint32_t count_ = 0;  // as requested
    CCFiniteTimeAction* innerAction_ = nullptr;  // retained
};

// Two actions side by side; the shorter one is lengthened with a delay.
class CCSpawn : public CCActionInterval {
public:
    static CCFiniteTimeAction* actions(std::initializer_list<CCFiniteTimeAction*> actions);
    static CCFiniteTimeAction* actionsWithArray(const CCArray* actions);
    static CCSpawn* actionOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    bool initOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    CCSpawn* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    void update(float t) override;
    CCSpawn* reverse() const override;

    CCFiniteTimeAction* one() const { return one_; }
    CCFiniteTimeAction* two() const { return two_; }

protected:
    ~CCSpawn() override;

    CCFiniteTimeAction* one_ = nullptr;  // retained
    CCFiniteTimeAction* two_ = nullptr;  // retained
};

// Plays an action backwards: its update gets 1 - t.
class CCReverseTime : public CCActionInterval {
public:
    static CCReverseTime* actionWithAction(CCFiniteTimeAction* action);
    bool initWithAction(CCFiniteTimeAction* action);

    CCReverseTime* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    void update(float t) override;
    // A copy of the held action (one that is no interval action comes wrapped in
    // two reverse-times, which play it forwards).
    CCActionInterval* reverse() const override;

    CCFiniteTimeAction* other() const { return other_; }

protected:
    ~CCReverseTime() override;

    CCFiniteTimeAction* other_ = nullptr;  // retained
};

// Only takes time.
class CCDelayTime : public CCActionInterval {
public:
    static CCDelayTime* actionWithDuration(float duration);
    CCDelayTime* copyWithZone() const override;
    void update(float t) override {}
    CCDelayTime* reverse() const override;
};

// --- node properties ----------------------------------------------------------

// Turns to an angle, the shorter way round.
class CCRotateTo : public CCActionInterval {
public:
    static CCRotateTo* actionWithDuration(float duration, float angle);
    bool initWithDuration(float duration, float angle);
    CCRotateTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

protected:
    float dstAngle_ = 0.0f;
    float startAngle_ = 0.0f;
    float diffAngle_ = 0.0f;
};

class CCRotateBy : public CCActionInterval {
public:
    static CCRotateBy* actionWithDuration(float duration, float angle);
    bool initWithDuration(float duration, float angle);
    CCRotateBy* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;
    CCRotateBy* reverse() const override;

protected:
    float angle_ = 0.0f;
    float startAngle_ = 0.0f;
};

class CCMoveTo : public CCActionInterval {
public:
    static CCMoveTo* actionWithDuration(float duration, CGPoint position);
    bool initWithDuration(float duration, CGPoint position);
    CCMoveTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

protected:
    CGPoint endPosition_{};
    CGPoint startPosition_{};
    CGPoint delta_{};
};

// Moves by an offset from wherever the node is at each start.
class CCMoveBy : public CCMoveTo {
public:
    static CCMoveBy* actionWithDuration(float duration, CGPoint offset);
    bool initWithDuration(float duration, CGPoint offset);
    CCMoveBy* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    CCMoveBy* reverse() const override;
};

class CCSkewTo : public CCActionInterval {
public:
    static CCSkewTo* actionWithDuration(float duration, float skewX, float skewY);
    bool initWithDuration(float duration, float skewX, float skewY);
    CCSkewTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

protected:
    float skewX_ = 0.0f;  // the amounts of CCSkewBy
    float skewY_ = 0.0f;
    float startSkewX_ = 0.0f;
    float startSkewY_ = 0.0f;
    float endSkewX_ = 0.0f;
    float endSkewY_ = 0.0f;
    float deltaX_ = 0.0f;
    float deltaY_ = 0.0f;
};

class CCSkewBy : public CCSkewTo {
public:
    static CCSkewBy* actionWithDuration(float duration, float deltaSkewX, float deltaSkewY);
    bool initWithDuration(float duration, float deltaSkewX, float deltaSkewY);
    // Built from the amounts, so a copy taken after a start equals one taken before.
    CCSkewBy* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    CCSkewBy* reverse() const override;
};

// Jumps by an offset: `jumps` arcs of the given height over a straight move.
class CCJumpBy : public CCActionInterval {
public:
    static CCJumpBy* actionWithDuration(float duration, CGPoint position, float height, uint32_t jumps);
    bool initWithDuration(float duration, CGPoint position, float height, uint32_t jumps);
    CCJumpBy* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;
    CCJumpBy* reverse() const override;

protected:
    CGPoint startPosition_{};
    CGPoint delta_{};
    float height_ = 0.0f;
    uint32_t jumps_ = 0;
};

// Jumps to an absolute position; every start aims at that position again.
class CCJumpTo : public CCJumpBy {
public:
    static CCJumpTo* actionWithDuration(float duration, CGPoint position, float height, uint32_t jumps);
    bool initWithDuration(float duration, CGPoint position, float height, uint32_t jumps);
    CCJumpTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    CCJumpTo* reverse() const override;

protected:
    CGPoint endPosition_{};
};

// A cubic curve; the points are relative to the start position.
struct ccBezierConfig {
    CGPoint endPosition;
    CGPoint controlPoint_1;
    CGPoint controlPoint_2;
};
using _ccBezierConfig = ccBezierConfig;

class CCBezierBy : public CCActionInterval {
public:
    static CCBezierBy* actionWithDuration(float duration, const ccBezierConfig& config);
    bool initWithDuration(float duration, const ccBezierConfig& config);
    CCBezierBy* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;
    CCBezierBy* reverse() const override;

protected:
    ccBezierConfig config_{};
    CGPoint startPosition_{};
};

// A cubic curve through absolute points; every start aims at them again.
class CCBezierTo : public CCBezierBy {
public:
    static CCBezierTo* actionWithDuration(float duration, const ccBezierConfig& config);
    bool initWithDuration(float duration, const ccBezierConfig& config);
    CCBezierTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    CCBezierTo* reverse() const override;

protected:
    ccBezierConfig toConfig_{};
};

class CCScaleTo : public CCActionInterval {
public:
    static CCScaleTo* actionWithDuration(float duration, float scale);
    static CCScaleTo* actionWithDuration(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scale);
    bool initWithDuration(float duration, float scaleX, float scaleY);
    CCScaleTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

protected:
    float startScaleX_ = 1.0f;
    float startScaleY_ = 1.0f;
    float endScaleX_ = 1.0f;
    float endScaleY_ = 1.0f;
    float deltaX_ = 0.0f;
    float deltaY_ = 0.0f;
};

// Scales by factors of the scale at the start.
class CCScaleBy : public CCScaleTo {
public:
    static CCScaleBy* actionWithDuration(float duration, float scale);
    static CCScaleBy* actionWithDuration(float duration, float scaleX, float scaleY);
    CCScaleBy* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    CCScaleBy* reverse() const override;
};

// Hidden in the first half of each of `blinks` slices, shown in the second.
class CCBlink : public CCActionInterval {
public:
    static CCBlink* actionWithDuration(float duration, uint32_t blinks);
    bool initWithDuration(float duration, uint32_t blinks);
    CCBlink* copyWithZone() const override;
    void update(float t) override;
    CCBlink* reverse() const override;

protected:
    uint32_t times_ = 0;
};

// --- colour and opacity (targets adopting CCRGBAProtocol) ----------------------
// Values are computed in float and truncated to an integer whose low 8 bits are
// kept: results outside 0-255 wrap.

class CCRGBAAction : public CCActionInterval {
public:
    void startWithTarget(NSObject* target) override;
    void stop() override;

protected:
    CCRGBAProtocol* rgba_ = nullptr;  // target_ as a coloured node
};

class CCFadeIn : public CCRGBAAction {
public:
    static CCFadeIn* actionWithDuration(float duration);
    CCFadeIn* copyWithZone() const override;
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

class CCFadeOut : public CCRGBAAction {
public:
    static CCFadeOut* actionWithDuration(float duration);
    CCFadeOut* copyWithZone() const override;
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

class CCFadeTo : public CCRGBAAction {
public:
    static CCFadeTo* actionWithDuration(float duration, GLubyte opacity);
    bool initWithDuration(float duration, GLubyte opacity);
    CCFadeTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

protected:
    GLubyte toOpacity_ = 0;
    GLubyte fromOpacity_ = 0;
};

class CCTintTo : public CCRGBAAction {
public:
    static CCTintTo* actionWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue);
    bool initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue);
    CCTintTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;

protected:
    ccColor3B to_{};
    ccColor3B from_{};
};

class CCTintBy : public CCRGBAAction {
public:
    static CCTintBy* actionWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);
    bool initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);
    CCTintBy* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void update(float t) override;
    CCTintBy* reverse() const override;

protected:
    GLshort deltaR_ = 0, deltaG_ = 0, deltaB_ = 0;
    GLshort fromR_ = 0, fromG_ = 0, fromB_ = 0;
};

// float -> low 8 bits of the value truncated towards zero (0 for NaN and values beyond int range).
GLubyte ccActionByteFromFloat(float value);
