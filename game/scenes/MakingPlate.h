#pragma once
// The plate under the cookie of the frosting and topping scenes, laid out by
// device class and memory.
#include "foundation/CGGeometry.h"
#include "scenes/MakingSceneLayout.h"

class CCSpriteTouchable;

struct MakingPlate {
    CGPoint position{};
    float scale = 0;  // 0: the asset's own
    static MakingPlate forDevice(const MakingDevice& device, CGSize window);
    // The plate sprite ("plate" of the shared sheet) placed for the device; autoreleased, or null.
    static CCSpriteTouchable* makeSprite(const MakingDevice& device, CGSize window);
};
