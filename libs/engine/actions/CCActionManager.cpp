#include "CCActionManager.h"

#include <cstdlib>
#include <uthash.h>

#include "CCScheduler.h"
#include "Support/ccInlineArray.h"
#include "actions/CCAction.h"
#include "ccMacros.h"
#include "foundation/Log.h"

// One per target with actions. What a frame's walk reads comes first.
struct _hashElement {
    ccInlineArray<2> actions;  // retained, in the order they were added; most targets run one or two
    NSObject* target;          // the key; retained
    uint32_t stepIndex;        // slot being stepped during update
    bool stepActionKept;       // stepAction was removed during its own step and holds an extra retain
    bool paused;
    CCAction* stepAction;      // being stepped; not retained
    UT_hash_handle hh;
};

namespace {
CCActionManager* sharedManager_ = nullptr;

// uthash keys on the bytes of the field: the whole pointer is the key.
_hashElement* findElement(_hashElement* table, const NSObject* target) {
    _hashElement* element = nullptr;
    HASH_FIND_PTR(table, &target, element);
    return element;
}

}  // namespace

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

CCActionManager::CCActionManager() : records_(sizeof(_hashElement)) {
    NSAssert(sharedManager_ == nullptr, "Attempted to allocate a second instance of a singleton.");
}

bool CCActionManager::init() {
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget(this, 0, false);
    targets = nullptr;
    return true;
}

CCActionManager::~CCActionManager() {
    removeAllActions();
    if (sharedManager_ == this) sharedManager_ = nullptr;
}

// --- records

void CCActionManager::deleteHashElement(_hashElement* element) {
    // Unlinked before anything is released, so that code run by a dying action
    // or target finds no half-dismantled record.
    HASH_DEL(targets, element);
    element->actions.free();
    NSObject* target = element->target;
    element->target = nullptr;
    records_.release(element);
    if (target) target->release();
}

void CCActionManager::removeActionAtIndex(uint32_t index, _hashElement* element) {
    NSObject* action = element->actions.at(index);
    if (action == element->stepAction && !element->stepActionKept) {
        action->retain();
        element->stepActionKept = true;
    }
    // Held until the bookkeeping is done, so that code run by its end finds the
    // record consistent (or already gone).
    action->retain();
    element->actions.removeAt(index);
    // Unsigned: below 0 it wraps, and the walk's increment brings it back to 0.
    if (element->stepIndex >= index) element->stepIndex--;
    if (element->actions.count == 0) {
        if (currentTarget == element)
            currentTargetSalvaged = true;
        else
            deleteHashElement(element);
    }
    action->release();
}

// --- adding and removing

void CCActionManager::addAction(CCAction* action, NSObject* target, bool paused) {
    NSAssert(action != nullptr, "Argument action must be non-nil");
    NSAssert(target != nullptr, "Argument target must be non-nil");
    if (!action || !target) return;

    _hashElement* element = findElement(targets, target);
    if (!element) {
        element = static_cast<_hashElement*>(records_.allocate());
        if (!element) std::abort();
        element->paused = paused;
        element->target = target->retain();
        HASH_ADD_PTR(targets, target, element);
    }

    NSAssert(!element->actions.contains(action), "runAction: Action already running");
    if (element->actions.contains(action)) return;
    if (!element->actions.append(action)) {
        CCLOG("engine: CCActionManager: no memory for another action of %s", target->description().c_str());
        // A record made for this action alone goes again.
        if (element->actions.count == 0) {
            if (currentTarget == element)
                currentTargetSalvaged = true;
            else
                deleteHashElement(element);
        }
        return;
    }
    action->startWithTarget(target);
}

void CCActionManager::removeAllActions() {
    // From the first record again after each target: a dying action or target
    // may take other records with it, the next one included.
    for (_hashElement* element = targets; element;) {
        if (element == currentTarget && element->actions.count == 0) {
            // Emptied during its own turn: it goes at the end of that turn.
            element = ccNextRecord(element);
            continue;
        }
        removeAllActionsFromTarget(element->target);
        element = targets;
    }
}

