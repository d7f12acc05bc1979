#pragma once
// A view whose bounds origin (the content offset) moves over a larger content
// area: dragged by a finger, by the mouse wheel, or set in code. Scrolling only
// changes state; the frame loop keeps running while a finger drags.
//
// Offsets are clamped to the content (no rubber band: `bounces` is stored only).
// With paging, a drag that ends rests on a multiple of the bounds size: the
// nearest page, or the next one in the drag's direction once the drag covered a
// quarter of a page.
#include "ui/UIView.h"

class NSTimer;

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView* scrollView) {}
    virtual void scrollViewWillBeginDragging(UIScrollView* scrollView) {}
    virtual void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) {}
};

class UIScrollView : public UIView {
public:
    // Distance a finger travels before a touch on a subview becomes a scroll.
    static constexpr float kDragThreshold = 10.0f;
    // Points scrolled per wheel notch.
    static constexpr float kWheelStep = 40.0f;
    static constexpr double kAnimationDuration = 0.3;

    UIScrollView() { init(); }
    explicit UIScrollView(const CGRect& frame) : UIView(frame) { init(); }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    // Not clamped, as the platform does for code; drags and the wheel clamp.
    void setContentOffset(CGPoint offset);
    // Animated: the offset is the new one at once; drawing slides to it.
    void setContentOffset(CGPoint offset, bool animated);
    // The smallest scroll that shows the rect (content coordinates), clamped to
    // the content; a rect larger than the view shows its top left part.
    void scrollRectToVisible(const CGRect& rect, bool animated);
    // The largest offset the content allows (0 where the content is smaller).
    CGPoint maximumContentOffset() const;
    // The offset moved inside [0, maximumContentOffset].
    CGPoint clampedOffset(CGPoint offset) const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsH_; }
    void setShowsHorizontalScrollIndicator(bool on);
    bool showsVerticalScrollIndicator() const { return showsV_; }
    void setShowsVerticalScrollIndicator(bool on);
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceV_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceV_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceH_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceH_ = on; }
    float minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(float s) { minZoom_ = s; }
    float maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(float s) { maxZoom_ = s; }
    float zoomScale() const { return 1.0f; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool on) { delaysContentTouches_ = on; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool on) { canCancelContentTouches_ = on; }

    // Not owned.
    UIScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UIScrollViewDelegate* d) { delegate_ = d; }

    bool isTracking() const { return trackedTouch_ != nullptr; }
    bool isDragging() const { return dragging_; }

    // Whether a finger may move this content now: scrolling on and content
    // larger than the view on some axis (or bouncing asked for always).
    bool canScroll() const;
    // The touch hand-over: a touch that began on a subview has moved from
    // `start` to `now` (window points). Answers whether this view takes it.
    virtual bool shouldTakeOverTouch(CGPoint start, CGPoint now) const;

    // Wheel deltas are offset changes in points (y > 0 shows content further down).
    bool scrollWheel(CGPoint delta) override;

    void setBounds(const CGRect& bounds) override;
    void setFrame(const CGRect& frame) override;
    void layoutSubviews() override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // The indicator bars: subviews at the front while a finger or the wheel
    // scrolls and for kIndicatorLinger seconds after, removed otherwise (so
    // subviews() at rest holds only the content). Not taking touches.
    static constexpr double kIndicatorLinger = 0.5;
    UIView* horizontalScrollIndicator() const { return hIndicator_; }
    UIView* verticalScrollIndicator() const { return vIndicator_; }
    bool indicatorsShown() const;

protected:
    ~UIScrollView() override;
    // After every change of the offset, before the delegate hears of it.
    virtual void contentOffsetDidChange() {}

private:
    void init();
    void updateIndicators();
    void flashIndicators();
    void hideIndicators();
    void moveOffset(CGPoint offset, bool animated);
    CGPoint pageOffsetForRelease() const;
    void finishDrag();
    void offsetChanged();

    CGSize contentSize_{};
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool showsH_ = true, showsV_ = true;
    bool scrollsToTop_ = true;
    bool bounces_ = true;
    bool alwaysBounceV_ = false, alwaysBounceH_ = false;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    float minZoom_ = 1.0f, maxZoom_ = 1.0f;
    UIScrollViewDelegate* delegate_ = nullptr;
    UIView* hIndicator_ = nullptr;  // retained
    UIView* vIndicator_ = nullptr;  // retained
    NSTimer* hideTimer_ = nullptr;  // retained; invalidated when replaced or on teardown

    UITouch* trackedTouch_ = nullptr;  // identity only
    CGPoint touchStart_{};             // window points
    CGPoint offsetStart_{};
    bool dragging_ = false;
    bool inAnimationBlock_ = false;
    bool offsetChangedInBlock_ = false;
};
