/*
 * Keeps the enabled, selected and highlighted flags, folds them into state bits, and keeps an
 * ordered list of targets: object/member pairs, or functions with tokens, each with an event mask.
 * The touch handlers follow one touch from began to ended or cancelled. Began highlights the
 * control and sends TouchDown; moves update insideness, with slop, and send drag events; ended
 * sends TouchUpInside or TouchUpOutside. The subclass hooks may refuse or stop tracking. The
 * control retains itself around sends, since actions may release it.
 */
#include "ui/UIControl.h"

#include <algorithm>

void UIControl::setEnabled(bool on) {
    // An unchanged value returns early, with no redraw.
    if (enabled_ == on) return;
    enabled_ = on;
    // Tracking ends with no end or cancel hook and no events; only the highlight is cleared.
    if (!on && tracking_) {
        // A control switched off under the finger stops tracking quietly.
        endTracking();
    }
    setNeedsDisplay();
}

void UIControl::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    setNeedsDisplay();
}

// Example: highlighted and disabled give 1|2 = 3.
unsigned UIControl::state() const {
    unsigned s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) {
    hAlign_ = a;
    setNeedsLayout();
    setNeedsDisplay();
}

void UIControl::addTarget(NSObject* target, SEL_CallFuncO action, unsigned events) {
    // A null action or an empty mask adds nothing.
    if (!action || !events) return;
    for (Target& t : targets_) {
        // An existing pair widens its mask: TouchDown, then TouchUpInside, gives one entry with
        // 1|64 = 65, so it is sent once per call.
        if (!t.function && t.object == target && t.action == action) {
            t.events |= events;
            return;
        }
    }
    Target t;
    t.object = target;
    t.action = action;
    t.events = events;
    targets_.push_back(std::move(t));
}

int UIControl::addAction(std::function<void(UIControl*)> action, unsigned events) {
    // Answers 0 when rejected. Tokens start at 1, so 0 never names an action, and the same
    // function added twice gets two entries.
    if (!action || !events) return 0;
    Target t;
    t.function = std::move(action);
    t.token = nextToken_++;
    t.events = events;
    targets_.push_back(std::move(t));
    return targets_.back().token;
}

void UIControl::removeTarget(NSObject* target, SEL_CallFuncO action, unsigned events) {
    for (Target& t : targets_) {
        // Function targets are only removed by token.
        if (t.function) continue;
        if (target && t.object != target) continue;
        if (action && t.action != action) continue;
        // Clears the given bits from each matching entry; entries left with no events are dropped
        // below.
        t.events &= ~events;
    }
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

void UIControl::removeAction(int token) {
    // Only a function entry with that token is removed.
    std::erase_if(targets_, [token](const Target& t) { return t.function && t.token == token; });
}

void UIControl::sendActionsForControlEvents(unsigned events) {
    // Actions may remove targets or the control itself.
    std::vector<Target> due;
    // Due targets are copied first, so an action that changes targets_ does not upset the loop. A
    // target removed by an earlier action in the same send is still called.
    for (const Target& t : targets_)
        if (t.events & events) due.push_back(t);
    if (due.empty()) return;
    // Keeps the control alive until the loop ends, even if an action releases it.
    retain();
    for (const Target& t : due) {
        if (t.function) {
            t.function(this);
        } else if (t.object) {
            (t.object->*t.action)(this);
        }
    }
    release();
}

unsigned UIControl::allControlEvents() const {
    unsigned all = 0;
    for (const Target& t : targets_) all |= t.events;
    return all;
}

std::vector<NSObject*> UIControl::allTargets() const {
    std::vector<NSObject*> out;
    for (const Target& t : targets_)
        if (t.object && std::find(out.begin(), out.end(), t.object) == out.end()) out.push_back(t.object);
    return out;
}

bool UIControl::pointInsideForTracking(CGPoint p) const {
    CGRect b = bounds();
    // With kTouchSlop 70, bounds 0,0,100,44 count x from -70 to 170 as inside.
    return p.x >= b.origin.x - kTouchSlop && p.x <= b.origin.x + b.size.width + kTouchSlop &&
           p.y >= b.origin.y - kTouchSlop && p.y <= b.origin.y + b.size.height + kTouchSlop;
}

void UIControl::endTracking() {
    tracking_ = false;
    touchInside_ = false;
    // Clearing trackedTouch_ makes later moves or ends of that touch ignored.
    trackedTouch_ = nullptr;
    setHighlighted(false);
}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // Only the first touch of the set is used, one at a time; a disabled or already tracking
    // control ignores it.
    if (touches.empty() || !enabled_ || tracking_) return;
    UITouch* touch = touches.front();
    // If the hook refuses, there is no highlight and no events.
    if (!beginTrackingWithTouch(touch, event)) return;
    tracking_ = true;
    touchInside_ = true;
    trackedTouch_ = touch;
    setHighlighted(true);
    retain();
    sendActionsForControlEvents(UIControlEventTouchDown);
    // tracking_ is checked again because a TouchDown action may disable the control, which ends
    // tracking.
    if (touch->tapCount() > 1 && tracking_) sendActionsForControlEvents(UIControlEventTouchDownRepeat);
    release();
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (!tracking_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    UITouch* touch = trackedTouch_;
    bool wasInside = touchInside_;
    // Insideness uses the slop area, not the bounds.
    touchInside_ = pointInsideForTracking(touch->locationInView(this));
    setHighlighted(touchInside_);
    retain();
    // A hook returning false ends tracking with no drag or touch-up events.
    if (!continueTrackingWithTouch(touch, event)) {
        endTrackingWithTouch(touch, event);
        endTracking();
    } else if (touchInside_) {
        // Enter and exit are sent only on a change; the inside and outside events follow while
        // still tracking, since the first action may end it.
        if (!wasInside) sendActionsForControlEvents(UIControlEventTouchDragEnter);
        if (tracking_) sendActionsForControlEvents(UIControlEventTouchDragInside);
    } else {
        if (wasInside) sendActionsForControlEvents(UIControlEventTouchDragExit);
        if (tracking_) sendActionsForControlEvents(UIControlEventTouchDragOutside);
    }
    release();
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (!tracking_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    UITouch* touch = trackedTouch_;
    // Insideness is measured before tracking ends. Tracking ends before the send, so actions see a
    // control that is neither tracking nor highlighted.
    bool inside = pointInsideForTracking(touch->locationInView(this));
    retain();
    endTrackingWithTouch(touch, event);
    endTracking();
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
    release();
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (!tracking_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    retain();
    // The cancel hook runs before the state is cleared and TouchCancel is sent.
    cancelTrackingWithEvent(event);
    endTracking();
    sendActionsForControlEvents(UIControlEventTouchCancel);
    release();
}
