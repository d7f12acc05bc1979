/*
 * Draws a window's view tree into a Cairo ARGB32 image surface that is composited over the GL
 * frame, and redraws only when the view render generation, target, occluder or pixel size changed.
 * update finds the root with topOf and asks mayDraw whether anything could reach the buffer. If
 * so, it clears the surface, maps the target's bounds onto the pixels and calls renderTree.
 * renderTree draws the root normally or, when an occluder is in the tree, through renderAround,
 * which skips whatever lies behind it. After drawing, a scan of the alpha bytes sets hasContent_,
 * and version_ is bumped whenever the pixels are redrawn or cleared.
 */
#include "ui/UIOverlayRenderer.h"

#include <cstring>
#include <typeinfo>

#include "device/UIScreen.h"
#include "ui/UIApplication.h"

namespace {
// cairo_transform multiplies onto the current matrix rather than replacing it; the field order a,
// b, c, d, tx, ty matches cairo_matrix_init's xx, yx, xy, yy, x0, y0.
void applyTransform(cairo_t* cr, const CGAffineTransform& m) {
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_transform(cr, &cm);
}

// A hidden or fully transparent view contributes nothing, and neither do its subviews, so callers
// stop at it.
bool shows(const UIView* v) { return !v->isHidden() && v->presentationAlpha() > 0.0f; }

// Whether a view could put anything on the buffer (the occluder's own content and
// its ancestors' never do).
bool mayDraw(const UIView* v, const UIView* occluder) {
    if (!shows(v)) return false;
    // When v holds the occluder, v's own background and drawRect output land behind the GL frame,
    // so only its subviews are tested.
    bool hidesBehind = occluder && occluder->isDescendantOfView(v);
    if (!hidesBehind) {
        if (typeid(*v) != typeid(UIView)) return true;  // subclasses may draw in drawRect
        float bg[4];
        // A plain UIView's own content is only its background fill, so a nonzero background alpha
        // is the test.
        v->presentationBackgroundRGBA(bg);
        if (bg[3] > 0.0f) return true;
    }
    for (const UIView* s : v->subviews())
        if (mayDraw(s, occluder)) return true;
    return false;
}

// A view that holds the occluder: its own content and the subviews before the
// occluder's branch are behind the GL frame; the rest draws as usual.
void renderAround(cairo_t* cr, UIView* v, const UIView* occluder) {
    if (!shows(v)) return;
    float alpha = v->presentationAlpha();
    CGRect pb = v->presentationBounds();
    cairo_save(cr);
    if (v->clipsToBounds()) {
        // The clip keeps subviews drawn after the occluder's branch inside this view, as a normal
        // render would.
        cairo_rectangle(cr, pb.origin.x, pb.origin.y, v->bounds().size.width, v->bounds().size.height);
        cairo_clip(cr);
    }
    // Below full opacity the subviews are drawn into a group and painted once with alpha, so
    // overlapping children do not blend with each other.
    bool group = alpha < 1.0f;
    if (group) cairo_push_group(cr);
    std::vector<UIView*> subs = v->subviews();
    // Every subview is retained before the loop and released as the loop passes it, whether or not
    // it was drawn.
    for (UIView* s : subs) s->retain();
    // Once v is the occluder itself, all of its subviews are in front of the GL frame.
    bool above = v == occluder;
    for (UIView* s : subs) {
        // Siblings before the branch holding the occluder are skipped, the branch is recursed
        // into, and later siblings draw fully. For example, with subviews [A, B holding GL, C], A
        // is skipped, B recurses and C is drawn.
        bool branch = !above && occluder->isDescendantOfView(s);
        if ((above || branch) && !s->isHidden()) {
            cairo_save(cr);
            applyTransform(cr, s->presentationTransformToSuperview());
            if (branch) renderAround(cr, s, occluder);
            else s->renderInContext(cr);
            cairo_restore(cr);
        }
        if (branch) above = true;
        s->release();
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

// Walks superviews up to the top of the tree.
const UIView* topOf(const UIView* v) {
    while (v->superview()) v = v->superview();
    return v;
}
}  // namespace

UIOverlayRenderer::~UIOverlayRenderer() {
    if (surface_) cairo_surface_destroy(surface_);
}

// Without a surface the stride is 0, matching data() returning nullptr.
int UIOverlayRenderer::stride() const { return surface_ ? cairo_image_surface_get_stride(surface_) : 0; }

const uint8_t* UIOverlayRenderer::data() const { return surface_ ? cairo_image_surface_get_data(surface_) : nullptr; }

void UIOverlayRenderer::renderTree(cairo_t* cr, const UIView* target, const UIView* occluder) {
    if (!cr || !target) return;
    UIView* root = const_cast<UIView*>(topOf(target));
    // An occluder from another tree hides nothing there and is ignored.
    if (occluder && !occluder->isDescendantOfView(root)) occluder = nullptr;
    // Root bounds coordinates -> target bounds coordinates.
    if (target != root) {
        // Three points mapped from window coordinates give the affine map: o is where the origin
        // lands, and x - o and y - o are the images of the unit vectors. For example, a target at
        // (100, 50) with no scaling gives o = (-100, -50) and x = (-99, -50), so a = 1, b = 0, c =
        // 0, d = 1, tx = -100, ty = -50.
        CGPoint o = target->convertPointFromView(CGPointZero, nullptr);
        CGPoint x = target->convertPointFromView(CGPointMake(1, 0), nullptr);
        CGPoint y = target->convertPointFromView(CGPointMake(0, 1), nullptr);
        applyTransform(cr, {x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y});
    }
    if (occluder) renderAround(cr, root, occluder);
    else root->renderInContext(cr);
}

bool UIOverlayRenderer::update(UIView* target, int w, int h, const UIView* occluder) {
    uint64_t generation = UIView::renderGeneration();
    if (valid_ && generation == generation_ && target == target_ && occluder == occluder_ && w == width_ &&
        h == height_)
        return false;
    // Taken before any change, so the clearing paths report a change only if something was visible
    // before.
    bool hadContent = hasContent_;
    generation_ = generation;
    target_ = target;
    occluder_ = occluder;
    valid_ = true;

    // No size or no target frees the buffer; the call answers true only if pixels were showing
    // before.
    if (w <= 0 || h <= 0 || !target) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = nullptr;
        width_ = height_ = 0;
        hasContent_ = false;
        ++version_;
        return hadContent;
    }
    // Nothing to draw (only the GL view in the window): no buffer is made (the
    // launch's first frames need no drawing library), none is cleared or scanned.
    const UIView* root = topOf(target);
    // The same filtering as renderTree, so mayDraw judges the same tree that would be drawn.
    const UIView* occ = occluder && occluder->isDescendantOfView(root) ? occluder : nullptr;
    if (!mayDraw(root, occ)) {
        // On a resize the old buffer is dropped; otherwise a buffer that held pixels is zeroed so
        // data() reads as transparent.
        if (surface_ && (w != width_ || h != height_)) {
            cairo_surface_destroy(surface_);
            surface_ = nullptr;
        } else if (hasContent_) {
            cairo_surface_flush(surface_);
            // Cairo requires a flush before the pixels are written directly, and mark_dirty
            // afterwards.
            std::memset(cairo_image_surface_get_data(surface_), 0, size_t(stride()) * h);
            cairo_surface_mark_dirty(surface_);
        }
        if (hasContent_) ++version_;
        width_ = w;
        height_ = h;
        hasContent_ = false;
        return hadContent;
    }
    if (!surface_ || w != width_ || h != height_) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        width_ = w;
        height_ = h;
        hadContent = true;  // a new buffer: report a change
        // On a failed surface the call still answers true, since the earlier buffer is gone.
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface_);
            surface_ = nullptr;
            width_ = height_ = 0;
            hasContent_ = false;
            return true;
        }
    }

    cairo_t* cr = cairo_create(surface_);
    // CLEAR wipes the previous frame; OVER then restores normal compositing for the views.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    CGRect b = target->bounds();
    if (b.size.width > 0 && b.size.height > 0) {
        // For example, bounds of 320×480 drawn at 640×960 scale by 2 on each axis, and the
        // translate moves the bounds origin to pixel (0, 0).
        cairo_scale(cr, w / b.size.width, h / b.size.height);
        cairo_translate(cr, -b.origin.x, -b.origin.y);
        renderTree(cr, target, occ);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface_);

    // Anything visible at all?
    hasContent_ = false;
    const uint8_t* p = cairo_image_surface_get_data(surface_);
    int s = stride();
    // Each ARGB32 pixel is a native-endian uint32 with alpha in the top byte; the scan stops at
    // the first nonzero alpha.
    for (int y = 0; y < h && !hasContent_; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(p + size_t(y) * s);
        for (int x = 0; x < w; ++x)
            if (row[x] >> 24) {
                hasContent_ = true;
                break;
            }
    }
    ++version_;
    return true;
}

