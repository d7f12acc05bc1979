/*
 * Checks that a device profile, chosen by preset name or from ZC_DEVICE, ZC_DEVICE_MODEL and
 * ZC_LANGUAGE, decides what UIDevice, UIScreen and ns::preferredLanguage report.
 * ScopedDeviceProfile switches the profile for one block, and the results change at once, without
 * a reset. The environment test calls DeviceProfile::reset(), which replaces the shared current
 * profile. It therefore saves DeviceProfile::current() first and sets it back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "device/DeviceProfile.h"
#include "device/UIDevice.h"
#include "device/UIScreen.h"
#include "foundation/Log.h"
#include "ScopedEnv.h"

namespace {
// One preset row: its name, the model and machine strings the device should report, the idiom, the
// screen size in points, the scale, and the one screen mode in pixels. The pixel size is points
// times scale: 320x480 at scale 2 gives 640x960.
struct PresetCase {
    const char* name;
    const char* model;
    const char* machine;
    UIUserInterfaceIdiom idiom;
    CGSize points;
    float scale;
    CGSize pixels;
};

// A case leaves a variable unset with a null value.
std::optional<std::string> valueOrUnset(const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; }
}  // namespace

class DeviceProfilePresets : public ::testing::TestWithParam<PresetCase> {};

TEST_P(DeviceProfilePresets, DeviceAndScreenAnswerThePreset) {
    const PresetCase& c = GetParam();
    std::optional<DeviceProfile> p = DeviceProfile::preset(c.name);
    // preset returns an empty optional for a name it does not know. The assert stops the case
    // before it is dereferenced.
    ASSERT_TRUE(p.has_value());
    ScopedDeviceProfile scope(*p);
    UIDevice& device = UIDevice::currentDevice();
    EXPECT_EQ(device.model(), c.model);
    EXPECT_EQ(device.machine(), c.machine);
    EXPECT_EQ(device.userInterfaceIdiom(), c.idiom);
    EXPECT_EQ(device.systemName(), "iPhone OS");
    EXPECT_FALSE(device.systemVersion().empty());
    EXPECT_FALSE(device.identifierForVendor().empty());
    UIScreen& screen = UIScreen::mainScreen();
    // bounds are in points with the origin at zero. The pixel size shows only in the screen's
    // mode.
    EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, c.points.width, c.points.height));
    EXPECT_EQ(screen.scale(), c.scale);
    ASSERT_EQ(screen.availableModes().size(), 1u);
    EXPECT_EQ(screen.availableModes()[0].size, c.pixels);
    EXPECT_EQ(ns::preferredLanguage(), "en");
}

INSTANTIATE_TEST_SUITE_P(
    All, DeviceProfilePresets,
    ::testing::Values(PresetCase{"phone", "iPhone", "iPhone2,1", UIUserInterfaceIdiomPhone, {320, 480}, 1, {320, 480}},
                      PresetCase{"phone-hd", "iPhone", "iPhone3,1", UIUserInterfaceIdiomPhone, {320, 480}, 2, {640, 960}},
                      PresetCase{"tablet", "iPad", "iPad2,1", UIUserInterfaceIdiomPad, {768, 1024}, 1, {768, 1024}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Generated test names may hold only letters, digits and underscores, so the hyphen in
        // "phone-hd" has to go.
        return n == "phone-hd" ? std::string("phoneHD") : n;
    });

TEST(DeviceProfile, EnvironmentChoosesThePreset) {
    struct Case {
        const char* device;
        const char* model;
        const char* language;
        const char* expectPreset;
        const char* expectMachine;
        const char* expectLanguage;
        // An unset ZC_DEVICE and an empty one both give phone-hd. An unknown name such as
        // "toaster" also falls back to phone-hd, but it writes a log line. ZC_DEVICE_MODEL
        // replaces the preset's machine string, and ZC_LANGUAGE replaces its language.
        bool logs;
    } cases[] = {
        {nullptr, nullptr, nullptr, "phone-hd", "iPhone3,1", "en", false},
        {"", nullptr, nullptr, "phone-hd", "iPhone3,1", "en", false},
        {"tablet", nullptr, nullptr, "tablet", "iPad2,1", "en", false},
        {"phone", "iPhone4,1", "zh-Hans", "phone", "iPhone4,1", "zh-Hans", false},
        {"toaster", nullptr, nullptr, "phone-hd", "iPhone3,1", "en", true},
    };
    DeviceProfile saved = DeviceProfile::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device ? c.device : "(unset)");
        // valueOrUnset turns a null entry in a row into nullopt, so that variable is left unset
        // for the case.
        ScopedEnv device("ZC_DEVICE", valueOrUnset(c.device)), model("ZC_DEVICE_MODEL", valueOrUnset(c.model)),
            lang("ZC_LANGUAGE", valueOrUnset(c.language));
        std::vector<std::string> lines;
        // The capturing sink is in place only around reset(), so only lines logged while choosing
        // the preset are counted. The previous sink comes back before any check.
        ns::LogSink previous = ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
        DeviceProfile::reset();
        ns::setLogSink(previous);
        EXPECT_EQ(DeviceProfile::current().name, c.expectPreset);
        EXPECT_EQ(UIDevice::currentDevice().machine(), c.expectMachine);
        EXPECT_EQ(ns::preferredLanguage(), c.expectLanguage);
        // A log line is expected only in the row with the unknown device name.
        EXPECT_EQ(!lines.empty(), c.logs);
    }
    // reset() replaced the shared profile, so the one the test found is put back here.
    DeviceProfile::set(saved);
}

TEST(DeviceProfile, ScopedProfileTakesEffectAtOnceAndRestores) {
    DeviceProfile before = DeviceProfile::current();
    {
        DeviceProfile custom = DeviceProfile::tablet();
        // Scale 2 on the 768x1024 tablet gives a 1536x2048 mode. The empty language falls back to
        // "en", while the empty vendor identifier is reported as it is.
        custom.scale = 2;
        custom.preferredLanguage = "";
        custom.identifierForVendor = "";
        ScopedDeviceProfile scope(custom);
        EXPECT_TRUE(UI_USER_INTERFACE_IDIOM_IS_PAD());
        EXPECT_EQ(UIScreen::mainScreen().currentMode().size, CGSizeMake(1536, 2048));
        EXPECT_EQ(ns::preferredLanguage(), "en");  // no language means the default
        EXPECT_EQ(UIDevice::currentDevice().identifierForVendor(), "");
    }
    // Once the scope ends, the earlier profile's name and scale are back.
    EXPECT_EQ(DeviceProfile::current().name, before.name);
    EXPECT_EQ(UIScreen::mainScreen().scale(), before.scale);
}
