#include "scenes/MakingPlate.h"

#include "touch/CCSpriteTouchable.h"

MakingPlate MakingPlate::forDevice(const MakingDevice& d, CGSize w) {
    MakingPlate plate;
    if (d.tablet()) {
        float r = d.r();
        if (d.largeMemory) plate.position = CGPointMake(w.width / 2 + 35 * r, w.height / 2 + 85 * r), plate.scale = 1.0f;
        else plate.position = CGPointMake(w.width / 2 + 490 * r, w.height / 2 + 540 * r), plate.scale = 2.0f;
    } else if (d.deviceClass == 2 && !d.largeMemory) {
        plate.position = CGPointMake(w.width / 2 + 130, w.height / 2 + 200);
    } else {
        plate.position = CGPointMake(w.width / 2, w.height / 2 + 65);
    }
    return plate;
}

CCSpriteTouchable* MakingPlate::makeSprite(const MakingDevice& device, CGSize window) {
    CCSpriteTouchable* plate = CCSpriteTouchable::spriteWithAssetKey("sharedAssets", "plate");
    if (!plate) return nullptr;
    MakingPlate layout = forDevice(device, window);
    plate->setPosition(layout.position);
    if (layout.scale > 0) plate->setScale(layout.scale);
    return plate;
}