bool UIOverlayRenderer::update() {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    // Without a key window the buffer is freed and the size drops to 0.
    if (!window) return update(nullptr, 0, 0);
    float scale = UIScreen::mainScreen().scale();
    CGSize size = window->bounds().size;
    // Points times screen scale, rounded, for example 375×667 at scale 2 gives 750×1334; no
    // occluder is passed.
    return update(window, int(std::lround(size.width * scale)), int(std::lround(size.height * scale)));
}

void UIOverlayRenderer::copyPremultipliedRGBA(std::vector<uint8_t>* out) const {
    // Zero-filled first, so with no surface the output is a transparent image of the current size,
    // which can be nonzero after the nothing-to-draw resize path.
    out->assign(size_t(width_) * height_ * 4, 0);
    const uint8_t* p = data();
    if (!p) return;
    int s = stride();
    uint8_t* o = out->data();
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(p + size_t(y) * s);
        for (int x = 0; x < width_; ++x, o += 4) {
            // Unpacks the native uint32 into R, G, B, A bytes; the colours stay premultiplied.
            uint32_t v = row[x];
            o[0] = uint8_t(v >> 16);
            o[1] = uint8_t(v >> 8);
            o[2] = uint8_t(v);
            o[3] = uint8_t(v >> 24);
        }
    }
}