void CCActionManager::removeAllActionsFromTarget(NSObject* target) {
    if (!target) return;
    _hashElement* element = findElement(targets, target);
    if (!element) return;

    if (element->stepAction && !element->stepActionKept && element->actions.contains(element->stepAction)) {
        element->stepAction->retain();
        element->stepActionKept = true;
    }
    if (currentTarget == element) {
        // Kept until the end of its turn in the walk.
        element->actions.removeAll();
        currentTargetSalvaged = true;
    } else {
        // Unlinked before the actions are released (last to first).
        deleteHashElement(element);
    }
}

void CCActionManager::removeAction(CCAction* action) {
    if (!action) return;
    _hashElement* element = findElement(targets, action->originalTarget());
    if (!element) return;
    uint32_t i = element->actions.indexOf(action);
    if (i != NSNotFound) removeActionAtIndex(i, element);
}

void CCActionManager::removeActionByTag(int tag, NSObject* target) {
    NSAssert(tag != kCCTagNone, "Invalid tag");
    NSAssert(target != nullptr, "Target should be ! nil");
    if (tag == kCCTagNone || !target) return;

    _hashElement* element = findElement(targets, target);
    if (!element) return;
    for (uint32_t i = 0; i < element->actions.count; i++) {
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

    _hashElement* element = findElement(targets, target);
    if (!element) return nullptr;
    for (uint32_t i = 0; i < element->actions.count; i++) {
        auto* a = static_cast<CCAction*>(element->actions.at(i));
        if (a->tag() == tag) return a;
    }
    return nullptr;
}

uint32_t CCActionManager::numberOfRunningActionsInTarget(NSObject* target) {
    _hashElement* element = findElement(targets, target);
    return element ? element->actions.count : 0;
}

// --- pausing

void CCActionManager::pauseTarget(NSObject* target) {
    if (_hashElement* element = findElement(targets, target)) element->paused = true;
}

void CCActionManager::resumeTarget(NSObject* target) {
    if (_hashElement* element = findElement(targets, target)) element->paused = false;
}

bool CCActionManager::isTargetPaused(NSObject* target) {
    _hashElement* element = findElement(targets, target);
    return element && element->paused;
}

// --- the frame

void CCActionManager::update(float dt) {
    for (_hashElement* element = targets; element;) {
        currentTarget = element;
        currentTargetSalvaged = false;

        ccPrefetchAhead(element, &_hashElement::actions);

        if (!element->paused) {
            // The count is read again before every action: actions added to this
            // target during the walk are stepped in this frame.
            for (element->stepIndex = 0; element->stepIndex < element->actions.count; element->stepIndex++) {
                auto* action = static_cast<CCAction*>(element->actions.at(element->stepIndex));
                element->stepAction = action;
                element->stepActionKept = false;

                action->step(dt);

                if (element->stepActionKept) {
                    // Removed during its own step: only now may it go.
                    element->stepAction = nullptr;
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    element->stepAction = nullptr;
                    if (element->stepActionKept) {
                        // Its stop removed it.
                        action->release();
                    } else {
                        // Removed from this record: the action may have been started on
                        // another target since, and its originalTarget would point there.
                        uint32_t i = element->actions.indexOf(action);
                        if (i != NSNotFound) removeActionAtIndex(i, element);
                    }
                }
                element->stepAction = nullptr;
            }
        }

        // Taken only now: the current record is still valid, and any record
        // deleted during this turn has already been unlinked.
        _hashElement* next = static_cast<_hashElement*>(element->hh.next);
        if (currentTargetSalvaged && element->actions.count == 0) {
            currentTarget = nullptr;
            deleteHashElement(element);
        }
        element = next;
    }
    currentTarget = nullptr;
}
