#pragma once
// The engine's clock. The director calls tick() once per frame; the scheduler
// then calls update(dt) on every target registered for per-frame updates, in
// priority order, and afterwards steps the selector timers of every target.
//
// Callbacks may schedule and unschedule anything (themselves included) while
// a tick runs: update entries removed during a tick are only marked until its
// end, a timer removed while it fires lives until its call returns, and a
// target whose last timer goes during its own loop is dropped after that loop.
//
// Registered targets are retained by the scheduler; timers do not retain their
// target. Main thread only.
#include <cstdint>
#include <string>

#include "Support/ccPointerMap.h"
#include "Support/ccRecordPool.h"
#include "ccMacros.h"
#include "foundation/NSObject.h"
#include "foundation/Selector.h"

struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

// Calls a target's selector with the time accumulated since its last call.
// Timers come from pools of their own: a tick walks them all.
class CCTimer : public NSObject, public ccPooledFamily<CCTimer> {
public:
    // Autoreleased. Interval 0 (every frame) unless given; repeats for ever without delay.
    static CCTimer* timerWithTarget(NSObject* target, SEL_SCHEDULE selector);
    static CCTimer* timerWithTarget(NSObject* target, SEL_SCHEDULE selector, float interval);

    CCTimer() = default;
    // Refused: a timer needs a target and a selector.
    bool init();
    bool initWithTarget(NSObject* target, SEL_SCHEDULE selector);
    // `repeat` is the number of firings after the first one (kCCTimerRepeatForever: no end);
    // `delay` postpones the first firing.
    bool initWithTarget(NSObject* target, SEL_SCHEDULE selector, float interval, uint32_t repeat, float delay);

    // One frame of time. The first call after creation only arms the timer.
    void update(float dt) override;

    float interval() const { return interval_; }
    void setInterval(float interval) { interval_ = interval; }

    NSObject* target() const { return target_; }
    SEL_SCHEDULE selector() const { return selector_; }
    uint32_t repeat() const { return repeat_; }
    float delay() const { return delay_; }
    // -1 until armed.
    float elapsed() const { return elapsed_; }
    uint32_t timesExecuted() const { return nTimesExecuted_; }

    // "<CCTimer = ADDRESS | target:Class selector:(CODE)>"; a member pointer has no name,
    // so the selector is shown as its code address (a virtual one as its table offset + 1).
    std::string description() const override;

private:
    NSObject* target_ = nullptr;  // not retained
    float elapsed_ = -1.0f;
    bool runForever_ = false;
    bool useDelay_ = false;
    uint32_t nTimesExecuted_ = 0;
    uint32_t repeat_ = 0;
    float delay_ = 0.0f;
    float interval_ = 0.0f;
    SEL_SCHEDULE selector_ = nullptr;
};

class CCScheduler : public NSObject {
public:
    // Created on first use.
    static CCScheduler* sharedScheduler();
    // Unschedules everything, releases the shared instance and forgets it.
    static void purgeSharedScheduler();

    // A second instance while the shared one exists is a precondition failure.
    CCScheduler();
    bool init();

    // Factor applied to every dt given to tick() (1 = real time).
    float timeScale() const { return timeScale_; }
    void setTimeScale(float timeScale) { timeScale_ = timeScale; }

    // One frame: updates by priority, then timers in the order their targets first scheduled one.
    void tick(float dt);

    // Repeats for ever without delay. An interval of 0 fires every frame.
    void scheduleSelector(SEL_SCHEDULE selector, NSObject* target, float interval, bool paused);
    // Scheduling a selector the target already has only changes that timer's interval.
    // A target's timers share one paused state: scheduling with the other value is refused.
    void scheduleSelector(SEL_SCHEDULE selector, NSObject* target, float interval, bool paused, uint32_t repeat,
                          float delay);
    void unscheduleSelector(SEL_SCHEDULE selector, NSObject* target);

    // Lower priorities run first; equal priorities in the order they were scheduled.
    // A target already registered keeps its priority and paused state.
    void scheduleUpdateForTarget(NSObject* target, int priority, bool paused);
    void unscheduleUpdateForTarget(NSObject* target);

    // The target's timers and its update.
    void unscheduleAllSelectorsForTarget(NSObject* target);
    void unscheduleAllSelectors();

    void pauseTarget(NSObject* target);
    void resumeTarget(NSObject* target);
    // The paused state of the target's timers; false for a target with no timers.
    bool isTargetPaused(NSObject* target);

    // Inspection (tests and tools): whether the target has a timer for the selector / an update entry.
    bool isScheduled(SEL_SCHEDULE selector, NSObject* target) const;
    bool hasUpdateForTarget(NSObject* target) const;

protected:
    ~CCScheduler() override;

private:
    friend class CCTimer;

    void priorityIn(_listEntry** list, NSObject* target, int priority, bool paused);
    void appendIn(_listEntry** list, NSObject* target, bool paused);
    void removeUpdateFromHash(_listEntry* entry);
    void removeHashElement(_hashSelectorEntry* element);
    // Removes this very timer (a finished timer must not take a successor scheduled under its selector).
    void removeFinishedTimer(CCTimer* timer);
    void removeTimerAtIndex(_hashSelectorEntry* element, uint32_t index);

    float timeScale_ = 1.0f;
    _listEntry* updatesNeg = nullptr;
    _listEntry* updates0 = nullptr;
    _listEntry* updatesPos = nullptr;
    // Update records by target.
    ccPointerMap updatesByTarget_;
    // Timer records by target, and linked in the order their targets first got a timer.
    ccPointerMap timersByTarget_;
    _hashSelectorEntry* firstTimers_ = nullptr;
    _hashSelectorEntry* lastTimers_ = nullptr;
    // The tick's place in the timer walk: only one record fires at a time.
    _hashSelectorEntry* currentTarget = nullptr;
    bool currentTargetSalvaged = false;
    int timerIndex_ = 0;               // slot being fired in currentTarget
    CCTimer* currentTimer_ = nullptr;  // being fired; not retained
    bool currentTimerSalvaged_ = false;  // removed while it fires: holds an extra retain
    bool updateHashLocked = false;
    // Update entries marked for removal during the tick (its last pass runs only when some are).
    uint32_t markedUpdates_ = 0;
    // One arena per kind of record, so that a tick's walks stay in few cache lines.
    ccRecordPool listEntries_;
    ccRecordPool updateRecords_;
    ccRecordPool selectorRecords_;
};
