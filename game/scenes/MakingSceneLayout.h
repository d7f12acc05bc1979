#pragma once
// Where the making scenes put their common furniture (titles, banner, next,
// back and undo buttons) and how large their texts are, by scene, device
// class and language. Menu positions are offsets from the menu, which stands
// at the window's centre; the rest are points of the world layer.
#include <cstdint>

#include "foundation/CGGeometry.h"

enum class MakingSceneKind { Dough, Ingredients, Mixing, Shape, Bake, Frosting, Topping };

// What the layout depends on besides the scene.
struct MakingDevice {
    int32_t deviceClass = 1;   // 1 phone, 2 high-resolution phone, 3 tablet
    bool chinese = false;      // first preferred language "zh-Hans" or "zh-Hant"
    bool largeMemory = true;   // more than 256 MB
    bool tablet() const { return deviceClass == 3; }
    // The tablet layout factor (the scene manager's ipadResolution).
    float r() const { return tablet() ? 2.1f : 1.0f; }
};

struct MakingSceneLayout {
    // Title label point sizes.
    int32_t fontSize1 = 0, fontSize2 = 0;
    // The "Back" / "Undo" label buttons: box and point size.
    CGSize buttonLabelBox{};
    float buttonLabelSize = 0;

    // Background scale (stretched on tablets).
    float backgroundScaleX = 1, backgroundScaleY = 1;

    // Chooser scenes' peripherals (anchor (0, 0) for the pictures).
    CGPoint topArc{}, titleBanner{}, lowerBackground{};

    // Menu items.
    CGPoint next{};
    CGPoint backArrow{}, backLabel{};
    CGPoint undoArrow{}, undoLabel{};

    static MakingSceneLayout forScene(MakingSceneKind kind, const MakingDevice& device);

    // --- captions by the pictures they stand on or under
    // Where a title line goes on the ribbon standing in `banner`: line 0 on its
    // deep upper band, line 1 on its light lower band, clear of the arrows at
    // the ribbon's ends.
    static CGRect titleBand(int line, const CGRect& banner);
    // The ribbon's body, without its tails: where its captions stay.
    static CGRect ribbonBody(const CGRect& banner);
    struct Fit {
        float scale = 1;
        CGPoint centre{};
    };
    // A caption of this size centred in the place, shrunk (never enlarged) to fit it.
    static Fit fitInto(CGSize caption, const CGRect& place);
    // The hint bar standing in `bar` ("bgBar"): its cream between the pink
    // borders, below the row of dots, where its words stay.
    static CGRect barInside(const CGRect& bar);
    // The lower-left corner of a caption box centred under the picture, its top
    // at the picture's bottom, kept between the two edges.
    static CGPoint under(CGSize caption, const CGRect& picture, float leftEdge, float rightEdge);
};
