/*
 * A fixed-size on/off control drawn with Cairo. setFrame forces kWidth×kHeight, a touch that ends
 * inside toggles the state and sends a value-changed event, and drawRect paints a pill and knob
 * from the state, the highlight and the enabled flag.
 */
#include "ui/UISwitch.h"

#include <cmath>

#include "ui/ControlText.h"
#include "ui/UIGraphics.h"

UISwitch::UISwitch(const CGRect& frame) : UIControl(frame) {
    // Calling the override here applies the fixed size to the given origin.
    setFrame(frame);
    setOpaque(false);
}

UISwitch::~UISwitch() { CC_SAFE_RELEASE(onTint_); }

void UISwitch::setFrame(const CGRect& frame) {
    UIControl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, kWidth, kHeight));
}

void UISwitch::setOn(bool on, bool animated) {
    // An unchanged state neither redraws nor marks anything.
    if (on_ == on) return;
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::setOnTintColor(UIColor* color) {
    ns_assign(onTint_, color);
    setNeedsDisplay();
}

void UISwitch::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
    // A finger lifted outside the tracking area leaves the state alone.
    if (!pointInsideForTracking(touch->locationInView(this))) return;
    // Held while the action handlers run.
    retain();
    setOn(!on_, true);
    sendActionsForControlEvents(UIControlEventValueChanged);
    release();
}

void UISwitch::drawRect(const CGRect&) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    CGRect b = bounds();
    // The half-pixel inset puts the 1-pixel stroke on pixel centres.
    CGRect pill = CGRectMake(b.origin.x + 0.5f, b.origin.y + 0.5f, kWidth - 1, kHeight - 1);
    float r = pill.size.height / 2;
    ui_text::roundedRect(cr, pill, r);
    if (on_) {
        if (onTint_) onTint_->setInContext(cr);
        else cairo_set_source_rgb(cr, 0.0, 0.5, 0.92);
    } else {
        cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    }
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // The knob rests on the side that is showing; darker while pressed.
    float kx = on_ ? pill.origin.x + pill.size.width - r : pill.origin.x + r;
    cairo_arc(cr, kx, pill.origin.y + r, r - 1.5, 0, 2 * M_PI);
    double k = isHighlighted() ? 0.85 : 1.0;
    cairo_set_source_rgb(cr, k, k, k);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_stroke(cr);
    // A disabled switch gets a half-white wash over the whole pill.
    if (!isEnabled()) {
        ui_text::roundedRect(cr, pill, r);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
        cairo_fill(cr);
    }
}
