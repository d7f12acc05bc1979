/*
 * Implements the view tree: geometry, hierarchy, the global first responder, cairo rendering and
 * implicit animations. Every setter of an animatable property calls willChange before storing the
 * value. Inside an animateWithDuration block this records the old value, and commit then turns
 * each changed property into an Animation run by the single UIViewAnimationEngine. stepAnimations
 * advances that engine once per frame, while renderInContext and the presentation getters read the
 * animated values instead of the model ones. A visible change bumps a global render generation
 * rather than redrawing; drawing happens only in renderInContext, which walks the tree
 * depth-first.
 */
#include "ui/UIView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "foundation/Clock.h"
#include "ui/UIApplication.h"
#include "ui/UIGraphics.h"

namespace {
// A process-wide counter raised by every visible change; comparing it between frames tells whether
// anything needs redrawing. It is atomic, so it may be read off the main thread.
std::atomic<uint64_t> g_renderGeneration{1};
UIView* g_firstResponder = nullptr;  // not owned; cleared when it goes away

// The animatable properties; each animation targets one of them and packs its value into a Value.
enum Property { kCenter, kBounds, kTransform, kAlpha, kBackground, kPropertyCount };

// Up to six floats in a fixed layout per property: centre x,y; bounds x,y,w,h; transform
// a,b,c,d,tx,ty; alpha; background r,g,b,a. Unused slots stay 0, so equality compares all six.
struct Value {
    float v[6] = {0, 0, 0, 0, 0, 0};
    bool operator==(const Value&) const = default;
};

// Maps a bounds point into the superview: move the bounds midpoint to the origin, scale (only for
// animated bounds), apply the transform, then move to the centre. Example: bounds (0,0,100,50),
// centre (200,100), identity transform: bounds point (0,0) goes to (-50,-25) and then to (150,75),
// the frame's origin.
CGAffineTransform mapping(CGPoint center, const CGAffineTransform& t, CGPoint mid, float sx, float sy) {
    CGAffineTransform m = CGAffineTransformMake(1, 0, 0, 1, -mid.x, -mid.y);
    if (sx != 1.0f || sy != 1.0f) m = CGAffineTransformConcat(m, CGAffineTransformMake(sx, 0, 0, sy, 0, 0));
    m = CGAffineTransformConcat(m, t);
    return CGAffineTransformConcat(m, CGAffineTransformMake(1, 0, 0, 1, center.x, center.y));
}

// Unit cubic Bezier from (0,0) to (1,1) with control points (x1,y1), (x2,y2): y at x.
double cubicBezier(double x1, double y1, double x2, double y2, double x) {
    auto bx = [&](double t) { return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t; };
    auto by = [&](double t) { return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t; };
    // Bisection on t, which works because x(t) rises with t when the control x values lie in
    // [0,1]. Forty halvings narrow t far below float precision before y is taken at it.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) * 0.5;
        if (bx(t) < x) lo = t; else hi = t;
    }
    return by(t);
}

double applyCurve(unsigned options, double p) {
    if (p <= 0) return 0;
    if (p >= 1) return 1;
    // Bits 16 and 17 select the curve; any value other than the linear, ease-in and ease-out
    // options gets the symmetric (0.42,0,0.58,1) curve. Progress outside 0-1 is pinned before
    // this.
    switch (options & (3u << 16)) {
        case UIViewAnimationOptionCurveLinear: return p;
        case UIViewAnimationOptionCurveEaseIn: return cubicBezier(0.42, 0, 1, 1, p);
        case UIViewAnimationOptionCurveEaseOut: return cubicBezier(0, 0, 0.58, 1, p);
        default: return cubicBezier(0.42, 0, 0.58, 1, p);
    }
}

// Transforms move through scale, shear, rotation and translation, so a turn turns.
struct Decomposed { float sx, sy, k, angle, tx, ty; };
// Splits the linear part into rotation angle, x scale, y scale and shear in the rotated frame, so
// recompose rebuilds the same matrix. Example: a 90-degree turn (a=0, b=1, c=-1, d=0) gives angle
// pi/2, sx 1, sy 1, shear 0.
Decomposed decompose(const Value& m) {
    float a = m.v[0], b = m.v[1], c = m.v[2], d = m.v[3];
    float angle = std::atan2(b, a);
    float cs = std::cos(angle), sn = std::sin(angle);
    return {std::hypot(a, b), -c * sn + d * cs, c * cs + d * sn, angle, m.v[4], m.v[5]};
}
Value recompose(const Decomposed& p) {
    float cs = std::cos(p.angle), sn = std::sin(p.angle);
    return {{p.sx * cs, p.sx * sn, p.k * cs - p.sy * sn, p.k * sn + p.sy * cs, p.tx, p.ty}};
}

