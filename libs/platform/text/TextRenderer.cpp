/*
 * Measures and rasterizes text with Pango on Cairo. makeLayout makes a context from the shared
 * font map, applies unhinted gray antialiasing and unrounded glyph positions, then sets the
 * UIFont's face and the validated text. UIStringSizeWithFont lays text out on a 1x1 scratch
 * surface and returns its logical size rounded up; UIStringDrawInRect draws into an A8 surface the
 * size of the box and copies its coverage bytes into a UITextBitmap. Both hold textLock() across
 * every Pango and Cairo call, which makeLayout and fontMap() require.
 */
#include "text/TextRenderer.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "text/FontMap.h"
#include "text/UIFont.h"

namespace {

// Gray antialiasing without hinting: sizes do not depend on where text lands,
// so a measured box always holds the text it was measured for.
void applyFontOptions(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

PangoFontDescription* describe(const UIFont* font, float size) {
    const UIFontFace& face = font->face();
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, face.family.c_str());
    // The table's CSS-style weights are on Pango's scale: 700 is PANGO_WEIGHT_BOLD.
    pango_font_description_set_weight(d, PangoWeight(face.weight));
    pango_font_description_set_style(d, face.italic ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    pango_font_description_set_stretch(d, face.condensed ? PANGO_STRETCH_CONDENSED : PANGO_STRETCH_NORMAL);
    // Size in Pango units; a size of 0 or less falls back to the font's point size, so 12 points
    // becomes 12 * PANGO_SCALE.
    pango_font_description_set_absolute_size(d, double(size > 0 ? size : font->pointSize()) * PANGO_SCALE);
    return d;
}

// Invalid UTF-8 would make Pango refuse the whole text; show what is valid.
std::string validUTF8(const std::string& text) {
    // Valid text is returned as is, without a GLib allocation.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return text;
    gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out(fixed);
    // The repaired copy is GLib-allocated and freed once copied into the std::string.
    g_free(fixed);
    return out;
}
}  // namespace

namespace text_detail {
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, const UIFont* font, float size) {
    // A new context for each layout, on the one font map that textLock() guards.
    PangoContext* context = pango_font_map_create_context(fontMap());
    pango_cairo_update_context(cr, context);
    applyFontOptions(context);
    // Sub-pixel glyph positions: a text twice the size is twice as wide.
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoLayout* layout = pango_layout_new(context);
    // The layout holds its own reference to the context, so dropping this one ties the context's
    // life to the layout.
    g_object_unref(context);
    PangoFontDescription* d = describe(font, size);
    pango_layout_set_font_description(layout, d);
    // The layout keeps its own copy of the description, so d can be freed at once.
    pango_font_description_free(d);
    std::string valid = validUTF8(text);
    pango_layout_set_text(layout, valid.data(), int(valid.size()));
    return layout;
}
}  // namespace text_detail

CGSize UIStringSizeWithFont(const std::string& text, const UIFont* font) {
    // A null font or empty text gives a zero size without touching Pango.
    if (!font || text.empty()) return CGSizeZero;
    std::lock_guard<std::mutex> hold(text_detail::textLock());
    // The 1x1 surface only gives makeLayout a cairo_t with an identity transform to measure on.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = text_detail::makeLayout(cr, text, font);
    PangoRectangle logical{};
    // Logical extents, which include line spacing, in Pango units; ink extents are not asked for.
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    const double scale = PANGO_SCALE;
    // Rounded up so the box always holds the text: a width of 10.25 points becomes 11.
    return CGSizeMake(float(std::ceil(logical.width / scale)), float(std::ceil(logical.height / scale)));
}

bool UIStringDrawInRect(const std::string& text, const UIFont* font, CGSize box, int32_t alignment,
                        int32_t lineBreakMode, UITextBitmap* out) {
    if (!out) return false;
    *out = UITextBitmap{};
    // The negated comparisons also reject NaN; a 0.5 wide box fails, and 100.7 is truncated to 100
    // below.
    if (!font || !(box.width >= 1.0f && box.height >= 1.0f) || !(box.width < 65536.0f && box.height < 65536.0f))
        return false;
    const auto width = uint32_t(box.width);
    const auto height = uint32_t(box.height);

    std::lock_guard<std::mutex> hold(text_detail::textLock());
    // A8 stores one coverage byte per pixel, starting cleared to zero.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, int(width), int(height));
    // A failed creation still yields a surface object that must be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    // Opaque source: only its alpha reaches an A8 surface, so drawn pixels get full coverage.
    cairo_set_source_rgba(cr, 1, 1, 1, 1);

    // Empty text leaves the cleared surface, returned as a blank bitmap.
    if (!text.empty()) {
        PangoLayout* layout = text_detail::makeLayout(cr, text, font);
        PangoAlignment align = alignment == UITextAlignmentCenter  ? PANGO_ALIGN_CENTER
                               : alignment == UITextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT;
        pango_layout_set_alignment(layout, align);
        double x = 0;
        switch (lineBreakMode) {
            case UILineBreakModeClip: {
                // No wrapping: lines run past the box and are cut by its edge.
                // Pango aligns lines to the widest one, so the block is moved into place.
                PangoRectangle logical{};
                pango_layout_get_extents(layout, nullptr, &logical);
                // Box 100 wide and text 60 wide: spare 40, so centred text starts at 20 and
                // right-aligned at 40; a wider text gives a negative shift.
                double spare = double(width) - logical.width / double(PANGO_SCALE);
                if (align == PANGO_ALIGN_CENTER) x = spare / 2;
                if (align == PANGO_ALIGN_RIGHT) x = spare;
                break;
            }
            case UILineBreakModeHeadTruncation:
            case UILineBreakModeTailTruncation:
            case UILineBreakModeMiddleTruncation:
                // One line per paragraph, shortened with an ellipsis.
                pango_layout_set_width(layout, int(width) * PANGO_SCALE);
                // Head maps to an ellipsis at the start, Middle to one in the middle, and Tail to
                // one at the end.
                pango_layout_set_ellipsize(layout, lineBreakMode == UILineBreakModeHeadTruncation ? PANGO_ELLIPSIZE_START
                                                   : lineBreakMode == UILineBreakModeMiddleTruncation
                                                       ? PANGO_ELLIPSIZE_MIDDLE
                                                       : PANGO_ELLIPSIZE_END);
                break;
            case UILineBreakModeCharacterWrap:
                // Wraps between any characters, not only at word boundaries.
                pango_layout_set_width(layout, int(width) * PANGO_SCALE);
                pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
                break;
            default:
                // At words; a word wider than the box breaks between characters.
                pango_layout_set_width(layout, int(width) * PANGO_SCALE);
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                break;
        }
        // The layout's top-left corner goes at (x, 0).
        cairo_move_to(cr, x, 0);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    cairo_destroy(cr);
    // Flushing makes the drawing visible in the surface's memory before its data is read.
    cairo_surface_flush(surface);

    out->width = width;
    out->height = height;
    // The stride may exceed the width because Cairo pads rows.
    out->bytesPerRow = size_t(cairo_image_surface_get_stride(surface));
    const uint8_t* data = cairo_image_surface_get_data(surface);
    // Copies whole padded rows, bytesPerRow * height bytes, so readers must step by bytesPerRow.
    out->coverage.assign(data, data + out->bytesPerRow * height);
    cairo_surface_destroy(surface);
    return true;
}
