// Scene pictures: backgrounds, the logo, the title character Zuli, and every
// frame of the sprite sheets (scene furniture, icons and buttons).
#include <cmath>

#include "Catalogue.h"
#include "Pictures.h"

namespace bundlegen {

namespace {

using namespace palette;

// ---- small shared pieces ------------------------------------------------------

void scallopEdge(cairo_t* cr, double x0, double x1, double y, double r, bool down) {
    // Half circles along y from x0 to x1 (either way), bulging down or up.
    int n = std::max(1, int(std::round(std::abs(x1 - x0) / (2 * r))));
    // n half circles share the span evenly. Example: x0 320, x1 0, r 10 gives n = round(320 / 20)
    // = 16, step -20 and radius 10, with centres at 310, 290 and so on down to 10. The arcs
    // continue the current path, so callers first bring the path to the x0 end.
    double step = (x1 - x0) / n, rad = std::abs(step) / 2;
    for (int i = 0; i < n; ++i) {
        double cx = x0 + step * (i + 0.5);
        // In cairo's y-down space, growing angles turn clockwise. Going left to right, the arc
        // from pi down to 0 passes pi/2 (below), and the arc from pi up to 2 pi passes 3 pi/2
        // (above). The right-to-left cases mirror this with the ends swapped.
        if (step > 0) {
            if (down)
                cairo_arc_negative(cr, cx, y, rad, M_PI, 0);
            else
                cairo_arc(cr, cx, y, rad, M_PI, 2 * M_PI);
        } else {
            if (down)
                cairo_arc(cr, cx, y, rad, 0, M_PI);
            else
                cairo_arc_negative(cr, cx, y, rad, 0, -M_PI);
        }
    }
}

// Fills alternating bands of the given width across the rectangle, starting with a. The clip cuts
// the last band where w is not a multiple of width; for example, w 320 with width 20 gives 16
// whole bands. Save and restore take the clip off again.
void stripes(cairo_t* cr, double x, double y, double w, double h, double width, const Color& a, const Color& b) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    int i = 0;
    for (double sx = x; sx < x + w; sx += width, ++i) {
        cairo_rectangle(cr, sx, y, width, h);
        setColor(cr, i % 2 ? b : a);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void arrowLeft(cairo_t* cr, double w, double h, const Color& c) {
    // Seven points make the arrow. For a 40 x 36 frame, the tip is at (3, 18), the head's back
    // edge is at x 19.2, and the shaft runs from y 10.8 to 25.2 out to x 37.
    polygon(cr, {{3, h / 2}, {w * 0.48, 3}, {w * 0.48, h * 0.3}, {w - 3, h * 0.3}, {w - 3, h * 0.7},
                 {w * 0.48, h * 0.7}, {w * 0.48, h - 3}});
    gradientFill(cr, c.lighter(0.2), c.darker(0.1), 0, h);
    // The outline is stroked along the path that is still present after gradientFill.
    setColor(cr, c.darker(0.45));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    glint(cr, w * 0.55, h * 0.38, w * 0.2, h * 0.07, 0.5);
}

void undoArrow(cairo_t* cr, double w, double h, const Color& c) {
    // The ring runs clockwise from -pi (its left point) over the top and round to pi/2 (its
    // bottom). It is stroked 9 wide in the dark colour and then 5.5 wide in the colour itself,
    // which leaves a dark rim. In a 40 x 36 frame the centre is at (22, 21.6) and the radius is
    // 10.8.
    double cx = w * 0.55, cy = h * 0.6, r = h * 0.3;
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, -M_PI, M_PI * 0.5);
    setColor(cr, c.darker(0.45));
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r, -M_PI, M_PI * 0.5);
    setColor(cr, c);
    cairo_set_line_width(cr, 5.5);
    cairo_stroke(cr);
    polygon(cr, {{cx - r - 9, cy - 1}, {cx - r + 9, cy - 1}, {cx - r, cy - 12}});
    polygon(cr, {{cx - r - 9, cy + 2}, {cx - r + 9, cy + 2}, {cx - r, cy + 12}});
    cairo_new_path(cr);
    // The head is a downward triangle at the ring's left end (cx - r, cy), where the stroke
    // begins, with its point 11 below the ring's centre line.
    polygon(cr, {{cx - r - 10, cy - 2}, {cx - r + 10, cy - 2}, {cx - r, cy + 11}});
    fillStroke(cr, c, c.darker(0.45), 1.5);
}

void plate(cairo_t* cr, double x, double y, double w, double h, const Color& base) {
    // The shadow's shape sits one point inside the frame, and the body stops three points short at
    // the bottom. The inner rim, inset four points with a smaller corner, reads as a raised edge.
    softShadow(cr, [&] { roundRect(cr, x + 1, y + 1, w - 2, h - 2, 12); }, 0, 2, 0.35);
    roundRect(cr, x + 1, y + 1, w - 2, h - 3, 12);
    gradientFill(cr, base.lighter(0.25), base.darker(0.1), y, y + h);
    setColor(cr, base.darker(0.4));
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    roundRect(cr, x + 4, y + 4, w - 8, h - 10, 9);
    setColor(cr, white.alpha(0.45));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

void iconDisc(cairo_t* cr, double w, double h, const Color& base) {
    // The radius is w/2 - 3 and is taken from the width alone, which keeps three points round the
    // disc for the shadow and the 2-wide outline.
    softShadow(cr, [&] { circle(cr, w / 2, h / 2, w / 2 - 3); }, 0, 1.5, 0.35);
    circle(cr, w / 2, h / 2, w / 2 - 3);
    gradientFill(cr, base.lighter(0.3), base.darker(0.1), 0, h);
    setColor(cr, base.darker(0.45));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void cookieIcon(cairo_t* cr, double cx, double cy, double r) {
    circle(cr, cx, cy, r);
    // The outline width follows the size: r 12 strokes 1.44 wide.
    fillStroke(cr, Color::rgb(226, 168, 96), Color::rgb(150, 96, 50), r * 0.12);
    Rng rng(int(r * 100));
    for (int i = 0; i < 5; ++i) {
        // Chips sit at angles 0.4, 1.7, 3.0, 4.3 and 5.6 radians, alternately 0.3 r and 0.5 r from
        // the centre, each with a radius of 0.14 r. For r 12 that is 1.68.
        double a = i * 1.3 + 0.4, d = r * (i % 2 ? 0.5 : 0.3);
        circle(cr, cx + d * std::cos(a), cy + d * std::sin(a), r * 0.14);
        setColor(cr, Color::rgb(96, 56, 34));
        cairo_fill(cr);
    }
}

// Fills the current path pale, white where the light falls (the radial
// pattern given, taken over) to `edge` grey at its rim, with a grey outline:
// the game tints it with the dough colour.
void shadeDough(cairo_t* cr, cairo_pattern_t* light, double edge) {
    // The function takes over the pattern and destroys it after the fill, so callers pass one
    // freshly created and never touch it again. With edge 0.78 the rim stop is (0.78, 0.76, 0.74).
    cairo_pattern_add_color_stop_rgb(light, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(light, 0.65, 0.94, 0.93, 0.92);
    cairo_pattern_add_color_stop_rgb(light, 1, edge, edge - 0.02, edge - 0.04);
    cairo_set_source(cr, light);
    // The fill keeps the path so the same outline can be stroked in grey afterwards.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(light);
    cairo_set_source_rgb(cr, 0.66, 0.63, 0.61);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void doughBlob(cairo_t* cr, double w, double h) {
    // A soft, pale blob: the game tints it with the dough colour.
    cairo_new_path(cr);
    // Four Beziers run round a centre set a little below the middle and end where they began. For
    // 140 x 100 the centre is (70, 55) and the start is (8.4, 67).
    double cx = w / 2, cy = h * 0.55;
    cairo_move_to(cr, cx - w * 0.44, cy + h * 0.12);
    cairo_curve_to(cr, cx - w * 0.5, cy - h * 0.25, cx - w * 0.25, cy - h * 0.48, cx - w * 0.02, cy - h * 0.42);
    cairo_curve_to(cr, cx + w * 0.2, cy - h * 0.52, cx + w * 0.5, cy - h * 0.3, cx + w * 0.45, cy + h * 0.02);
    cairo_curve_to(cr, cx + w * 0.5, cy + h * 0.32, cx + w * 0.25, cy + h * 0.42, cx, cy + h * 0.4);
    cairo_curve_to(cr, cx - w * 0.25, cy + h * 0.44, cx - w * 0.42, cy + h * 0.36, cx - w * 0.44, cy + h * 0.12);
    cairo_close_path(cr);
    // The light's small inner circle is offset up and to the left of the blob's centre, so the
    // whitest part and the glint both fall at the upper left.
    shadeDough(cr, cairo_pattern_create_radial(cx - w * 0.12, cy - h * 0.2, 2, cx, cy, w * 0.55), 0.78);
    glint(cr, cx - w * 0.15, cy - h * 0.2, w * 0.15, h * 0.08, 0.7);
}

// The dough in the mixing bowl: a round, slightly lumpy ball filling its
// square frame. The mixing scene turns it about a point of its frame that is
// not the middle on some devices, and the farther the ball's middle lies from
// that point, the wider it swings, so the frame has no margin round the ball.
// Round, so that turning it about its middle moves nothing out of the bowl.
void doughBall(cairo_t* cr, double size) {
    // The path is sampled at kLumps * 8 = 56 angles; i runs to 56 inclusive, so the last point
    // repeats the first. The radius swings between 0.97 r and r with seven bumps. For size 78, r
    // is 37.5, so points reach at most 76.5 and the 2-wide outline stays within 77.5 of the
    // 78-point frame.
    const double c = size / 2, r = size / 2 - 1.5;
    cairo_new_path(cr);
    constexpr int kLumps = 7;
    for (int i = 0; i <= kLumps * 8; ++i) {
        const double a = i * 2 * M_PI / (kLumps * 8);
        const double rr = r * (0.985 + 0.015 * std::cos(a * kLumps + 0.6));
        const double x = c + rr * std::cos(a), y = c + rr * std::sin(a) * 0.98;
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    shadeDough(cr, cairo_pattern_create_radial(c - size * 0.14, c - size * 0.16, 2, c, c, r * 1.05), 0.76);
    glint(cr, c - size * 0.16, c - size * 0.2, size * 0.14, size * 0.08, 0.7);
}

// ---- Zuli, the title character --------------------------------------------------

void hat(cairo_t* cr, double cx, double top, double w) {
    // The lambda rebuilds the same path because the stroke uses it up. For w 64 the outline is
    // 5.12 wide, and the pink band lies 39.68 below the hat's top.
    auto puffs = [&] {
        circle(cr, cx - w * 0.28, top + w * 0.3, w * 0.26);
        circle(cr, cx + w * 0.28, top + w * 0.3, w * 0.26);
        circle(cr, cx, top + w * 0.22, w * 0.3);
        roundRect(cr, cx - w * 0.4, top + w * 0.3, w * 0.8, w * 0.42, w * 0.06);
    };
    // The outline of the whole hat only: stroked twice as wide, then filled
    // over, so no puff shows its outline through another.
    puffs();
    setColor(cr, Color::rgb(190, 180, 190));
    cairo_set_line_width(cr, w * 0.08);
    cairo_stroke(cr);
    puffs();
    setColor(cr, white);
    cairo_fill(cr);
    cairo_move_to(cr, cx - w * 0.4, top + w * 0.62);
    cairo_line_to(cr, cx + w * 0.4, top + w * 0.62);
    setColor(cr, pink);
    cairo_set_line_width(cr, w * 0.08);
    cairo_stroke(cr);
}

void limb(cairo_t* cr, double x0, double y0, double x1, double y1, double r, const Color& c) {
    // The line is stroked twice: 3 points wider in a darker shade and then at the limb's own
    // width, so a thin rim shows. The circle 1.25 r across at the far end makes the hand.
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColor(cr, c.darker(0.35));
    cairo_set_line_width(cr, r * 2 + 3);
    cairo_stroke(cr);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColor(cr, c);
    cairo_set_line_width(cr, r * 2);
    cairo_stroke(cr);
    circle(cr, x1, y1, r * 1.25);
    fillStroke(cr, c, c.darker(0.35), 1.5);
}

}  // namespace

// pose 0: standing; 1-8: dance frames; 9: waving.
void drawZuli(cairo_t* cr, double cx, double bottom, double k, int pose) {
    // After the translate and scale, the figure is drawn in its own units: the origin is the
    // middle of its feet and y grows downward, so the body lies at negative y. Poses outside 1 to
    // 9 keep the standing values.
    const Color skin = Color::rgb(250, 212, 160);
    const Color apron = Color::rgb(255, 255, 255);
    double hop = 0, tilt = 0, squash = 1;
    double armL = 200, armR = -20;  // arm angles in degrees (0 = right, 90 = down)
    switch (pose) {
        case 1: armL = 220, armR = -40, tilt = -0.06; break;
        case 2: armL = 250, armR = -70, hop = 8, squash = 1.04; break;
        case 3: armL = 200, armR = 20, tilt = 0.08; break;
        case 4: armL = 160, armR = -80, hop = 4, tilt = -0.1; break;
        case 5: armL = 120, armR = 60, squash = 0.95; break;
        case 6: armL = 240, armR = -60, hop = 12, squash = 1.06; break;
        case 7: armL = 180, armR = 0, tilt = 0.12; break;
        case 8: armL = 210, armR = -30, hop = 6, tilt = -0.12; break;
        case 9: armL = 150, armR = -60; break;
        default: break;
    }
    cairo_save(cr);
    // Hopping moves the origin up by hop * k. The floor shadow below is placed at hop - 2 in local
    // units, which brings it back to the floor, and it narrows as the figure rises. Pose 6 (hop
    // 12) leaves a shadow 24 wide.
    cairo_translate(cr, cx, bottom - hop * k);
    cairo_scale(cr, k, k);
    // Shadow on the floor (does not hop).
    ellipse(cr, 0, hop - 2, 36 - hop, 6);
    cairo_set_source_rgba(cr, 0.3, 0.15, 0.1, 0.25);
    cairo_fill(cr);
    cairo_rotate(cr, tilt);
    // Feet.
    ellipse(cr, -18, -6, 14, 8);
    ellipse(cr, 18, -6, 14, 8);
    fillStroke(cr, berry, wine, 2);
    // Body.
    double bw = 48 / squash, bh = 52 * squash;
    double by = -8 - bh;
    // Hands lie 30 units from a point 40 out to each side. For the default left arm at 200
    // degrees, the hand is at x -40 - 28.2 = -68.2, 10.3 above by - 6.
    auto armPoint = [&](double side, double deg) {
        double a = deg * M_PI / 180;
        return std::pair{side * 40 + 30 * std::cos(a), by - 6 + 30 * std::sin(a)};
    };
    auto [lx, ly] = armPoint(-1, armL);
    auto [rx, ry] = armPoint(1, armR);
    // Arms go down before the body, so the body covers the shoulders.
    limb(cr, -38, by - 6, lx, ly, 5, skin);
    limb(cr, 38, by - 6, rx, ry, 5, skin);
    ellipse(cr, 0, by, bw, bh);
    gradientFill(cr, skin.lighter(0.2), skin.darker(0.08), by - bh, by + bh);
    setColor(cr, skin.darker(0.4));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // Apron with a heart.
    cairo_save(cr);
    // Clipping to the body ellipse keeps the apron and its heart inside the outline.
    ellipse(cr, 0, by, bw, bh);
    cairo_clip(cr);
    roundRect(cr, -30, by + 4, 60, 60, 14);
    fillStroke(cr, apron, Color::rgb(230, 190, 200), 2);
    heart(cr, 0, by + 24, 18);
    setColor(cr, hotPink);
    cairo_fill(cr);
    cairo_restore(cr);
    // Face.
    double fy = by - 20;
    for (int side : {-1, 1}) {
        ellipse(cr, side * 15, fy, 6.5, 8.5);
        setColor(cr, ink);
        cairo_fill(cr);
        circle(cr, side * 15 - 2, fy - 3.5, 2.4);
        setColor(cr, white);
        cairo_fill(cr);
        ellipse(cr, side * 27, fy + 10, 7, 4.5);
        cairo_set_source_rgba(cr, 1, 0.45, 0.55, 0.45);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_arc(cr, 0, fy + 8, 9, 0.15 * M_PI, 0.85 * M_PI);
    setColor(cr, ink);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The hat stands 38 units above the body's top edge and is 64 wide.
    hat(cr, 0, by - bh - 38, 64);
    cairo_restore(cr);
}

namespace {

// ---- backgrounds --------------------------------------------------------------

void bricks(cairo_t* cr) {
    // The wall is 24 rows of 40 x 20 bricks on 320 x 480. Odd rows start at -20, so their first
    // and last bricks are cut in half by the frame. The random shade comes from an Rng seeded with
    // a fixed name.
    const double W = 320, H = 480;
    cairo_rectangle(cr, 0, 0, W, H);
    setColor(cr, Color::rgb(236, 210, 192));
    cairo_fill(cr);
    Rng rng("bricks");
    const double bw = 40, bh = 20, gap = 2.5;
    for (int row = 0; row * bh < H; ++row) {
        double off = (row % 2) ? -bw / 2 : 0;
        for (double x = off; x < W; x += bw) {
            double t = rng.range(-0.06, 0.06);
            Color c = Color::rgb(204, 104, 90).lighter(0.08 + t);
            roundRect(cr, x + gap / 2, row * bh + gap / 2, bw - gap, bh - gap, 3);
            gradientFill(cr, c.lighter(0.08), c.darker(0.06), row * bh, (row + 1) * bh);
            // The brick path is cleared before the highlight strip, which sits 3 points in and is
            // 3 tall.
            cairo_new_path(cr);
            roundRect(cr, x + gap / 2 + 3, row * bh + gap / 2 + 2, bw - gap - 6, 3, 1.5);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.14);
            cairo_fill(cr);
        }
    }
    // The vignette runs from clear at 96 points from the middle to a 0.35 reddish shade at 360,
    // and it is painted over the whole picture.
    cairo_pattern_t* v = cairo_pattern_create_radial(W / 2, H / 2, H * 0.2, W / 2, H / 2, H * 0.75);
    cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(v, 1, 0.25, 0.05, 0.05, 0.35);
    cairo_set_source(cr, v);
    cairo_paint(cr);
    cairo_pattern_destroy(v);
}

// Rows fall every half spacing, with odd rows shifted by half a spacing, which gives a diagonal
// grid. For spacing 36, rows are at 0, 18, 36 and so on, and odd rows start at x 18. Both loops
// run one spacing past the edge so the border dots are cut rather than missing. All dots go into
// one path for a single fill.
void polkaDots(cairo_t* cr, double W, double H, const Color& base, const Color& dot, double spacing, double r) {
    cairo_rectangle(cr, 0, 0, W, H);
    setColor(cr, base);
    cairo_fill(cr);
    int row = 0;
    for (double y = 0; y < H + spacing; y += spacing * 0.5, ++row)
        for (double x = (row % 2) ? spacing / 2 : 0; x < W + spacing; x += spacing) circle(cr, x, y, r);
    setColor(cr, dot);
    cairo_fill(cr);
}

void mainBackground(cairo_t* cr) {
    const double W = 320, H = 480;
    stripes(cr, 0, 0, W, H, 20, Color::rgb(255, 226, 232), Color::rgb(255, 240, 236));
    // Wainscot.
    cairo_rectangle(cr, 0, H - 190, W, 190);
    gradientFill(cr, Color::rgb(236, 150, 170), Color::rgb(214, 120, 146), H - 190, H);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, H - 194, W, 6);
    setColor(cr, Color::rgb(255, 250, 240));
    cairo_fill(cr);
    // A round window with a sky.
    circle(cr, 160, 200, 56);
    gradientFill(cr, Color::rgb(150, 206, 250), Color::rgb(220, 240, 255), 144, 256);
    setColor(cr, Color::rgb(255, 250, 240));
    cairo_set_line_width(cr, 8);
    cairo_stroke_preserve(cr);
    setColor(cr, Color::rgb(214, 140, 160));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Three overlapping circles filled once make one white cloud.
    for (auto [x, y, r] : {std::tuple{140.0, 196.0, 12.0}, {156.0, 190.0, 15.0}, {172.0, 198.0, 11.0}}) circle(cr, x, y, r);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill(cr);
    // The two cream bars cross at the window's centre and span its full width and height.
    cairo_move_to(cr, 104, 200);
    cairo_line_to(cr, 216, 200);
    cairo_move_to(cr, 160, 144);
    cairo_line_to(cr, 160, 256);
    setColor(cr, Color::rgb(255, 250, 240));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // Shelves with jars on both sides. The menu's cookie tin stands in front
    // of the left one (its card reaches x 40 to 94 and y 159 to 227 of this
    // picture on every device), so its jars keep wholly inside that and the
    // shelf, drawn over their feet, shows under the tin as its stand.
    for (double sx : {41.0, 225.0}) {
        for (int j = 0; j < 3; ++j) {
            double jx = sx + 2 + j * 16;
            roundRect(cr, jx, 203, 14, 25, 4.5);
            fillStroke(cr, Color::rgb(236, 246, 255).alpha(0.85), Color::rgb(150, 170, 190), 1.2);
            circle(cr, jx + 7, 218, 4.2);
            setColor(cr, j == 1 ? Color::rgb(220, 80, 100) : Color::rgb(200, 140, 80));
            cairo_fill(cr);
            roundRect(cr, jx - 1, 199, 16, 6, 2);
            fillStroke(cr, hotPink, wine, 1);
        }
        // The shelf at 227 to 234 is drawn after the jars, whose bodies end at 228, so it covers
        // their feet.
        roundRect(cr, sx, 227, 54, 7, 2);
        fillStroke(cr, Color::rgb(196, 140, 96), Color::rgb(130, 86, 56), 1.5);
    }
}

void creditsBackground(cairo_t* cr) {
    const double W = 320, H = 480;
    // The card runs from x 24 to 296 and y 40 to 380. The 56-point pink header is a second rounded
    // rectangle laid over its top.
    polkaDots(cr, W, H, Color::rgb(250, 190, 206), Color::rgb(255, 214, 226), 36, 7);
    softShadow(cr, [&] { roundRect(cr, 24, 40, W - 48, 340, 18); }, 0, 3, 0.4);
    roundRect(cr, 24, 40, W - 48, 340, 18);
    fillStroke(cr, cream, pink.darker(0.2), 3);
    roundRect(cr, 24, 40, W - 48, 56, 18);
    setColor(cr, hotPink);
    cairo_fill(cr);
    drawText(cr, "Credits", W / 2, 68, {26, white, wine, 2, Weight::Bold});
    const char* lines[][2] = {
        {"Zuli's Cookies 2", ""},
        {"Baking & game design", "The Zuli kitchen crew"},
        {"Pictures", "Drawn in code, one line at a time"},
        {"Sounds & music", "Played by a tiny synthesizer"},
        {"Taste testing", "Everyone who made a cookie"},
    };
    double y = 122;
    for (auto& l : lines) {
        drawText(cr, l[0], W / 2, y, {l[1][0] ? 13.0 : 18.0, berry, white, 0, Weight::Bold}, W - 70);
        if (l[1][0]) drawText(cr, l[1], W / 2, y + 18, {12, wine, white, 0, Weight::Regular}, W - 70);
        y += l[1][0] ? 50 : 38;
    }
    drawText(cr, "Thanks for playing!", W / 2, 352, {15, hotPink, white, 0, Weight::Bold});
    cookieIcon(cr, 60, 352, 12);
    cookieIcon(cr, 260, 352, 12);
}

void sharePhotoBackground(cairo_t* cr) {
    const double W = 320, H = 480;
    polkaDots(cr, W, H, Color::rgb(186, 226, 248), Color::rgb(214, 240, 255), 32, 6);
    // A lace doily where the cookie lands.
    double cx = W / 2, cy = H / 2 + 20;
    // Twenty-four circles of radius 18 on a ring of 118, joined with a disc of 120 in one white
    // fill, give the doily a scalloped rim around (160, 260).
    for (int i = 0; i < 24; ++i) {
        double a = i * 2 * M_PI / 24;
        circle(cr, cx + 118 * std::cos(a), cy + 118 * std::sin(a), 18);
    }
    circle(cr, cx, cy, 120);
    setColor(cr, white);
    cairo_fill(cr);
    // Small circles at the same centres, filled in the pale dot colour, punch the lace holes into
    // the scallops.
    for (int i = 0; i < 24; ++i) {
        double a = i * 2 * M_PI / 24;
        circle(cr, cx + 118 * std::cos(a), cy + 118 * std::sin(a), 6);
    }
    setColor(cr, Color::rgb(214, 240, 255));
    cairo_fill(cr);
    circle(cr, cx, cy, 104);
    setColor(cr, Color::rgb(230, 240, 250));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Banner.
    polygon(cr, {{30, 26}, {290, 26}, {276, 50}, {290, 74}, {30, 74}, {44, 50}});
    fillStroke(cr, hotPink, wine, 2.5);
    drawText(cr, "My Cookie!", W / 2, 50, {26, white, wine, 2.5, Weight::Bold});
    drawText(cr, "baked in Zuli's Cookies 2", W / 2, H - 26, {14, wine, white, 2, Weight::Bold});
}

void logo(cairo_t* cr) {
    // The logo is laid out in 160 x 100; Default.png draws it translated by (80, 120).
    const double W = 160;
    cookieIcon(cr, 24, 30, 18);
    drawText(cr, "Zuli's", W / 2 + 14, 32, {34, hotPink, wine, 3, Weight::Bold}, W - 40);
    drawText(cr, "Cookies 2", W / 2, 74, {28, Color::rgb(255, 236, 190), cocoa, 3, Weight::Bold}, W - 6);
    star(cr, 146, 12, 8, 3.5, 5);
    fillStroke(cr, Color::rgb(255, 220, 80), Color::rgb(200, 140, 20), 1);
}

void zuliMainMenu(cairo_t* cr) {
    drawZuli(cr, 95, 200, 1.1, 9);
}

// ---- sheet frames ---------------------------------------------------------------

PictureJob frame(std::string name, int w, int h, DrawFn fn) { return {std::move(name), w, h, std::move(fn)}; }

// The next buttons stand right of the window's centre on phones (their right
// edge may reach past the window's), so each is only as wide as its place
// leaves; narrow ones put their label on two lines ('|' breaks it).
PictureJob nextButton(const std::string& key, const std::string& label, int width, bool pressed) {
    // The frame name gets "_p" for the pressed state, and the pressed face moves its words and
    // arrow one point down and right. Words fill w - 34 from x 4 and the arrow takes the strip
    // from w - 22 to w - 12. For width 92, textWidth is 58, the words are centred at 33 and the
    // arrow spans 70 to 80.
    return frame(key + (pressed ? "_p" : ""), width, 40, [label, width, pressed](cairo_t* cr) {
        const double w = width, shift = pressed ? 1 : 0;
        // The top stays clear: on phones the frame stands 20 points up in its
        // item, against the window's top edge.
        buttonFace(cr, 2, 9, w - 4, 29, hotPink, pressed);
        const double textWidth = w - 34, centre = 4 + textWidth / 2 + shift;
        size_t bar = label.find('|');
        if (bar == std::string::npos) {
            drawText(cr, label, centre, 23.5 + shift, {14, white, wine, 1.5, Weight::Bold}, textWidth);
        } else {
            drawText(cr, label.substr(0, bar), centre, 17.5 + shift, {10.5, white, wine, 1.2, Weight::Bold}, textWidth);
            drawText(cr, label.substr(bar + 1), centre, 30 + shift, {10.5, white, wine, 1.2, Weight::Bold}, textWidth);
        }
        polygon(cr, {{w - 22, 17}, {w - 12, 23.5}, {w - 22, 30}});
        fillStroke(cr, white, wine, 1.2);
    });
}

// The same back arrow goes into both the chooseDoughScene and sharedAssets sheets.
PictureJob backFrame() { return frame("back", 40, 36, [](cairo_t* cr) { arrowLeft(cr, 40, 36, hotPink); }); }

// The tin keeps a cream label on its front for the game's two lines of words.
PictureJob cookieTinFrame() {
    return frame("cookieStorage", 70, 60, [](cairo_t* cr) {
        // The cookie goes down first, centred at y 14, so the tin's body from y 12 covers its
        // lower half and only its top peeks out. The lid from y 10 to 19 is drawn over both.
        cookieIcon(cr, 35, 14, 12);
        roundRect(cr, 4, 12, 62, 46, 8);
        gradientFill(cr, Color::rgb(120, 190, 230), Color::rgb(80, 150, 200), 12, 58);
        setColor(cr, Color::rgb(40, 90, 140));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        roundRect(cr, 2, 10, 66, 9, 4);
        fillStroke(cr, Color::rgb(150, 210, 240), Color::rgb(40, 90, 140), 1.5);
        roundRect(cr, 8, 22, 54, 33, 6);
        fillStroke(cr, cream, Color::rgb(40, 90, 140), 1.2);
    });
}

// A coloured plate with its icon at the right end and a cream panel on the
// left for the game's words: berry words read on cream, not on the plate.
PictureJob captionPlate(const std::string& name, const Color& base, int icon) {
    // Icon codes 1 to 4 pick the picture; any other value leaves the strip right of the panel
    // empty. The icons are centred near (72, 27), right of the cream panel's end at x 62.
    return frame(name, 84, 56, [base, icon](cairo_t* cr) {
        plate(cr, 2, 2, 80, 52, base);
        roundRect(cr, 7, 7, 55, 40, 7);
        fillStroke(cr, cream, base.darker(0.3), 1.2);
        if (icon == 1) {  // a bitten cookie
            cookieIcon(cr, 72, 27, 8);
            circle(cr, 78, 21, 4);
            // CLEAR wipes the bite circle at (78, 21) down to transparency through the cookie and
            // the plate beneath it. OVER is restored so later drawing blends normally.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        } else if (icon == 2) {  // a plus
            circle(cr, 72, 27, 8);
            fillStroke(cr, white, base.darker(0.4), 1.2);
            cairo_move_to(cr, 68, 27);
            cairo_line_to(cr, 76, 27);
            cairo_move_to(cr, 72, 23);
            cairo_line_to(cr, 72, 31);
            setColor(cr, base.darker(0.3));
            cairo_set_line_width(cr, 2.2);
            cairo_stroke(cr);
        } else if (icon == 3) {  // a house
            polygon(cr, {{65, 28}, {72, 21}, {79, 28}, {77, 28}, {77, 34}, {67, 34}, {67, 28}});
            fillStroke(cr, white, base.darker(0.4), 1.2);
        } else if (icon == 4) {  // a trash can
            roundRect(cr, 66, 22, 12, 16, 2);
            fillStroke(cr, Color::rgb(240, 242, 248), Color::rgb(90, 92, 104), 1.4);
            roundRect(cr, 64, 18, 16, 4, 1.5);
            fillStroke(cr, Color::rgb(220, 224, 232), Color::rgb(90, 92, 104), 1.4);
            for (double x : {69.5, 72.0, 74.5}) {
                cairo_move_to(cr, x, 25);
                cairo_line_to(cr, x, 35);
            }
            setColor(cr, Color::rgb(120, 122, 134));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
    });
}

// The same share icon goes into both the eatCookieScene and cookieStorageScene sheets.
PictureJob shareIcon() {
    return frame("share", 56, 48, [](cairo_t* cr) {
        roundRect(cr, 10, 16, 36, 28, 6);
        fillStroke(cr, cream, hotPink.darker(0.3), 2.5);
        polygon(cr, {{28, 2}, {40, 14}, {32, 14}, {32, 30}, {24, 30}, {24, 14}, {16, 14}});
        fillStroke(cr, hotPink, wine, 1.8);
    });
}

std::vector<PictureJob> chooseDoughFrames() {
    return {
        frame("dough", 140, 100, [](cairo_t* cr) { doughBlob(cr, 140, 100); }),
        // The paper is a little larger every way than a cookie shape (150
        // points, shown at the tray's scale), so the cookie lies on it clear
        // of the rim.
        frame("tray", 270, 204,
              [](cairo_t* cr) {
                  // The shadow's shape sits two points lower than the tray at y 6, so the shadow
                  // shows mostly below it.
                  softShadow(cr, [&] { roundRect(cr, 4, 8, 262, 190, 14); }, 0, 3, 0.4);
                  roundRect(cr, 4, 6, 262, 190, 14);
                  gradientFill(cr, Color::rgb(226, 228, 234), Color::rgb(170, 174, 184), 6, 196);
                  setColor(cr, Color::rgb(110, 114, 126));
                  cairo_set_line_width(cr, 2.5);
                  cairo_stroke(cr);
                  roundRect(cr, 13, 15, 244, 172, 8);
                  // The floor of the tray is lightest at the bottom, the reverse of the rim's
                  // gradient, so it reads as sunken.
                  gradientFill(cr, Color::rgb(200, 204, 212), Color::rgb(220, 222, 228), 15, 187);
                  cairo_new_path(cr);
                  // Baking paper.
                  polygon(cr, {{19, 21}, {251, 18}, {248, 184}, {22, 187}});
                  fillStroke(cr, Color::rgb(255, 248, 232), Color::rgb(226, 210, 180), 1.2);
                  glint(cr, 60, 14, 40, 4, 0.6);
              }),
        backFrame(),
        frame("undo", 40, 36, [](cairo_t* cr) { undoArrow(cr, 40, 36, hotPink); }),
    };
}

std::vector<PictureJob> sharedAssetsFrames() {
    std::vector<PictureJob> f;
    // The path runs along the top and down the right side to y 72, then in scallops from right to
    // left back to x 0, bulging down to 82. The clip is set with save and restore so that the same
    // path stays for the outline after the stripes.
    f.push_back(frame("pinkTopArc", 320, 90, [](cairo_t* cr) {
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 320, 0);
        cairo_line_to(cr, 320, 72);
        scallopEdge(cr, 320, 0, 72, 10, true);
        cairo_close_path(cr);
        cairo_save(cr);
        cairo_clip_preserve(cr);
        stripes(cr, 0, 0, 320, 90, 20, hotPink, pink.lighter(0.35));
        cairo_restore(cr);
        setColor(cr, wine.lighter(0.1));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // An 8-point berry band along the top edge is drawn after the outline and covers its top.
        cairo_rectangle(cr, 0, 0, 320, 8);
        setColor(cr, berry);
        cairo_fill(cr);
    }));
    // The title ribbon: a deep band on top for the pale first title line and a
    // light one below for the dark second line and the Back / Undo captions.
    // The game places its captions by the band edges: the body runs from 1 to
    // 59 of the 60 points, the bands meet at 25 (from the top).
    f.push_back(frame("pinkTitleBanner", 320, 60, [](cairo_t* cr) {
        // The two tails are drawn before the body so the body covers their inner ends.
        polygon(cr, {{0, 10}, {28, 10}, {28, 54}, {0, 54}, {12, 32}});
        polygon(cr, {{320, 10}, {292, 10}, {292, 54}, {320, 54}, {308, 32}});
        fillStroke(cr, hotPink.darker(0.2), wine, 1.5);
        roundRect(cr, 16, 1, 288, 58, 6);
        cairo_save(cr);
        cairo_clip_preserve(cr);
        // The light gradient is laid under the whole clipped body, and then the deep band repaints
        // the top 25 points, which puts the bands' meeting line at 25.
        gradientFill(cr, pink.lighter(0.45), pink.lighter(0.3), 25, 59);
        cairo_new_path(cr);
        cairo_rectangle(cr, 16, 0, 288, 25);
        gradientFill(cr, hotPink.darker(0.25), hotPink.darker(0.35), 1, 25);
        cairo_restore(cr);
        cairo_new_path(cr);
        roundRect(cr, 16, 1, 288, 58, 6);
        setColor(cr, wine);
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        cairo_move_to(cr, 16, 25);
        cairo_line_to(cr, 304, 25);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_move_to(cr, 22, 5);
        cairo_line_to(cr, 298, 5);
        cairo_move_to(cr, 22, 55);
        cairo_line_to(cr, 298, 55);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
        cairo_set_line_width(cr, 1.2);
        // The dash is cleared after the stroke so that later strokes in the sheet's drawing come
        // out solid.
        double dash[] = {4, 3};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }));
    f.push_back(frame("yellowBG", 320, 125, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 8, 320, 117);
        setColor(cr, Color::rgb(255, 236, 170));
        cairo_fill(cr);
        // White bands every 16 points across and down give a gingham; where they cross, the cells
        // get both washes and come out lighter.
        for (double x = 0; x < 320; x += 16) {
            cairo_rectangle(cr, x, 8, 8, 117);
        }
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
        cairo_fill(cr);
        for (double y = 8; y < 125; y += 16) cairo_rectangle(cr, 0, y, 320, 8);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 14);
        // The arcs start at (0, 10), so cairo joins them to the move at (0, 14). Twenty bumps of
        // radius 8 bulge up to y 2, and the path closes back along y 14.
        scallopEdge(cr, 0, 320, 10, 8, false);
        cairo_line_to(cr, 320, 14);
        cairo_close_path(cr);
        setColor(cr, Color::rgb(250, 214, 120));
        cairo_fill(cr);
    }));
    struct Next {
        const char* key;
        const char* label;
        int width;
    };
    // Each key produces a plain and a pressed frame. The widths follow the comment on nextButton;
    // the '|' entries are the narrow two-line ones.
    const Next nexts[] = {{"chooseIngredients", "Ingredients", 150},
                          {"letsMixIt", "Let's|Mix It!", 92},
                          {"letsBakeIt", "Let's|Bake It!", 92},
                          {"chooseTopping", "Toppings", 140},
                          {"letsEat", "Let's|Eat!", 72}};
    for (const Next& n : nexts) {
        f.push_back(nextButton(n.key, n.label, n.width, false));
        f.push_back(nextButton(n.key, n.label, n.width, true));
    }
    // The frames from makingSharedFrames are appended here, so the compact next buttons end up in
    // the sharedAssets sheet.
    for (PictureJob& extra : makingSharedFrames()) f.push_back(std::move(extra));
    // Its top a little below the back of the bowl's rim where the mixing
    // scene stands it over the bowl.
    constexpr int kMixDoughSize = 78;
    // The ball fills its 78-point frame; see doughBall for the margin.
    f.push_back(frame("mixDough", kMixDoughSize, kMixDoughSize, [](cairo_t* cr) { doughBall(cr, kMixDoughSize); }));
    // The bowl is drawn on a 230-wide grid and narrowed to its frame: the
    // mixing scene stands the dough (placed by its centre) over the bowl
    // (placed by its corner), and only at this width do the two centres meet
    // at every picture scale.
    constexpr double kBowlWidth = 206;
    f.push_back(frame("bowl", int(kBowlWidth), 150, [](cairo_t* cr) {
        // The horizontal scale is 206 / 230, about 0.896, so every x below, the spoon's included,
        // is in the 230-wide grid. Circles therefore come out slightly narrower than tall.
        cairo_scale(cr, kBowlWidth / 230.0, 1.0);
        const Color bowl = Color::rgb(150, 200, 236);
        // Inside of the bowl.
        ellipse(cr, 115, 40, 110, 34);
        gradientFill(cr, bowl.darker(0.35), bowl.darker(0.1), 6, 74);
        cairo_new_path(cr);
        // Outside.
        cairo_move_to(cr, 5, 40);
        cairo_curve_to(cr, 8, 110, 60, 146, 115, 146);
        cairo_curve_to(cr, 170, 146, 222, 110, 225, 40);
        cairo_curve_to(cr, 200, 70, 30, 70, 5, 40);
        cairo_close_path(cr);
        gradientFill(cr, bowl.lighter(0.3), bowl.darker(0.15), 40, 146);
        setColor(cr, bowl.darker(0.5));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        ellipse(cr, 115, 40, 110, 34);
        setColor(cr, bowl.darker(0.5));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        for (int i = 0; i < 7; ++i) {
            // Seven hearts run 25 apart from x 40 to 190 along a gentle arc; the two end ones are
            // lifted 10 more to follow the bowl's curve. Example: i 3 gives y = 104 - sin(1.35) *
            // 6, about 98.1.
            heart(cr, 40 + i * 25, 104 - std::sin(i * 0.45) * 6 + (i == 0 || i == 6 ? -10 : 0), 10);
        }
        setColor(cr, white.alpha(0.85));
        cairo_fill(cr);
        glint(cr, 60, 90, 22, 10, 0.5);
        // The spoon is drawn last, so its handle crosses the rim over everything else.
        drawBowlSpoon(cr);
    }));
    f.push_back(frame("bgBar", 320, 60, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 4, 320, 52);
        gradientFill(cr, cream, Color::rgb(255, 232, 210), 4, 56);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, 320, 6);
        cairo_rectangle(cr, 0, 54, 320, 6);
        setColor(cr, hotPink);
        cairo_fill(cr);
        // The dots stand 16 apart from x 8, which makes 20 dots along y 11 just below the top
        // stripe.
        for (double x = 8; x < 320; x += 16) circle(cr, x, 11, 1.6);
        cairo_set_source_rgba(cr, 0.93, 0.38, 0.56, 0.5);
        cairo_fill(cr);
    }));
    f.push_back(frame("circle", 70, 70, [](cairo_t* cr) {
        circle(cr, 35, 35, 31);
        // The 4-wide outline on radius 31 reaches 33 from the centre, inside the 35-point half
        // frame.
        fillStroke(cr, cream, hotPink, 4);
        circle(cr, 35, 35, 25);
        setColor(cr, pink.alpha(0.6));
        cairo_set_line_width(cr, 1.5);
        double dash[] = {3, 3};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }));
    f.push_back(frame("plate", 210, 210, [](cairo_t* cr) {
        // As with the tray, the shadow circle sits two points lower than the plate at y 105.
        softShadow(cr, [&] { circle(cr, 105, 107, 100); }, 0, 3, 0.4);
        circle(cr, 105, 105, 100);
        gradientFill(cr, white, Color::rgb(232, 236, 244), 5, 205);
        setColor(cr, Color::rgb(150, 170, 200));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        circle(cr, 105, 105, 88);
        setColor(cr, Color::rgb(120, 170, 230));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        circle(cr, 105, 105, 72);
        setColor(cr, Color::rgb(220, 226, 236));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        glint(cr, 70, 50, 30, 12, 0.7);
    }));
    // The card behind the cookie tin in the menu and the eating scene. No words:
    // the tin and its peeking cookie cover its top, and the tin's label names it.
    f.push_back(frame("cookieStorageString", 76, 66, [](cairo_t* cr) {
        // The card is only a rounded pink panel; the cookie tin frame is drawn over it in the
        // scenes.
        roundRect(cr, 2, 2, 72, 62, 12);
        fillStroke(cr, pink.lighter(0.45), hotPink, 2);
    }));
    f.push_back(cookieTinFrame());
    f.push_back(backFrame());
    return f;
}

