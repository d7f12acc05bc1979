/*
 * Keeps one touch's current and previous window positions with its phase and time; moveTo shifts
 * the current position into previous before storing the new one.
 */
#include "ui/UITouch.h"

#include "ui/UIView.h"

UITouch::UITouch(UIView* view, CGPoint windowLocation, double timestamp)
    : view_(view), location_(windowLocation), previous_(windowLocation), timestamp_(timestamp) {}

// Window points to the view's own points (its transforms included).
CGPoint UITouch::locationInView(const UIView* view) const {
    // A null view gets the window point unchanged; otherwise the point is treated as being in root
    // coordinates and mapped into the view.
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

void UITouch::moveTo(CGPoint windowLocation, double timestamp, UITouchPhase phase) {
    previous_ = location_;
    location_ = windowLocation;
    timestamp_ = timestamp;
    phase_ = phase;
}
