// The frosting scene played through the harness: strokes uncover the
// frosting where the finger passed and nowhere else, undo brings back the
// earlier picture, next stores window-size PNG records, the layer cap of a
// small-memory device, re-entry from the stored records, fast strokes that the
// touch fan-out reports as double taps, a finger that jumps between two move
// events, undo down to the oldest stroke kept, a snapshot that cannot be
// read back or encoded, and next handing the painted cookie on while its
// records are still being encoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MakingSceneTestSupport.h"
#include "CCRenderTexture.h"
#include "LogCapture.h"
#include "image/ImageDecoder.h"
#include "model/Frosting.h"
#include "scenes/ChooseFrostingScene.h"
#include "scenes/ChooseToppingScene.h"
#include "ui/UIController.h"

namespace {

// Where the plain cookie stands on a high-density phone, in window points
// (top-left origin): the shape's centre and a little less than its radius.
constexpr float kCookieX = 160, kCookieY = 175, kCookieReach = 55;

// The frosting scene whose snapshots cannot be read back.
class UnreadableFrostingScene : public ChooseFrostingScene {
protected:
    std::optional<SnapshotPixels> readSnapshot(CCRenderTexture*) override { return std::nullopt; }
};

// Holds the PNG encoding of the records until opened; opened for good when it goes.
struct EncodeGate {
    std::mutex m;
    std::condition_variable opened;
    bool open = false;
    bool fails = false;
    void release(bool fail = false) {
        {
            std::lock_guard<std::mutex> lock(m);
            open = true;
            fails = fails || fail;
        }
        opened.notify_all();
    }
};

// The frosting scene whose records wait for the gate (and fail to encode when it says so).
class GatedFrostingScene : public ChooseFrostingScene {
public:
    std::shared_ptr<EncodeGate> gate = std::make_shared<EncodeGate>();

protected:
    ~GatedFrostingScene() override { gate->release(); }
    SnapshotEncoder snapshotEncoder() const override {
        return [gate = gate, encode = ChooseFrostingScene::snapshotEncoder()](SnapshotPixels& pixels,
                                                                               std::vector<uint8_t>& png) {
            std::unique_lock<std::mutex> lock(gate->m);
            gate->opened.wait(lock, [&] { return gate->open; });
            return !gate->fails && encode(pixels, png);
        };
    }
};

// Opens the gate on every way out of a test, so the encoding worker never stays stuck.
struct GateOpener {
    std::shared_ptr<EncodeGate> gate;
    ~GateOpener() { gate->release(); }
};

}  // namespace

class FrostingScene : public MakingSceneTestBase {
protected:
    ChooseFrostingScene* frostingScene() { return scene<ChooseFrostingScene>(ChooseFrostingScene::kSceneKey); }
    void stroke(float fromX, float toX, float y = kCookieY) {
        ASSERT_TRUE(game.drag(CGPointMake(fromX, y), CGPointMake(toX, y), 0.25)) << game.lastError();
        ASSERT_TRUE(game.step(1));
    }
    static std::vector<std::string> storedIds() {
        std::vector<std::string> ids;
        for (const FoodRecord& r : cookie()->frosting()->frostingArray()) ids.push_back(r["id"].asString());
        return ids;
    }
    // Lets the double-tap gate open again, so the next touch is a plain tap.
    void pause() { ASSERT_TRUE(game.wait(0.6)); }
    void pressNext() {
        ChooseFrostingScene* s = frostingScene();
        s->moveToNextScene(nullptr);
        ASSERT_TRUE(game.step(3));
    }
    // A scene of class T stands in for the frosting scene from the next visit on.
    template <class T> T* replaceFrostingScene() {
        auto* replacement = GameScene::makeScene<T>();
        GameHandler* root = GameHandler::existingInstance();
        replacement->setFood(root->food());
        replacement->setSceneManager(root->sceneManager());
        replacement->setTouchHandler(root->touchHandler());
        replacement->setConfig(root->config());
        replacement->setUser(root->userData());
        root->sceneManager()->registerScene(replacement, ChooseFrostingScene::kSceneKey);
        return replacement;
    }
};

