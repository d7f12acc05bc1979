// The asset catalogue: which file and scale each key gets for a device class
// and memory figure, variants, the "menuScene" fallback, downloaded pictures
// in Library/Caches/Asset, the catalogue format's corners, and the factories.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AssetManagerTestSupport.h"
#include "ContentPackages.h"
#include "CCProgressTimer.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "data/DeviceRecognizer.h"
#include "device/DeviceProfile.h"
#include "image/PngWriter.h"

using namespace assetfx;

namespace {

// The three device classes the catalogue tells apart, each mapped to a DeviceProfile below.
enum class Device { Phone, PhoneHD, Tablet };

DeviceProfile profileOf(Device d) {
    switch (d) {
    case Device::Phone:
        return DeviceProfile::phone();
    case Device::PhoneHD:
        return DeviceProfile::phoneHD();
    case Device::Tablet:
        return DeviceProfile::tablet();
    }
    // Reached only for a value outside the three enumerators.
    return DeviceProfile::phone();
}

// Gives the name used in SCOPED_TRACE messages.
const char* nameOf(Device d) {
    switch (d) {
    case Device::Phone:
        return "phone";
    case Device::PhoneHD:
        return "phone-hd";
    case Device::Tablet:
        return "tablet";
    }
    return "?";
}

class AssetManagerTest : public ::testing::Test {
protected:
    // Both shared singletons are purged so that the next test builds them under its own profile
    // and folders.
    void TearDown() override {
        AssetManager::purgeSharedInstance();
        DeviceRecognizer::purgeSharedInstance();
    }

    // Reads the loaded catalogue map directly, without getAssetWithKey's menuScene fallback or
    // variant lookup, and answers null for an absent key.
    Asset* stored(const std::string& key) {
        const auto& sprites = AssetManager::sharedInstance()->sprites();
        auto it = sprites.find(key);
        return it == sprites.end() ? nullptr : it->second;
    }

    NSAutoreleasePool pool;
    // Holds the bundle, home and downloads folders the manager reads; tests write catalogues and
    // touch files through it.
    AssetFolders folders;
};

}  // namespace

// Availability x device class x memory -> file and scale.
TEST_F(AssetManagerTest, ResolvesFileAndScaleByAvailabilityDeviceAndMemory) {
    enum Files { StandardOnly, HighDensityOnly, Both };
    struct Case {
        Files files;
        Device device;
        int32_t memory;
        const char* fileName;
        float scale;
    };
    const Case cases[] = {
        {StandardOnly, Device::Tablet, 512, "pic.png", 2.5f},
        {StandardOnly, Device::Tablet, 256, "pic.png", 4.0f},
        {StandardOnly, Device::PhoneHD, 512, "pic.png", 2.0f},
        {StandardOnly, Device::PhoneHD, 256, "pic.png", 2.0f},
        {StandardOnly, Device::Phone, 512, "pic.png", 1.0f},
        {StandardOnly, Device::Phone, 128, "pic.png", 1.0f},
        {HighDensityOnly, Device::Tablet, 512, "pic@hd.png", 1.1f},
        {HighDensityOnly, Device::Tablet, 256, "pic@hd.png", 2.1f},
        {HighDensityOnly, Device::PhoneHD, 512, "pic@hd.png", 1.0f},
        {HighDensityOnly, Device::PhoneHD, 256, "pic@hd.png", 1.0f},
        {HighDensityOnly, Device::Phone, 256, "pic@hd.png", 0.5f},
        {HighDensityOnly, Device::Phone, 512, "pic@hd.png", 0.5f},
        {Both, Device::Tablet, 512, "pic@hd.png", 1.2f},
        {Both, Device::Tablet, 256, "pic.png", 2.4f},
        {Both, Device::Tablet, 257, "pic@hd.png", 1.2f},
        {Both, Device::PhoneHD, 512, "pic@hd.png", 1.0f},
        {Both, Device::PhoneHD, 256, "pic.png", 2.0f},
        {Both, Device::PhoneHD, 257, "pic@hd.png", 1.0f},
        {Both, Device::PhoneHD, 0, "pic.png", 2.0f},  // a model missing from the device table
        {Both, Device::Phone, 512, "pic.png", 1.0f},
        {Both, Device::Phone, 256, "pic.png", 1.0f},
    };
    // One entry: the key, then the high-density and standard file names.
    folders.writeCatalogue({{"pic", "pic@hd.png", "pic.png"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.device)) + " memory " + std::to_string(c.memory) + " files " +
                     std::to_string(c.files));
        std::error_code ec;
        // Both files are removed before each case; the error code absorbs those already gone.
        fs::remove(folders.bundle / "pic.png", ec);
        fs::remove(folders.bundle / "pic@hd.png", ec);
        if (c.files != HighDensityOnly) folders.touchBundle("pic.png");
        if (c.files != StandardOnly) folders.touchBundle("pic@hd.png");

        ScopedDeviceProfile device(profileOf(c.device));
        // Each case loads the manager afresh under its own profile and memory figure.
        loadManager(c.memory);
        Asset* asset = AssetManager::getAssetWithKey("pic");
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->key(), "pic");
        EXPECT_EQ(asset->resolution(), c.files == StandardOnly ? 1 : c.files == HighDensityOnly ? 2 : 3);
        EXPECT_EQ(asset->fileName(), c.fileName);
        EXPECT_EQ(asset->filePath(), (folders.bundle / c.fileName).string());
        EXPECT_FLOAT_EQ(asset->scale(), c.scale);
    }
}

