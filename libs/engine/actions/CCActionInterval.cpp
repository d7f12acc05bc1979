/*
 * Implements the interval actions, which spread their effect over a duration. step turns the time
 * passed into a fraction t from 0 to 1, and update applies that fraction to the target node or
 * colour. The composite actions (sequence, repeat, spawn, reverse-time) retain their parts. They
 * start each part with startWithTarget when it begins, drive it by calling update with a local t,
 * and stop it when it finishes. Each concrete action reads its starting value from the target in
 * startWithTarget, so every start measures again from wherever the target is at that moment, and
 * reverse builds a new action with the opposite effect.
 */
#include "actions/CCActionInterval.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "CCNode.h"
#include "Support/CCArray.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionTargets.h"
#include "ccMacros.h"

namespace {
CGPoint sub(CGPoint a, CGPoint b) { return CGPointMake(a.x - b.x, a.y - b.y); }
CGPoint neg(CGPoint a) { return CGPointMake(-a.x, -a.y); }

// Fold a list into nested pairs from the left; the list ends at the first null.
template <class Pair, class It>
CCFiniteTimeAction* foldPairs(It begin, It end) {
    // Folds from the left, so {a, b, c} becomes Pair(Pair(a, b), c). A single action is returned
    // as it is, without a pair around it, and an empty list or a null first entry gives nullptr.
    CCFiniteTimeAction* result = nullptr;
    bool first = true;
    for (It it = begin; it != end; ++it) {
        CCFiniteTimeAction* action = *it;
        if (!action) break;
        result = first ? action : Pair::actionOne(result, action);
        first = false;
    }
    return result;
}

// Casts each array element to an action. An element that is not a CCFiniteTimeAction becomes null
// and so ends the fold at that point. A null array gives an empty list, which folds to nullptr.
std::vector<CCFiniteTimeAction*> actionsOf(const CCArray* array) {
    std::vector<CCFiniteTimeAction*> list;
    if (!array) return list;
    for (NSObject* o : *array) list.push_back(dynamic_cast<CCFiniteTimeAction*>(o));
    return list;
}
}  // namespace

// Values outside the int32 range give 0, and so does NaN, because every comparison with NaN is
// false. Other values are cut toward zero, and the conversion to an unsigned byte then reduces
// them modulo 256: 127.9 gives 127 and 300.0 gives 44.
GLubyte ccActionByteFromFloat(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<GLubyte>(static_cast<int32_t>(value));
}

// ---------------------------------------------------------------------------
// CCActionInterval

CCActionInterval* CCActionInterval::actionWithDuration(float duration) {
    return cc_make<CCActionInterval>([&](CCActionInterval* a) { return a->initWithDuration(duration); });
}

bool CCActionInterval::init() {
    // Interval actions need a duration, so this argument-free init asserts and returns false.
    NSAssert(false, "IntervalActionInit: Init not supported. Use InitWithDuration");
    return false;
}

bool CCActionInterval::initWithDuration(float duration) {
    if (!CCAction::init()) return false;
    // A duration of 0 would divide by zero in step.
    duration_ = duration == 0.0f ? FLT_EPSILON : duration;
    elapsed_ = 0.0f;
    // firstTick_ makes the next step report t = 0 whatever its dt; see step.
    firstTick_ = true;
    return true;
}

CCActionInterval* CCActionInterval::copyWithZone() const {
    // The copy has the same duration and none of the running state.
    return cc_makeOwned<CCActionInterval>([&](CCActionInterval* a) { return a->initWithDuration(duration_); });
}

// The action is done once the summed dt reaches the duration. The first step adds nothing (see
// step), so even a tiny duration takes at least two steps.
bool CCActionInterval::isDone() const { return elapsed_ >= duration_; }

void CCActionInterval::step(float dt) {
    if (firstTick_) {
        // The first step after a start shows the start state; its dt is dropped.
        firstTick_ = false;
        elapsed_ = 0.0f;
    } else {
        elapsed_ += dt;
    }
    // t is the share of the duration that has passed, clamped to 1 so that an overshooting last dt
    // lands exactly on the end state. With duration 2, elapsed 0.5 gives 0.25, and elapsed 2.1
    // gives 1.05, which is passed as 1. The FLT_EPSILON floor keeps the divisor positive.
    float t = elapsed_ / (duration_ > FLT_EPSILON ? duration_ : FLT_EPSILON);
    update(t > 1.0f ? 1.0f : t);
}

void CCActionInterval::startWithTarget(NSObject* target) {
    CCFiniteTimeAction::startWithTarget(target);
    // Resetting here lets a composite restart the same action object, as Sequence and Repeat do,
    // and have it begin again from t = 0.
    elapsed_ = 0.0f;
    firstTick_ = true;
}

CCActionInterval* CCActionInterval::reverse() const {
    NSAssert(false, "CCIntervalAction: reverse not implemented.");
    // Plain interval actions have no reverse, so this asserts and returns nullptr.
    return nullptr;
}

// ---------------------------------------------------------------------------
// CCSequence

CCFiniteTimeAction* CCSequence::actions(std::initializer_list<CCFiniteTimeAction*> actions) {
    // The list is folded into left-nested pairs, so four actions become
    // Sequence(Sequence(Sequence(a, b), c), d). Entries after the first null are ignored.
    return foldPairs<CCSequence>(actions.begin(), actions.end());
}

CCFiniteTimeAction* CCSequence::actionsWithArray(const CCArray* actions) {
    std::vector<CCFiniteTimeAction*> list = actionsOf(actions);
    return foldPairs<CCSequence>(list.begin(), list.end());
}

