#pragma once
// What the game's touch fan-out (TouchHandler) sends to the delegates that
// joined it. Locations are in the UIKit points of the GL view (origin top left).
//
// Every callback is optional: a delegate answers one by deriving from its
// interface, and the handler sends it only to delegates that do, as the
// engine's touch dispatcher does with its optional callbacks:
//
//   class MixingScene : public CCScene, public TouchHandlerMovedDelegate, public TouchHandlerEndedDelegate { ... };
//
// The interfaces share TouchHandlerDelegate as a virtual base, so any of them
// makes an object a TouchHandlerDelegate exactly once.
#include "foundation/CGGeometry.h"

class TouchHandlerDelegate {
public:
    virtual ~TouchHandlerDelegate() = default;
};

// A touch began (and was not a double tap).
class TouchHandlerTapDelegate : public virtual TouchHandlerDelegate {
public:
    virtual void _didTapLocation(CGPoint location) = 0;
};

// A touch began soon after the previous one while double taps were allowed.
class TouchHandlerDoubleTapDelegate : public virtual TouchHandlerDelegate {
public:
    virtual void _didDoubleTapLocation(CGPoint location) = 0;
};

class TouchHandlerMovedDelegate : public virtual TouchHandlerDelegate {
public:
    virtual void _touchMoved(CGPoint location) = 0;
};

// A touch ended or was cancelled.
class TouchHandlerEndedDelegate : public virtual TouchHandlerDelegate {
public:
    virtual void _touchEnded(CGPoint location) = 0;
};

// Objects that keep their own clocks in step with the frame loop (seconds).
class TimeSyncing {
public:
    virtual ~TimeSyncing() = default;
    // Time that passed outside the frame loop.
    virtual void syncTimeElapsed(float seconds) {}
    // One frame's time.
    virtual void runLoop(float seconds) {}
};
