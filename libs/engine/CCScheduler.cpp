/*
 * Runs per-frame callbacks of two kinds: update registrations, kept in three lists by priority
 * (negative, zero, positive) and found by target through a pointer map, and timers, grouped per
 * target in a linked chain of records that is also found through a map. tick() updates the
 * negative, zero and positive lists in that order, then walks each target's timers, then unlinks
 * the update entries that were marked during the tick. The flags updateHashLocked, currentTarget,
 * currentTimer_ and the two salvaged flags let callbacks unschedule during a tick: removal is then
 * deferred, or the firing timer is retained until its own call returns. All records come from
 * fixed-size pools, and a failed allocation or map insertion ends the process.
 */
#include "CCScheduler.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utlist.h>

#include "Support/ccInlineArray.h"
#include "foundation/Format.h"

// One per-frame update registration, in one of the three priority lists.
struct _listEntry {
    _listEntry* prev;
    _listEntry* next;
    NSObject* target;  // retained by the hash record
    int priority;
    // tick() skips a paused entry but keeps its place in the list.
    bool paused;
    // Set instead of unlinking while a tick walks the lists; counted in markedUpdates_ and
    // unlinked when the tick ends.
    bool markedForDeletion;
};

struct _hashUpdateEntry {
    // Lets removal unlink the entry from whichever of the three lists holds it, without knowing
    // its priority.
    _listEntry** list;  // the list the entry is in
    _listEntry* entry;
    NSObject* target;  // retained
};

// A target's timers: one cache line, all of it read by a tick's walk.
struct _hashSelectorEntry {
    ccInlineArray<2> timers;  // retained CCTimers; most targets have one or two
    NSObject* target;         // retained
    _hashSelectorEntry* next;
    _hashSelectorEntry* prev;
    // Shared by all of the target's timers; scheduleSelector refuses a timer whose pause value
    // differs from this.
    bool paused;
};
static_assert(sizeof(_hashSelectorEntry) <= 64, "a timer record fits one cache line");

namespace {
// Created on first use by sharedScheduler(); cleared by purgeSharedScheduler() and by the
// destructor.
CCScheduler* sharedScheduler_ = nullptr;

template <class Entry>
Entry* findEntry(const ccPointerMap& table, const NSObject* target) {
    return static_cast<Entry*>(table.find(target));
}

// A linear scan; scheduleSelector never adds a second timer for a selector, so the first match is
// the only one.
uint32_t indexOfSelector(const ccInlineArray<2>& timers, SEL_SCHEDULE selector) {
    for (uint32_t i = 0; i < timers.count; i++) {
        if (static_cast<CCTimer*>(timers.at(i))->selector() == selector) return i;
    }
    return NSNotFound;
}

_listEntry* newListEntry(ccRecordPool& pool, NSObject* target, int priority, bool paused) {
    auto* entry = static_cast<_listEntry*>(pool.allocate());
    // Only target, priority and paused are set here; the list macros of the callers set prev and
    // next.
    if (!entry) std::exit(-1);
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    return entry;
}

// The record that finds a target's entry and keeps the target alive.
void addUpdateRecord(ccRecordPool& pool, ccPointerMap& table, _listEntry** list, _listEntry* entry) {
    auto* hashElement = static_cast<_hashUpdateEntry*>(pool.allocate());
    // A refused insertion ends the process, just as a failed pool allocation does.
    if (!hashElement || !table.insert(entry->target, hashElement)) std::exit(-1);
    hashElement->target = entry->target->retain();
    hashElement->list = list;
    hashElement->entry = entry;
}
}  // namespace

// ---------------------------------------------------------------------------
// CCTimer

CCTimer* CCTimer::timerWithTarget(NSObject* target, SEL_SCHEDULE selector) {
    // With an interval of 0, the timer fires on every tick after the one that arms it.
    return timerWithTarget(target, selector, 0.0f);
}

CCTimer* CCTimer::timerWithTarget(NSObject* target, SEL_SCHEDULE selector, float interval) {
    auto* t = new CCTimer();
    if (!t->initWithTarget(target, selector, interval, kCCTimerRepeatForever, 0.0f)) {
        t->release();
        return nullptr;
    }
    return ns_autorelease(t);
}

bool CCTimer::init() {
    NSAssert(false, "CCTimer: Init not supported.");
    return false;
}

