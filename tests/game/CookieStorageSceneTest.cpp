// The cookie box in the launched game: where the pictures stand on each
// device, selecting and reopening a cookie, deleting one for good, and the
// buttons doing nothing without a selection.
#include "EatingTestSupport.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "RunLoopPump.h"
#include "device/DeviceProfile.h"
#include "scenes/CookieStorageScene.h"
#include "scenes/EatCookieScene.h"
#include "ui/UIButton.h"
#include "ui/UIScrollView.h"

using namespace eatingfx;

namespace {

class CookieStorageSceneTest : public EatingTestBase {
protected:
    CookieStorageScene* enterBox() {
        scenes()->changeSceneWithKey(CookieStorageScene::kSceneKey);
        frames(3);
        return dynamic_cast<CookieStorageScene*>(director->runningScene());
    }
    void waitForSaves() {
        ASSERT_TRUE(pumpUntil([] { return !root()->userData()->isSaving(); }));
    }
    // Doughs 1 and 2 alternating, so neighbours differ.
    void storeMixed(int n) {
        for (int i = 0; i < n; ++i) storeCookies(1, CookieRecipe{1 + i % 2, 1 + i % 2, 0, 0, 0, {"1"}});
    }
    static int doughOf(Food* food) {
        return static_cast<Dough*>(food->componentsForKey(kDoughComponentKey))->doughId();
    }
};

bool isIdentity(const CGAffineTransform& t) {
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
}

struct FrameCase {
    int n;
    CGRect phone, tablet;
};

// Three rows of two per page; the second column moves 2 points (1.8 x 2 on
// tablets) further right on every page.
const FrameCase kFrames[] = {
    {0, {{0, 0}, {100, 130}}, {{-20, 0}, {180, 240}}},
    {1, {{75, 0}, {100, 130}}, {{115, 0}, {180, 240}}},
    {2, {{0, 100}, {100, 130}}, {{-20, 200}, {180, 240}}},
    {6, {{170, 0}, {100, 130}}, {{286, 0}, {180, 240}}},
    {7, {{247, 0}, {100, 130}}, {{424.6f, 0}, {180, 240}}},
    {24, {{680, 0}, {100, 130}}, {{1204, 0}, {180, 240}}},
};

void expectRect(const CGRect& got, const CGRect& want, const std::string& what) {
    EXPECT_NEAR(got.origin.x, want.origin.x, 0.01) << what;
    EXPECT_NEAR(got.origin.y, want.origin.y, 0.01) << what;
    EXPECT_NEAR(got.size.width, want.size.width, 0.01) << what;
    EXPECT_NEAR(got.size.height, want.size.height, 0.01) << what;
}

TEST_F(CookieStorageSceneTest, PicturesStandInPagesOfThreeRowsOfTwo) {
    for (const FrameCase& c : kFrames) {
        expectRect(CookieStorageScene::thumbnailFrame(c.n, false), c.phone, "phone " + std::to_string(c.n));
        expectRect(CookieStorageScene::thumbnailFrame(c.n, true), c.tablet, "tablet " + std::to_string(c.n));
    }
}

class CookieStorageDeviceTest : public CookieStorageSceneTest, public ::testing::WithParamInterface<const char*> {};

// The box with 25 stored cookies (one more than the box should hold) puts a
// picture at every place of the table, the 25th alone on the fifth page, and
// leaving it trims the save to 24. The buttons stand at once; their pictures
// follow over the next frames, in stored order.
TEST_P(CookieStorageDeviceTest, EveryPictureHasItsPlaceAndLeavingTrimsTheBox) {
    ScopedDeviceProfile profile(*DeviceProfile::preset(GetParam()));
    launchGame();
    const bool tablet = std::string(GetParam()) == "tablet";
    storeCookies(25);
    CookieStorageScene* box = enterBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->pictureButtons().size(), 25u);
    EXPECT_TRUE(box->isDrawingPictures()) << "25 pictures drawn in the frames of entering";
    for (int frame = 0; box->isDrawingPictures() && frame <= 25; ++frame) {
        size_t drawn = 0;
        while (drawn < 25 && box->pictureButtons()[drawn]->currentBackgroundImage()) ++drawn;
        for (size_t n = drawn; n < 25; ++n)
            ASSERT_EQ(box->pictureButtons()[n]->currentBackgroundImage(), nullptr) << n << " came before " << drawn;
        frames(1);
    }
    EXPECT_FALSE(box->isDrawingPictures());
    for (const FrameCase& c : kFrames) {
        UIButton* b = box->pictureButtons()[size_t(c.n)];
        EXPECT_EQ(b->tag(), c.n);
        EXPECT_EQ(b->superview(), box->scrollView());
        EXPECT_NE(b->currentBackgroundImage(), nullptr) << c.n;
        expectRect(b->frame(), tablet ? c.tablet : c.phone, std::string(GetParam()) + " " + std::to_string(c.n));
    }
    EXPECT_TRUE(box->scrollView()->isPagingEnabled());
    EXPECT_NE(box->worldLayer()->getChildByTag(CookieStorageScene::kGalleryTag), nullptr);