TEST_F(FrostingScene, AStrokeUncoversFrostingAlongItsPathOnlyAndUndoBringsTheCookieBack) {
    enter("phone-hd", ChooseFrostingScene::kSceneKey);
    const float s = 2;
    harness::CapturedFrame before = frame();
    stroke(kCookieX - 40, kCookieX + 40);
    harness::CapturedFrame after = frame();
    ChooseFrostingScene* scene = frostingScene();
    EXPECT_EQ(scene->layerCount(), 2u);
    EXPECT_EQ(scene->snapshotCount(), 2u);
    EXPECT_EQ(scene->frostingIds(), (std::vector<std::string>{"0", "1"}));

    int changedOnPath = 0;
    for (float x = kCookieX - 30; x <= kCookieX + 30; x += 10)
        changedOnPath += !same(at(before, x, kCookieY, s), at(after, x, kCookieY, s));
    EXPECT_EQ(changedOnPath, 7) << "the frosting shows all along the stroke";
    for (float dy : {-kCookieReach + 5, -40.f, 40.f, kCookieReach - 5})
        EXPECT_TRUE(same(at(before, kCookieX, kCookieY + dy, s), at(after, kCookieX, kCookieY + dy, s)))
            << "the cookie away from the stroke is untouched (dy " << dy << ")";
    for (auto [x, y] : {std::pair{20.f, 240.f}, std::pair{300.f, 100.f}})
        EXPECT_TRUE(same(at(before, x, y, s), at(after, x, y, s))) << x << ", " << y;

    pause();
    stroke(kCookieX - 20, kCookieX + 20, kCookieY + 30);
    harness::CapturedFrame second = frame();
    scene->undoFrostings(nullptr);
    ASSERT_TRUE(game.step(1));
    harness::CapturedFrame undone = frame();
    EXPECT_EQ(undone.rgba, after.rgba) << "undo shows exactly what the earlier stroke left";
    EXPECT_NE(second.rgba, after.rgba);

    scene->undoFrostings(nullptr);
    ASSERT_TRUE(game.step(1));
    harness::CapturedFrame plain = frame();
    EXPECT_EQ(plain.rgba, before.rgba) << "down to the plain cookie";
    EXPECT_EQ(scene->frostingIds(), (std::vector<std::string>{"0", "0"})) << "the plain cookie comes back as a new entry";
    EXPECT_EQ(scene->snapshotCount(), 2u);

    scene->undoFrostings(nullptr);
    EXPECT_EQ(scene->layerCount(), 2u) << "the plain cookie is no stroke to take back";
}

TEST_F(FrostingScene, AFingerThatJumpsBetweenTwoEventsStillLeavesAnUnbrokenStroke) {
    enter("phone-hd", ChooseFrostingScene::kSceneKey);
    harness::CapturedFrame before = frame();
    ChooseFrostingScene* scene = frostingScene();
    // One touch, one move across the cookie's diagonal, one end.
    const CGPoint from = CGPointMake(kCookieX - 40, kCookieY - 40), to = CGPointMake(kCookieX + 40, kCookieY + 40);
    scene->_didTapLocation(from);
    scene->_touchMoved(to);
    scene->_touchEnded(to);
    ASSERT_TRUE(game.step(1));
    harness::CapturedFrame after = frame();
    for (float t = 0; t <= 1.0f; t += 0.125f) {
        const float x = from.x + (to.x - from.x) * t, y = from.y + (to.y - from.y) * t;
        EXPECT_FALSE(same(at(before, x, y, 2), at(after, x, y, 2))) << "no frosting at (" << x << ", " << y << ")";
    }
}