bool CCTimer::initWithTarget(NSObject* target, SEL_SCHEDULE selector) {
    return initWithTarget(target, selector, 0.0f, kCCTimerRepeatForever, 0.0f);
}

bool CCTimer::initWithTarget(NSObject* target, SEL_SCHEDULE selector, float interval, uint32_t repeat, float delay) {
    target_ = target;
    selector_ = selector;
    // -1 marks a timer that is not yet armed; update() spends its first call only clearing it.
    elapsed_ = -1.0f;
    interval_ = interval;
    repeat_ = repeat;
    delay_ = delay;
    useDelay_ = delay > 0.0f;
    runForever_ = repeat == kCCTimerRepeatForever;
    return true;
}

void CCTimer::update(float dt) {
    if (elapsed_ == -1.0f) {
        // The frame that follows scheduling only arms the timer.
        elapsed_ = 0.0f;
        nTimesExecuted_ = 0;
        return;
    }
    // The fast path keeps no count, so a timer that repeats forever never removes itself.
    if (runForever_ && !useDelay_) {
        elapsed_ += dt;
        if (elapsed_ >= interval_) {
            // The callback gets the accumulated time, and resetting to 0 drops any overshoot: with
            // interval 0.5 and frames of 0.2 it fires with 0.6, then starts again from 0.
            if (target_ && selector_) (target_->*selector_)(elapsed_);
            elapsed_ = 0.0f;
        }
        return;
    }
    elapsed_ += dt;
    if (useDelay_) {
        if (elapsed_ >= delay_) {
            if (target_ && selector_) (target_->*selector_)(elapsed_);
            // What exceeds the delay counts towards the first interval.
            elapsed_ -= delay_;
            nTimesExecuted_ += 1;
            useDelay_ = false;
        }
    } else if (elapsed_ >= interval_) {
        if (target_ && selector_) (target_->*selector_)(elapsed_);
        elapsed_ = 0.0f;
        nTimesExecuted_ += 1;
    }
    // Calls number repeat + 1, the delayed call included: with repeat 2 and no delay, the counts
    // after firing are 1, 2 and 3, and the third call removes the timer.
    if (nTimesExecuted_ > repeat_) CCScheduler::sharedScheduler()->removeFinishedTimer(this);
}

std::string CCTimer::description() const {
    void* code = nullptr;
    // Copies the first pointer-sized bytes of the member pointer so they can be printed as an
    // address.
    std::memcpy(&code, &selector_, sizeof code);
    return ns::format("<%s = %s | target:%s selector:(%s)>", className().c_str(), ns::hexAddress(this).c_str(),
                      target_ ? target_->className().c_str() : "(null)", ns::hexAddress(code).c_str());
}

// ---------------------------------------------------------------------------
// CCScheduler

CCScheduler* CCScheduler::sharedScheduler() {
    if (!sharedScheduler_) {
        auto* s = new CCScheduler();
        // The result of init() is not checked, because it only sets the time scale and returns
        // true.
        s->init();
        sharedScheduler_ = s;
    }
    return sharedScheduler_;
}

void CCScheduler::purgeSharedScheduler() {
    CCScheduler* s = sharedScheduler_;
    // If this was the last reference, the destructor unschedules everything and releases the
    // retained targets.
    if (s) s->release();
    sharedScheduler_ = nullptr;
}

CCScheduler::CCScheduler()
    : listEntries_(sizeof(_listEntry)),
      updateRecords_(sizeof(_hashUpdateEntry)),
      selectorRecords_(sizeof(_hashSelectorEntry)) {
    NSAssert(sharedScheduler_ == nullptr, "Attempted to allocate a second instance of a singleton.");
}

bool CCScheduler::init() {
    timeScale_ = 1.0f;
    return true;
}

CCScheduler::~CCScheduler() {
    unscheduleAllSelectors();
    if (sharedScheduler_ == this) sharedScheduler_ = nullptr;
}

