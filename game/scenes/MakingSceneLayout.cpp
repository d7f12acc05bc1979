/*
 * Turns a scene kind and a device description into the fixed positions, scales and text sizes of
 * the making scenes' shared pieces, and maps the ribbon and hint bar pictures to the rectangles
 * their captions may use. forScene reads the text sizes from per-scene tables indexed by device
 * class and language, then fills in positions, multiplying the tablet ones by the device's r().
 * The other static helpers are pure rectangle arithmetic in the caller's coordinates. fitInto then
 * centres and shrinks a caption into such a rectangle, and under hands its work to
 * captionCornerUnder.
 */
#include "scenes/MakingSceneLayout.h"

#include <algorithm>

#include "ui/CaptionPlacement.h"

namespace {

// One row of a size table: the two title point sizes, the Back/Undo label box width and height,
// and that label's point size, in the order the table initialisers list them.
struct TextSizes {
    int32_t title1, title2;
    float boxW, boxH, labelSize;
};

// By scene family: tablet Chinese, tablet other, phone Chinese, phone other.
TextSizes textSizes(MakingSceneKind kind, bool tablet, bool chinese) {
    // Picks the row: tablet adds 0 and phone adds 2; Chinese adds 0 and any other language adds 1.
    // A phone in another language gives 2 + 1 = 3, the last entry.
    int column = (tablet ? 0 : 2) + (chinese ? 0 : 1);
    static const TextSizes chooser[4] = {
        {37, 37, 210, 80, 30}, {40, 50, 210, 65, 35}, {17, 23, 100, 40, 16}, {17, 23, 100, 30, 16}};
    static const TextSizes mixing[4] = {
        {55, 40, 210, 80, 30}, {55, 50, 210, 65, 35}, {30, 13, 100, 40, 16}, {30, 21, 100, 30, 16}};
    static const TextSizes bake[4] = {
        {55, 60, 210, 80, 35}, {55, 60, 210, 65, 35}, {30, 20, 100, 40, 16}, {30, 25, 100, 30, 16}};
    // Every kind other than Mixing and Bake, including Dough, Ingredients, Shape, Frosting and
    // Topping, takes the chooser sizes.
    switch (kind) {
        case MakingSceneKind::Mixing: return mixing[column];
        case MakingSceneKind::Bake: return bake[column];
        default: return chooser[column];
    }
}

// The next button's x on phones when not Chinese.
float phoneNextX(MakingSceneKind kind) {
    // Only read by forScene for phones whose language is not Chinese; Chinese phones use 240 for
    // every scene.
    switch (kind) {
        case MakingSceneKind::Dough: return 150;
        case MakingSceneKind::Ingredients:
        case MakingSceneKind::Shape: return 220;
        case MakingSceneKind::Frosting: return 170;
        case MakingSceneKind::Topping: return 240;
        default: return 0;  // the mixing and bake scenes have none
    }
}

}  // namespace