    scenes()->changeSceneWithKey("MainMenuScene");
    frames(3);
    EXPECT_EQ(storedCount(), CookieStorageScene::kMaxStoredCookies);
}

TEST_P(CookieStorageDeviceTest, AnEmptyBoxStillShowsItsGallery) {
    ScopedDeviceProfile profile(*DeviceProfile::preset(GetParam()));
    launchGame();
    CookieStorageScene* box = enterBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->pictureButtons().empty());
    EXPECT_NE(box->worldLayer()->getChildByTag(CookieStorageScene::kGalleryTag), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, CookieStorageDeviceTest, ::testing::Values("phone", "phone-hd", "tablet"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n == "phone-hd" ? std::string("phoneHD") : n;
                         });

TEST_F(CookieStorageSceneTest, SelectingRocksOnlyTheLastTappedPicture) {
    launchGame();
    storeMixed(3);
    CookieStorageScene* box = enterBox();
    ASSERT_NE(box, nullptr);
    UIButton* first = box->pictureButtons()[0];
    UIButton* third = box->pictureButtons()[2];
    first->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(box->cookieIndex(), 0);
    EXPECT_FALSE(isIdentity(first->transform()));
    third->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(box->cookieIndex(), 2);
    EXPECT_TRUE(isIdentity(first->transform()));
    EXPECT_FALSE(isIdentity(third->transform()));
    EXPECT_EQ(box->selectedButton(), third);
    // The box never reopens a cookie by itself.
    EXPECT_EQ(scenes()->cookieStorageIndex(), -1);
}

TEST_F(CookieStorageSceneTest, EatAgainReopensTheSelectedCookieWithoutAWayBack) {
    launchGame();
    storeMixed(3);
    CookieStorageScene* box = enterBox();
    ASSERT_NE(box, nullptr);
    box->pictureButtons()[1]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    box->eatAgain();
    frames(3);
    EXPECT_EQ(scenes()->currentScene(), EatCookieScene::kSceneKey);
    EXPECT_EQ(scenes()->cookieStorageIndex(), 1);
    EXPECT_TRUE(scenes()->didTapEatAgainCookie());
    auto* eating = dynamic_cast<EatCookieScene*>(director->runningScene());
    ASSERT_NE(eating, nullptr);
    // The stored cookie is shown, not the one being made.
    EXPECT_EQ(eating->dough()->doughId(), doughOf(static_cast<Food*>(root()->userData()->foodArray()->objectAtIndex(1))));
    // Its back picture, "Back" and the touch area they share are hidden (the only invisible items).
    int hidden = 0;
    for (CCMenu* m : {eating->buttonMenu(), eating->textMenu()})
        for (uint32_t i = 0; i < m->children()->count(); ++i)
            hidden += !static_cast<CCNode*>(m->children()->objectAtIndex(i))->visible();
    EXPECT_EQ(hidden, 3);
}

TEST_F(CookieStorageSceneTest, DeleteRemovesTheSelectedCookieForGood) {
    launchGame();
    storeMixed(3);  // doughs 1, 2, 1
    CookieStorageScene* box = enterBox();
    ASSERT_NE(box, nullptr);
    waitForSaves();
    box->pictureButtons()[1]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    box->deleteCookieButton();
    EXPECT_EQ(box->cookieIndex(), -1);
    EXPECT_EQ(box->selectedButton(), nullptr);
    ASSERT_EQ(storedCount(), 2);
    // The rest close ranks in stored order, none rocking.
    ASSERT_EQ(box->pictureButtons().size(), 2u);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(box->pictureButtons()[size_t(n)]->tag(), n);
        EXPECT_TRUE(isIdentity(box->pictureButtons()[size_t(n)]->transform()));
        EXPECT_EQ(doughOf(static_cast<Food*>(root()->userData()->foodArray()->objectAtIndex(uint32_t(n)))), 1);
    }
    waitForSaves();

    // The save holds it too.
    quit();
    launchGame();
    EXPECT_EQ(storedCount(), 2);
}

// Eat again and delete without a selection, in an empty and in a filled box.
TEST_F(CookieStorageSceneTest, WithoutASelectionEatAgainAndDeleteDoNothing) {
    launchGame();
    for (int stored : {0, 2}) {
        storeCookies(stored);
        CookieStorageScene* box = enterBox();
        ASSERT_NE(box, nullptr);
        const size_t effects = sound->effects.size();
        box->eatAgain();
        box->deleteCookieButton();
        frames(3);
        EXPECT_EQ(scenes()->currentScene(), CookieStorageScene::kSceneKey) << stored;
        EXPECT_EQ(storedCount(), stored);
        EXPECT_EQ(box->pictureButtons().size(), size_t(stored));
        EXPECT_EQ(sound->effects.size(), effects) << "no sound";
        scenes()->changeSceneWithKey("MainMenuScene");
        frames(3);
    }
}

}  // namespace