CCSequence* CCSequence::actionOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    return cc_make<CCSequence>([&](CCSequence* a) { return a->initOne(one, two); });
}

bool CCSequence::initOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    NSAssert(one != nullptr && two != nullptr, "Sequence: arguments must be non-nil");
    if (!one || !two) return false;
    // Refuses parts this sequence already holds, which only applies when initOne is called again
    // on a live object.
    bool same = one == actions_[0] || one == actions_[1] || two == actions_[0] || two == actions_[1];
    NSAssert(!same, "Sequence: re-init using the same parameters is not supported");
    if (same) return false;

    // The duration is the sum of the parts: parts of 1 s and 3 s give a 4 s sequence.
    if (!CCActionInterval::initWithDuration(one->duration() + two->duration())) return false;
    // The new parts are retained before the old ones are released, and the destructor releases
    // whatever is held.
    one->retain();
    two->retain();
    CC_SAFE_RELEASE(actions_[0]);
    CC_SAFE_RELEASE(actions_[1]);
    actions_[0] = one;
    actions_[1] = two;
    return true;
}

CCSequence::~CCSequence() {
    CC_SAFE_RELEASE(actions_[0]);
    CC_SAFE_RELEASE(actions_[1]);
}

CCSequence* CCSequence::copyWithZone() const {
    // Each part is copied, so the copy shares no running state with this sequence. initOne retains
    // the copies, so the local references are released right after.
    CCFiniteTimeAction* one = ns_copy(actions_[0]);
    CCFiniteTimeAction* two = ns_copy(actions_[1]);
    CCSequence* copy = cc_makeOwned<CCSequence>([&](CCSequence* a) { return a->initOne(one, two); });
    ns_release(one);
    ns_release(two);
    return copy;
}

void CCSequence::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // split_ is the share of the whole taken by the first part. Parts of 1 s and 3 s give 0.25, a
    // zero-length first part gives 0, and a zero-length second part gives 1.
    split_ = actions_[0]->duration() / (duration_ > FLT_EPSILON ? duration_ : FLT_EPSILON);
    // A value of -1 marks that no part has been started yet in this run.
    last_ = -1;
    setInnerHint(&actions_[0]);
}

void CCSequence::stop() {
    actions_[0]->stop();
    actions_[1]->stop();
    CCActionInterval::stop();
}

void CCSequence::update(float t) {
    int found;
    float localT;
    // A t exactly on the split belongs to the second part: with split_ 0.25, t = 0.25 starts the
    // second part at local 0.
    if (t >= split_) {
        found = 1;
        // This is the second part's local t: with split_ 0.25, t = 0.5 gives (0.5 - 0.25) / 0.75 =
        // 0.333. A split of 1 means the second part has no length, so it is sent straight to its
        // end state.
        localT = split_ == 1.0f ? 1.0f : (t - split_) / (1.0f - split_);
        if (last_ == -1) {
            // The first frame already lies beyond the split: the first part still
            // ends on its end state.
            actions_[0]->startWithTarget(target());
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        }
    } else {
        found = 0;
        // This is the first part's local t: with split_ 0.25, t = 0.1 gives 0.4. A split of 0 is
        // sent as 1 to avoid dividing by zero.
        localT = split_ == 0.0f ? 1.0f : t / split_;
    }

    // On a change of part, the part being left is finished at t = 1 and stopped before the next
    // one starts. A large dt therefore never skips a part's end state.
    if (found != last_) {
        if (last_ != -1) {
            actions_[last_]->update(1.0f);
            actions_[last_]->stop();
        }
        actions_[found]->startWithTarget(target());
        setInnerHint(&actions_[found]);
    }
    // last_ records which part ran this frame, and the next frame compares against it.
    actions_[found]->update(localT);
    last_ = found;
}

CCSequence* CCSequence::reverse() const {
    // The parts swap order and each is reversed: the reverse of (a then b) plays reverse b, then
    // reverse a.
    CCFiniteTimeAction* second = actions_[1]->reverse();
    CCFiniteTimeAction* first = actions_[0]->reverse();
    return actionOne(second, first);
}

// ---------------------------------------------------------------------------
// CCRepeat

CCRepeat* CCRepeat::actionWithAction(CCFiniteTimeAction* action, uint32_t times) {
    return cc_make<CCRepeat>([&](CCRepeat* a) { return a->initWithAction(action, times); });
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* action, uint32_t times) {
    NSAssert(action != nullptr, "Repeat: argument action must be non-nil");
    if (!action) return false;
    // The duration is the inner duration times the count: a 2 s action repeated 3 times runs 6 s.
    // A count of 0 gives a zero-length repeat.
    if (!CCActionInterval::initWithDuration(action->duration() * static_cast<float>(times))) return false;

    count_ = times;
    // count_ keeps the requested count for copies and reverse. times_ is the total that update
    // must bring total_ up to.
    times_ = times;
    setInnerAction(action);
    // For an instant action, startWithTarget has already done its work once, and each completeOne
    // restart does it once more. times_ is therefore lowered by one: a count of 3 needs only two
    // more completions.
    isActionInstant_ = dynamic_cast<CCActionInstant*>(action) != nullptr;
    // Starting the repeat runs an instant action once already.
    if (isActionInstant_ && times_ > 0) times_ -= 1;
    total_ = 0;
    return true;
}

CCRepeat::~CCRepeat() { CC_SAFE_RELEASE(innerAction_); }

void CCRepeat::setInnerAction(CCFiniteTimeAction* action) { ns_assign(innerAction_, action); }

