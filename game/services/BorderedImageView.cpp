/*
 * Draws an image view clipped to rounded corners and then strokes a border over it. Each setter
 * stores its value and asks for a redraw so that drawRect uses it.
 */
#include "services/BorderedImageView.h"

#include <algorithm>
#include <cmath>

#include "ui/UIGraphics.h"

namespace {
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Clamps the radius to between zero and half the shorter side, so a 100x40 rect with radius 30
    // is drawn with radius 20.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}
}  // namespace

BorderedImageView* BorderedImageView::viewWithFrame(const CGRect& frame) {
    auto* view = new BorderedImageView(frame);
    view->autorelease();
    return view;
}

BorderedImageView::~BorderedImageView() { CC_SAFE_RELEASE_NULL(borderColor_); }

void BorderedImageView::setCornerRadius(float radius) {
    cornerRadius_ = radius;
    setNeedsDisplay();
}

void BorderedImageView::setBorderWidth(float width) {
    borderWidth_ = width;
    setNeedsDisplay();
}

void BorderedImageView::setBorderColor(UIColor* color) {
    ns_assign(borderColor_, color);
    setNeedsDisplay();
}

void BorderedImageView::drawRect(const CGRect& rect) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    const CGRect b = bounds();
    cairo_save(cr);
    if (cornerRadius_ > 0) {
        roundedRect(cr, b.origin.x, b.origin.y, b.size.width, b.size.height, cornerRadius_);
        cairo_clip(cr);
    }
    UIImageView::drawRect(rect);
    // Restoring here drops the corner clip, so the border stroke is not clipped by it.
    cairo_restore(cr);
    if (borderWidth_ > 0 && borderColor_) {
        cairo_save(cr);
        // The stroke is centred on its path, so insetting by half the width keeps it inside the
        // bounds. The radius shrinks by the same inset, so width 4 with radius 10 gives radius 8.
        const double inset = borderWidth_ / 2.0;
        roundedRect(cr, b.origin.x + inset, b.origin.y + inset, b.size.width - borderWidth_,
                    b.size.height - borderWidth_, std::max(0.0, double(cornerRadius_) - inset));
        borderColor_->setInContext(cr);
        cairo_set_line_width(cr, borderWidth_);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}
