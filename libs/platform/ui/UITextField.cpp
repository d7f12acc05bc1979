/*
 * Implements the one-line text field and two UTF-8 helpers it relies on. Typing and backspace act
 * only at the end of text_: insertText and deleteBackward both go through replace, which asks the
 * delegate, edits the bytes, redraws and sends EditingChanged. becomeFirstResponder and
 * resignFirstResponder keep editing_ in step with the global first responder and SDL's text input,
 * and announce each change to the delegate and then to the control's targets. didMoveToSuperview
 * ends editing when removal has already taken the first-responder status. drawRect paints the
 * border, then the text or placeholder clipped to an inset area, then the caret while editing.
 */
#include "ui/UITextField.h"

#include <algorithm>
#include <cstdint>

#include "text/UIFont.h"
#include "ui/ControlText.h"
#include "ui/UIGraphics.h"

namespace {
// Walks back from the last byte over at most three continuation bytes (10xxxxxx) to a lead byte,
// and accepts the run only if that lead byte announces exactly that many bytes; otherwise the last
// byte alone counts. Examples: "é" (C3 A9) gives 2; a lone trailing A9 gives 1, and so does a C3
// with nothing after it.
size_t lastCodePointLength(const char* s, size_t n) {
    if (n == 0) return 0;
    size_t i = n - 1;
    while (i > 0 && n - i < 4 && (uint8_t(s[i]) & 0xC0) == 0x80) --i;
    auto lead = uint8_t(s[i]);
    // Sequence length from the lead byte's high bits: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4. A continuation byte or invalid lead gets 0, which never matches n - i, so the
    // fallback of 1 applies.
    size_t expect = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    return expect == n - i ? expect : 1;
}
}  // namespace

size_t UTF8LastCodePointLength(const std::string& text) { return lastCodePointLength(text.data(), text.size()); }

// Counts by stripping one last code point at a time, so the count equals the number of
// deleteBackward presses that would empty the text. Each step removes at least one byte, so the
// loop ends. "aé" (61 C3 A9) counts 2.
size_t UTF8CodePointCount(const std::string& text) {
    size_t count = 0;
    for (size_t n = text.size(); n > 0; n -= lastCodePointLength(text.data(), n)) ++count;
    return count;
}

UITextField::UITextField(const CGRect& frame) : UIControl(frame) {
    setOpaque(false);
    font_ = ns_retain(ui_text::systemFont(kDefaultFontSize));
}

// Stops SDL text input when destroyed mid-edit, because no resign runs from here.
UITextField::~UITextField() {
    if (editing_) setKeyboardShown(false);
    CC_SAFE_RELEASE(font_);
    CC_SAFE_RELEASE(textColor_);
}

// Each setter stores the value and calls setNeedsDisplay, which only bumps the global render
// generation; nothing is redrawn synchronously.
void UITextField::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
}

void UITextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    setNeedsDisplay();
}

void UITextField::setFont(UIFont* font) {
    // A null font falls back to the system font so font_ stays non-null; drawRect dereferences it
    // for the caret height.
    if (!font) font = ui_text::systemFont(kDefaultFontSize);
    ns_assign(font_, font);
    setNeedsDisplay();
}

void UITextField::setTextColor(UIColor* color) {
    ns_assign(textColor_, color);
    setNeedsDisplay();
}

void UITextField::setTextAlignment(UITextAlignment a) {
    alignment_ = a;
    setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    borderStyle_ = style;
    setNeedsDisplay();
}

void UITextField::setSecureTextEntry(bool on) {
    secure_ = on;
    setNeedsDisplay();
}

// Secure entry yields one bullet per code point, counted the way deleteBackward removes them, so
// the bullets shrink by one per backspace. Each bullet is three bytes of UTF-8, so out does not
// have the same byte length as text_.
std::string UITextField::displayText() const {
    if (!secure_) return text_;
    std::string out;
    for (size_t i = UTF8CodePointCount(text_); i > 0; --i) out += "\u2022";
    return out;
}

// --- editing