CCRepeat* CCRepeat::copyWithZone() const {
    CCFiniteTimeAction* inner = ns_copy(innerAction_);
    CCRepeat* copy = cc_makeOwned<CCRepeat>([&](CCRepeat* a) { return a->initWithAction(inner, count_); });
    ns_release(inner);
    return copy;
}

void CCRepeat::startWithTarget(NSObject* target) {
    total_ = 0;
    // nextDt_ is the t at which the current repetition ends. For a 2 s action repeated 3 times it
    // starts at 1/3 and moves to 2/3 and then 1 as repetitions complete.
    nextDt_ = innerAction_->duration() / duration_;
    CCActionInterval::startWithTarget(target);
    // No repetition at all: the inner action is never started.
    if (count_ > 0) {
        // The inner action is started here once; completeOne restarts it for every later
        // repetition.
        innerAction_->startWithTarget(target);
        setInnerHint(&innerAction_);
    }
}

void CCRepeat::stop() {
    // With a count of 0 the inner action was never started, so it is not stopped either.
    if (count_ > 0) innerAction_->stop();
    CCActionInterval::stop();
}

void CCRepeat::update(float t) {
    // With no repetitions there is nothing to drive, and isDone already holds because total_ and
    // times_ are both 0.
    if (count_ == 0) return;
    // boundaryStep is one repetition's share of t, and also how far nextDt_ moves on each
    // completion.
    const float boundaryStep = innerAction_->duration() / duration_;

    // Finishes the running repetition at its end state and counts it. It then restarts the inner
    // action, so its start values are read again from the target as that repetition left it.
    auto completeOne = [&] {
        innerAction_->update(1.0f);
        total_++;
        innerAction_->stop();
        innerAction_->startWithTarget(target());
        nextDt_ += boundaryStep;
    };

    if (t >= 1.0f) {
        // The end: finish every repetition left. The float boundaries may come out
        // a hair above or below 1, and the last repetition must still count.
        while (total_ < times_) completeOne();
    } else if (t < nextDt_) {
        // Still inside the current repetition, the local t is the fractional part of t times
        // times_: with times_ 3, t = 0.2 gives 0.6. Returning early skips the tail, so this path
        // never stops the inner action.
        innerAction_->update(std::fmod(t * static_cast<float>(times_), 1.0f));
        return;
    } else if (t > nextDt_) {
        while (total_ < times_) {
            completeOne();
            if (!(nextDt_ < t)) break;
        }
    }

    // An instant action has nothing to interpolate; its work happens in the restarts above.
    if (isActionInstant_) return;
    if (total_ == times_) {
        // Restarted above, so its start values are the last repetition's end values:
        // update 0 leaves the target where that repetition ended.
        innerAction_->update(0.0f);
        innerAction_->stop();
    } else {
        // This is the local t within the current repetition, measured from its start at nextDt_ -
        // boundaryStep. Continuing the example, (0.8 - 2/3) / (1/3) gives 0.4. A t landing exactly
        // on nextDt_ also reaches here and gives 1.
        innerAction_->update((t - (nextDt_ - boundaryStep)) / boundaryStep);
    }
}

// The repeat is done exactly when every counted repetition has completed. For an instant action
// times_ is one below the count, because the start did the first run.
bool CCRepeat::isDone() const { return total_ == times_; }

CCRepeat* CCRepeat::reverse() const {
    CCFiniteTimeAction* reversed = innerAction_->reverse();
    // If the inner action gives no reverse, there is no reversed repeat; otherwise the reversed
    // action repeats the same number of times.
    return reversed ? actionWithAction(reversed, count_) : nullptr;
}

// ---------------------------------------------------------------------------
// CCSpawn

CCFiniteTimeAction* CCSpawn::actions(std::initializer_list<CCFiniteTimeAction*> actions) {
    // The parts are paired from the left as in CCSequence::actions, but here every part runs at
    // the same time.
    return foldPairs<CCSpawn>(actions.begin(), actions.end());
}

CCFiniteTimeAction* CCSpawn::actionsWithArray(const CCArray* actions) {
    std::vector<CCFiniteTimeAction*> list = actionsOf(actions);
    return foldPairs<CCSpawn>(list.begin(), list.end());
}

CCSpawn* CCSpawn::actionOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    return cc_make<CCSpawn>([&](CCSpawn* a) { return a->initOne(one, two); });
}

bool CCSpawn::initOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    NSAssert(one != nullptr && two != nullptr, "Spawn: arguments must be non-nil");
    if (!one || !two) return false;
    bool same = one == one_ || one == two_ || two == one_ || two == two_;
    NSAssert(!same, "Spawn: reinit using same parameters is not supported");
    if (same) return false;

    // The spawn lasts as long as its longer part.
    float d1 = one->duration();
    float d2 = two->duration();
    if (!CCActionInterval::initWithDuration(d1 > d2 ? d1 : d2)) return false;

    // Both parts end together, so each sees the same t up to 1.
    CCFiniteTimeAction* a = one;
    CCFiniteTimeAction* b = two;
    // The shorter part is padded with a delay: parts of 2 s and 0.5 s become the first part alone
    // and (the second then a 1.5 s delay), both 2 s long.
    if (d1 > d2)
        b = CCSequence::actionOne(two, CCDelayTime::actionWithDuration(d1 - d2));
    else if (d1 < d2)
        a = CCSequence::actionOne(one, CCDelayTime::actionWithDuration(d2 - d1));
    // If building the padding fails, init fails before anything is retained.
    if (!a || !b) return false;
    ns_assign(one_, a);
    ns_assign(two_, b);
    return true;
}

