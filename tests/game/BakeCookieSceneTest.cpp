// The bake scene: the finger angle snaps the dial to a step (bounds open,
// the top sector and the bounds themselves step 7), the step's single-
// precision divisor gives the tint, and in the running game only a touch
// that began on the dial or the cookie and moved bakes; the alert comes 0.5 s
// of zoom plus one second per step after release, back is off from release,
// and back before baking writes nothing and leaves the touch fan-out.
#include <gtest/gtest.h>

#include "MakingSceneTestSupport.h"
#include "UndrawnFrames.h"
#include "CCLayer.h"
#include "data/CookiesConfig.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Temperature.h"
#include "scenes/BakeCookieScene.h"
#include "scenes/FingerAngle.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/UIAlertView.h"
#include "ui/UIController.h"

namespace {

constexpr int kArrowMenuTag = 5;

Temperature* sharedTemperature() {
    return dynamic_cast<Temperature*>(
        GameHandler::existingInstance()->food()->componentsForKey(kTemperatureComponentKey));
}

}  // namespace

TEST(BakeCookieSteps, TheFingerAngleSnapsToTheFirstOpenIntervalThatHoldsIt) {
    struct Case {
        float angle;
        int32_t step;
    };
    const Case cases[] = {
        {0.0f, 7},    {22.5f, 7},   {-22.5f, 7},   {67.5f, 7},   {-247.5f, 7}, {22.6f, 1},   {22.4f, 7},
        {-22.4f, 7},  {45.0f, 1},   {67.6f, 2},    {89.9f, 2},   {-247.6f, 2}, {-270.0f, 2}, {-202.5f, 7},
        {-225.0f, 3}, {-180.0f, 4}, {-135.0f, 5},  {-90.0f, 6},  {-45.0f, 7},  {-67.5f, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(BakeCookieScene::ovenStepForAngle(c.angle), c.step) << "angle " << c.angle;
}

TEST(BakeCookieSteps, AFingerAroundANodeGivesTheAngleThatTurnsItsTopToTheFinger) {
    const CGPoint node = CGPointMake(160, 275);
    struct Case {
        CGPoint finger;
        float angle;
        int32_t step;
    };
    const Case cases[] = {
        {{160, 375}, 0.0f, 7},     // straight above
        {{260, 375}, 45.0f, 1},    // above and to the right
        {{260, 275}, -270.0f, 2},  // right
        {{160, 175}, -180.0f, 4},  // below
        {{60, 275}, -90.0f, 6},    // left
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(fingerAngle(node, c.finger), c.angle);
        EXPECT_EQ(BakeCookieScene::ovenStepForAngle(fingerAngle(node, c.finger)), c.step);
    }
}

TEST(BakeCookieSteps, TheTintDividesBySinglePrecisionDivisors) {
    const float divisors[] = {1.2000000477f, 1.3000000715f, 1.4000000954f, 1.5000001192f,
                              1.6000001431f, 1.7000001669f, 1.8000001907f};
    for (int32_t step = 1; step <= 7; ++step) EXPECT_EQ(BakeCookieScene::bakeDivisor(step), divisors[step - 1]);
    EXPECT_NE(BakeCookieScene::bakeDivisor(7), 1.8f) << "not the decimal value";

    struct Case {
        float channel;
        int32_t step;
        int32_t tint;
    };
    const Case cases[] = {
        {0, 1, 0}, {0, 7, 0}, {200, 1, -33}, {255, 7, -113},
        {21, 3, -6},  // a decimal 1.4 would give -5
        {255, 1, -42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BakeCookieScene::bakeTint(c.channel, c.step), c.tint) << c.channel << " at step " << c.step;
}

class BakeCookieSceneTest : public MakingSceneHarness {
protected:
    BakeCookieScene* enterBake() {
        if (!startGame()) return nullptr;
        sharedTemperature()->resetComponent();
        return enter<BakeCookieScene>(BakeCookieScene::kSceneKey);
    }
    // Window point of the dial's pivot, offset in window points.
    CGPoint nearDial(BakeCookieScene* scene, float dx, float dy) const {
        CGPoint d = window(scene->dial()->position());
        return CGPointMake(d.x + dx, d.y + dy);
    }
};

TEST_F(BakeCookieSceneTest, ATouchWithoutAMoveBakesNothing) {
    BakeCookieScene* scene = enterBake();
    ASSERT_NE(scene, nullptr) << game.lastError();
    ASSERT_TRUE(game.tap(nearDial(scene, 0, 0)));
    EXPECT_EQ(scene->ovenTimer(), 0);
    EXPECT_FALSE(scene->didTapDial()) << "disarmed at the end of the touch";
    ASSERT_TRUE(game.wait(10.0));
    EXPECT_EQ(game.visibleAlertCount(), 0);
    Temperature* t = sharedTemperature();
    EXPECT_EQ(t->red(), 0);
    EXPECT_EQ(t->green(), 0);
    EXPECT_EQ(t->blue(), 0);
    EXPECT_TRUE(scene->uiController()->getButton(kMakingBackButton)->isEnabled());
    EXPECT_TRUE(listens(scene));

    // A drag begun away from the dial and the cookie turns nothing.
    ASSERT_TRUE(game.drag(CGPointMake(300, 20), nearDial(scene, 100, 0), 0.2));
    EXPECT_EQ(scene->ovenTimer(), 0);
    EXPECT_FLOAT_EQ(scene->dial()->rotation(), 0.0f);
}

TEST_F(BakeCookieSceneTest, ReleaseBakesTheTintAndTheAlertComesAfterTheZoomAndOneSecondPerStep) {
    struct Case {
        CGPoint fingerOffset;  // window points from the dial
        int32_t step;
    };
    const Case cases[] = {{{100, 0}, 2}, {{0, 100}, 4}};
    // Whether the dial's red pointer covers the point this far from the pivot (window points).
    auto pointerAt = [&](BakeCookieScene* scene, CGPoint offset) {
        harness::CapturedFrame frame;
        if (!game.capturePixels(&frame)) return false;
        const float scale = float(frame.width) / game.windowSize().width;
        const CGPoint p = nearDial(scene, offset.x, offset.y);
        const uint8_t* px = frame.pixel(int(p.x * scale), int(p.y * scale));
        return px[0] > 150 && px[1] < 110 && px[2] < 110;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        BakeCookieScene* scene = enterBake();
        ASSERT_NE(scene, nullptr) << game.lastError();
        Dough* dough = scene->dough();
        ASSERT_NE(dough, nullptr);
        PlistValue colour = root()->config()->getDoughColorDataWithId(dough->doughId());
        const CGPoint along = CGPointMake(c.fingerOffset.x * 0.3f, c.fingerOffset.y * 0.3f);
        EXPECT_TRUE(pointerAt(scene, CGPointMake(0, -30))) << "the pointer starts straight up";
        EXPECT_FALSE(pointerAt(scene, along));

        ASSERT_TRUE(game.touchDown(nearDial(scene, 0, 0)));
        ASSERT_TRUE(game.touchMove(nearDial(scene, c.fingerOffset.x, c.fingerOffset.y)));
        EXPECT_EQ(scene->ovenTimer(), c.step);
        EXPECT_FLOAT_EQ(scene->dial()->rotation(), 45.0f * c.step);
        ASSERT_TRUE(game.step(1));
        EXPECT_TRUE(pointerAt(scene, along)) << "the pointer shows the finger's step";
        EXPECT_FALSE(pointerAt(scene, CGPointMake(0, -30)));
        EXPECT_TRUE(scene->uiController()->getButton(kMakingBackButton)->isEnabled());
        ASSERT_TRUE(game.touchUp(nearDial(scene, c.fingerOffset.x, c.fingerOffset.y)));

        EXPECT_FALSE(scene->uiController()->getButton(kMakingBackButton)->isEnabled());
        EXPECT_FALSE(menuEnabled(dynamic_cast<CCMenu*>(scene->worldLayer()->getChildByTag(kArrowMenuTag))));
        Temperature* t = sharedTemperature();
        EXPECT_EQ(t->red(), BakeCookieScene::bakeTint(colour["redChannel"].asFloat(), c.step));
        EXPECT_EQ(t->green(), BakeCookieScene::bakeTint(colour["greenChannel"].asFloat(), c.step));
        EXPECT_EQ(t->blue(), BakeCookieScene::bakeTint(colour["blueChannel"].asFloat(), c.step));
        EXPECT_LT(t->red(), 0);

        // Further touches turn nothing.
        ASSERT_TRUE(game.drag(nearDial(scene, 0, 0), nearDial(scene, -100, 0), 0.1));
        EXPECT_EQ(scene->ovenTimer(), c.step);

        const long frames = long((0.5 + c.step) * 60);
        {
            UndrawnFrames baking;  // no check reads the zoom's or the steps' pixels
            ASSERT_TRUE(game.step(frames - 6 - 8));
        }
        EXPECT_EQ(game.visibleAlertCount(), 0);
        ASSERT_TRUE(game.step(12));
        ASSERT_EQ(game.visibleAlertCount(), 1);
        EXPECT_EQ(UIAlertView::visibleAlerts().back()->title(), "Your delicious cookie is done baking!");
        EXPECT_FLOAT_EQ(scene->dial()->rotation(), 0.0f) << "unwound";
        ASSERT_TRUE(game.answerAlert(0));
        ASSERT_TRUE(game.step(2));
        EXPECT_EQ(game.currentSceneKey(), "ChooseFrostings");
    }
}

TEST_F(BakeCookieSceneTest, BackBeforeBakingWritesNothingAndLeavesTheTouchFanOut) {
    for (bool arrow : {false, true}) {
        SCOPED_TRACE(arrow ? "back arrow" : "back label");
        BakeCookieScene* scene = enterBake();
        ASSERT_NE(scene, nullptr) << game.lastError();
        // Arm and turn without releasing into a bake: the touch ends beside nothing.
        ASSERT_TRUE(game.tap(nearDial(scene, 0, 0)));
        ASSERT_TRUE(listens(scene));
        CCMenuItem* back = scene->uiController()->getButton(kMakingBackButton);
        if (arrow) {
            auto* menu = dynamic_cast<CCMenu*>(scene->worldLayer()->getChildByTag(kArrowMenuTag));
            ASSERT_NE(menu, nullptr);
            back = dynamic_cast<CCMenuItem*>(menu->children()->objectAtIndex(0));
        }
        ASSERT_NE(back, nullptr);
        back->activate();
        ASSERT_TRUE(game.step(2));
        EXPECT_EQ(game.currentSceneKey(), "ChooseShape");
        ASSERT_TRUE(game.tap(CGPointMake(160, 150)));  // the tray
        EXPECT_FALSE(listens(scene)) << "a scene off the stage hears no touches";
        Temperature* t = sharedTemperature();
        EXPECT_EQ(t->red(), 0);
        EXPECT_EQ(t->green(), 0);
        EXPECT_EQ(t->blue(), 0);
    }
}