std::vector<PictureJob> menuSceneFrames() {
    std::vector<PictureJob> f;
    f.push_back(frame("loadingDot", 10, 10, [](cairo_t* cr) {
        circle(cr, 5, 5, 4);
        fillStroke(cr, hotPink, wine, 1);
    }));
    f.push_back(frame("loadingArrow", 24, 8, [](cairo_t* cr) {
        // The shaft runs from x 1.5 to 16 and the head from 16 to 23; the small white circle caps
        // the tail.
        polygon(cr, {{1.5, 2.8}, {16, 2.8}, {16, 0.8}, {23, 4}, {16, 7.2}, {16, 5.2}, {1.5, 5.2}});
        fillStroke(cr, hotPink, wine, 1);
        circle(cr, 2.5, 4, 2);
        fillStroke(cr, white, wine, 0.8);
    }));
    f.push_back(frame("loadingCircle", 26, 26, [](cairo_t* cr) {
        circle(cr, 13, 13, 11);
        setColor(cr, cream.alpha(0.85));
        cairo_fill_preserve(cr);
        setColor(cr, hotPink);
        cairo_set_line_width(cr, 2.2);
        // The dash is reset after the stroke, as with the other dashed frames.
        double dash[] = {3.5, 2.5};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }));
    f.push_back(frame("roofBG", 320, 115, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 320, 70);
        gradientFill(cr, Color::rgb(150, 84, 60), Color::rgb(120, 64, 44), 0, 70);
        cairo_new_path(cr);
        // Rows of tiles lie 12 apart from y 6; int(y / 12) is odd on the second row, the fourth
        // and so on, which start 10 to the left. Each tile is a lower half circle of radius 10,
        // and all of them share one stroke.
        for (double y = 6; y < 70; y += 12)
            for (double x = (int(y / 12) % 2) ? -10 : 0; x < 320; x += 20) {
                cairo_arc(cr, x + 10, y, 10, 0, M_PI);
            }
        cairo_set_source_rgba(cr, 0.3, 0.12, 0.06, 0.35);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_new_path(cr);
        // The awning's band runs from y 62 to 96 and then in 16 scallops right to left, bulging
        // down to 106. Its stripes are clipped to that shape the same way as pinkTopArc's.
        cairo_move_to(cr, 0, 62);
        cairo_line_to(cr, 320, 62);
        cairo_line_to(cr, 320, 96);
        scallopEdge(cr, 320, 0, 96, 10, true);
        cairo_close_path(cr);
        cairo_save(cr);
        cairo_clip_preserve(cr);
        stripes(cr, 0, 62, 320, 60, 20, hotPink, white);
        cairo_restore(cr);
        setColor(cr, wine);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }));
    f.push_back(frame("table", 320, 140, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 24, 320, 116);
        gradientFill(cr, Color::rgb(214, 150, 100), Color::rgb(170, 110, 70), 24, 140);
        cairo_new_path(cr);
        for (double x = 0; x < 320; x += 40) {
            cairo_move_to(cr, x, 40);
            cairo_line_to(cr, x, 140);
        }
        cairo_set_source_rgba(cr, 0.45, 0.25, 0.12, 0.3);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // The tabletop's edge overhangs the frame by 4 points on each side, so no rounded corner
        // shows.
        roundRect(cr, -4, 6, 328, 26, 6);
        gradientFill(cr, Color::rgb(236, 184, 130), Color::rgb(206, 140, 90), 6, 32);
        setColor(cr, Color::rgb(120, 70, 40));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // A cloth with a scalloped hem.
        cairo_new_path(cr);
        // The cloth runs from x 20 to 300. Its hem is 14 scallops of radius 10 traced right to
        // left, bulging to y 80, and ten pink hearts stand 28 apart from x 34 along y 50.
        cairo_move_to(cr, 20, 30);
        cairo_line_to(cr, 300, 30);
        cairo_line_to(cr, 300, 70);
        scallopEdge(cr, 300, 20, 70, 10, true);
        cairo_close_path(cr);
        fillStroke(cr, white.alpha(0.95), Color::rgb(230, 160, 180), 1.5);
        for (double x = 34; x < 300; x += 28) heart(cr, x, 50, 9);
        setColor(cr, pink);
        cairo_fill(cr);
    }));
    for (bool pressed : {false, true}) {
        // The loading scene places its hint by the middle of its bottom edge
        // at the hint's picture scale twice over, which on the tablet moves it
        // left by a tenth of its width; at this width it stands where the main
        // menu's start button takes over from it.
        f.push_back(frame(pressed ? "tap2start_p" : "tap2start", 106, 44, [pressed](cairo_t* cr) {
            // Pressing moves only the words, by one point; the face itself takes the pressed flag.
            buttonFace(cr, 2, 2, 102, 40, Color::rgb(120, 200, 120), pressed);
            drawText(cr, "Tap to Start", 53 + (pressed ? 1 : 0), 22 + (pressed ? 1 : 0),
                     {20, white, Color::rgb(40, 110, 50), 2, Weight::Bold}, 92);
        }));
    }
    // The titles behind the "options" and "more games" pills stay clear: the
    // pills carry the faces and the labels the words, and a sign of its own,
    // drawn about the pill's place (the more-games one higher), showed as a
    // stray rim around one pill and an arc above the other.
    for (const char* title : {"optionsString", "moreGamesString"})
        f.push_back(frame(title, 104, 44, [](cairo_t*) {}));
    f.push_back(frame("options", 96, 36, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 92, 32, 14);
        fillStroke(cr, pink.lighter(0.5), hotPink.darker(0.2), 1.6);
        // An eight-point star with its inner radius close to its outer one, turned by pi/8, serves
        // as a cog, with a small blue hub at its centre.
        star(cr, 80, 18, 11, 8, 8, M_PI / 8);
        fillStroke(cr, white, Color::rgb(60, 110, 160), 1.4);
        circle(cr, 80, 18, 3.5);
        fillStroke(cr, sky, Color::rgb(60, 110, 160), 1.2);
    }));
    f.push_back(frame("moreGames", 96, 36, [](cairo_t* cr) {
        roundRect(cr, 2, 2, 92, 32, 14);
        fillStroke(cr, mint.lighter(0.5), Color::rgb(40, 110, 80), 1.6);
        const Color cs[4] = {hotPink, Color::rgb(255, 210, 60), sky, white};
        // i % 2 and i / 2 lay the four tiles out in a 2 x 2 grid of 9-point steps at x 70 / 79 and
        // y 9 / 18.
        for (int i = 0; i < 4; ++i) {
            roundRect(cr, 70 + (i % 2) * 9, 9 + (i / 2) * 9, 8, 8, 2);
            fillStroke(cr, cs[i], Color::rgb(40, 110, 80), 1);
        }
    }));
    f.push_back(frame("rateMe", 64, 64, [](cairo_t* cr) {
        iconDisc(cr, 64, 64, Color::rgb(255, 214, 90));
        star(cr, 32, 27, 18, 8, 5);
        fillStroke(cr, white, Color::rgb(200, 130, 20), 1.8);
        // The caption is limited to 50 points so it stays inside the 64-point disc.
        drawText(cr, "Rate me", 32, 50, {10, berry, white, 1.5, Weight::Bold}, 50);
    }));
    f.push_back(frame("news", 64, 64, [](cairo_t* cr) {
        iconDisc(cr, 64, 64, pink);
        roundRect(cr, 16, 18, 32, 22, 3);
        fillStroke(cr, white, wine, 1.8);
        cairo_move_to(cr, 17, 19);
        cairo_line_to(cr, 32, 31);
        cairo_line_to(cr, 47, 19);
        setColor(cr, wine);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        drawText(cr, "News", 32, 50, {10, white, wine, 1.5, Weight::Bold}, 50);
    }));
    return f;
}