// --- timers

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, NSObject* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, paused, kCCTimerRepeatForever, 0.0f);
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, NSObject* target, float interval, bool paused,
                                   uint32_t repeat, float delay) {
    NSAssert(selector, "Argument selector must be non-nil");
    NSAssert(target, "Argument target must be non-nil");
    if (!selector || !target) return;

    auto* element = findEntry<_hashSelectorEntry>(timersByTarget_, target);
    if (!element) {
        element = static_cast<_hashSelectorEntry*>(selectorRecords_.allocate());
        // New targets join the tail of the chain, so a tick visits targets in the order they first
        // scheduled a timer.
        if (!element || !timersByTarget_.insert(target, element)) std::exit(-1);
        element->target = target->retain();
        element->paused = paused;
        element->prev = lastTimers_;
        (lastTimers_ ? lastTimers_->next : firstTimers_) = element;
        lastTimers_ = element;
    } else {
        NSAssert(element->paused == paused,
                 "CCScheduler. Trying to schedule a selector with a pause value different than the target");
        // With assertions off, a different pause value makes the call do nothing.
        if (element->paused != paused) return;
    }

    uint32_t i = indexOfSelector(element->timers, selector);
    // The timer already exists, so only its interval changes; repeat, delay and the elapsed time
    // stay as they were.
    if (i != NSNotFound) {
        static_cast<CCTimer*>(element->timers.at(i))->setInterval(interval);
        return;
    }

    auto* timer = new CCTimer();
    timer->initWithTarget(target, selector, interval, repeat, delay);
    if (!element->timers.append(timer)) std::exit(-1);
    // The timer is created with one reference and the array retains it, so this release leaves the
    // array as its only owner.
    timer->release();
}