// Transforms are mixed in decomposed form with the angle taken the short way round, so going from
// 170 to -170 degrees turns 20 degrees, not 340. Every other property mixes its six floats
// linearly.
Value interpolate(int property, const Value& from, const Value& to, float t) {
    if (property == kTransform) {
        Decomposed a = decompose(from), b = decompose(to);
        float da = b.angle - a.angle;
        if (da > float(M_PI)) da -= float(2 * M_PI);
        if (da < -float(M_PI)) da += float(2 * M_PI);
        auto mix = [t](float x, float y) { return x + (y - x) * t; };
        return recompose({mix(a.sx, b.sx), mix(a.sy, b.sy), mix(a.k, b.k), a.angle + da * t, mix(a.tx, b.tx),
                          mix(a.ty, b.ty)});
    }
    Value r;
    for (int i = 0; i < 6; ++i) r.v[i] = from.v[i] + (to.v[i] - from.v[i]) * t;
    return r;
}
}  // namespace

// --- animation bookkeeping (main thread)

struct UIViewAnimationGroup {
    // A group is shared by all the animations committed by one animateWithDuration call. remaining
    // counts those still live, and finished becomes false if any is cut short. The completion runs
    // once, with that flag, after the last one ends.
    std::function<void(bool)> completion;
    int remaining = 0;
    bool finished = true;
};

struct UIView::Animation {
    UIView* view;  // not owned: a view going away cancels its animations
    int property;
    Value from, to;
    // Times are in Clock seconds. start is the commit time, delay is never negative, and duration
    // is always positive, because commit creates no animation otherwise.
    double start, delay, duration;
    unsigned options;
    std::shared_ptr<UIViewAnimationGroup> group;
};

struct UIViewAnimationEngine {
    struct Record {
        UIView* view;  // retained while the block runs
        int property;
        Value from;
    };
    struct Capture {
        double duration, delay;
        unsigned options;
        std::vector<Record> records;
    };

    // A single engine, created on first use.
    static UIViewAnimationEngine& get() {
        static UIViewAnimationEngine e;
        return e;
    }

    // animations owns its entries, which are deleted in finish. captures is a stack with one entry
    // per animateWithDuration block in progress, so nested blocks record into the innermost one.
    std::vector<UIView::Animation*> animations;
    std::vector<Capture> captures;
    std::vector<std::shared_ptr<UIViewAnimationGroup>> due;  // completions to call on the next step

    // The view's stored value, ignoring animations; a view with no background colour yields all
    // zeros.
    static Value model(const UIView* v, int p) {
        switch (p) {
            case kCenter: return {{v->center_.x, v->center_.y}};
            case kBounds: return {{v->bounds_.origin.x, v->bounds_.origin.y, v->bounds_.size.width, v->bounds_.size.height}};
            case kTransform: {
                const CGAffineTransform& t = v->transform_;
                return {{t.a, t.b, t.c, t.d, t.tx, t.ty}};
            }
            case kAlpha: return {{v->alpha_}};
            default: {
                UIColor* c = v->backgroundColor_;
                if (!c) return {};
                return {{c->red(), c->green(), c->blue(), c->alpha()}};
            }
        }
    }

    // Views with no running animation skip the scan. commit removes any older animation on the
    // same property before adding one, so at most one entry matches.
    UIView::Animation* find(const UIView* v, int p) const {
        if (v->runningAnimations_ == 0) return nullptr;
        for (UIView::Animation* a : animations)
            if (a->view == v && a->property == p) return a;
        return nullptr;
    }

    // 0 before the start (delay), 1 when done, otherwise the eased progress 0-1.
    static double progress(const UIView::Animation& a, double now, bool* done) {
        double elapsed = now - a.start - a.delay;
        bool reverse = a.options & UIViewAnimationOptionAutoreverse;
        bool repeat = a.options & UIViewAnimationOptionRepeat;
        // Example: duration 1 with autoreverse gives a cycle of 2. At elapsed 1.5, the phase is
        // 1.5 and p 1.5 folds to 0.5, halfway back. With repeat the cycle restarts and done never
        // becomes true; without it, the animation is done once elapsed reaches the cycle.
        double cycle = a.duration * (reverse ? 2 : 1);
        *done = false;
        if (elapsed < 0) return 0;
        if (cycle <= 0) {
            *done = true;
            return 1;
        }
        if (!repeat && elapsed >= cycle) {
            *done = true;
            return 1;
        }
        double phase = std::fmod(elapsed, cycle);
        double p = phase / a.duration;
        if (reverse && p > 1) p = 2 - p;
        return applyCurve(a.options, std::clamp(p, 0.0, 1.0));
    }