// The device class is fixed when the shared manager is built. A tablet at scale 2 is still a
// tablet, and the old system version makes a high-density phone count as standard.
TEST_F(AssetManagerTest, ClassifiesTheDeviceOnceAtInit) {
    DeviceProfile oldPhone = DeviceProfile::phoneHD();
    oldPhone.systemVersion = "3.1.3";  // before 4.0 the screen modes are not asked
    DeviceProfile ipadRetina = DeviceProfile::tablet();
    ipadRetina.scale = 2;
    struct Case {
        const char* name;
        DeviceProfile profile;
        int32_t expected;
    } cases[] = {
        {"phone", DeviceProfile::phone(), kAssetDeviceStandardPhone},
        {"phone-hd", DeviceProfile::phoneHD(), kAssetDeviceHighDensityPhone},
        {"tablet", DeviceProfile::tablet(), kAssetDeviceTablet},
        {"tablet at scale 2", ipadRetina, kAssetDeviceTablet},
        {"phone-hd on 3.1.3", oldPhone, kAssetDeviceStandardPhone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDeviceProfile device(c.profile);
        // Purging first makes sharedInstance classify again under this case's profile.
        AssetManager::purgeSharedInstance();
        EXPECT_EQ(AssetManager::sharedInstance()->deviceResolution(), c.expected);
    }
    // Later profile changes do not reclassify the shared manager.
    ScopedDeviceProfile device(DeviceProfile::tablet());
    // The manager kept from the last case, the phone-hd on 3.1.3, still reports a standard phone
    // under a tablet profile.
    EXPECT_EQ(AssetManager::sharedInstance()->deviceResolution(), kAssetDeviceStandardPhone);
}

// Just building the shared manager creates Library/Caches/Plist under home, where writePlist later
// stores files.
TEST_F(AssetManagerTest, InitMakesThePlistFolderInTheCaches) {
    AssetManager::sharedInstance();
    EXPECT_TRUE(fs::is_directory(folders.home / "Library" / "Caches" / "Plist"));
}

// The format's corners: extensions, missing files, bad entries, repeated keys.
TEST_F(AssetManagerTest, ReadsTheCatalogueFormat) {
    // Stored keys come from the file names, not the entry keys: a_sheet is found as sheet, and
    // j_hdOnlyName as cup. Four entries survive: sheet, photo, dup and cup.
    folders.writeCatalogue({
        {"a_sheet", "", "sheet.pvr.ccz"},           // two-part extension kept
        {"b_wrongExt", "tray@hd.png", "tray.png"},  // only .pvr.ccz files exist: counted, then dropped
        {"c_jpg", "", "photo.jpg"},                 // only another extension: bits 0, no scale, kept
        {"d_bothEmpty", "", ""},                    // malformed: skipped
        {"e_noHd", "button.png", ""},               // malformed: skipped
        {"f_noDot", "", "label"},                   // malformed: skipped
        {"g_notDict", "", ""},                      // replaced below by a string
        {"h_first", "", "dup.png"},                 // the later entry with the same key wins
        {"i_second", "", "dup.pvr.ccz"},
        {"j_hdOnlyName", "cup@hd.png", ""},
    });
    PlistValue catalogue = PlistValue::readFile((folders.bundle / "Sprites.plist").string());
    // Turns one entry into a plain string to exercise an entry that is not a dictionary.
    catalogue.set("g_notDict", "text");
    catalogue.writeFile((folders.bundle / "Sprites.plist").string());
    // tray exists only as .pvr.ccz, so its .png entry finds no file. button.png and label.png
    // exist, yet their entries are still skipped as malformed.
    for (const char* f : {"sheet.pvr.ccz", "tray@hd.pvr.ccz", "tray.pvr.ccz", "photo.jpg", "button.png", "label.png",
                          "dup.png", "dup.pvr.ccz", "cup@hd.png"})
        folders.touchBundle(f);

    LogCapture log;
    ScopedDeviceProfile device(DeviceProfile::phone());
    AssetManager* manager = loadManager(512);

    Asset* sheet = stored("sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->fileExtension(), "pvr.ccz");
    EXPECT_EQ(sheet->fileName(), "sheet.pvr.ccz");
    EXPECT_EQ(sheet->resolution(), 1);

    EXPECT_EQ(stored("tray"), nullptr);

    Asset* photo = stored("photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->resolution(), 0);
    // Neither bit is set, so there is no scale to pick; the path still points at the bundle file.
    EXPECT_EQ(photo->scale(), 0.0f);
    EXPECT_EQ(photo->filePath(), (folders.bundle / "photo.jpg").string());

    EXPECT_EQ(stored("button"), nullptr);
    EXPECT_EQ(stored("label"), nullptr);
    EXPECT_TRUE(log.contains("skipping catalogue entry d_bothEmpty"));
    EXPECT_TRUE(log.contains("skipping catalogue entry e_noHd"));
    EXPECT_TRUE(log.contains("skipping catalogue entry f_noDot"));
    EXPECT_TRUE(log.contains("skipping catalogue entry g_notDict"));

    Asset* dup = stored("dup");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->fileName(), "dup.pvr.ccz");

    Asset* cup = stored("cup");
    ASSERT_NE(cup, nullptr);
    // A lone name ending in @hd counts as the high-density file and is shown at half size on a
    // plain phone.
    EXPECT_EQ(cup->fileName(), "cup@hd.png");
    EXPECT_FLOAT_EQ(cup->scale(), 0.5f);

    EXPECT_EQ(manager->sprites().size(), 4u);
}

// Only getAssetWithKey falls back. Its answer is the menuScene asset itself, whatever key was
// asked, with or without a variant.
TEST_F(AssetManagerTest, UnknownKeysFallBackToMenuScene) {
    folders.writeCatalogue(
        {{"menuScene", "menuScene@hd.pvr.ccz", "menuScene.pvr.ccz"}, {"bricksBG", "", "bricksBG.png"}});
    folders.touchBundle("menuScene.pvr.ccz");
    folders.touchBundle("menuScene@hd.pvr.ccz");
    folders.touchBundle("bricksBG.png");
    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    loadManager(512);

    Asset* menu = AssetManager::getAssetWithKey("menuScene");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(AssetManager::getAssetWithKey("noSuchKey"), menu);
    EXPECT_EQ(AssetManager::getAssetWithKey("noSuchKey#variant"), menu);  // the base falls back too
    EXPECT_EQ(AssetManager::getAssetWithKey("bricksBG")->fileName(), "bricksBG.png");

    // Without "menuScene" an unknown key finds nothing.
    folders.writeCatalogue({{"bricksBG", "", "bricksBG.png"}});
    loadManager(512);
    EXPECT_EQ(AssetManager::getAssetWithKey("noSuchKey"), nullptr);
    EXPECT_EQ(AssetManager::getAssetWithKey("noSuchKey#v"), nullptr);
    EXPECT_NE(AssetManager::getAssetWithKey("bricksBG"), nullptr);
}

// With no catalogue in the bundle or downloads, the map is empty and even the fallback key finds
// nothing.
TEST_F(AssetManagerTest, NoCatalogueAnywhereGivesAnEmptyCatalogue) {
    AssetManager* manager = loadManager(512);
    EXPECT_TRUE(manager->sprites().empty());
    EXPECT_EQ(AssetManager::getAssetWithKey("menuScene"), nullptr);
}

TEST_F(AssetManagerTest, VariantKeysUseTheBaseFilesTagAndFolder) {
    folders.writeCatalogue({{"menuScene", "", "menuScene.png"},
                            {"frosting", "frosting@hd.png", "frosting.png"},
                            {"sheet", "sheet@hd.pvr.ccz", "sheet.pvr.ccz"}});
    for (const char* f : {"menuScene.png", "frosting.png", "frosting@hd.png", "sheet.pvr.ccz", "sheet@hd.pvr.ccz"})
        folders.touchBundle(f);
    folders.touchBundle("frosting#pink@hd.png");
    folders.touchBundle("frosting#blue.png");  // the standard file: not what this device takes
    folders.touchBundle("sheet#2@hd.pvr.ccz");

    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    loadManager(512);
    Asset* base = AssetManager::getAssetWithKey("frosting");
    ASSERT_EQ(base->fileName(), "frosting@hd.png");

    Asset* pink = AssetManager::getAssetWithKey("frosting#pink");
    ASSERT_NE(pink, nullptr);
    EXPECT_NE(pink, base);
    EXPECT_EQ(pink->key(), "frosting#pink");
    EXPECT_EQ(pink->fileName(), "frosting#pink@hd.png");
    EXPECT_EQ(pink->filePath(), (folders.bundle / "frosting#pink@hd.png").string());
    EXPECT_EQ(pink->fileExtension(), "png");
    EXPECT_EQ(pink->resolution(), base->resolution());
    EXPECT_FLOAT_EQ(pink->scale(), base->scale());
    EXPECT_EQ(AssetManager::sharedInstance()->sprites().count("frosting#pink"), 0u);  // not stored

    // Only frosting#blue.png exists, and this device takes the high-density name, so the variant
    // answers the base asset.
    EXPECT_EQ(AssetManager::getAssetWithKey("frosting#blue"), base);

    Asset* sheet2 = AssetManager::getAssetWithKey("sheet#2");
    ASSERT_NE(sheet2, nullptr);
    EXPECT_EQ(sheet2->fileName(), "sheet#2@hd.pvr.ccz");

    // A low-memory phone takes the standard files, so the untagged variant name.
    loadManager(256);
    Asset* blue = AssetManager::getAssetWithKey("frosting#blue");
    EXPECT_EQ(blue->fileName(), "frosting#blue.png");
    EXPECT_FLOAT_EQ(blue->scale(), 2.0f);
    EXPECT_EQ(AssetManager::getAssetWithKey("frosting#pink")->key(), "frosting");
}

// The variant is looked for in the downloads folder, because that is where the base was found.
TEST_F(AssetManagerTest, VariantFilesAreLookedForBesideADownloadedBase) {
    folders.writeCatalogue({{"topping", "", "topping.png"}});
    folders.touchDownload("topping.png");
    folders.touchDownload("topping#big.png");
    loadManager(512);
    Asset* big = AssetManager::getAssetWithKey("topping#big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->filePath(), (folders.downloads() / "topping#big.png").string());
}

// When a picture is in both folders, the bundle copy is used. A key whose files are nowhere is not
// stored at all.
TEST_F(AssetManagerTest, FindsDownloadedPicturesAndPrefersTheBundle) {
    folders.writeCatalogue({{"pkgTopping", "pkgTopping@hd.png", "pkgTopping.png"},
                            {"shared", "", "shared.png"},
                            {"later", "later@hd.png", "later.png"}});
    folders.touchDownload("pkgTopping.png");
    folders.touchDownload("pkgTopping@hd.png");
    folders.touchBundle("shared.png");
    folders.touchDownload("shared.png");

    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    AssetManager* manager = loadManager(512);
    EXPECT_EQ(stored("pkgTopping")->filePath(), (folders.downloads() / "pkgTopping@hd.png").string());
    // Both downloaded files count, giving resolution 3 just as bundle files would.
    EXPECT_EQ(stored("pkgTopping")->resolution(), 3);
    EXPECT_EQ(stored("shared")->filePath(), (folders.bundle / "shared.png").string());
    EXPECT_EQ(stored("later"), nullptr);

    // Pictures downloaded later count after reload.
    folders.touchDownload("later@hd.png");
    // reload scans the folders again, so the new download now resolves at scale 1 on this phone,
    // and existing keys stay.
    manager->reload();
    ASSERT_NE(stored("later"), nullptr);
    EXPECT_EQ(stored("later")->filePath(), (folders.downloads() / "later@hd.png").string());
    EXPECT_FLOAT_EQ(stored("later")->scale(), 1.0f);
    EXPECT_NE(stored("pkgTopping"), nullptr);
}

// A downloaded Sprites.plist is read alongside the bundle's. Keys it names override the bundle's,
// and keys it lacks keep the bundle's entries.
TEST_F(AssetManagerTest, ADownloadedCatalogueJoinsTheBundlesAtReloadAndAtLoad) {
    folders.writeCatalogue({{"fromBundle", "", "fromBundle.png"}, {"both", "", "both.png"}});
    folders.touchBundle("fromBundle.png");
    folders.touchBundle("both.png");
    folders.touchBundle("both.pvr.ccz");
    folders.touchBundle("fromDownload.png");
    AssetManager* manager = loadManager(512);
    ASSERT_NE(stored("fromBundle"), nullptr);

    // A content package lands with its own catalogue: it counts at once, over the bundle's.
    fs::create_directories(folders.downloads());
    // Entry y names both.pvr.ccz, so it lands on stored key both and replaces the bundle's
    // both.png, because stored keys follow file names.
    AssetFolders::catalogueOf({{"x", "", "fromDownload.png"}, {"y", "", "both.pvr.ccz"}})
        .writeFile((folders.downloads() / "Sprites.plist").string(), PlistValue::Format::Binary);
    manager->reload();
    EXPECT_NE(stored("fromBundle"), nullptr) << "what the download lacks comes from the bundle";
    EXPECT_NE(stored("fromDownload"), nullptr);
    ASSERT_NE(stored("both"), nullptr);
    EXPECT_EQ(stored("both")->fileName(), "both.pvr.ccz") << "the download's entry wins";

    // And at the next start.
    manager = loadManager(512);
    EXPECT_NE(stored("fromBundle"), nullptr);
    EXPECT_NE(stored("fromDownload"), nullptr);
    EXPECT_EQ(stored("both")->fileName(), "both.pvr.ccz");

    // A broken one arriving later leaves the bundle's, as at start.
    writeBytes(folders.downloads() / "Sprites.plist", "\x01 not a plist");
    LogCapture log;
    manager->reload();
    EXPECT_NE(stored("fromBundle"), nullptr);
    EXPECT_EQ(stored("fromDownload"), nullptr);
    // The reload drops every downloaded entry, so both goes back to the bundle's png.
    EXPECT_EQ(stored("both")->fileName(), "both.png");
    EXPECT_TRUE(log.contains("Sprites.plist is unusable"));
}

// A broken download must not take every picture with it; it is kept aside,
// as a save file is, so it is not read again at every start.
TEST_F(AssetManagerTest, AnUnreadableDownloadedCatalogueFallsBackToTheBundles) {
    // Downloads are not cleared between cases, so each earlier kept file stays and the next one
    // takes the next free suffix: .unreadable, then -2, -3 and -4.
    folders.writeCatalogue({{"fromBundle", "", "fromBundle.png"}});
    folders.touchBundle("fromBundle.png");
    struct Case {
        const char* name;
        std::string bytes;
        const char* keptAs;
    } cases[] = {
        {"truncated", AssetFolders::catalogueOf({{"x", "", "y.png"}}).toXML().substr(0, 60), "Sprites.plist.unreadable"},
        {"garbage", "\x01\x02 not a plist", "Sprites.plist.unreadable-2"},
        {"empty", "", "Sprites.plist.unreadable-3"},
        {"an array", PlistValue(PlistValue::Array{"a"}).toXML(), "Sprites.plist.unreadable-4"},
    };
    // An array parses as a plist but is no dictionary, so it counts as unusable like the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folders.downloads() / "Sprites.plist", c.bytes);
        LogCapture log;
        loadManager(512);
        EXPECT_NE(stored("fromBundle"), nullptr);
        EXPECT_TRUE(log.contains("Sprites.plist is unusable"));
        // The broken file is moved out of the way, so the next start reads only the bundle's
        // catalogue.
        EXPECT_FALSE(fs::exists(folders.downloads() / "Sprites.plist"));
        EXPECT_TRUE(fs::exists(folders.downloads() / c.keptAs));
    }
}

// A downloaded catalogue that parses is still checked entry by entry: what it
// lacks or spoils comes from the bundle's, and one with no usable entry at all
// is kept aside.
TEST_F(AssetManagerTest, ADownloadedCatalogueIsCheckedEntryByEntry) {
    using Dict = PlistValue::Dict;
    // A downloaded catalogue is kept aside only when none of its entries can be used. One usable
    // entry is enough to keep it, and spoiled neighbours are skipped. An entry whose picture
    // cannot be found is dropped without the file being kept aside.
    folders.writeCatalogue({{"pic", "pic@hd.png", "pic.png"}, {"other", "", "other.png"}});
    for (const char* f : {"pic.png", "pic@hd.png", "other.png"}) folders.touchBundle(f);
    folders.touchDownload("new.png");
    // One good entry among 5000 integers that are not entries at all, so a large file is loaded
    // and the size of what gets logged is checked.
    PlistValue manySpoiled(Dict{{"new", Dict{{"lowres", "new.png"}}}});
    for (int i = 0; i < 5000; ++i) manySpoiled.set("bad" + std::to_string(i), i);

    struct Case {
        const char* what;
        PlistValue catalogue;
        bool keptAside;
        const char* picFile;  // "" when the key must be missing
        bool hasNew;
    } cases[] = {
        {"an empty dictionary", Dict{}, true, "pic@hd.png", false},
        {"entries that are no dictionaries", Dict{{"pic", 3}, {"other", "other.png"}}, true, "pic@hd.png", false},
        {"fields that are no strings", Dict{{"pic", Dict{{"hires", 3}, {"lowres", "pic.png"}}}}, true, "pic@hd.png", false},
        {"entries outside the format", Dict{{"pic", Dict{{"hires", "pic.png"}}}, {"x", Dict{}}}, true, "pic@hd.png", false},
        {"a spoiled entry beside a good one", Dict{{"pic", Dict{{"lowres", PlistValue::Array{}}}}, {"new", Dict{{"lowres", "new.png"}}}},
         false, "pic@hd.png", true},
        {"an entry whose picture is nowhere", Dict{{"pic", Dict{{"hires", ""}, {"lowres", "pic.jpg"}}}}, false, "pic@hd.png",
         false},
        {"a good entry over the bundle's", Dict{{"pic", Dict{{"hires", ""}, {"lowres", "pic.png"}}}}, false, "pic.png", false},
        {"thousands of spoiled entries", manySpoiled, false, "pic@hd.png", true},
    };
    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with only new.png in the downloads, so earlier catalogues and
        // kept-aside copies do not carry over.
        for (const auto& e : fs::directory_iterator(folders.downloads()))
            if (e.path().filename() != "new.png") fs::remove(e.path());
        c.catalogue.writeFile((folders.downloads() / "Sprites.plist").string());
        LogCapture log;
        loadManager(512);

        ASSERT_NE(stored("pic"), nullptr);
        EXPECT_EQ(stored("pic")->fileName(), c.picFile);
        EXPECT_NE(stored("other"), nullptr) << "an entry the download lacks comes from the bundle";
        EXPECT_EQ(stored("new") != nullptr, c.hasNew);
        // Kept-aside copies always take the plain .unreadable name here, because the folder was
        // emptied first.
        EXPECT_EQ(fs::exists(folders.downloads() / "Sprites.plist.unreadable"), c.keptAside);
        EXPECT_EQ(fs::exists(folders.downloads() / "Sprites.plist"), !c.keptAside);
        EXPECT_EQ(log.contains("Sprites.plist is unusable"), c.keptAside);
        // The capture's mutex is held while its lines are read.
        std::lock_guard lock(log.m);
        // Every log line stays under 400 characters, even with 5000 spoiled entries.
        for (const std::string& line : log.lines) EXPECT_LT(line.size(), 400u) << "a hostile file is not logged in bulk";
    }
}

// The memory figure is read again at reload. At 128, a tablet takes the standard file; after the
// figure is raised to 1024, it takes the high-density file at 1.2.
TEST_F(AssetManagerTest, TheMemoryFigureIsReadAtEveryDecision) {
    folders.writeCatalogue({{"pic", "pic@hd.png", "pic.png"}});
    folders.touchBundle("pic.png");
    folders.touchBundle("pic@hd.png");
    ScopedDeviceProfile device(DeviceProfile::tablet());
    AssetManager* manager = loadManager(128);
    EXPECT_EQ(stored("pic")->fileName(), "pic.png");
    setMemoryFigure(1024);
    manager->reload();
    EXPECT_EQ(stored("pic")->fileName(), "pic@hd.png");
    EXPECT_FLOAT_EQ(stored("pic")->scale(), 1.2f);
}

// Without an override the figure comes from the shipped device table for the model.
TEST_F(AssetManagerTest, TakesTheMemoryFigureOfTheDeviceTable) {
    // Uses the generated bundle, whose device table supplies the memory figure by machine name.
    ns::setBundlePath(generatedBundle());
    struct Case {
        const char* machine;
        const char* fileName;
        float scale;
    } cases[] = {
        {"iPhone3,1", "menuScene@hd.pvr.ccz", 1.0f},  // 512
        {"iPhone2,1", "menuScene.pvr.ccz", 2.0f},     // 256
        {"Unlisted9,9", "menuScene.pvr.ccz", 2.0f},   // not in the table: 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        DeviceProfile profile = DeviceProfile::phoneHD();
        profile.machine = c.machine;
        ScopedDeviceProfile device(profile);
        // Both singletons are purged so that the machine name is read again and the manager
        // chooses under it.
        DeviceRecognizer::purgeSharedInstance();
        AssetManager::purgeSharedInstance();
        // load() is called directly, with no memory override, so the figure comes from the table.
        AssetManager::sharedInstance()->load();
        Asset* menu = AssetManager::getAssetWithKey("menuScene");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->fileName(), c.fileName);
        EXPECT_FLOAT_EQ(menu->scale(), c.scale);
    }
}

