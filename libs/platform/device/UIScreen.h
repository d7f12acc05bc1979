#pragma once
// The main screen, from the current DeviceProfile: bounds in points (portrait,
// origin at zero), the scale and the pixel size of its one display mode.
#include <vector>

#include "foundation/CGGeometry.h"

struct UIScreenMode {
    CGSize size;  // pixels
    float pixelAspectRatio = 1;
};

class UIScreen {
public:
    static UIScreen& mainScreen();

    CGRect bounds() const;
    float scale() const;
    UIScreenMode currentMode() const;
    std::vector<UIScreenMode> availableModes() const;

private:
    UIScreen() = default;
};
