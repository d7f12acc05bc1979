/*
 * A single screen object whose bounds, scale and mode come from the current DeviceProfile on each
 * call; a non-positive scale counts as 1.
 */
#include "device/UIScreen.h"

#include "device/DeviceProfile.h"

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::bounds() const {
    CGSize s = DeviceProfile::current().screenSize;
    return CGRectMake(0, 0, s.width, s.height);
}

float UIScreen::scale() const {
    float s = DeviceProfile::current().scale;
    return s > 0 ? s : 1.0f;
}

UIScreenMode UIScreen::currentMode() const {
    DeviceProfile p = DeviceProfile::current();
    float s = p.scale > 0 ? p.scale : 1.0f;
    // Pixel size is the point size times the scale; for example, 320x480 at scale 2 gives 640x960.
    return {CGSizeMake(p.screenSize.width * s, p.screenSize.height * s), 1.0f};
}

std::vector<UIScreenMode> UIScreen::availableModes() const { return {currentMode()}; }
