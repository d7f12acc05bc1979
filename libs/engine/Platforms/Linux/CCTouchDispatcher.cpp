/*
 * Routes each touch phase to registered delegates. Targeted handlers, kept in ascending priority
 * order, are offered every touch in turn; one that claims a touch in the began phase receives its
 * later phases, and a swallowing claimer ends the offer for that touch and hides it from the
 * standard handlers, which get the remaining set at once. While locked() holds, additions,
 * removals, priority sorts and remove-all are only queued with flags; touches() raises lockDepth_
 * and applyDeferredChanges applies them when the outermost dispatch returns, so the handler arrays
 * never change under the loops walking them. One shared instance is created lazily under a
 * class-wide recursive mutex. handlerHelperData_ maps each phase to a standard sender, a targeted
 * sender and the selector bit that gates the call.
 */
#include "Platforms/Linux/CCTouchDispatcher.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "foundation/Assert.h"

namespace {
// Set by the constructor and cleared by the destructor only when it still points at the dying
// instance.
CCTouchDispatcher* sharedDispatcher_ = nullptr;

// A function-local static, so the mutex exists before first use; it is recursive because
// sharedDispatcher holds it while the constructor locks it again on the same thread.
std::recursive_mutex& classLock() {
    static std::recursive_mutex m;
    return m;
}

// Senders of the phase table. The handler's bits say the delegate answers; the
// casts are asked again so that bits set by hand can never call a missing method.
template <class Protocol, void (Protocol::*Method)(const UITouchSet&, UIEvent*)>
void sendTouches(NSObject* delegate, const UITouchSet& touches, UIEvent* event) {
    if (auto* d = dynamic_cast<Protocol*>(delegate)) (d->*Method)(touches, event);
}

// Always answers false: only the began phase claims a touch, and the dispatch loop marks later
// phases as claimed on its own.
template <class Protocol, void (Protocol::*Method)(UITouch*, UIEvent*)>
bool sendTouch(NSObject* delegate, UITouch* touch, UIEvent* event) {
    if (auto* d = dynamic_cast<Protocol*>(delegate)) (d->*Method)(touch, event);
    return false;
}

// Claims only when the delegate is targeted and its ccTouchBegan answers true.
bool sendTouchBegan(NSObject* delegate, UITouch* touch, UIEvent* event) {
    auto* d = dynamic_cast<CCTargetedTouchDelegate*>(delegate);
    return d && d->ccTouchBegan(touch, event);
}

// The handler's class, not its delegate, decides which list a queued addition joins.
bool isTargeted(const NSObject* handler) { return dynamic_cast<const CCTargetedTouchHandler*>(handler) != nullptr; }
}  // namespace

// Returns -1, 0 or 1, lower priority values first.
int ccCompareHandlerPriority(const CCTouchHandler* a, const CCTouchHandler* b) {
    if (a->priority() < b->priority()) return -1;
    if (a->priority() > b->priority()) return 1;
    return 0;
}

CCTouchDispatcher* CCTouchDispatcher::sharedDispatcher() {
    std::lock_guard<std::recursive_mutex> guard(classLock());
    if (!sharedDispatcher_) {
        auto* d = new CCTouchDispatcher();  // the constructor registers it
        // The constructor has already stored the instance in sharedDispatcher_, which is what gets
        // returned; init runs only on this first creation.
        d->init();
    }
    return sharedDispatcher_;
}

CCTouchDispatcher::CCTouchDispatcher() {
    std::lock_guard<std::recursive_mutex> guard(classLock());
    // When the assertion does not stop execution, a second instance leaves the first one shared.
    NSAssert(sharedDispatcher_ == nullptr, "Attempted to allocate a second instance of a singleton.");
    if (!sharedDispatcher_) sharedDispatcher_ = this;
}