    // Returns the model value unless an animation is running and not yet done. During the delay
    // progress is 0, so the start value shows.
    Value presentation(const UIView* v, int p) const {
        Value m = model(v, p);
        UIView::Animation* a = find(v, p);
        if (!a) return m;
        bool done = false;
        double t = progress(*a, ns::Clock::current().now(), &done);
        if (done) return m;
        return interpolate(p, a->from, a->to, float(t));
    }

    // Called once per animation, after it has left the list. A cancelled animation marks its group
    // unfinished, and the group's completion is only queued, to run on the next step.
    void finish(UIView::Animation* a, bool finished) {
        a->view->runningAnimations_--;
        if (!finished) a->group->finished = false;
        if (--a->group->remaining == 0) due.push_back(a->group);
        delete a;
    }

    // A negative property removes every animation of the view. Erasing without advancing i keeps
    // the scan correct over the shifted elements.
    void removeFor(UIView* v, int property) {
        for (size_t i = 0; i < animations.size();) {
            UIView::Animation* a = animations[i];
            if (a->view == v && (property < 0 || a->property == property)) {
                animations.erase(animations.begin() + long(i));
                finish(a, false);
            } else {
                ++i;
            }
        }
    }

    // Only the first change of a property within a block is recorded, so the from value is the one
    // before the block. With BeginFromCurrentState, the from value is the on-screen value of a
    // running animation rather than the model. The view is retained until commit so it survives
    // the block.
    void record(UIView* v, int property) {
        Capture& c = captures.back();
        for (const Record& r : c.records)
            if (r.view == v && r.property == property) return;
        Value from = (c.options & UIViewAnimationOptionBeginFromCurrentState) ? presentation(v, property) : model(v, property);
        v->retain();
        c.records.push_back({v, property, from});
    }

    // Runs after the block, so each record's to value is the model as the block left it. A
    // property that ended where it started, or a zero duration, gets no animation and the new
    // value simply shows. Any older animation of the same property is cancelled, its group's
    // completion getting false, and replaced by one starting from the recorded value.
    void commit(Capture& c, const std::function<void(bool)>& completion) {
        auto group = std::make_shared<UIViewAnimationGroup>();
        group->completion = completion;
        double now = ns::Clock::current().now();
        for (Record& r : c.records) {
            Value to = model(r.view, r.property);
            if (r.property == kBackground) {
                // To or from no colour: fade the other colour's alpha.
                if (!r.view->backgroundColor_) to = {{r.from.v[0], r.from.v[1], r.from.v[2], 0}};
                else if (r.from == Value{}) r.from = {{to.v[0], to.v[1], to.v[2], 0}};
            }
            if (c.duration > 0 && !(to == r.from)) {
                removeFor(r.view, r.property);
                auto* a = new UIView::Animation{r.view, r.property, r.from, to, now, std::max(0.0, c.delay),
                                                c.duration, c.options, group};
                r.view->runningAnimations_++;
                group->remaining++;
                animations.push_back(a);
            }
            // Balances the retain taken in record. A live animation keeps only a raw pointer,
            // which the view's destructor removes.
            r.view->release();
        }
        // A block that animated nothing still gets its completion, with true, on the next step.
        if (group->remaining == 0) due.push_back(group);
        UIView::bumpRenderGeneration();
    }

    // Advances every animation by the clock, removing finished ones and completing their groups.
    // It returns whether any remain, so the caller knows whether to keep stepping.
    bool step() {
        double now = ns::Clock::current().now();
        bool changed = false;
        for (size_t i = 0; i < animations.size();) {
            UIView::Animation* a = animations[i];
            bool done = false;
            progress(*a, now, &done);
            // While waiting out its delay an animation shows its start value: nothing to redraw.
            if (done || now >= a->start + a->delay) changed = true;
            if (done) {
                animations.erase(animations.begin() + long(i));
                finish(a, true);
            } else {
                ++i;
            }
        }
        // Moving the list out first means that a completion which cancels an animation queues that
        // group into a fresh due list, run on the next step, rather than into the list being
        // walked.
        if (!due.empty()) {
            // Completions may start new animations.
            auto calls = std::move(due);
            due.clear();
            for (auto& g : calls)
                if (g->completion) g->completion(g->finished);
        }
        if (changed) UIView::bumpRenderGeneration();
        return !animations.empty();
    }
};

// --- life

