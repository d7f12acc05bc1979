/*
 * Rendering toolkit for the bundle's pictures built on cairo, with FreeType for fonts. initFonts
 * loads the regular and bold faces into globals once; every text call then picks one of them, or
 * cairo's named fallback, under one mutex so text work runs one call at a time. renderPicture
 * makes a scaled ARGB surface, runs the picture's draw function and checks the context status, and
 * encodePNG or writePNG turn the surface into bytes or a file. The path, fill, shading and text
 * helpers all work on the caller's context and current path, and the comments on each say whether
 * that path is kept or consumed.
 */
#include "Canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "Output.h"

namespace bundlegen {

namespace {
// Taken by textWidth and drawText around all font selection and text layout.
std::mutex& textMutex() {
    static std::mutex m;
    return m;
}
cairo_font_face_t* gRegular = nullptr;
cairo_font_face_t* gBold = nullptr;

cairo_font_face_t* loadFace(FT_Library lib, const std::string& path) {
    if (!std::filesystem::exists(path)) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
    // The face lives as long as the process; cairo keeps its own reference.
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

// A null face means the font file was missing or failed to load, so cairo's named sans-serif font
// is used instead.
void selectFont(cairo_t* cr, const TextStyle& style) {
    cairo_font_face_t* face = style.weight == Weight::Bold ? gBold : gRegular;
    if (face) {
        cairo_set_font_face(cr, face);
    } else {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               style.weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    // No hinting and hint metrics off keep glyph advances from being rounded to device pixels, so
    // text lays out alike at every scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(cr, style.size);
}

// Write callback for cairo's PNG stream: appends each chunk to the vector passed as closure and
// always reports success.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

// Xors each byte into the state and multiplies; a zero state is replaced by 1 because the
// shift-xor step in nextU32 would then return zero forever.
Rng::Rng(const std::string& seed) : s_(2166136261u) {
    for (unsigned char c : seed) s_ = (s_ ^ c) * 16777619u;
    if (s_ == 0) s_ = 1;
}

void initFonts(const std::string& fontDir) {
    static FT_Library lib = nullptr;
    // The FreeType library is created only once; if that fails, both faces stay null and text uses
    // the named fallback.
    if (!lib && FT_Init_FreeType(&lib) != 0) return;
    gRegular = loadFace(lib, fontDir + "/DejaVuSans.ttf");
    gBold = loadFace(lib, fontDir + "/DejaVuSans-Bold.ttf");
    // With no bold file, bold text uses the regular face; if both files are missing, both stay
    // null.
    if (!gBold) gBold = gRegular;
}

cairo_surface_t* renderPicture(const PictureJob& picture, int scale) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width * scale, picture.height * scale);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create a surface for " + picture.name);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    picture.draw(cr);
    // Status is read before the context is destroyed, since destroying it loses the error.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Flushing ensures all drawing has reached the pixel data before it is encoded or read.
    cairo_surface_flush(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error("drawing " + picture.name + " failed: " + cairo_status_to_string(status));
    }
    return surface;
}

std::vector<uint8_t> encodePNG(cairo_surface_t* surface) {
    std::vector<uint8_t> bytes;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("PNG encoding failed");
    return bytes;
}

void writePNG(cairo_surface_t* surface, const std::string& path) { writeFile(path, encodePNG(surface)); }

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is capped at half the shorter side, e.g. w 40, h 10, r 8 gives r 5, which makes
    // the ends full half circles.
    r = std::min(r, std::min(w, h) / 2);
    // A new sub-path keeps the shape from being joined by a line to the previous point; the arcs
    // then run clockwise from the top-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // Non-positive radii add nothing to the path.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The unit circle is scaled into the ellipse; the restore resets only the transform, so the
    // path stays in its scaled shape and later stroke widths are not distorted.
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) { ellipse(cr, cx, cy, r, r); }

void polygon(cairo_t* cr, const std::vector<std::pair<double, double>>& pts) {
    if (pts.empty()) return;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, pts[0].first, pts[0].second);
    for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].first, pts[i].second);
    cairo_close_path(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation) {
    std::vector<std::pair<double, double>> pts;
    // Builds 2 * points vertices alternating outer and inner radius, starting straight up plus
    // rotation and stepping pi / points; five points give ten vertices 36 degrees apart.
    for (int i = 0; i < points * 2; ++i) {
        double a = rotation - M_PI / 2 + i * M_PI / points;
        double r = (i % 2 == 0) ? outer : inner;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    polygon(cr, pts);
}

void heart(cairo_t* cr, double cx, double cy, double size) {
    // size is the width; the point is at the bottom.
    double s = size / 2;
    cairo_new_sub_path(cr);
    // Starts at the bottom point and runs four mirrored curves: up the left lobe to the dip at cy
    // - 0.45 s, then down the right lobe back to the point.
    cairo_move_to(cr, cx, cy + s * 0.95);
    cairo_curve_to(cr, cx - s * 0.2, cy + s * 0.7, cx - s * 1.05, cy + s * 0.25, cx - s * 1.0, cy - s * 0.3);
    cairo_curve_to(cr, cx - s * 0.95, cy - s * 0.85, cx - s * 0.2, cy - s * 0.95, cx, cy - s * 0.45);
    cairo_curve_to(cr, cx + s * 0.2, cy - s * 0.95, cx + s * 0.95, cy - s * 0.85, cx + s * 1.0, cy - s * 0.3);
    cairo_curve_to(cr, cx + s * 1.05, cy + s * 0.25, cx + s * 0.2, cy + s * 0.7, cx, cy + s * 0.95);
    cairo_close_path(cr);
}

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void fillStroke(cairo_t* cr, const Color& fill, const Color& outline, double lineWidth, bool preserve) {
    setColor(cr, fill);
    // The stroke is drawn over the fill, so half of the line width covers the fill's edge; a zero
    // or negative width skips the outline.
    cairo_fill_preserve(cr);
    if (lineWidth > 0) {
        setColor(cr, outline);
        cairo_set_line_width(cr, lineWidth);
        cairo_stroke_preserve(cr);
    }
    // Clears the path unless the caller wants to reuse it.
    if (!preserve) cairo_new_path(cr);
}

void gradientFill(cairo_t* cr, const Color& top, const Color& bottom, double y0, double y1) {
    // Vertical gradient: the top colour at y0 and the bottom colour at y1, in user coordinates.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context keeps its own reference to the pattern as the source, so releasing it here is
    // fine; the path is left for a later stroke.
    cairo_pattern_destroy(p);
}

void glint(cairo_t* cr, double cx, double cy, double rx, double ry, double strength) {
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Radial gradient in unit space, white at the given alpha at the centre fading to transparent
    // at the rim; the fill consumes the current path.
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, strength);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

namespace {
// Three box blurs in each direction: close to a Gaussian.
void blurA8(std::vector<float>& a, int w, int h, int r) {
    if (r < 1) return;
    // tmp holds the horizontal result, which the vertical pass writes back into a.
    std::vector<float> tmp(a.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            // The window sum starts centred on the first pixel, with positions past either edge
            // clamped to the edge pixel.
            for (int x = -r; x <= r; ++x) sum += a[y * w + std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[y * w + x] = sum / (2 * r + 1);
                // Slides the window one pixel by adding the sample entering on the right and
                // removing one on the left, so each row costs O(w) whatever r is.
                sum += a[y * w + std::min(x + r + 1, w - 1)] - a[y * w + std::max(x - r, 0)];
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -r; y <= r; ++y) sum += tmp[std::clamp(y, 0, h - 1) * w + x];
            for (int y = 0; y < h; ++y) {
                a[y * w + x] = sum / (2 * r + 1);
                sum += tmp[std::min(y + r + 1, h - 1) * w + x] - tmp[std::max(y - r, 0) * w + x];
            }
        }
    }
}
}  // namespace

