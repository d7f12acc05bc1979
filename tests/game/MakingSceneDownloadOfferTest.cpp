// The choosers' download offers: "yes" starts the package's download with the
// scene as the one told of its arrival, the scene reloads its chooser from the
// catalogue that now includes the package, and other answers start nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "ContentPackages.h"
#include "FakePlatformServer.h"
#include "MakingSceneTestSupport.h"
#include "RunLoopPump.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "ZipBuilder.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "data/PlistHelper.h"
#include "net/AssetStorageSettings.h"
#include "scenes/ChooseDoughScene.h"
#include "scenes/ChooseFrostingScene.h"
#include "scenes/ChooseIngredientsScene.h"
#include "services/InAppManager.h"
#include "ui/FoodTable.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UIScrollView.h"

namespace {

// Serves asset storage from a fake loopback server and points the storage URL variable at it, so
// package downloads never leave the machine.
class DownloadOfferTest : public MakingSceneHarness {
protected:
    void SetUp() override {
        // The harness sets the bundle path first, and the storage routes are installed after it.
        MakingSceneHarness::SetUp();
        serveAssetStorage(server);
    }
    void TearDown() override {
        // Dismisses leftover alerts and drops the in-app singleton, so no package under download
        // and no delegate carry over to the next test. The server stops last, after the harness
        // has stopped the game.
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        InAppManager::purgeSharedInstance();
        MakingSceneHarness::TearDown();
        server.stop();
    }
    // Builds an offer with the scene as its delegate, "No" at index 0 and "Yes" at index 1. The
    // tag decides which offer the scene takes it for. A failed ASSERT here returns only from this
    // helper, not from the calling test.
    static void answerOffer(MakingScene* scene, int tag, int button) {
        UIAlertView* offer = UIAlertView::alertWithTitle("More cookies?", "", scene, "No", {"Yes"});
        offer->setTag(tag);
        offer->show();
        ASSERT_TRUE(offer->clickButtonAtIndex(button));
    }
    static bool installed(int package) {
        // Any package number other than 1 reads package 2's key.
        return defaults().boolForKey(package == 1 ? InAppManager::kPackage1Key : InAppManager::kPackage2Key);
    }
    // The chooser cell of the item (its container), once built; null before.
    static UIView* cell(FoodTable* table, int itemId) {
        // Returns null while the table or its scroll view is not built yet.
        if (!table || !table->scrollView()) return nullptr;
        // A cell is the scroll-view subview holding a button whose tag equals the item id.
        for (UIView* container : table->scrollView()->subviews())
            if (cellButton(container, itemId)) return container;
        return nullptr;
    }
    static UIButton* cellButton(UIView* container, int itemId) {
        // A null container iterates an empty vector and yields null.
        for (UIView* part : container ? container->subviews() : std::vector<UIView*>{})
            if (auto* button = dynamic_cast<UIButton*>(part); button && button->tag() == itemId) return button;
        return nullptr;
    }
    // Game time waits for the transfers, so no download timer fires early on a busy machine.
    bool runUntil(const std::function<bool()>& done) { return game.waitUntil(done); }

    // The asset storage the build writes, on loopback.
    FakePlatformServer server;
    // Members initialise in declaration order, so the server exists before its baseURL() is read
    // here.
    ScopedEnv storageURL{AssetStorageSettings::kEnvironmentVariable, server.baseURL()};
};

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The game's bundle without the catalogue entries of content package 1's
// pictures: the package brings them, as "Sprites.plist" in one of its archives.
class PackageDownloadTest : public DownloadOfferTest {
protected:
    // Builds a bundle whose catalogue lacks package 1's pictures, so those items can only come
    // from the download.
    void SetUp() override {
        DownloadOfferTest::SetUp();
        // The keys of the package's list are the catalogue entries to remove.
        const fs::path full = generatedBundle();
        PlistValue list = PlistValue::readFile((full / "DownloadPackage1HiRes.plist").string());
        ASSERT_GT(list.count(), 0u);
        std::set<std::string> packageKeys;
        for (const auto& [key, entry] : list.asDict()) packageKeys.insert(key);

        // Links every top-level bundle entry except the catalogue into the temporary bundle.
        // Directories are linked whole because the iterator does not recurse.
        for (const auto& file : fs::directory_iterator(full)) {
            std::string name = file.path().filename().string();
            if (name != "Sprites.plist") fs::create_symlink(file.path(), bundle.path() / name);
        }
        PlistValue catalogue = PlistValue::readFile((full / "Sprites.plist").string());
        PlistValue withoutPackage(PlistValue::Dict{});
        for (const auto& [name, entry] : catalogue.asDict())
            if (!packageKeys.count(name)) withoutPackage.set(name, entry);
        // At least one entry must have been removed, otherwise the bundle would already know the
        // package.
        ASSERT_LT(withoutPackage.count(), catalogue.count());
        withoutPackage.writeFile((bundle.path() / "Sprites.plist").string());
        // Overrides the path set in the harness SetUp. It must happen before startGame so the game
        // reads the trimmed catalogue.
        ns::setBundlePath(bundle.str());

        // The first archive of the list also brings the whole catalogue.
        const auto& [key, entry] = *list.asDict().begin();
        // fileToCheck names the picture the archive must hold.
        std::string picture = entry["fileToCheck"].asString();
        TempDir unpacked{"zc-pkg-file"};
        // The published archive is unpacked only to take that picture's bytes.
        ASSERT_EQ(ZipExtractor::extract(generatedAssetStorage() + entry["link"].asString(), unpacked.str(), unpacked.str()),
                  ZipExtractor::Result::Ok);
        // Only the first archive's route is replaced. Its new zip holds that picture plus the
        // bundle's full catalogue, so installing it restores the removed entries.
        server.setRoute(entry["link"].asString(), FakeReply::file(ZipBuilder()
                                                                      .add(picture, readAll(unpacked.path() / picture))
                                                                      .add("Sprites.plist", readAll(full / "Sprites.plist"))
                                                                      .bytes()));
    }

