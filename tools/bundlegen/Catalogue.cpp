/*
 * Builds the item catalogue that both pictures and tables are made from: dough flavours,
 * ingredients, frostings, toppings and cookie shapes. Each shape's outline is a list of convex
 * polygons made from discs, ovals, rounded boxes and hand-placed point sets. All of them pass
 * through the monotone-chain hull, so they come out clockwise, and fitted then scales and centres
 * them into a 276-unit box. Every list is a function-local static built on its first call and
 * returned by reference, so the element addresses kept by inIdOrder and the picture jobs stay
 * fixed. The remaining functions derive lock state, asset keys and chooser text from an item's
 * pack and name.
 */
#include "Catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace bundlegen {

namespace {

// Twice the signed area of triangle o, a, b: positive when o, a, b turn counter-clockwise with y
// up, zero when collinear. Example: o=(0,0), a=(1,0), b=(0,1) gives 1*1 - 0*0 = 1.
double cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Convex hull, clockwise (y up), no collinear points.
Polygon hull(std::vector<Point> pts) {
    // Andrew's monotone chain needs the points in x-then-y order: the lower chain is built left to
    // right over this order and the upper chain right to left.
    std::sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    // With fewer than three points there is no area to wrap, so they come back sorted but
    // otherwise unchanged.
    if (pts.size() < 3) return pts;
    // Each point is pushed at most once per chain, n + (n - 1) pushes in all, so 2n entries always
    // suffice.
    std::vector<Point> h(2 * pts.size());
    size_t k = 0;
    // Pops while the last two kept points and the new one fail to make a strict left turn; the
    // 1e-9 tolerance also drops collinear and coincident points.
    for (size_t i = 0; i < pts.size(); ++i) {  // lower hull, counter-clockwise
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 1e-9) --k;
        h[k++] = pts[i];
    }
    // The scan starts beside the rightmost point, which already ends the lower chain; t = k + 1
    // stops the popping from eating into the lower chain.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 1e-9) --k;
        h[k++] = pts[i - 1];
    }
    // The upper chain finishes by pushing the leftmost point again, a copy of h[0], so that last
    // entry is dropped.
    h.resize(k - 1);
    // The two chains together run counter-clockwise; reversing gives the clockwise order Polygon
    // promises.
    std::reverse(h.begin(), h.end());
    return h;
}

// Returns n points evenly spaced in parameter angle around an ellipse with radii rx, ry, rotated
// by rotationDeg about its centre, running counter-clockwise. Example: n = 4, rx = 2, ry = 1 and
// no rotation give about (2,0), (0,1), (-2,0), (0,-1) around (cx, cy).
std::vector<Point> ellipsePoints(double cx, double cy, double rx, double ry, int n, double rotationDeg = 0) {
    std::vector<Point> pts;
    double rot = rotationDeg * M_PI / 180;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        double x = rx * std::cos(a), y = ry * std::sin(a);
        pts.push_back({cx + x * std::cos(rot) - y * std::sin(rot), cy + x * std::sin(rot) + y * std::cos(rot)});
    }
    return pts;
}

// A regular n-gon approximating a circle; the hull only reorders it clockwise.
Polygon disc(double cx, double cy, double r, int n = 28) { return hull(ellipsePoints(cx, cy, r, r, n)); }
Polygon oval(double cx, double cy, double rx, double ry, double rot = 0, int n = 24) {
    return hull(ellipsePoints(cx, cy, rx, ry, n, rot));
}
// A 16-point circle of radius r sits at each inset corner, and the hull of all 64 points is the
// box with rounded corners. r must not exceed half the box's width or height.
Polygon roundedBox(double x0, double y0, double x1, double y1, double r) {
    std::vector<Point> pts;
    for (auto [cx, cy] : {std::pair{x0 + r, y0 + r}, {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}}) {
        auto c = ellipsePoints(cx, cy, r, r, 16);
        pts.insert(pts.end(), c.begin(), c.end());
    }
    return hull(pts);
}

