#pragma once
// A text view for read-only text: it offers no paste and never becomes the
// first responder, so it can neither be edited nor bring up the keyboard.
#include <string>

#include "ui/UITextView.h"

class VarnelTextView : public UITextView {
public:
    VarnelTextView() = default;
    explicit VarnelTextView(const CGRect& frame) : UITextView(frame) {}
    // Autoreleased.
    static VarnelTextView* textViewWithFrame(const CGRect& frame);

    // "paste:" is refused; every other action gets the text view's answer.
    bool canPerformAction(const std::string& action, NSObject* sender) const override;
    bool canBecomeFirstResponder() const override { return false; }

protected:
    ~VarnelTextView() override = default;
};