// Builds the whole layout in one pass. Fields not set here keep the header's defaults, so on
// phones both background scales stay 1. Tablet positions are multiplied by r(), which is 2.1 on
// tablets; phone positions are raw points.
MakingSceneLayout MakingSceneLayout::forScene(MakingSceneKind kind, const MakingDevice& device) {
    MakingSceneLayout l;
    const bool tablet = device.tablet();
    const float r = device.r();

    TextSizes t = textSizes(kind, tablet, device.chinese);
    l.fontSize1 = t.title1;
    l.fontSize2 = t.title2;
    l.buttonLabelBox = CGSizeMake(t.boxW, t.boxH);
    l.buttonLabelSize = t.labelSize;

    if (tablet) {
        // Without large memory the background is stretched twice as far: 2.4 against 1.2 across,
        // and 2.134 against 1.067 up.
        l.backgroundScaleX = device.largeMemory ? 1.2f : 2.4f;
        l.backgroundScaleY = device.largeMemory ? 1.067f : 2.134f;
    }

    l.topArc = tablet ? CGPointMake(0, 820) : CGPointMake(0, 390);
    l.titleBanner = tablet ? CGPointMake(0, 250) : CGPointMake(0, 125);
    l.lowerBackground = CGPointMake(0, 0);

    // On a tablet the next button is at (180 * 2.1, 210 * 2.1) = (378, 441) for every scene. On a
    // phone only x varies, by language and scene.
    if (tablet) l.next = CGPointMake(180 * r, 210 * r);
    else l.next = CGPointMake(device.chinese ? 240 : phoneNextX(kind), 190);

    // Mixing and Bake put the back arrow and label lower than the other scenes do; the undo pair
    // below is the same for every kind.
    switch (kind) {
        case MakingSceneKind::Mixing:
            l.backArrow = tablet ? CGPointMake(-190 * r, -120 * r) : CGPointMake(-160, -120);
            l.backLabel = tablet ? CGPointMake(-190 * r, -125 * r) : CGPointMake(-170, -125);
            break;
        case MakingSceneKind::Bake:
            l.backArrow = tablet ? CGPointMake(-190 * r, -130 * r) : CGPointMake(-160, -120);
            l.backLabel = tablet ? CGPointMake(-190 * r, -135 * r) : CGPointMake(-170, -127);
            break;
        default:
            l.backArrow = tablet ? CGPointMake(-190 * r, -85 * r) : CGPointMake(-160, -85);
            l.backLabel = tablet ? CGPointMake(-190 * r, -90 * r) : CGPointMake(-172, -92);
            break;
    }
    l.undoArrow = tablet ? CGPointMake(110 * r, -85 * r) : CGPointMake(87, -85);
    l.undoLabel = tablet ? CGPointMake(100 * r, -90 * r) : CGPointMake(77, -92);
    return l;
}

// The ribbon's picture (320 x 60 points on phones): its body runs from 16 to
// 304 across and from 1 to 59 up, the bands meet at 35 (from the bottom); the
// arrows at its ends keep the middle 54 % of its width for the titles.
CGRect MakingSceneLayout::ribbonBody(const CGRect& banner) {
    const float h = banner.size.height, w = banner.size.width;
    // Scales the picture's 320 x 60 body coordinates to the banner's real size. For a 640 x 120
    // banner at (0, 0) this gives x 32, y 2, width 576 and height 116.
    return CGRectMake(banner.origin.x + w * 16 / 320, banner.origin.y + h / 60, w * 288 / 320, h * 58 / 60);
}

CGRect MakingSceneLayout::titleBand(int line, const CGRect& banner) {
    const float h = banner.size.height, w = banner.size.width;
    const float bottom = line == 0 ? 35.0f / 60 : 1.0f / 60;
    const float top = line == 0 ? 59.0f / 60 : 35.0f / 60;
    // Half of 54 % of the width, so the band is 0.54 w wide and centred. With w = 320 it runs from
    // x 73.6 to 246.4.
    const float half = 0.27f * w;
    return CGRectMake(banner.origin.x + w / 2 - half, banner.origin.y + bottom * h, 2 * half, (top - bottom) * h);
}

CGRect MakingSceneLayout::barInside(const CGRect& bar) {
    // The picture is 60 high: borders 6 high at both edges, the dots reach 13
    // down from its top.
    const float h = bar.size.height;
    // Starts 6/60 above the bottom and is 41/60 high, so it stops 13/60 below the top, where the
    // dots begin. For a bar 60 high this is y 6 to 47.
    return CGRectMake(bar.origin.x, bar.origin.y + h * 6 / 60, bar.size.width, h * 41 / 60);
}

MakingSceneLayout::Fit MakingSceneLayout::fitInto(CGSize caption, const CGRect& place) {
    Fit fit;
    // The scale starts at 1 from Fit's default, and only min() can change it, so a caption is
    // never enlarged. A zero width or height skips that axis rather than dividing by zero.
    // Example: a 200 x 40 caption in a 100 x 50 place gives min(1, 0.5, 1.25) = 0.5.
    if (caption.width > 0) fit.scale = std::min(fit.scale, place.size.width / caption.width);
    if (caption.height > 0) fit.scale = std::min(fit.scale, place.size.height / caption.height);
    fit.centre = CGPointMake(place.origin.x + place.size.width / 2, place.origin.y + place.size.height / 2);
    return fit;
}

CGPoint MakingSceneLayout::under(CGSize caption, const CGRect& picture, float leftEdge, float rightEdge) {
    return captionCornerUnder(caption, picture, 0, leftEdge, rightEdge);
}