// fileExists takes a base name and looks for base.png and base.pvr.ccz in the bundle and the
// downloads. Other extensions, and a directory with a matching name, do not count.
TEST_F(AssetManagerTest, FileExistsLooksForPngAndPvrCczInBothFolders) {
    folders.touchBundle("a.png");
    folders.touchBundle("b.pvr.ccz");
    folders.touchDownload("c.png");
    folders.touchDownload("d.pvr.ccz");
    folders.touchBundle("e.jpg");
    fs::create_directories(folders.bundle / "f.png");  // a folder is no file
    AssetManager* manager = loadManager(512);
    for (const char* yes : {"a", "b", "c", "d"}) EXPECT_TRUE(manager->fileExists(yes)) << yes;
    for (const char* no : {"e", "f", "g"}) EXPECT_FALSE(manager->fileExists(no)) << no;
}

// plistRead and the typed getters read <name>.plist from the bundle and answer a null value for a
// missing or broken file, without logging. writePlist writes into Library/Caches/Plist under home.
TEST_F(AssetManagerTest, ReadsAndWritesPlistsByName) {
    PlistValue table(PlistValue::Dict{{"1", "one"}});
    table.writeFile((folders.bundle / "Table.plist").string());
    writeBytes(folders.bundle / "Broken.plist", "<plist><dict><key>");

    LogCapture log;
    EXPECT_EQ(AssetManager::plistRead("Table"), table);
    EXPECT_EQ(AssetManager::plistGetDictionary("Table"), table);
    EXPECT_TRUE(AssetManager::plistRead("Missing").isNull());
    EXPECT_TRUE(AssetManager::plistGetArray("Broken").isNull());
    EXPECT_TRUE(log.lines.empty());

    PlistValue list(PlistValue::Array{1, 2, 3});
    EXPECT_TRUE(AssetManager::writePlist(list, "Numbers"));
    EXPECT_EQ(PlistValue::readFile((folders.home / "Library/Caches/Plist/Numbers.plist").string()), list);
}

