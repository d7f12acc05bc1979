#pragma once
// A rectangle of the window with subviews, laid out by the application loop.
// Frames and bounds are in points, origin top left, like the platform's views.
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "ui/UITouch.h"

class UIView : public NSObject {
public:
    UIView() = default;
    explicit UIView(const CGRect& frame) { setFrame(frame); }

    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame);
    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds);

    float contentScaleFactor() const { return contentScaleFactor_; }
    virtual void setContentScaleFactor(float scale);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }

    UIView* superview() const { return superview_; }
    const std::vector<UIView*>& subviews() const { return subviews_; }
    void addSubview(UIView* view);
    void removeFromSuperview();

    // Layout happens on the next pass of the application loop, or at once with layoutIfNeeded.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // The view under a point of this view's coordinates (the deepest visible, interactive one).
    UIView* hitTest(CGPoint point);
    CGPoint convertPointToView(CGPoint p, const UIView* other) const;

    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event) {}

    // Drawing over the GL view (our UIKit views draw themselves with GL after the scene).
    virtual void drawRect(const CGRect& rect) {}

protected:
    ~UIView() override;

private:
    CGPoint originInWindow() const;

    CGRect frame_{};
    CGRect bounds_{};
    float contentScaleFactor_ = 1.0f;
    bool hidden_ = false;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    UIView* superview_ = nullptr;  // not owned
    std::vector<UIView*> subviews_;  // retained
};
