#pragma once
// The process-wide receiver of the GL view's touches. Each touch goes first
// to the targeted handlers in priority order (lower first; among equal
// priorities the one added last first): a targeted delegate claims a touch by
// answering true to ccTouchBegan, then sees that touch's later phases, and a
// handler that swallows keeps the touches it claimed from everyone after it.
// The touches left over go as one set to the standard handlers.
//
// Registration changes asked for while a dispatch is under way (from inside a
// delegate callback) wait until the dispatch ends and are then applied in the
// order: re-sort after priority changes, additions, removals, removal of all.
// So a delegate added during a dispatch sees nothing of it, and one removed
// during it sees the rest of it. Main thread only.
#include <cstdint>

#include "Platforms/Linux/CCTouchHandler.h"
#include "Platforms/Linux/EAGLView.h"
#include "Support/CCArray.h"

// Phase indices of touches(touches, event, idx).
enum : unsigned {
    kCCTouchBegan = 0,
    kCCTouchMoved = 1,
    kCCTouchEnded = 2,
    kCCTouchCancelled = 3,
    kCCTouchMax = 4,
};

// One row per phase: how to send the phase to a standard delegate (a set of
// touches) and to a targeted delegate (one touch), and the phase's bit in
// enabledSelectors. The targeted sender answers whether the delegate claimed
// the touch (only began can claim).
struct ccTouchHandlerHelperData {
    void (*touchesSel)(NSObject* delegate, const UITouchSet& touches, UIEvent* event);
    bool (*touchSel)(NSObject* delegate, UITouch* touch, UIEvent* event);
    int32_t type;
};

// -1 when a's priority is lower than b's, 1 when higher, 0 when equal.
int ccCompareHandlerPriority(const CCTouchHandler* a, const CCTouchHandler* b);

class CCTouchDispatcher : public NSObject, public EAGLTouchDelegate {
public:
    // Created on first use; lives for the whole run.
    static CCTouchDispatcher* sharedDispatcher();

    // A second instance while the shared one exists is a precondition failure.
    CCTouchDispatcher();
    bool init();

    // --- registration (delegates are retained by their handlers)
    // Standard delegate: answers the CCTouches...Delegate interfaces it derives from.
    void addStandardDelegate(NSObject* delegate, int32_t priority);
    // Targeted delegate: must be a CCTargetedTouchDelegate.
    void addTargetedDelegate(NSObject* delegate, int32_t priority, bool swallowsTouches);
    // Removes the delegate from both lists. Nil, or a delegate not registered, does nothing.
    void removeDelegate(NSObject* delegate);
    void removeAllDelegates();
    // Searched in the targeted list, then the standard list, then among the
    // handlers waiting to be added; nullptr when none.
    CCTouchHandler* findHandler(NSObject* delegate) const;
    // Sets the priority of the delegate's handler (the targeted one when it is
    // in both lists) and re-sorts both lists; during a dispatch the re-sort
    // waits until the dispatch ends. Equal priorities keep their order.
    void setPriority(int32_t priority, NSObject* delegate);

    // --- the immediate forms of the changes above
    // Inserts before all handlers of equal priority; a delegate already in the list is refused.
    void forceAddHandler(CCTouchHandler* handler, CCArray* array);
    void forceRemoveDelegate(NSObject* delegate);
    void forceRemoveAllDelegates();
    void rearrangeHandlers(CCArray* array);

    // --- dispatch
    // Touches that arrive while this is false are dropped.
    bool dispatchEvents() const { return dispatchEvents_; }
    void setDispatchEvents(bool on) { dispatchEvents_ = on; }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    // One dispatch of phase idx (kCCTouchBegan ... kCCTouchCancelled).
    void touches(const UITouchSet& touches, UIEvent* event, unsigned idx);

    // --- state
    // Ascending priority.
    CCArray* targetedHandlers() const { return targetedHandlers_; }
    CCArray* standardHandlers() const { return standardHandlers_; }
    // True while a dispatch is under way.
    bool locked() const { return lockDepth_ > 0; }

protected:
    ~CCTouchDispatcher() override;

private:
    // At once, or queued while a dispatch is under way.
    void addHandler(CCTouchHandler* handler, CCArray* array);
    void applyDeferredChanges();

    CCArray* targetedHandlers_ = nullptr;  // owned
    CCArray* standardHandlers_ = nullptr;  // owned
    int lockDepth_ = 0;  // dispatches in progress (a callback may dispatch again)
    bool toAdd_ = false;
    bool toRemove_ = false;
    bool toQuit_ = false;
    bool toRearrange_ = false;
    CCArray* handlersToAdd_ = nullptr;     // owned: handlers made while locked
    CCArray* handlersToRemove_ = nullptr;  // owned: delegates whose removal was asked while locked
    bool dispatchEvents_ = false;
    ccTouchHandlerHelperData handlerHelperData_[kCCTouchMax] = {};
};
