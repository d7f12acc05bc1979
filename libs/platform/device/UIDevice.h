#pragma once
// The device: model, hardware identifier, idiom and OS, all from the current
// DeviceProfile.
#include <string>

#include "device/DeviceProfile.h"

class UIDevice {
public:
    static UIDevice& currentDevice();

    std::string model() const;          // "iPhone", "iPad"
    std::string machine() const;        // the hardware identifier, "iPhone3,1"
    UIUserInterfaceIdiom userInterfaceIdiom() const;
    std::string systemName() const;
    std::string systemVersion() const;
    // The vendor identifier as UUID text; "" when the OS offers none.
    std::string identifierForVendor() const;

private:
    UIDevice() = default;
};

// True on tablets.
inline bool UI_USER_INTERFACE_IDIOM_IS_PAD() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

namespace ns {
// The first of the user's preferred languages ("en", "zh-Hans", ...).
std::string preferredLanguage();
}  // namespace ns