CCSpawn::~CCSpawn() {
    CC_SAFE_RELEASE(one_);
    CC_SAFE_RELEASE(two_);
}

CCSpawn* CCSpawn::copyWithZone() const {
    CCFiniteTimeAction* one = ns_copy(one_);
    CCFiniteTimeAction* two = ns_copy(two_);
    CCSpawn* copy = cc_makeOwned<CCSpawn>([&](CCSpawn* a) { return a->initOne(one, two); });
    ns_release(one);
    ns_release(two);
    return copy;
}

// Both parts start together on the same target.
void CCSpawn::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    one_->startWithTarget(target);
    two_->startWithTarget(target);
    setInnerHint(&one_);
}

void CCSpawn::stop() {
    one_->stop();
    two_->stop();
    CCActionInterval::stop();
}

// Both parts get the same t. A padded part reaches its own end state at its share of t, and the
// delay then holds it there.
void CCSpawn::update(float t) {
    one_->update(t);
    two_->update(t);
}

CCSpawn* CCSpawn::reverse() const {
    CCFiniteTimeAction* one = one_->reverse();
    CCFiniteTimeAction* two = two_->reverse();
    return actionOne(one, two);
}

// ---------------------------------------------------------------------------
// CCReverseTime

CCReverseTime* CCReverseTime::actionWithAction(CCFiniteTimeAction* action) {
    return cc_make<CCReverseTime>([&](CCReverseTime* a) { return a->initWithAction(action); });
}

bool CCReverseTime::initWithAction(CCFiniteTimeAction* action) {
    NSAssert(action != nullptr, "CCReverseTime: action should not be nil");
    if (!action) return false;
    NSAssert(action != other_, "CCReverseTime: re-init doesn't support using the same arguments");
    // Re-initialising with the action already held is refused; a different action replaces the
    // held one.
    if (action == other_) return false;
    if (!CCActionInterval::initWithDuration(action->duration())) return false;
    ns_assign(other_, action);
    return true;
}

CCReverseTime::~CCReverseTime() { CC_SAFE_RELEASE(other_); }

CCReverseTime* CCReverseTime::copyWithZone() const {
    CCFiniteTimeAction* other = ns_copy(other_);
    CCReverseTime* copy = cc_makeOwned<CCReverseTime>([&](CCReverseTime* a) { return a->initWithAction(other); });
    ns_release(other);
    return copy;
}

void CCReverseTime::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    setInnerHint(&other_);
    other_->startWithTarget(target);
}

void CCReverseTime::stop() {
    other_->stop();
    CCActionInterval::stop();
}

// The wrapped action sees time running backwards: t = 0.25 shows it at 0.75, and the first step's
// t = 0 shows its end state.
void CCReverseTime::update(float t) { other_->update(1.0f - t); }

CCActionInterval* CCReverseTime::reverse() const {
    // A copy of the wrapped action is returned as it is, playing forwards, when it is an interval
    // action. Any other kind of action is wrapped in two reverse-time actions, whose two 1 - t
    // turns cancel out.
    CCFiniteTimeAction* copy = ns_autorelease(ns_copy(other_));
    if (auto* interval = dynamic_cast<CCActionInterval*>(copy)) return interval;
    return actionWithAction(actionWithAction(copy));
}

// ---------------------------------------------------------------------------
// CCDelayTime

CCDelayTime* CCDelayTime::actionWithDuration(float duration) {
    return cc_make<CCDelayTime>([&](CCDelayTime* a) { return a->initWithDuration(duration); });
}

CCDelayTime* CCDelayTime::copyWithZone() const {
    return cc_makeOwned<CCDelayTime>([&](CCDelayTime* a) { return a->initWithDuration(duration_); });
}

// A delay reverses to a new delay of the same length.
CCDelayTime* CCDelayTime::reverse() const { return actionWithDuration(duration_); }

// ---------------------------------------------------------------------------
// Rotation

CCRotateTo* CCRotateTo::actionWithDuration(float duration, float angle) {
    return cc_make<CCRotateTo>([&](CCRotateTo* a) { return a->initWithDuration(duration, angle); });
}

bool CCRotateTo::initWithDuration(float duration, float angle) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    dstAngle_ = angle;
    return true;
}

CCRotateTo* CCRotateTo::copyWithZone() const {
    return cc_makeOwned<CCRotateTo>([&](CCRotateTo* a) { return a->initWithDuration(duration_, dstAngle_); });
}

void CCRotateTo::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // A target that is not a node counts as starting from rotation 0.
    float rotation = targetNode() ? targetNode()->rotation() : 0.0f;
    // Keeps the rotation's sign, below 360 in size.
    startAngle_ = rotation > 0 ? std::fmod(rotation, 360.0f) : std::fmod(rotation, -360.0f);
    // A start of 370 becomes 10, and -370 becomes -10. With a destination of 350, the difference
    // of 340 is folded to -20, so the node turns back 20 degrees.
    diffAngle_ = dstAngle_ - startAngle_;
    // The shorter way round; exactly 180 either way stays as it is.
    if (diffAngle_ > 180) diffAngle_ -= 360;
    if (diffAngle_ < -180) diffAngle_ += 360;
}

void CCRotateTo::update(float t) {
    if (targetNode()) targetNode()->setRotation(startAngle_ + diffAngle_ * t);
}

CCRotateBy* CCRotateBy::actionWithDuration(float duration, float angle) {
    return cc_make<CCRotateBy>([&](CCRotateBy* a) { return a->initWithDuration(duration, angle); });
}

