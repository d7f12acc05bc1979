// The eating scene in the launched game: bites by read-back of the cookie
// picture, the eating sound only inside the outline, eat again, the full box
// and a failed save told to the player, reopened cookies never copied, and
// one way out at a time while the save runs.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "EatingTestSupport.h"
#include "RunLoopPump.h"
#include "UndrawnFrames.h"
#include "image/ImageEncoder.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "scenes/CookieComposer.h"
#include "touch/CCSpriteTouchable.h"
#include "scenes/EatCookieScene.h"
#include "touch/CookieHitShapes.h"
#include "ui/UIAlertView.h"
#include "ui/UIController.h"

using namespace eatingfx;

namespace {

// The bite sound. Tests compare its count before and after a tap to tell a bite inside the outline
// from a miss.
const char* const kEating = "eating.wav";
const char* const kTapping = "tap.wav";

// Each test launches the game itself, then reaches the eating scene through enter or enterFrosted.
// Both fill the shared root food before switching scenes, so the scene is built from that food.
class EatCookieSceneTest : public EatingTestBase {
protected:
    // The tests pass storageIndex -1 with reopened false for a cookie just made, and 0 with
    // reopened true for the first stored cookie. The result is null when the running scene is not
    // the eating scene, for example while a transition runs.
    EatCookieScene* enter(const CookieRecipe& recipe = CookieRecipe{1, 1, 0, 0, 0, {"1"}}, int storageIndex = -1,
                          bool reopened = false) {
        fill(root()->food(), recipe);
        scenes()->setCookieStorageIndex(storageIndex);
        scenes()->setDidTapEatAgainCookie(reopened);
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        // Three frames let the scene change take effect before runningScene is read.
        frames(3);
        return dynamic_cast<EatCookieScene*>(director->runningScene());
    }
    // The eating scene of a cookie whose frostings are these pictures, the last on top.
    EatCookieScene* enterFrosted(std::initializer_list<FoodRecord> frostings) {
        // The default recipe comes first. The frostings are then added in the given order, and the
        // tests below expect the last one added to be the one drawn.
        fill(root()->food(), {});
        auto* frosting = static_cast<Frosting*>(root()->food()->componentsForKey(kFrostingComponentKey));
        for (const FoodRecord& f : frostings) frosting->addFrosting(f);
        scenes()->setCookieStorageIndex(-1);
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        frames(3);
        return dynamic_cast<EatCookieScene*>(director->runningScene());
    }
    // The centre of the hit outline, in view points.
    static CGPoint outlineCentre() {
        // bodyPositionForScene gives GL coordinates, with y growing upward. View points have y
        // growing downward, so y is flipped: in a window 480 high, gl.y 200 becomes view y 280.
        CGSize w = CCDirector::sharedDirector()->winSize();
        CGPoint gl = CookieHitShapes::bodyPositionForScene(CookieHitScene::Eating, w,
                                                           AssetManager::sharedInstance()->deviceResolution());
        return CGPointMake(gl.x, w.height - gl.y);
    }
    // Turns a point offset into texture pixels and returns the alpha byte. dx moves right and dy
    // moves up on screen. At scale 2, view (160, 280) with dx 8 and dy 8 reads pixel (336, 544).
    static int alphaNear(const Raw& r, CGPoint view, float dx, float dy) {
        float s = CCDirector::sharedDirector()->contentScaleFactor();
        return r.at(int((view.x + dx) * s), int((view.y - dy) * s))[3];
    }
    // Null when no child has the tag, or when the child is no menu item.
    static CCMenuItem* item(CCMenu* menu, int tag) { return dynamic_cast<CCMenuItem*>(menu->getChildByTag(tag)); }
    // Every item of both menus, as the player can reach them.
    static std::vector<CCMenuItem*> allItems(EatCookieScene* s) {
        std::vector<CCMenuItem*> items;
        for (CCMenu* m : {s->buttonMenu(), s->textMenu()})
            for (uint32_t i = 0; i < m->children()->count(); ++i)
                items.push_back(dynamic_cast<CCMenuItem*>(m->children()->objectAtIndex(i)));
        return items;
    }
    // Activates every item in one pass, like a player tapping everything at once. The save test
    // uses this to check that no item acts while the save is held.
    static void activateAll(EatCookieScene* s) {
        for (CCMenuItem* i : allItems(s)) i->activate();
    }
    // The most recently shown alert, or null when none is visible.
    static UIAlertView* newestAlert() {
        auto& alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    static void dismissAlerts() {
        while (UIAlertView* a = newestAlert()) a->dismissWithClickedButtonIndex(0, false);
    }
    // makeAnother only asks. Button 1 confirms, while button 0 keeps the player in the scene (see
    // the last test).
    void confirmMakeAnother(EatCookieScene* s) {
        s->makeAnother();
        UIAlertView* alert = newestAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_EQ(alert->tag(), EatCookieScene::kMakeAnotherAlertTag);
        ASSERT_TRUE(alert->clickButtonAtIndex(1));
    }
};

// A writer that holds the save until released, and may fail it.
struct HeldWriter {
    // The writer's lambda captures this, so a HeldWriter must outlive every save that uses it. The
    // tests keep it alive until the save has ended.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    bool succeed = true;
    std::atomic<int> writes{0};
    // The returned writer blocks the save's thread until release, counts each write, and reports
    // succeed as the write's outcome.
    UserData::ArchiveWriter writer() {
        return [this](const std::string&, const PlistValue::Bytes&) {
            std::unique_lock<std::mutex> lock(m);
            // The predicate covers spurious wake-ups and a release that comes before the wait
            // begins.
            cv.wait(lock, [&] { return open; });
            ++writes;
            return succeed;
        };
    }
    // open is set under the lock so a waiter cannot miss the notify. It never closes again, so
    // later writes pass at once.
    void release() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

TEST_F(EatCookieSceneTest, ABiteInsideTheOutlineErasesThereAndPlaysTheEatingSound) {
    launchGame();
    EatCookieScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    // Without vertices, no tap could hit the outline and the sound checks below would prove
    // nothing.
    ASSERT_GT(scene->hitShapes()->numberOfVertices(), 0);
    const CGPoint inside = outlineCentre();
    Raw before = raw(scene->cookieTexture());
    // Sampled 8 points right of and 8 above the centre. Alpha above 200 here, dropping below 60
    // after the tap, shows the bite erased the cookie.
    ASSERT_GT(alphaNear(before, inside, 8, 8), 200) << "the cookie covers the outline's centre";

    tap(inside);
    Raw after = raw(scene->cookieTexture());
    EXPECT_LT(alphaNear(after, inside, 8, 8), 60);
    EXPECT_GE(sound->count(kEating), 1);

    // Outside the outline: no sound, and nothing of the cookie changes.
    const int eaten = sound->count(kEating);
    // Near the top-left corner, well outside the outline.
    tap(CGPointMake(4, 4));
    EXPECT_EQ(sound->count(kEating), eaten);
    EXPECT_EQ(raw(scene->cookieTexture()).rgba, after.rgba);
}

TEST_F(EatCookieSceneTest, EatAgainRestoresTheUnbittenPicture) {
    launchGame();
    // Dough 1, shape 2, two toppings. Those two toppings are why two topping sprites are expected
    // after eatAgain.
    EatCookieScene* scene = enter({1, 2, 10, -5, 3, {"1", "2"}});
    ASSERT_NE(scene, nullptr);
    Raw whole = raw(scene->cookieTexture());
    tap(outlineCentre());
    // A second bite 30 points left of and 20 below the centre, so the picture differs in more than
    // one spot.
    tap(CGPointMake(outlineCentre().x - 30, outlineCentre().y + 20));
    ASSERT_NE(raw(scene->cookieTexture()).rgba, whole.rgba);

    scene->eatAgain();
    EXPECT_EQ(raw(scene->cookieTexture()).rgba, whole.rgba);
    EXPECT_EQ(scene->composer()->toppingSprites().size(), 2u);
    const int eaten = sound->count(kEating);
    tap(outlineCentre());
    // eatAgain must also leave the outline working, not only the picture restored.
    EXPECT_GT(sound->count(kEating), eaten) << "the hit shapes still answer";
}

namespace {
// A frosting record whose picture is w x h pixels, each the colour `paint` gives (RGBA).
FoodRecord frostingRecord(int w, int h, const std::function<std::array<uint8_t, 4>(int x, int y)>& paint) {
    // Rows are stored top first, four bytes each. For w = 100, pixel (3, 2) starts at byte (2 ×
    // 100 + 3) × 4 = 812.
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<uint8_t, 4> c = paint(x, y);
            std::copy(c.begin(), c.end(), &rgba[(size_t(y) * w + x) * 4]);
        }
    std::vector<uint8_t> png;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(ns::encodePNG(w, h, rgba.data(), png));
    return FoodRecord(PlistValue::Dict{{"imageData", PlistValue::data(png)}, {"id", PlistValue(int64_t(1))}});
}
}  // namespace

// A frosted cookie shows only its last frosting picture, centred 25 points below the window's centre.
TEST_F(EatCookieSceneTest, AFrostedCookieShowsItsLastFrostingPicture) {
    launchGame();
    auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
        return frostingRecord(100, 100, [=](int, int) { return std::array<uint8_t, 4>{r, g, b, 255}; });
    };
    // Red is added first and blue last, so the centre must be blue.
    EatCookieScene* scene = enterFrosted({solid(255, 0, 0), solid(0, 0, 255)});
    ASSERT_NE(scene, nullptr);
    Raw r = raw(scene->cookieTexture());
    CGSize w = director->winSize();
    float s = director->contentScaleFactor();
    // The window's centre, moved 25 points down and scaled to pixels.
    const uint8_t* centre = r.at(int(w.width / 2 * s), int((w.height / 2 + 25) * s));
    EXPECT_LT(centre[0], 40);
    EXPECT_GT(centre[2], 200);
    EXPECT_EQ(centre[3], 255);
    // Pixel (2, 2) lies outside the 100 × 100 picture at the centre.
    EXPECT_EQ(r.at(2, 2)[3], 0) << "nothing drawn outside the picture";
}

// The frosting picture is a window snapshot, mostly empty: what it shows
// lands where the whole picture puts it, and only that part becomes a texture.
TEST_F(EatCookieSceneTest, AWindowSizedFrostingPictureShowsItsDrawnPartInPlace) {
    launchGame();
    const CGSize w = director->winSize();
    const float s = director->contentScaleFactor();
    // The picture is exactly one window in pixels, like a full snapshot.
    const int W = int(w.width * s), H = int(w.height * s);
    // The block spans x 50 to 89 and y 60 to 89. Columns below 70 are red and the rest green.
    constexpr int left = 50, top = 60, wide = 40, high = 30;  // the drawn block: red, then green
    EatCookieScene* scene = enterFrosted({frostingRecord(W, H, [&](int x, int y) {
        if (x < left || x >= left + wide || y < top || y >= top + high) return std::array<uint8_t, 4>{0, 0, 0, 0};
        return x < left + wide / 2 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 255, 0, 255};
    })});
    ASSERT_NE(scene, nullptr);