UIView* UIView::viewWithFrame(const CGRect& frame) { return ns_autorelease(new UIView(frame)); }

// Cancels this view's animations, whose completions then run with false on the next step, and
// drops its first-responder status. Each subview has its superview pointer cleared before it is
// released.
UIView::~UIView() {
    if (runningAnimations_) UIViewAnimationEngine::get().removeFor(this, -1);
    if (g_firstResponder == this) g_firstResponder = nullptr;
    for (UIView* v : subviews_) {
        v->superview_ = nullptr;
        v->release();
    }
    CC_SAFE_RELEASE(backgroundColor_);
    CC_SAFE_RELEASE(maskView_);
}

// Must run before the stored value changes: inside an animation block it records the old value,
// and outside one it does nothing.
void UIView::willChange(int property) {
    auto& e = UIViewAnimationEngine::get();
    if (!e.captures.empty()) e.record(this, property);
}

// --- geometry

CGRect UIView::frame() const {
    // The frame is the axis-aligned box of the bounds placed around the centre, passed through the
    // transform when there is one. Example: bounds 100 by 50 and centre (200,100) give
    // (150,75,100,50).
    CGRect local = CGRectMake(-bounds_.size.width * 0.5f, -bounds_.size.height * 0.5f, bounds_.size.width,
                              bounds_.size.height);
    if (transform_ == CGAffineTransformIdentity)
        return CGRectMake(center_.x + local.origin.x, center_.y + local.origin.y, local.size.width, local.size.height);
    CGRect box = CGRectApplyAffineTransform(local, transform_);
    box.origin.x += center_.x;
    box.origin.y += center_.y;
    return box;
}

void UIView::setFrame(const CGRect& f) {
    // Example with a scale transform of 2: a frame 200 wide sets the bounds width to 100, which
    // frame() scales back to 200. The bounds origin is kept.
    CGRect r = CGRectMake(CGRectGetMinX(f), CGRectGetMinY(f), CGRectGetWidth(f), CGRectGetHeight(f));
    CGSize size = r.size;
    // With a scale-only transform the size is brought back to untransformed
    // points so frame() answers what was set; with a rotation or shear the
    // frame's size becomes the bounds size.
    const CGAffineTransform& t = transform_;
    if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
        size.width /= std::fabs(t.a);
        size.height /= std::fabs(t.d);
    }
    setCenter(CGPointMake(r.origin.x + r.size.width * 0.5f, r.origin.y + r.size.height * 0.5f));
    CGRect b = bounds_;
    b.size = size;
    setBounds(b);
}

void UIView::setBounds(const CGRect& bounds) {
    // Equal bounds do nothing. Only a change of size marks the view for layout and resizes the
    // subviews; an origin-only change just bumps the render generation.
    if (bounds == bounds_) return;
    willChange(kBounds);
    CGSize old = bounds_.size;
    bounds_ = bounds;
    bumpRenderGeneration();
    if (old != bounds.size) {
        setNeedsLayout();
        if (autoresizesSubviews_) {
            // Subviews resize from a copy of the list, each given the old size so it can measure
            // the change.
            std::vector<UIView*> subs = subviews_;
            for (UIView* v : subs) v->applyAutoresizing(old);
        }
    }
}

void UIView::setCenter(CGPoint center) {
    if (center == center_) return;
    willChange(kCenter);
    center_ = center;
    bumpRenderGeneration();
}

void UIView::setTransform(const CGAffineTransform& t) {
    if (t == transform_) return;
    willChange(kTransform);
    transform_ = t;
    bumpRenderGeneration();
}

void UIView::setContentScaleFactor(float scale) {
    if (scale == contentScaleFactor_) return;
    contentScaleFactor_ = scale;
    setNeedsLayout();
    bumpRenderGeneration();
}