// Scales and moves the polygons so that they fill at most a box of `extent`
// units centred on the origin.
std::vector<Polygon> fitted(std::vector<Polygon> polys, double extent) {
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (auto& p : polys)
        for (auto& v : p) {
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
    // The scale never enlarges: only a shape whose larger side exceeds extent shrinks. Example:
    // the tree spans x -128..128 and y -138..140, so s = 276/278, about 0.9928, and cy = 1. Its
    // top (140 - 1)*s and base (-138 - 1)*s then land on 138 and -138.
    double s = std::min(1.0, extent / std::max(maxX - minX, maxY - minY));
    double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    for (auto& p : polys)
        for (auto& v : p) {
            // Outline files hold one decimal; round here so picture and outline agree.
            v.x = std::round((v.x - cx) * s * 10) / 10;
            v.y = std::round((v.y - cy) * s * 10) / 10;
        }
    // Rounding can make neighbouring vertices coincide or fall in line; a fresh hull removes them
    // and keeps each polygon convex and clockwise.
    for (auto& p : polys) p = hull(p);
    return polys;
}

std::vector<Polygon> circleShape() { return {disc(0, 0, 136, 40)}; }

// Five overlapping discs form the puffs, and a wide rounded box across the lower part gives the
// cloud a flat base.
std::vector<Polygon> cloudShape() {
    return {disc(0, -5, 78), disc(-82, -25, 52), disc(84, -28, 50), disc(-38, 42, 60), disc(40, 45, 66),
            roundedBox(-124, -80, 124, -10, 26)};
}

// The six petals sit 82 units out at 90, 150, ... 390 degrees. Each oval is turned by its own
// angle, so its 54-unit radius points outward and reaches 136 from the centre.
std::vector<Polygon> flowerShape() {
    std::vector<Polygon> p{disc(0, 0, 60, 28)};
    for (int i = 0; i < 6; ++i) {
        double a = 90 + i * 60;
        double r = a * M_PI / 180;
        p.push_back(oval(82 * std::cos(r), 82 * std::sin(r), 54, 42, a, 24));
    }
    return p;
}

// Two discs form the lobes; the hull of seven points fills the space below them down to the tip at
// (0, -136).
std::vector<Polygon> heartShape() {
    return {disc(-62, 48, 70, 32), disc(62, 48, 70, 32),
            hull({{-130, 42}, {130, 42}, {-112, -8}, {112, -8}, {-60, -80}, {60, -80}, {0, -136}})};
}

// A crescent: the outer disc less a disc moved to the upper right. Its two
// arcs run from horn tip to horn tip; the band between them is cut into
// pieces each joining a step of the outer arc to the same step of the inner
// one, so the pieces are convex and the horns keep their points.
std::vector<Polygon> moonShape() {
    // The outer circle has radius R about the origin; the bitten-out circle has radius r about
    // (cx, cy).
    const double R = 136, cx = 72, cy = 16, r = 128;
    // The horn tips: where the two circles cross.
    const double d = std::hypot(cx, cy);
    // along is the distance from the origin, along the line of centres, to the chord joining the
    // two crossings; across is half that chord. Here d = hypot(72, 16), about 73.76, along =
    // (18496 - 16384 + 5440)/(2d), about 51.2, and across is about 126.0.
    const double along = (R * R - r * r + d * d) / (2 * d), across = std::sqrt(R * R - along * along);
    const Point mid{cx * along / d, cy * along / d};
    // Stepping from mid along the line of centres turned a quarter counter-clockwise gives the
    // upper crossing, about (22.6, 134.1); the opposite step gives the lower one, about (77.3,
    // -111.9).
    const Point top{mid.x - cy * across / d, mid.y + cx * across / d};
    const Point bottom{mid.x + cy * across / d, mid.y - cx * across / d};
    // Both arcs turn counter-clockwise from the upper horn over the left to the lower one.
    auto angle = [](const Point& p, double ox, double oy) { return std::atan2(p.y - oy, p.x - ox); };
    // atan2 gives angles in (-pi, pi]. The loops below add full turns until each end angle exceeds
    // its start, so both arcs sweep counter-clockwise over the left. Example: the outer arc runs
    // from about 80 degrees to about -55 + 360 = 305 degrees.
    double outerFrom = angle(top, 0, 0), outerTo = angle(bottom, 0, 0);
    double innerFrom = angle(top, cx, cy), innerTo = angle(bottom, cx, cy);
    while (outerTo <= outerFrom) outerTo += 2 * M_PI;
    while (innerTo <= innerFrom) innerTo += 2 * M_PI;
    const int n = 36;
    auto outer = [&](int i) {
        // The ends return the exact horn points, so both arcs meet at identical tips instead of
        // near-copies from the trigonometry.
        if (i == 0) return top;
        if (i == n) return bottom;
        double a = outerFrom + (outerTo - outerFrom) * i / n;
        return Point{R * std::cos(a), R * std::sin(a)};
    };
    auto inner = [&](int i) {
        if (i == 0) return top;
        if (i == n) return bottom;
        double a = innerFrom + (innerTo - innerFrom) * i / n;
        return Point{cx + r * std::cos(a), cy + r * std::sin(a)};
    };
    std::vector<Polygon> pieces;
    // Each piece joins steps i and i + 1 on both arcs. The first and last pieces contain a
    // repeated horn point, which hull drops, so they become triangles.
    for (int i = 0; i < n; ++i) pieces.push_back(hull({outer(i), outer(i + 1), inner(i + 1), inner(i)}));
    return pieces;
}

std::vector<Polygon> squareShape() { return {roundedBox(-128, -128, 128, 128, 34)}; }

std::vector<Polygon> starShape() {
    const double outer = 142, inner = 60;
    std::vector<Point> in, out;
    for (int i = 0; i < 5; ++i) {
        // The tips start straight up and step 72 degrees clockwise; each inner vertex lies 36
        // degrees further on, between tip i and tip i + 1.
        double a = M_PI / 2 - i * 2 * M_PI / 5;
        out.push_back({outer * std::cos(a), outer * std::sin(a)});
        double b = a - M_PI / 5;
        in.push_back({inner * std::cos(b), inner * std::sin(b)});
    }
    std::vector<Polygon> p{hull(in)};
    for (int i = 0; i < 5; ++i) {
        // A tip, a little wider than the pentagon edge so the star has no seams.
        Point l = in[(i + 4) % 5], rgt = in[i];
        // in[(i+4)%5] and in[i] are the two inner vertices beside tip i. Pushing them out 5% and
        // including the origin makes each tip overlap the pentagon and its neighbours.
        p.push_back(hull({out[i], {l.x * 1.05, l.y * 1.05}, {rgt.x * 1.05, rgt.y * 1.05}, {0, 0}}));
    }
    return p;
}

// A trunk box and three stacked triangles, each overlapping the one below it.
std::vector<Polygon> treeShape() {
    return {roundedBox(-24, -138, 24, -80, 8), hull({{-128, -96}, {128, -96}, {0, 36}}),
            hull({{-102, -36}, {102, -36}, {0, 92}}), hull({{-76, 22}, {76, 22}, {0, 140}})};
}

std::vector<Polygon> whaleShape() {
    // A round body, a tail rising from its back and two flukes in a V.
    return {oval(-30, -30, 104, 76, 0, 32), hull({{40, 6}, {56, -52}, {104, 14}, {116, 2}}),
            oval(92, 42, 36, 15, 62, 18), oval(132, 20, 36, 15, 8, 18)};
}

// Each entry holds a name, the dough RGB on a 0-255 scale and a pack; within a pack, the order
// here becomes the id order through inIdOrder.
std::vector<DoughFlavor> makeDoughs() {
    return {
        {"Vanilla", 236, 206, 148, Pack::Free},     {"Chocolate", 140, 86, 52, Pack::Free},
        {"Strawberry", 246, 166, 178, Pack::Free},  {"GreenTea", 168, 200, 118, Pack::Free},
        {"Butterscotch", 226, 168, 88, Pack::Free}, {"RedVelvet", 186, 62, 72, Pack::Pkg1},
        {"Blueberry", 150, 140, 210, Pack::Pkg1},   {"PeanutButter", 206, 150, 82, Pack::Pkg2},
        {"Lemon", 246, 226, 116, Pack::Pkg2},
    };
}

}  // namespace

