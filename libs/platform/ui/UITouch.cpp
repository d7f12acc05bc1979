#include "ui/UITouch.h"

#include "ui/UIView.h"

UITouch::UITouch(UIView* view, CGPoint windowLocation, double timestamp)
    : view_(view), location_(windowLocation), previous_(windowLocation), timestamp_(timestamp) {}

CGPoint UITouch::locationInView(const UIView* view) const {
    // Window points to the view's own points.
    CGPoint origin = view ? view->convertPointToView(CGPointZero, nullptr) : CGPointZero;
    return {location_.x - origin.x, location_.y - origin.y};
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    CGPoint origin = view ? view->convertPointToView(CGPointZero, nullptr) : CGPointZero;
    return {previous_.x - origin.x, previous_.y - origin.y};
}

void UITouch::moveTo(CGPoint windowLocation, double timestamp, UITouchPhase phase) {
    previous_ = location_;
    location_ = windowLocation;
    timestamp_ = timestamp;
    phase_ = phase;
}
