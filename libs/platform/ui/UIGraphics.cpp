/*
 * Keeps a per-thread stack of Cairo contexts used for drawing, and a parallel stack of bitmap
 * image contexts. Begin pushes onto both stacks (a null context when creation fails), GetImage
 * turns the top surface into an image, and End pops it and destroys it. Begin and End must pair on
 * the same thread. Also converts between Cairo's premultiplied 32-bit pixels and images' RGBA
 * bytes, and draws an image into a rectangle, honouring its orientation.
 */
#include "ui/UIGraphics.h"

#include <algorithm>
#include <cmath>

#include "device/UIScreen.h"
#include "foundation/Log.h"
#include "image/UIImage.h"

namespace {
struct ImageContext {
    // A failed context is still pushed, so End stays paired with Begin.
    cairo_surface_t* surface = nullptr;  // nullptr for a context that could not be made
    cairo_t* cr = nullptr;
    float scale = 1.0f;
    bool opaque = false;
};

// Drawing may happen on worker threads (pictures built off the main thread): one stack per thread.
thread_local std::vector<cairo_t*> t_contexts;
thread_local std::vector<ImageContext> t_images;
}  // namespace

// Null when nothing has been pushed.
cairo_t* UIGraphicsGetCurrentContext() { return t_contexts.empty() ? nullptr : t_contexts.back(); }

void UIGraphicsPushContext(cairo_t* cr) { t_contexts.push_back(cr); }

void UIGraphicsPopContext() {
    // Popping an empty stack is ignored.
    if (!t_contexts.empty()) t_contexts.pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, float scale) {
    // A zero, negative or NaN scale takes the main screen's scale.
    if (!(scale > 0.0f)) scale = UIScreen::mainScreen().scale();
    ImageContext ctx;
    ctx.scale = scale;
    ctx.opaque = opaque;
    // Pixels as floats first: a NaN or enormous size must not reach the int conversion.
    const float wf = std::ceil(size.width * scale - 0.001f), hf = std::ceil(size.height * scale - 0.001f);
    // Example: 10.0002 points at scale 2 is 20.0004; with the -0.001 it becomes 20 pixels, not 21.
    const bool fits = wf >= 1.0f && hf >= 1.0f && wf < 1e9f && hf < 1e9f;
    const int w = fits ? int(wf) : 0, h = fits ? int(hf) : 0;
    // On failure the context still goes on both stacks with null members, so drawing sees no
    // current context.
    if (!(size.width > 0) || !(size.height > 0) || !fits) {
        NSLog("UIGraphicsBeginImageContext() failed to allocate CGBitmapContext: size={%g, %g}, scale=%f",
              size.width, size.height, scale);
    } else {
        // An opaque context has no alpha channel.
        cairo_surface_t* s = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            NSLog("UIGraphicsBeginImageContext() failed to allocate CGBitmapContext: size={%g, %g}, scale=%f",
                  size.width, size.height, scale);
            cairo_surface_destroy(s);
        } else {
            ctx.surface = s;
            ctx.cr = cairo_create(s);
            // Drawing is in points: at scale 2 one point covers two pixels.
            cairo_scale(ctx.cr, scale, scale);
        }
    }
    t_images.push_back(ctx);
    // The image context becomes the current drawing context.
    t_contexts.push_back(ctx.cr);
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1.0f); }

void UIGraphicsSurfaceToRGBA(cairo_surface_t* surface, std::vector<uint8_t>* rgba) {
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Zero-filled, so fully transparent pixels, skipped below, stay all zero; a null data pointer
    // leaves every pixel zero.
    rgba->assign(size_t(w) * h * 4, 0);
    if (!data) return;
    uint8_t* out = rgba->data();
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x, out += 4) {
            uint32_t p = row[x];
            // RGB24 leaves the top byte unused, so it is read as 255.
            unsigned a = opaque ? 255 : p >> 24;
            unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (a == 0) continue;
            if (a < 255) {
                // Divides alpha back out. Example: a = 128 and stored red 64 give (16320 + 64) /
                // 128 = 128. The min caps colour bytes above alpha at 255.
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            out[0] = uint8_t(r);
            out[1] = uint8_t(g);
            out[2] = uint8_t(b);
            out[3] = uint8_t(a);
        }
    }
}