void innerShade(cairo_t* cr, const std::function<void(cairo_t*)>& path, double x, double y, double w, double h,
                double radius, const Color& shade) {
    // Measures how many device pixels one user unit covers along x, so the mask is built at the
    // output's pixel density.
    double scale = 1, dummy = 0;
    cairo_user_to_device_distance(cr, &scale, &dummy);
    scale = std::abs(scale);
    int pw = int(std::ceil(w * scale)), ph = int(std::ceil(h * scale));
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, scale, scale);
    // The shape is drawn with the box origin moved to the mask's top-left corner, so the box must
    // hold the shape or it is cut off.
    cairo_translate(mc, -x, -y);
    path(mc);
    cairo_set_fill_rule(mc, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    const uint8_t* md = cairo_image_surface_get_data(mask);
    int mstride = cairo_image_surface_get_stride(mask);
    std::vector<float> inside(size_t(pw) * ph), blurred;
    for (int j = 0; j < ph; ++j)
        for (int i = 0; i < pw; ++i) inside[size_t(j) * pw + i] = md[j * mstride + i] / 255.0f;
    blurred = inside;
    // Blur radius in pixels is half the shade radius, at least 1.
    blurA8(blurred, pw, ph, std::max(1, int(radius * scale / 2)));
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    uint8_t* od = cairo_image_surface_get_data(out);
    int ostride = cairo_image_surface_get_stride(out);
    for (int j = 0; j < ph; ++j)
        for (int i = 0; i < pw; ++i) {
            float in = inside[size_t(j) * pw + i];
            // Deep inside the shape the blur stays near 1, so edge is near 0 and no shade appears;
            // at the outline the blur is about 0.5, so edge reaches 1. E.g. blurred 0.75 gives
            // edge 0.5, half the shade's alpha.
            float edge = std::clamp(1.0f - blurred[size_t(j) * pw + i], 0.0f, 1.0f) * 2.0f;
            // Multiplying by in keeps the shade inside the shape.
            float a = std::clamp(in * std::min(1.0f, edge) * float(shade.a), 0.0f, 1.0f);
            uint32_t A = uint32_t(a * 255 + 0.5f);
            uint32_t R = uint32_t(shade.r * A + 0.5), G = uint32_t(shade.g * A + 0.5), B = uint32_t(shade.b * A + 0.5);
            // Cairo's ARGB32 is premultiplied and stored as native 32-bit words, so the colour
            // channels are scaled by A and packed with alpha in the top byte.
            reinterpret_cast<uint32_t*>(od + j * ostride)[i] = (A << 24) | (R << 16) | (G << 8) | B;
        }
    cairo_surface_mark_dirty(out);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Drawing at 1 / scale maps each mask pixel onto one device pixel at the box origin.
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, out, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(out);
    cairo_surface_destroy(mask);
}