// Built once on the first call; later calls return the same vector, so pointers into it stay
// valid.
const std::vector<DoughFlavor>& doughFlavors() {
    static const std::vector<DoughFlavor> v = makeDoughs();
    return v;
}

// These names are the keys that the piece-drawer map in ItemPictures.cpp looks up with at(), which
// throws for a name it lacks.
const std::vector<Ingredient>& ingredients() {
    static const std::vector<Ingredient> v = {
        {"Butter", Pack::Free}, {"Eggs", Pack::Free},    {"Sugar", Pack::Free},   {"Flour", Pack::Free},
        {"Milk", Pack::Free},   {"ChocolateChips", Pack::Free}, {"Walnuts", Pack::Pkg1}, {"Raisins", Pack::Pkg1},
        {"Oats", Pack::Pkg2},   {"Honey", Pack::Pkg2},
    };
    return v;
}

const std::vector<CookieShape>& cookieShapes() {
    // Names sort case-insensitively in id order in every package state: the
    // outline lists are matched to shape ids by that order.
    static const std::vector<CookieShape> v = [] {
        // Outline units are pixels of the high-density picture, 2 * kShapePictureSize = 300
        // across, so 276 leaves a 12-unit margin on each side.
        const double extent = 276;
        return std::vector<CookieShape>{
            {"Circle", Pack::Free, fitted(circleShape(), extent)},
            {"Cloud", Pack::Free, fitted(cloudShape(), extent)},
            {"Flower", Pack::Free, fitted(flowerShape(), extent)},
            {"Heart", Pack::Free, fitted(heartShape(), extent)},
            {"Moon", Pack::Free, fitted(moonShape(), extent)},
            {"Square", Pack::Pkg1, fitted(squareShape(), extent)},
            {"Star", Pack::Pkg1, fitted(starShape(), extent)},
            {"Tree", Pack::Pkg2, fitted(treeShape(), extent)},
            {"Whale", Pack::Pkg2, fitted(whaleShape(), extent)},
        };
    }();
    return v;
}