TEST_F(FrostingScene, NextWithoutPaintingStoresThePlainCookieAsOneWindowSizePicture) {
    enter("phone-hd", ChooseFrostingScene::kSceneKey);
    pressNext();
    EXPECT_EQ(game.currentSceneKey(), "ChooseToppings");
    std::vector<FoodRecord> records = cookie()->frosting()->frostingArray();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["id"].asString(), "0");
    const PlistValue::Bytes& png = records[0]["imageData"].asData();
    CGImage picture;
    ASSERT_TRUE(ns::decodePNG(png.data(), png.size(), picture));
    EXPECT_EQ(picture.width, 640u);
    EXPECT_EQ(picture.height, 960u);
    // The cookie stands where it stood on the screen; the corners are empty.
    const uint8_t* centre = &picture.pixels[(size_t(kCookieY * 2) * picture.width + size_t(kCookieX * 2)) * 4];
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(picture.pixels[3], 0);
}

TEST_F(FrostingScene, OneStrokeThenUndoStoresTwoPlainEntries) {
    enter("phone-hd", ChooseFrostingScene::kSceneKey);
    stroke(kCookieX - 30, kCookieX + 30);
    frostingScene()->undoFrostings(nullptr);
    pressNext();
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"0", "0"}));
}

TEST_F(FrostingScene, ASmallMemoryDeviceKeepsThreeLayersAndDropsThePlainCookieAtTheThirdStroke) {
    enter("phone", ChooseFrostingScene::kSceneKey);
    ChooseFrostingScene* scene = frostingScene();
    ASSERT_EQ(scene->layerCap(), 3u);
    // Strokes on the plain cookie of the small phone (its stamp lands 30 points below the touch).
    for (int i = 0; i < 4; ++i) {
        stroke(80, 120, 200);
        EXPECT_LE(scene->layerCount(), 3u);
        EXPECT_EQ(scene->layerCount(), scene->snapshotCount());
        pause();
        if (i == 2) { EXPECT_EQ(scene->frostingIds(), (std::vector<std::string>{"1", "1", "1"})); }
    }
    // Undo stops at the oldest stroke kept.
    scene->undoFrostings(nullptr);
    scene->undoFrostings(nullptr);
    scene->undoFrostings(nullptr);
    EXPECT_EQ(scene->frostingIds(), (std::vector<std::string>{"1"}));
    pressNext();
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"1"}));
}

TEST_F(FrostingScene, EachUndoTakesBackOneStrokeAndStopsAtTheOldestKept) {
    struct Case {
        const char* device;
        int strokes;  // more than the device keeps
    };
    for (const Case& c : {Case{"phone", 6}, Case{"phone-hd", 8}}) {
        SCOPED_TRACE(c.device);
        enter(c.device, ChooseFrostingScene::kSceneKey);
        ChooseFrostingScene* scene = frostingScene();
        CCMenuItem* undoButton = scene->uiController()->getButton(kMakingUndoButton);
        ASSERT_NE(undoButton, nullptr);
        EXPECT_FALSE(undoButton->isEnabled()) << "nothing to take back on the plain cookie";

        // The cookie's part of the window (the Undo button greys out apart).
        auto cookieArea = [&] {
            harness::CapturedFrame f = frame();
            const float scale = float(f.width) / game.windowSize().width;
            std::vector<uint8_t> area;
            for (float y = kCookieY - kCookieReach; y < kCookieY + kCookieReach; y += 1 / scale)
                for (float x = kCookieX - kCookieReach; x < kCookieX + kCookieReach; x += 1 / scale) {
                    const uint8_t* p = at(f, x, y, scale);
                    area.insert(area.end(), p, p + 4);
                }
            return area;
        };
        // Each stroke a row lower, so every picture differs from the one before.
        std::vector<std::vector<uint8_t>> shown;
        for (int i = 0; i < c.strokes; ++i) {
            stroke(kCookieX - 30, kCookieX + 30, kCookieY - 42 + 12 * i);
            shown.push_back(cookieArea());
            pause();
        }
        EXPECT_TRUE(undoButton->isEnabled());
        const int kept = int(scene->layerCap());
        for (int i = 1; i < kept; ++i) {
            scene->undoFrostings(nullptr);
            ASSERT_TRUE(game.step(1));
            EXPECT_TRUE(cookieArea() == shown[c.strokes - 1 - i]) << "undo " << i << " shows the stroke before";
        }
        EXPECT_FALSE(undoButton->isEnabled()) << "the oldest stroke kept cannot be taken back";
        scene->undoFrostings(nullptr);
        ASSERT_TRUE(game.step(1));
        EXPECT_TRUE(cookieArea() == shown[c.strokes - kept]) << "undo past the oldest kept stroke changes nothing";
        EXPECT_EQ(scene->layerCount(), 1u);
        EXPECT_EQ(scene->snapshotCount(), 1u);
        pressNext();
        EXPECT_EQ(storedIds().size(), 1u);
        game.stop();
    }
}