UIImage* UIGraphicsGetImageFromCurrentImageContext() {
    // Null with no image context, or one whose creation failed.
    if (t_images.empty() || !t_images.back().surface) return nullptr;
    // Also null when another context was pushed on top after Begin.
    if (UIGraphicsGetCurrentContext() != t_images.back().cr) return nullptr;
    const ImageContext& ctx = t_images.back();
    ::CGImage image;
    image.width = uint32_t(cairo_image_surface_get_width(ctx.surface));
    image.height = uint32_t(cairo_image_surface_get_height(ctx.surface));
    image.bitsPerComponent = 8;
    image.alphaInfo = ctx.opaque ? kCGImageAlphaNoneSkipLast : kCGImageAlphaPremultipliedLast;
    image.colorSpace = CGColorSpaceModel::RGB;
    UIGraphicsSurfaceToRGBA(ctx.surface, &image.pixels);
    // Passing the scale gives an image size in points: pixels divided by scale.
    return UIImage::imageWithCGImage(std::move(image), ctx.scale);
}

void UIGraphicsEndImageContext() {
    // End with no open image context is ignored.
    if (t_images.empty()) return;
    ImageContext ctx = t_images.back();
    t_images.pop_back();
    // Drop the image context from the context stack (normally its top).
    for (auto it = t_contexts.rbegin(); it != t_contexts.rend(); ++it) {
        if (*it == ctx.cr) {
            // std::next(it).base() turns the reverse iterator into a forward one at the same
            // element.
            t_contexts.erase(std::next(it).base());
            break;
        }
    }
    if (ctx.cr) cairo_destroy(ctx.cr);
    if (ctx.surface) cairo_surface_destroy(ctx.surface);
}

// Null for a null or incomplete image, or if the surface cannot be made.
cairo_surface_t* UIGraphicsCreateSurfaceForImage(const UIImage* image) {
    if (!image) return nullptr;
    const ::CGImage& img = image->CGImage();
    if (!img.isComplete()) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(img.width), int(img.height));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Flushed before the pixel data is written directly; mark_dirty afterwards makes Cairo reread
    // it.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    const uint8_t* in = img.pixels.data();
    for (uint32_t y = 0; y < img.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (uint32_t x = 0; x < img.width; ++x, in += 4) {
            uint32_t a = in[3];
            // Premultiplies with rounding: c = 200 and a = 128 give 25727 / 255 = 100.
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pm(in[0]) << 16) | (pm(in[1]) << 8) | pm(in[2]);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

void UIGraphicsDrawImageSurface(cairo_t* cr, cairo_surface_t* surface, const UIImage* image, const CGRect& rect,
                                float alpha) {
    // Nothing is drawn for null inputs, alpha of zero or less, or an empty or NaN rect.
    if (!cr || !surface || !image || alpha <= 0.0f) return;
    if (!(rect.size.width > 0) || !(rect.size.height > 0)) return;
    const ::CGImage& img = image->CGImage();
    double w = img.width, h = img.height;
    UIImageOrientation o = image->imageOrientation();
    bool turned = o == UIImageOrientationLeft || o == UIImageOrientationRight;
    // For quarter turns the displayed width and height swap.
    double dw = turned ? h : w, dh = turned ? w : h;  // displayed pixel size

    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    // The clip keeps padded edges from spilling outside the rect.
    cairo_clip(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y);
    // Maps displayed pixels onto the rect: a 200x100 image in a 100x50 rect scales by 0.5.
    cairo_scale(cr, rect.size.width / dw, rect.size.height / dh);
    cairo_matrix_t m;
    switch (o) {
        // Each matrix turns the image, then translates it back so it covers 0..dw and 0..dh.
        case UIImageOrientationDown: cairo_matrix_init(&m, -1, 0, 0, -1, w, h); break;
        case UIImageOrientationRight: cairo_matrix_init(&m, 0, 1, -1, 0, h, 0); break;  // a quarter turn clockwise
        case UIImageOrientationLeft: cairo_matrix_init(&m, 0, -1, 1, 0, 0, w); break;
        default: cairo_matrix_init_identity(&m); break;
    }
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // PAD repeats edge pixels, so filtering at the border does not fade into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // Full alpha uses a plain paint.
    if (alpha >= 1.0f) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void UIGraphicsDrawImage(cairo_t* cr, const UIImage* image, const CGRect& rect, float alpha) {
    // A fresh surface is made for each call and destroyed afterwards; UIGraphicsDrawImageSurface
    // takes a surface the caller keeps.
    cairo_surface_t* s = UIGraphicsCreateSurfaceForImage(image);
    if (!s) return;
    UIGraphicsDrawImageSurface(cr, s, image, rect, alpha);
    cairo_surface_destroy(s);
}