// Runs on each subview when its superview's size changes. Along each axis, the change is shared
// among the flexible parts (low margin, size, high margin) in proportion to their current lengths.
// Example: width 300 to 400, view x 50 width 100, with flexible width and right margin: the size
// of 100 and right margin of 150 sum to 250, so the width grows by 40 to 140, x stays 50 and the
// right margin takes 60.
void UIView::applyAutoresizing(CGSize oldSuperSize) {
    if (autoresizingMask_ == UIViewAutoresizingNone || !superview_) return;
    CGSize newSuperSize = superview_->bounds_.size;
    CGRect f = frame();
    // One axis: the flexible parts share the change in proportion to their sizes.
    auto axis = [](float& pos, float& len, float oldSuper, float newSuper, bool flexLow, bool flexLen, bool flexHigh) {
        float delta = newSuper - oldSuper;
        if (delta == 0 || !(flexLow || flexLen || flexHigh)) return;
        float low = pos, high = oldSuper - pos - len;
        float sum = (flexLow ? low : 0) + (flexLen ? len : 0) + (flexHigh ? high : 0);
        int count = int(flexLow) + int(flexLen) + int(flexHigh);
        // If every flexible part has zero length, the change is split evenly among them, and the
        // size never goes negative. The high margin needs no variable of its own: it is whatever
        // is left over.
        auto share = [&](float part) { return sum > 0 ? delta * part / sum : delta / float(count); };
        if (flexLow) pos += share(low);
        if (flexLen) len = std::max(0.0f, len + share(len));
    };
    unsigned m = autoresizingMask_;
    axis(f.origin.x, f.size.width, oldSuperSize.width, newSuperSize.width, m & UIViewAutoresizingFlexibleLeftMargin,
         m & UIViewAutoresizingFlexibleWidth, m & UIViewAutoresizingFlexibleRightMargin);
    axis(f.origin.y, f.size.height, oldSuperSize.height, newSuperSize.height, m & UIViewAutoresizingFlexibleTopMargin,
         m & UIViewAutoresizingFlexibleHeight, m & UIViewAutoresizingFlexibleBottomMargin);
    setFrame(f);
}

// The model mapping from this view's bounds to its superview's.
CGAffineTransform UIView::toSuperview() const {
    CGPoint mid{bounds_.origin.x + bounds_.size.width * 0.5f, bounds_.origin.y + bounds_.size.height * 0.5f};
    return mapping(center_, transform_, mid, 1, 1);
}

// The same mapping built from presentation values. An animated bounds size scales the content by
// presentation size over model size, so model width 100 shown at 50 gives sx 0.5. Zero-size bounds
// use 1.
CGAffineTransform UIView::presentationTransformToSuperview() const {
    if (runningAnimations_ == 0) return toSuperview();
    CGRect pb = presentationBounds();
    float sx = bounds_.size.width > 0 ? pb.size.width / bounds_.size.width : 1.0f;
    float sy = bounds_.size.height > 0 ? pb.size.height / bounds_.size.height : 1.0f;
    CGPoint mid{pb.origin.x + bounds_.size.width * 0.5f, pb.origin.y + bounds_.size.height * 0.5f};
    return mapping(presentationCenter(), presentationTransform(), mid, sx, sy);
}

// --- appearance

void UIView::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    bumpRenderGeneration();
}

void UIView::setAlpha(float alpha) {
    // Clamped before the comparison, so setting 1.5 on a view already at 1 is no change and
    // records nothing.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == alpha_) return;
    willChange(kAlpha);
    alpha_ = alpha;
    bumpRenderGeneration();
}

void UIView::setBackgroundColor(UIColor* color) {
    // Compared by pointer: an equal colour in a different object still counts as a change.
    if (color == backgroundColor_) return;
    willChange(kBackground);
    ns_assign(backgroundColor_, color);
    bumpRenderGeneration();
}

void UIView::setClipsToBounds(bool clip) {
    if (clip == clipsToBounds_) return;
    clipsToBounds_ = clip;
    bumpRenderGeneration();
}

void UIView::setContentMode(UIViewContentMode mode) {
    if (mode == contentMode_) return;
    contentMode_ = mode;
    setNeedsDisplay();
}

void UIView::setMaskView(UIView* mask) {
    // A view cannot mask itself. The mask is retained but not added as a subview; renderInContext
    // draws it separately.
    if (mask == maskView_ || mask == this) return;
    ns_assign(maskView_, mask);
    bumpRenderGeneration();
}

UIView* UIView::viewWithTag(int tag) {
    // Searches depth-first, this view before its subviews, and the first match wins.
    if (tag_ == tag) return this;
    for (UIView* v : subviews_)
        if (UIView* found = v->viewWithTag(tag)) return found;
    return nullptr;
}

// --- hierarchy

void UIView::addSubview(UIView* view) { insertSubviewAtIndex(view, subviews_.size()); }

