// Device identification: model names and their fallback, the device table's rows, the screen
// class taken from the screen width, and the shared record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "TempDir.h"
#include "data/DeviceRecognizer.h"
#include "data/PlistHelper.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"

namespace fs = std::filesystem;

namespace {

// A device profile whose one screen mode is `width` pixels wide.
DeviceProfile screenOfWidth(float width) {
    // Scale 1 makes the pixel width equal the point width; a width of 640 gives a 640 by 960
    // screen.
    DeviceProfile p = DeviceProfile::phone();
    p.screenSize = {width, width * 1.5f};
    p.scale = 1;
    return p;
}

// Owns one DeviceInfo: created with new, set up from the key and the row, and released when the
// holder goes out of scope; operator-> lets the tests call it directly.
struct Info {
    DeviceInfo* p;
    Info(const std::string& key, const PlistValue& entry) : p(new DeviceInfo()) { p->initWithDeviceKey(key, entry); }
    ~Info() { p->release(); }
    DeviceInfo* operator->() const { return p; }
};

TEST(DeviceRecognizer, ModelNamesForLogsFallBackToTheIdentifier) {
    // The models the device profiles report have a readable name.
    for (const DeviceProfile& profile : {DeviceProfile::phone(), DeviceProfile::phoneHD(), DeviceProfile::tablet()}) {
        ScopedDeviceProfile device(profile);
        // platform() is the profile's machine string, and platformString() is a readable name that
        // differs from it.
        EXPECT_EQ(DeviceRecognizer::sharedInstance()->platform(), profile.machine);
        const std::string name = DeviceRecognizer::sharedInstance()->platformString();
        EXPECT_FALSE(name.empty()) << profile.machine;
        EXPECT_NE(name, profile.machine);
    }
    // A model newer than the game, a near miss of a known one, or none at all names itself.
    for (const std::string model : {"iPhone9,9", "iPad4,1", "iPod5,1", "arm64", "iPhone3,", "iphone3,1", ""}) {
        // Each unknown string, the empty one included, comes back unchanged, from the static
        // lookup and from the shared instance alike.
        EXPECT_EQ(DeviceRecognizer::platformStringForModel(model), model);
        DeviceProfile profile = DeviceProfile::phone();
        profile.machine = model;
        ScopedDeviceProfile device(profile);
        EXPECT_EQ(DeviceRecognizer::sharedInstance()->platformString(), model);
    }
}

TEST(DeviceRecognizer, ResolutionComesFromTheRowOrElseFromTheScreenWidth) {
    struct Case {
        PlistValue resolution;  // of the row; null: missing
        float screenWidth;
        int expected;
    };
    // With no usable row value the width decides: 320 gives 1, 640 gives 2, 768 gives 3, 1536
    // gives 4, and 1024 gives 0. A row value from 1 to 4 wins over the screen, so 3 on a 320
    // screen stays 3.
    const std::vector<Case> cases{
        {0, 640, 2},   {0, 320, 1},   {0, 768, 3},  {0, 1536, 4}, {0, 1024, 0},
        {{}, 640, 2},  {3, 320, 3},   {3, 640, 3},  {1, 1536, 1}, {4, 768, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resolution.asInt() << " on " << c.screenWidth);
        ScopedDeviceProfile device(screenOfWidth(c.screenWidth));
        PlistValue entry(PlistValue::Dict{{"type", 1}, {"memory", 512}});
        if (!c.resolution.isNull()) entry.set("resolution", c.resolution);
        Info info("iPhone3,1", entry);
        EXPECT_EQ(info->resolution(), c.expected);
        // The screen size comes from the device profile, never from the row.
        EXPECT_EQ(info->screenSize().width, c.screenWidth);
    }
}

TEST(DeviceRecognizer, AnUnlistedModelTakesTheLowMemorySide) {
    ScopedDeviceProfile device(screenOfWidth(768));
    // A null row: type and memory read 0 and the resolution comes from the 768 width, giving 3.
    Info info("iPad9,9", PlistValue());
    EXPECT_EQ(info->machineName(), "iPad9,9");
    EXPECT_EQ(info->type(), 0);
    EXPECT_EQ(info->memory(), 0);
    EXPECT_EQ(info->resolution(), 3);
    EXPECT_TRUE(info->isIpad());
    EXPECT_FALSE(info->isIphone());
    EXPECT_TRUE(info->version().empty());
    EXPECT_TRUE(info->name().empty());
}

TEST(DeviceRecognizer, RowValuesOfTheWrongKindReadAsMissing) {
    ScopedDeviceProfile device(screenOfWidth(320));
    Info info("x", PlistValue::Dict{{"type", "2"},
                                    {"memory", PlistValue::Array{1}},
                                    {"resolution", 99999999999LL},
                                    {"version", 6},
                                    {"name", "Phone"}});
    // A numeric string is accepted for type and reads as 2, but an array for memory reads 0 and a
    // number for version reads empty.
    EXPECT_EQ(info->type(), 2);
    EXPECT_EQ(info->memory(), 0);
    // The value overflows an int, so the 320 width decides and gives 1.
    EXPECT_EQ(info->resolution(), 1);  // out of range: taken from the screen
    EXPECT_TRUE(info->version().empty());
    EXPECT_EQ(info->name(), "Phone");
}

TEST(DeviceRecognizer, TheSharedRecordComesFromTheGeneratedDeviceTable) {
    ns::setBundlePath(generatedBundle());
    const PlistValue table = PlistHelper::getDictionary("Devices");
    ASSERT_TRUE(table.isDict());
    struct Case {
        DeviceProfile profile;
        bool highMemory;
        int resolution;
    };
    const std::vector<Case> cases{
        {DeviceProfile::phone(), false, 1},
        {DeviceProfile::phoneHD(), true, 2},
        {DeviceProfile::tablet(), true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.name);
        ScopedDeviceProfile device(c.profile);
        // Purged for each case so the shared record is built for this profile and not kept from
        // the one before.
        DeviceRecognizer::purgeSharedInstance();
        DeviceInfo* info = DeviceRecognizer::sharedInstance()->currentDevice();
        ASSERT_NE(info, nullptr);
        const PlistValue& row = table[c.profile.machine];
        ASSERT_TRUE(row.isDict());
        EXPECT_EQ(info->machineName(), c.profile.machine);
        EXPECT_EQ(info->memory(), row["memory"].asInt());
        // 256 MB splits the cases: the plain phone's row stays at or below it, the other two rows
        // are above it.
        EXPECT_EQ(info->memory() > 256, c.highMemory);
        EXPECT_EQ(info->resolution(), c.resolution);
        EXPECT_EQ(info->name(), row["name"].asString());
        EXPECT_EQ(info->version(), row["version"].asString());
        EXPECT_EQ(info->isRetina(), c.profile.scale == 2);
    }

    // The record is made once: switching the device afterwards changes nothing until purged.
    ScopedDeviceProfile phone(DeviceProfile::phone());
    DeviceRecognizer::purgeSharedInstance();
    // Made under the phone profile; switching to the tablet below must return this same record.
    DeviceInfo* first = DeviceRecognizer::sharedInstance()->currentDevice();
    {
        ScopedDeviceProfile tablet(DeviceProfile::tablet());
        EXPECT_EQ(DeviceRecognizer::sharedInstance()->currentDevice(), first);
        EXPECT_EQ(first->machineName(), DeviceProfile::phone().machine);
    }
    DeviceRecognizer::purgeSharedInstance();
    ns::setBundlePath("");
}

TEST(DeviceRecognizer, AMissingDeviceTableGivesAnEmptyRecord) {
    TempDir emptyBundle("zc-devices");
    ns::setBundlePath(emptyBundle.str());
    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    DeviceRecognizer::purgeSharedInstance();
    std::vector<std::string> lines;
    // Every log line goes into the vector while the record is built; the previous sink is restored
    // straight away, so assertion output is not captured.
    ns::LogSink previous = ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    DeviceInfo* info = DeviceRecognizer::sharedInstance()->currentDevice();
    ns::setLogSink(previous);
    EXPECT_EQ(info->memory(), 0);
    EXPECT_EQ(info->type(), 0);
    // Without a table row the phoneHD's width decides.
    EXPECT_EQ(info->resolution(), 2);  // 640 pixels wide
    // The missing table is reported in exactly one line.
    EXPECT_EQ(lines.size(), 1u);

    // Tests and tools may set the record outright.
    Info custom("iPhone3,1", PlistValue::Dict{{"memory", 257}, {"resolution", 2}});
    // The record set here is what currentDevice returns afterwards.
    DeviceRecognizer::sharedInstance()->setCurrentDevice(custom.p);
    EXPECT_EQ(DeviceRecognizer::sharedInstance()->currentDevice()->memory(), 257);

    // Purged and the bundle path cleared, so later tests build their own record.
    DeviceRecognizer::purgeSharedInstance();
    ns::setBundlePath("");
}

}  // namespace