    // The whole picture stands 25 points below the window's centre: its pixel (x, y) at (x, y + 25 s).
    Raw r = raw(scene->cookieTexture());
    // At scale 2 this is 50 pixels.
    const int down = int(25 * s);
    struct Probe {
        int x, y;
        std::array<uint8_t, 4> rgba;
    };
    // Two pixels in from each edge, and two out (the edges themselves are filtered).
    for (const Probe& p : {Probe{left + 2, top + 2, {255, 0, 0, 255}}, Probe{left + wide - 3, top + high - 3, {0, 255, 0, 255}},
                           Probe{left - 2, top + 2, {0, 0, 0, 0}}, Probe{left + 2, top - 2, {0, 0, 0, 0}},
                           Probe{left + wide + 1, top + high - 3, {0, 0, 0, 0}}, Probe{left + 2, top + high + 1, {0, 0, 0, 0}}}) {
        const uint8_t* at = r.at(p.x, p.y + down);
        EXPECT_EQ((std::array<uint8_t, 4>{at[0], at[1], at[2], at[3]}), p.rgba) << p.x << "," << p.y;
    }

    const CGRect drawn = scene->composer()->drawnBounds();
    EXPECT_FLOAT_EQ(drawn.origin.x, left / s);
    // Bounds are in points with a bottom-left origin. At scale 2 in a 480-point window: 480 − 25 −
    // 90 / 2 = 410.
    EXPECT_FLOAT_EQ(drawn.origin.y, w.height - 25 - (top + high) / s);
    EXPECT_FLOAT_EQ(drawn.size.width, wide / s);
    EXPECT_FLOAT_EQ(drawn.size.height, high / s);
    CCTexture2D* texture = scene->composer()->cookieSprite()->texture();
    // At most 64 pixels each way: only the 40 × 30 block is kept, not the whole window.
    EXPECT_LE(texture->pixelsWide(), 64u);
    EXPECT_LE(texture->pixelsHigh(), 64u);
}