std::vector<PictureJob> bakeFrames() {
    std::vector<PictureJob> f;
    // The window is a little larger every way than a cookie shape (150
    // points, shown at the oven's scale), so the cookie is seen whole inside
    // its frame; its middle stays where it was against the oven's.
    f.push_back(frame("oven", 290, 290, [](cairo_t* cr) {
        const Color body = Color::rgb(240, 120, 150);
        // Feet.
        for (double x : {30.0, 240.0}) {
            roundRect(cr, x, 266, 20, 20, 4);
            fillStroke(cr, Color::rgb(90, 90, 100), Color::rgb(40, 40, 50), 1.5);
        }
        softShadow(cr, [&] { roundRect(cr, 6, 6, 278, 264, 26); }, 0, 3, 0.4);
        // The body with the window cut out, so the cookie inside shows through.
        roundRect(cr, 6, 6, 278, 264, 26);
        roundRect(cr, 22, 82, 246, 172, 18);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        gradientFill(cr, body.lighter(0.25), body.darker(0.1), 6, 270);
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        // The body is traced again by itself for the outline, so the window edge does not get the
        // body's 3-wide stroke.
        roundRect(cr, 6, 6, 278, 264, 26);
        setColor(cr, body.darker(0.5));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        // Control panel.
        roundRect(cr, 20, 14, 250, 48, 12);
        fillStroke(cr, cream, body.darker(0.4), 2);
        for (double x : {44.0, 246.0}) {
            circle(cr, x, 38, 12);
            fillStroke(cr, white, Color::rgb(120, 120, 130), 2);
            cairo_move_to(cr, x, 38);
            cairo_line_to(cr, x, 29);
            setColor(cr, berry);
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
        }
        // Door handle.
        roundRect(cr, 70, 68, 150, 9, 4.5);
        fillStroke(cr, Color::rgb(230, 232, 240), Color::rgb(110, 112, 124), 1.8);
        // Window: warm, see-through glass with a frame.
        roundRect(cr, 22, 82, 246, 172, 18);
        // The glass is a 0.16-alpha orange, so the cookie behind the frame still shows, just
        // warmed.
        cairo_set_source_rgba(cr, 1.0, 0.55, 0.2, 0.16);
        cairo_fill_preserve(cr);
        setColor(cr, Color::rgb(80, 40, 40));
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        cairo_move_to(cr, 48, 244);
        cairo_line_to(cr, 96, 94);
        cairo_move_to(cr, 70, 244);
        cairo_line_to(cr, 108, 124);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        // Heating coils glowing at the bottom of the window.
        cairo_move_to(cr, 34, 246);
        // The zigzag steps 10 points from x 34 to 254 and alternates between y 248 and 240: x 34
        // gives 248, x 44 gives 240, and so on.
        for (double x = 34; x <= 256; x += 10) cairo_line_to(cr, x, (int((x - 34) / 10) % 2) ? 240 : 248);
        cairo_set_source_rgba(cr, 1, 0.35, 0.1, 0.9);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        drawText(cr, "ZULI", 145, 262, {11, white, body.darker(0.5), 1.5, Weight::Bold});
    }));
    f.push_back(frame("timer", 160, 160, [](cairo_t* cr) {
        softShadow(cr, [&] { circle(cr, 80, 80, 74); }, 0, 3, 0.45);
        circle(cr, 80, 80, 74);
        gradientFill(cr, Color::rgb(255, 120, 130), Color::rgb(200, 60, 80), 6, 154);
        setColor(cr, wine);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        circle(cr, 80, 80, 62);
        fillStroke(cr, white, Color::rgb(200, 190, 190), 2);
        // 45-degree steps: 0 on top, then 1 to 7 clockwise.
        for (int i = 0; i < 40; ++i) {
            // There are 40 ticks 9 degrees apart, starting at the top. Every fifth one, and only
            // those, starts at radius 50 instead of 55, which makes it longer, and those fall on
            // the eight numbers placed 45 degrees apart below.
            double a = -M_PI / 2 + i * 2 * M_PI / 40;
            double r0 = (i % 5 == 0) ? 50 : 55;
            cairo_move_to(cr, 80 + r0 * std::cos(a), 80 + r0 * std::sin(a));
            cairo_line_to(cr, 80 + 60 * std::cos(a), 80 + 60 * std::sin(a));
        }
        setColor(cr, Color::rgb(140, 130, 130));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        for (int n = 0; n < 8; ++n) {
            double a = -M_PI / 2 + n * M_PI / 4;
            // Numbers 0 to 7 sit on radius 40; 0 is at the top in berry, and the rest run
            // clockwise in ink.
            drawText(cr, std::to_string(n), 80 + 40 * std::cos(a), 80 + 40 * std::sin(a),
                     {15, n == 0 ? berry : ink, white, 0, Weight::Bold});
        }
        glint(cr, 58, 40, 28, 10, 0.45);
    }));
    f.push_back(frame("timerSwitch", 160, 160, [](cairo_t* cr) {
        // The pointer and hub share the timer's 160-point frame and centre (80, 80), so the hand
        // lines up with the dial when the two frames are stacked.
        polygon(cr, {{80, 28}, {88, 72}, {80, 80}, {72, 72}});
        fillStroke(cr, berry, wine, 1.5);
        circle(cr, 80, 80, 15);
        gradientFill(cr, Color::rgb(250, 250, 252), Color::rgb(190, 190, 200), 65, 95);
        setColor(cr, Color::rgb(90, 90, 100));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        circle(cr, 80, 80, 5);
        setColor(cr, berry);
        cairo_fill(cr);
    }));
    return f;
}

