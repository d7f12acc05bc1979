// Content packages: the list chosen by device, a package that lands is seen by
// the asset catalogue and recorded as installed, and a missing list or a
// failed download installs nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DownloadTestSupport.h"
#include "GeneratedBundle.h"
#include "ZipBuilder.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "foundation/NSUserDefaults.h"
#include "services/InAppManager.h"

using namespace downloadfx;

namespace {

class FinishRecorder : public InAppManagerDelegate {
public:
    void _didFinishDownloading() override { ++finished; }
    int finished = 0;
};

class InAppManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        NSUserDefaults::resetStandardUserDefaults();
        // The catalogue and the package lists of the game, without the package pictures.
        for (const char* name : {"Sprites.plist", "Devices.plist", "DownloadPackage2HiRes.plist", "DownloadPackage2LowRes.plist"})
            fs::copy_file(fs::path(generatedBundle()) / name, env.bundle.path() / name);
        AssetManager::purgeSharedInstance();
        AssetManager::sharedInstance()->load();
        AssetManager::sharedInstance()->setDeviceResolution(2);
    }
    void TearDown() override {
        InAppManager::purgeSharedInstance();
        AssetManager::purgeSharedInstance();
        NSUserDefaults::resetStandardUserDefaults();
    }

    // Serves every file of a bundle list as a zip holding that file.
    int serveList(const std::string& listName) {
        PlistValue list = PlistValue::readFile((env.bundle.path() / (listName + ".plist")).string());
        for (const auto& [key, e] : list.asDict())
            env.server.setRoute(e["link"].asString(),
                                FakeReply::file(ZipBuilder().add(e["fileToCheck"].asString(), "png:" + key).bytes()));
        return int(list.count());
    }
    bool flag(const char* key) { return NSUserDefaults::standardUserDefaults().boolForKey(key); }

    DownloadEnvironment env;
    FinishRecorder recorder;
};

TEST(InAppManagerListTest, TheHiResListServesHighDensityPhonesAndTablets) {
    struct Case {
        int package, resolution;
        const char* list;
    } cases[] = {
        {1, 1, "DownloadPackage1LowRes"}, {1, 2, "DownloadPackage1HiRes"}, {1, 3, "DownloadPackage1HiRes"},
        {2, 1, "DownloadPackage2LowRes"}, {2, 2, "DownloadPackage2HiRes"}, {2, 3, "DownloadPackage2HiRes"},
        {1, 0, ""},                       {2, 4, ""},                      {3, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InAppManager::packageListName(c.package, c.resolution), c.list) << c.package << "/" << c.resolution;
}

TEST_F(InAppManagerTest, APackageThatLandsIsSeenByTheCatalogueAndRecordedAsInstalled) {
    ASSERT_GT(serveList("DownloadPackage2HiRes"), 0);
    NSUserDefaults::standardUserDefaults().setBool(false, InAppManager::kPackage1Key);
    EXPECT_EQ(AssetManager::sharedInstance()->sprites().count("ingredient_Oats"), 0u) << "no picture of it yet";

    InAppManager* inApp = InAppManager::sharedInstance();
    inApp->setDelegate(&recorder);
    inApp->directDownloadPkg2();
    EXPECT_EQ(alertsTitled("Downloading").size(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return recorder.finished == 1; }));

    EXPECT_EQ(alertsTitled("Congratulations!").size(), 1u);
    EXPECT_TRUE(alertsTitled("Downloading").empty());
    EXPECT_TRUE(flag(InAppManager::kPackage2Key));
    EXPECT_FALSE(flag(InAppManager::kPackage1Key)) << "only the package downloaded is marked";
    const auto& sprites = AssetManager::sharedInstance()->sprites();
    ASSERT_EQ(sprites.count("ingredient_Oats"), 1u) << "the catalogue sees the new picture";
    EXPECT_EQ(sprites.at("ingredient_Oats")->filePath(), env.asset("ingredient_Oats@hd.png"));

    // A second offer finds every file in place and ends at once.
    size_t requests = env.server.requestCount();
    inApp->directDownloadPkg2();
    EXPECT_EQ(recorder.finished, 2);
    EXPECT_EQ(env.server.requestCount(), requests);
    EXPECT_EQ(alertsTitled("Congratulations!").size(), 2u);
}

// A package whose catalogue names nothing usable: the pictures still come from
// the bundle's catalogue, and the catalogue is set aside.
TEST_F(InAppManagerTest, APackageWithAnEmptyCatalogueBlacksOutNothing) {
    ASSERT_GT(serveList("DownloadPackage2HiRes"), 0);
    PlistValue list = PlistValue::readFile((env.bundle.path() / "DownloadPackage2HiRes.plist").string());
    const auto& [key, first] = *list.asDict().begin();
    env.server.setRoute(first["link"].asString(), FakeReply::file(ZipBuilder()
                                                                      .add(first["fileToCheck"].asString(), "png:" + key)
                                                                      .add("Sprites.plist", PlistValue(PlistValue::Dict{}).toXML())
                                                                      .bytes()));
    InAppManager* inApp = InAppManager::sharedInstance();
    inApp->setDelegate(&recorder);
    inApp->directDownloadPkg2();
    ASSERT_TRUE(pumpUntil([&] { return recorder.finished == 1; }));

    const auto& sprites = AssetManager::sharedInstance()->sprites();
    EXPECT_EQ(sprites.count("ingredient_Oats"), 1u) << "the bundle's catalogue finds the new picture";
    EXPECT_GT(sprites.size(), 10u);
    EXPECT_FALSE(fs::exists(env.asset("Sprites.plist")));
    EXPECT_TRUE(fs::exists(env.asset("Sprites.plist.unreadable")));
}

TEST_F(InAppManagerTest, AFailedOrListlessDownloadLeavesThePackageUninstalled) {
    InAppManager* inApp = InAppManager::sharedInstance();
    inApp->setDelegate(&recorder);

    // Package 1's lists are not in this bundle: marked installed, its items
    // would unlock without pictures and never be offered again.
    inApp->directDownloadPkg1();
    pumpUntilIdle();
    EXPECT_FALSE(flag(InAppManager::kPackage1Key));
    EXPECT_EQ(recorder.finished, 0);
    EXPECT_TRUE(alertsTitled("Congratulations!").empty());
    ASSERT_EQ(alertsTitled(vnDownloadManager::kFailureTitle).size(), 1u) << "the player is told";
    alertsTitled(vnDownloadManager::kFailureTitle)[0]->clickButtonAtIndex(0);

    // Package 2 with nothing served: the first 404 ends the download.
    inApp->directDownloadPkg2();
    ASSERT_TRUE(pumpUntil([&] { return !inApp->downloadManager()->isRunning(); }));
    pumpUntilIdle();
    EXPECT_FALSE(flag(InAppManager::kPackage2Key));
    EXPECT_EQ(recorder.finished, 0);
    EXPECT_TRUE(alertsTitled("Downloading").empty());
    EXPECT_EQ(alertsTitled(vnDownloadManager::kFailureTitle).size(), 1u) << "the player is told";
    EXPECT_TRUE(tree(env.asset()).empty()) << "nothing of the package is installed";
}

}  // namespace
