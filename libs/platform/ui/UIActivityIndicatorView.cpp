/*
 * Draws the spinner with cairo and keeps it stepping while it animates. startAnimating records the
 * clock time and installs a frame hook; each tick works out the current step from the time passed
 * and asks for a redraw only when the step has changed and the spinner shows in a window. drawRect
 * draws from the same step and records it, so one step is drawn once. hidesWhenStopped ties the
 * hidden state to whether it animates.
 */
#include "ui/UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "ui/UIGraphics.h"

namespace {
constexpr int kBars = 12;
constexpr double kTurn = 1.0;  // seconds per revolution

float sideForStyle(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyleWhiteLarge ? 37.0f : 20.0f;
}
}  // namespace

// Keeps the given frame; setup hides the view at once, since hidesWhenStopped_ starts true.
UIActivityIndicatorView::UIActivityIndicatorView() { setup(UIActivityIndicatorViewStyleWhite); }

UIActivityIndicatorView::UIActivityIndicatorView(const CGRect& frame) : UIView(frame) {
    setup(UIActivityIndicatorViewStyleWhite);
}

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) {
    float side = sideForStyle(style);
    setFrame(CGRectMake(0, 0, side, side));
    setup(style);
}

UIActivityIndicatorView* UIActivityIndicatorView::activityIndicatorWithStyle(UIActivityIndicatorViewStyle style) {
    return ns_autorelease(new UIActivityIndicatorView(style));
}

void UIActivityIndicatorView::setup(UIActivityIndicatorViewStyle style) {
    style_ = style;
    setOpaque(false);
    setUserInteractionEnabled(false);
    setHidden(hidesWhenStopped_);
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
    // The hook holds this as a raw pointer, so it must go before the view does.
    if (hook_) removeFrameHook(hook_);
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    if (style == style_) return;
    style_ = style;
    setNeedsDisplay();
}

void UIActivityIndicatorView::startAnimating() {
    // A second start is ignored, so there is never more than one hook.
    if (animating_) return;
    animating_ = true;
    start_ = ns::Clock::current().now();
    // -1 matches no step, so the first tick always redraws.
    lastStep_ = -1;
    // The hook does not retain: the destructor removes it.
    hook_ = addFrameHook([this](double now) { tick(now); });
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    removeFrameHook(hook_);
    // 0 means no hook, so the destructor does not remove it again.
    hook_ = 0;
    if (hidesWhenStopped_) setHidden(true);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool on) {
    hidesWhenStopped_ = on;
    // Only a stopped spinner changes visibility; a running one stays shown.
    if (!animating_) setHidden(on);
}

int UIActivityIndicatorView::currentStep() const {
    if (!animating_) return 0;
    double turns = (ns::Clock::current().now() - start_) / kTurn;
    // Twelve steps a second: 0.5 s gives step 6, and 1.25 s gives 15 % 12 = 3. A clock reading
    // before start_ gives step 0; a stopped spinner is always at step 0.
    return int(std::floor(std::max(0.0, turns) * kBars)) % kBars;
}

void UIActivityIndicatorView::tick(double) {
    int step = currentStep();
    if (step == lastStep_) return;
    // Only a spinner that shows needs the overlay drawn again.
    for (const UIView* v = this; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.0f) return;
    if (!window()) return;
    lastStep_ = step;
    setNeedsDisplay();
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const {
    float side = sideForStyle(style_);
    return CGSizeMake(side, side);
}

void UIActivityIndicatorView::drawRect(const CGRect&) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    CGRect b = bounds();
    float radius = std::min(b.size.width, b.size.height) * 0.5f;
    if (!(radius > 0)) return;
    float shade = style_ == UIActivityIndicatorViewStyleGray ? 0.5f : 1.0f;
    int head = currentStep();
    // Recording the step drawn keeps tick from asking again for the same step.
    lastStep_ = head;

    cairo_save(cr);
    cairo_translate(cr, b.origin.x + b.size.width * 0.5, b.origin.y + b.size.height * 0.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, radius * 0.16);
    for (int i = 0; i < kBars; ++i) {
        int behind = (head - i + kBars) % kBars;  // bars behind the head fade
        // The head has alpha 1 and the bar before it about 0.93; the bar after it is 11 steps
        // behind, at 0.25.
        double alpha = 1.0 - 0.75 * behind / (kBars - 1);
        // Bar 0 points straight up, and the bars go clockwise 30 degrees apart on a y-down
        // surface.
        double angle = -M_PI / 2 + i * 2 * M_PI / kBars;
        double c = std::cos(angle), s = std::sin(angle);
        // For a 20-point view the radius is 10: bars run from 5 to 9.2 points out, 1.6 points
        // wide.
        double inner = radius * 0.5, outer = radius * 0.92;
        cairo_set_source_rgba(cr, shade, shade, shade, alpha);
        cairo_move_to(cr, c * inner, s * inner);
        cairo_line_to(cr, c * outer, s * outer);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}