TEST_F(EatCookieSceneTest, TapsDuringTheEnteringTransitionBiteNothing) {
    // With transitions on, the scene stays behind a cross-fade for a while.
    launchGame(/*transitions=*/true);
    fill(root()->food(), {1, 1, 0, 0, 0, {}});
    scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
    frames(2);
    // Looked up by key, because during the transition runningScene need not be the eating scene.
    auto* scene = dynamic_cast<EatCookieScene*>(scenes()->sceneForKey(EatCookieScene::kSceneKey));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->cookieTexture(), nullptr);
    Raw whole = raw(scene->cookieTexture());
    tap(outlineCentre());
    // A tap during the transition must neither sound nor erase.
    EXPECT_EQ(sound->count(kEating), 0);
    EXPECT_EQ(raw(scene->cookieTexture()).rgba, whole.rgba);

    {
        UndrawnFrames fading;
        // 191 frames here plus the one below make 192, the count at which the test expects the
        // cross-fade to be over.
        frames(3 * 64 - 1);
    }
    frame();  // the cross-fade is over
    ASSERT_EQ(director->runningScene(), scene);
    tap(outlineCentre());
    EXPECT_GE(sound->count(kEating), 1);
}

// One store after storedBefore cookies. The count stays capped at 24, and the full-box alert is
// expected only when the box already held 24.
struct StoreCase {
    const char* name;
    int storedBefore;
    int expectedAfter;
    bool boxFullAlert;
};