// base is the icing's fill and accent the colour of its swirl, dots or drizzle; look selects the
// pattern drawFrosting paints.
const std::vector<Frosting>& frostings() {
    static const std::vector<Frosting> v = {
        {"Vanilla", Pack::Free, Color::rgb(255, 248, 232), Color::rgb(240, 222, 190), FrostingLook::Swirl},
        {"Chocolate", Pack::Free, Color::rgb(112, 62, 40), Color::rgb(150, 94, 64), FrostingLook::Swirl},
        {"Strawberry", Pack::Free, Color::rgb(250, 170, 196), Color::rgb(255, 214, 228), FrostingLook::Dots},
        {"Mint", Pack::Free, Color::rgb(168, 230, 200), Color::rgb(96, 60, 42), FrostingLook::Drizzle},
        {"Blueberry", Pack::Free, Color::rgb(160, 150, 230), Color::rgb(210, 204, 250), FrostingLook::Swirl},
        {"Caramel", Pack::Pkg1, Color::rgb(222, 160, 80), Color::rgb(250, 222, 170), FrostingLook::Drizzle},
        {"Rainbow", Pack::Pkg1, Color::rgb(255, 240, 244), Color::rgb(255, 255, 255), FrostingLook::Rainbow},
        {"ChocolateButtercream", Pack::Pkg2, Color::rgb(170, 112, 78), Color::rgb(236, 200, 170),
         FrostingLook::Swirl},
        {"Lemon", Pack::Pkg2, Color::rgb(255, 236, 120), Color::rgb(255, 250, 206), FrostingLook::Dots},
    };
    return v;
}

// The number is the variant count: 3 gives pictures ending "_1" to "_3", and 0 gives one picture
// with no suffix.
const std::vector<Topping>& toppings() {
    static const std::vector<Topping> v = {
        {"Sprinkles", Pack::Free, 3}, {"ChocolateChip", Pack::Free, 0}, {"Cherry", Pack::Free, 0},
        {"Heart", Pack::Free, 3},     {"Star", Pack::Free, 3},          {"Marshmallow", Pack::Free, 0},
        {"GummyBear", Pack::Pkg1, 3}, {"Blueberry", Pack::Pkg1, 0},     {"Strawberry", Pack::Pkg2, 0},
        {"CandyButton", Pack::Pkg2, 3},
    };
    return v;
}

// Free items are never locked; a package item is locked unless its own package or All is
// installed.
bool isLocked(Pack pack, PackageState state) {
    switch (pack) {
        case Pack::Free: return false;
        case Pack::Pkg1: return state == PackageState::Lite || state == PackageState::Package2;
        case Pack::Pkg2: return state == PackageState::Lite || state == PackageState::Package1;
    }
    // Reached only for a pack value outside the enumerators, which counts as locked.
    return true;
}

std::string ingredientImage(const Ingredient& i) { return "ingredient_" + i.name; }
std::string shapeImage(const CookieShape& s) { return "shape_" + s.name; }
std::string frostingImage(const Frosting& f) { return "frosting_" + f.name; }
// For a topping with variants, a variant of 0 or below maps to "_1". Example: Heart with variant 0
// gives "topping_Heart_1", while ChocolateChip gives "topping_ChocolateChip" for any variant.
std::string toppingImage(const Topping& t, int variant) {
    if (t.variants == 0) return "topping_" + t.name;
    return "topping_" + t.name + "_" + std::to_string(variant < 1 ? 1 : variant);
}

// Example: ("toppings", "GummyBear", Pkg1) gives "premium_pkg1_toppings_GummyBear_thumb", and
// ("shape", "Circle", Free) gives "free_shape_Circle".
std::string thumbnailImage(const std::string& category, const std::string& name, Pack pack) {
    if (pack == Pack::Free) return "free_" + category + "_" + name;
    std::string s = std::string("premium_") + (pack == Pack::Pkg1 ? "pkg1" : "pkg2") + "_" + category + "_" + name;
    if (category == "toppings") s += "_thumb";
    return s;
}

// A new word starts at each capital letter, and characters before the first capital are dropped.
// Example: "ChocolateButtercream" splits into Chocolate and Buttercream and becomes "Chocolate
// Butter Cream".
std::string displayText(const std::string& camel) {
    std::vector<std::string> words;
    for (char c : camel) {
        // The cast keeps negative char values away from isupper, whose behaviour on them is
        // undefined.
        if (std::isupper(static_cast<unsigned char>(c))) words.emplace_back();
        if (!words.empty()) words.back() += c;
    }
    if (words.empty()) return "";
    if (words.size() == 1) return words[0];
    if (words.size() == 3) return words[0] + " " + words[1] + " " + words[2];
    std::string second = words[1] == "Buttercream" ? "Butter Cream" : words[1];
    return words[0] + " " + second;
}

}  // namespace bundlegen
