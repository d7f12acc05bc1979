/*
 * Lays out and creates the plate sprite for the frosting and topping scenes. forDevice chooses a
 * position and scale from the device class and memory, and makeSprite applies that layout to the
 * shared sheet's "plate" picture.
 */
#include "scenes/MakingPlate.h"

#include "scenes/CookieComposer.h"
#include "touch/CCSpriteTouchable.h"

MakingPlate MakingPlate::forDevice(const MakingDevice& d, CGSize w) {
    MakingPlate plate;
    if (d.tablet()) {
        // Where the cookie is decorated, also on a small-memory tablet, whose
        // plate has the same size in points.
        plate.position = CookieLayout::decoratingCentre(w, d.deviceClass);
        plate.scale = 1.0f;
    } else if (d.deviceClass == 2 && !d.largeMemory) {
        plate.position = CGPointMake(w.width / 2 + 130, w.height / 2 + 200);
    } else {
        // The scale stays 0 here, so makeSprite leaves the sprite at the asset's own size.
        plate.position = CookieLayout::decoratingCentre(w, d.deviceClass);
    }
    return plate;
}

CCSpriteTouchable* MakingPlate::makeSprite(const MakingDevice& device, CGSize window) {
    CCSpriteTouchable* plate = CCSpriteTouchable::spriteWithAssetKey("sharedAssets", "plate");
    if (!plate) return nullptr;
    MakingPlate layout = forDevice(device, window);
    plate->setPosition(layout.position);
    // A scale of 0 means no setScale call, so the picture keeps its drawn size.
    if (layout.scale > 0) plate->setScale(layout.scale);
    return plate;
}