class EatCookieStoreTest : public EatCookieSceneTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(EatCookieStoreTest, StoreAddsUpToTwentyFourAndTellsAFullBox) {
    const StoreCase& c = GetParam();
    launchGame();
    storeCookies(c.storedBefore);
    EatCookieScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    item(scene->buttonMenu(), EatCookieScene::kStoreButtonTag)->activate();
    // Waits for the save so storedCount and any alert reflect the store.
    root()->userData()->finishPendingSaves();
    EXPECT_EQ(storedCount(), c.expectedAfter);
    UIAlertView* alert = newestAlert();
    EXPECT_EQ(alert != nullptr && alert->title() == EatCookieScene::kBoxFullTitle, c.boxFullAlert);
    // The scene moves to the box even when the box is full.
    EXPECT_EQ(scenes()->currentScene(), "CookieStorage");
    // The hit shapes must be freed exactly once on leaving.
    EXPECT_EQ(scene->hitShapeFrees(), 1);
    dismissAlerts();
}

// The lambda names the cases Empty, TwentyThree and Full.
INSTANTIATE_TEST_SUITE_P(Box, EatCookieStoreTest,
                         ::testing::Values(StoreCase{"Empty", 0, 1, false}, StoreCase{"TwentyThree", 23, 24, false},
                                           StoreCase{"Full", 24, 24, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored cookie comes back from the save without its catalogue: its plain
// picture must still take the dough's tint, as the cookie just made does.
TEST_F(EatCookieSceneTest, AReopenedPlainCookieHasTheTintOfTheCookieJustMade) {
    launchGame();
    // A plain cookie with no toppings, and one with a topping.
    const CookieRecipe recipes[] = {{2, 3, 10, -20, 5, {}}, {1, 1, 0, 0, 0, {"1"}}};
    for (const CookieRecipe& recipe : recipes) {
        SCOPED_TRACE(recipe.doughId);
        // Emptied so the cookie stored next is at index 0, which the reopened visit reads.
        root()->userData()->foodArray()->removeAllObjects();
        storeCookies(1, recipe);
        // A scene cannot replace itself: every visit starts from another one
        // (not the box, which gives its pictures the catalogue).
        scenes()->changeSceneWithKey("MainMenuScene");
        frames(3);
        EatCookieScene* fresh = enter(recipe);
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(fresh->composer()->cookieSprite(), nullptr);
        const ccColor3B made = fresh->composer()->cookieSprite()->color();
        ASSERT_FALSE(made.r == 0 && made.g == 0 && made.b == 0) << "the catalogue has a colour for the dough";

        scenes()->changeSceneWithKey("MainMenuScene");
        frames(3);
        // The default recipe differs from the stored one, so the shown tint can only come from the
        // save.
        EatCookieScene* reopened = enter(CookieRecipe{}, 0, true);
        ASSERT_EQ(scenes()->cookieStorageIndex(), 0);
        ASSERT_NE(reopened, nullptr);
        ASSERT_NE(reopened->composer()->cookieSprite(), nullptr);
        const ccColor3B shown = reopened->composer()->cookieSprite()->color();
        EXPECT_EQ(shown.r, made.r);
        EXPECT_EQ(shown.g, made.g);
        EXPECT_EQ(shown.b, made.b);
    }
}

TEST_F(EatCookieSceneTest, AReopenedCookieIsNeverStoredAgain) {
    launchGame();
    storeCookies(1, {1, 3, 0, 0, 0, {"1"}});
    // Store and make another, each on a fresh visit of the reopened cookie.
    for (bool viaMakeAnother : {false, true}) {
        // The recipe passed in has shape 1, while the stored cookie has shape 3. Shape 3 proves
        // the stored cookie is shown.
        EatCookieScene* scene = enter({1, 1, 0, 0, 0, {}}, 0, true);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->shape()->shapeId(), 3) << "the stored cookie is shown";
        // A reopened cookie offers no way back.
        EXPECT_FALSE(scene->uiController()->getButton(EatCookieScene::kBackType)->visible());
        if (viaMakeAnother) {
            confirmMakeAnother(scene);
        } else {
            item(scene->buttonMenu(), EatCookieScene::kStoreButtonTag)->activate();
        }
        root()->userData()->finishPendingSaves();
        // Neither store nor make another may add the reopened cookie a second time.
        EXPECT_EQ(storedCount(), 1);
        EXPECT_EQ(scenes()->currentScene(), viaMakeAnother ? "MainMenuScene" : "CookieStorage");
        // Lets the scene change settle before the next visit.
        frames(3);
    }
}

TEST_F(EatCookieSceneTest, MakeAnotherLeavesOnlyWhenTheSaveHasEndedAndNothingRunsTwiceMeanwhile) {
    launchGame();
    HeldWriter held;
    // Every save now blocks until held.release().
    root()->userData()->setArchiveWriter(held.writer());
    EatCookieScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    confirmMakeAnother(scene);
    // The cookie is counted in memory while its save is still blocked.
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(scene->hitShapeFrees(), 1);
    // Every item is disabled while the save runs, so no second way out can start.
    for (CCMenuItem* i : allItems(scene)) EXPECT_FALSE(i->isEnabled());

    // Store, back and the rest while the save runs: nothing happens.
    activateAll(scene);
    frames(10);
    EXPECT_EQ(scenes()->currentScene(), EatCookieScene::kSceneKey);
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(scene->hitShapeFrees(), 1);

    held.release();
    // The scene leaves only after the released write returns.
    ASSERT_TRUE(pumpUntil([&] { return scenes()->currentScene() == "MainMenuScene"; }));
    // The single write shows that no save ran twice.
    EXPECT_EQ(held.writes.load(), 1);
    EXPECT_EQ(newestAlert(), nullptr);
}

TEST_F(EatCookieSceneTest, AFailedSaveIsToldAndTheCookieStaysInMemory) {
    launchGame();
    HeldWriter held;
    held.succeed = false;
    // Released before the save starts, so the failing write returns at once.
    held.release();
    root()->userData()->setArchiveWriter(held.writer());
    EatCookieScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    LogCapture log;
    confirmMakeAnother(scene);
    ASSERT_TRUE(pumpUntil([&] { return scenes()->currentScene() == "MainMenuScene"; }));
    UIAlertView* alert = newestAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), EatCookieScene::kSaveFailedTitle);
    // The cookie stays in memory although its save failed.
    EXPECT_EQ(storedCount(), 1);
    dismissAlerts();
}