std::vector<PictureJob> eatFrames() {
    // The caption plates here use icon 1 (the bitten cookie) and icon 2 (the plus).
    return {shareIcon(), cookieTinFrame(), captionPlate("eatAgain", hotPink, 1),
            captionPlate("makeAnother", Color::rgb(120, 200, 120), 2)};
}

std::vector<PictureJob> cookieBoxFrames() {
    std::vector<PictureJob> f;
    f.push_back(frame("tray", 320, 430, [](cairo_t* cr) {
        softShadow(cr, [&] { roundRect(cr, 8, 8, 304, 414, 26); }, 0, 4, 0.45);
        roundRect(cr, 8, 8, 304, 414, 26);
        gradientFill(cr, Color::rgb(130, 196, 236), Color::rgb(90, 156, 210), 8, 422);
        setColor(cr, Color::rgb(40, 90, 140));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        roundRect(cr, 24, 24, 272, 382, 18);
        setColor(cr, cream);
        cairo_fill(cr);
        // Paper doilies under the cookies, where the gallery's first page puts
        // its pictures: rows 100 points apart, columns 75 apart on phones and
        // 67.5 on tablets (the tray's own points), so a spacing between the two.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col) {
                // Doilies sit in 3 rows 100 apart from y 62 and 2 columns 71 apart from x 129,
                // which puts them at x 129 and 200. Each has 14 scallops of radius 6 on a 29-point
                // ring and a faint pink ring at 24.
                double cx = 129 + col * 71, cy = 62 + row * 100;
                for (int i = 0; i < 14; ++i) {
                    double a = i * 2 * M_PI / 14;
                    circle(cr, cx + 29 * std::cos(a), cy + 29 * std::sin(a), 6);
                }
                circle(cr, cx, cy, 29);
                setColor(cr, white);
                cairo_fill(cr);
                circle(cr, cx, cy, 24);
                setColor(cr, pink.alpha(0.35));
                cairo_set_line_width(cr, 1.2);
                cairo_stroke(cr);
            }
        // The title at y 405 lies in the blue band below the cream inset, which ends at 406.
        drawText(cr, "Cookie Box", 160, 405, {14, Color::rgb(40, 90, 140), white, 0, Weight::Bold});
    }));
    f.push_back(frame("bottomBar", 320, 70, [](cairo_t* cr) {
        // The bar's top edge is 16 scallops of radius 10 bulging up from y 12 to 2; the sides run
        // down to the frame's foot at 70.
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 70);
        cairo_line_to(cr, 0, 12);
        scallopEdge(cr, 0, 320, 12, 10, false);
        cairo_line_to(cr, 320, 70);
        cairo_close_path(cr);
        gradientFill(cr, pink, hotPink.darker(0.1), 0, 70);
        setColor(cr, wine);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }));
    // Icon codes: 4 is the trash can, 1 the bitten cookie and 3 the house.
    f.push_back(captionPlate("delete", Color::rgb(200, 204, 214), 4));
    f.push_back(captionPlate("eatAgain", hotPink, 1));
    f.push_back(captionPlate("backToMenu", Color::rgb(150, 200, 236), 3));
    f.push_back(shareIcon());
    return f;
}

