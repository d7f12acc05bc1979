#pragma once
// The game's one touch receiver. It is registered once with the engine's touch
// dispatcher as a targeted delegate at priority 0 that claims every touch and
// does not swallow it (menus at -128 still come first), and turns touches into
// game callbacks (tap, double tap, move, end; see TouchHandlerDelegate.h) for
// a list of delegates that scenes and touchable sprites join and leave.
//
// Joins and leaves are queued and applied at the next single tap or move, in
// the order they were asked for: a delegate that left and joined again since
// then is in, one that joined and then left is out. The live list never changes while it is being walked: a
// processCachedDelegates or removeAllDelegates asked for from inside a
// callback waits until the walk is over, and removeAllDelegates also ends the
// walk (the delegates after the caller hear nothing more of that touch).
//
// Double taps: load() schedules the handler's per-frame update with the
// shared scheduler, which sends runLoop with the frame time. A touch that
// begins less than 0.5 s of that time after the previous begin is a double
// tap while the gate is open; the gate starts closed, a double tap closes it,
// and it opens again once more than 0.5 s have passed since the last double
// tap (or since load). So the first touch after load is always a tap.
//
// Only one touch counts at a time: a touch that begins while another is
// active is claimed but not reported as a tap; its moves and end are
// reported like any others, and its end ends the active touch. A cancelled
// touch counts as ended. Main thread only.
#include <cstdint>
#include <vector>

#include "CCNode.h"
#include "Platforms/Linux/CCTouchDelegateProtocol.h"
#include "touch/TouchHandlerDelegate.h"

class TouchHandler : public CCNode,
                     public CCTargetedTouchDelegate,
                     public CCTouchMovedDelegate,
                     public CCTouchEndedDelegate,
                     public CCTouchCancelledDelegate,
                     public TimeSyncing {
public:
    // Created with init() on first use; lives for the whole run.
    static TouchHandler* sharedInstance();
    // Unregisters and releases the shared handler (tests); the next sharedInstance() makes a fresh one.
    static void purgeSharedInstance();

    TouchHandler() = default;
    bool init() override;

    // Empty lists, timers at 0, no touch active, double taps shut; registers
    // with the touch dispatcher (priority 0, not swallowing) and schedules the
    // frame update. Sent once at start; sending it again only starts over.
    void load();

    // --- the dispatcher's callbacks
    // Always true: every touch is claimed.
    bool ccTouchBegan(UITouch* touch, UIEvent* event) override;
    void ccTouchMoved(UITouch* touch, UIEvent* event) override;
    void ccTouchEnded(UITouch* touch, UIEvent* event) override;
    // The same as ended.
    void ccTouchCancelled(UITouch* touch, UIEvent* event) override;

    // --- delegates (held strongly while queued or in the list)
    // Queues the delegate to join; priority and swallowsTouches are not used.
    // Joining twice means hearing every callback twice.
    void registerTouch(NSObject* delegate, int priority, bool swallowsTouches);
    // Queues the delegate to leave (every occurrence).
    void resignTouch(NSObject* delegate);
    // Applies the queued joins and leaves in the order they were asked for.
    void processCachedDelegates();
    // Drops the live list and both queues.
    void removeAllDelegates();
    // Drops every delegate after the dispatch in progress (or the next one).
    void queueCleanUp() { willCleanup_ = true; }

    uint32_t delegateCount() const { return delegates_ ? delegates_->count() : 0; }
    uint32_t toAddDelegateCount() const { return delegatesToAdd_ ? delegatesToAdd_->count() : 0; }
    uint32_t toDeleteDelegateCount() const { return delegatesToDelete_ ? delegatesToDelete_->count() : 0; }
    // The live list, in order of joining (nullptr before load).
    CCArray* delegates() const { return delegates_; }
    bool willCleanup() const { return willCleanup_; }

    // --- time
    // Adds the time to the double-tap clock; opens the gate once it passes 0.5 s.
    void runLoop(float seconds) override;
    // Time that passed without frames counts the same.
    void syncTimeElapsed(float seconds) override;
    // The scheduler's frame call: runLoop.
    void update(float dt) override;
    bool canDoubleTap() const { return canDoubleTap_; }
    bool isTouchActive() const { return isTouchActive_; }
    float doubleTapTimer() const { return doubleTapTimer_; }
    float lastDoubleTapTimer() const { return lastDoubleTapTimer_; }

    // The previous location (UIKit view points) of the last touch that began or moved.
    CGPoint lastTouchLocation() const { return lastTouchLocation_; }

    // A UIKit point of the GL view in the node's space (through the director's
    // convertToGL); (0, 0) for a null node.
    static CGPoint convertTouchToNodeSpace(CGPoint uiPoint, CCNode* node);
    using CCNode::convertTouchToNodeSpace;

protected:
    ~TouchHandler() override;

private:
    enum class Callback { Tap, DoubleTap, Moved, Ended };
    enum class Deferred { Process, RemoveAll };

    // Sends the callback to every live delegate that answers it.
    void dispatch(Callback callback, CGPoint location);
    void applyDeferred();
    void cleanupIfAsked();
    void touchEnded(UITouch* touch);

    CCArray* delegates_ = nullptr;          // owned
    CCArray* delegatesToAdd_ = nullptr;     // owned
    CCArray* delegatesToDelete_ = nullptr;  // owned
    std::vector<bool> queueOrder_;          // per queued change: a join (true) or a leave
    bool isTouchActive_ = false;
    bool canDoubleTap_ = false;
    CGPoint lastTouchLocation_{};
    float doubleTapTimer_ = 0.0f;
    float lastDoubleTapTimer_ = 0.0f;
    bool willCleanup_ = false;

    int walkDepth_ = 0;                // walks of the live list in progress
    bool walkInterrupted_ = false;     // removeAllDelegates during the walk
    std::vector<Deferred> deferred_;   // asked for during a walk, in order
};