TEST_F(EatCookieSceneTest, MakeAnotherWithAFullBoxToldBeforeLeaving) {
    launchGame();
    storeCookies(24);
    EatCookieScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    confirmMakeAnother(scene);
    // The full box keeps 24, yet the player is still told and the scene still leaves.
    EXPECT_EQ(storedCount(), 24);
    UIAlertView* alert = newestAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), EatCookieScene::kBoxFullTitle);
    EXPECT_EQ(scenes()->currentScene(), "MainMenuScene");
    dismissAlerts();
}

TEST_F(EatCookieSceneTest, NoInTheMakeAnotherAlertOnlyClearsTheReopenedFlag) {
    launchGame();
    storeCookies(1);
    EatCookieScene* scene = enter({}, 0, true);
    ASSERT_NE(scene, nullptr);
    scene->makeAnother();
    // Button 0 is No: the scene stays, nothing is freed, and the items stay enabled.
    ASSERT_TRUE(newestAlert()->clickButtonAtIndex(0));
    EXPECT_FALSE(scenes()->didTapEatAgainCookie());
    EXPECT_EQ(scenes()->currentScene(), EatCookieScene::kSceneKey);
    EXPECT_EQ(scene->hitShapeFrees(), 0);
    for (CCMenuItem* i : allItems(scene)) EXPECT_TRUE(i->isEnabled());
    EXPECT_GE(sound->count(kTapping), 1);
}
