/*
 * Implements bar button items, navigation items and the navigation bar that shows them. Items are
 * not views, so their setters bump the shared render generation instead of marking a view. The bar
 * keeps a retained stack of navigation items and asks its delegate before each push or pop, then
 * tells it afterwards. Drawing and hit testing share buttonFrame, so a button is hit where it is
 * drawn. A press follows one touch from touchesBegan to its end or cancel, keeping the pressed
 * item retained and firing it only if the touch ends over that button.
 */
#include "ui/UINavigationBar.h"

#include <algorithm>

#include "text/UIFont.h"
#include "ui/ControlText.h"
#include "ui/UIGraphics.h"

namespace {
// Sizes in points. Buttons are at most 30 high, padded 10 on each side of their title, at least 50
// wide, and kept 5 from the bar's edges.
constexpr float kBarButtonHeight = 30.0f;
constexpr float kButtonPadding = 10.0f;
constexpr float kButtonMinWidth = 50.0f;
constexpr float kMargin = 5.0f;
}  // namespace

// --- UIBarButtonItem

UIBarButtonItem::UIBarButtonItem(const std::string& title, UIBarButtonItemStyle style, NSObject* target,
                                 SEL_CallFuncO action)
    : title_(title), style_(style), target_(target), action_(action) {}

UIBarButtonItem* UIBarButtonItem::itemWithTitle(const std::string& title, UIBarButtonItemStyle style,
                                                NSObject* target, SEL_CallFuncO action) {
    return ns_autorelease(new UIBarButtonItem(title, style, target, action));
}

// Items are not views: a change re-renders whatever shows them.
void UIBarButtonItem::setTitle(const std::string& title) {
    title_ = title;
    UIView::bumpRenderGeneration();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    style_ = style;
    UIView::bumpRenderGeneration();
}

void UIBarButtonItem::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    UIView::bumpRenderGeneration();
}

bool UIBarButtonItem::sendAction() {
    if (!enabled_) return false;
    // The item is retained across the calls, so a target or handler that drops the last reference
    // to it cannot free it while sendAction still runs.
    retain();
    // When both are set, the target's action runs first and then the handler.
    if (target_ && action_) (target_->*action_)(this);
    if (handler_) handler_(this);
    release();
    return true;
}

// --- UINavigationItem

UINavigationItem* UINavigationItem::itemWithTitle(const std::string& title) {
    return ns_autorelease(new UINavigationItem(title));
}

UINavigationItem::~UINavigationItem() {
    CC_SAFE_RELEASE(right_);
    CC_SAFE_RELEASE(left_);
}

void UINavigationItem::setTitle(const std::string& title) {
    title_ = title;
    UIView::bumpRenderGeneration();
}

// The animated flag is unused; the change shows on the next render.
void UINavigationItem::setRightBarButtonItem(UIBarButtonItem* item, bool) {
    ns_assign(right_, item);
    UIView::bumpRenderGeneration();
}

void UINavigationItem::setLeftBarButtonItem(UIBarButtonItem* item, bool) {
    ns_assign(left_, item);
    UIView::bumpRenderGeneration();
}

// --- UINavigationBar

UINavigationBar::UINavigationBar(const CGRect& frame) : UIView(frame) {
    // The system fonts are retained here and released in the destructor.
    titleFont_ = ns_retain(ui_text::systemFont(20, true));
    buttonFont_ = ns_retain(ui_text::systemFont(12, true));
}

UINavigationBar::~UINavigationBar() {
    // Each item on the stack carries the retain pushNavigationItem gave it. pressed_ can still
    // hold a retain if the bar is destroyed during a press.
    for (UINavigationItem* item : items_) item->release();
    CC_SAFE_RELEASE(tint_);
    CC_SAFE_RELEASE(titleFont_);
    CC_SAFE_RELEASE(buttonFont_);
    CC_SAFE_RELEASE(pressed_);
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
    barStyle_ = style;
    setNeedsDisplay();
}

