#pragma once
// An on/off switch drawn as a pill with a knob. A tap (touch up inside)
// flips it and sends UIControlEventValueChanged; setOn from code sends nothing.
#include "ui/UIControl.h"

class UISwitch : public UIControl {
public:
    // The switch keeps this size whatever frame it is given (only the origin is used).
    static constexpr float kWidth = 79.0f;
    static constexpr float kHeight = 27.0f;

    UISwitch() : UISwitch(CGRectZero) {}
    explicit UISwitch(const CGRect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    // The fill of the on side (nullptr: the default blue). Retained.
    UIColor* onTintColor() const { return onTint_; }
    void setOnTintColor(UIColor* color);

    void setFrame(const CGRect& frame) override;
    void drawRect(const CGRect& rect) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

protected:
    ~UISwitch() override;

private:
    bool on_ = false;
    UIColor* onTint_ = nullptr;
};
