#pragma once
// Drawing helpers shared by every picture: colours, paths, shaded fills, text
// in the bundled sans-serif font, and PNG output. Pictures draw in points on a
// context already scaled to the output's pixels per point, so the same code
// makes the standard and the "@hd" file.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bundlegen {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    static constexpr Color rgb(int r, int g, int b, double a = 1) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    Color darker(double k) const { return {r * (1 - k), g * (1 - k), b * (1 - k), a}; }
    Color lighter(double k) const { return {r + (1 - r) * k, g + (1 - g) * k, b + (1 - b) * k, a}; }
    Color alpha(double na) const { return {r, g, b, na}; }
    Color mix(const Color& o, double t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
};

// The house palette.
namespace palette {
inline constexpr Color pink = Color::rgb(244, 143, 177);
inline constexpr Color hotPink = Color::rgb(236, 96, 144);
inline constexpr Color cream = Color::rgb(255, 246, 222);
inline constexpr Color butter = Color::rgb(255, 226, 140);
inline constexpr Color cocoa = Color::rgb(110, 62, 38);
inline constexpr Color berry = Color::rgb(189, 55, 54);
inline constexpr Color wine = Color::rgb(99, 39, 45);
inline constexpr Color mint = Color::rgb(140, 214, 180);
inline constexpr Color sky = Color::rgb(150, 206, 240);
inline constexpr Color white = Color::rgb(255, 255, 255);
inline constexpr Color ink = Color::rgb(70, 40, 30);
}  // namespace palette

using DrawFn = std::function<void(cairo_t*)>;

// One picture: a name, a size in points and how to draw it.
struct PictureJob {
    std::string name;
    int width = 0;
    int height = 0;
    DrawFn draw;
};

// A transparent ARGB surface of width x height points at `scale` pixels per point, drawn.
cairo_surface_t* renderPicture(const PictureJob& picture, int scale);
// PNG bytes of a surface (deterministic: no time stamp).
std::vector<uint8_t> encodePNG(cairo_surface_t* surface);
void writePNG(cairo_surface_t* surface, const std::string& path);

// Loads the fonts once, before any thread draws. A missing folder falls back
// to the system's sans-serif font.
void initFonts(const std::string& fontDir);

// A small deterministic random source (no library state, same numbers everywhere).
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 1013904223u) {}
    explicit Rng(const std::string& seed);
    uint32_t nextU32() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    double next() { return nextU32() / 4294967296.0; }  // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    uint32_t s_;
};

// Paths.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void circle(cairo_t* cr, double cx, double cy, double r);
void polygon(cairo_t* cr, const std::vector<std::pair<double, double>>& pts);
void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation = 0);
void heart(cairo_t* cr, double cx, double cy, double size);

// Fills.
void setColor(cairo_t* cr, const Color& c);
// Fills the current path with c and strokes it with the outline colour (path kept when preserve).
void fillStroke(cairo_t* cr, const Color& fill, const Color& outline, double lineWidth, bool preserve = false);
// A top-to-bottom gradient fill of the current path between y0 and y1 (path kept).
void gradientFill(cairo_t* cr, const Color& top, const Color& bottom, double y0, double y1);
// A soft round glint, for the shiny look of candies, buttons and glass.
void glint(cairo_t* cr, double cx, double cy, double rx, double ry, double strength = 0.75);
// Darkens the inside of a shape towards its outer edge (a soft bevel), from a
// blurred mask of the shape, so that inner edges of a path made of several
// overlapping pieces leave no trace. The box (x, y, w, h) must hold the shape.
void innerShade(cairo_t* cr, const std::function<void(cairo_t*)>& path, double x, double y, double w, double h,
                double radius, const Color& shade);
// A drop shadow under the given path builder.
void softShadow(cairo_t* cr, const std::function<void()>& path, double dx, double dy, double alpha);

// Text, centred on (cx, cy). A positive outline width draws a rim under the fill.
enum class Weight { Regular, Bold };
struct TextStyle {
    double size = 12;
    Color fill = palette::white;
    Color outline = palette::wine;
    double outlineWidth = 0;
    Weight weight = Weight::Bold;
};
double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style);
void drawText(cairo_t* cr, const std::string& text, double cx, double cy, TextStyle style, double maxWidth = 0);

// A rounded pill button face with a label (the shared style of the game's buttons).
void buttonFace(cairo_t* cr, double x, double y, double w, double h, const Color& base, bool pressed);

}  // namespace bundlegen