bool CCRotateBy::initWithDuration(float duration, float angle) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    angle_ = angle;
    return true;
}

CCRotateBy* CCRotateBy::copyWithZone() const {
    return cc_makeOwned<CCRotateBy>([&](CCRotateBy* a) { return a->initWithDuration(duration_, angle_); });
}

void CCRotateBy::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // The angle is added to the rotation as found, without folding, so 370 plus 90 ends at 460.
    startAngle_ = targetNode() ? targetNode()->rotation() : 0.0f;
}

void CCRotateBy::update(float t) {
    if (targetNode()) targetNode()->setRotation(startAngle_ + angle_ * t);
}

CCRotateBy* CCRotateBy::reverse() const { return actionWithDuration(duration_, -angle_); }

// ---------------------------------------------------------------------------
// Moves

CCMoveTo* CCMoveTo::actionWithDuration(float duration, CGPoint position) {
    return cc_make<CCMoveTo>([&](CCMoveTo* a) { return a->initWithDuration(duration, position); });
}

bool CCMoveTo::initWithDuration(float duration, CGPoint position) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    endPosition_ = position;
    return true;
}

CCMoveTo* CCMoveTo::copyWithZone() const {
    return cc_makeOwned<CCMoveTo>([&](CCMoveTo* a) { return a->initWithDuration(duration_, endPosition_); });
}

void CCMoveTo::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // A target that is not a node counts as starting at the origin, and update then moves nothing.
    startPosition_ = targetNode() ? targetNode()->position() : CGPointZero;
    // delta_ is worked out at each start, so a restarted move-to heads for the same end from
    // wherever the node is at that moment.
    delta_ = sub(endPosition_, startPosition_);
}

void CCMoveTo::update(float t) {
    if (targetNode())
        targetNode()->setPosition(CGPointMake(startPosition_.x + delta_.x * t, startPosition_.y + delta_.y * t));
}

CCMoveBy* CCMoveBy::actionWithDuration(float duration, CGPoint offset) {
    return cc_make<CCMoveBy>([&](CCMoveBy* a) { return a->initWithDuration(duration, offset); });
}

bool CCMoveBy::initWithDuration(float duration, CGPoint offset) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    delta_ = offset;
    return true;
}

CCMoveBy* CCMoveBy::copyWithZone() const {
    return cc_makeOwned<CCMoveBy>([&](CCMoveBy* a) { return a->initWithDuration(duration_, delta_); });
}

void CCMoveBy::startWithTarget(NSObject* target) {
    // CCMoveTo::startWithTarget overwrites delta_ with endPosition_ minus the start. Saving the
    // offset and putting it back keeps the move relative, and CCMoveTo::update then goes from
    // start to start plus offset.
    CGPoint offset = delta_;
    CCMoveTo::startWithTarget(target);
    delta_ = offset;
}

CCMoveBy* CCMoveBy::reverse() const { return actionWithDuration(duration_, neg(delta_)); }

// ---------------------------------------------------------------------------
// Skews

CCSkewTo* CCSkewTo::actionWithDuration(float duration, float skewX, float skewY) {
    return cc_make<CCSkewTo>([&](CCSkewTo* a) { return a->initWithDuration(duration, skewX, skewY); });
}

bool CCSkewTo::initWithDuration(float duration, float skewX, float skewY) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    endSkewX_ = skewX;
    endSkewY_ = skewY;
    return true;
}

CCSkewTo* CCSkewTo::copyWithZone() const {
    return cc_makeOwned<CCSkewTo>([&](CCSkewTo* a) { return a->initWithDuration(duration_, endSkewX_, endSkewY_); });
}

void CCSkewTo::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    float skewX = targetNode() ? targetNode()->skewX() : 0.0f;
    float skewY = targetNode() ? targetNode()->skewY() : 0.0f;

    // Each axis keeps its sign: x is cut below 180 in size and y below 360. Each difference is
    // then folded into -180 to 180, so a start x of 200 becomes 20.
    startSkewX_ = skewX > 0 ? std::fmod(skewX, 180.0f) : std::fmod(skewX, -180.0f);
    deltaX_ = endSkewX_ - startSkewX_;
    if (deltaX_ > 180) deltaX_ -= 360;
    if (deltaX_ < -180) deltaX_ += 360;

    startSkewY_ = skewY > 0 ? std::fmod(skewY, 360.0f) : std::fmod(skewY, -360.0f);
    deltaY_ = endSkewY_ - startSkewY_;
    if (deltaY_ > 180) deltaY_ -= 360;
    if (deltaY_ < -180) deltaY_ += 360;
}

void CCSkewTo::update(float t) {
    if (!targetNode()) return;
    targetNode()->setSkewX(startSkewX_ + deltaX_ * t);
    targetNode()->setSkewY(startSkewY_ + deltaY_ * t);
}

CCSkewBy* CCSkewBy::actionWithDuration(float duration, float deltaSkewX, float deltaSkewY) {
    return cc_make<CCSkewBy>([&](CCSkewBy* a) { return a->initWithDuration(duration, deltaSkewX, deltaSkewY); });
}

bool CCSkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY) {
    // The deltas also serve as end values for CCSkewTo's init; startWithTarget replaces them.
    if (!CCSkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY)) return false;
    skewX_ = deltaSkewX;
    skewY_ = deltaSkewY;
    return true;
}

CCSkewBy* CCSkewBy::copyWithZone() const {
    return cc_makeOwned<CCSkewBy>([&](CCSkewBy* a) { return a->initWithDuration(duration_, skewX_, skewY_); });
}

