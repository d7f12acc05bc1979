#pragma once
// A modal alert: a title, a message and buttons in a box over the key window,
// which it dims and whose touches it takes until a button is tapped.
//
// Button indices: the cancel button is 0 when there is one, the other buttons
// follow in order. A shown alert keeps itself alive until it is dismissed.
// Only the newest shown alert is drawn: one shown over another hides it until
// it is dismissed.
//
// Tests and the script harness answer alerts without touches through
// visibleAlerts() and clickButtonAtIndex(), or tap buttonFrameAtIndex().
#include <string>
#include <vector>

#include "ui/UIView.h"

class UIAlertView;
class UIFont;

class UIAlertViewDelegate {
public:
    // A delegate that goes away leaves the shown alerts without a delegate, so
    // a later tap reaches nobody.
    virtual ~UIAlertViewDelegate();
    virtual void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) {}
    virtual void willPresentAlertView(UIAlertView* alertView) {}
    virtual void didPresentAlertView(UIAlertView* alertView) {}
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView* alertView, int buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView* alertView, int buttonIndex) {}
};

class UIAlertView : public UIView {
public:
    UIAlertView();
    // An empty cancel title means no cancel button. The delegate is not owned.
    bool initWithTitle(const std::string& title, const std::string& message, UIAlertViewDelegate* delegate,
                       const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);
    // Autoreleased.
    static UIAlertView* alertWithTitle(const std::string& title, const std::string& message,
                                       UIAlertViewDelegate* delegate, const std::string& cancelButtonTitle,
                                       const std::vector<std::string>& otherButtonTitles);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& message);
    UIAlertViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UIAlertViewDelegate* d) { delegate_ = d; }

    // Answers the new button's index.
    int addButtonWithTitle(const std::string& title);
    int numberOfButtons() const { return int(buttons_.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is none.
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    int firstOtherButtonIndex() const;

    // Adds the alert over the key window (without one it is only listed as visible).
    void show();
    bool isVisible() const { return visible_; }
    // Takes the alert away and tells the delegate (will/did dismiss); nothing when not shown.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    // Room for views the caller adds (a spinner, a bar): the band from below
    // the message's last line of text to above the buttons. The message's
    // trailing blank lines count towards it; the box grows when they fall short.
    void setAccessoryHeight(float height);
    float accessoryHeight() const { return accessoryHeight_; }
    // That band in window points.
    CGRect accessoryFrame();

    // --- test hooks
    // The shown alerts, oldest first.
    static const std::vector<UIAlertView*>& visibleAlerts();
    // What a tap on the button does: alertViewClickedButtonAtIndex, then the
    // dismissal. False (and logged) for an alert not shown or an index out of range.
    bool clickButtonAtIndex(int buttonIndex);
    // The button's rectangle in window points (the zero rect for a bad index).
    CGRect buttonFrameAtIndex(int buttonIndex);
    // The drawn box's rectangle in window points; views added to the alert belong inside it.
    CGRect boxFrame();
    // The button under a point of the alert's bounds, or -1.
    int buttonIndexAtPoint(CGPoint p);
    // The index of the button drawn pressed, or -1.
    int highlightedButtonIndex() const { return pressed_ >= 0 && pressedInside_ ? pressed_ : -1; }

    // Every point of the alert (the whole window) is its own.
    UIView* hitTest(CGPoint point, UIEvent* event = nullptr) override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    ~UIAlertView() override;

private:
    void computeLayout();

    std::string title_;
    std::string message_;
    UIAlertViewDelegate* delegate_ = nullptr;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    bool visible_ = false;
    UIFont* titleFont_ = nullptr;    // retained
    UIFont* messageFont_ = nullptr;  // retained
    UIFont* buttonFont_ = nullptr;   // retained
    // Layout in the alert's bounds.
    CGRect box_{};
    CGRect titleRect_{}, messageRect_{};
    std::vector<CGRect> buttonRects_;
    float accessoryHeight_ = 0;
    CGRect accessoryRect_{};
    int pressed_ = -1;
    bool pressedInside_ = false;
    UITouch* trackedTouch_ = nullptr;  // identity only
};
