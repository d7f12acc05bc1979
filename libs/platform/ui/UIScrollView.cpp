/*
 * Scrolls content by moving the bounds origin. Every offset change, from setContentOffset,
 * scrollRectToVisible, the wheel, a drag or a paging snap, goes through moveOffset into setBounds,
 * and offsetChanged then refreshes the indicators, layout, the contentOffsetDidChange hook and the
 * delegate. One touch is tracked from touchesBegan: the first move while scrolling is possible
 * starts the drag, and finishDrag ends it on end or cancel, snapping to a page when paging is on.
 * The two indicator bars are retained views attached as subviews only while shown; flashIndicators
 * places them and arms a timer that removes them.
 */
#include "ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "foundation/NSTimer.h"

namespace {
// Bar thickness, gap from the view's edges, and the smallest bar length, so very long content
// still shows a visible bar.
constexpr float kIndicatorThickness = 3.0f;
constexpr float kIndicatorInset = 2.0f;
constexpr float kIndicatorMinLength = 12.0f;
}  // namespace

void UIScrollView::init() {
    setClipsToBounds(true);
    // The bars are translucent black views that take no touches; both are created once here and
    // released in the destructor.
    auto make = [] {
        auto* v = new UIView(CGRectZero);
        v->setBackgroundColor(UIColor::colorWithWhite(0.0f, 0.45f));
        v->setUserInteractionEnabled(false);
        v->setOpaque(false);
        return v;
    };
    hIndicator_ = make();
    vIndicator_ = make();
}

UIScrollView::~UIScrollView() {
    // The timer's block captures this without retaining it, so the timer is invalidated before the
    // view goes away.
    if (hideTimer_) {
        hideTimer_->invalidate();
        hideTimer_->release();
    }
    CC_SAFE_RELEASE(hIndicator_);
    CC_SAFE_RELEASE(vIndicator_);
}

void UIScrollView::setContentSize(CGSize size) {
    if (contentSize_ == size) return;
    contentSize_ = size;
    // Bars are only repositioned while attached; the next flash places them otherwise.
    if (indicatorsShown()) updateIndicators();
    setNeedsLayout();
}

CGPoint UIScrollView::maximumContentOffset() const {
    CGSize b = bounds().size;
    // Per axis, content minus view size, floored at 0; for example, content 1000 tall in bounds
    // 400 tall gives 600.
    return {std::max(0.0f, contentSize_.width - b.width), std::max(0.0f, contentSize_.height - b.height)};
}

CGPoint UIScrollView::clampedOffset(CGPoint o) const {
    CGPoint m = maximumContentOffset();
    return {std::clamp(o.x, 0.0f, m.x), std::clamp(o.y, 0.0f, m.y)};
}

void UIScrollView::setBounds(const CGRect& b) {
    CGPoint old = bounds().origin;
    UIView::setBounds(b);
    // A change of size alone is not a scroll and raises no callbacks.
    if (old == b.origin) return;
    // Inside an animation block only the bounds change is animated; the rest
    // follows once the block is over.
    if (inAnimationBlock_) {
        // moveOffset reads this flag after the animation block and reports the change once.
        offsetChangedInBlock_ = true;
        return;
    }
    offsetChanged();
}

// Every change of the offset, whoever makes it, is reported once.
void UIScrollView::offsetChanged() {
    if (indicatorsShown()) updateIndicators();
    setNeedsLayout();
    contentOffsetDidChange();
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

void UIScrollView::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    // A new frame can change the bounds size, which moves and resizes the bars.
    if (indicatorsShown()) updateIndicators();
}

void UIScrollView::layoutSubviews() {
    UIView::layoutSubviews();
    if (indicatorsShown()) updateIndicators();
}

void UIScrollView::setContentOffset(CGPoint offset) { moveOffset(offset, false); }

void UIScrollView::setContentOffset(CGPoint offset, bool animated) { moveOffset(offset, animated); }

void UIScrollView::moveOffset(CGPoint offset, bool animated) {
    CGRect b = bounds();
    // An unchanged offset still tells the delegate an animated scroll ended, so a caller waiting
    // for that callback hears it.
    if (b.origin == offset) {
        if (animated && delegate_) delegate_->scrollViewDidEndScrollingAnimation(this);
        return;
    }
    b.origin = offset;
    if (!animated) {
        setBounds(b);
        return;
    }
    // Both blocks capture this raw; the retain is balanced by the release in the completion block.
    retain();
    inAnimationBlock_ = true;
    offsetChangedInBlock_ = false;
    UIView::animateWithDuration(
        kAnimationDuration, 0, UIViewAnimationOptionCurveEaseInOut, [this, b] { setBounds(b); },
        [this](bool) {
            if (delegate_) delegate_->scrollViewDidEndScrollingAnimation(this);
            release();
        });
    inAnimationBlock_ = false;
    // Any offset change made while the flag was set is reported once here.
    if (offsetChangedInBlock_) offsetChanged();
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
    CGRect b = bounds();
    CGPoint o = b.origin;
    // Moves the view so the far edge fits, then the near edge. Because the near edge wins, a rect
    // larger than the view shows its start. For example, off = 0, size = 100 and rect 150..220
    // give off = 120, while rect 50..300 gives 200 and then 50.
    auto axis = [](float off, float size, float lo, float hi) {
        if (hi > off + size) off = hi - size;
        if (lo < off) off = lo;
        return off;
    };
    o.x = axis(o.x, b.size.width, CGRectGetMinX(rect), CGRectGetMaxX(rect));
    o.y = axis(o.y, b.size.height, CGRectGetMinY(rect), CGRectGetMaxY(rect));
    moveOffset(clampedOffset(o), animated);
}

