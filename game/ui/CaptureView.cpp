/*
 * Freezes another view into an image. settingImageFromView renders the source into an offscreen
 * context and stores the result, and drawRect paints that retained image. setImageCapture requests
 * a redraw, so a new capture shows on the next draw.
 */
#include "ui/CaptureView.h"

#include "image/UIImage.h"
#include "ui/UIGraphics.h"

CaptureView* CaptureView::viewWithFrame(const CGRect& frame) {
    auto* view = new CaptureView();
    // initWithFrame cannot fail, so its result is not checked.
    view->initWithFrame(frame);
    return ns_autorelease(view);
}

CaptureView* CaptureView::viewWithView(UIView* source) {
    auto* view = new CaptureView();
    if (!view->initWithView(source)) {
        view->release();
        return nullptr;
    }
    return ns_autorelease(view);
}

CaptureView::~CaptureView() { CC_SAFE_RELEASE(imageCapture_); }

bool CaptureView::initWithFrame(const CGRect& frame) {
    setFrame(frame);
    return true;
}

bool CaptureView::initWithView(UIView* view) {
    if (!view) return false;
    setFrame(view->frame());
    settingImageFromView(view);
    return true;
}

void CaptureView::setImageCapture(UIImage* image) {
    ns_assign(imageCapture_, image);
    setNeedsDisplay();
}

void CaptureView::settingImageFromView(UIView* view) {
    if (!view) return;
    // At the screen's scale: a picture of one pixel a point blurs the text on a
    // high-density screen, which shows it twice as large.
    UIGraphicsBeginImageContextWithOptions(view->bounds().size, false, 0.0f);
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (cr) view->renderInContext(cr);
    // The image is taken even when no context was available; in that case the render was skipped.
    setImageCapture(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
}

void CaptureView::drawRect(const CGRect& rect) {
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (!cr || !imageCapture_) return;
    CGSize size = imageCapture_->size();
    // Drawn at the image's own size from the origin, not stretched to rect or to the view's
    // bounds.
    UIGraphicsDrawImage(cr, imageCapture_, CGRectMake(0, 0, size.width, size.height));
}