std::vector<PictureJob> shareUiFrames() {
    std::vector<PictureJob> f;
    // The panel's body ends above the picture's foot: the close button sits
    // below the panel, and under it, in the strip left clear.
    f.push_back(frame("shareBG", 240, 380, [](cairo_t* cr) {
        softShadow(cr, [&] { roundRect(cr, 4, 4, 232, 350, 22); }, 0, 4, 0.5);
        roundRect(cr, 4, 4, 232, 350, 22);
        fillStroke(cr, cream, hotPink.darker(0.2), 3);
        cairo_save(cr);
        roundRect(cr, 4, 4, 232, 350, 22);
        cairo_clip(cr);
        // Inside the panel's clip, the header is a hot pink band from 0 to 70 with a second piece
        // whose lower edge is 12 scallops along y 66, bulging down to 76. The clip keeps both
        // within the rounded corners.
        cairo_rectangle(cr, 0, 0, 240, 70);
        setColor(cr, hotPink);
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 66);
        scallopEdge(cr, 0, 240, 66, 10, true);
        cairo_line_to(cr, 240, 60);
        cairo_line_to(cr, 0, 60);
        cairo_close_path(cr);
        setColor(cr, hotPink);
        cairo_fill(cr);
        // No rules between the rows: the tablet stretches the panel but not
        // its icons, so a rule drawn here would cross one of them there.
        cairo_restore(cr);
    }));
    f.push_back(frame("facebook", 52, 52, [](cairo_t* cr) {
        roundRect(cr, 3, 3, 46, 46, 10);
        fillStroke(cr, Color::rgb(66, 103, 178), Color::rgb(30, 60, 120), 2);
        // The letter is drawn with the same colour for its fill and outline, with no outline
        // width.
        drawText(cr, "f", 29, 28, {36, white, white, 0, Weight::Bold});
    }));
    f.push_back(frame("twitter", 52, 52, [](cairo_t* cr) {
        roundRect(cr, 3, 3, 46, 46, 10);
        fillStroke(cr, Color::rgb(85, 172, 238), Color::rgb(40, 120, 190), 2);
        // An ellipse body, a circle head, a beak and a tail triangle are filled white together; a
        // dot in the frame's darker blue makes the eye.
        ellipse(cr, 27, 29, 13, 9);
        circle(cr, 35, 21, 6);
        polygon(cr, {{40, 19}, {46, 20}, {40, 23}});
        polygon(cr, {{14, 22}, {26, 28}, {16, 32}});
        setColor(cr, white);
        cairo_fill(cr);
        circle(cr, 36, 20, 1.3);
        setColor(cr, Color::rgb(40, 120, 190));
        cairo_fill(cr);
    }));
    f.push_back(frame("email", 52, 52, [](cairo_t* cr) {
        roundRect(cr, 3, 3, 46, 46, 10);
        fillStroke(cr, Color::rgb(120, 200, 120), Color::rgb(50, 120, 60), 2);
        roundRect(cr, 11, 15, 30, 22, 3);
        fillStroke(cr, white, Color::rgb(50, 120, 60), 1.5);
        // The flap lines run from the envelope's top corners to its middle at (26, 28).
        cairo_move_to(cr, 12, 16);
        cairo_line_to(cr, 26, 28);
        cairo_line_to(cr, 40, 16);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }));
    f.push_back(frame("save2album", 110, 50, [](cairo_t* cr) {
        plate(cr, 2, 2, 106, 46, Color::rgb(255, 236, 180));
        roundRect(cr, 82, 12, 20, 24, 2);
        fillStroke(cr, white, wine, 1.5);
        // The mountains and the sun inside the white card make a small photo at the plate's right
        // end.
        polygon(cr, {{84, 32}, {90, 24}, {94, 29}, {97, 26}, {100, 32}});
        setColor(cr, mint.darker(0.2));
        cairo_fill(cr);
        circle(cr, 96, 18, 2);
        setColor(cr, Color::rgb(255, 190, 40));
        cairo_fill(cr);
    }));
    f.push_back(frame("close", 40, 40, [](cairo_t* cr) {
        iconDisc(cr, 40, 40, hotPink);
        // The cross is two 12-point strokes between (14, 14) and (26, 26), inside the disc whose
        // radius is 17.
        cairo_move_to(cr, 14, 14);
        cairo_line_to(cr, 26, 26);
        cairo_move_to(cr, 26, 14);
        cairo_line_to(cr, 14, 26);
        setColor(cr, white);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }));
    return f;
}