void CCScheduler::removeTimerAtIndex(_hashSelectorEntry* element, uint32_t index) {
    auto* timer = static_cast<CCTimer*>(element->timers.at(index));
    const bool current = element == currentTarget;
    // A timer removed while it fires must outlive its own call.
    if (current && timer == currentTimer_ && !currentTimerSalvaged_) {
        timer->retain();
        currentTimerSalvaged_ = true;
    }
    element->timers.removeAt(index);

    // The tick's loop continues with the timer that moved into the freed slot.
    if (current && timerIndex_ >= static_cast<int>(index)) timerIndex_--;

    if (element->timers.count == 0) {
        // The record that tick() is walking is freed by tick after its loop ends; any other record
        // is freed at once.
        if (currentTarget == element) {
            currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE selector, NSObject* target) {
    // Two null arguments are ignored without an assertion; only one null asserts.
    if (!target && !selector) return;
    NSAssert(target, "Target MUST not be nil");
    NSAssert(selector, "Selector MUST not be NULL");
    if (!target || !selector) return;

    _hashSelectorEntry* element = findEntry<_hashSelectorEntry>(timersByTarget_, target);
    if (!element) return;
    uint32_t i = indexOfSelector(element->timers, selector);
    if (i == NSNotFound) return;
    removeTimerAtIndex(element, i);
}

// Called by CCTimer::update once its repeats run out; it finds the timer by identity rather than
// by selector.
void CCScheduler::removeFinishedTimer(CCTimer* timer) {
    _hashSelectorEntry* element = findEntry<_hashSelectorEntry>(timersByTarget_, timer->target());
    if (!element) return;
    uint32_t i = element->timers.indexOf(timer);
    if (i == NSNotFound) return;
    removeTimerAtIndex(element, i);
}

// The target is released last: its destructor may call back into the scheduler.
void CCScheduler::removeHashElement(_hashSelectorEntry* element) {
    // Every caller has emptied the timers before calling this, so only the array's storage is
    // freed.
    element->timers.free();
    NSObject* target = element->target;
    timersByTarget_.erase(target);
    (element->prev ? element->prev->next : firstTimers_) = element->next;
    (element->next ? element->next->prev : lastTimers_) = element->prev;
    selectorRecords_.release(element);
    target->release();
}

// --- updates

void CCScheduler::priorityIn(_listEntry** list, NSObject* target, int priority, bool paused) {
    // For example, with priorities -3, -1, -1, inserting -2 stops at the first -1 and gives -3,
    // -2, -1, -1, while inserting -1 passes every entry and is appended.
    _listEntry* entry = newListEntry(listEntries_, target, priority, paused);

    // Before the first entry of a greater priority, so equal priorities keep their order.
    _listEntry* at = *list;
    while (at && at->priority <= priority) at = at->next;
    if (at) {
        DL_PREPEND_ELEM(*list, at, entry);
    } else {
        DL_APPEND(*list, entry);
    }
    addUpdateRecord(updateRecords_, updatesByTarget_, list, entry);
}

void CCScheduler::appendIn(_listEntry** list, NSObject* target, bool paused) {
    // The zero-priority list is never sorted: a new entry always goes to its end.
    _listEntry* entry = newListEntry(listEntries_, target, 0, paused);
    DL_APPEND(*list, entry);
    addUpdateRecord(updateRecords_, updatesByTarget_, list, entry);
}

void CCScheduler::scheduleUpdateForTarget(NSObject* target, int priority, bool paused) {
    if (!target) return;
    // A target that is already registered keeps its priority and pause state, and the arguments
    // given here are ignored.
    if (_hashUpdateEntry* hashElement = findEntry<_hashUpdateEntry>(updatesByTarget_, target)) {
        // Unscheduled and rescheduled within one tick: the removal is cancelled, the place kept.
        if (hashElement->entry->markedForDeletion) {
            hashElement->entry->markedForDeletion = false;
            --markedUpdates_;
        }
        return;
    }
    if (priority == 0) {
        appendIn(&updates0, target, paused);
    } else if (priority < 0) {
        priorityIn(&updatesNeg, target, priority, paused);
    } else {
        priorityIn(&updatesPos, target, priority, paused);
    }
}

void CCScheduler::removeUpdateFromHash(_listEntry* entry) {
    _hashUpdateEntry* element = findEntry<_hashUpdateEntry>(updatesByTarget_, entry->target);
    if (!element) return;
    // Uses the list pointer stored in the record, so it works for any of the three lists.
    DL_DELETE(*element->list, element->entry);
    if (element->entry->markedForDeletion) --markedUpdates_;
    listEntries_.release(element->entry);
    NSObject* target = element->target;
    updatesByTarget_.erase(target);
    updateRecords_.release(element);
    target->release();
}

void CCScheduler::unscheduleUpdateForTarget(NSObject* target) {
    if (!target) return;
    _hashUpdateEntry* element = findEntry<_hashUpdateEntry>(updatesByTarget_, target);
    if (!element) return;
    // During a tick, marking keeps the list intact under the walk, and the walk skips marked
    // entries.
    if (updateHashLocked) {
        if (!element->entry->markedForDeletion) {
            element->entry->markedForDeletion = true;
            ++markedUpdates_;
        }
    } else {
        removeUpdateFromHash(element->entry);
    }
}

// --- everything of a target

void CCScheduler::unscheduleAllSelectorsForTarget(NSObject* target) {
    if (!target) return;
    if (_hashSelectorEntry* element = findEntry<_hashSelectorEntry>(timersByTarget_, target)) {
        // Retained before removeAll() drops the timer, so the running callback's object outlives
        // its own call.
        if (element == currentTarget && currentTimer_ && !currentTimerSalvaged_ &&
            element->timers.contains(currentTimer_)) {
            currentTimer_->retain();
            currentTimerSalvaged_ = true;
        }
        element->timers.removeAll();
        if (currentTarget == element) {
            currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
    // The target may be gone by now; it is only compared as a key below.
    unscheduleUpdateForTarget(target);
}

void CCScheduler::unscheduleAllSelectors() {
    // From the first record again after each target: a released target may
    // unschedule others, the next one included.
    for (_hashSelectorEntry* element = firstTimers_; element;) {
        // Its update entry is still reached by the pass over the update lists below.
        if (element == currentTarget && element->timers.count == 0) {
            // Emptied during its own loop: it goes at the end of that loop.
            element = ccNextRecord(element);
            continue;
        }
        unscheduleAllSelectorsForTarget(element->target);
        element = firstTimers_;
    }
    for (_listEntry** list : {&updates0, &updatesNeg, &updatesPos}) {
        if (updateHashLocked) {
            // During a tick entries are only marked: the list itself does not change.
            for (_listEntry* entry = *list; entry; entry = entry->next) unscheduleUpdateForTarget(entry->target);
        } else {
            while (*list) unscheduleUpdateForTarget((*list)->target);
        }
    }
}

// --- pausing

void CCScheduler::pauseTarget(NSObject* target) {
    NSAssert(target, "target must be non nil");
    if (!target) return;
    // Either kind of record may be missing, and pausing one without the other is allowed. A target
    // with no records is not remembered as paused.
    if (_hashSelectorEntry* element = findEntry<_hashSelectorEntry>(timersByTarget_, target)) element->paused = true;
    if (_hashUpdateEntry* element = findEntry<_hashUpdateEntry>(updatesByTarget_, target)) {
        NSAssert(element->entry, "pauseTarget: unknown error");
        if (element->entry) element->entry->paused = true;
    }
}

void CCScheduler::resumeTarget(NSObject* target) {
    NSAssert(target, "target must be non nil");
    if (!target) return;
    if (_hashSelectorEntry* element = findEntry<_hashSelectorEntry>(timersByTarget_, target)) element->paused = false;
    if (_hashUpdateEntry* element = findEntry<_hashUpdateEntry>(updatesByTarget_, target)) {
        NSAssert(element->entry, "resumeTarget: unknown error");
        if (element->entry) element->entry->paused = false;
    }
}

// Only the timer record is consulted: a target that has only an update registration reports false.
bool CCScheduler::isTargetPaused(NSObject* target) {
    NSAssert(target, "target must be non nil");
    if (!target) return false;
    _hashSelectorEntry* element = findEntry<_hashSelectorEntry>(timersByTarget_, target);
    return element ? element->paused : false;
}

bool CCScheduler::isScheduled(SEL_SCHEDULE selector, NSObject* target) const {
    _hashSelectorEntry* element = findEntry<_hashSelectorEntry>(timersByTarget_, target);
    return element && indexOfSelector(element->timers, selector) != NSNotFound;
}

bool CCScheduler::hasUpdateForTarget(NSObject* target) const {
    _hashUpdateEntry* element = findEntry<_hashUpdateEntry>(updatesByTarget_, target);
    // An entry marked during the tick still sits in its list but no longer counts as scheduled.
    return element && !element->entry->markedForDeletion;
}

// --- the frame

void CCScheduler::tick(float dt) {
    // Held for the whole tick, so unscheduleUpdateForTarget only marks entries.
    updateHashLocked = true;
    // Scales both updates and timers: with a time scale of 2, a frame of 0.016 counts as 0.032.
    if (timeScale_ != 1.0f) dt *= timeScale_;

    // Each list's head is read when its walk starts: a callback may insert before it.
    for (_listEntry** list : {&updatesNeg, &updates0, &updatesPos}) {
        for (_listEntry* entry = *list; entry;) {
            // Read before the update runs; entries are not unlinked during the tick, so this
            // pointer stays valid.
            _listEntry* next = entry->next;
            // The next target is fetched while this one updates.
            if (next) __builtin_prefetch(next->target);
            if (!entry->paused && !entry->markedForDeletion) entry->target->update(dt);
            entry = next;
        }
    }

    for (_hashSelectorEntry* element = firstTimers_; element;) {
        currentTarget = element;
        currentTargetSalvaged = false;
        ccPrefetchAhead(element, &_hashSelectorEntry::timers);
        if (!element->paused) {
            // The count is re-read every step: callbacks add and remove timers.
            for (timerIndex_ = 0; timerIndex_ < static_cast<int>(element->timers.count); timerIndex_++) {
                currentTimer_ = static_cast<CCTimer*>(element->timers.at(timerIndex_));
                currentTimerSalvaged_ = false;
                // The qualified call skips virtual dispatch.
                currentTimer_->CCTimer::update(dt);
                // Drops the retain taken when the timer was removed during its own call.
                if (currentTimerSalvaged_) currentTimer_->release();
                currentTimer_ = nullptr;
            }
        }
        // Read only now: the loop above may have removed entries that followed this one.
        _hashSelectorEntry* next = element->next;
        // Completes a removal that removeTimerAtIndex or unscheduleAllSelectorsForTarget deferred
        // because this record was being walked.
        if (currentTargetSalvaged && element->timers.count == 0) removeHashElement(element);
        element = next;
    }

    if (markedUpdates_ > 0) {
        for (_listEntry** list : {&updatesNeg, &updates0, &updatesPos}) {
            for (_listEntry* entry = *list; entry;) {
                _listEntry* next = entry->next;
                if (entry->markedForDeletion) removeUpdateFromHash(entry);
                entry = next;
            }
        }
    }

    updateHashLocked = false;
    // Once this is cleared, removals made outside a tick take effect at once.
    currentTarget = nullptr;
}