void UINavigationBar::setTintColor(UIColor* color) {
    ns_assign(tint_, color);
    setNeedsDisplay();
}

void UINavigationBar::pushNavigationItem(UINavigationItem* item, bool) {
    // nullptr and an item already on the stack are ignored, so each item appears once and carries
    // one retain from the bar.
    if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
    if (delegate_ && !delegate_->navigationBarShouldPushItem(this, item)) return;
    // The retain comes only after the delegate agrees, and the did-push call follows the stack
    // update.
    item->retain();
    items_.push_back(item);
    setNeedsDisplay();
    if (delegate_) delegate_->navigationBarDidPushItem(this, item);
}

UINavigationItem* UINavigationBar::popNavigationItemAnimated(bool) {
    if (items_.empty()) return nullptr;
    UINavigationItem* item = items_.back();
    if (delegate_ && !delegate_->navigationBarShouldPopItem(this, item)) return nullptr;
    items_.pop_back();
    // The stack's retain is handed to the autorelease pool, so the item stays alive for the
    // delegate call and for the caller.
    item->autorelease();
    setNeedsDisplay();
    if (delegate_) delegate_->navigationBarDidPopItem(this, item);
    return item;
}

CGRect UINavigationBar::buttonFrame(const UIBarButtonItem* item, bool right) const {
    if (!item) return CGRectZero;
    CGRect b = bounds();
    // Example: a title 20 wide gives max(50, 20 + 20) = 50, and one 60 wide gives 80. In a 44-high
    // bar the button is 30 high at y 7. A right button 80 wide in a 320-wide bar starts at x 235.
    float w = std::max(kButtonMinWidth, ui_text::measure(item->title(), buttonFont_).width + 2 * kButtonPadding);
    float h = std::min(kBarButtonHeight, b.size.height);
    float y = b.origin.y + (b.size.height - h) / 2;
    float x = right ? b.origin.x + b.size.width - kMargin - w : b.origin.x + kMargin;
    return CGRectMake(x, y, w, h);
}

CGRect UINavigationBar::rightButtonFrame() const {
    UINavigationItem* top = topItem();
    return top ? buttonFrame(top->rightBarButtonItem(), true) : CGRectZero;
}

CGRect UINavigationBar::leftButtonFrame() const {
    UINavigationItem* top = topItem();
    return top ? buttonFrame(top->leftBarButtonItem(), false) : CGRectZero;
}

UIBarButtonItem* UINavigationBar::buttonAt(CGPoint p) const {
    UINavigationItem* top = topItem();
    if (!top) return nullptr;
    // A little slack around the buttons, as fingers are wider than the bar's buttons.
    auto near = [p](const CGRect& r) {
        return r.size.width > 0 && p.x >= r.origin.x - kMargin && p.x < r.origin.x + r.size.width + kMargin;
    };
    if (top->rightBarButtonItem() && near(rightButtonFrame())) return top->rightBarButtonItem();
    if (top->leftBarButtonItem() && near(leftButtonFrame())) return top->leftBarButtonItem();
    return nullptr;
}

void UINavigationBar::drawButton(cairo_t* cr, const UIBarButtonItem* item, const CGRect& r) const {
    // A button looks pressed only while the tracked touch is still over it.
    bool down = item == pressed_ && pressedInside_;
    float alpha = item->isEnabled() ? 1.0f : 0.45f;
    if (item->style() != UIBarButtonItemStylePlain) {
        // The half-point inset and one-point-smaller size keep the one-point border inside r.
        ui_text::roundedRect(cr, CGRectMake(r.origin.x + 0.5f, r.origin.y + 0.5f, r.size.width - 1, r.size.height - 1), 5);
        if (item->style() == UIBarButtonItemStyleDone) cairo_set_source_rgba(cr, 0.15, 0.35, 0.8, alpha);
        else cairo_set_source_rgba(cr, 0.3, 0.4, 0.55, alpha);
        // The pressed colour overrides the style's fill colour.
        if (down) cairo_set_source_rgba(cr, 0.12, 0.18, 0.3, alpha);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0.1, 0.15, 0.25, alpha);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    ui_text::draw(cr, item->title(), buttonFont_, CGRectMake(r.origin.x + 4, r.origin.y, r.size.width - 8, r.size.height),
                  UIColor::colorWithWhite(1, alpha), UITextAlignmentCenter, false);
}

