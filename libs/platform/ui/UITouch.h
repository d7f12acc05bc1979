#pragma once
// One finger (or the mouse) on the screen, and the event that carries a set of them.
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"

class UIView;

enum UITouchPhase { UITouchPhaseBegan, UITouchPhaseMoved, UITouchPhaseStationary, UITouchPhaseEnded, UITouchPhaseCancelled };

class UITouch : public NSObject {
public:
    // Positions are in the window's points (origin top left).
    UITouch(UIView* view, CGPoint windowLocation, double timestamp);

    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    UIView* view() const { return view_; }
    UITouchPhase phase() const { return phase_; }
    unsigned tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }

    // Used by the application loop as the finger moves.
    void moveTo(CGPoint windowLocation, double timestamp, UITouchPhase phase);
    void setTapCount(unsigned n) { tapCount_ = n; }

private:
    UIView* view_;  // not owned: the view the touch began in
    CGPoint location_, previous_;
    double timestamp_;
    UITouchPhase phase_ = UITouchPhaseBegan;
    unsigned tapCount_ = 1;
};

// The touches of one event, in the order they arrived. The holder keeps them alive.
using UITouchSet = std::vector<UITouch*>;

class UIEvent : public NSObject {
public:
    UIEvent(UITouchSet touches, double timestamp) : touches_(std::move(touches)), timestamp_(timestamp) {}
    const UITouchSet& allTouches() const { return touches_; }
    double timestamp() const { return timestamp_; }

private:
    UITouchSet touches_;
    double timestamp_;
};