void CCSkewBy::startWithTarget(NSObject* target) {
    CCSkewTo::startWithTarget(target);
    // CCSkewTo::startWithTarget worked out deltas toward absolute ends. These are replaced by the
    // stored offsets and the ends are reset to match, so the skew moves by the offset from the
    // start value that CCSkewTo found.
    deltaX_ = skewX_;
    deltaY_ = skewY_;
    endSkewX_ = startSkewX_ + deltaX_;
    endSkewY_ = startSkewY_ + deltaY_;
}

CCSkewBy* CCSkewBy::reverse() const { return actionWithDuration(duration_, -skewX_, -skewY_); }

// ---------------------------------------------------------------------------
// Jumps

CCJumpBy* CCJumpBy::actionWithDuration(float duration, CGPoint position, float height, uint32_t jumps) {
    return cc_make<CCJumpBy>([&](CCJumpBy* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool CCJumpBy::initWithDuration(float duration, CGPoint position, float height, uint32_t jumps) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    delta_ = position;
    height_ = height;
    jumps_ = jumps;
    return true;
}

CCJumpBy* CCJumpBy::copyWithZone() const {
    return cc_makeOwned<CCJumpBy>(
        [&](CCJumpBy* a) { return a->initWithDuration(duration_, delta_, height_, jumps_); });
}

void CCJumpBy::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    startPosition_ = targetNode() ? targetNode()->position() : CGPointZero;
}

void CCJumpBy::update(float t) {
    if (!targetNode()) return;
    // frac is the position within the current hop: with 2 jumps, t = 0.25 gives 0.5 and t = 0.5
    // gives 0.
    float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    // The straight line toward delta gets a parabola 4h times frac times (1 - frac) added, which
    // is 0 at each landing and h at mid-hop. At t = 1 frac is 0, so the node ends at start plus
    // delta. With 0 jumps frac stays 0 and the move is straight.
    float y = delta_.y * t + (1 - frac) * (frac * (height_ * 4));
    float x = delta_.x * t;
    targetNode()->setPosition(CGPointMake(startPosition_.x + x, startPosition_.y + y));
}

CCJumpBy* CCJumpBy::reverse() const { return actionWithDuration(duration_, neg(delta_), height_, jumps_); }

CCJumpTo* CCJumpTo::actionWithDuration(float duration, CGPoint position, float height, uint32_t jumps) {
    return cc_make<CCJumpTo>([&](CCJumpTo* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool CCJumpTo::initWithDuration(float duration, CGPoint position, float height, uint32_t jumps) {
    if (!CCJumpBy::initWithDuration(duration, position, height, jumps)) return false;
    endPosition_ = position;
    return true;
}

CCJumpTo* CCJumpTo::copyWithZone() const {
    return cc_makeOwned<CCJumpTo>(
        [&](CCJumpTo* a) { return a->initWithDuration(duration_, endPosition_, height_, jumps_); });
}

void CCJumpTo::startWithTarget(NSObject* target) {
    CCJumpBy::startWithTarget(target);
    // From the absolute end, kept apart, so every start aims at the same place.
    delta_ = sub(endPosition_, startPosition_);
}

CCJumpTo* CCJumpTo::reverse() const { return actionWithDuration(duration_, neg(delta_), height_, jumps_); }

// ---------------------------------------------------------------------------
// Bezier curves

namespace {
// A cubic Bezier in one coordinate, with weights (1-t)^3, 3t(1-t)^2, 3t^2(1-t) and t^3. t = 0
// gives a and t = 1 gives d.
float bezierAt(float a, float b, float c, float d, float t) {
    return std::pow(1 - t, 3.0f) * a + 3 * t * (1 - t) * (1 - t) * b + 3 * t * t * (1 - t) * c +
           std::pow(t, 3.0f) * d;
}
}  // namespace

CCBezierBy* CCBezierBy::actionWithDuration(float duration, const ccBezierConfig& config) {
    return cc_make<CCBezierBy>([&](CCBezierBy* a) { return a->initWithDuration(duration, config); });
}

bool CCBezierBy::initWithDuration(float duration, const ccBezierConfig& config) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    config_ = config;
    return true;
}

CCBezierBy* CCBezierBy::copyWithZone() const {
    return cc_makeOwned<CCBezierBy>([&](CCBezierBy* a) { return a->initWithDuration(duration_, config_); });
}

void CCBezierBy::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    startPosition_ = targetNode() ? targetNode()->position() : CGPointZero;
}

void CCBezierBy::update(float t) {
    if (!targetNode()) return;
    // The curve starts at 0, so it is an offset from the start position, and at t = 1 the node
    // sits at start plus endPosition.
    float x = bezierAt(0, config_.controlPoint_1.x, config_.controlPoint_2.x, config_.endPosition.x, t);
    float y = bezierAt(0, config_.controlPoint_1.y, config_.controlPoint_2.y, config_.endPosition.y, t);
    targetNode()->setPosition(CGPointMake(startPosition_.x + x, startPosition_.y + y));
}

CCBezierBy* CCBezierBy::reverse() const {
    ccBezierConfig r;
    // The reversed curve runs from the end back to the start, so its points are re-based on the
    // end and the controls swap order. End (10, 0) with controls (0, 5) and (10, 5) gives end
    // (-10, 0) with controls (0, 5) and (-10, 5).
    r.endPosition = neg(config_.endPosition);
    r.controlPoint_1 = sub(config_.controlPoint_2, config_.endPosition);
    r.controlPoint_2 = sub(config_.controlPoint_1, config_.endPosition);
    return actionWithDuration(duration_, r);
}

CCBezierTo* CCBezierTo::actionWithDuration(float duration, const ccBezierConfig& config) {
    return cc_make<CCBezierTo>([&](CCBezierTo* a) { return a->initWithDuration(duration, config); });
}

bool CCBezierTo::initWithDuration(float duration, const ccBezierConfig& config) {
    if (!CCBezierBy::initWithDuration(duration, config)) return false;
    toConfig_ = config;
    return true;
}

CCBezierTo* CCBezierTo::copyWithZone() const {
    return cc_makeOwned<CCBezierTo>([&](CCBezierTo* a) { return a->initWithDuration(duration_, toConfig_); });
}

void CCBezierTo::startWithTarget(NSObject* target) {
    CCBezierBy::startWithTarget(target);
    // From the absolute points, kept apart, so every start aims at the same place.
    config_.endPosition = sub(toConfig_.endPosition, startPosition_);
    config_.controlPoint_1 = sub(toConfig_.controlPoint_1, startPosition_);
    config_.controlPoint_2 = sub(toConfig_.controlPoint_2, startPosition_);
}

CCBezierTo* CCBezierTo::reverse() const {
    ccBezierConfig r;
    r.endPosition = neg(config_.endPosition);
    r.controlPoint_1 = sub(config_.controlPoint_2, config_.endPosition);
    r.controlPoint_2 = sub(config_.controlPoint_1, config_.endPosition);
    return actionWithDuration(duration_, r);
}

// ---------------------------------------------------------------------------
// Scales

CCScaleTo* CCScaleTo::actionWithDuration(float duration, float scale) {
    return cc_make<CCScaleTo>([&](CCScaleTo* a) { return a->initWithDuration(duration, scale); });
}

CCScaleTo* CCScaleTo::actionWithDuration(float duration, float scaleX, float scaleY) {
    return cc_make<CCScaleTo>([&](CCScaleTo* a) { return a->initWithDuration(duration, scaleX, scaleY); });
}

bool CCScaleTo::initWithDuration(float duration, float scale) { return initWithDuration(duration, scale, scale); }

bool CCScaleTo::initWithDuration(float duration, float scaleX, float scaleY) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    endScaleX_ = scaleX;
    endScaleY_ = scaleY;
    return true;
}

CCScaleTo* CCScaleTo::copyWithZone() const {
    return cc_makeOwned<CCScaleTo>(
        [&](CCScaleTo* a) { return a->initWithDuration(duration_, endScaleX_, endScaleY_); });
}

void CCScaleTo::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // A target that is not a node counts as starting at scale 1.
    startScaleX_ = targetNode() ? targetNode()->scaleX() : 1.0f;
    startScaleY_ = targetNode() ? targetNode()->scaleY() : 1.0f;
    deltaX_ = endScaleX_ - startScaleX_;
    deltaY_ = endScaleY_ - startScaleY_;
}