bool UIScrollView::canScroll() const {
    if (!scrollEnabled_) return false;
    CGSize b = bounds().size;
    // The always-bounce flags allow drags even when the content fits; clamping then keeps the
    // offset at 0.
    return contentSize_.width > b.width || contentSize_.height > b.height || alwaysBounceH_ || alwaysBounceV_;
}

bool UIScrollView::shouldTakeOverTouch(CGPoint start, CGPoint now) const {
    if (!canScroll() || !isUserInteractionEnabled() || isHidden() || !canCancelContentTouches_) return false;
    CGSize b = bounds().size;
    bool h = contentSize_.width > b.width || alwaysBounceH_;
    bool v = contentSize_.height > b.height || alwaysBounceV_;
    // Only movement along a scrollable axis counts. For example, vertical-only content ignores a
    // 30-point sideways move.
    return (h && std::fabs(now.x - start.x) > kDragThreshold) || (v && std::fabs(now.y - start.y) > kDragThreshold);
}

bool UIScrollView::scrollWheel(CGPoint delta) {
    if (!canScroll() || !isUserInteractionEnabled()) return UIView::scrollWheel(delta);
    CGPoint maxOff = maximumContentOffset();
    // Content that only moves sideways takes the vertical wheel too.
    if (maxOff.y <= 0 && maxOff.x > 0 && delta.x == 0) std::swap(delta.x, delta.y);
    CGPoint o = contentOffset();
    CGPoint target = o;
    if (pagingEnabled_) {
        CGSize b = bounds().size;
        // Steps exactly one page from the nearest page boundary in the delta's direction, whatever
        // the delta's size. For example, off = 290, size = 100 and d > 0 give round(2.9) + 1 = 4,
        // so 400, which is clamped afterwards.
        auto page = [](float off, float size, float d) {
            if (d == 0 || size <= 0) return off;
            float p = std::round(off / size) + (d > 0 ? 1 : -1);
            return p * size;
        };
        target = {page(o.x, b.width, delta.x), page(o.y, b.height, delta.y)};
    } else {
        target = {o.x + delta.x, o.y + delta.y};
    }
    target = clampedOffset(target);
    // At a limit, nothing moves, and the event goes to UIView's handling instead.
    if (target == o) return UIView::scrollWheel(delta);
    // A slide still in progress is stopped before the jump.
    removeAllAnimations();
    moveOffset(target, false);
    flashIndicators();
    return true;
}

// --- indicators

bool UIScrollView::indicatorsShown() const {
    // Being attached to this view is the only record of whether the bars are shown.
    return hIndicator_->superview() == this || vIndicator_->superview() == this;
}

void UIScrollView::updateIndicators() {
    CGRect b = bounds();
    CGPoint maxOff = maximumContentOffset();
    auto place = [this](UIView* bar, bool wanted, const CGRect& frame) {
        if (!wanted) {
            if (bar->superview() == this) bar->removeFromSuperview();
            return;
        }
        if (bar->superview() != this) addSubview(bar);
        else if (subviews().back() != bar) bringSubviewToFront(bar);
        bar->setFrame(frame);
    };
    bool wantV = showsV_ && contentSize_.height > b.size.height;
    bool wantH = showsH_ && contentSize_.width > b.size.width;
    CGRect vf{}, hf{};
    if (wantV) {
        // The track is the view length minus both insets, and minus the other bar's thickness when
        // both show, so they don't meet in the corner.
        float track = b.size.height - 2 * kIndicatorInset - (wantH ? kIndicatorThickness : 0);
        // Proportional to the visible fraction. For example, bounds 400, content 1600 and no
        // horizontal bar give track 396 and len 99; at offset 600 of 1200, t = 0.5 and the bar
        // starts 2 + 297 × 0.5 = 150.5 below the bounds origin.
        float len = std::max(kIndicatorMinLength, track * b.size.height / contentSize_.height);
        // Clamped because setContentOffset does not clamp, so the bar stays in its track.
        float t = maxOff.y > 0 ? std::clamp(b.origin.y / maxOff.y, 0.0f, 1.0f) : 0;
        // Frames include the bounds origin because the bars live in content coordinates and must
        // follow the offset.
        vf = CGRectMake(b.origin.x + b.size.width - kIndicatorThickness - kIndicatorInset,
                        b.origin.y + kIndicatorInset + (track - len) * t, kIndicatorThickness, len);
    }
    if (wantH) {
        float track = b.size.width - 2 * kIndicatorInset - (wantV ? kIndicatorThickness : 0);
        float len = std::max(kIndicatorMinLength, track * b.size.width / contentSize_.width);
        float t = maxOff.x > 0 ? std::clamp(b.origin.x / maxOff.x, 0.0f, 1.0f) : 0;
        hf = CGRectMake(b.origin.x + kIndicatorInset + (track - len) * t,
                        b.origin.y + b.size.height - kIndicatorThickness - kIndicatorInset, len, kIndicatorThickness);
    }
    place(vIndicator_, wantV, vf);
    place(hIndicator_, wantH, hf);
}

