/*
 * Hands out one render texture per size: canvas() returns the live canvas when the width and
 * height match, else makes and autoreleases a new one; the destructor clears that pointer.
 */
#include "scenes/CookieCanvas.h"

namespace {
CookieCanvas* gInUse = nullptr;  // not retained: its holders keep it
}

CookieCanvas* CookieCanvas::canvas(int w, int h) {
    if (gInUse && gInUse->width_ == w && gInUse->height_ == h) return gInUse;
    auto* canvas = new CookieCanvas();
    if (!canvas->initWithWidth(w, h, kCCTexture2DPixelFormat_RGBA8888)) {
        canvas->release();
        return nullptr;
    }
    canvas->width_ = w;
    canvas->height_ = h;
    gInUse = canvas;
    return ns_autorelease(canvas);
}

CookieCanvas::~CookieCanvas() {
    if (gInUse == this) gInUse = nullptr;
}