std::vector<PictureJob> twitterFrames() {
    std::vector<PictureJob> f;
    f.push_back(frame("twitterBg", 320, 480, [](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 320, 480);
        gradientFill(cr, Color::rgb(120, 190, 240), Color::rgb(210, 238, 255), 0, 480);
        cairo_new_path(cr);
        // The Rng seeded with "clouds" gives each of the six clouds its centre within x 20 to 300
        // and y 30 to 440. Each cloud is three circles, and all of them are filled together.
        Rng rng("clouds");
        for (int i = 0; i < 6; ++i) {
            double x = rng.range(20, 300), y = rng.range(30, 440);
            circle(cr, x, y, 16);
            circle(cr, x + 16, y - 6, 18);
            circle(cr, x + 32, y, 14);
        }
        cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
        cairo_fill(cr);
        softShadow(cr, [&] { roundRect(cr, 12, 100, 296, 260, 20); }, 0, 3, 0.35);
        roundRect(cr, 12, 100, 296, 260, 20);
        fillStroke(cr, white.alpha(0.92), Color::rgb(85, 172, 238), 3);
        drawText(cr, "Tweet your cookie!", 160, 60, {22, white, Color::rgb(40, 110, 170), 2.5, Weight::Bold}, 290);
    }));
    // A field's bullet, flat so it does not pass for a button: at the right of
    // its frame, level with the middle of the field's bar, and far enough in
    // that the frame's corner on the tablet leaves it inside the form.
    f.push_back(frame("pinkcircle", 44, 44, [](cairo_t* cr) {
        // The dot's centre (33, 21) is 11 in from the right edge and about level with the middle
        // of the frame, as the comment above describes.
        circle(cr, 33, 21, 8);
        fillStroke(cr, hotPink, hotPink.darker(0.3), 1.5);
    }));
    // Low enough that a caption as large as the field's words fits between
    // two bars on the tablet, whose bars lie closer for their size.
    f.push_back(frame("bar", 188, 28, [](cairo_t* cr) {
        // The bar keeps a 2-point margin for its outline; the pale strip along its top reads as an
        // inner shine.
        roundRect(cr, 2, 2, 184, 24, 12);
        fillStroke(cr, white, Color::rgb(170, 190, 210), 2);
        roundRect(cr, 6, 5, 176, 6, 3);
        cairo_set_source_rgba(cr, 0.85, 0.9, 0.95, 0.6);
        cairo_fill(cr);
    }));
    f.push_back(frame("submit", 90, 40, [](cairo_t* cr) {
        buttonFace(cr, 2, 2, 86, 36, Color::rgb(85, 172, 238), false);
        // The four points make a notched arrow pointing right.
        polygon(cr, {{56, 20}, {34, 11}, {40, 20}, {34, 29}});
        fillStroke(cr, white, Color::rgb(30, 90, 150), 1.2);
    }));
    for (bool checked : {false, true}) {
        // box is the empty box and box2 the checked one; only box2 gets the green tick.
        f.push_back(frame(checked ? "box2" : "box", 30, 30, [checked](cairo_t* cr) {
            roundRect(cr, 3, 3, 24, 24, 5);
            fillStroke(cr, white, hotPink.darker(0.3), 2.5);
            if (checked) {
                cairo_move_to(cr, 8, 15);
                cairo_line_to(cr, 13, 21);
                cairo_line_to(cr, 23, 8);
                setColor(cr, Color::rgb(60, 170, 80));
                cairo_set_line_width(cr, 4);
                cairo_stroke(cr);
            }
        }));
    }
    f.push_back(frame("logOut", 44, 44, [](cairo_t* cr) {
        iconDisc(cr, 44, 44, Color::rgb(150, 200, 236));
        roundRect(cr, 12, 11, 13, 22, 2);
        fillStroke(cr, white, Color::rgb(40, 90, 140), 1.5);
        // The arrow leaves the white door to the right, pointing out.
        polygon(cr, {{22, 19}, {28, 19}, {28, 15}, {35, 22}, {28, 29}, {28, 25}, {22, 25}});
        fillStroke(cr, hotPink, wine, 1.2);
    }));
    return f;
}

