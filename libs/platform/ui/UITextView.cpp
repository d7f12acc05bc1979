/*
 * Implements the scrolling, wrapping text view and its editing. Text is measured and drawn wrapped
 * to the bounds width less kInset on each side, and updateContentSize turns that measurement into
 * the scroll view's content size after every change of text, font or frame. Editing follows the
 * same first-responder steps as the text field, except that the keyboard is switched only when
 * editable_ is set. Edits go through replace, which asks the delegate, scrolls to the bottom and
 * reports textViewDidChange. touchesBegan and touchesEnded together tell a tap from a scroll.
 */
#include "ui/UITextView.h"

#include <algorithm>

#include "text/UIFont.h"
#include "ui/ControlText.h"
#include "ui/UIGraphics.h"
#include "ui/UITextField.h"

// The content size is set here from the initial frame; later frames update it through setFrame.
UITextView::UITextView(const CGRect& frame) : UIScrollView(frame) {
    font_ = ns_retain(ui_text::systemFont(kDefaultFontSize));
    setBackgroundColor(UIColor::whiteColor());
    updateContentSize();
}

// Stops SDL text input when destroyed while editing.
UITextView::~UITextView() {
    if (editing_) setKeyboardShown(false);
    CC_SAFE_RELEASE(font_);
    CC_SAFE_RELEASE(textColor_);
}

void UITextView::setText(const std::string& text) {
    text_ = text;
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setFont(UIFont* font) {
    if (!font) font = ui_text::systemFont(kDefaultFontSize);
    ns_assign(font_, font);
    updateContentSize();
    setNeedsDisplay();
}

void UITextView::setTextColor(UIColor* color) {
    ns_assign(textColor_, color);
    setNeedsDisplay();
}

void UITextView::setTextAlignment(UITextAlignment a) {
    alignment_ = a;
    setNeedsDisplay();
}

void UITextView::setEditable(bool on) {
    editable_ = on;
    if (!on && editing_) resignFirstResponder();
}

// The same pointer serves both roles, since UITextViewDelegate derives from UIScrollViewDelegate;
// the view does not own it.
void UITextView::setDelegate(UITextViewDelegate* d) {
    textDelegate_ = d;
    UIScrollView::setDelegate(d);
}

// A new width re-wraps the text, so the content height is recomputed after every frame change.
void UITextView::setFrame(const CGRect& frame) {
    UIScrollView::setFrame(frame);
    updateContentSize();
}

// The wrap width is at least 1, so a view narrower than 2*kInset still measures. Example: width
// 200 wraps at 184, and text 40 high gives content of 200 by 56.
void UITextView::updateContentSize() {
    float width = bounds().size.width;
    float textWidth = std::max(1.0f, width - 2 * kInset);
    CGSize s = ui_text::measure(text_, font_, textWidth);
    setContentSize(CGSizeMake(width, s.height + 2 * kInset));
}

// Unknown actions are refused. Paste needs only editability, cut also needs text, and copy and the
// selections need only text, so an empty read-only view allows none of them.
bool UITextView::canPerformAction(const std::string& action, NSObject*) const {
    bool hasText = !text_.empty();
    if (action == "paste:") return editable_;
    if (action == "cut:") return editable_ && hasText;
    if (action == "copy:" || action == "select:" || action == "selectAll:") return hasText;
    return false;
}

bool UITextView::becomeFirstResponder() {
    if (editing_ && isFirstResponder()) return true;
    editing_ = false;
    if (!canBecomeFirstResponder()) return false;
    if (textDelegate_ && !textDelegate_->textViewShouldBeginEditing(this)) return false;
    UIView* current = UIView::firstResponder();
    if (current && current != this && !UITextInput::resignCurrentFirstResponder()) return false;
    if (!isFirstResponder() && !UIView::becomeFirstResponder()) return false;
    editing_ = true;
    // A read-only view can still become first responder and enter editing, but it gets no
    // keyboard; resignFirstResponder checks editable_ the same way.
    if (editable_) setKeyboardShown(true);
    setNeedsDisplay();
    if (textDelegate_) textDelegate_->textViewDidBeginEditing(this);
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!editing_) return isFirstResponder() ? UIView::resignFirstResponder() : true;
    if (textDelegate_ && !textDelegate_->textViewShouldEndEditing(this)) return false;
    editing_ = false;
    if (isFirstResponder()) UIView::resignFirstResponder();
    if (editable_) setKeyboardShown(false);
    setNeedsDisplay();
    if (textDelegate_) textDelegate_->textViewDidEndEditing(this);
    return true;
}

void UITextView::replace(size_t location, size_t length, const std::string& text) {
    // A delegate veto drops the edit with no change event. After an edit the view scrolls to its
    // maximum vertical offset so the end, where typing lands, is visible.
    if (textDelegate_ && !textDelegate_->textViewShouldChangeTextInRange(this, location, length, text)) return;
    location = std::min(location, text_.size());
    text_.replace(location, length, text);
    updateContentSize();
    // The end, where typing happens, stays in sight.
    setContentOffset(CGPointMake(contentOffset().x, maximumContentOffset().y));
    setNeedsDisplay();
    if (textDelegate_) textDelegate_->textViewDidChange(this);
}

void UITextView::insertText(const std::string& text) {
    // Unlike in the field, line breaks are kept, and a lone "\r" from the return key becomes "\n".
    // Empty input or a read-only view changes nothing.
    if (!editable_ || text.empty()) return;
    replace(text_.size(), 0, text == "\r" ? std::string("\n") : text);
}

void UITextView::deleteBackward() {
    // Removes the bytes of the last code point; empty text or a read-only view ignores the key.
    size_t n = UTF8LastCodePointLength(text_);
    if (!editable_ || n == 0) return;
    replace(text_.size() - n, n, "");
}

void UITextView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // A touch sequence counts as a possible tap only if it starts while the scroll view is not
    // already tracking.
    tapStarted_ = !touches.empty() && !isTracking();
    UIScrollView::touchesBegan(touches, event);
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // A touch that scrolled is not a tap.
    bool tap = tapStarted_ && !isDragging();
    tapStarted_ = false;
    UIScrollView::touchesEnded(touches, event);
    // The flag is cleared before the base class is called, and editing starts only afterwards, so
    // the scroll view has finished with the touch first.
    if (tap && editable_ && !editing_) becomeFirstResponder();
}

void UITextView::didMoveToSuperview() {
    // Taken out of the hierarchy while editing: the view's first-responder
    // status is gone already, so the editing ends here.
    if (!editing_ || isFirstResponder()) return;
    // Editing ends without asking textViewShouldEndEditing, because the first-responder status is
    // already gone.
    editing_ = false;
    setKeyboardShown(false);
    setNeedsDisplay();
    if (textDelegate_) textDelegate_->textViewDidEndEditing(this);
}

void UITextView::drawRect(const CGRect&) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    float width = std::max(1.0f, bounds().size.width - 2 * kInset);
    CGSize s = ui_text::measure(text_, font_, width);
    ui_text::draw(cr, text_, font_, CGRectMake(kInset, kInset, width, s.height), textColor_, alignment_, true);
    if (editing_ && editable_) {
        // The caret goes at the end of the wrapped text, held at least 2 points inside the wrap
        // width.
        CGPoint end = ui_text::endPosition(text_, font_, width);
        cairo_rectangle(cr, kInset + std::min(end.x, width - 2), kInset + end.y, 2, font_->pointSize() + 4);
        cairo_set_source_rgb(cr, 0.26, 0.42, 0.95);
        cairo_fill(cr);
    }
}
