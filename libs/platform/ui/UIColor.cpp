/*
 * Builds autoreleased colours, clamping each component to 0-1 (1.4 becomes 1, -0.2 becomes 0). The
 * named colours and white levels all go through colorWithRed. A colour can set itself as a Cairo
 * source and describe itself.
 */
#include "ui/UIColor.h"

#include <cairo.h>

#include <algorithm>

#include "foundation/Format.h"

UIColor* UIColor::colorWithRed(float r, float g, float b, float a) {
    auto c = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return ns_autorelease(new UIColor(c(r), c(g), c(b), c(a)));
}

UIColor* UIColor::colorWithWhite(float white, float a) { return colorWithRed(white, white, white, a); }
UIColor* UIColor::clearColor() { return colorWithRed(0, 0, 0, 0); }
UIColor* UIColor::blackColor() { return colorWithRed(0, 0, 0, 1); }
UIColor* UIColor::whiteColor() { return colorWithRed(1, 1, 1, 1); }
UIColor* UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
UIColor* UIColor::darkGrayColor() { return colorWithWhite(1.0f / 3.0f, 1); }
UIColor* UIColor::lightGrayColor() { return colorWithWhite(2.0f / 3.0f, 1); }
UIColor* UIColor::grayColor() { return colorWithWhite(0.5f, 1); }

// Keeps the colour components; the new alpha is clamped.
UIColor* UIColor::colorWithAlphaComponent(float a) const { return colorWithRed(r_, g_, b_, a); }

void UIColor::setInContext(void* cairoContext) const {
    // A null context is ignored.
    if (!cairoContext) return;
    cairo_set_source_rgba(static_cast<cairo_t*>(cairoContext), r_, g_, b_, a_);
}

// %g prints each component, so white ends "1 1 1 1".
std::string UIColor::description() const { return ns::format("UIDeviceRGBColorSpace %g %g %g %g", r_, g_, b_, a_); }