void CCScaleTo::update(float t) {
    if (!targetNode()) return;
    targetNode()->setScaleX(startScaleX_ + deltaX_ * t);
    targetNode()->setScaleY(startScaleY_ + deltaY_ * t);
}

CCScaleBy* CCScaleBy::actionWithDuration(float duration, float scale) {
    return cc_make<CCScaleBy>([&](CCScaleBy* a) { return a->initWithDuration(duration, scale); });
}

CCScaleBy* CCScaleBy::actionWithDuration(float duration, float scaleX, float scaleY) {
    return cc_make<CCScaleBy>([&](CCScaleBy* a) { return a->initWithDuration(duration, scaleX, scaleY); });
}

CCScaleBy* CCScaleBy::copyWithZone() const {
    return cc_makeOwned<CCScaleBy>(
        [&](CCScaleBy* a) { return a->initWithDuration(duration_, endScaleX_, endScaleY_); });
}

void CCScaleBy::startWithTarget(NSObject* target) {
    CCScaleTo::startWithTarget(target);
    // Here the end values are factors: a start of 2 with factor 1.5 gives delta 1 and ends at 3.
    // Each start measures from the scale it finds.
    deltaX_ = startScaleX_ * endScaleX_ - startScaleX_;
    deltaY_ = startScaleY_ * endScaleY_ - startScaleY_;
}

// The reverse uses the reciprocal factors, so 2 becomes 0.5.
CCScaleBy* CCScaleBy::reverse() const { return actionWithDuration(duration_, 1 / endScaleX_, 1 / endScaleY_); }

// ---------------------------------------------------------------------------
// Blink

CCBlink* CCBlink::actionWithDuration(float duration, uint32_t blinks) {
    return cc_make<CCBlink>([&](CCBlink* a) { return a->initWithDuration(duration, blinks); });
}

bool CCBlink::initWithDuration(float duration, uint32_t blinks) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    times_ = blinks;
    return true;
}

CCBlink* CCBlink::copyWithZone() const {
    return cc_makeOwned<CCBlink>([&](CCBlink* a) { return a->initWithDuration(duration_, times_); });
}

void CCBlink::update(float t) {
    // The step that ends the action leaves the visibility as the previous one set it.
    if (!targetNode() || isDone()) return;
    // Each blink takes one slice of t, with the node hidden for the first half of the slice and
    // shown for the second. With 4 blinks the slice is 0.25: t = 0.1 hides the node and t = 0.2
    // shows it.
    float slice = 1.0f / static_cast<float>(times_);
    float m = std::fmod(t, slice);
    targetNode()->setVisible(m > slice / 2);
}

// A blink reverses to the same blink.
CCBlink* CCBlink::reverse() const { return actionWithDuration(duration_, times_); }