bool UITextField::becomeFirstResponder() {
    // Returns at once only when both flags agree. A disabled field fails on
    // canBecomeFirstResponder, and a delegate can veto before anything changes.
    if (editing_ && isFirstResponder()) return true;
    // Someone made another view first responder behind our back: that editing is over.
    editing_ = false;
    if (!canBecomeFirstResponder()) return false;
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(this)) return false;
    UIView* current = UIView::firstResponder();
    // Another responder must resign first. This goes through UITextInput so a text view runs its
    // own end of editing; if it refuses, this field stays out.
    if (current && current != this && !UITextInput::resignCurrentFirstResponder()) return false;
    // Skipped when the view already holds first-responder status, so only the editing state is set
    // up.
    if (!isFirstResponder() && !UIView::becomeFirstResponder()) return false;
    editing_ = true;
    // clearsOnBegin_ empties the text without asking textFieldShouldChangeCharactersInRange and
    // without sending EditingChanged.
    if (clearsOnBegin_) text_.clear();
    setKeyboardShown(true);
    setNeedsDisplay();
    // The extra reference keeps the field alive while the delegate and the action targets run,
    // since either may release it.
    retain();
    if (delegate_) delegate_->textFieldDidBeginEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    release();
    return true;
}

bool UITextField::resignFirstResponder() {
    // When not editing there is no delegate to ask. Only a leftover first-responder status is
    // dropped, and the call cannot fail.
    if (!editing_) return isFirstResponder() ? UIView::resignFirstResponder() : true;
    // A delegate veto leaves editing_, the first responder and the keyboard as they were.
    if (delegate_ && !delegate_->textFieldShouldEndEditing(this)) return false;
    editing_ = false;
    if (isFirstResponder()) UIView::resignFirstResponder();
    setKeyboardShown(false);
    setNeedsDisplay();
    retain();
    if (delegate_) delegate_->textFieldDidEndEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    release();
    return true;
}

void UITextField::replace(size_t location, size_t length, const std::string& text) {
    // The delegate sees the requested byte range before clamping; a veto drops the edit with no
    // redraw and no EditingChanged. std::string::replace already limits length to the bytes that
    // remain, so only location needs bounding.
    if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRange(this, location, length, text)) return;
    location = std::min(location, text_.size());
    text_.replace(location, length, text);
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::insertText(const std::string& text) {
    retain();
    // Only a lone "\n" or "\r" counts as the return key. It ends editing only when the delegate
    // agrees and the control has some EditingDidEndOnExit target; otherwise the field keeps
    // editing.
    if (text == "\n" || text == "\r") {
        // The return key: the delegate decides; nothing is inserted into one line.
        bool done = !delegate_ || delegate_->textFieldShouldReturn(this);
        if (done && (allControlEvents() & UIControlEventEditingDidEndOnExit)) {
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
            resignFirstResponder();
        }
    } else {
        std::string line;
        // Other input loses its line breaks, so a pasted "a\nb" appends "ab". Input made only of
        // breaks, such as "\r\n", appends nothing.
        std::copy_if(text.begin(), text.end(), std::back_inserter(line), [](char c) { return c != '\n' && c != '\r'; });
        if (!line.empty()) replace(text_.size(), 0, line);
    }
    release();
}

void UITextField::deleteBackward() {
    // Bytes of the last code point; 0 means the text is empty and backspace does nothing. For
    // "aé", n is 2 and replace removes bytes 1 to 2, leaving "a".
    size_t n = UTF8LastCodePointLength(text_);
    if (n == 0) return;
    retain();
    replace(text_.size() - n, n, "");
    release();
}

// A tap that ends inside the field starts editing. A tap on a field that is already editing does
// nothing, because the caret always stays at the end.
void UITextField::endTrackingWithTouch(UITouch* touch, UIEvent*) {
    if (pointInsideForTracking(touch->locationInView(this)) && !editing_) becomeFirstResponder();
}