std::vector<PictureJob> zuliFrames(int first) {
    std::vector<PictureJob> f;
    // Four poses from first make the frames dance_first to dance_first+3. The figure's feet are at
    // y 182 of the 190-point frame, centred at x 80, and the scale is 1.
    for (int pose = first; pose < first + 4; ++pose)
        f.push_back(frame("dance_" + std::to_string(pose), 160, 190,
                          [pose](cairo_t* cr) { drawZuli(cr, 80, 182, 1.0, pose); }));
    return f;
}

}  // namespace

std::vector<AssetPicture> scenePictures() {
    // The flag after each picture is hdOnly.
    return {
        {{"bricksBG", 320, 480, bricks}, false},
        {{"mainBG", 320, 480, mainBackground}, false},
        {{"creditsBG", 320, 480, creditsBackground}, false},
        {{"sharePhotoBG", 320, 480, sharePhotoBackground}, false},
        // Only a high-density file: the game shows it at scale 1.0 on phones,
        // or 0.5 on the lowest class, where the catalogue also picks this file.
        {{"logo", 160, 100, logo}, true},
        {{"zuliMainMenuBG", 190, 300, zuliMainMenu}, false},
    };
}

std::vector<SheetJob> sheetJobs() {
    // Ten sheets. Their frame lists are built here, and the same frame name, "tray" for one, draws
    // differently in different sheets.
    return {
        {"chooseDoughScene", chooseDoughFrames()}, {"sharedAssets", sharedAssetsFrames()},
        {"menuScene", menuSceneFrames()},          {"bakeCookieScene", bakeFrames()},
        {"eatCookieScene", eatFrames()},           {"cookieStorageScene", cookieBoxFrames()},
        {"shareUI", shareUiFrames()},              {"twitterScene", twitterFrames()},
        {"zuli", zuliFrames(1)},                   {"zuli2", zuliFrames(5)},
    };
}