TEST_F(FrostingScene, ComingBackRestoresTheStoredLayersAndEmptiesTheComponent) {
    enter("phone-hd", ChooseFrostingScene::kSceneKey);
    stroke(kCookieX - 40, kCookieX + 40);
    pause();
    frostingScene()->_didSelectItemInTable(2);
    stroke(kCookieX - 40, kCookieX + 40, kCookieY + 30);
    harness::CapturedFrame painted = frame();
    pressNext();
    ASSERT_EQ(storedIds(), (std::vector<std::string>{"0", "1", "2"}));

    show(ChooseFrostingScene::kSceneKey);
    ChooseFrostingScene* scene = frostingScene();
    EXPECT_TRUE(scene->hasFrosting());
    EXPECT_EQ(scene->frostingIds(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(scene->snapshotCount(), 3u);
    EXPECT_TRUE(cookie()->frosting()->frostingArray().empty()) << "the visit holds the layers until next";

    // The last layer is shown where it was painted.
    harness::CapturedFrame restored = frame();
    for (auto [dx, dy] : {std::pair{0.f, 0.f}, std::pair{-30.f, 30.f}, std::pair{30.f, 0.f}, std::pair{0.f, -45.f}})
        EXPECT_TRUE(same(at(painted, kCookieX + dx, kCookieY + dy, 2), at(restored, kCookieX + dx, kCookieY + dy, 2), 24))
            << dx << ", " << dy;

    // Painting goes on over the restored layers, and undo walks back through them.
    pause();
    stroke(kCookieX - 40, kCookieX + 40, kCookieY - 30);
    EXPECT_EQ(scene->frostingIds(), (std::vector<std::string>{"0", "1", "2", "1"}));
    scene->undoFrostings(nullptr);
    scene->undoFrostings(nullptr);
    EXPECT_EQ(scene->frostingIds(), (std::vector<std::string>{"0", "1"}));

    scene->backToPreviousScene(nullptr);
    ASSERT_TRUE(game.step(2));
    EXPECT_TRUE(cookie()->frosting()->frostingArray().empty()) << "back discards the frosting";
}

TEST_F(FrostingScene, AFastStrokeReportedAsADoubleTapIsSavedAsShown) {
    enter("phone-hd", ChooseFrostingScene::kSceneKey);
    ChooseFrostingScene* scene = frostingScene();
    // A tap and, at once, a stroke: the fan-out reports the stroke's start as a double tap.
    ASSERT_TRUE(game.tap(CGPointMake(kCookieX - 40, kCookieY + 40)));
    stroke(kCookieX - 40, kCookieX + 40);
    EXPECT_EQ(scene->layerCount(), 3u);
    EXPECT_EQ(scene->snapshotCount(), 3u);
    harness::CapturedFrame shown = frame();
    pressNext();

    std::vector<FoodRecord> records = cookie()->frosting()->frostingArray();
    ASSERT_EQ(records.size(), 3u);
    const PlistValue::Bytes& png = records.back()["imageData"].asData();
    CGImage saved;
    ASSERT_TRUE(ns::decodePNG(png.data(), png.size(), saved));
    ASSERT_EQ(saved.width, 640u);
    int differing = 0;
    for (float x = kCookieX - 50; x <= kCookieX + 50; x += 5) {
        for (float y : {kCookieY - 20, kCookieY, kCookieY + 20, kCookieY + 40}) {
            const uint8_t* p = &saved.pixels[(size_t(y * 2) * saved.width + size_t(x * 2)) * 4];
            differing += !same(p, at(shown, x, y, 2), 12);
        }
    }
    EXPECT_EQ(differing, 0) << "the stored picture is the cookie as shown";
}

TEST_F(FrostingScene, ASnapshotThatCannotBeReadBackOrEncodedKeepsTheStoredFrosting) {
    enter("phone-hd", ChooseFrostingScene::kSceneKey);
    stroke(kCookieX - 30, kCookieX + 30);
    pressNext();
    ASSERT_EQ(storedIds(), (std::vector<std::string>{"0", "1"}));
    const std::vector<FoodRecord> stored = cookie()->frosting()->frostingArray();

    for (const char* failure : {"could not be read back", "could not be encoded"}) {
        SCOPED_TRACE(failure);
        ChooseFrostingScene* failing = nullptr;
        if (std::string(failure) == "could not be read back") {
            failing = replaceFrostingScene<UnreadableFrostingScene>();
        } else {
            auto* gated = replaceFrostingScene<GatedFrostingScene>();
            gated->gate->release(true);
            failing = gated;
        }
        show(ChooseFrostingScene::kSceneKey);
        ASSERT_EQ(frostingScene(), failing);
        EXPECT_EQ(failing->layerCount(), 2u);

        stroke(kCookieX - 30, kCookieX + 30, kCookieY + 30);
        LogCapture log;
        pressNext();
        std::vector<FoodRecord> kept = cookie()->frosting()->frostingArray();
        EXPECT_TRUE(log.contains(failure));
        ASSERT_EQ(kept.size(), stored.size());
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(kept[i].isSameRecord(stored[i]));
    }
}

TEST_F(FrostingScene, NextShowsThePaintedCookieAtOnceAndASaveMadeMeanwhileWaitsForItsPictures) {
    enter("phone-hd", ChooseToppingScene::kSceneKey);
    auto* gated = replaceFrostingScene<GatedFrostingScene>();
    GateOpener opener{gated->gate};
    show(ChooseFrostingScene::kSceneKey);
    ASSERT_EQ(frostingScene(), gated);
    harness::CapturedFrame plain = frame();
    stroke(kCookieX - 40, kCookieX + 40);
    harness::CapturedFrame painted = frame();

    // The toppings scene comes up while the records' pictures are still held back.
    pressNext();
    ASSERT_EQ(game.currentSceneKey(), ChooseToppingScene::kSceneKey);
    harness::CapturedFrame toppings = frame();
    auto showsThePaintedCookie = [&](const harness::CapturedFrame& shown) {
        int differing = 0;
        for (float x = kCookieX - 50; x <= kCookieX + 50; x += 10)
            for (float y : {kCookieY - 20, kCookieY, kCookieY + 20})
                differing += !same(at(painted, x, y, 2), at(shown, x, y, 2));
        return differing == 0;
    };
    EXPECT_TRUE(showsThePaintedCookie(toppings));
    EXPECT_FALSE(same(at(plain, kCookieX, kCookieY, 2), at(toppings, kCookieX, kCookieY, 2)))
        << "the stroke shows";

    // A save of the cookie begun now writes it with its pictures once they are made.
    storeOneCookie();
    UserData* user = root()->userData();
    user->saveGameState();
    gated->gate->release();
    user->finishPendingSaves();
    std::vector<FoodRecord> saved;
    {
        NSAutoreleasePool pool;
        UserData* loaded = UserData::loadGameState();
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->foodArray()->count(), 1u);
        saved = static_cast<Food*>(loaded->foodArray()->objectAtIndex(0))->frosting()->frostingArray();
    }
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["id"].asString(), "0");
    EXPECT_EQ(saved[1]["id"].asString(), "1");
    const PlistValue::Bytes& png = saved[1]["imageData"].asData();
    CGImage picture;
    ASSERT_TRUE(ns::decodePNG(png.data(), png.size(), picture));
    ASSERT_EQ(picture.width, 640u);
    int differing = 0;
    for (float x = kCookieX - 50; x <= kCookieX + 50; x += 10) {
        const uint8_t* p = &picture.pixels[(size_t(kCookieY * 2) * picture.width + size_t(x * 2)) * 4];
        differing += !same(p, at(painted, x, kCookieY, 2), 12);
    }
    EXPECT_EQ(differing, 0) << "the saved picture is the cookie as painted";

    // Entered from the saved records alone, the toppings scene shows the same cookie.
    Frosting* frosting = cookie()->frosting();
    frosting->clearFrostingArray();
    for (const FoodRecord& record : saved) frosting->addFrosting(record);
    ASSERT_EQ(frosting->newestTexture(), nullptr);
    show("EatCookieScene");
    show(ChooseToppingScene::kSceneKey);
    EXPECT_TRUE(showsThePaintedCookie(frame()));
}

