#pragma once
// The game's items: dough flavours, ingredients, cookie shapes (with the
// outline polygons from which both the shape pictures and the hit outlines
// are made), frostings and toppings, and in which content package each lies.
// Pictures and tables are both made from this one list, so item ids, picture
// keys and outlines always agree.
#include <string>
#include <vector>

#include "Canvas.h"

namespace bundlegen {

enum class Pack { Free, Pkg1, Pkg2 };

// Which content packages are installed; each state has its own catalogue files.
enum class PackageState { Lite, Package1, Package2, All };

struct Point {
    double x = 0, y = 0;
};
// A convex polygon, clockwise with y pointing up.
using Polygon = std::vector<Point>;

struct DoughFlavor {
    std::string name;  // CamelCase display name, also its thumbnail word(s)
    int r, g, b;       // the dough colour
    Pack pack;
};

struct Ingredient {
    std::string name;
    Pack pack;
};

struct CookieShape {
    std::string name;  // also its outline key: one capitalised word
    Pack pack;
    // Outline in outline units: pixels of the high-density picture, relative to
    // its centre, y up. The standard picture is half that size.
    std::vector<Polygon> polygons;
};

enum class FrostingLook { Swirl, Rainbow, Drizzle, Dots };
struct Frosting {
    std::string name;
    Pack pack;
    Color base;
    Color accent;
    FrostingLook look;
};

struct Topping {
    std::string name;
    Pack pack;
    // Number of variant pictures; 0 for a topping without variants. A topping
    // with n variants is written with "subToppings" n + 1 (the game picks
    // 1 .. subToppings - 1).
    int variants = 0;
};

const std::vector<DoughFlavor>& doughFlavors();
const std::vector<Ingredient>& ingredients();
const std::vector<CookieShape>& cookieShapes();
const std::vector<Frosting>& frostings();
const std::vector<Topping>& toppings();

// Size of a shape picture in points (square).
inline constexpr int kShapePictureSize = 150;
// Size of a frosting picture in points (square). The game cuts a frosting to
// its shape on a canvas twice the frosting's size, the shape's square 8
// high-density pixels in from the lower-left corner; at this size that square
// lies in the middle of the canvas, where the layer sprite's centre is.
inline constexpr int kFrostingPictureSize = kShapePictureSize / 2 + 4;

// Items in id order: id k is element k - 1. Ids list the free items, then
// package 1, then package 2, in every package state, so that an id keeps its
// item whatever is installed later (stored cookies keep their shapes, frostings
// and toppings); items of a package that is not installed are listed locked.
template <class T>
std::vector<const T*> inIdOrder(const std::vector<T>& items) {
    std::vector<const T*> out;
    for (Pack p : {Pack::Free, Pack::Pkg1, Pack::Pkg2})
        for (const T& i : items)
            if (i.pack == p) out.push_back(&i);
    return out;
}
bool isLocked(Pack pack, PackageState state);

// Asset keys of the item pictures.
std::string ingredientImage(const Ingredient& i);
std::string shapeImage(const CookieShape& s);
std::string frostingImage(const Frosting& f);
// variant 0: the topping's own picture (its first variant when it has variants).
std::string toppingImage(const Topping& t, int variant);
// The chooser's "image" name: "free_<category>_<Name>" for a free item,
// "premium_pkgN_<category>_<Name>" for a package item (package toppings carry
// a last part "_thumb", since the chooser takes the part before the last there).
std::string thumbnailImage(const std::string& category, const std::string& name, Pack pack);
// The words a chooser cell shows for a display name ("ChocolateChips" ->
// "Chocolate Chips"), the key of its localized text.
std::string displayText(const std::string& camelName);

}  // namespace bundlegen
