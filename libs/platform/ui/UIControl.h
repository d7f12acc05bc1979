#pragma once
// A view that turns touches into control events and sends them to targets:
// a target object with a member taking the sender (as with the other
// selectors) or a function. Targets are not retained.
#include <functional>
#include <vector>

#include "foundation/Selector.h"
#include "ui/UIView.h"

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum UIControlContentHorizontalAlignment : int {
    UIControlContentHorizontalAlignmentCenter = 0,
    UIControlContentHorizontalAlignmentLeft = 1,
    UIControlContentHorizontalAlignmentRight = 2,
};

class UIControl : public UIView {
public:
    // How far outside its bounds a finger may go and still count as inside.
    static constexpr float kTouchSlop = 70.0f;

    UIControl() = default;
    explicit UIControl(const CGRect& frame) : UIView(frame) {}

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    // UIControlState bits.
    unsigned state() const;
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a);

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // --- targets
    // The same target and action for an event is added once.
    void addTarget(NSObject* target, SEL_CallFuncO action, unsigned events);
    // A function target; answers a token for removeAction.
    int addAction(std::function<void(UIControl* sender)> action, unsigned events);
    // A null target matches every target, a null action every action of the target.
    void removeTarget(NSObject* target, SEL_CallFuncO action, unsigned events);
    void removeAction(int token);
    // Sends the actions registered for any of the events, in the order they were added.
    void sendActionsForControlEvents(unsigned events);
    // The union of the events some target listens to.
    unsigned allControlEvents() const;
    // Distinct object targets.
    std::vector<NSObject*> allTargets() const;

    // --- tracking (the single touch that began in the control)
    virtual bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) { return true; }
    virtual bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) { return true; }
    virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event) {}
    virtual void cancelTrackingWithEvent(UIEvent* event) {}

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    ~UIControl() override = default;
    // Whether a point of the bounds counts as inside for tracking.
    bool pointInsideForTracking(CGPoint p) const;

private:
    struct Target {
        NSObject* object = nullptr;  // not retained
        SEL_CallFuncO action = nullptr;
        std::function<void(UIControl*)> function;
        int token = 0;
        unsigned events = 0;
    };
    void endTracking();

    std::vector<Target> targets_;
    int nextToken_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    UITouch* trackedTouch_ = nullptr;  // not retained; identity only
    UIControlContentHorizontalAlignment hAlign_ = UIControlContentHorizontalAlignmentCenter;
};

// For addTarget with a member of a derived class.
#define control_selector(M) static_cast<SEL_CallFuncO>(&M)