std::vector<PictureJob> loosePictures() {
    std::vector<PictureJob> p;
    // These names carry ".png" themselves, unlike the catalogue's frame names.
    p.push_back({"Default.png", 320, 480, [](cairo_t* cr) {
                     stripes(cr, 0, 0, 320, 480, 20, Color::rgb(255, 226, 232), Color::rgb(255, 240, 236));
                     cairo_save(cr);
                     cairo_translate(cr, 80, 120);
                     logo(cr);
                     cairo_restore(cr);
                     // The figure uses pose 9 (waving) at scale 1.2 with its feet at y 400.
                     drawZuli(cr, 160, 400, 1.2, 9);
                 }});
    p.push_back({"unlockall_bgBoard.png", 300, 155, [](cairo_t* cr) {
                     roundRect(cr, 3, 3, 294, 149, 18);
                     fillStroke(cr, Color::rgb(255, 246, 226), hotPink, 3);
                     roundRect(cr, 3, 3, 294, 46, 18);
                     setColor(cr, pink.lighter(0.3));
                     cairo_fill(cr);
                 }});
    p.push_back({"unlockall_closeButton.png", 30, 30, [](cairo_t* cr) {
                     iconDisc(cr, 30, 30, hotPink);
                     cairo_move_to(cr, 11, 11);
                     cairo_line_to(cr, 19, 19);
                     cairo_move_to(cr, 19, 11);
                     cairo_line_to(cr, 11, 19);
                     setColor(cr, white);
                     cairo_set_line_width(cr, 3);
                     cairo_stroke(cr);
                 }});
    // The particle picture of the engine's ready-made emitters: a soft white glow
    // that the particles' own colours tint, fading smoothly to nothing at the rim.
    p.push_back({"fire.png", 32, 32, [](cairo_t* cr) {
                     cairo_pattern_t* glow = cairo_pattern_create_radial(16, 16, 0, 16, 16, 16);
                     // Nine stops run from the centre to the rim with alpha (1 - t^2)^2: t 0 gives
                     // 1, t 0.5 gives 0.5625 and t 1 gives 0. The white is tinted by the
                     // particles, and the fill covers only the 16-point disc.
                     for (int i = 0; i <= 8; ++i) {
                         double t = i / 8.0;
                         double fall = (1 - t * t) * (1 - t * t);
                         cairo_pattern_add_color_stop_rgba(glow, t, 1, 1, 1, fall);
                     }
                     cairo_set_source(cr, glow);
                     cairo_arc(cr, 16, 16, 16, 0, 2 * M_PI);
                     cairo_fill(cr);
                     cairo_pattern_destroy(glow);
                 }});
    for (auto [file, label, c] : {std::tuple{"unlockall_freeloadButton.png", "FREE", Color::rgb(120, 200, 120)},
                                  {"unlockall_downloadButton.png", "DOWNLOAD", Color::rgb(85, 172, 238)}}) {
        // The label and colour are copied into locals and captured by value, so each job keeps its
        // own copy after the loop moves on.
        std::string text = label;
        Color base = c;
        p.push_back({file, 70, 28, [text, base](cairo_t* cr) {
                         buttonFace(cr, 1, 1, 68, 26, base, false);
                         drawText(cr, text, 35, 14, {12, white, base.darker(0.5), 1.2, Weight::Bold}, 60);
                     }});
    }
    return p;
}

PictureJob statisticsDigits() {
    // There are twelve cells 16 wide (192 in all) by 24. The glyph order is '.', '/', then the
    // digits 0 to 9, each centred at i * 16 + 8; for example, '0' is i 2 at x 40.
    return {"fps_images", 12 * 16, 24, [](cairo_t* cr) {
                const char* glyphs = "./0123456789";
                for (int i = 0; i < 12; ++i)
                    drawText(cr, std::string(1, glyphs[i]), i * 16 + 8, 12,
                             {17, white, Color::rgb(20, 20, 20), 1.5, Weight::Bold});
            }};
}

}  // namespace bundlegen
