#pragma once
// The device: model, hardware identifier, idiom and OS, all from the current
// DeviceProfile.
#include <string>

#include "device/DeviceProfile.h"

enum UIDeviceOrientation : int {
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    UIDeviceOrientationLandscapeLeft = 3,
    UIDeviceOrientationLandscapeRight = 4,
    UIDeviceOrientationFaceUp = 5,
    UIDeviceOrientationFaceDown = 6,
};

// Posted (object: none) when the orientation changes while notifications are generated.
inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

class UIDevice {
public:
    static UIDevice& currentDevice();

    // A desktop has no motion sensor: the orientation is portrait unless set
    // (a rotated screen, tests). Main thread only.
    UIDeviceOrientation orientation() const { return orientation_; }
    void setOrientation(UIDeviceOrientation orientation);
    // Nested: notifications are posted while more begins than ends were asked.
    void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
    void endGeneratingDeviceOrientationNotifications() {
        if (generating_ > 0) --generating_;
    }
    bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

    std::string model() const;          // "iPhone", "iPad"
    std::string machine() const;        // the hardware identifier, "iPhone3,1"
    UIUserInterfaceIdiom userInterfaceIdiom() const;
    std::string systemName() const;
    std::string systemVersion() const;
    // The vendor identifier as UUID text; "" when the OS offers none.
    std::string identifierForVendor() const;

private:
    UIDevice() = default;
    UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
    int generating_ = 0;
};

// True on tablets.
inline bool UI_USER_INTERFACE_IDIOM_IS_PAD() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

namespace ns {
// The first of the user's preferred languages ("en", "zh-Hans", ...).
std::string preferredLanguage();
}  // namespace ns
