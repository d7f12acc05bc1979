/*
 * A single device object whose descriptive getters read the current DeviceProfile on each call, so
 * a profile switch shows at once. Only the orientation and the notification nesting count live in
 * the object. setOrientation posts a change notification only when the value actually changes and
 * notifications are being generated.
 */
#include "device/UIDevice.h"

#include "foundation/NSNotificationCenter.h"

UIDevice& UIDevice::currentDevice() {
    static UIDevice device;
    return device;
}

std::string UIDevice::model() const { return DeviceProfile::current().model; }
std::string UIDevice::machine() const { return DeviceProfile::current().machine; }
std::string UIDevice::systemName() const { return DeviceProfile::current().systemName; }
std::string UIDevice::systemVersion() const { return DeviceProfile::current().systemVersion; }
std::string UIDevice::identifierForVendor() const { return DeviceProfile::current().identifierForVendor; }

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    // Setting the same orientation posts nothing; a real change is stored even while no
    // notifications are generated.
    if (orientation == orientation_) return;
    orientation_ = orientation;
    if (isGeneratingDeviceOrientationNotifications())
        NSNotificationCenter::defaultCenter()->postNotificationName(UIDeviceOrientationDidChangeNotification, nullptr);
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
    // Every idiom value other than the pad value reads as phone.
    return DeviceProfile::current().idiom == UIUserInterfaceIdiomPad ? UIUserInterfaceIdiomPad
                                                                      : UIUserInterfaceIdiomPhone;
}

namespace ns {
std::string preferredLanguage() {
    std::string language = DeviceProfile::current().preferredLanguage;
    // A profile with an empty language still reports "en".
    return language.empty() ? "en" : language;
}
}  // namespace ns
