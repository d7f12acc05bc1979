/*
 * Measures and draws text with Pango on Cairo for the controls, with textLock held throughout.
 * measure and endPosition lay the text out on a throwaway 1×1 surface through MeasuringLayout.
 * MeasuringLayout takes the lock before creating its surface and frees everything before releasing
 * it. draw lays the text out straight into the caller's context, clipped to the rect, and saves
 * and restores that context around the drawing. roundedRect only adds a path; the caller fills or
 * strokes it.
 */
#include "ui/ControlText.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "text/FontMap.h"
#include "text/UIFont.h"
#include "ui/UIColor.h"

namespace ui_text {

UIFont* systemFont(float size, bool bold) {
    return UIFont::fontWithName(bold ? "Helvetica-Bold" : "Helvetica", size);
}

namespace {

// A layout of the text on a 1×1 surface, wrapped at `width` (0: no wrapping), for measuring.
// Holds the text lock while alive.
struct MeasuringLayout {
    MeasuringLayout(const std::string& text, const UIFont* font, float width) : hold(text_detail::textLock()) {
        layout = text_detail::makeLayout(cr, text, font);
        if (width > 0) {
            // Pango widths are in units of PANGO_SCALE (1024) per pixel, so a width of 100 becomes
            // 102400. WORD_CHAR breaks at words and falls back to characters for a word wider than
            // the line.
            pango_layout_set_width(layout, int(width * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
    }
    ~MeasuringLayout() {
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Declared first, so the lock is taken before the surface and context below are created.
    // Members are destroyed in reverse order, so the lock is released only after the destructor
    // has freed them.
    std::lock_guard<std::mutex> hold;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = nullptr;
};

}  // namespace

CGSize measure(const std::string& text, const UIFont* font, float width) {
    if (!font || text.empty()) return CGSizeZero;
    MeasuringLayout m(text, font, width);
    PangoRectangle logical{};
    pango_layout_get_extents(m.layout, nullptr, &logical);
    return CGSizeMake(float(std::ceil(logical.width / double(PANGO_SCALE))),
                      float(std::ceil(logical.height / double(PANGO_SCALE))));
}

CGPoint endPosition(const std::string& text, const UIFont* font, float width) {
    if (!font || text.empty()) return CGPointZero;
    MeasuringLayout m(text, font, width);
    PangoRectangle pos{};
    // The text Pango holds is used for its byte length, since layout positions are byte indices.
    // The index just past the last byte gives the caret after the last character; the result is
    // not rounded.
    const char* laid = pango_layout_get_text(m.layout);
    pango_layout_index_to_pos(m.layout, int(strlen(laid)), &pos);
    return CGPointMake(float(pos.x / double(PANGO_SCALE)), float(pos.y / double(PANGO_SCALE)));
}

void draw(cairo_t* cr, const std::string& text, const UIFont* font, const CGRect& rect, const UIColor* color,
          UITextAlignment alignment, bool wrap, bool fromTop) {
    if (!cr || !font || text.empty() || rect.size.width <= 0 || rect.size.height <= 0) return;
    std::lock_guard<std::mutex> hold(text_detail::textLock());
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    PangoLayout* layout = text_detail::makeLayout(cr, text, font);
    // Set whether or not the text wraps: alignment and the ellipsis are measured against this
    // width.
    pango_layout_set_width(layout, int(rect.size.width * PANGO_SCALE));
    if (wrap) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    pango_layout_set_alignment(layout, alignment == UITextAlignmentCenter  ? PANGO_ALIGN_CENTER
                                       : alignment == UITextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    double h = logical.height / double(PANGO_SCALE);
    // A rect 40 high with text 18 high starts the text 11 below the rect's top. Text taller than
    // the rect starts at the top, and its bottom is clipped.
    double y = rect.origin.y + (fromTop ? 0.0 : std::max(0.0, (rect.size.height - h) / 2));
    if (color) {
        color->setInContext(cr);
    } else {
        // Without a colour the text is drawn in black.
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    cairo_move_to(cr, rect.origin.x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    // Undoes the clip and the source colour, leaving the caller's context as it was.
    cairo_restore(cr);
}

void roundedRect(cairo_t* cr, const CGRect& r, float radius) {
    double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    // The radius is kept between 0 and half the shorter side: a 100×30 rect asked for 20 gets 15,
    // so its ends become semicircles.
    double rad = std::max(0.0, std::min<double>(radius, std::min(w, h) / 2));
    // A new sub-path, so no line joins it to the current point. The arcs then run clockwise on
    // screen from the top-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - rad, y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace ui_text
