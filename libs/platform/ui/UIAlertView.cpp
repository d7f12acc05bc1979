/*
 * Shows a modal alert over the key window and answers its buttons. show() retains the alert, adds
 * it to a process-wide list of shown alerts and hides the older ones.
 * dismissWithClickedButtonIndex() reverses this and drops the retain. computeLayout() turns the
 * title, message, accessory height and button titles into rectangles, first relative to the box
 * and then moved to centre it in the bounds. drawRect(), buttonIndexAtPoint() and the window-point
 * getters all read those rectangles, and each recomputes them first. Touches follow a single
 * tracked touch from press to release and end in clickButtonAtIndex(), which is also the path
 * tests use.
 */
#include "ui/UIAlertView.h"

#include <algorithm>

#include "foundation/Log.h"
#include "text/UIFont.h"
#include "ui/ControlText.h"
#include "ui/UIApplication.h"
#include "ui/UIGraphics.h"

namespace {
constexpr float kBoxWidth = 284.0f;
constexpr float kPadding = 16.0f;
constexpr float kGap = 8.0f;
constexpr float kButtonHeight = 40.0f;

// Holds plain pointers and takes no reference of its own: each listed alert is kept alive by the
// retain it took in show(). Newest is last.
std::vector<UIAlertView*>& shown() {
    static std::vector<UIAlertView*> list;
    return list;
}
}  // namespace

UIAlertView::UIAlertView() {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Each font is retained here and released in the destructor.
    titleFont_ = ns_retain(ui_text::systemFont(17, true));
    messageFont_ = ns_retain(ui_text::systemFont(15));
    buttonFont_ = ns_retain(ui_text::systemFont(16, true));
}

UIAlertView::~UIAlertView() {
    CC_SAFE_RELEASE(titleFont_);
    CC_SAFE_RELEASE(messageFont_);
    CC_SAFE_RELEASE(buttonFont_);
}

bool UIAlertView::initWithTitle(const std::string& title, const std::string& message, UIAlertViewDelegate* delegate,
                                const std::string& cancelButtonTitle,
                                const std::vector<std::string>& otherButtonTitles) {
    title_ = title;
    message_ = message;
    delegate_ = delegate;
    buttons_.clear();
    cancelIndex_ = -1;
    // The cancel button is added first, so it gets index 0, and the other buttons follow in the
    // order given.
    if (!cancelButtonTitle.empty()) cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
    for (const std::string& t : otherButtonTitles) addButtonWithTitle(t);
    return true;
}

UIAlertView* UIAlertView::alertWithTitle(const std::string& title, const std::string& message,
                                         UIAlertViewDelegate* delegate, const std::string& cancelButtonTitle,
                                         const std::vector<std::string>& otherButtonTitles) {
    auto* a = new UIAlertView();
    a->initWithTitle(title, message, delegate, cancelButtonTitle, otherButtonTitles);
    return ns_autorelease(a);
}

void UIAlertView::setTitle(const std::string& title) {
    title_ = title;
    setNeedsLayout();
    setNeedsDisplay();
}

void UIAlertView::setMessage(const std::string& message) {
    message_ = message;
    setNeedsLayout();
    setNeedsDisplay();
}

int UIAlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    setNeedsLayout();
    setNeedsDisplay();
    // Index of the button just appended: for example 2 when two buttons already existed.
    return int(buttons_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[size_t(index)] : std::string();
}

void UIAlertView::setCancelButtonIndex(int index) {
    // An out-of-range index means no cancel button rather than being clamped.
    cancelIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    setNeedsDisplay();
}

int UIAlertView::firstOtherButtonIndex() const {
    // The lowest index that is not the cancel button, or -1 when the only button is the cancel
    // button or there are no buttons.
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

const std::vector<UIAlertView*>& UIAlertView::visibleAlerts() { return shown(); }

void UIAlertView::show() {
    // Showing twice would take a second retain that only one dismissal would release.
    if (visible_) return;
    visible_ = true;
    retain();  // released by the dismissal
    // One alert at a time on screen: the earlier ones wait, hidden, beneath
    // the newest and come back as it goes.
    for (UIAlertView* earlier : shown()) earlier->setHidden(true);
    setHidden(false);
    // The list must hold this alert before the delegate hears of it, so visibleAlerts() already
    // includes it in willPresentAlertView.
    shown().push_back(this);
    if (delegate_) delegate_->willPresentAlertView(this);
    if (UIWindow* window = UIApplication::sharedApplication()->keyWindow()) {
        // The alert covers the whole window so it can dim it and take every touch; the box is only
        // drawn in its centre.
        setFrame(window->bounds());
        window->addSubview(this);
    }
    // The layout is computed now, not at the next layout pass, so buttonFrameAtIndex() and drawing
    // agree from the first frame.
    computeLayout();
    setNeedsDisplay();
    if (delegate_) delegate_->didPresentAlertView(this);
}

void UIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
    if (!visible_) return;
    // Keeps this object alive through the delegate calls and removeFromSuperview(), since either
    // may drop the last outside reference.
    retain();
    if (delegate_) delegate_->alertViewWillDismissWithButtonIndex(this, buttonIndex);
    visible_ = false;
    // Only the newest alert is on screen, so dismissing an older, hidden alert must not unhide the
    // one beneath the newest.
    bool wasNewest = shown().back() == this;
    std::erase(shown(), this);
    if (wasNewest && !shown().empty()) shown().back()->setHidden(false);
    // A touch still being tracked is forgotten, so a later touchesEnded cannot click a dismissed
    // alert.
    trackedTouch_ = nullptr;
    pressed_ = -1;
    removeFromSuperview();
    if (delegate_) delegate_->alertViewDidDismissWithButtonIndex(this, buttonIndex);
    release();  // the reference taken by show()
    // Balances the retain taken at the top of this method; after it `this` may be gone.
    release();
}

