#pragma once
// Draws a cookie from its components the one way the game knows: the last
// frosting picture when there is one, else the shape picture tinted with the
// dough colour (catalogue colour plus the bake offsets), then the toppings at
// their stored points and rotations, later ones over earlier ones. The
// ingredients are never drawn. The eating scene and the share picture differ
// only in where the parts stand (CookieLayout) and in the render texture they
// draw into.
//
//   CookieComposer* composer = CookieComposer::composer();
//   composer->compose(parts, config, CookieLayout::eating(windowSize, deviceClass));
//   texture->begin(); composer->draw(); texture->end();
//
// The sprites are never part of the node tree; draw() visits them. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"

class CCSpriteTouchable;
class CookiesConfig;
class Dough;
class Food;
class FoodRecord;
class Frosting;
class Shape;
class Temperature;
class Toppings;

// Where the parts of one cookie picture stand, in window points.
//
// A cookie is decorated centred on the plate of the frosting and topping
// scenes (decoratingCentre): the frosting picture is a window snapshot with
// the cookie there, and the toppings are stored at window points around it.
// Every other place shows it centred somewhere else, so the frosting picture
// and the toppings move by one offset, and the plain shape picture stands at
// that place itself.
struct CookieLayout {
    CGPoint frostedPosition{};  // centre of the last frosting picture (window-size)
    CGPoint plainPosition{};    // centre of the tinted shape picture
    CGPoint toppingOffset{};    // added to every stored topping point
    bool unitCookieScale = false;   // the cookie picture at scale 1.0, not its asset's
    bool unitToppingScale = false;  // the toppings at scale 1.0, not their assets'

    // Where the frosting and topping scenes centre the cookie: on their plate.
    static CGPoint decoratingCentre(CGSize windowSize, int deviceClass);
    // Where the eating scene's plate stands, and the cookie on it.
    static CGPoint eatingPlateCentre(CGSize windowSize, int deviceClass);
    // The decorated cookie shown centred at `centre`.
    static CookieLayout centredAt(CGPoint centre, CGSize windowSize, int deviceClass);

    // The eating scene's picture, shown and bitten.
    static CookieLayout eating(CGSize windowSize, int deviceClass);
    // The share picture's cookie, over the share background.
    static CookieLayout share(CGSize windowSize, int deviceClass);
    // A cookie box thumbnail: the cookie at the middle of a window-size picture.
    static CookieLayout box(CGSize windowSize, int deviceClass);
};

// The components a picture is drawn from (not owned; any may be null).
struct CookieParts {
    Dough* dough = nullptr;
    Shape* shape = nullptr;
    Temperature* temperature = nullptr;
    Frosting* frosting = nullptr;
    Toppings* toppings = nullptr;

    static CookieParts of(Food* food);
};

class CookieComposer : public NSObject {
public:
    // Autoreleased.
    static CookieComposer* composer();

    CookieComposer() = default;
    bool init() { return true; }

    // Makes the cookie picture and the topping pictures (dropping earlier
    // ones). Answers false, logged, when no cookie picture can be made; a
    // topping whose picture is missing is logged and left out.
    bool compose(const CookieParts& parts, CookiesConfig* config, const CookieLayout& layout);
    // Starts reading the cookie's frosting picture on a worker, so that a
    // compose() of the same cookie soon after finds it ready (it waits for a
    // reading still running). Main thread: it copies the picture's bytes.
    static void prepare(const CookieParts& parts);
    // Lets go of the frosting pictures kept for the next compose().
    static void forgetPictures();
    // Visits the cookie picture, then the toppings in order: call it between a
    // render texture's begin and end.
    void draw() const;
    // The window rectangle (points, origin bottom left) that draw() may touch:
    // every picture's bounding box together; empty without pictures.
    CGRect drawnBounds() const;
    // Drops every picture.
    void clear();

    CCSpriteTouchable* cookieSprite() const { return cookieSprite_; }
    const std::vector<CCSpriteTouchable*>& toppingSprites() const { return toppingSprites_; }

    // "{x, y}" (the platform's text of a point); (0, 0) for anything else.
    static CGPoint pointFromString(const std::string& text);

protected:
    ~CookieComposer() override;

private:
    CCSpriteTouchable* makeCookieSprite(const CookieParts& parts, CookiesConfig* config, const CookieLayout& layout);
    CCSpriteTouchable* makeToppingSprite(const FoodRecord& record, CookiesConfig* config, const CookieLayout& layout);

    CCSpriteTouchable* cookieSprite_ = nullptr;          // retained
    std::optional<CGRect> cookieDrawn_;  // the frosting picture's drawn part, window points (it is scale 1)
    std::vector<CCSpriteTouchable*> toppingSprites_;     // retained
};
