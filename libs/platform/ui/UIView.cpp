#include "ui/UIView.h"

#include <algorithm>

UIView::~UIView() {
    for (UIView* v : subviews_) {
        v->superview_ = nullptr;
        v->release();
    }
}

void UIView::setFrame(const CGRect& frame) {
    bool resized = frame.size != frame_.size;
    frame_ = frame;
    bounds_.size = frame.size;
    if (resized) setNeedsLayout();
}

void UIView::setBounds(const CGRect& bounds) {
    bool resized = bounds.size != bounds_.size;
    bounds_ = bounds;
    frame_.size = bounds.size;
    if (resized) setNeedsLayout();
}

void UIView::setContentScaleFactor(float scale) {
    if (scale == contentScaleFactor_) return;
    contentScaleFactor_ = scale;
    setNeedsLayout();
}

void UIView::addSubview(UIView* view) {
    if (!view || view == this) return;
    view->retain();
    view->removeFromSuperview();
    subviews_.push_back(view);
    view->superview_ = this;
}

void UIView::removeFromSuperview() {
    if (!superview_) return;
    auto& siblings = superview_->subviews_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    superview_ = nullptr;
    if (it != siblings.end()) {
        siblings.erase(it);
        release();
    }
}

void UIView::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    // Copy: a layout may add or remove subviews.
    std::vector<UIView*> subs = subviews_;
    for (UIView* v : subs) v->retain();
    for (UIView* v : subs) {
        v->layoutIfNeeded();
        v->release();
    }
}

UIView* UIView::hitTest(CGPoint p) {
    if (hidden_ || !userInteractionEnabled_) return nullptr;
    if (p.x < 0 || p.y < 0 || p.x >= bounds_.size.width || p.y >= bounds_.size.height) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        UIView* v = *it;
        CGPoint local{p.x - v->frame_.origin.x + v->bounds_.origin.x, p.y - v->frame_.origin.y + v->bounds_.origin.y};
        if (UIView* hit = v->hitTest(local)) return hit;
    }
    return this;
}

CGPoint UIView::originInWindow() const {
    CGPoint o{};
    for (const UIView* v = this; v; v = v->superview_) {
        o.x += v->frame_.origin.x - v->bounds_.origin.x;
        o.y += v->frame_.origin.y - v->bounds_.origin.y;
    }
    return o;
}

CGPoint UIView::convertPointToView(CGPoint p, const UIView* other) const {
    CGPoint a = originInWindow();
    CGPoint b = other ? other->originInWindow() : CGPoint{};
    return {p.x + a.x - b.x, p.y + a.y - b.y};
}
