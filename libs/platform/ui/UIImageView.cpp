/*
 * Shows one retained picture inside the view's bounds. setImage swaps the picture and drops the
 * cached Cairo surface, so the next drawRect rebuilds the surface from the new picture.
 * imageRectForBounds works out where the picture lands for the content mode. drawRect hands that
 * rectangle and the cached surface to the shared drawing helpers. Every constructor turns touches
 * off.
 */
#include "ui/UIImageView.h"

#include <algorithm>

#include "image/UIImage.h"
#include "ui/UIGraphics.h"

UIImageView::UIImageView() { setUserInteractionEnabled(false); }

UIImageView::UIImageView(const CGRect& frame) : UIView(frame) { setUserInteractionEnabled(false); }

UIImageView::UIImageView(UIImage* image) {
    setUserInteractionEnabled(false);
    setImage(image);
    // The frame is set only for a non-null picture; with nullptr it stays as the default UIView
    // constructor leaves it.
    if (image) setFrame(CGRect{CGPointZero, image->size()});
}

UIImageView* UIImageView::imageViewWithImage(UIImage* image) { return ns_autorelease(new UIImageView(image)); }

UIImageView* UIImageView::imageViewWithFrame(const CGRect& frame) { return ns_autorelease(new UIImageView(frame)); }

UIImageView::~UIImageView() {
    if (surface_) cairo_surface_destroy(surface_);
    CC_SAFE_RELEASE(image_);
}

void UIImageView::setImage(UIImage* image) {
    // Setting the same pointer returns early, so the cached surface is kept and no redraw is
    // scheduled.
    if (image == image_) return;
    ns_assign(image_, image);
    // The cached surface holds the old picture's pixels, so it must go, or the old picture would
    // keep being drawn.
    if (surface_) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }
    setNeedsDisplay();
}

CGSize UIImageView::sizeThatFits(CGSize) const { return image_ ? image_->size() : CGSizeZero; }

CGRect UIImageView::imageRectForBounds(const CGRect& b) const {
    if (!image_) return CGRectZero;
    CGSize s = image_->size();
    // Zero, negative or NaN sizes give an empty rect, which also keeps the divisions below from
    // dividing by zero.
    if (!(s.width > 0) || !(s.height > 0)) return CGRectZero;
    switch (contentMode()) {
        case UIViewContentModeScaleAspectFit:
        case UIViewContentModeScaleAspectFill: {
            // Example: a 100×50 picture in 200×200 bounds gives kx 2 and ky 4. Fit takes 2, giving
            // 200×100 at y 50. Fill takes 4, giving 400×200 at x -100, so it overhangs both sides.
            float kx = b.size.width / s.width, ky = b.size.height / s.height;
            float k = contentMode() == UIViewContentModeScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
            float w = s.width * k, h = s.height * k;
            return CGRectMake(b.origin.x + (b.size.width - w) * 0.5f, b.origin.y + (b.size.height - h) * 0.5f, w, h);
        }
        case UIViewContentModeCenter:
            return CGRectMake(b.origin.x + (b.size.width - s.width) * 0.5f,
                              b.origin.y + (b.size.height - s.height) * 0.5f, s.width, s.height);
        case UIViewContentModeTopLeft: return CGRect{b.origin, s};
        // Every other mode, scale-to-fill included, stretches the picture over the whole bounds.
        default: return b;
    }
}

void UIImageView::drawRect(const CGRect& rect) {
    if (!image_) return;
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr) return;
    // The surface is built on the first draw after a picture change; if that fails, nothing is
    // drawn and the next draw tries again.
    if (!surface_) surface_ = UIGraphicsCreateSurfaceForImage(image_);
    if (!surface_) return;
    UIGraphicsDrawImageSurface(cr, surface_, image_, imageRectForBounds(bounds()));
}