void softShadow(cairo_t* cr, const std::function<void()>& path, double dx, double dy, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    // Three passes with strokes 4.5, 3 and 1.5 wide, each at a third of alpha, overlap into a
    // darker core with a soft rim; the path builder is called on every pass because each fill
    // consumes it.
    for (int i = 3; i >= 1; --i) {
        path();
        cairo_set_source_rgba(cr, 0.2, 0.1, 0.05, alpha / 3);
        cairo_set_line_width(cr, i * 1.5);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style) {
    std::lock_guard lock(textMutex());
    cairo_save(cr);
    selectFont(cr, style);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_restore(cr);
    // The horizontal advance, with the context's font state restored.
    return ext.x_advance;
}

void drawText(cairo_t* cr, const std::string& text, double cx, double cy, TextStyle style, double maxWidth) {
    if (maxWidth > 0) {
        // Width includes the outline on both sides; if too wide, the size shrinks by the ratio,
        // e.g. 120 against a limit of 90 gives 0.75 of the size. This measuring runs before the
        // lock below, because textWidth takes the same lock and the mutex is not recursive.
        double w = textWidth(cr, text, style) + style.outlineWidth * 2;
        if (w > maxWidth) style.size *= maxWidth / w;
    }
    std::lock_guard lock(textMutex());
    cairo_save(cr);
    selectFont(cr, style);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_font_extents_t fext;
    cairo_font_extents(cr, &fext);
    // Centred horizontally on the advance.
    double x = cx - ext.x_advance / 2;
    // Centre on the cap height so lines with and without descenders sit alike.
    double y = cy + (fext.ascent * 0.72) / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    if (style.outlineWidth > 0) {
        setColor(cr, style.outline);
        // The stroke is doubled because the fill drawn afterwards hides its inner half, leaving a
        // visible rim of outlineWidth.
        cairo_set_line_width(cr, style.outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    setColor(cr, style.fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

void buttonFace(cairo_t* cr, double x, double y, double w, double h, const Color& base, bool pressed) {
    // A radius of half the height gives round pill ends.
    double r = h / 2;
    Color top = pressed ? base.darker(0.18) : base.lighter(0.25);
    Color bottom = pressed ? base.darker(0.05) : base.darker(0.12);
    // Only a raised button casts a shadow, offset 1.5 down; the body is 3 units shorter than h,
    // leaving room for it.
    if (!pressed) softShadow(cr, [&] { roundRect(cr, x + 1, y + 1, w - 2, h - 2, r); }, 0, 1.5, 0.35);
    // A pressed face is inset 1.5 on each side and uses a darker gradient, so it reads as pushed
    // in.
    double inset = pressed ? 1.5 : 0;
    roundRect(cr, x + 1 + inset, y + 1 + inset, w - 2 - 2 * inset, h - 3 - 2 * inset, r);
    gradientFill(cr, top, bottom, y, y + h);
    setColor(cr, base.darker(0.35));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (!pressed) {
        // Gloss band over the upper part of a raised face only.
        roundRect(cr, x + 5, y + 3, w - 10, (h - 4) * 0.42, r * 0.6);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
        cairo_fill(cr);
    }
}

}  // namespace bundlegen