bool CCTouchDispatcher::init() {
    targetedHandlers_ = new CCArray();
    targetedHandlers_->initWithCapacity(8);
    standardHandlers_ = new CCArray();
    standardHandlers_->initWithCapacity(4);
    handlersToAdd_ = new CCArray();
    handlersToAdd_->initWithCapacity(8);
    handlersToRemove_ = new CCArray();
    handlersToRemove_->initWithCapacity(8);
    toRemove_ = toAdd_ = toQuit_ = toRearrange_ = false;
    lockDepth_ = 0;
    dispatchEvents_ = true;

    // Each entry lists the standard sender, the targeted sender and the phase's selector bit; only
    // began uses sendTouchBegan, whose answer claims the touch.
    handlerHelperData_[kCCTouchBegan] = {
        &sendTouches<CCTouchesBeganDelegate, &CCTouchesBeganDelegate::ccTouchesBegan>,
        &sendTouchBegan,
        kCCTouchSelectorBeganBit,
    };
    handlerHelperData_[kCCTouchMoved] = {
        &sendTouches<CCTouchesMovedDelegate, &CCTouchesMovedDelegate::ccTouchesMoved>,
        &sendTouch<CCTouchMovedDelegate, &CCTouchMovedDelegate::ccTouchMoved>,
        kCCTouchSelectorMovedBit,
    };
    handlerHelperData_[kCCTouchEnded] = {
        &sendTouches<CCTouchesEndedDelegate, &CCTouchesEndedDelegate::ccTouchesEnded>,
        &sendTouch<CCTouchEndedDelegate, &CCTouchEndedDelegate::ccTouchEnded>,
        kCCTouchSelectorEndedBit,
    };
    handlerHelperData_[kCCTouchCancelled] = {
        &sendTouches<CCTouchesCancelledDelegate, &CCTouchesCancelledDelegate::ccTouchesCancelled>,
        &sendTouch<CCTouchCancelledDelegate, &CCTouchCancelledDelegate::ccTouchCancelled>,
        kCCTouchSelectorCancelledBit,
    };
    return true;
}

CCTouchDispatcher::~CCTouchDispatcher() {
    CC_SAFE_RELEASE(targetedHandlers_);
    CC_SAFE_RELEASE(standardHandlers_);
    CC_SAFE_RELEASE(handlersToAdd_);
    CC_SAFE_RELEASE(handlersToRemove_);
    std::lock_guard<std::recursive_mutex> guard(classLock());
    if (sharedDispatcher_ == this) sharedDispatcher_ = nullptr;
}

// --- adding

void CCTouchDispatcher::forceAddHandler(CCTouchHandler* handler, CCArray* array) {
    // i counts the handlers with a strictly lower priority, so a newcomer goes ahead of equal
    // ones: adding 5 to [0, 5, 9] inserts it at index 1.
    uint32_t i = 0;
    for (CCTouchHandler* h : array->as<CCTouchHandler>()) {
        if (h->priority() < handler->priority()) ++i;
        NSAssert(h->delegate() != handler->delegate(), "Delegate already added to touch dispatcher.");
        // A delegate already in this array is refused without inserting; only this array is
        // searched, not the other list.
        if (h->delegate() == handler->delegate()) return;
    }
    array->insertObject(handler, i);
}

void CCTouchDispatcher::addHandler(CCTouchHandler* handler, CCArray* array) {
    // A null handler, such as one a factory failed to make, is ignored.
    if (!handler) return;
    if (!locked()) {
        forceAddHandler(handler, array);
        return;
    }
    // Refused here rather than when the dispatch ends, so the failure points at the caller.
    const bool targeted = isTargeted(handler);
    // While locked, the check covers every handler in the target array and queued handlers of the
    // same kind; a passing handler is queued and toAdd_ is set.
    bool duplicate = false;
    for (CCTouchHandler* h : array->as<CCTouchHandler>()) duplicate = duplicate || h->delegate() == handler->delegate();
    for (CCTouchHandler* h : handlersToAdd_->as<CCTouchHandler>())
        duplicate = duplicate || (h->delegate() == handler->delegate() && isTargeted(h) == targeted);
    NSAssert(!duplicate, "Delegate already added to touch dispatcher.");
    if (duplicate) return;
    handlersToAdd_->addObject(handler);
    toAdd_ = true;
}

void CCTouchDispatcher::addStandardDelegate(NSObject* delegate, int32_t priority) {
    addHandler(CCStandardTouchHandler::handlerWithDelegate(delegate, priority), standardHandlers_);
}

void CCTouchDispatcher::addTargetedDelegate(NSObject* delegate, int32_t priority, bool swallowsTouches) {
    addHandler(CCTargetedTouchHandler::handlerWithDelegate(delegate, priority, swallowsTouches), targetedHandlers_);
}

// --- removing

