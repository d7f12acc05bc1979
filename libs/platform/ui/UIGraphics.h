#pragma once
// The current drawing context (a Cairo context in points, origin top left) and
// bitmap image contexts, as views and picture helpers use them.
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "foundation/CGGeometry.h"

class UIImage;

// The context drawRect and image-context code draw into; nullptr when none.
cairo_t* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(cairo_t* cr);
void UIGraphicsPopContext();

// A transparent bitmap of size × scale pixels (scale 0 means the main screen's
// scale), made the current context with its user space in points.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, float scale);
void UIGraphicsBeginImageContext(CGSize size);  // scale 1
// The picture drawn so far (autoreleased), or nullptr when no image context is current.
UIImage* UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

// Draws a picture into a rectangle of the current context (scaled to fill it).
void UIGraphicsDrawImage(cairo_t* cr, const UIImage* image, const CGRect& rect, float alpha = 1.0f);

// The picture as a premultiplied ARGB32 Cairo surface (new reference; the
// caller destroys it), for views that draw the same picture often; nullptr
// for no picture. Orientation is not applied (UIGraphicsDrawImage does it).
cairo_surface_t* UIGraphicsCreateSurfaceForImage(const UIImage* image);
// As UIGraphicsDrawImage, with a surface made by UIGraphicsCreateSurfaceForImage.
void UIGraphicsDrawImageSurface(cairo_t* cr, cairo_surface_t* surface, const UIImage* image, const CGRect& rect,
                                float alpha = 1.0f);
// Straight RGBA rows (top first) from a premultiplied ARGB32 or RGB24 Cairo surface.
void UIGraphicsSurfaceToRGBA(cairo_surface_t* surface, std::vector<uint8_t>* rgba);
