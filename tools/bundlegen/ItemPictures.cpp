// Item pictures: cookie shapes (light, so the game can tint them with the dough
// colour), frostings, ingredient pieces, toppings, their chooser thumbnails,
// the chooser's cell furniture and the two erasing masks.
#include <cmath>
#include <map>
#include <stdexcept>

#include "Catalogue.h"
#include "Pictures.h"

namespace bundlegen {

namespace {

using namespace palette;

// A linear search by exact name; an unknown name throws runtime_error.
const CookieShape& shapeNamed(const std::string& name) {
    for (const CookieShape& s : cookieShapes())
        if (s.name == name) return s;
    throw std::runtime_error("no cookie shape " + name);
}

// The union of the outline polygons as one path (winding fill: no seams).
void shapePath(cairo_t* cr, const CookieShape& shape, double cx, double cy, double size) {
    // Outline units are high-density pixels of a kShapePictureSize picture, so 300 units map to
    // size points. Example: size 150 gives k = 0.5, so a vertex at x = 138 lands 69 points right
    // of cx; the 30-point thumbnail gives k = 0.1.
    double k = size / (2.0 * kShapePictureSize);  // outline units are high-density pixels
    for (const Polygon& poly : shape.polygons) {
        // A fresh sub-path for each polygon stops consecutive polygons from being joined by a
        // connecting line.
        cairo_new_sub_path(cr);
        for (size_t i = 0; i < poly.size(); ++i) {
            // Outline y points up and cairo's y points down, hence the subtraction.
            double x = cx + poly[i].x * k, y = cy - poly[i].y * k;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
    }
    // Every polygon runs the same direction, so under the winding rule overlaps add up and the
    // union fills with no holes; even-odd would cut out every overlap.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// ---- cookie shapes ----------------------------------------------------------

void drawCookieShape(cairo_t* cr, const CookieShape& shape, double cx, double cy, double size, bool speckles) {
    double lw = size * 0.028;
    // The baked rim: the stroke's outer half stays visible around the fill.
    shapePath(cr, shape, cx, cy, size);
    cairo_set_source_rgb(cr, 0.70, 0.68, 0.66);
    // Half of this stroke falls outside the outline. The fill drawn next covers the inner half,
    // leaving a rim 0.8 * lw wide.
    cairo_set_line_width(cr, lw * 1.6);
    // Round, so that sharp tips (the moon's horns) are not bevelled flat.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // Back to cairo's default mitre join for later strokes on this context.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    shapePath(cr, shape, cx, cy, size);
    // The highlight's focus sits up and left of the centre. The gradient runs out to 62% of size,
    // beyond the outline's furthest reach of about 46%.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - size * 0.12, cy - size * 0.14, size * 0.05, cx, cy,
                                                     size * 0.62);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 1.0, 1.0);
    cairo_pattern_add_color_stop_rgb(p, 0.7, 0.95, 0.94, 0.93);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.84, 0.82, 0.80);
    cairo_set_source(cr, p);
    // fill_preserve leaves the path in place, so new_path clears it before innerShade builds its
    // own.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_new_path(cr);
    // A soft baked edge inside the outline.
    double pad = size * 0.05;
    // The callback lets innerShade rebuild the outline on whatever context it passes in. Its box
    // is the picture square padded by 5% of size on each side, and the shade is 7% of size wide.
    innerShade(cr, [&](cairo_t* c) { shapePath(c, shape, cx, cy, size); }, cx - size / 2 - pad, cy - size / 2 - pad,
               size + 2 * pad, size + 2 * pad, size * 0.07, Color{0.55, 0.52, 0.50, 0.55});
    cairo_save(cr);
    shapePath(cr, shape, cx, cy, size);
    // The clip keeps speckles and cracks inside the outline; cairo_restore below lifts it again.
    cairo_clip(cr);
    if (speckles) {
        // Seeded with the shape name. The speckles draw from it before the cracks, so adding or
        // removing speckles moves the cracks.
        Rng rng(shape.name);
        for (int i = 0; i < 46; ++i) {
            // Speckle centres fall within 45% of size of the centre, so some land outside the
            // outline and are clipped away.
            double x = cx + rng.range(-0.45, 0.45) * size, y = cy + rng.range(-0.45, 0.45) * size;
            double r = size * rng.range(0.006, 0.014);
            ellipse(cr, x, y, r * 1.4, r);
            cairo_set_source_rgba(cr, 0.62, 0.58, 0.55, 0.55);
            cairo_fill(cr);
        }
        // A few baked cracks.
        for (int i = 0; i < 5; ++i) {
            double x = cx + rng.range(-0.3, 0.3) * size, y = cy + rng.range(-0.3, 0.3) * size;
            cairo_move_to(cr, x, y);
            // A short crack, 8% of size across, with a slight bend.
            cairo_rel_curve_to(cr, size * 0.03, size * 0.01, size * 0.05, -size * 0.02, size * 0.08,
                               -size * 0.005);
            cairo_set_source_rgba(cr, 0.70, 0.66, 0.62, 0.6);
            cairo_set_line_width(cr, size * 0.008);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
    // Leaves the caller an empty path.
    cairo_new_path(cr);
}

// ---- frostings --------------------------------------------------------------

void drawFrosting(cairo_t* cr, const Frosting& f, double size) {
    // The base colour covers the whole square first, and every look draws over it.
    cairo_rectangle(cr, 0, 0, size, size);
    setColor(cr, f.base);
    cairo_fill(cr);
    // Only the Dots and Rainbow looks draw from this generator.
    Rng rng(f.name);
    switch (f.look) {
        case FrostingLook::Swirl: {
            // A piped spiral.
            double c = size / 2;
            cairo_set_line_width(cr, size * 0.045);
            // Pass 0 draws the accent spiral; pass 1 repeats it shifted up and left by 0.8% of
            // size as a thin translucent white highlight.
            for (int pass = 0; pass < 2; ++pass) {
                cairo_new_path(cr);
                for (double t = 0; t < 6 * M_PI; t += 0.05) {
                    // This is an Archimedean spiral whose radius grows by 2.8% of size per radian
                    // over three turns. Near t = 6 pi it reaches about 0.55 * size, past the
                    // picture's edge, so the outer turn runs off the square.
                    double r = size * 0.02 + t * size * 0.028;
                    double x = c + r * std::cos(t) + (pass ? -size * 0.008 : 0);
                    double y = c + r * std::sin(t) + (pass ? -size * 0.008 : 0);
                    // t starts at exactly 0, so the first point opens the path.
                    if (t == 0)
                        cairo_move_to(cr, x, y);
                    else
                        cairo_line_to(cr, x, y);
                }
                if (pass == 0)
                    setColor(cr, f.accent.darker(0.12));
                else
                    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
                // Overrides, for each pass, the width set before the loop.
                cairo_set_line_width(cr, pass ? size * 0.015 : size * 0.045);
                cairo_stroke(cr);
            }
            break;
        }
        case FrostingLook::Dots: {
            for (int i = 0; i < 34; ++i) {
                // Each dot is 2-4% of size in radius, can land anywhere in the square, and gets a
                // glint up and left of its centre.
                double x = rng.range(0, size), y = rng.range(0, size), r = size * rng.range(0.02, 0.04);
                circle(cr, x, y, r);
                setColor(cr, f.accent);
                cairo_fill(cr);
                glint(cr, x - r * 0.3, y - r * 0.3, r * 0.5, r * 0.4, 0.6);
            }
            break;
        }
        case FrostingLook::Drizzle: {
            cairo_set_line_width(cr, size * 0.03);
            setColor(cr, f.accent);
            for (int row = 0; row < 7; ++row) {
                // Seven rows, from 8% to 92% of size down the square.
                double y = size * (0.08 + row * 0.14);
                // Starting at x = -5 puts the stroke's start outside the picture.
                cairo_move_to(cr, -5, y);
                for (double x = 0; x <= size + 10; x += size * 0.1)
                    cairo_line_to(cr, x, y + ((int(x / (size * 0.1)) % 2) ? size * 0.05 : -size * 0.05));
                cairo_stroke(cr);
            }
            break;
        }
        case FrostingLook::Rainbow: {
            const Color bands[] = {Color::rgb(255, 170, 180), Color::rgb(255, 210, 150), Color::rgb(255, 240, 150),
                                   Color::rgb(180, 230, 170), Color::rgb(160, 210, 245), Color::rgb(200, 180, 240)};
            // Each band is a sixth of size wide and leans 0.4 * size to the left from top to
            // bottom. Running i from -2 to 8 supplies enough bands to reach the bottom-right
            // corner.
            double w = size / 6;
            for (int i = -2; i < 9; ++i) {
                cairo_move_to(cr, i * w, 0);
                cairo_line_to(cr, i * w + w, 0);
                cairo_line_to(cr, i * w + w - size * 0.4, size);
                cairo_line_to(cr, i * w - size * 0.4, size);
                cairo_close_path(cr);
                // Wraps negative i into 0..5: i = -2 gives -2 % 6 = -2, then (-2 + 6) % 6 = 4.
                setColor(cr, bands[((i % 6) + 6) % 6]);
                cairo_fill(cr);
            }
            // Thirty white sprinkle rods at random places and angles; save and restore undo each
            // rod's translate and rotate.
            for (int i = 0; i < 30; ++i) {
                double x = rng.range(0, size), y = rng.range(0, size), a = rng.range(0, M_PI);
                cairo_save(cr);
                cairo_translate(cr, x, y);
                cairo_rotate(cr, a);
                roundRect(cr, -size * 0.025, -size * 0.008, size * 0.05, size * 0.016, size * 0.008);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_fill(cr);
                cairo_restore(cr);
            }
            break;
        }
    }
    // Gloss of fresh icing.
    glint(cr, size * 0.33, size * 0.3, size * 0.28, size * 0.16, 0.45);
    glint(cr, size * 0.7, size * 0.72, size * 0.12, size * 0.07, 0.3);
}

// A round cookie with a wavy cap of the frosting (thumbnails).
void drawFrostedCookie(cairo_t* cr, double cx, double cy, double r, const Frosting& f) {
    // The round biscuit under the icing.
    circle(cr, cx, cy, r);
    fillStroke(cr, Color::rgb(226, 172, 104), Color::rgb(150, 100, 56), r * 0.1);
    cairo_new_path(cr);
    const int waves = 12;
    // Samples a rim at 80% of r that waves by 7% twelve times around. i runs to waves * 4
    // inclusive, so the 49th sample returns to the first.
    for (int i = 0; i <= waves * 4; ++i) {
        double a = i * 2 * M_PI / (waves * 4);
        double rr = r * (0.8 + 0.07 * std::sin(a * waves));
        double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_save(cr);
    // clip_preserve keeps the wavy path, so fill_preserve can fill it and the pattern below stays
    // inside it.
    cairo_clip_preserve(cr);
    setColor(cr, f.base);
    cairo_fill_preserve(cr);
    if (f.look == FrostingLook::Rainbow) {
        const Color bands[] = {Color::rgb(255, 170, 180), Color::rgb(255, 240, 150), Color::rgb(180, 230, 170),
                               Color::rgb(160, 210, 245)};
        for (int i = 0; i < 4; ++i) {
            // Four vertical stripes, each r/2 wide, span the cookie's full 2r width; the clip
            // trims them to the icing.
            cairo_rectangle(cr, cx - r + i * r / 2, cy - r, r / 2, 2 * r);
            setColor(cr, bands[i]);
            cairo_fill(cr);
        }
    } else {
        cairo_new_path(cr);
        for (int i = 0; i < 3; ++i) {
            // Three accent curves, each 0.3 * r below the last.
            cairo_move_to(cr, cx - r * 0.6, cy - r * 0.3 + i * r * 0.3);
            cairo_curve_to(cr, cx - r * 0.2, cy - r * 0.5 + i * r * 0.3, cx + r * 0.2, cy - r * 0.1 + i * r * 0.3,
                           cx + r * 0.6, cy - r * 0.3 + i * r * 0.3);
        }
        setColor(cr, f.accent);
        cairo_set_line_width(cr, r * 0.12);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    setColor(cr, f.base.darker(0.3));
    cairo_set_line_width(cr, r * 0.06);
    cairo_stroke(cr);
    glint(cr, cx - r * 0.35, cy - r * 0.35, r * 0.3, r * 0.18, 0.7);
}

// ---- ingredient pieces ------------------------------------------------------

using PieceFn = void (*)(cairo_t*, double x, double y, double s, Rng& rng);

// The three faces of a block (top, left and right) are shaded lighter, plain and darker so the
// block reads as lit from above.
void butterPiece(cairo_t* cr, double x, double y, double s, Rng&) {
    double h = s * 0.5;
    polygon(cr, {{x - h, y - h * 0.4}, {x, y - h * 0.9}, {x + h, y - h * 0.4}, {x, y + h * 0.1}});
    fillStroke(cr, butter.lighter(0.3), butter.darker(0.4), s * 0.06);
    polygon(cr, {{x - h, y - h * 0.4}, {x, y + h * 0.1}, {x, y + h * 0.9}, {x - h, y + h * 0.4}});
    fillStroke(cr, butter, butter.darker(0.4), s * 0.06);
    polygon(cr, {{x + h, y - h * 0.4}, {x, y + h * 0.1}, {x, y + h * 0.9}, {x + h, y + h * 0.4}});
    fillStroke(cr, butter.darker(0.12), butter.darker(0.4), s * 0.06);
}

void eggPiece(cairo_t* cr, double x, double y, double s, Rng& rng) {
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        // Ten points with radii jittered by the generator and squashed to 85% vertically make an
        // uneven egg white; the yolk sits just off centre.
        double a = i * 2 * M_PI / 10, r = s * 0.5 * (0.85 + 0.15 * rng.next());
        double px = x + r * std::cos(a), py = y + r * 0.85 * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    fillStroke(cr, Color::rgb(255, 252, 246), Color::rgb(214, 200, 190), s * 0.05);
    circle(cr, x + s * 0.05, y - s * 0.03, s * 0.22);
    fillStroke(cr, Color::rgb(255, 190, 40), Color::rgb(226, 140, 20), s * 0.04);
    glint(cr, x - s * 0.02, y - s * 0.09, s * 0.08, s * 0.06, 0.9);
}

void sugarPiece(cairo_t* cr, double x, double y, double s, Rng&) {
    // A cube face with a paler inner square and a four-pointed sparkle at its upper-right corner.
    double h = s * 0.36;
    roundRect(cr, x - h, y - h, 2 * h, 2 * h, h * 0.25);
    fillStroke(cr, white, Color::rgb(180, 200, 220), s * 0.06);
    roundRect(cr, x - h * 0.7, y - h * 0.7, h * 0.8, h * 0.8, h * 0.2);
    cairo_set_source_rgba(cr, 0.85, 0.92, 1, 0.8);
    cairo_fill(cr);
    star(cr, x + h * 1.1, y - h * 1.1, s * 0.14, s * 0.04, 4);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_fill(cr);
}

void flourPiece(cairo_t* cr, double x, double y, double s, Rng& rng) {
    for (int i = 0; i < 6; ++i) {
        // The six circles build up one path, so a single fill and stroke below cover the whole
        // mound.
        double a = rng.range(0, 2 * M_PI), d = rng.range(0, s * 0.25);
        circle(cr, x + d * std::cos(a), y + d * std::sin(a), s * rng.range(0.18, 0.28));
    }
    setColor(cr, Color::rgb(250, 248, 244));
    cairo_fill_preserve(cr);
    setColor(cr, Color::rgb(222, 214, 204));
    cairo_set_line_width(cr, s * 0.04);
    cairo_stroke(cr);
    // Eight white flecks within 0.6 * s of the centre.
    for (int i = 0; i < 8; ++i) {
        circle(cr, x + rng.range(-s * 0.6, s * 0.6), y + rng.range(-s * 0.6, s * 0.6), s * 0.04);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_fill(cr);
    }
}

void milkPiece(cairo_t* cr, double x, double y, double s, Rng& rng) {
    cairo_new_path(cr);
    for (int i = 0; i <= 16; ++i) {
        // Odd points sit at 75% of the radius and even points at 100%, each jittered by the
        // generator, which gives a splash. i = 16 repeats angle 0 to close the outline, and a
        // small droplet follows.
        double a = i * 2 * M_PI / 16, r = s * 0.42 * ((i % 2) ? 0.75 : 1.0) * (0.9 + 0.2 * rng.next());
        double px = x + r * std::cos(a), py = y + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    fillStroke(cr, white, Color::rgb(200, 215, 235), s * 0.05);
    glint(cr, x - s * 0.1, y - s * 0.1, s * 0.15, s * 0.1, 0.9);
    circle(cr, x + s * 0.55, y - s * 0.35, s * 0.08);
    fillStroke(cr, white, Color::rgb(200, 215, 235), s * 0.03);
}

void chocolateChipPiece(cairo_t* cr, double x, double y, double s, Rng&) {
    double r = s * 0.32;
    // Three curves make a drop with its tip up, 1.6 * r above the centre.
    cairo_move_to(cr, x, y - r * 1.6);
    cairo_curve_to(cr, x + r * 0.3, y - r * 0.8, x + r * 1.2, y - r * 0.3, x + r, y + r * 0.5);
    cairo_curve_to(cr, x + r * 0.8, y + r * 1.1, x - r * 0.8, y + r * 1.1, x - r, y + r * 0.5);
    cairo_curve_to(cr, x - r * 1.2, y - r * 0.3, x - r * 0.3, y - r * 0.8, x, y - r * 1.6);
    cairo_close_path(cr);
    fillStroke(cr, Color::rgb(92, 52, 32), Color::rgb(56, 30, 18), s * 0.05);
    glint(cr, x - r * 0.3, y - r * 0.2, r * 0.35, r * 0.25, 0.5);
}

void walnutPiece(cairo_t* cr, double x, double y, double s, Rng& rng) {
    ellipse(cr, x, y, s * 0.42, s * 0.32);
    fillStroke(cr, Color::rgb(196, 150, 96), Color::rgb(120, 80, 44), s * 0.05);
    cairo_set_source_rgba(cr, 0.45, 0.28, 0.15, 0.8);
    cairo_set_line_width(cr, s * 0.04);
    // Three grooves across the nut, their starts nudged by the generator.
    for (int i = -1; i <= 1; ++i) {
        cairo_move_to(cr, x - s * 0.3, y + i * s * 0.1 + rng.range(-1, 1) * s * 0.02);
        cairo_curve_to(cr, x - s * 0.1, y + i * s * 0.15, x + s * 0.1, y + i * s * 0.05, x + s * 0.3, y + i * s * 0.1);
        cairo_stroke(cr);
    }
}

void raisinPiece(cairo_t* cr, double x, double y, double s, Rng& rng) {
    cairo_new_path(cr);
    for (int i = 0; i < 9; ++i) {
        // Nine jittered points, squashed to 80% vertically, make a wrinkled raisin; a light streak
        // follows.
        double a = i * 2 * M_PI / 9, r = s * 0.3 * (0.8 + 0.3 * rng.next());
        double px = x + r * std::cos(a), py = y + r * 0.8 * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    cairo_close_path(cr);
    fillStroke(cr, Color::rgb(96, 44, 72), Color::rgb(54, 20, 40), s * 0.05);
    cairo_move_to(cr, x - s * 0.12, y - s * 0.05);
    cairo_line_to(cr, x + s * 0.1, y + s * 0.04);
    cairo_set_source_rgba(cr, 0.75, 0.5, 0.65, 0.7);
    cairo_set_line_width(cr, s * 0.04);
    cairo_stroke(cr);
}

void oatPiece(cairo_t* cr, double x, double y, double s, Rng& rng) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Each flake turns by a random angle; save and restore confine the turn to this piece.
    cairo_rotate(cr, rng.range(0, M_PI));
    ellipse(cr, 0, 0, s * 0.4, s * 0.24);
    fillStroke(cr, Color::rgb(232, 210, 160), Color::rgb(170, 140, 90), s * 0.05);
    cairo_move_to(cr, -s * 0.25, 0);
    cairo_line_to(cr, s * 0.25, 0);
    cairo_set_source_rgba(cr, 0.7, 0.58, 0.38, 0.6);
    cairo_set_line_width(cr, s * 0.03);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void honeyPiece(cairo_t* cr, double x, double y, double s, Rng&) {
    double r = s * 0.28;
    cairo_move_to(cr, x, y - r * 1.7);
    cairo_curve_to(cr, x + r * 0.5, y - r * 0.6, x + r * 1.1, y, x + r, y + r * 0.4);
    // With cairo's y pointing down, the arc from 0 to pi sweeps the lower half of the circle,
    // giving the drop its round base.
    cairo_arc(cr, x, y + r * 0.4, r, 0, M_PI);
    cairo_curve_to(cr, x - r * 1.1, y, x - r * 0.5, y - r * 0.6, x, y - r * 1.7);
    cairo_close_path(cr);
    fillStroke(cr, Color::rgb(250, 176, 36).alpha(0.95), Color::rgb(196, 116, 10), s * 0.05);
    glint(cr, x - r * 0.35, y + r * 0.1, r * 0.3, r * 0.4, 0.8);
}

// The keys are the ingredient names from ingredients(); at() throws out_of_range for any name
// without a drawer.
const std::map<std::string, PieceFn>& pieceDrawers() {
    static const std::map<std::string, PieceFn> m = {
        {"Butter", butterPiece},   {"Eggs", eggPiece},       {"Sugar", sugarPiece},
        {"Flour", flourPiece},     {"Milk", milkPiece},      {"ChocolateChips", chocolateChipPiece},
        {"Walnuts", walnutPiece},  {"Raisins", raisinPiece}, {"Oats", oatPiece},
        {"Honey", honeyPiece},
    };
    return m;
}

// A handful of pieces, mostly up and to the right of the centre, so that the
// game's quarter turns scatter them around the dough.
void drawIngredientPieces(cairo_t* cr, const Ingredient& ing) {
    PieceFn fn = pieceDrawers().at(ing.name);
    // One generator serves all pieces in a picture, so each piece gets different jitter.
    Rng rng(ing.name);
    // Eggs get two large pieces instead of the five-spot layout.
    if (ing.name == "Eggs") {
        fn(cr, 34, 28, 30, rng);
        fn(cr, 54, 52, 30, rng);
        return;
    }
    // Each row holds x, y and piece size within the 80-point picture.
    const double spots[][3] = {{48, 30, 22}, {62, 46, 20}, {40, 52, 19}, {62, 18, 17}, {26, 32, 17}};
    for (const auto& s : spots) fn(cr, s[0], s[1], s[2], rng);
}

// ---- ingredient icons (thumbnails) ----------------------------------------------

void badge(cairo_t* cr, double w, double h) {
    // A disc with a radius of 46% of the width, set a little below the middle, with its gradient
    // centred up and to the left.
    circle(cr, w / 2, h * 0.58, w * 0.46);
    cairo_pattern_t* p = cairo_pattern_create_radial(w * 0.4, h * 0.45, 1, w / 2, h * 0.58, w * 0.46);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 0.99, 0.95);
    cairo_pattern_add_color_stop_rgb(p, 1, 1.0, 0.9, 0.82);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void ingredientIcon(cairo_t* cr, const Ingredient& ing, double w, double h) {
    badge(cr, w, h);
    double cx = w / 2, cy = h * 0.6;
    // The "icon" suffix gives a different seed from the big picture's.
    Rng rng(ing.name + "icon");
    const std::string& n = ing.name;
    // Milk, Flour, Honey, Eggs and Butter get their own icons; every other ingredient falls
    // through to three small pieces from its drawer.
    if (n == "Milk") {
        polygon(cr, {{cx - 8, cy - 4}, {cx - 4, cy - 11}, {cx + 4, cy - 11}, {cx + 8, cy - 4}, {cx + 8, cy + 11},
                     {cx - 8, cy + 11}});
        fillStroke(cr, white, Color::rgb(120, 150, 200), 1.2);
        roundRect(cr, cx - 8, cy + 1, 16, 6, 1);
        setColor(cr, sky);
        cairo_fill(cr);
    } else if (n == "Flour") {
        roundRect(cr, cx - 9, cy - 9, 18, 20, 4);
        fillStroke(cr, Color::rgb(240, 226, 196), Color::rgb(170, 140, 100), 1.2);
        drawText(cr, "F", cx, cy + 2, {9, berry, white, 0, Weight::Bold});
    } else if (n == "Honey") {
        roundRect(cr, cx - 9, cy - 6, 18, 17, 5);
        fillStroke(cr, Color::rgb(250, 176, 36), Color::rgb(196, 116, 10), 1.2);
        roundRect(cr, cx - 10, cy - 10, 20, 5, 2);
        fillStroke(cr, berry, wine, 1);
        glint(cr, cx - 4, cy, 3, 4, 0.8);
    } else if (n == "Eggs") {
        ellipse(cr, cx, cy, 8, 10.5);
        fillStroke(cr, Color::rgb(255, 244, 228), Color::rgb(200, 170, 140), 1.2);
        glint(cr, cx - 3, cy - 4, 3, 4, 0.9);
    } else if (n == "Butter") {
        butterPiece(cr, cx, cy, 20, rng);
    } else {
        PieceFn fn = pieceDrawers().at(n);
        fn(cr, cx - 5, cy + 3, 12, rng);
        fn(cr, cx + 5, cy + 4, 11, rng);
        fn(cr, cx, cy - 5, 12, rng);
    }
}

// ---- toppings ---------------------------------------------------------------

Color variantColor(int variant, const Color* choices) { return choices[(variant - 1) % 3]; }

// Draws in an s-by-s square centred on c. The variant must be at least 1, since variant - 1
// indexes the colour sets; variant 4 wraps back to the first set.
void drawTopping(cairo_t* cr, const Topping& t, int variant, double s) {
    double c = s / 2;
    const std::string& n = t.name;
    if (n == "Sprinkles") {
        const Color sets[3][3] = {{Color::rgb(255, 120, 160), white, Color::rgb(255, 190, 210)},
                                  {Color::rgb(90, 160, 240), Color::rgb(255, 220, 80), white},
                                  {Color::rgb(255, 90, 90), Color::rgb(110, 200, 120), Color::rgb(150, 120, 240)}};
        const double rods[][3] = {{-7, -6, 0.5}, {5, -8, -0.7}, {-2, 3, 1.2}, {8, 5, 0.2}, {-8, 8, -0.4}};
        for (int i = 0; i < 5; ++i) {
            cairo_save(cr);
            // Rod offsets are in a 32-unit grid scaled by s/32, so the layout is the same at 28
            // and at 32 points.
            cairo_translate(cr, c + rods[i][0] * s / 32, c + rods[i][1] * s / 32);
            cairo_rotate(cr, rods[i][2]);
            roundRect(cr, -s * 0.14, -s * 0.045, s * 0.28, s * 0.09, s * 0.045);
            // The variant picks the colour set, and the rods cycle through that set's three
            // colours.
            fillStroke(cr, sets[(variant - 1) % 3][i % 3], Color::rgb(120, 70, 80), s * 0.025);
            cairo_restore(cr);
        }
    } else if (n == "ChocolateChip") {
        // chocolateChipPiece ignores its generator; this one exists only to fill the PieceFn
        // parameter.
        Rng rng(1);
        chocolateChipPiece(cr, c, c + s * 0.06, s * 0.85, rng);
    } else if (n == "Cherry") {
        cairo_move_to(cr, c, c - s * 0.05);
        cairo_curve_to(cr, c + s * 0.05, c - s * 0.3, c + s * 0.2, c - s * 0.42, c + s * 0.32, c - s * 0.45);
        setColor(cr, Color::rgb(90, 130, 50));
        cairo_set_line_width(cr, s * 0.06);
        cairo_stroke(cr);
        circle(cr, c - s * 0.04, c + s * 0.12, s * 0.3);
        fillStroke(cr, Color::rgb(220, 30, 60), Color::rgb(130, 10, 30), s * 0.05);
        glint(cr, c - s * 0.14, c + s * 0.02, s * 0.09, s * 0.07, 0.9);
    } else if (n == "Heart") {
        const Color cs[3] = {Color::rgb(235, 60, 80), Color::rgb(255, 150, 190), Color::rgb(170, 110, 220)};
        // variantColor returns choices[(variant - 1) % 3]: variant 1 gives the first colour and
        // variant 3 the last.
        Color col = variantColor(variant, cs);
        heart(cr, c, c, s * 0.82);
        fillStroke(cr, col, col.darker(0.4), s * 0.05);
        glint(cr, c - s * 0.17, c - s * 0.14, s * 0.1, s * 0.07, 0.85);
    } else if (n == "Star") {
        const Color cs[3] = {Color::rgb(255, 214, 60), Color::rgb(255, 150, 200), Color::rgb(130, 200, 250)};
        Color col = variantColor(variant, cs);
        star(cr, c, c + s * 0.03, s * 0.46, s * 0.21, 5);
        fillStroke(cr, col, col.darker(0.4), s * 0.05);
        glint(cr, c - s * 0.06, c - s * 0.06, s * 0.1, s * 0.07, 0.85);
    } else if (n == "Marshmallow") {
        roundRect(cr, c - s * 0.34, c - s * 0.22, s * 0.68, s * 0.5, s * 0.14);
        fillStroke(cr, Color::rgb(255, 236, 244), Color::rgb(220, 170, 190), s * 0.05);
        ellipse(cr, c, c - s * 0.2, s * 0.32, s * 0.1);
        fillStroke(cr, white, Color::rgb(220, 170, 190), s * 0.04);
    } else if (n == "GummyBear") {
        const Color cs[3] = {Color::rgb(240, 60, 70), Color::rgb(90, 200, 90), Color::rgb(255, 200, 40)};
        Color col = variantColor(variant, cs).alpha(0.92);
        // All eight parts of the bear go into one path, so one fill and one stroke draw the whole
        // body.
        circle(cr, c - s * 0.16, c - s * 0.36, s * 0.08);
        circle(cr, c + s * 0.16, c - s * 0.36, s * 0.08);
        circle(cr, c, c - s * 0.22, s * 0.19);
        ellipse(cr, c, c + s * 0.16, s * 0.23, s * 0.26);
        circle(cr, c - s * 0.25, c + s * 0.02, s * 0.08);
        circle(cr, c + s * 0.25, c + s * 0.02, s * 0.08);
        circle(cr, c - s * 0.15, c + s * 0.4, s * 0.09);
        circle(cr, c + s * 0.15, c + s * 0.4, s * 0.09);
        setColor(cr, col);
        cairo_fill_preserve(cr);
        setColor(cr, col.darker(0.4));
        cairo_set_line_width(cr, s * 0.03);
        cairo_stroke(cr);
        glint(cr, c - s * 0.07, c - s * 0.28, s * 0.06, s * 0.05, 0.9);
        glint(cr, c - s * 0.08, c + s * 0.08, s * 0.07, s * 0.1, 0.6);
    } else if (n == "Blueberry") {
        circle(cr, c, c + s * 0.02, s * 0.36);
        fillStroke(cr, Color::rgb(70, 90, 180), Color::rgb(30, 40, 100), s * 0.05);
        star(cr, c + s * 0.08, c - s * 0.12, s * 0.1, s * 0.04, 5);
        setColor(cr, Color::rgb(40, 50, 110));
        cairo_fill(cr);
        glint(cr, c - s * 0.14, c - s * 0.06, s * 0.1, s * 0.08, 0.7);
    } else if (n == "Strawberry") {
        cairo_move_to(cr, c, c + s * 0.44);
        cairo_curve_to(cr, c - s * 0.45, c + s * 0.15, c - s * 0.42, c - s * 0.3, c, c - s * 0.25);
        cairo_curve_to(cr, c + s * 0.42, c - s * 0.3, c + s * 0.45, c + s * 0.15, c, c + s * 0.44);
        cairo_close_path(cr);
        fillStroke(cr, Color::rgb(236, 50, 70), Color::rgb(140, 20, 40), s * 0.05);
        // A fixed seed places the nine seeds on the berry.
        Rng rng(7);
        for (int i = 0; i < 9; ++i) {
            ellipse(cr, c + rng.range(-0.22, 0.22) * s, c + rng.range(-0.1, 0.3) * s, s * 0.02, s * 0.03);
            setColor(cr, Color::rgb(255, 230, 120));
            cairo_fill(cr);
        }
        star(cr, c, c - s * 0.27, s * 0.2, s * 0.08, 5);
        fillStroke(cr, Color::rgb(90, 170, 70), Color::rgb(40, 100, 40), s * 0.03);
    } else if (n == "CandyButton") {
        const Color cs[3] = {Color::rgb(255, 150, 190), Color::rgb(130, 190, 250), Color::rgb(255, 220, 90)};
        Color col = variantColor(variant, cs);
        ellipse(cr, c, c, s * 0.4, s * 0.34);
        fillStroke(cr, col, col.darker(0.4), s * 0.05);
        ellipse(cr, c, c - s * 0.02, s * 0.28, s * 0.2);
        setColor(cr, col.lighter(0.25));
        cairo_fill(cr);
        glint(cr, c - s * 0.12, c - s * 0.1, s * 0.12, s * 0.07, 0.9);
    } else {
        // Every topping in toppings() needs a branch here; a name without one throws when its
        // pictures are drawn.
        throw std::runtime_error("no drawing for topping " + n);
    }
}

// ---- chooser furniture --------------------------------------------------------

void genericThumb(cairo_t* cr, double w, double h, const std::string& kind) {
    badge(cr, w, h);
    Color grey = Color::rgb(176, 168, 166);
    double cx = w / 2, cy = h * 0.6;
    // Draws a placeholder silhouette chosen by kind; "toppings", and any other kind, falls to the
    // last branch's three dots.
    if (kind == "flavor") {
        ellipse(cr, cx, cy, 12, 9);
    } else if (kind == "ingredient") {
        roundRect(cr, cx - 9, cy - 10, 18, 21, 4);
    } else if (kind == "shape") {
        star(cr, cx, cy, 13, 6, 5);
    } else if (kind == "frosting") {
        ellipse(cr, cx, cy + 5, 12, 5);
        ellipse(cr, cx, cy, 9, 4);
        ellipse(cr, cx, cy - 5, 6, 3);
    } else {
        circle(cr, cx - 6, cy + 3, 4);
        circle(cr, cx + 6, cy + 4, 4);
        circle(cr, cx, cy - 5, 4);
    }
    // One grey fill covers whichever silhouette path was built above.
    setColor(cr, grey);
    cairo_fill(cr);
    drawText(cr, "?", cx, cy, {12, white, grey.darker(0.3), 1.2, Weight::Bold});
}

// ---- masks ---------------------------------------------------------------------

void biteMask(cairo_t* cr) {
    // The bite sits around a quarter of the picture from its lower left corner,
    // where the game anchors it on the finger.
    const double cx = 30, cy = 90, r = 20;
    circle(cr, cx, cy, r);
    for (int i = 0; i < 9; ++i) {
        double a = i * 2 * M_PI / 9;
        // Nine small discs, each with a radius of about a third of r and centred on the rim every
        // 40 degrees, give the bite a scalloped edge.
        circle(cr, cx + r * std::cos(a), cy + r * std::sin(a), r * 0.34);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
}

void brushMask(cairo_t* cr, double size) {
    // Solid nearly to the rim: a wide soft edge leaves a cookie-coloured seam
    // where the edges of two strokes meet.
    cairo_pattern_t* p = cairo_pattern_create_radial(size / 2, size / 2, 0, size / 2, size / 2, size / 2);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
    // The stop at 0.86 keeps the brush fully opaque out to 86% of its radius, then it fades to
    // clear at the rim. For size 36, it is solid to about 15.5 of 18.
    cairo_pattern_add_color_stop_rgba(p, 0.86, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

}  // namespace

void drawCookieShapeAt(cairo_t* cr, const std::string& shapeName, double cx, double cy, double size) {
    // The public entry point by name; an unknown name throws from shapeNamed.
    drawCookieShape(cr, shapeNamed(shapeName), cx, cy, size, true);
}

// Collects one PictureJob per picture: each shape, frosting, ingredient and topping picture
// followed by its chooser thumbnail, then the cell furniture and masks. The lambdas hold
// references to catalogue items, which live in static lists until program end.
std::vector<AssetPicture> itemPictures() {
    std::vector<AssetPicture> out;
    auto add = [&](std::string name, int w, int h, DrawFn fn) {
        out.push_back({PictureJob{std::move(name), w, h, std::move(fn)}, false});
    };
    // tw and th are integer constants, so the lambdas read them without capturing them.
    const int tw = 35, th = 43;  // chooser picture size

    for (const CookieShape& s : cookieShapes()) {
        add(shapeImage(s), kShapePictureSize, kShapePictureSize, [&s](cairo_t* cr) {
            // The full picture centres the shape and draws it at the picture's own size, so k in
            // shapePath is 0.5.
            drawCookieShape(cr, s, kShapePictureSize / 2.0, kShapePictureSize / 2.0, kShapePictureSize, true);
        });
        add(thumbnailImage("shape", s.name, s.pack), tw, th, [&s](cairo_t* cr) {
            badge(cr, tw, th);
            // The cookie is drawn into a group so that it can serve both as paint and as its own
            // mask.
            cairo_push_group(cr);
            drawCookieShape(cr, s, tw / 2.0, th * 0.6, 30, false);
            cairo_pattern_t* shape = cairo_pop_group(cr);
            cairo_set_source(cr, shape);
            cairo_paint(cr);
            // Tinted like a vanilla dough, as the game tints the big picture.
            cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
            cairo_set_source_rgb(cr, 236 / 255.0, 206 / 255.0, 148 / 255.0);
            cairo_mask(cr, shape);
            // Restores the default operator for anything drawn later.
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_pattern_destroy(shape);
        });
    }
    for (const Frosting& f : frostings()) {
        add(frostingImage(f), kFrostingPictureSize, kFrostingPictureSize,
            [&f](cairo_t* cr) { drawFrosting(cr, f, kFrostingPictureSize); });
        add(thumbnailImage("frosting", f.name, f.pack), tw, th, [&f](cairo_t* cr) {
            badge(cr, tw, th);
            drawFrostedCookie(cr, tw / 2.0, th * 0.6, 13, f);
        });
    }
    for (const Ingredient& i : ingredients()) {
        add(ingredientImage(i), 80, 80, [&i](cairo_t* cr) { drawIngredientPieces(cr, i); });
        add(thumbnailImage("ingredient", i.name, i.pack), tw, th, [&i](cairo_t* cr) { ingredientIcon(cr, i, tw, th); });
    }
    for (const Topping& t : toppings()) {
        // A topping without variants gets one picture with v = 0, drawn in variant 1's colours; a
        // topping with 3 variants gets pictures for v = 1, 2 and 3.
        for (int v = t.variants ? 1 : 0; v <= t.variants; ++v)
            add(toppingImage(t, v), 32, 32, [&t, v](cairo_t* cr) { drawTopping(cr, t, v ? v : 1, 32); });
        add(thumbnailImage("toppings", t.name, t.pack), tw, th, [&t](cairo_t* cr) {
            badge(cr, tw, th);
            // Centres the 28-point topping across the 35-point width and puts its centre at 60% of
            // the height: (35 - 28)/2 = 3.5 and 43 * 0.6 - 14 = 11.8.
            cairo_translate(cr, (tw - 28) / 2.0, th * 0.6 - 14);
            drawTopping(cr, t, 1, 28);
        });
    }

    // The chooser's cell furniture.
    add("thumbnailBox", 40, 50, [](cairo_t* cr) {
        roundRect(cr, 1.5, 1.5, 37, 47, 7);
        gradientFill(cr, cream, Color::rgb(255, 232, 214), 0, 50);
        setColor(cr, pink.darker(0.1));
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
    });
    add("thumbnailSelector", 40, 50, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 36, 46, 7);
        setColor(cr, Color::rgb(255, 170, 40));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        roundRect(cr, 2, 2, 36, 46, 7);
        cairo_set_source_rgba(cr, 1, 0.85, 0.4, 0.35);
        cairo_fill(cr);
    });
    // Each key names a placeholder thumbnail, and kind selects its silhouette in genericThumb.
    for (auto [key, kind] : {std::pair{"flavorsGenericThumb", "flavor"}, {"ingredientsGenericThumb", "ingredient"},
                             {"shapesGenericThumb", "shape"}, {"frostingsGenericThumb", "frosting"},
                             {"toppingsGenericThumb", "toppings"}}) {
        std::string k = kind;
        add(key, tw, th, [k](cairo_t* cr) { genericThumb(cr, tw, th, k); });
    }
    // The dough swatch's mask: only its alpha counts.
    add("free_flavor_Thumbnail", tw, th, [](cairo_t* cr) {
        cairo_new_path(cr);
        cairo_move_to(cr, 5, 30);
        cairo_curve_to(cr, 2, 20, 10, 12, 17, 14);
        cairo_curve_to(cr, 24, 8, 34, 14, 31, 24);
        cairo_curve_to(cr, 35, 32, 30, 40, 20, 39);
        cairo_curve_to(cr, 10, 41, 4, 37, 5, 30);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    });
    add("downloadButton", 30, 35, [](cairo_t* cr) {
        circle(cr, 15, 20, 12);
        gradientFill(cr, Color::rgb(120, 210, 140), Color::rgb(60, 160, 90), 8, 32);
        setColor(cr, Color::rgb(30, 110, 60));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        polygon(cr, {{12, 12}, {18, 12}, {18, 19}, {22, 19}, {15, 27}, {8, 19}, {12, 19}});
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    });
    add("lockThumbs", 30, 35, [](cairo_t* cr) {
        // With y pointing down, the arc from pi to 2 pi runs over the top and forms the lock's
        // shackle.
        cairo_arc(cr, 15, 17, 6.5, M_PI, 2 * M_PI);
        setColor(cr, Color::rgb(150, 150, 160));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        roundRect(cr, 6, 17, 18, 14, 3);
        fillStroke(cr, Color::rgb(255, 200, 60), Color::rgb(170, 110, 20), 1.5);
        circle(cr, 15, 23, 2.2);
        setColor(cr, Color::rgb(120, 70, 20));
        cairo_fill(cr);
    });

    // biteMask already matches the DrawFn signature, so it is passed directly.
    add("cookieBiteMask", 120, 120, biteMask);
    add("frostingMaskCircle", 36, 36, [](cairo_t* cr) { brushMask(cr, 36); });
    return out;
}

}  // namespace bundlegen
