/*
 * Draws an image tinted with a colour using cairo. Inside a group, the tint fills the rectangle
 * and the image is laid over it with the overlay operator. The group is then painted through the
 * image's alpha as a mask. Without a tint the image is drawn unchanged. setTintColor asks for a
 * redraw; setImage does not.
 */
#include "ui/QFTintedImageView.h"

#include <cairo.h>

#include "image/UIImage.h"
#include "ui/UIColor.h"
#include "ui/UIGraphics.h"

QFTintedImageView* QFTintedImageView::viewWithImage(UIImage* image) {
    auto* view = new QFTintedImageView();
    view->initWithImage(image);
    return ns_autorelease(view);
}

bool QFTintedImageView::initWithImage(UIImage* image) {
    // A null image gives a zero-sized frame.
    const CGSize size = image ? image->size() : CGSizeZero;
    setFrame(CGRectMake(0, 0, size.width, size.height));
    setImage(image);
    setOpaque(false);
    return true;
}

QFTintedImageView::~QFTintedImageView() {
    ns_release(image_);
    ns_release(tintColor_);
}

void QFTintedImageView::setImage(UIImage* image) { ns_assign(image_, image); }

void QFTintedImageView::setTintColor(UIColor* color) {
    ns_assign(tintColor_, color);
    setNeedsDisplay();
}

void QFTintedImageView::drawRect(const CGRect& rect) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr || !image_) return;
    if (!tintColor_) {
        UIGraphicsDrawImage(cr, image_, rect);
        return;
    }
    cairo_surface_t* picture = UIGraphicsCreateSurfaceForImage(image_);
    if (!picture) return;

    // The context is top-down already, so the picture needs no flip here.
    cairo_save(cr);
    // The group collects the tint and the overlaid picture into one source pattern.
    cairo_push_group(cr);
    // The tint over the whole rectangle, then the picture blended over it.
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_source_rgba(cr, tintColor_->red(), tintColor_->green(), tintColor_->blue(), tintColor_->alpha());
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVERLAY);
    UIGraphicsDrawImageSurface(cr, picture, image_, rect);
    cairo_pop_group_to_source(cr);

    // Kept only where the picture is: its alpha is the clip mask, laid over the
    // rectangle as the picture is.
    const ::CGImage& img = image_->CGImage();
    // A zero-sized rectangle skips the masking, which would divide by zero, so nothing is painted.
    if (rect.size.width > 0 && rect.size.height > 0) {
        cairo_pattern_t* tinted = cairo_get_source(cr);
        // An extra reference keeps the group pattern valid while other sources are set; it is
        // released at the end.
        cairo_pattern_reference(tinted);
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(picture);
        cairo_matrix_t m;
        // Maps user space to image pixels: a point is moved by -origin and then scaled, so the
        // rectangle's corner lands on pixel (0, 0). A 100-pixel-wide image in a 50-point rectangle
        // scales by 2.
        cairo_matrix_init_scale(&m, img.width / double(rect.size.width), img.height / double(rect.size.height));
        cairo_matrix_translate(&m, -rect.origin.x, -rect.origin.y);
        cairo_pattern_set_matrix(mask, &m);
        // PAD repeats the edge pixels for samples outside the image, and the clip keeps the paint
        // inside the rectangle.
        cairo_pattern_set_extend(mask, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(mask, CAIRO_FILTER_GOOD);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(cr);
        cairo_set_source(cr, tinted);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
        cairo_pattern_destroy(tinted);
    }
    cairo_restore(cr);
    cairo_surface_destroy(picture);
}
