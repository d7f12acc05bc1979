#pragma once
// The device the game believes it runs on: model, hardware identifier, idiom,
// OS, screen and language. UIDevice, UIScreen and ns::preferredLanguage read
// the current profile on every call, so switching it takes effect at once.
//
// The starting profile comes from the environment:
//   ZC_DEVICE        "phone" (standard-density phone), "phone-hd" (high-density
//                    phone, the default) or "tablet"
//   ZC_DEVICE_MODEL  overrides the hardware identifier (e.g. "iPhone4,1")
//   ZC_LANGUAGE      overrides the preferred language (e.g. "zh-Hans")
#include <optional>
#include <string>

#include "foundation/CGGeometry.h"

enum UIUserInterfaceIdiom {
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
};

struct DeviceProfile {
    std::string name;                 // the preset it was made from
    std::string model;                // "iPhone", "iPad"
    std::string machine;              // hardware identifier, "iPhone3,1"
    int idiom = UIUserInterfaceIdiomPhone;
    std::string systemName = "iPhone OS";
    std::string systemVersion = "6.1";
    std::string identifierForVendor;  // empty: the OS offers none
    CGSize screenSize{320, 480};      // points, portrait
    float scale = 1;                  // pixels per point
    std::string preferredLanguage = "en";

    static DeviceProfile phone();    // standard density, 320x480 @1
    static DeviceProfile phoneHD();  // high density, 320x480 @2
    static DeviceProfile tablet();   // 768x1024 @1
    // The preset of that name ("phone", "phone-hd", "tablet"), if any.
    static std::optional<DeviceProfile> preset(const std::string& name);
    // The preset named by ZC_DEVICE with the ZC_DEVICE_MODEL and ZC_LANGUAGE overrides.
    static DeviceProfile fromEnvironment();

    static DeviceProfile current();
    static void set(const DeviceProfile& profile);
    // Back to fromEnvironment().
    static void reset();
};

// Sets a profile for the lifetime of the scope and restores the previous one.
class ScopedDeviceProfile {
public:
    explicit ScopedDeviceProfile(const DeviceProfile& profile) : saved_(DeviceProfile::current()) {
        DeviceProfile::set(profile);
    }
    ~ScopedDeviceProfile() { DeviceProfile::set(saved_); }
    ScopedDeviceProfile(const ScopedDeviceProfile&) = delete;
    ScopedDeviceProfile& operator=(const ScopedDeviceProfile&) = delete;

private:
    DeviceProfile saved_;
};
