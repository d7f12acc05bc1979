#pragma once
// A rectangle of the window with subviews, laid out by the application loop.
// Frames and bounds are in points, origin top left, like the platform's views.
//
// Views draw themselves with Cairo (drawRect draws into UIGraphicsGetCurrentContext()
// in the view's bounds coordinates); the key window's views are rendered over
// the GL frame before it is presented. The transform applies about the view's
// centre, as the platform's layers do with their default anchor.
#include <cairo.h>

#include <functional>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "ui/UIColor.h"
#include "ui/UITouch.h"

class UIWindow;

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewContentMode : int {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeScaleAspectFill = 2,
    UIViewContentModeCenter = 4,
    UIViewContentModeTopLeft = 9,
};

enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionRepeat = 1 << 3,
    UIViewAnimationOptionAutoreverse = 1 << 4,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
};

class UIView : public NSObject {
public:
    UIView() = default;
    explicit UIView(const CGRect& frame) { setFrame(frame); }
    // Autoreleased plain view.
    static UIView* viewWithFrame(const CGRect& frame);

    // --- geometry
    CGRect frame() const;
    // Sets the centre to the frame's middle and the bounds size to its size.
    // Under a scale-only transform the size is divided by the scale, so frame()
    // answers what was set; under a turn or shear the size is taken as it is.
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const { return bounds_; }
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const { return center_; }
    void setCenter(CGPoint center);
    // About the centre; the frame reported while a transform is set is the bounding box.
    CGAffineTransform transform() const { return transform_; }
    void setTransform(const CGAffineTransform& t);

    float contentScaleFactor() const { return contentScaleFactor_; }
    virtual void setContentScaleFactor(float scale);

    // --- appearance
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    UIColor* backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(UIColor* color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clip);
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode);
    // The view's content (itself and its subviews) shows only where the mask
    // view, laid out in this view's bounds, is opaque. Retained.
    UIView* maskView() const { return maskView_; }
    void setMaskView(UIView* mask);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view or the first descendant (depth first) with the tag.
    UIView* viewWithTag(int tag);

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }

    // --- hierarchy
    UIView* superview() const { return superview_; }
    const std::vector<UIView*>& subviews() const { return subviews_; }
    void addSubview(UIView* view);
    void insertSubviewAtIndex(UIView* view, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(UIView* view);
    void sendSubviewToBack(UIView* view);
    bool isDescendantOfView(const UIView* view) const;
    // The window this view is in, or nullptr.
    UIWindow* window() const;
    virtual void didMoveToSuperview() {}
    virtual void willRemoveSubview(UIView* subview) {}

    // Layout happens on the next pass of the application loop, or at once with layoutIfNeeded.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size the view would like inside `size` (the default keeps its own);
    // sizeToFit resizes the view to it, keeping the origin.
    virtual CGSize sizeThatFits(CGSize size) const { return bounds_.size; }
    void sizeToFit();

    // --- drawing
    // Asks for the view to be drawn again (the overlay is re-rendered on the next frame).
    void setNeedsDisplay();
    // Draws the view's own content into UIGraphicsGetCurrentContext(), in bounds coordinates.
    virtual void drawRect(const CGRect& rect) {}
    // Draws the view (background, content, subviews; alpha, clip, mask) into `cr`,
    // whose user space is this view's bounds coordinates. Hidden views draw nothing.
    void renderInContext(cairo_t* cr);
    // Bumped by every change that alters what views show; the overlay re-renders when it moved.
    static uint64_t renderGeneration();
    static void bumpRenderGeneration();

    // --- hit testing and conversion (transforms included)
    // The deepest visible, interactive view under a point of this view's bounds coordinates.
    virtual UIView* hitTest(CGPoint point, UIEvent* event = nullptr);
    virtual bool pointInside(CGPoint point, UIEvent* event = nullptr) const;
    // `other` nullptr means the window's coordinates.
    CGPoint convertPointToView(CGPoint p, const UIView* other) const;
    CGPoint convertPointFromView(CGPoint p, const UIView* other) const;
    CGRect convertRectToView(const CGRect& r, const UIView* other) const;

    // --- touches (sent by the application loop to the view the touch began in)
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event) {}
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event) {}
    // The mouse wheel over this view (points); answers whether it was used.
    // The default passes it to the superview.
    virtual bool scrollWheel(CGPoint delta);

    // --- responder chain (keyboard)
    virtual bool canBecomeFirstResponder() const { return false; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder() == this; }
    static UIView* firstResponder();
    // Keyboard input for the first responder: text typed ("\n" for the return key)
    // and the backspace key.
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}

    // --- animation of frame, centre, bounds, transform, alpha and background colour
    // Properties set inside `animations` move from their old to their new value
    // over `duration` seconds of ns::Clock time, starting after `delay`. The model
    // value is the new one at once; drawing shows the animated value.
    // Completions are called from stepAnimations (never from inside these calls):
    // YES when everything ran to its end, NO when an animation was replaced,
    // removed or its view went away. A block that changes nothing completes on
    // the next step. Main thread.
    static void animateWithDuration(double duration, double delay, unsigned options,
                                    const std::function<void()>& animations,
                                    const std::function<void(bool finished)>& completion = {});
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    const std::function<void(bool finished)>& completion = {});
    // Advances running animations to the clock's time and calls completions due
    // (the application loop calls it once per pass). Answers whether any still run.
    static bool stepAnimations();
    // Functions called at each stepAnimations with the clock's time, for views
    // that change with time outside animations (a spinner); answers a token.
    static int addFrameHook(std::function<void(double now)> hook);
    static void removeFrameHook(int token);
    static bool hasRunningAnimations();
    // Cancels this view's running animations (their completions get NO).
    void removeAllAnimations();
    // The values being shown (the animated ones while an animation runs).
    CGAffineTransform presentationTransform() const;
    float presentationAlpha() const;
    CGPoint presentationCenter() const;
    CGRect presentationBounds() const;
    // The bounding box of the presentation values in the superview.
    CGRect presentationFrame() const;
    // The shown background colour as straight RGBA (a clear colour when none is set).
    void presentationBackgroundRGBA(float rgba[4]) const;
    // Presentation bounds point -> superview bounds point, as drawing uses it.
    CGAffineTransform presentationTransformToSuperview() const;

protected:
    ~UIView() override;

private:
    struct Animation;
    friend struct UIViewAnimationEngine;
    void willChange(int property);
    // Takes the view out of its superview's list (the caller then releases it).
    void detachFromSuperview();
    void applyAutoresizing(CGSize oldSuperSize);
    CGAffineTransform toSuperview() const;  // bounds point -> superview bounds point

    CGRect bounds_{};
    CGPoint center_{};
    CGAffineTransform transform_ = CGAffineTransformIdentity;
    float contentScaleFactor_ = 1.0f;
    bool hidden_ = false;
    float alpha_ = 1.0f;
    UIColor* backgroundColor_ = nullptr;  // retained
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
    UIView* maskView_ = nullptr;  // retained
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    UIView* superview_ = nullptr;  // not owned
    std::vector<UIView*> subviews_;  // retained
    int runningAnimations_ = 0;
};