void UIScrollView::flashIndicators() {
    updateIndicators();
    if (hideTimer_) {
        hideTimer_->invalidate();
        CC_SAFE_RELEASE_NULL(hideTimer_);
    }
    // finishDrag flashes again, which arms the timer then.
    if (trackedTouch_) return;  // hidden when the drag ends
    hideTimer_ = NSTimer::scheduledTimerWithTimeInterval(kIndicatorLinger, false, [this](NSTimer*) { hideIndicators(); });
    hideTimer_->retain();
}

void UIScrollView::hideIndicators() {
    if (hIndicator_->superview() == this) hIndicator_->removeFromSuperview();
    if (vIndicator_->superview() == this) vIndicator_->removeFromSuperview();
}

// --- dragging

void UIScrollView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // Only one touch is tracked; further touches are ignored until it ends.
    if (touches.empty() || trackedTouch_ || !scrollEnabled_) return;
    UITouch* touch = touches.front();
    trackedTouch_ = touch;
    touchStart_ = touch->locationInView(nullptr);
    // A slide still running stops where the content is now headed.
    removeAllAnimations();
    // The offset at touch-down is the base for both the drag and the paging decision.
    offsetStart_ = contentOffset();
    dragging_ = false;
}

void UIScrollView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    if (!dragging_) {
        // Checked on each move until the content can scroll; until then no drag starts.
        if (!canScroll()) return;
        dragging_ = true;
        if (delegate_) delegate_->scrollViewWillBeginDragging(this);
    }
    // Both ends mapped at the current offset, so only the finger's travel
    // remains, in this view's units.
    CGPoint a = convertPointFromView(touchStart_, nullptr);
    CGPoint b = convertPointFromView(trackedTouch_->locationInView(nullptr), nullptr);
    CGPoint d{b.x - a.x, b.y - a.y};
    // The offset moves opposite to the finger. For example, a finger moving 30 up gives d.y = -30
    // and raises the offset by 30.
    moveOffset(clampedOffset({offsetStart_.x - d.x, offsetStart_.y - d.y}), false);
    flashIndicators();
}

CGPoint UIScrollView::pageOffsetForRelease() const {
    CGRect b = bounds();
    // Rounds to the nearest page, but when that is still the starting page and the drag covered at
    // least a quarter page, moves one page in the drag's direction. For example, size 320, start 0
    // and release at 100 give page 0; 100 >= 80, so the result is 320. A release at 60 stays at 0.
    auto axis = [](float off, float start, float size) {
        if (size <= 0) return off;
        float startPage = std::round(start / size);
        float page = std::round(off / size);
        float moved = off - start;
        if (page == startPage && std::fabs(moved) >= size / 4) page = startPage + (moved > 0 ? 1 : -1);
        return page * size;
    };
    return clampedOffset({axis(b.origin.x, offsetStart_.x, b.size.width), axis(b.origin.y, offsetStart_.y, b.size.height)});
}

void UIScrollView::finishDrag() {
    bool wasDragging = dragging_;
    // Cleared before any callback, so the delegate sees tracking and dragging over.
    trackedTouch_ = nullptr;
    dragging_ = false;
    retain();
    if (wasDragging) {
        // Only a snap that actually moves is reported to the delegate as willDecelerate and
        // animated.
        bool snap = pagingEnabled_ && pageOffsetForRelease() != contentOffset();
        if (delegate_) delegate_->scrollViewDidEndDragging(this, snap);
        if (snap) moveOffset(pageOffsetForRelease(), true);
    }
    // Re-flashing arms the hide timer that was held back while the finger was down.
    if (indicatorsShown()) flashIndicators();
    release();
}

void UIScrollView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    finishDrag();
}

void UIScrollView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    // A cancelled touch ends the drag like a lift, including the paging snap.
    if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
    finishDrag();
}

void UIScrollView::setShowsHorizontalScrollIndicator(bool on) {
    // With the flag off, updateIndicators removes the bar at once if it is showing.
    showsH_ = on;
    if (indicatorsShown()) updateIndicators();
}

void UIScrollView::setShowsVerticalScrollIndicator(bool on) {
    showsV_ = on;
    if (indicatorsShown()) updateIndicators();
}
