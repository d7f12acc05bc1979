#include "CCActionManager.h"

#include <cstdlib>

#include "CCScheduler.h"
#include "Support/ccInlineArray.h"
#include "actions/CCAction.h"
#include "ccMacros.h"
#include "foundation/Log.h"

// One per target with actions, all of it read by a frame's walk: two share a
// cache line. The paused state is the action list's flag.
struct CCActionManager::Record {
    ccWordArray actions;  // retained, in the order they were added
    NSObject* target;     // the key; retained
    Record* next;
    Record* prev;
};


namespace {
CCActionManager* sharedManager_ = nullptr;
}  // namespace

// Memory is slower than a step, so the walk fetches the records ahead in
// stages, each stage reading only lines an earlier turn fetched. Near, for
// memory the caches hold (the far cursors are in update): the record
// four ahead; the first action and the target (a node's moved fields are its
// first line) of the one three ahead; what that action runs inside it (a
// sequence's current part) two ahead, and one level deeper (a repeated
// sequence's part) one ahead. Only addresses are read; the walk takes its next
// record afresh.
void CCActionManager::prefetchAhead(const Record* record) {
    const Record* ahead[4] = {};
    for (const Record*& r : ahead) {
        record = record->next;
        r = record;
        if (!record) break;
    }
    auto firstAction = [](const Record* r) {
        return r->actions.count() > 0 ? static_cast<const CCAction*>(r->actions.at(0)) : nullptr;
    };
    if (!ahead[0]) return;
    if (const CCAction* a = firstAction(ahead[0]))
        if (const CCAction* inner = a->innerHint())
            if (const CCAction* deeper = inner->innerHint()) __builtin_prefetch(deeper);
    if (!ahead[1]) return;
    if (const CCAction* a = firstAction(ahead[1]))
        if (const CCAction* inner = a->innerHint()) __builtin_prefetch(inner);
    if (!ahead[2]) return;
    if (const CCAction* a = firstAction(ahead[2])) __builtin_prefetch(a);
    __builtin_prefetch(ahead[2]->target, 1);
    if (ahead[3]) __builtin_prefetch(ahead[3]);
}

CCActionManager* CCActionManager::sharedManager() {
    if (!sharedManager_) {
        auto* manager = new CCActionManager();
        sharedManager_ = manager;
        manager->init();
    }
    return sharedManager_;
}

void CCActionManager::purgeSharedManager() {
    CCActionManager* manager = sharedManager_;
    if (!manager) return;
    CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(manager);
    manager->release();
    sharedManager_ = nullptr;
}

CCActionManager::CCActionManager() : records_(sizeof(Record)) {
    static_assert(sizeof(Record) == 32, "two action records share a cache line");
    NSAssert(sharedManager_ == nullptr, "Attempted to allocate a second instance of a singleton.");
}

bool CCActionManager::init() {
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget(this, 0, false);
    return true;
}

CCActionManager::~CCActionManager() {
    removeAllActions();
    if (sharedManager_ == this) sharedManager_ = nullptr;
}

// --- records

void CCActionManager::deleteRecord(Record* record) {
    // Unlinked before anything is released, so that code run by a dying action
    // or target finds no half-dismantled record.
    recordsByTarget_.erase(record->target);
    for (Record** cursor : {&firstAhead_, &innerAhead_})
        if (*cursor == record) *cursor = record->next;
    (record->prev ? record->prev->next : first_) = record->next;
    (record->next ? record->next->prev : last_) = record->prev;
    record->actions.free();
    NSObject* target = record->target;
    record->target = nullptr;
    records_.release(record);
    if (target) target->release();
}

void CCActionManager::removeActionAtIndex(uint32_t index, Record* record) {
    NSObject* action = record->actions.at(index);
    const bool current = record == currentTarget;
    if (current && action == stepAction_ && !stepActionKept_) {
        action->retain();
        stepActionKept_ = true;
    }
    // Held until the bookkeeping is done, so that code run by its end finds the
    // record consistent (or already gone).
    action->retain();
    record->actions.removeAt(index);
    // Unsigned: below 0 it wraps, and the walk's increment brings it back to 0.
    if (current && stepIndex_ >= index) stepIndex_--;
    if (record->actions.count() == 0) {
        if (current)
            currentTargetSalvaged = true;
        else
            deleteRecord(record);
    }
    action->release();
}

// --- adding and removing

void CCActionManager::addAction(CCAction* action, NSObject* target, bool paused) {
    NSAssert(action != nullptr, "Argument action must be non-nil");
    NSAssert(target != nullptr, "Argument target must be non-nil");
    if (!action || !target) return;

    Record* element = recordOf(target);
    if (!element) {
        element = static_cast<Record*>(records_.allocate());
        if (!element || !recordsByTarget_.insert(target, element)) {
            CCLOG("engine: CCActionManager: no memory for the actions of %s", target->description().c_str());
            records_.release(element);
            return;
        }
        element->actions.setFlag(paused);
        element->target = target->retain();
        element->prev = last_;
        (last_ ? last_->next : first_) = element;
        last_ = element;
    }

    NSAssert(!element->actions.contains(action), "runAction: Action already running");
    if (element->actions.contains(action)) return;
    if (!element->actions.append(action)) {
        CCLOG("engine: CCActionManager: no memory for another action of %s", target->description().c_str());
        // A record made for this action alone goes again.
        if (element->actions.count() == 0) {
            if (currentTarget == element)
                currentTargetSalvaged = true;
            else
                deleteRecord(element);
        }
        return;
    }
    action->startWithTarget(target);
}