void UIView::insertSubviewAtIndex(UIView* view, size_t index) {
    // A view cannot hold itself or one of its ancestors.
    if (!view || view == this || isDescendantOfView(view)) return;
    view->retain();
    // Already a subview, so only the order changes and didMoveToSuperview is not called. The index
    // counts positions before removal, so it is reduced when it lies past the old slot: in
    // [A,B,C], moving A to 3 gives [B,C,A]. The retain just taken is dropped, since the view
    // already holds one.
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        size_t old = size_t(it - subviews_.begin());
        subviews_.erase(it);
        if (index > old) --index;
        subviews_.insert(subviews_.begin() + long(std::min(index, subviews_.size())), view);
        view->release();
        bumpRenderGeneration();
        return;
    }
    // Moved from another superview: one didMoveToSuperview, once it is in place.
    if (view->superview_) {
        // Drops the old superview's reference, so the retain at the top becomes the new
        // superview's.
        view->detachFromSuperview();
        view->release();
    }
    // An out-of-range index appends.
    subviews_.insert(subviews_.begin() + long(std::min(index, subviews_.size())), view);
    view->superview_ = this;
    bumpRenderGeneration();
    view->didMoveToSuperview();
}

void UIView::detachFromSuperview() {
    // Callers check that superview_ is set first. Any first responder inside the removed subtree
    // resigns before the subtree leaves the tree.
    UIView* parent = superview_;
    parent->willRemoveSubview(this);
    if (g_firstResponder && g_firstResponder->isDescendantOfView(this)) g_firstResponder->resignFirstResponder();
    auto& siblings = parent->subviews_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    superview_ = nullptr;
    bumpRenderGeneration();
}

void UIView::removeFromSuperview() {
    if (!superview_) return;
    detachFromSuperview();
    didMoveToSuperview();  // the superview's reference keeps this alive until here
    release();
}

void UIView::bringSubviewToFront(UIView* view) {
    // Both only reorder this view's own subviews, through the reorder path of
    // insertSubviewAtIndex.
    if (!view || view->superview_ != this) return;
    insertSubviewAtIndex(view, subviews_.size());
}

void UIView::sendSubviewToBack(UIView* view) {
    if (!view || view->superview_ != this) return;
    insertSubviewAtIndex(view, 0);
}

