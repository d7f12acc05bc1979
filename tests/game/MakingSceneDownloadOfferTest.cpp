// The choosers' download offers: "yes" starts the package's download with the
// scene as the one told of its arrival, the scene reloads its chooser from the
// catalogue that now includes the package, and other answers start nothing.
#include <gtest/gtest.h>

#include "MakingSceneTestSupport.h"
#include "data/CookiesConfig.h"
#include "data/PlistHelper.h"
#include "scenes/ChooseDoughScene.h"
#include "scenes/ChooseFrostingScene.h"
#include "services/InAppManager.h"
#include "ui/FoodTable.h"

namespace {

class DownloadOfferTest : public MakingSceneHarness {
protected:
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        InAppManager::purgeSharedInstance();
        MakingSceneHarness::TearDown();
    }
    static void answerOffer(MakingScene* scene, int tag, int button) {
        UIAlertView* offer = UIAlertView::alertWithTitle("More cookies?", "", scene, "No", {"Yes"});
        offer->setTag(tag);
        offer->show();
        ASSERT_TRUE(offer->clickButtonAtIndex(button));
    }
    static bool installed(int package) {
        return defaults().boolForKey(package == 1 ? InAppManager::kPackage1Key : InAppManager::kPackage2Key);
    }
};

TEST_F(DownloadOfferTest, YesDownloadsThePackageAndTheChooserShowsItsItems) {
    ASSERT_TRUE(startGame());
    auto* dough = enter<ChooseDoughScene>("ChooseDoughScene");
    ASSERT_NE(dough, nullptr);
    ASSERT_NE(dough->foodTable(), nullptr);
    uint64_t generation = dough->foodTable()->generation();

    answerOffer(dough, kDownloadOfferAlertTag, 0);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 0) << "\"No\" starts nothing";

    // The generated bundle holds every file of the package, so the list ends at once.
    answerOffer(dough, kDownloadOfferAlertTag, 1);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 1);
    EXPECT_EQ(InAppManager::sharedInstance()->delegate(), dough);
    EXPECT_TRUE(installed(1));
    EXPECT_FALSE(installed(2));
    EXPECT_EQ(dough->config()->getDictionaryForScene("ChooseDoughScene"),
              PlistHelper::getDictionary("colorThumbnail_liteAndPackage1"))
        << "the chooser reads the catalogue of the installed package";
    EXPECT_GT(dough->foodTable()->generation(), generation) << "the chooser was rebuilt";

    ASSERT_NE(enter<ChooseFrostingScene>("ChooseFrostings"), nullptr);
    EXPECT_EQ(InAppManager::sharedInstance()->delegate(), nullptr) << "a scene that left is told nothing";
}

TEST_F(DownloadOfferTest, TheFrostingChooserOffersWithTagsSevenAndEight) {
    ASSERT_TRUE(startGame());
    auto* frosting = enter<ChooseFrostingScene>("ChooseFrostings");
    ASSERT_NE(frosting, nullptr);
    answerOffer(frosting, 9, 1);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 0);
    answerOffer(frosting, kFrostingDownloadOfferSecondAlertTag, 1);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 2);
    EXPECT_TRUE(installed(2));
    EXPECT_FALSE(installed(1));
    answerOffer(frosting, kFrostingDownloadOfferAlertTag, 1);
    EXPECT_EQ(InAppManager::sharedInstance()->packageUnderDownload(), 1);
}

}  // namespace
