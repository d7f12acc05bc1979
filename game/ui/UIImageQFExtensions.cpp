#include "ui/UIImageQFExtensions.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <utility>

#include "foundation/Log.h"
#include "image/UIImage.h"
#include "text/FontMap.h"
#include "text/UIFont.h"
#include "ui/UIGraphics.h"

namespace {

// Draws `image` into `drawRect` of a new scale-1 context of `canvas` points and
// answers the result, or nullptr (logged) when no picture came out.
UIImage* drawScaled(const UIImage* image, CGSize canvas, const CGRect& drawRect) {
    UIGraphicsBeginImageContext(canvas);
    if (cairo_t* cr = UIGraphicsGetCurrentContext()) UIGraphicsDrawImage(cr, image, drawRect);
    UIImage* result = UIGraphicsGetImageFromCurrentImageContext();
    if (!result) NSLog("could not scale image");
    UIGraphicsEndImageContext();
    return result;
}

// The picture's rect scaled by one factor so that it covers the target (the
// larger factor) or fits inside it (the smaller), centred along the other axis.
CGRect proportionalRect(CGSize size, CGSize target, bool cover) {
    CGRect rect = CGRectMake(0, 0, size.width, size.height);
    if (CGSizeEqualToSize(size, target)) return rect;
    const float widthFactor = target.width / size.width;
    const float heightFactor = target.height / size.height;
    const float factor = cover ? std::max(widthFactor, heightFactor) : std::min(widthFactor, heightFactor);
    const bool widthTaken = cover ? widthFactor > heightFactor : widthFactor < heightFactor;
    const bool heightTaken = cover ? widthFactor < heightFactor : widthFactor > heightFactor;
    rect.size = CGSizeMake(size.width * factor, size.height * factor);
    if (widthTaken)
        rect.origin.y = (target.height - rect.size.height) * 0.5f;
    else if (heightTaken)
        rect.origin.x = (target.width - rect.size.width) * 0.5f;
    return rect;
}

}  // namespace

namespace UIImageQF {

UIImage* imageAtRect(const UIImage* image, const CGRect& rect) {
    if (!image) return nullptr;
    const ::CGImage& source = image->CGImage();
    // Whole pixels outwards, then cut to the picture.
    const double minX = std::floor(double(CGRectGetMinX(rect))), minY = std::floor(double(CGRectGetMinY(rect)));
    const double maxX = std::ceil(double(CGRectGetMaxX(rect))), maxY = std::ceil(double(CGRectGetMaxY(rect)));
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) return nullptr;
    const double x0 = std::max(minX, 0.0), y0 = std::max(minY, 0.0);
    const double x1 = std::min(maxX, double(source.width)), y1 = std::min(maxY, double(source.height));
    if (!(x1 > x0) || !(y1 > y0)) return nullptr;

    ::CGImage part;
    part.width = uint32_t(x1 - x0);
    part.height = uint32_t(y1 - y0);
    part.bitsPerComponent = source.bitsPerComponent;
    part.alphaInfo = source.alphaInfo;
    part.colorSpace = source.colorSpace;
    part.pixels.resize(size_t(part.width) * part.height * 4);
    const size_t rowBytes = size_t(part.width) * 4;
    for (uint32_t row = 0; row < part.height; ++row) {
        const size_t from = ((size_t(y0) + row) * source.width + size_t(x0)) * 4;
        std::copy_n(source.pixels.begin() + std::ptrdiff_t(from), rowBytes,
                    part.pixels.begin() + std::ptrdiff_t(row * rowBytes));
    }
    return UIImage::imageWithCGImage(std::move(part), 1.0f);
}

UIImage* imageByScalingProportionallyToMinimumSize(const UIImage* image, CGSize targetSize) {
    if (!image) return nullptr;
    return drawScaled(image, targetSize, proportionalRect(image->size(), targetSize, true));
}

UIImage* imageByScalingProportionallyToSize(const UIImage* image, CGSize targetSize) {
    if (!image) return nullptr;
    return drawScaled(image, targetSize, proportionalRect(image->size(), targetSize, false));
}

UIImage* imageByScalingToSize(const UIImage* image, CGSize targetSize) {
    if (!image) return nullptr;
    return drawScaled(image, targetSize, CGRectMake(0, 0, targetSize.width, targetSize.height));
}

UIImage* imageRotatedByRadians(const UIImage* image, float radians) {
    return imageRotatedByDegrees(image, float(double(radians) * 180.0 / std::numbers::pi));
}

UIImage* imageRotatedByDegrees(const UIImage* image, float degrees) {
    if (!image) return nullptr;
    const float angle = float(double(degrees) * std::numbers::pi / 180.0);
    const CGSize size = image->size();
    // The frame of a view of the picture's size turned by the angle.
    const CGRect turned =
        CGRectApplyAffineTransform(CGRectMake(0, 0, size.width, size.height),
                                   CGAffineTransformRotate(CGAffineTransformIdentity, angle));
    const CGSize canvas = turned.size;

    UIGraphicsBeginImageContext(canvas);
    if (cairo_t* cr = UIGraphicsGetCurrentContext()) {
        // The context is already top-down, so the picture is drawn upright
        // without the vertical flip a bottom-up context needs; a positive angle
        // turns it clockwise on screen.
        cairo_translate(cr, canvas.width / 2.0, canvas.height / 2.0);
        cairo_rotate(cr, angle);
        UIGraphicsDrawImage(cr, image, CGRectMake(-size.width / 2, -size.height / 2, size.width, size.height));
    }
    UIImage* result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

UIImage* addText(const UIImage* image, const std::string& text) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    const float width = std::floor(size.width), height = std::floor(size.height);
    if (!(width >= 1.0f) || !(height >= 1.0f)) return nullptr;
    const CGSize canvas = CGSizeMake(width, height);

    UIGraphicsBeginImageContextWithOptions(canvas, false, 1.0f);
    cairo_t* cr = UIGraphicsGetCurrentContext();
    if (cr) {
        UIGraphicsDrawImage(cr, image, CGRectMake(0, 0, width, height));
        UIFont* font = UIFont::fontWithName("Helvetica", 6.0f);
        if (!font) NSLog("addText: no font \"Helvetica\"");
        if (font && !text.empty()) {
            // The stamp's place is given for a bottom-up bitmap: baseline start
            // (60, 390) from the bottom left, turned by -45 degrees there, which
            // runs the text down to the right on screen. In this top-down
            // context that is (60, height - 390) turned by +45 degrees.
            cairo_save(cr);
            cairo_translate(cr, 60.0, double(height) - 390.0);
            cairo_rotate(cr, std::numbers::pi / 4.0);
            cairo_set_source_rgba(cr, 1.0, 0.0, 0.0, 1.0);
            {
                std::lock_guard<std::mutex> hold(text_detail::textLock());
                PangoLayout* layout = text_detail::makeLayout(cr, text, font);
                // One line, as the stamp draws: the layout's top is moved up so
                // its first baseline sits on the origin.
                pango_layout_set_single_paragraph_mode(layout, TRUE);
                const double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
                cairo_move_to(cr, 0.0, -baseline);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
            }
            cairo_restore(cr);
        }
    }
    UIImage* result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

}  // namespace UIImageQF