bool UIView::isDescendantOfView(const UIView* view) const {
    // A view counts as its own descendant.
    if (!view) return false;
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

UIWindow* UIView::window() const {
    // The nearest UIWindow among this view and its ancestors, or null when the tree has none.
    for (const UIView* v = this; v; v = v->superview_)
        if (auto* w = dynamic_cast<const UIWindow*>(v)) return const_cast<UIWindow*>(w);
    return nullptr;
}

void UIView::layoutIfNeeded() {
    // Works top-down: this view's layoutSubviews runs before its subviews are visited, and each
    // runs at most once per pending setNeedsLayout. Subviews are retained while they are visited.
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

// --- drawing

void UIView::setNeedsDisplay() { bumpRenderGeneration(); }

// Relaxed ordering: the counter orders no other memory.
uint64_t UIView::renderGeneration() { return g_renderGeneration.load(std::memory_order_relaxed); }

void UIView::bumpRenderGeneration() { g_renderGeneration.fetch_add(1, std::memory_order_relaxed); }

// Draws this view and its subtree in the view's bounds coordinates: the background, then drawRect,
// then each visible subview under its presentation mapping, with later subviews on top. Nothing is
// drawn for a hidden or fully transparent view, or without a context.
void UIView::renderInContext(cairo_t* cr) {
    if (hidden_ || !cr) return;
    float alpha = presentationAlpha();
    if (alpha <= 0.0f) return;
    CGRect pb = runningAnimations_ ? presentationBounds() : bounds_;
    // The area shown: the (possibly scrolling) origin with the model size; the
    // presentation size only stretches it.
    CGRect area{pb.origin, bounds_.size};

    cairo_save(cr);
    if (clipsToBounds_) {
        cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
        cairo_clip(cr);
    }
    // A translucent or masked view draws into a group first and is composited once, so its
    // overlapping subviews do not show through one another at reduced alpha.
    bool group = alpha < 1.0f || maskView_;
    if (group) cairo_push_group(cr);

    float bg[4];
    presentationBackgroundRGBA(bg);
    if (bg[3] > 0.0f) {
        cairo_set_source_rgba(cr, bg[0], bg[1], bg[2], bg[3]);
        cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
        cairo_fill(cr);
    }

    // drawRect gets its own saved state and the pushed current context, so its changes do not leak
    // into subview drawing; it receives the model bounds.
    cairo_save(cr);
    UIGraphicsPushContext(cr);
    drawRect(bounds_);
    UIGraphicsPopContext();
    cairo_restore(cr);

    // Copy: drawing code may change the hierarchy.
    std::vector<UIView*> subs = subviews_;
    for (UIView* v : subs) v->retain();
    for (UIView* v : subs) {
        if (!v->hidden_) {
            cairo_save(cr);
            CGAffineTransform m = v->presentationTransformToSuperview();
            cairo_matrix_t cm;
            cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
            cairo_transform(cr, &cm);
            v->renderInContext(cr);
            cairo_restore(cr);
        }
        v->release();
    }

    if (group) {
        cairo_pattern_t* content = cairo_pop_group(cr);
        // The mask is drawn with its own mapping into this view's space, and its alpha then masks
        // the grouped content before the view's alpha is applied.
        if (maskView_) {
            cairo_push_group(cr);
            CGAffineTransform m = maskView_->presentationTransformToSuperview();
            cairo_matrix_t cm;
            cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
            cairo_save(cr);
            cairo_transform(cr, &cm);
            maskView_->renderInContext(cr);
            cairo_restore(cr);
            cairo_pattern_t* mask = cairo_pop_group(cr);
            cairo_push_group(cr);
            cairo_set_source(cr, content);
            cairo_mask(cr, mask);
            cairo_pattern_destroy(content);
            cairo_pattern_destroy(mask);
            content = cairo_pop_group(cr);
        }
        cairo_set_source(cr, content);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(content);
    }
    cairo_restore(cr);
}

// --- hit testing and conversion

UIView* UIView::hitTest(CGPoint p, UIEvent* event) {
    // Takes a point in this view's bounds coordinates. Hidden, non-interactive or nearly
    // transparent (under 0.01) views, and points outside the bounds, hit nothing. Subviews are
    // tried from front to back using their model mappings, so an animating view is hit where its
    // model places it.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01f) return nullptr;
    if (!pointInside(p, event)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        UIView* v = *it;
        CGPoint local = CGPointApplyAffineTransform(p, CGAffineTransformInvert(v->toSuperview()));
        if (UIView* hit = v->hitTest(local, event)) return hit;
    }
    return this;
}

// Uses the bounds in this view's own coordinates, so the check does not depend on the transform.
bool UIView::pointInside(CGPoint p, UIEvent*) const { return CGRectContainsPoint(bounds_, p); }

namespace {
// Bounds point -> the root ancestor's bounds point (the window's coordinates).
CGAffineTransform toRoot(const UIView* v) {
    CGAffineTransform m = CGAffineTransformIdentity;
    // Stops below the root. The root's own mapping is left out, so the root's bounds coordinates
    // are the window's. Each step applies the child's mapping, then its ancestor's.
    for (; v && v->superview(); v = v->superview()) {
        CGRect b = v->bounds();
        CGPoint mid{b.origin.x + b.size.width * 0.5f, b.origin.y + b.size.height * 0.5f};
        m = CGAffineTransformConcat(m, mapping(v->center(), v->transform(), mid, 1, 1));
    }
    return m;
}
}  // namespace

CGPoint UIView::convertPointToView(CGPoint p, const UIView* other) const {
    CGPoint inRoot = CGPointApplyAffineTransform(p, toRoot(this));
    // A null view means the root's coordinates.
    if (!other) return inRoot;
    return CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(toRoot(other)));
}

CGPoint UIView::convertPointFromView(CGPoint p, const UIView* other) const {
    CGPoint inRoot = other ? CGPointApplyAffineTransform(p, toRoot(other)) : p;
    return CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(toRoot(this)));
}

CGRect UIView::convertRectToView(const CGRect& r, const UIView* other) const {
    CGAffineTransform m = toRoot(this);
    if (other) m = CGAffineTransformConcat(m, CGAffineTransformInvert(toRoot(other)));
    // The rect goes through the same mappings; with a rotation, the result is the bounding box of
    // the mapped rect.
    return CGRectApplyAffineTransform(r, m);
}

// Passes the scroll up the superview chain, returning false at the root.
bool UIView::scrollWheel(CGPoint delta) { return superview_ ? superview_->scrollWheel(delta) : false; }

// --- responder chain

UIView* UIView::firstResponder() { return g_firstResponder; }

bool UIView::becomeFirstResponder() {
    // Only one view is first responder at a time. The current one is asked to resign, and a
    // refusal leaves it in place.
    if (g_firstResponder == this) return true;
    if (!canBecomeFirstResponder()) return false;
    if (g_firstResponder && !g_firstResponder->resignFirstResponder()) return false;
    g_firstResponder = this;
    return true;
}

bool UIView::resignFirstResponder() {
    // Always succeeds; for a view that is not first responder, nothing changes.
    if (g_firstResponder == this) g_firstResponder = nullptr;
    return true;
}

// --- animations

