/*
 * Makes autoreleased views and narrows the inherited action check so that only paste is refused.
 */
#include "ui/VarnelTextView.h"

VarnelTextView* VarnelTextView::textViewWithFrame(const CGRect& frame) {
    return ns_autorelease(new VarnelTextView(frame));
}

bool VarnelTextView::canPerformAction(const std::string& action, NSObject* sender) const {
    if (action == "paste:") return false;
    return UITextView::canPerformAction(action, sender);
}