void UINavigationBar::drawRect(const CGRect&) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    CGRect b = bounds();
    double r = 0.43, g = 0.52, bl = 0.64;
    if (barStyle_ == UIBarStyleBlack) r = g = bl = 0.1;
    if (tint_) {
        r = tint_->red();
        g = tint_->green();
        bl = tint_->blue();
    }
    // Vertical gradient from the base colour lightened by 0.2 per channel (capped at 1) at the top
    // down to the base colour at the bottom. A tint overrides the bar style.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, b.origin.y, 0, b.origin.y + b.size.height);
    cairo_pattern_add_color_stop_rgb(p, 0, std::min(1.0, r + 0.2), std::min(1.0, g + 0.2), std::min(1.0, bl + 0.2));
    cairo_pattern_add_color_stop_rgb(p, 1, r, g, bl);
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A one-point line along the bottom edge at 60% of the base colour.
    cairo_rectangle(cr, b.origin.x, b.origin.y + b.size.height - 1, b.size.width, 1);
    cairo_set_source_rgb(cr, r * 0.6, g * 0.6, bl * 0.6);
    cairo_fill(cr);

    UINavigationItem* top = topItem();
    if (!top) return;
    CGRect right = rightButtonFrame(), left = leftButtonFrame();
    // The title keeps clear of the buttons on both sides so it stays centred.
    float side = std::max(right.size.width, left.size.width) + 2 * kMargin;
    ui_text::draw(cr, top->title(), titleFont_,
                  CGRectMake(b.origin.x + side, b.origin.y, b.size.width - 2 * side, b.size.height),
                  UIColor::whiteColor(), UITextAlignmentCenter, false);
    if (top->rightBarButtonItem()) drawButton(cr, top->rightBarButtonItem(), right);
    if (top->leftBarButtonItem()) drawButton(cr, top->leftBarButtonItem(), left);
}

void UINavigationBar::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // Only one touch is tracked; others are ignored until it ends or is cancelled. A touch that
    // misses every enabled button starts nothing.
    if (touches.empty() || trackedTouch_) return;
    UIBarButtonItem* item = buttonAt(touches.front()->locationInView(this));
    if (!item || !item->isEnabled()) return;
    // The touch is only compared by pointer, never dereferenced after this call chain ends.
    trackedTouch_ = touches.front();
    ns_assign(pressed_, item);
    pressedInside_ = true;
    setNeedsDisplay();
}

void UINavigationBar::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    // Inside means the touch is over the same button, with buttonAt's slack.
    bool inside = buttonAt(trackedTouch_->locationInView(this)) == pressed_;
    if (inside == pressedInside_) return;
    pressedInside_ = inside;
    setNeedsDisplay();
}

void UINavigationBar::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    // pressed_ is cleared before the action runs, while the press's retain moves to item and is
    // released only after sendAction, keeping the item alive through its own action.
    UIBarButtonItem* item = pressed_;
    pressed_ = nullptr;
    bool fire = buttonAt(trackedTouch_->locationInView(this)) == item;
    trackedTouch_ = nullptr;
    pressedInside_ = false;
    setNeedsDisplay();
    // The action fires only if the touch ends over the pressed item; sendAction checks again that
    // the item is enabled.
    if (fire) item->sendAction();
    item->release();
}

void UINavigationBar::touchesCancelled(const UITouchSet& touches, UIEvent*) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    trackedTouch_ = nullptr;
    pressedInside_ = false;
    // A cancelled touch drops the press without sending any action.
    CC_SAFE_RELEASE_NULL(pressed_);
    setNeedsDisplay();
}