bool UIAlertView::clickButtonAtIndex(int buttonIndex) {
    if (!visible_) {
        NSLog("UIAlertView: alert \"%s\" is not shown", title_.c_str());
        return false;
    }
    if (buttonIndex < 0 || buttonIndex >= numberOfButtons()) {
        NSLog("UIAlertView: alert \"%s\" has no button %d", title_.c_str(), buttonIndex);
        return false;
    }
    // The delegate's click handler and the dismissal may release the alert; this retain keeps
    // `this` valid until the method returns.
    retain();
    if (delegate_) delegate_->alertViewClickedButtonAtIndex(this, buttonIndex);
    // The delegate may have dismissed it already; then this does nothing.
    dismissWithClickedButtonIndex(buttonIndex, true);
    release();
    return true;
}

// --- layout

void UIAlertView::computeLayout() {
    CGRect b = bounds();
    // A 320-point-wide window gives min(284, 304) = 284, so the inner width is 252. A 40-point
    // window would give 24, and that is raised to the 52-point minimum below.
    float width = std::min(kBoxWidth, b.size.width - 2 * kGap);
    if (width < 2 * kPadding + 20) width = 2 * kPadding + 20;
    float inner = width - 2 * kPadding;
    CGSize titleSize = ui_text::measure(title_, titleFont_, inner);
    CGSize messageSize = ui_text::measure(message_, messageFont_, inner);
    float y = kPadding;
    titleRect_ = CGRectMake(kPadding, y, inner, titleSize.height);
    // An empty title has height 0 and takes no gap, so the message moves up to the top padding.
    if (titleSize.height > 0) y += titleSize.height + kGap;
    messageRect_ = CGRectMake(kPadding, y, inner, messageSize.height);
    // The band for added views starts under the last line that shows text.
    std::string shownText = message_;
    while (!shownText.empty() && (shownText.back() == '\n' || shownText.back() == ' ')) shownText.pop_back();
    // Trailing newlines and spaces are dropped before measuring, so they become room for the
    // accessory band. Example: title height 22 puts the message at y 46. A message "Wait\n\n"
    // measuring 60 with its text 20 gives bandTop 74 and y 122. With an accessory height of 30, y
    // stays 122 and the band is 40 tall; with 50, y rises to 132.
    const float textHeight =
        shownText.size() == message_.size() ? messageSize.height : ui_text::measure(shownText, messageFont_, inner).height;
    const float bandTop = textHeight > 0 ? y + textHeight + kGap : y;
    if (messageSize.height > 0) y += messageSize.height + kGap;
    y += kGap;
    y = std::max(y, bandTop + accessoryHeight_ + kGap);
    accessoryRect_ = CGRectMake(kPadding, bandTop, inner, std::max(0.0f, y - kGap - bandTop));

    // Two buttons side by side, cancel on the left; otherwise stacked with cancel last.
    buttonRects_.assign(buttons_.size(), CGRectZero);
    // The rectangles are indexed by button index, not by position on screen.
    int n = numberOfButtons();
    if (n == 2) {
        float w = (inner - kGap) / 2;
        // With no cancel button, index 0 goes on the left. With cancel at 1, index 1 is placed
        // left and index 0 right.
        int left = cancelIndex_ >= 0 ? cancelIndex_ : 0;
        buttonRects_[size_t(left)] = CGRectMake(kPadding, y, w, kButtonHeight);
        buttonRects_[size_t(1 - left)] = CGRectMake(kPadding + w + kGap, y, w, kButtonHeight);
        y += kButtonHeight;
    } else if (n > 0) {
        std::vector<int> order;
        for (int i = 0; i < n; ++i)
            if (i != cancelIndex_) order.push_back(i);
        // Three buttons with cancel 0 stack in the order 1, 2, 0.
        if (cancelIndex_ >= 0) order.push_back(cancelIndex_);
        for (size_t k = 0; k < order.size(); ++k) {
            if (k > 0) y += kGap;
            buttonRects_[size_t(order[k])] = CGRectMake(kPadding, y, inner, kButtonHeight);
            y += kButtonHeight;
        }
    }
    float height = y + kPadding;
    // The box is centred in the bounds; every rectangle above is relative to the box's top-left
    // corner until it is shifted.
    CGPoint origin{b.origin.x + (b.size.width - width) / 2, b.origin.y + (b.size.height - height) / 2};
    box_ = CGRectMake(origin.x, origin.y, width, height);
    auto shift = [origin](CGRect& r) {
        r.origin.x += origin.x;
        r.origin.y += origin.y;
    };
    shift(titleRect_);
    shift(messageRect_);
    shift(accessoryRect_);
    for (CGRect& r : buttonRects_) shift(r);
}

void UIAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    computeLayout();
}

CGRect UIAlertView::buttonFrameAtIndex(int buttonIndex) {
    if (buttonIndex < 0 || buttonIndex >= numberOfButtons()) return CGRectZero;
    computeLayout();
    return convertRectToView(buttonRects_[size_t(buttonIndex)], nullptr);
}

void UIAlertView::setAccessoryHeight(float height) {
    accessoryHeight_ = std::max(0.0f, height);
    setNeedsLayout();
    setNeedsDisplay();
}

CGRect UIAlertView::accessoryFrame() {
    computeLayout();
    return convertRectToView(accessoryRect_, nullptr);
}

CGRect UIAlertView::boxFrame() {
    computeLayout();
    return convertRectToView(box_, nullptr);
}

int UIAlertView::buttonIndexAtPoint(CGPoint p) {
    // Rectangles are recomputed only when the count is stale, for instance after
    // addButtonWithTitle() before the next layout.
    if (buttonRects_.size() != buttons_.size()) computeLayout();
    for (size_t i = 0; i < buttonRects_.size(); ++i)
        if (CGRectContainsPoint(buttonRects_[i], p)) return int(i);
    return -1;
}

// --- drawing

void UIAlertView::drawRect(const CGRect&) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    computeLayout();
    CGRect b = bounds();
    cairo_save(cr);
    // Dims the whole window under the box.
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);

    ui_text::roundedRect(cr, box_, 10);
    cairo_set_source_rgba(cr, 0.05, 0.12, 0.33, 0.92);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);

    UIColor* white = UIColor::whiteColor();
    // From the top, where they were measured: on a denser screen the layout
    // may come out shorter, and centred it would drift into the room below.
    ui_text::draw(cr, title_, titleFont_, titleRect_, white, UITextAlignmentCenter, true, true);
    ui_text::draw(cr, message_, messageFont_, messageRect_, white, UITextAlignmentCenter, true, true);

    for (size_t i = 0; i < buttonRects_.size(); ++i) {
        const CGRect& r = buttonRects_[i];
        // A pressed button shows as highlighted only while the touch stays over it.
        bool down = int(i) == highlightedButtonIndex();
        bool cancel = int(i) == cancelIndex_;
        ui_text::roundedRect(cr, r, 6);
        if (down) cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
        else if (cancel) cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
        else cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // The title is inset 4 points on each side so it does not touch the rounded edge.
        ui_text::draw(cr, buttons_[i], buttonFont_, CGRectMake(r.origin.x + 4, r.origin.y, r.size.width - 8, r.size.height),
                      white, UITextAlignmentCenter, false);
    }
    cairo_restore(cr);
}

// --- touches

UIView* UIAlertView::hitTest(CGPoint point, UIEvent* event) {
    // Does not descend into subviews, so every touch inside the window reaches this alert's own
    // touch methods.
    if (isHidden() || !isUserInteractionEnabled() || !pointInside(point, event)) return nullptr;
    return this;
}

void UIAlertView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // Only one touch is followed; further fingers are ignored until it ends or is cancelled.
    if (touches.empty() || trackedTouch_) return;
    trackedTouch_ = touches.front();
    pressed_ = buttonIndexAtPoint(trackedTouch_->locationInView(this));
    // A press that starts outside every button is still tracked, so it cannot turn into a click by
    // sliding onto one.
    pressedInside_ = pressed_ >= 0;
    setNeedsDisplay();
}

void UIAlertView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    bool inside = pressed_ >= 0 && buttonIndexAtPoint(trackedTouch_->locationInView(this)) == pressed_;
    if (inside != pressedInside_) {
        pressedInside_ = inside;
        setNeedsDisplay();
    }
}

void UIAlertView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    // A click needs the release to land on the same button the press began on.
    int index = pressed_ >= 0 && buttonIndexAtPoint(trackedTouch_->locationInView(this)) == pressed_ ? pressed_ : -1;
    // State is cleared before the click, because the click dismisses the alert and may release it.
    trackedTouch_ = nullptr;
    pressed_ = -1;
    pressedInside_ = false;
    setNeedsDisplay();
    if (index >= 0) clickButtonAtIndex(index);
}

void UIAlertView::touchesCancelled(const UITouchSet& touches, UIEvent*) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    trackedTouch_ = nullptr;
    pressed_ = -1;
    pressedInside_ = false;
    setNeedsDisplay();
}

// Clears the delegate on each shown alert that points at this one, so a dismissal never calls a
// destroyed delegate.
UIAlertViewDelegate::~UIAlertViewDelegate() {
    for (UIAlertView* alert : UIAlertView::visibleAlerts())
        if (alert->delegate() == this) alert->setDelegate(nullptr);
}
