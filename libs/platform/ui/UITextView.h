#pragma once
// A scrolling view of wrapped text. When editable, a tap (a touch that did not
// scroll) makes it the first responder and typed text, "\n" included, is
// added at the end; the backspace key removes the last code point.
#include <string>

#include "text/TextRenderer.h"
#include "ui/UIScrollView.h"
#include "ui/UITextInput.h"

class UIFont;
class UITextView;

class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView* textView) { return true; }
    virtual void textViewDidBeginEditing(UITextView* textView) {}
    virtual bool textViewShouldEndEditing(UITextView* textView) { return true; }
    virtual void textViewDidEndEditing(UITextView* textView) {}
    // The range is in bytes of the UTF-8 text.
    virtual bool textViewShouldChangeTextInRange(UITextView* textView, size_t location, size_t length,
                                                 const std::string& replacement) {
        return true;
    }
    virtual void textViewDidChange(UITextView* textView) {}
};

class UITextView : public UIScrollView, public UITextInput {
public:
    static constexpr float kDefaultFontSize = 12.0f;
    static constexpr float kInset = 8.0f;

    UITextView() : UITextView(CGRectZero) {}
    explicit UITextView(const CGRect& frame);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // Retained; never nullptr after construction.
    UIFont* font() const { return font_; }
    void setFont(UIFont* font);
    // Retained; nullptr draws black.
    UIColor* textColor() const { return textColor_; }
    void setTextColor(UIColor* color);
    UITextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(UITextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool on);

    // Not owned; also the scroll view's delegate.
    UITextViewDelegate* delegate() const { return textDelegate_; }
    void setDelegate(UITextViewDelegate* d);

    // Whether an edit-menu action ("copy:", "cut:", "paste:", "select:",
    // "selectAll:") makes sense now. Subclasses refine it.
    virtual bool canPerformAction(const std::string& action, NSObject* sender) const;

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isEditing() const override { return editing_; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void setFrame(const CGRect& frame) override;
    void didMoveToSuperview() override;
    void drawRect(const CGRect& rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

protected:
    ~UITextView() override;

private:
    void updateContentSize();
    void replace(size_t location, size_t length, const std::string& text);

    std::string text_;
    UIFont* font_ = nullptr;
    UIColor* textColor_ = nullptr;
    UITextAlignment alignment_ = UITextAlignmentLeft;
    bool editable_ = true;
    bool editing_ = false;
    UITextViewDelegate* textDelegate_ = nullptr;
    bool tapStarted_ = false;
};
