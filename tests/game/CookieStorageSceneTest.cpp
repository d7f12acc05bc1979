// The cookie box in the launched game: where the pictures stand on each
// device, selecting and reopening a cookie, deleting one for good, and the
// buttons doing nothing without a selection.
#include "EatingTestSupport.h"

#include <cmath>
#include <optional>

#include "CCLayer.h"
#include "CCMenu.h"
#include "RunLoopPump.h"
#include "assets/AssetManager.h"
#include "device/DeviceProfile.h"
#include "image/ImageEncoder.h"
#include "image/UIImage.h"
#include "scenes/CookieCanvas.h"
#include "scenes/CookieComposer.h"
#include "scenes/CookieThumbnail.h"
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

// A frosting picture of the window's pixels: a disc of the colour off the
// middle, with a soft edge, and nothing elsewhere.
FoodRecord frostingRecord(uint8_t r, uint8_t g, uint8_t b, float radius, float dx, float dy) {
    const CGSize w = CCDirector::sharedDirector()->winSize();
    const float s = CCDirector::sharedDirector()->contentScaleFactor();
    const int pw = int(w.width * s), ph = int(w.height * s);
    std::vector<uint8_t> rgba(size_t(pw) * ph * 4, 0);
    const float cx = pw / 2.0f + dx * s, cy = ph / 2.0f - 65 * s + dy * s;  // around where the plate holds the cookie
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const float d = std::hypot(x - cx, y - cy) - radius * s;
            if (d >= 2) continue;
            uint8_t* p = &rgba[(size_t(y) * pw + x) * 4];
            p[0] = r, p[1] = g, p[2] = b;
            p[3] = d <= 0 ? 255 : uint8_t(255 * (2 - d) / 2);
        }
    std::vector<uint8_t> png;
    EXPECT_TRUE(ns::encodePNG(pw, ph, rgba.data(), png));
    return FoodRecord(PlistValue::Dict{{"imageData", PlistValue::data(png)}, {"id", PlistValue(int64_t(1))}});
}

// The box draws its thumbnails a frame at a time in one picture, reads back
// only where the cookie lies and has frosting pictures read ahead on a
// worker; each must be the picture of the cookie drawn alone in a fresh
// picture of the window and cut from all of it. A large frosted cookie before
// a small plain one leaves nothing of itself in the next.
TEST_P(CookieStorageDeviceTest, ThumbnailsDrawnFrameByFrameAreThoseOfEachCookieDrawnAlone) {
    ScopedDeviceProfile profile(*DeviceProfile::preset(GetParam()));
    launchGame();
    struct Stored {
        CookieRecipe recipe;
        std::optional<FoodRecord> frosting;
    };
    const Stored box[] = {
        {{1, 1, 0, 0, 0, {}}, frostingRecord(200, 40, 90, 90, -30, 20)},
        {{2, 2, 30, 0, 0, {"1", "2"}}, std::nullopt},
        {{1, 3, 0, 0, 0, {"2"}}, frostingRecord(40, 160, 220, 35, 50, -40)},
        {{2, 1, 0, 0, 0, {}}, std::nullopt},
    };
    for (const Stored& c : box) {
        Food* food = storedCopy(c.recipe);
        if (c.frosting)
            static_cast<Frosting*>(food->componentsForKey(kFrostingComponentKey))->addFrosting(*c.frosting);
        root()->userData()->foodArray()->addObject(food);
    }
    CookieStorageScene* scene = enterBox();
    ASSERT_NE(scene, nullptr);
    for (int frame = 0; scene->isDrawingPictures() && frame < 10; ++frame) frames(1);
    ASSERT_FALSE(scene->isDrawingPictures());

    const CGSize w = director->winSize();
    const bool tablet = std::string(GetParam()) == "tablet";
    const int device = AssetManager::sharedInstance()->deviceResolution();
    for (size_t n = 0; n < std::size(box); ++n) {
        SCOPED_TRACE(n);
        Food* food = static_cast<Food*>(root()->userData()->foodArray()->objectAtIndex(uint32_t(n)));
        CookieComposer* alone = CookieComposer::composer();
        ASSERT_TRUE(alone->compose(CookieParts::of(food), root()->config(), CookieLayout::box(w, device)));
        CCRenderTexture* fresh = CCRenderTexture::renderTextureWithWidth(int(w.width), int(w.height));
        ASSERT_NE(fresh, nullptr);
        fresh->begin();
        alone->draw();
        fresh->end();
        UIImage* want = CookieThumbnail::forButton(fresh->getUIImageFromBuffer(),
                                                   CookieStorageScene::thumbnailFrame(0, tablet).size);
        UIImage* got = scene->pictureButtons()[n]->currentBackgroundImage();
        ASSERT_NE(want, nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->CGImage().width, want->CGImage().width);
        EXPECT_EQ(got->CGImage().height, want->CGImage().height);
        EXPECT_TRUE(got->CGImage().pixels == want->CGImage().pixels) << "not the cookie drawn alone";
    }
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

// The box draws its thumbnails in the canvas already in use (the eating
// scene's, kept for the share picture) and holds it while it stands.
TEST_F(CookieStorageSceneTest, TheBoxDrawsInTheCanvasInUse) {
    launchGame();
    const CGSize w = director->winSize();
    CookieCanvas* held = ns_retain(CookieCanvas::canvas(int(w.width), int(w.height)));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(CookieCanvas::canvas(int(w.width), int(w.height)), held);
    const auto alone = held->retainCount();
    storeCookies(2);
    CookieStorageScene* box = enterBox();
    ASSERT_NE(box, nullptr);
    frames(3);
    EXPECT_FALSE(box->isDrawingPictures());
    EXPECT_EQ(CookieCanvas::canvas(int(w.width), int(w.height)), held) << "the box made its own";
    EXPECT_GT(held->retainCount(), alone) << "the box does not hold it";
    held->release();
}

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