void UIView::animateWithDuration(double duration, double delay, unsigned options,
                                 const std::function<void()>& animations,
                                 const std::function<void(bool finished)>& completion) {
    // Opens a capture, runs the block so that setters record old values through willChange, then
    // closes the capture and commits it. Taking the capture off the stack before commit gives a
    // call nested inside another block its own capture.
    auto& e = UIViewAnimationEngine::get();
    e.captures.push_back({duration, delay, options, {}});
    if (animations) animations();
    UIViewAnimationEngine::Capture c = std::move(e.captures.back());
    e.captures.pop_back();
    e.commit(c, completion);
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 const std::function<void(bool finished)>& completion) {
    // Shorthand with no delay and no options.
    animateWithDuration(duration, 0, 0, animations, completion);
}

namespace {
struct FrameHooks {
    // Tokens start at 1 and only grow, so a removed token is not handed out again.
    int next = 1;
    std::vector<std::pair<int, std::function<void(double)>>> hooks;
};
FrameHooks& frameHooks() {
    static FrameHooks h;
    return h;
}
}  // namespace

int UIView::addFrameHook(std::function<void(double now)> hook) {
    FrameHooks& h = frameHooks();
    h.hooks.emplace_back(h.next, std::move(hook));
    return h.next++;
}

void UIView::removeFrameHook(int token) {
    auto& hooks = frameHooks().hooks;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [token](auto& e) { return e.first == token; }), hooks.end());
}

bool UIView::stepAnimations() {
    // Animations advance before the hooks run. The return value reports only animations, not
    // hooks.
    bool running = UIViewAnimationEngine::get().step();
    if (!frameHooks().hooks.empty()) {
        double now = ns::Clock::current().now();
        // Copy: a hook may remove itself.
        auto hooks = frameHooks().hooks;
        for (auto& [token, hook] : hooks) hook(now);
    }
    return running;
}

bool UIView::hasRunningAnimations() { return !UIViewAnimationEngine::get().animations.empty(); }

void UIView::removeAllAnimations() {
    // Cancelled animations complete with false on the next step, and the view jumps to its model
    // values.
    if (runningAnimations_ == 0) return;
    UIViewAnimationEngine::get().removeFor(this, -1);
    bumpRenderGeneration();
}

CGAffineTransform UIView::presentationTransform() const {
    // Each presentation getter returns the model value directly when the view has nothing running.
    if (!runningAnimations_) return transform_;
    Value v = UIViewAnimationEngine::get().presentation(this, kTransform);
    return {v.v[0], v.v[1], v.v[2], v.v[3], v.v[4], v.v[5]};
}

float UIView::presentationAlpha() const {
    if (!runningAnimations_) return alpha_;
    return UIViewAnimationEngine::get().presentation(this, kAlpha).v[0];
}

CGPoint UIView::presentationCenter() const {
    if (!runningAnimations_) return center_;
    Value v = UIViewAnimationEngine::get().presentation(this, kCenter);
    return {v.v[0], v.v[1]};
}

CGRect UIView::presentationBounds() const {
    if (!runningAnimations_) return bounds_;
    Value v = UIViewAnimationEngine::get().presentation(this, kBounds);
    return {{v.v[0], v.v[1]}, {v.v[2], v.v[3]}};
}

CGRect UIView::presentationFrame() const {
    // Built the same way as frame(), from presentation values.
    CGRect b = presentationBounds();
    CGRect local = CGRectMake(-b.size.width * 0.5f, -b.size.height * 0.5f, b.size.width, b.size.height);
    CGRect box = CGRectApplyAffineTransform(local, presentationTransform());
    CGPoint c = presentationCenter();
    box.origin.x += c.x;
    box.origin.y += c.y;
    return box;
}

void UIView::presentationBackgroundRGBA(float rgba[4]) const {
    // No colour gives zeros, so alpha is 0 and renderInContext skips the fill.
    Value v = runningAnimations_ ? UIViewAnimationEngine::get().presentation(this, kBackground)
                                 : UIViewAnimationEngine::model(this, kBackground);
    for (int i = 0; i < 4; ++i) rgba[i] = v.v[i];
}

void UIView::sizeToFit() {
    // Resizes to sizeThatFits while keeping the frame origin. Changing the bounds grows or shrinks
    // the frame around the centre, so the centre then moves by the drift of the origin. Example:
    // frame (0,0,100,50) fitting to 60 by 20 lands at (20,15); the centre moves from (50,25) to
    // (30,10), putting the origin back at (0,0).
    CGSize s = sizeThatFits(bounds_.size);
    CGPoint origin = frame().origin;
    CGRect b = bounds_;
    b.size = s;
    setBounds(b);
    CGRect now = frame();
    setCenter(CGPointMake(center_.x + origin.x - now.origin.x, center_.y + origin.y - now.origin.y));
}
