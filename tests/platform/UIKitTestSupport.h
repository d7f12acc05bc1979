#pragma once
// Helpers of the UIKit view tests: views drawn into image contexts and their
// pixels read back (straight RGBA, rows top first).
#include <cstdint>
#include <ostream>
#include <vector>

#include "image/UIImage.h"
#include "ui/UIColor.h"
#include "ui/UIGraphics.h"
#include "ui/UIView.h"

namespace uikit_test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    static Picture of(const UIImage* image) {
        Picture p;
        if (!image) return p;
        p.width = int(image->CGImage().width);
        p.height = int(image->CGImage().height);
        p.rgba = image->CGImage().pixels;
        return p;
    }
    // Pixel (x, y) from the top left; transparent outside.
    Rgba at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        const uint8_t* q = &rgba[(size_t(y) * width + x) * 4];
        return {q[0], q[1], q[2], q[3]};
    }
    // Pixels with some alpha.
    int inked(int threshold = 0) const {
        int n = 0;
        for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] > threshold;
        return n;
    }
    // Bounding box of the inked pixels, (0,0,0,0) when none.
    CGRect inkBox(int threshold = 0) const {
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y).a > threshold) {
                    if (x < x0) x0 = x;
                    if (y < y0) y0 = y;
                    if (x > x1) x1 = x;
                    if (y > y1) y1 = y;
                }
        if (x1 < 0) return CGRectZero;
        return CGRectMake(float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1));
    }
};

// The view drawn alone (its bounds filling a new image context).
inline Picture render(UIView* view, float scale) {
    CGRect b = view->bounds();
    UIGraphicsBeginImageContextWithOptions(b.size, false, scale);
    cairo_t* cr = UIGraphicsGetCurrentContext();
    cairo_translate(cr, -b.origin.x, -b.origin.y);
    view->renderInContext(cr);
    Picture p = Picture::of(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    return p;
}

// Autoreleased.
inline UIView* colouredView(const CGRect& frame, UIColor* color) {
    UIView* v = UIView::viewWithFrame(frame);
    v->setBackgroundColor(color);
    return v;
}

// 2 x 2 pixels: red, green / blue, half-transparent white. Autoreleased.
inline UIImage* quadImage(UIImageOrientation orientation, float scale = 1) {
    ::CGImage image;
    image.width = 2;
    image.height = 2;
    image.alphaInfo = kCGImageAlphaLast;
    image.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    return UIImage::imageWithCGImage(std::move(image), scale, orientation);
}

}  // namespace uikit_test