// ---------------------------------------------------------------------------
// Opacity and colour

void CCRGBAAction::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // rgba_ is null when the target does not adopt CCRGBAProtocol, and every colour and opacity
    // update then does nothing.
    rgba_ = dynamic_cast<CCRGBAProtocol*>(target);
}

void CCRGBAAction::stop() {
    // Cleared so that a stopped action no longer reaches the target.
    rgba_ = nullptr;
    CCActionInterval::stop();
}

CCFadeIn* CCFadeIn::actionWithDuration(float duration) {
    return cc_make<CCFadeIn>([&](CCFadeIn* a) { return a->initWithDuration(duration); });
}

CCFadeIn* CCFadeIn::copyWithZone() const {
    return cc_makeOwned<CCFadeIn>([&](CCFadeIn* a) { return a->initWithDuration(duration_); });
}

void CCFadeIn::update(float t) {
    // t = 0.5 gives 127.5, which is cut to 127.
    if (rgba_) rgba_->setOpacity(ccActionByteFromFloat(255 * t));
}

// A fade in reverses to a fade out of the same length.
CCActionInterval* CCFadeIn::reverse() const { return CCFadeOut::actionWithDuration(duration_); }

CCFadeOut* CCFadeOut::actionWithDuration(float duration) {
    return cc_make<CCFadeOut>([&](CCFadeOut* a) { return a->initWithDuration(duration); });
}

CCFadeOut* CCFadeOut::copyWithZone() const {
    return cc_makeOwned<CCFadeOut>([&](CCFadeOut* a) { return a->initWithDuration(duration_); });
}

void CCFadeOut::update(float t) {
    if (rgba_) rgba_->setOpacity(ccActionByteFromFloat(255 * (1 - t)));
}

CCActionInterval* CCFadeOut::reverse() const { return CCFadeIn::actionWithDuration(duration_); }

CCFadeTo* CCFadeTo::actionWithDuration(float duration, GLubyte opacity) {
    return cc_make<CCFadeTo>([&](CCFadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    toOpacity_ = opacity;
    return true;
}

CCFadeTo* CCFadeTo::copyWithZone() const {
    return cc_makeOwned<CCFadeTo>([&](CCFadeTo* a) { return a->initWithDuration(duration_, toOpacity_); });
}

void CCFadeTo::startWithTarget(NSObject* target) {
    CCRGBAAction::startWithTarget(target);
    // The start opacity is read at each start; without an RGBA target it is 0.
    fromOpacity_ = rgba_ ? rgba_->opacity() : 0;
}

void CCFadeTo::update(float t) {
    // The difference may be negative: fading from 200 to 50 gives 125 at t = 0.5.
    if (rgba_) rgba_->setOpacity(ccActionByteFromFloat(fromOpacity_ + (toOpacity_ - fromOpacity_) * t));
}

CCTintTo* CCTintTo::actionWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    return cc_make<CCTintTo>([&](CCTintTo* a) { return a->initWithDuration(duration, red, green, blue); });
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    to_ = ccc3(red, green, blue);
    return true;
}

CCTintTo* CCTintTo::copyWithZone() const {
    return cc_makeOwned<CCTintTo>([&](CCTintTo* a) { return a->initWithDuration(duration_, to_.r, to_.g, to_.b); });
}

void CCTintTo::startWithTarget(NSObject* target) {
    CCRGBAAction::startWithTarget(target);
    // Each channel moves on its own from the colour found at start toward to_.
    from_ = rgba_ ? rgba_->color() : ccColor3B{};
}

void CCTintTo::update(float t) {
    if (!rgba_) return;
    rgba_->setColor(ccc3(ccActionByteFromFloat(from_.r + (to_.r - from_.r) * t),
                         ccActionByteFromFloat(from_.g + (to_.g - from_.g) * t),
                         ccActionByteFromFloat(from_.b + (to_.b - from_.b) * t)));
}

CCTintBy* CCTintBy::actionWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    return cc_make<CCTintBy>(
        [&](CCTintBy* a) { return a->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue); });
}

bool CCTintBy::initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    deltaR_ = deltaRed;
    deltaG_ = deltaGreen;
    deltaB_ = deltaBlue;
    return true;
}

CCTintBy* CCTintBy::copyWithZone() const {
    return cc_makeOwned<CCTintBy>(
        [&](CCTintBy* a) { return a->initWithDuration(duration_, deltaR_, deltaG_, deltaB_); });
}

void CCTintBy::startWithTarget(NSObject* target) {
    CCRGBAAction::startWithTarget(target);
    ccColor3B color = rgba_ ? rgba_->color() : ccColor3B{};
    fromR_ = color.r;
    fromG_ = color.g;
    fromB_ = color.b;
}

void CCTintBy::update(float t) {
    if (!rgba_) return;
    // Each channel is its start plus its signed delta times t, made into a byte by
    // ccActionByteFromFloat: a start of 200 with delta -100 gives 150 at t = 0.5.
    rgba_->setColor(ccc3(ccActionByteFromFloat(fromR_ + deltaR_ * t), ccActionByteFromFloat(fromG_ + deltaG_ * t),
                         ccActionByteFromFloat(fromB_ + deltaB_ * t)));
}

CCTintBy* CCTintBy::reverse() const {
    // The casts bring the negated values back to GLshort, because unary minus on a GLshort yields
    // an int.
    return actionWithDuration(duration_, static_cast<GLshort>(-deltaR_), static_cast<GLshort>(-deltaG_),
                              static_cast<GLshort>(-deltaB_));
}