void UITextField::didMoveToSuperview() {
    // Taken out of the hierarchy while editing: the view's first-responder
    // status is gone already, so the editing ends here.
    if (!editing_ || isFirstResponder()) return;
    // Same steps as the tail of resignFirstResponder, but textFieldShouldEndEditing is not asked:
    // the status is already lost, so a veto could not keep it.
    editing_ = false;
    setKeyboardShown(false);
    setNeedsDisplay();
    retain();
    if (delegate_) delegate_->textFieldDidEndEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    release();
}

// --- drawing

void UITextField::drawRect(const CGRect&) {
    // With no current cairo context, nothing is drawn.
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    CGRect b = bounds();
    cairo_save(cr);
    float inset = 0;
    // Each border style strokes inside the bounds and sets the horizontal text inset: 4 for Line,
    // 6 for Bezel, 7 for RoundedRect, 0 otherwise. The half-point offsets put the 1-point lines on
    // pixel centres.
    switch (borderStyle_) {
        case UITextBorderStyleLine:
            cairo_rectangle(cr, b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            inset = 4;
            break;
        case UITextBorderStyleBezel:
            cairo_rectangle(cr, b.origin.x + 1, b.origin.y + 1, b.size.width - 2, b.size.height - 2);
            cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            inset = 6;
            break;
        case UITextBorderStyleRoundedRect:
            ui_text::roundedRect(cr, CGRectMake(b.origin.x + 0.5f, b.origin.y + 0.5f, b.size.width - 1, b.size.height - 1), 6);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            inset = 7;
            break;
        default:
            break;
    }
    // The text area has the full height and the width less the inset on both sides, never
    // negative. The clip keeps long text off the border.
    CGRect area = CGRectMake(b.origin.x + inset, b.origin.y, std::max(0.0f, b.size.width - 2 * inset), b.size.height);
    cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
    cairo_clip(cr);

    std::string shown = displayText();
    float caretX = area.origin.x;
    // Empty text shows the placeholder in light grey with the field's alignment. The caret sits at
    // the aligned start: the middle for centred text, the right edge for right-aligned text.
    if (shown.empty()) {
        ui_text::draw(cr, placeholder_, font_, area, UIColor::colorWithWhite(0.7f, 1), alignment_, false);
        if (alignment_ == UITextAlignmentCenter) caretX += area.size.width / 2;
        if (alignment_ == UITextAlignmentRight) caretX += area.size.width;
    } else {
        float w = ui_text::measure(shown, font_).width;
        CGRect r = area;
        // While editing, text wider than the area is drawn left-aligned so that it ends 2 points
        // inside the area's right edge. Example: area x 7, width 100, text 150 wide: r.origin.x =
        // 7+100-150-2 = -45, so the text ends at 105. When not editing, the field's alignment
        // applies and the overflow is clipped.
        if (w > area.size.width && editing_) {
            // The end of a long text stays in sight while typing.
            r.origin.x = area.origin.x + area.size.width - w - 2;
            r.size.width = w + 1;
            ui_text::draw(cr, shown, font_, r, textColor_, UITextAlignmentLeft, false);
        } else {
            ui_text::draw(cr, shown, font_, r, textColor_, alignment_, false);
        }
        // x0 is where the drawn text starts; centre and right alignment shift it only when the
        // text fits in r. The caret follows the text's end but never goes past 2 points before the
        // area's right edge, which is 105 in the example above.
        float x0 = r.origin.x;
        if (w <= r.size.width && alignment_ == UITextAlignmentCenter) x0 += (r.size.width - w) / 2;
        if (w <= r.size.width && alignment_ == UITextAlignmentRight) x0 += r.size.width - w;
        caretX = std::min(x0 + w, area.origin.x + area.size.width - 2);
    }
    if (editing_) {
        // The caret is 2 points wide and 4 points taller than the font's point size (16 for the
        // 12-point default), centred vertically.
        float h = font_->pointSize() + 4;
        cairo_rectangle(cr, caretX, area.origin.y + (area.size.height - h) / 2, 2, h);
        cairo_set_source_rgb(cr, 0.26, 0.42, 0.95);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}