void CCTouchDispatcher::forceRemoveDelegate(NSObject* delegate) {
    // Handlers leave the lists before they are released: releasing one may
    // free the delegate, whose teardown may come back here.
    std::vector<CCTouchHandler*> removed;
    for (CCArray* array : {targetedHandlers_, standardHandlers_}) {
        // The break removes at most one handler per list, so a delegate with a targeted and a
        // standard handler loses both.
        for (uint32_t i = 0; i < array->count(); ++i) {
            auto* h = static_cast<CCTouchHandler*>(array->objectAtIndex(i));
            if (h->delegate() != delegate) continue;
            h->retain();
            removed.push_back(h);
            array->removeObjectAtIndex(i);
            break;
        }
    }
    for (CCTouchHandler* h : removed) h->release();
}

void CCTouchDispatcher::removeDelegate(NSObject* delegate) {
    if (!delegate) return;
    if (locked()) {
        // The delegate, not its handler, is queued; forceRemoveDelegate looks it up when the
        // dispatch ends.
        handlersToRemove_->addObject(delegate);
        toRemove_ = true;
    } else {
        forceRemoveDelegate(delegate);
    }
}

void CCTouchDispatcher::forceRemoveAllDelegates() {
    std::vector<NSObject*> removed;
    // Same order as forceRemoveDelegate: every handler is retained, both arrays emptied, and only
    // then are they released.
    for (CCArray* array : {standardHandlers_, targetedHandlers_}) {
        for (NSObject* h : *array) removed.push_back(h->retain());
        array->removeAllObjects();
    }
    for (NSObject* h : removed) h->release();
}

void CCTouchDispatcher::removeAllDelegates() {
    // A flagged remove-all is applied after queued additions in applyDeferredChanges, so handlers
    // added during the same dispatch are cleared too.
    if (locked())
        toQuit_ = true;
    else
        forceRemoveAllDelegates();
}

// --- finding and priorities

CCTouchHandler* CCTouchDispatcher::findHandler(NSObject* delegate) const {
    for (CCTouchHandler* h : targetedHandlers_->as<CCTouchHandler>())
        if (h->delegate() == delegate) return h;
    for (CCTouchHandler* h : standardHandlers_->as<CCTouchHandler>())
        if (h->delegate() == delegate) return h;
    // Queued handlers are searched only while additions are pending, which lets setPriority change
    // a handler that has not joined its list yet; forceAddHandler later places it by that
    // priority.
    if (toAdd_) {
        for (CCTouchHandler* h : handlersToAdd_->as<CCTouchHandler>())
            if (h->delegate() == delegate) return h;
    }
    return nullptr;
}

void CCTouchDispatcher::rearrangeHandlers(CCArray* array) {
    NSObject** first = array->begin();
    // The sort is stable, so handlers with equal priority keep their current order.
    std::stable_sort(first, array->end(), [](NSObject* a, NSObject* b) {
        return ccCompareHandlerPriority(static_cast<CCTouchHandler*>(a), static_cast<CCTouchHandler*>(b)) < 0;
    });
}

void CCTouchDispatcher::setPriority(int32_t priority, NSObject* delegate) {
    NSAssert(delegate != nullptr, "Got nil touch delegate!");
    if (!delegate) return;
    CCTouchHandler* handler = findHandler(delegate);
    NSAssert(handler != nullptr, "Delegate not found!");
    if (!handler) return;
    // The priority changes at once even while locked; only the reordering of the lists waits.
    handler->setPriority(priority);
    if (locked()) {
        // The lists are being walked: sorting them now would reorder the walk.
        toRearrange_ = true;
        return;
    }
    rearrangeHandlers(targetedHandlers_);
    rearrangeHandlers(standardHandlers_);
}

// --- dispatch