TEST_F(FrostingScene, APaintingWhoseRecordsCannotBeMadeGivesWayInTheToppingsSceneToTheCookieKept) {
    enter("phone-hd", ChooseFrostingScene::kSceneKey);
    stroke(kCookieX - 30, kCookieX + 30);
    pressNext();
    ASSERT_EQ(game.currentSceneKey(), ChooseToppingScene::kSceneKey);
    const harness::CapturedFrame kept = frame();
    const std::vector<FoodRecord> stored = cookie()->frosting()->frostingArray();

    // Next pressed at once hands the picture over in a fresh texture; after a
    // pause, in the one made meanwhile.
    for (bool pauseBeforeNext : {false, true}) {
        SCOPED_TRACE(pauseBeforeNext ? "next after a pause" : "next at once");
        auto* gated = replaceFrostingScene<GatedFrostingScene>();
        GateOpener opener{gated->gate};
        show(ChooseFrostingScene::kSceneKey);
        ASSERT_EQ(frostingScene(), gated);
        const harness::CapturedFrame before = frame();
        stroke(kCookieX - 40, kCookieX + 40, kCookieY + 30);
        ASSERT_EQ(gated->layerCount(), 3u);
        if (pauseBeforeNext) {
            ASSERT_TRUE(game.wait(1.0));
        }
        const harness::CapturedFrame painted = frame();

        // The points where the new stroke changed the cookie.
        std::vector<CGPoint> changed;
        for (float x = kCookieX - 50; x <= kCookieX + 50; x += 5)
            for (float y = kCookieY - 20; y <= kCookieY + 50; y += 5)
                if (!same(at(painted, x, y, 2), at(before, x, y, 2))) changed.push_back(CGPointMake(x, y));
        ASSERT_FALSE(changed.empty()) << "the stroke shows";
        auto shows = [&](const harness::CapturedFrame& shown, const harness::CapturedFrame& expected) {
            return std::all_of(changed.begin(), changed.end(),
                               [&](CGPoint p) { return same(at(shown, p.x, p.y, 2), at(expected, p.x, p.y, 2), 12); });
        };

        LogCapture log;
        pressNext();
        ASSERT_EQ(game.currentSceneKey(), ChooseToppingScene::kSceneKey);
        EXPECT_TRUE(shows(frame(), painted)) << "the painting is shown while its records are made";

        gated->gate->release(true);
        std::vector<FoodRecord> records = cookie()->frosting()->frostingArray();  // waits for the encoding
        ASSERT_TRUE(game.step(2));
        EXPECT_TRUE(log.contains("could not be encoded"));
        ASSERT_EQ(records.size(), stored.size());
        for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(records[i].isSameRecord(stored[i]));
        EXPECT_EQ(cookie()->frosting()->newestTexture(), nullptr);
        EXPECT_TRUE(shows(frame(), kept)) << "the cookie shown is the one kept";
    }
}