    // The picture of the chooser's cell for the item; null while that cell is not built.
    static UIImageView* cellPicture(FoodTable* table, int itemId) {
        UIView* container = cell(table, itemId);
        // The cell's picture is taken to be the container's first subview.
        return container ? dynamic_cast<UIImageView*>(container->subviews().front()) : nullptr;
    }

    // Declared in the derived class, so the directory exists before SetUp links files into it.
    TempDir bundle{"zc-bundle-nopkg"};
};

TEST_F(DownloadOfferTest, YesDownloadsThePackageAndTheChooserShowsItsItems) {
    ASSERT_TRUE(startGame());
    auto* dough = enter<ChooseDoughScene>("ChooseDoughScene");
    ASSERT_NE(dough, nullptr);
    ASSERT_NE(dough->foodTable(), nullptr);
    // Recorded so the rebuild after installation can be detected by a larger generation.
    uint64_t generation = dough->foodTable()->generation();

    // Index 0 is "No".
    answerOffer(dough, kDownloadOfferAlertTag, 0);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 0) << "\"No\" starts nothing";

    answerOffer(dough, kDownloadOfferAlertTag, 1);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 1);
    // The scene that accepted the offer is the one told of the download's arrival.
    EXPECT_EQ(InAppManager::sharedInstance()->delegate(), dough);
    EXPECT_FALSE(installed(1)) << "nothing of the package is in the bundle";
    // Installation shows as the package's user-defaults key turning true.
    ASSERT_TRUE(runUntil([] { return installed(1); }));
    EXPECT_FALSE(server.requestsTo("/usa-iphone-mossgable-asyncdownload/asset/ingredient_Walnuts@hd.zip").empty());
    EXPECT_FALSE(installed(2));
    // After the install, the scene's dictionary is the catalogue for lite plus package 1.
    EXPECT_EQ(dough->config()->getDictionaryForScene("ChooseDoughScene"),
              PlistHelper::getDictionary("colorThumbnail_liteAndPackage1"))
        << "the chooser reads the catalogue of the installed package";
    EXPECT_GT(dough->foodTable()->generation(), generation) << "the chooser was rebuilt";

    ASSERT_NE(enter<ChooseFrostingScene>("ChooseFrostings"), nullptr);
    // Leaving the scene clears the in-app delegate.
    EXPECT_EQ(InAppManager::sharedInstance()->delegate(), nullptr) << "a scene that left is told nothing";
}

TEST_F(DownloadOfferTest, TheFrostingChooserOffersWithTagsSevenAndEight) {
    ASSERT_TRUE(startGame());
    auto* frosting = enter<ChooseFrostingScene>("ChooseFrostings");
    ASSERT_NE(frosting, nullptr);
    // Tag 9 is not one of the frosting chooser's offer tags, so even "Yes" starts nothing.
    answerOffer(frosting, 9, 1);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 0);
    answerOffer(frosting, kFrostingDownloadOfferSecondAlertTag, 1);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 2);
    ASSERT_TRUE(runUntil([] { return installed(2); }));
    EXPECT_FALSE(installed(1));
    // With package 2 installed, the first frosting tag still starts package 1.
    answerOffer(frosting, kFrostingDownloadOfferAlertTag, 1);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 1);
}