void CCTouchDispatcher::touches(const UITouchSet& touches, UIEvent* event, unsigned idx) {
    NSAssert(idx < kCCTouchMax, "Invalid idx value");
    // An out-of-range phase asserts and, when that does not stop execution, is dropped.
    if (idx >= kCCTouchMax) return;

    // A callback that dispatches again raises the depth further; deferred changes wait for the
    // outermost call.
    ++lockDepth_;
    try {
        const uint32_t targetedCount = targetedHandlers_->count();
        const uint32_t standardCount = standardHandlers_->count();
        // Swallowed touches are taken out of a copy; without both kinds of
        // handler nobody could tell, and the standard ones get the caller's set.
        const bool needsMutableSet = targetedCount > 0 && standardCount > 0;
        UITouchSet mutableTouches;
        if (needsMutableSet) mutableTouches = touches;
        const UITouchSet& left = needsMutableSet ? mutableTouches : touches;

        const ccTouchHandlerHelperData& helper = handlerHelperData_[idx];

        if (targetedCount > 0) {
            // Each touch of the caller's set is offered to the targeted handlers in priority
            // order, independent of which touches were taken out of the copy.
            for (UITouch* touch : touches) {
                for (CCTargetedTouchHandler* handler : targetedHandlers_->as<CCTargetedTouchHandler>()) {
                    bool claimed = false;
                    // In began every handler is asked and a true answer records the claim; in
                    // later phases only the claimer counts, and the selector bit gates just the
                    // call, so a claimer without the callback still swallows the touch.
                    if (idx == kCCTouchBegan) {
                        claimed = helper.touchSel(handler->delegate(), touch, event);
                        if (claimed) handler->addClaimedTouch(touch);
                    } else if (handler->hasClaimed(touch)) {
                        claimed = true;
                        if (handler->enabledSelectors() & helper.type)
                            helper.touchSel(handler->delegate(), touch, event);
                        // Ended and cancelled drop the claim, so the touch is forgotten after its
                        // last phase.
                        if (helper.type & (kCCTouchSelectorEndedBit | kCCTouchSelectorCancelledBit))
                            handler->removeClaimedTouch(touch);
                    }
                    // E.g. targeted A (priority 0, swallowing) claims t1 on began: handlers after
                    // A never see t1, and standard handlers get the set without t1.
                    if (claimed && handler->swallowsTouches()) {
                        if (needsMutableSet) {
                            auto it = std::find(mutableTouches.begin(), mutableTouches.end(), touch);
                            if (it != mutableTouches.end()) mutableTouches.erase(it);
                        }
                        break;
                    }
                }
            }
        }

        // Standard handlers each receive the remaining set once per phase, only when it is
        // non-empty and their selector bit for the phase is set.
        if (standardCount > 0 && !left.empty()) {
            for (CCStandardTouchHandler* handler : standardHandlers_->as<CCStandardTouchHandler>()) {
                if (handler->enabledSelectors() & helper.type) helper.touchesSel(handler->delegate(), left, event);
            }
        }
    } catch (...) {
        // A failing callback must not leave registrations deferred forever.
        --lockDepth_;
        // Flagged changes are not applied on this path; they stay queued until a later dispatch
        // returns to depth zero.
        throw;
    }
    --lockDepth_;
    // Only the outermost dispatch applies queued changes.
    if (lockDepth_ == 0) applyDeferredChanges();
}

void CCTouchDispatcher::applyDeferredChanges() {
    // The lists are sorted first, so queued additions are then inserted by priority into ordered
    // lists.
    if (toRearrange_) {
        toRearrange_ = false;
        rearrangeHandlers(targetedHandlers_);
        rearrangeHandlers(standardHandlers_);
    }
    if (toAdd_) {
        toAdd_ = false;
        // Taken out first, so a refused addition leaves nothing half applied.
        CCArray* adds = CCArray::arrayWithArray(handlersToAdd_);
        handlersToAdd_->removeAllObjects();
        // forceAddHandler still refuses a delegate already present, e.g. one added again after the
        // queue was filled.
        for (CCTouchHandler* h : adds->as<CCTouchHandler>())
            forceAddHandler(h, isTargeted(h) ? targetedHandlers_ : standardHandlers_);
    }
    if (toRemove_) {
        toRemove_ = false;
        // A queued delegate that is in neither list by now is simply not found.
        CCArray* removals = CCArray::arrayWithArray(handlersToRemove_);
        handlersToRemove_->removeAllObjects();
        for (NSObject* delegate : *removals) forceRemoveDelegate(delegate);
    }
    if (toQuit_) {
        toQuit_ = false;
        // Remove-all comes last, so it also clears whatever the earlier steps just added.
        forceRemoveAllDelegates();
    }
}

void CCTouchDispatcher::touchesBegan(const UITouchSet& t, UIEvent* e) {
    // With dispatch switched off every phase is dropped, so a claim whose ended phase is dropped
    // stays recorded.
    if (dispatchEvents_) touches(t, e, kCCTouchBegan);
}

void CCTouchDispatcher::touchesMoved(const UITouchSet& t, UIEvent* e) {
    if (dispatchEvents_) touches(t, e, kCCTouchMoved);
}

void CCTouchDispatcher::touchesEnded(const UITouchSet& t, UIEvent* e) {
    if (dispatchEvents_) touches(t, e, kCCTouchEnded);
}

void CCTouchDispatcher::touchesCancelled(const UITouchSet& t, UIEvent* e) {
    if (dispatchEvents_) touches(t, e, kCCTouchCancelled);
}