void CCActionManager::removeAllActions() {
    // From the first record again after each target: a dying action or target
    // may take other records with it, the next one included.
    for (Record* element = first_; element;) {
        if (element == currentTarget && element->actions.count() == 0) {
            // Emptied during its own turn: it goes at the end of that turn.
            element = element->next;
            continue;
        }
        removeAllActionsFromTarget(element->target);
        element = first_;
    }
}

void CCActionManager::removeAllActionsFromTarget(NSObject* target) {
    if (!target) return;
    Record* element = recordOf(target);
    if (!element) return;

    if (currentTarget == element && stepAction_ && !stepActionKept_ && element->actions.contains(stepAction_)) {
        stepAction_->retain();
        stepActionKept_ = true;
    }
    if (currentTarget == element) {
        // Kept until the end of its turn in the walk.
        element->actions.removeAll();
        currentTargetSalvaged = true;
    } else {
        // Unlinked before the actions are released (last to first).
        deleteRecord(element);
    }
}

void CCActionManager::removeAction(CCAction* action) {
    if (!action) return;
    Record* element = recordOf(action->originalTarget());
    if (!element) return;
    uint32_t i = element->actions.indexOf(action);
    if (i != NSNotFound) removeActionAtIndex(i, element);
}

void CCActionManager::removeActionByTag(int tag, NSObject* target) {
    NSAssert(tag != kCCTagNone, "Invalid tag");
    NSAssert(target != nullptr, "Target should be ! nil");
    if (tag == kCCTagNone || !target) return;

    Record* element = recordOf(target);
    if (!element) return;
    for (uint32_t i = 0; i < element->actions.count(); i++) {
        auto* a = static_cast<CCAction*>(element->actions.at(i));
        if (a->tag() == tag && a->originalTarget() == target) {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

CCAction* CCActionManager::getActionByTag(int tag, NSObject* target) {
    NSAssert(tag != kCCTagNone, "Invalid tag");
    if (tag == kCCTagNone) return nullptr;

    Record* element = recordOf(target);
    if (!element) return nullptr;
    for (uint32_t i = 0; i < element->actions.count(); i++) {
        auto* a = static_cast<CCAction*>(element->actions.at(i));
        if (a->tag() == tag) return a;
    }
    return nullptr;
}

uint32_t CCActionManager::numberOfRunningActionsInTarget(NSObject* target) {
    Record* element = recordOf(target);
    return element ? element->actions.count() : 0;
}

// --- pausing

void CCActionManager::pauseTarget(NSObject* target) {
    if (Record* element = recordOf(target)) element->actions.setFlag(true);
}

void CCActionManager::resumeTarget(NSObject* target) {
    if (Record* element = recordOf(target)) element->actions.setFlag(false);
}

bool CCActionManager::isTargetPaused(NSObject* target) {
    Record* element = recordOf(target);
    return element && element->actions.flag();
}

// --- the frame

void CCActionManager::update(float dt) {
    // Far fetching, for many targets, whose memory comes from main memory, slower
    // than a few steps: two cursors run ahead of the walk, one fetching a record's
    // first action and its target kFarAhead records ahead, the other what that
    // action runs inside it half as far (read from the line fetched then). They
    // move one record a step; deleting a record moves a cursor on it to the next,
    // so they only ever point at live records.
    firstAhead_ = first_;
    innerAhead_ = first_;
    for (int i = 0; i < kFarAhead && firstAhead_; i++) {
        firstAhead_ = firstAhead_->next;
        if (i < kFarAhead / 2) innerAhead_ = innerAhead_->next;
    }
    for (Record* element = first_; element;) {
        currentTarget = element;
        currentTargetSalvaged = false;

        prefetchAhead(element);
        if (Record* r = firstAhead_) {
            if (r->actions.count() > 0) __builtin_prefetch(r->actions.at(0), 1);
            __builtin_prefetch(r->target, 1);
            firstAhead_ = r->next;
        }
        if (Record* r = innerAhead_) {
            if (r->actions.count() > 0)
                if (const CCAction* inner = static_cast<const CCAction*>(r->actions.at(0))->innerHint())
                    __builtin_prefetch(inner);
            innerAhead_ = r->next;
        }

        if (!element->actions.flag()) {
            // The count is read again before every action: actions added to this
            // target during the walk are stepped in this frame.
            for (stepIndex_ = 0; stepIndex_ < element->actions.count(); stepIndex_++) {
                auto* action = static_cast<CCAction*>(element->actions.at(stepIndex_));
                stepAction_ = action;
                stepActionKept_ = false;

                action->step(dt);

                if (stepActionKept_) {
                    // Removed during its own step: only now may it go.
                    stepAction_ = nullptr;
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    stepAction_ = nullptr;
                    if (stepActionKept_) {
                        // Its stop removed it.
                        action->release();
                    } else {
                        // Removed from this record: the action may have been started on
                        // another target since, and its originalTarget would point there.
                        uint32_t i = element->actions.indexOf(action);
                        if (i != NSNotFound) removeActionAtIndex(i, element);
                    }
                }
                stepAction_ = nullptr;
            }
        }

        // Taken only now: the current record is still valid, and any record
        // deleted during this turn has already been unlinked.
        Record* next = element->next;
        if (currentTargetSalvaged && element->actions.count() == 0) {
            currentTarget = nullptr;
            deleteRecord(element);
        }
        element = next;
    }
    currentTarget = nullptr;
}