// A tap on a locked item of a package not on the device offers that package,
// under the scene's tag for it; "Download" starts it.
TEST_F(DownloadOfferTest, ALockedItemOffersItsPackage) {
    // Each row gives the scene, the package already installed, the item tapped, the tag its offer
    // must carry and the package "Download" must start.
    struct Case {
        const char* scene;
        int installedPackage;  // 0: none
        int itemId;
        int offerTag;
        int package;
    } cases[] = {
        {"ChooseIngredientsScene", 0, 7, kDownloadOfferAlertTag, 1},  // Walnuts
        {"ChooseIngredientsScene", 0, 9, kDownloadOfferSecondAlertTag, 2},
        {"ChooseIngredientsScene", 1, 9, kDownloadOfferSecondAlertTag, 2},
        {"ChooseFrostings", 0, 6, kFrostingDownloadOfferAlertTag, 1},
        {"ChooseFrostings", 0, 8, kFrostingDownloadOfferSecondAlertTag, 2},
        {"ChooseDoughScene", 0, 6, kDownloadOfferAlertTag, 1},
    };
    ASSERT_TRUE(startGame());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " item " + std::to_string(c.itemId));
        // Both keys are written for every row, so a package installed by an earlier row does not
        // leak into the next.
        defaults().setBool(c.installedPackage == 1, InAppManager::kPackage1Key);
        defaults().setBool(c.installedPackage == 2, InAppManager::kPackage2Key);
        // Going through the main menu makes each row enter its chooser afresh.
        ASSERT_TRUE(game.changeScene("MainMenuScene") && game.step(2));
        auto* scene = enter<MakingScene>(c.scene);
        ASSERT_NE(scene, nullptr);
        // Cells appear only once the scene is in, so the test waits for the cell.
        ASSERT_TRUE(runUntil([&] { return cell(scene->foodTable(), c.itemId) != nullptr; }));
        // A touch-down on a locked item's button is what raises the offer.
        cellButton(cell(scene->foodTable(), c.itemId), c.itemId)->sendActionsForControlEvents(UIControlEventTouchDown);

        ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
        UIAlertView* offer = UIAlertView::visibleAlerts().back();
        EXPECT_EQ(offer->tag(), c.offerTag);
        EXPECT_EQ(offer->delegate(), scene);
        EXPECT_EQ(offer->numberOfButtons(), 2);
        // Index 1 is the download button.
        ASSERT_TRUE(offer->clickButtonAtIndex(1));
        EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), c.package);
        // Per-row cleanup, matching TearDown, so the next row sees exactly one alert and no
        // running download.
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        InAppManager::purgeSharedInstance();
    }

    // An item of a package already installed offers nothing.
    defaults().setBool(true, InAppManager::kPackage1Key);
    auto* scene = enter<MakingScene>("ChooseIngredientsScene");
    ASSERT_NE(scene, nullptr);
    // Package 1 is installed, so item 7 is not offered and no alert appears.
    scene->_didSelectLockItem(7);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

// The package replaces the catalogue: its items are found and shown as soon as it has landed.
TEST_F(PackageDownloadTest, APackageWithItsOwnCatalogueShowsItsItemsAtOnce) {
    ASSERT_TRUE(startGame());
    auto* scene = enter<ChooseIngredientsScene>("ChooseIngredientsScene");
    ASSERT_NE(scene, nullptr);
    const std::string walnuts = "premium_pkg1_ingredient_Walnuts";  // chooser item 7 once installed
    // With the trimmed catalogue, the lookup falls back to the fallback asset.
    ASSERT_EQ(AssetManager::getAssetWithKey(walnuts)->key(), kAssetFallbackKey) << "not in the bundle's catalogue";

    answerOffer(scene, kDownloadOfferAlertTag, 1);
    ASSERT_TRUE(runUntil([] { return installed(1); }));
    EXPECT_FALSE(server.requestsTo("/usa-iphone-mossgable-asyncdownload/asset/" + walnuts + "@hd.zip").empty());

    // After installation the restored catalogue resolves the key to a file in the caches' Asset
    // directory. The @hd suffix comes from the default phone-hd device.
    Asset* item = AssetManager::getAssetWithKey(walnuts);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->key(), walnuts);
    EXPECT_EQ(item->filePath(), ns::cachesPath() + "/Asset/" + walnuts + "@hd.png");
    // The plain key names the picture the bowl shows when the item is picked, and it must also
    // resolve.
    EXPECT_EQ(AssetManager::getAssetWithKey("ingredient_Walnuts")->key(), "ingredient_Walnuts")
        << "what the bowl shows when the item is picked";
    // The chooser is rebuilt asynchronously, so the test waits until the cell for item 7 has an
    // image.
    ASSERT_TRUE(runUntil([&] {
        UIImageView* picture = cellPicture(scene->foodTable(), 7);
        return picture && picture->image();
    })) << "the rebuilt chooser shows the new item's picture";
}

}  // namespace