// The factories skip the menuScene fallback. Even with menuScene in the catalogue, an unknown key
// gives nil and a log line naming the factory. Passing a null sprite to changeSpriteTexture also
// gives nil.
TEST_F(AssetManagerTest, DirectFactoriesLogAndAnswerNilForUnknownKeys) {
    folders.writeCatalogue({{"menuScene", "", "menuScene.png"}});
    folders.touchBundle("menuScene.png");
    loadManager(512);
    LogCapture log;
    EXPECT_EQ(AssetManager::getSpriteWithKey("nope"), nullptr);
    EXPECT_EQ(AssetManager::getSpriteWithKey("nope", CGRectMake(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(AssetManager::getSpriteFromFrameCache("nope", "frame"), nullptr);
    EXPECT_EQ(AssetManager::getProgressTimerWithKey("nope"), nullptr);
    EXPECT_EQ(AssetManager::changeSpriteTexture(nullptr, "menuScene"), nullptr);
    AssetManager::addSpriteSheetWithKey("nope");
    // The base nope is unknown, so the variant key fails and logs as well.
    AssetManager::addSpriteFramesFromPlistWithKey("nope#variant");  // no variants here
    for (const char* factory : {"getSpriteWithKey", "getSpriteWithKey:rect:", "getSpriteFromFrameCache",
                                "getProgressTimerWithKey", "addSpriteSheetWithKey", "addSpriteFramesFromPlistWithKey"})
        EXPECT_TRUE(log.contains(std::string(factory) + ": no asset for key")) << factory;
}

TEST_F(AssetManagerTest, DescribesAnAsset) {
    // An asset made directly from a key and a resolution, then given its scale and path by hand.
    Asset* asset = Asset::assetWithAssetKey("bricksBG", 3);
    asset->setScale(1.5f);
    asset->setFilePath("/b/bricksBG@hd.png");
    std::string text = asset->description();
    EXPECT_EQ(text.find("<Asset = "), 0u) << text;
    // The scale is printed with six decimals, and the text after the opening part is checked as
    // one piece.
    EXPECT_NE(text.find("> | Key: bricksBG | Scale: 1.500000 | Resolution : 3 | Full Path: /b/bricksBG@hd.png "),
              std::string::npos)
        << text;
}

// The generated bundle: every catalogue entry resolves on every device class.
TEST_F(AssetManagerTest, EveryEntryOfTheShippedCatalogueResolvesOnceThePackagesHaveLanded) {
    // With the four download lists installed, every catalogue entry must be stored on all three
    // device classes at 256 and 512, each with a resolution bit set and a positive scale.
    ns::setBundlePath(generatedBundle());
    for (const char* list : {"DownloadPackage1HiRes", "DownloadPackage1LowRes", "DownloadPackage2HiRes", "DownloadPackage2LowRes"})
        installPackage(list, folders.downloads().string());
    PlistValue catalogue = AssetManager::plistGetDictionary("Sprites");
    ASSERT_GT(catalogue.count(), 0u) << "no Sprites catalogue in " << generatedBundle();
    for (Device d : {Device::Phone, Device::PhoneHD, Device::Tablet}) {
        for (int32_t memory : {256, 512}) {
            SCOPED_TRACE(std::string(nameOf(d)) + " memory " + std::to_string(memory));
            ScopedDeviceProfile device(profileOf(d));
            AssetManager* manager = loadManager(memory);
            // A count equal to the catalogue's means no entry was dropped.
            EXPECT_EQ(manager->sprites().size(), catalogue.count());
            for (const auto& [key, asset] : manager->sprites()) {
                EXPECT_NE(asset->resolution(), 0) << key;
                EXPECT_GT(asset->scale(), 0.0f) << key;
            }
            EXPECT_NE(AssetManager::getAssetWithKey(kAssetFallbackKey), nullptr);
        }
    }
}

// --- factories, drawn from real pictures

namespace {

// Factory tests run with GL, so sprites and textures are really created. folders is a pointer in
// this fixture.
class AssetManagerFactoryTest : public AssetGLTest {
protected:
    // A picture of w x h pixels in the bundle.
    void writePicture(const std::string& name, int w, int h) {
        // Every byte is 255, giving opaque white, since only the sizes matter here.
        std::vector<uint8_t> rgba(size_t(w) * h * 4, 255);
        ASSERT_TRUE(ns::writePNG((folders->bundle / name).string(), w, h, rgba.data()));
    }
};

}  // namespace

// On a tablet, 512 takes the 16-pixel high-density file at 1.2, and 256 takes the 8-pixel standard
// file at 2.4. Every factory applies the asset scale, so content size is the texture rect times
// that scale.
TEST_F(AssetManagerFactoryTest, SpritesTakeTheChosenFileAndTheAssetScale) {
    folders->writeCatalogue({{"tray", "tray@hd.png", "tray.png"}, {"menuScene", "", "menuScene.png"}});
    writePicture("tray.png", 8, 4);
    writePicture("tray@hd.png", 16, 8);
    writePicture("menuScene.png", 2, 2);
    ScopedDeviceProfile device(DeviceProfile::tablet());

    struct Case {
        int32_t memory;
        float scale;
        float texturePixelsWide;
    } cases[] = {{512, 1.2f, 16}, {256, 2.4f, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        loadManager(c.memory);
        // Cached textures are cleared so that each case loads its own file.
        CCTextureCache::sharedTextureCache()->removeAllTextures();

        CCSprite* sprite = AssetManager::getSpriteWithKey("tray");
        ASSERT_NE(sprite, nullptr);
        EXPECT_FLOAT_EQ(sprite->scale(), c.scale);
        EXPECT_FLOAT_EQ(sprite->texture()->pixelsWide(), c.texturePixelsWide);
        CGSize rect = sprite->textureRect().size;
        EXPECT_FLOAT_EQ(sprite->contentSize().width, rect.width * c.scale);
        EXPECT_FLOAT_EQ(sprite->contentSize().height, rect.height * c.scale);

        CCSprite* part = AssetManager::getSpriteWithKey("tray", CGRectMake(0, 0, 2, 1));
        ASSERT_NE(part, nullptr);
        EXPECT_FLOAT_EQ(part->contentSize().width, 2 * c.scale);
        EXPECT_FLOAT_EQ(part->contentSize().height, 1 * c.scale);

        CCProgressTimer* timer = AssetManager::getProgressTimerWithKey("tray");
        ASSERT_NE(timer, nullptr);
        EXPECT_FLOAT_EQ(timer->scale(), c.scale);
        // The timer wraps a sprite that uses the same texture.
        EXPECT_EQ(timer->sprite()->texture(), sprite->texture());
        EXPECT_FLOAT_EQ(timer->contentSize().width, timer->sprite()->contentSize().width * c.scale);

        CCSprite* other = AssetManager::getSpriteWithKey("menuScene");
        // changeSpriteTexture answers the same sprite, now with tray's texture and scale.
        ASSERT_EQ(AssetManager::changeSpriteTexture(other, "tray"), other);
        EXPECT_EQ(other->texture(), sprite->texture());
        EXPECT_FLOAT_EQ(other->scale(), c.scale);
        EXPECT_FLOAT_EQ(other->contentSize().width, other->textureRect().size.width * c.scale);
    }
}

// The file is chosen at load but read only when a sprite is made, so a file removed in between
// gives nil and a log line.
TEST_F(AssetManagerFactoryTest, AFileGoneSinceTheLoadGivesNil) {
    folders->writeCatalogue({{"tray", "", "tray.png"}});
    writePicture("tray.png", 4, 4);
    loadManager(512);
    fs::remove(folders->bundle / "tray.png");
    LogCapture log;
    EXPECT_EQ(AssetManager::getSpriteWithKey("tray"), nullptr);
    EXPECT_TRUE(log.contains("cannot load"));
}

TEST_F(AssetManagerFactoryTest, SheetsLoadTheirFramesAndFrameSpritesTakeTheSheetScale) {
    ns::setBundlePath(generatedBundle());
    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    loadManager(256);  // the standard sheet at scale 2
    Asset* zuli = AssetManager::getAssetWithKey("zuli");
    ASSERT_NE(zuli, nullptr);
    ASSERT_EQ(zuli->fileName(), "zuli.pvr.ccz");

    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Frames exist only after the sheet is added.
    ASSERT_EQ(frames->spriteFrameByName("dance_1.png"), nullptr);
    AssetManager::addSpriteSheetWithKey("zuli");
    ASSERT_NE(frames->spriteFrameByName("dance_1.png"), nullptr);

    // Frame names are given without an extension; .png is added, as the log line for the miss
    // shows.
    CCSprite* dancer = AssetManager::getSpriteFromFrameCache("zuli", "dance_1");
    ASSERT_NE(dancer, nullptr);
    EXPECT_FLOAT_EQ(dancer->scale(), 2.0f);
    EXPECT_FLOAT_EQ(dancer->contentSize().width, dancer->textureRect().size.width * 2.0f);

    LogCapture log;
    EXPECT_EQ(AssetManager::getSpriteFromFrameCache("zuli", "noSuchFrame"), nullptr);
    EXPECT_TRUE(log.contains("no sprite frame noSuchFrame.png"));

    // After the frames are dropped, adding them from the sheet's plist brings them back.
    frames->removeSpriteFrames();
    AssetManager::addSpriteFramesFromPlistWithKey("zuli");
    EXPECT_NE(frames->spriteFrameByName("dance_4.png"), nullptr);
}

// removedAllUnused keeps a texture that a retained sprite still uses, while purgeAll drops
// textures even when they are in use.
TEST_F(AssetManagerFactoryTest, RemovedAllUnusedKeepsWhatIsInUse) {
    folders->writeCatalogue({{"a", "", "a.png"}, {"b", "", "b.png"}});
    writePicture("a.png", 4, 4);
    writePicture("b.png", 4, 4);
    loadManager(512);
    CCSprite* kept = AssetManager::getSpriteWithKey("a");
    kept->retain();
    AssetManager::getSpriteWithKey("b");
    // Draining the pool lets go of the b sprite, which nothing retained, so its texture is left
    // unused.
    pool.drain();
    AssetManager::removedAllUnused();
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    EXPECT_NE(cache->textureForKey((folders->bundle / "a.png").string()), nullptr);
    EXPECT_EQ(cache->textureForKey((folders->bundle / "b.png").string()), nullptr);
    AssetManager::purgeAll();
    EXPECT_EQ(cache->textureForKey((folders->bundle / "a.png").string()), nullptr);
    // Balances the earlier retain.
    kept->release();
}

// A package that lands may rewrite files the engine has already loaded, or
// give a key another file: reload makes the caches let go of those, and only those.
TEST_F(AssetManagerFactoryTest, ReloadDropsCachedTexturesOfReplacedOrMovedFiles) {
    ScopedDeviceProfile device(DeviceProfile::phoneHD());
    folders->writeCatalogue({{"pic", "pic@hd.png", "pic.png"}, {"kept", "", "kept.png"}});
    writePicture("kept.png", 2, 2);
    // Writes a square white PNG into the downloads folder, creating the folder when needed.
    auto download = [&](const std::string& name, int side) {
        fs::create_directories(folders->downloads());
        std::vector<uint8_t> rgba(size_t(side) * side * 4, 255);
        ASSERT_TRUE(ns::writePNG((folders->downloads() / name).string(), side, side, rgba.data()));
    };
    struct Case {
        const char* name;
        std::function<void()> landing;
        const char* fileAfter;
        float widthAfter;
    } cases[] = {
        {"rewritten in place", [&] { download("pic.png", 8); }, "pic.png", 8},
        {"a high-density file arrives", [&] { download("pic@hd.png", 16); }, "pic@hd.png", 16},
    };
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty downloads and an empty texture cache.
        fs::remove_all(folders->downloads());
        cache->removeAllTextures();
        download("pic.png", 4);
        AssetManager* manager = loadManager(512);
        CCSprite* shown = AssetManager::getSpriteWithKey("pic");
        ASSERT_NE(shown, nullptr);
        shown->retain();  // on screen while the package lands
        CCTexture2D* keptTexture = AssetManager::getSpriteWithKey("kept")->texture();
        std::string before = (folders->downloads() / "pic.png").string();
        ASSERT_EQ(cache->textureForKey(before), shown->texture());

        c.landing();
        manager->reload();
        // The old path's cached texture is gone, so the next sprite reads the file again.
        EXPECT_EQ(cache->textureForKey(before), nullptr);
        EXPECT_EQ(cache->textureForKey((folders->bundle / "kept.png").string()), keptTexture) << "unchanged files stay";
        CCSprite* fresh = AssetManager::getSpriteWithKey("pic");
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(AssetManager::getAssetWithKey("pic")->fileName(), c.fileAfter);
        EXPECT_FLOAT_EQ(fresh->texture()->pixelsWide(), c.widthAfter);
        // The retained sprite keeps the texture it already had.
        EXPECT_FLOAT_EQ(shown->texture()->pixelsWide(), 4) << "what is on screen keeps its picture";
        shown->release();
    }
}

// A sheet that lands over an already loaded one must be read again after reload, with its own
// frames and texture instead of the cached ones.
TEST_F(AssetManagerFactoryTest, ASheetReplacedByAPackageIsReadAgainAfterReload) {
    const fs::path generated = generatedBundle();
    folders->writeCatalogue({{"pkgSheet", "", "pkgSheet.pvr.ccz"}});
    // Copies a sheet's texture and frame plist from the generated bundle into the downloads under
    // the name pkgSheet, overwriting any earlier copy.
    auto landSheet = [&](const std::string& from) {
        fs::create_directories(folders->downloads());
        fs::copy_file(generated / (from + ".pvr.ccz"), folders->downloads() / "pkgSheet.pvr.ccz",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(generated / (from + ".plist"), folders->downloads() / "pkgSheet.plist",
                      fs::copy_options::overwrite_existing);
    };
    landSheet("zuli");
    AssetManager* manager = loadManager(512);
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    AssetManager::addSpriteSheetWithKey("pkgSheet");
    ASSERT_NE(frames->spriteFrameByName("dance_1.png"), nullptr);
    // The zuli sheet's texture is 512 pixels wide.
    ASSERT_FLOAT_EQ(frames->spriteFrameByName("dance_1.png")->texture()->pixelsWide(), 512);
    ASSERT_EQ(frames->spriteFrameByName("tray.png"), nullptr);

    // The new sheet has other frames on a texture of another size.
    landSheet("chooseDoughScene");
    manager->reload();
    // The sheet is added again after reload, and this call reads the new files.
    AssetManager::addSpriteSheetWithKey("pkgSheet");
    CCSpriteFrame* tray = frames->spriteFrameByName("tray.png");
    ASSERT_NE(tray, nullptr) << "the new frame is found";
    // The zuli sheet is 512 square; this one is not.
    EXPECT_FALSE(tray->texture()->pixelsWide() == 512 && tray->texture()->pixelsHigh() == 512)
        << "on the new texture, not the cached old one";
    // The frame sprite must use the same texture as the newly cached frame.
    CCSprite* sprite = AssetManager::getSpriteFromFrameCache("pkgSheet", "tray");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture(), tray->texture());
}
