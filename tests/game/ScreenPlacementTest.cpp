// Where things are seen on each device. The cookie from the shape scene to
// the eating scene: on its tray, in the oven, on its plate, and (the frosting
// scene's picture being what the later scenes show) still on the plate after
// the frosting and topping scenes have handed it on, its frosting on it and
// its toppings where they were placed on it; taps answered where the cookie
// is drawn; the plates of a small-memory tablet in the window; the cookie box's picture
// on its doily; the eating scene's buttons inside the window and its titles
// apart; the main menu's and the Twitter scene's texts whole on one line and
// the Twitter scene's buttons inside the window; the mixing scene's dough over
// the middle of its bowl and in it however it is turned; the shapes on the
// phones' tray clear of its rim; the loading scene's start hint where the main menu's
// start button stands. A thing is found by what it draws: the frame with it less the frame
// without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "CCLabelTTF.h"
#include "CCRenderTexture.h"
#include "MakingSceneTestSupport.h"
#include "ScopedEnv.h"
#include "assets/AssetManager.h"
#include "model/Dough.h"
#include "model/Shape.h"
#include "scenes/BakeCookieScene.h"
#include "scenes/ChooseCookieShapeScene.h"
#include "scenes/ChooseFrostingScene.h"
#include "scenes/ChooseToppingScene.h"
#include "scenes/CookieComposer.h"
#include "scenes/CookieStorageScene.h"
#include "scenes/EatCookieScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainMenuScene.h"
#include "scenes/MixingScene.h"
#include "scenes/TwitterScene.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/CookieHitShapes.h"
#include "ui/CaptionTarget.h"
#include "ui/UIButton.h"
#include "ui/UIController.h"

namespace {

class CookiePlacement : public MakingSceneHarness, public ::testing::WithParamInterface<const char*> {
protected:
    // The game on the device of the parameter, its cookie of dough 2 and shape 3.
    bool startWithCookie() {
        if (!startGame(GetParam())) return false;
        static_cast<Dough*>(cookie()->componentsForKey(kDoughComponentKey))->setDoughId(2);
        static_cast<Shape*>(cookie()->componentsForKey(kShapeComponentKey))->setShapeId(3);
        return true;
    }

    // One stroke of chocolate frosting across `middle` (GL points).
    bool frostOneStroke(ChooseFrostingScene* frosting, CGPoint middle) {
        frosting->_didSelectItemInTable(2);
        return game.drag(window(CGPointMake(middle.x - 30, middle.y)), window(CGPointMake(middle.x + 30, middle.y)),
                         0.3) &&
               game.step(2);
    }

    harness::CapturedFrame frame() {
        harness::CapturedFrame f;
        EXPECT_TRUE(game.capturePixels(&f)) << game.lastError();
        return f;
    }

    // The centre, in GL points, of the pixels within `around` (GL points)
    // that change when the node is hidden; false when it draws nothing there.
    // (The chooser below fills in over frames of its own.)
    bool drawnCentre(CCNode* node, CGRect around, CGPoint* centre) {
        if (!node) return false;
        return drawnCentre([node](bool shown) { node->setVisible(shown); }, around, centre);
    }
    template <class Show> bool drawnCentre(Show show, CGRect around, CGPoint* centre) {
        CGRect drawn;
        if (!drawnBounds(show, around, &drawn)) return false;
        *centre = CGPointMake(drawn.origin.x + drawn.size.width / 2, drawn.origin.y + drawn.size.height / 2);
        return true;
    }
    // The same pixels' bounds, in GL points.
    template <class Show> bool drawnBounds(Show show, CGRect around, CGRect* bounds) {
        if (!game.step(1)) return false;
        harness::CapturedFrame with = frame();
        show(false);
        if (!game.step(1)) return false;
        without = frame();
        show(true);
        if (with.rgba.size() != without.rgba.size() || with.width == 0) return false;
        const float scale = float(with.width) / game.windowSize().width;
        const int x0 = std::max(0, int(around.origin.x * scale));
        const int x1 = std::min(with.width, int((around.origin.x + around.size.width) * scale));
        const int y0 = std::max(0, int((game.windowSize().height - around.origin.y - around.size.height) * scale));
        const int y1 = std::min(with.height, int((game.windowSize().height - around.origin.y) * scale));
        int left = with.width, right = -1, top = with.height, bottom = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* a = with.pixel(x, y);
                const uint8_t* b = without.pixel(x, y);
                bool differs = false;
                for (int k = 0; k < 3; ++k) differs = differs || std::abs(int(a[k]) - int(b[k])) > 24;
                if (!differs) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (right < 0) return false;
        *bounds = CGRectMake(left / scale, game.windowSize().height - (bottom + 1) / scale, (right + 1 - left) / scale,
                             (bottom + 1 - top) / scale);
        return true;
    }

    harness::CapturedFrame without;  // the last frame without the node

    CGRect everywhere() const { return CGRectMake(0, 0, game.windowSize().width, game.windowSize().height); }

    // Every item of the menus draws inside the window.
    void expectInWindow(std::initializer_list<CCMenu*> menus) {
        const float width = game.windowSize().width;
        for (CCMenu* menu : menus) {
            ASSERT_NE(menu, nullptr);
            for (uint32_t i = 0; i < menu->children()->count(); ++i) {
                auto* item = dynamic_cast<CCNode*>(menu->children()->objectAtIndex(i));
                // A picture's and its words' shared touch area draws nothing.
                if (!item || !item->visible() || dynamic_cast<CaptionTarget*>(item)) continue;
                CGRect drawn;
                ASSERT_TRUE(drawnBounds([item](bool shown) { item->setVisible(shown); }, everywhere(), &drawn));
                const CGPoint corner = menu->convertToWorldSpace(item->boundingBox().origin);
                const float right = corner.x + item->boundingBox().size.width;
                SCOPED_TRACE(::testing::Message() << "menu item " << i << " at x " << corner.x << " to " << right
                                                  << ", drawn from " << drawn.origin.x << " to "
                                                  << drawn.origin.x + drawn.size.width);
                // Cut: the item reaches past the edge and draws up to it (a clear margin of its picture may stick out).
                EXPECT_FALSE(corner.x < 0 && drawn.origin.x < 4) << "cut at the left edge";
                EXPECT_FALSE(right > width && drawn.origin.x + drawn.size.width > width - 4) << "cut at the right edge";
            }
        }
    }

    // The label (shown or hidden through `node`) draws its whole text on one line.
    void expectOneLine(CCLabelTTF* label, CCNode* node) {
        ASSERT_TRUE(label && node);
        SCOPED_TRACE(label->string());
        CGRect drawn;
        ASSERT_TRUE(drawnBounds([node](bool shown) { node->setVisible(shown); }, everywhere(), &drawn));
        CCLabelTTF* oneLine = CCLabelTTF::labelWithString(label->string(), label->fontName(), label->fontSize());
        ASSERT_NE(oneLine, nullptr);
        const float scale = label->scaleX() * (node == label ? 1.0f : node->scaleX());
        EXPECT_GE(drawn.size.width, (oneLine->contentSize().width - 6) * scale) << "the text is wrapped or cut";
        EXPECT_LE(drawn.size.height, label->fontSize() * 1.4f * scale) << "the text takes more than one line";
    }

    // How far from a prop its cookie is looked for: 120 points across the phones' 320, in proportion wider.
    float nearby() const { return 120.0f * game.windowSize().width / 320.0f; }

    static CGPoint boxCentre(CCNode* node) {
        CGRect box = node->boundingBox();
        return CGPointMake(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    }

    // The hit shapes answer where the node draws the cookie: around the middle
    // of what is drawn near `near`, and not on the bare plate beside it.
    void expectHitsWhereDrawn(CCNode* drawnCookie, CookieHitShapes* shapes, CCNode* scene, CGPoint near) {
        ASSERT_TRUE(drawnCookie && shapes && scene);
        CGRect drawn;
        ASSERT_TRUE(drawnBounds([drawnCookie](bool shown) { drawnCookie->setVisible(shown); },
                                CGRectMake(near.x - nearby(), near.y - nearby(), 2 * nearby(), 2 * nearby()), &drawn));
        const CGPoint mid = CGPointMake(drawn.origin.x + drawn.size.width / 2, drawn.origin.y + drawn.size.height / 2);
        const float dx = drawn.size.width * 0.25f, dy = drawn.size.height * 0.25f;
        const CGPoint inside[] = {{0, 0}, {-dx, 0}, {dx, 0}, {0, -dy}, {0, dy}};
        for (const CGPoint& t : inside) {
            const CGPoint at = CGPointMake(mid.x + t.x, mid.y + t.y);
            EXPECT_GT(shapes->checkChipmunkVerticesWithLocation(at, scene->position()), 0)
                << "a tap at (" << at.x << ", " << at.y << ") misses the cookie drawn there";
        }
        const float out = 12;
        const CGPoint beside[] = {{drawn.origin.x - out, mid.y}, {drawn.origin.x + drawn.size.width + out, mid.y}};
        for (const CGPoint& at : beside)
            EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(at, scene->position()), 0)
                << "a tap at (" << at.x << ", " << at.y << "), beside the cookie drawn, hits";
    }

    // The cookie stands centred on the prop, within a few points.
    void expectOn(CCNode* cookie, CCNode* prop, const char* where, bool horizontalOnly = false) {
        SCOPED_TRACE(where);
        ASSERT_NE(prop, nullptr);
        const CGPoint target = boxCentre(prop);
        const float reach = nearby();
        CGPoint seen;
        ASSERT_TRUE(drawnCentre(cookie, CGRectMake(target.x - reach, target.y - reach, 2 * reach, 2 * reach), &seen))
            << "the cookie draws nothing near it";
        EXPECT_NEAR(seen.x, target.x, 8.0f);
        if (!horizontalOnly) { EXPECT_NEAR(seen.y, target.y, 15.0f); }
    }
};

// The phones' tray and oven pictures fill their frames (the tablet's have
// margins of their own).
class PhoneTrayPlacement : public CookiePlacement {};

TEST_P(PhoneTrayPlacement, StaysOnItsTrayAndInTheOven) {
    ASSERT_TRUE(startWithCookie());

    auto* shapeScene = enter<ChooseCookieShapeScene>("ChooseShape");
    ASSERT_NE(shapeScene, nullptr);
    expectOn(shapeScene->cookieSprite(), shapeScene->worldLayer()->getChildByTag(5), "on the shape scene's tray");

    auto* bake = enter<BakeCookieScene>("BakeCookieScene");
    ASSERT_NE(bake, nullptr);
    // The oven's window stands at the middle of the oven, across.
    expectOn(bake->cookieSprite(), bake->worldLayer()->getChildByTag(8), "in the oven", true);
}

// Every shape lies on the shape scene's baking paper, clear of the tray's rim.
TEST_P(PhoneTrayPlacement, EveryShapeLiesClearOfTheTraysRim) {
    ASSERT_TRUE(startWithCookie());
    auto* shapeScene = enter<ChooseCookieShapeScene>("ChooseShape");
    ASSERT_NE(shapeScene, nullptr);
    CCNode* tray = shapeScene->worldLayer()->getChildByTag(5);
    ASSERT_NE(tray, nullptr);
    // Looked for only about the tray: the chooser below fills in over frames of its own.
    const CGRect box = tray->boundingBox();
    const CGRect around = CGRectMake(box.origin.x - 8, box.origin.y - 8, box.size.width + 16, box.size.height + 16);
    CGRect trayDrawn;
    ASSERT_TRUE(drawnBounds([tray](bool shown) { tray->setVisible(shown); }, around, &trayDrawn));
    // The rim and the paper's own margin, in points.
    const float clear = 16;
    for (int shapeId : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(::testing::Message() << "shape " << shapeId);
        shapeScene->_didSelectItemInTable(shapeId);
        CCNode* cookie = shapeScene->cookieSprite();
        ASSERT_NE(cookie, nullptr);
        CGRect drawn;
        ASSERT_TRUE(drawnBounds([cookie](bool shown) { cookie->setVisible(shown); }, trayDrawn, &drawn));
        EXPECT_GE(CGRectGetMinX(drawn), CGRectGetMinX(trayDrawn) + clear);
        EXPECT_LE(CGRectGetMaxX(drawn), CGRectGetMaxX(trayDrawn) - clear);
        EXPECT_GE(CGRectGetMinY(drawn), CGRectGetMinY(trayDrawn) + clear);
        EXPECT_LE(CGRectGetMaxY(drawn), CGRectGetMaxY(trayDrawn) - clear);
    }
}

TEST_P(CookiePlacement, StaysOnItsPlateThroughToTheEatingScene) {
    ASSERT_TRUE(startWithCookie());

    auto* frosting = enter<ChooseFrostingScene>("ChooseFrostings");
    ASSERT_NE(frosting, nullptr);
    expectOn(frosting->cookieSprite(), frosting->worldLayer()->getChildByTag(5), "on the frosting scene's plate");
    // One stroke of chocolate frosting across the cookie, then on: the frosting picture is what the later
    // scenes show.
    CCNode* plate = frosting->worldLayer()->getChildByTag(5);
    const CGPoint middle = boxCentre(plate);
    ASSERT_TRUE(frostOneStroke(frosting, middle));
    // The frosting picture of the stroke, shown without the cookie over it, covers the cookie.
    CCSpriteTouchable* layer = frosting->cookieSprite();
    ASSERT_TRUE(layer && layer->children() && layer->children()->count() == 1);
    auto* cover = dynamic_cast<CCNode*>(layer->children()->objectAtIndex(0));
    ASSERT_NE(cover, nullptr);
    cover->setVisible(false);
    {
        SCOPED_TRACE("the frosting picture");
        CGPoint seen;
        ASSERT_TRUE(drawnCentre(static_cast<CCNode*>(layer), CGRectMake(middle.x - 120, middle.y - 120, 240, 240), &seen));
        EXPECT_NEAR(seen.x, middle.x, 8.0f);
        EXPECT_NEAR(seen.y, middle.y, 8.0f);
    }
    cover->setVisible(true);
    frosting->moveToNextScene(nullptr);
    ASSERT_TRUE(game.step(3));

    auto* topping = scene<ChooseToppingScene>("ChooseToppings");
    ASSERT_EQ(game.currentSceneKey(), "ChooseToppings");
    expectOn(topping->cookieSprite(), topping->worldLayer()->getChildByTag(6), "on the topping scene's plate");
    {
        SCOPED_TRACE("the topping scene's hit shapes");
        expectHitsWhereDrawn(topping->cookieSprite(), topping->hitShapes(), topping,
                             boxCentre(topping->worldLayer()->getChildByTag(6)));
    }

    auto* eat = enter<EatCookieScene>("EatCookieScene");
    ASSERT_NE(eat, nullptr);
    expectOn(eat->cookieTexture(), eat->worldLayer()->getChildByTag(4), "on the eating scene's plate");
}

// A tablet of 256 MB: the plates of the decorating and eating scenes in the
// window, the cookie on each.
class SmallMemoryTabletPlacement : public CookiePlacement {};

TEST_P(SmallMemoryTabletPlacement, PlatesStayInTheWindowWithTheCookieOnThem) {
    ScopedEnv device("ZC_DEVICE", std::string(GetParam()));
    ScopedEnv model("ZC_DEVICE_MODEL", std::string("iPad1,1"));  // the first tablet: 256 MB
    ASSERT_TRUE(startGame(""));
    ASSERT_FALSE(AssetManager::hasHighMemory());
    static_cast<Shape*>(cookie()->componentsForKey(kShapeComponentKey))->setShapeId(3);
    const CGRect screen = everywhere();
    auto expectInside = [&](CCNode* plate, const char* where) {
        SCOPED_TRACE(where);
        ASSERT_NE(plate, nullptr);
        const CGRect box = plate->boundingBox();
        const bool inside = box.origin.x >= 0 && box.origin.y >= 0 && CGRectGetMaxX(box) <= screen.size.width &&
                            CGRectGetMaxY(box) <= screen.size.height;
        EXPECT_TRUE(inside) << "the plate reaches from (" << box.origin.x << ", "
                                                    << box.origin.y << ") to (" << CGRectGetMaxX(box) << ", "
                                                    << CGRectGetMaxY(box) << ")";
    };
    auto* frosting = enter<ChooseFrostingScene>("ChooseFrostings");
    ASSERT_NE(frosting, nullptr);
    expectInside(frosting->worldLayer()->getChildByTag(5), "frosting");
    expectOn(frosting->cookieSprite(), frosting->worldLayer()->getChildByTag(5), "on the frosting scene's plate");
    auto* topping = enter<ChooseToppingScene>("ChooseToppings");
    ASSERT_NE(topping, nullptr);
    expectInside(topping->worldLayer()->getChildByTag(6), "topping");
    expectOn(topping->cookieSprite(), topping->worldLayer()->getChildByTag(6), "on the topping scene's plate");
    auto* eat = enter<EatCookieScene>("EatCookieScene");
    ASSERT_NE(eat, nullptr);
    expectInside(eat->worldLayer()->getChildByTag(4), "eating");
    expectOn(eat->cookieTexture(), eat->worldLayer()->getChildByTag(4), "on the eating scene's plate");
}

// The cookie box on every device.
class BoxPicturePlacement : public CookiePlacement {};

TEST_P(BoxPicturePlacement, LiesOnItsDoily) {
    ASSERT_TRUE(startWithCookie());
    auto* eat = enter<EatCookieScene>("EatCookieScene");
    ASSERT_NE(eat, nullptr);
    eat->storeCookie();
    ASSERT_TRUE(game.wait(0.5));
    auto* box = scene<CookieStorageScene>("CookieStorage");
    ASSERT_EQ(game.currentSceneKey(), "CookieStorage");
    for (int i = 0; box->isDrawingPictures() && i < 30; ++i) ASSERT_TRUE(game.step(1));
    ASSERT_EQ(box->pictureButtons().size(), 1u);
    UIButton* button = box->pictureButtons()[0];

    const CGSize win = game.windowSize();
    CGPoint seen;
    ASSERT_TRUE(drawnCentre([button](bool shown) { button->setHidden(!shown); }, CGRectMake(0, 0, win.width, win.height),
                            &seen))
        << "the box shows no picture";
    // Without the picture: from its centre the doily reaches as far each way.
    const float scale = float(without.width) / win.width;
    auto isTray = [&](float x, float y) {  // the tray's cream, not the doily's white or its ring
        const int px = int(x * scale), py = int((win.height - y) * scale);
        if (px < 0 || py < 0 || px >= without.width || py >= without.height) return true;
        const uint8_t* p = without.pixel(px, py);
        return std::abs(p[0] - 255) < 8 && std::abs(p[1] - 246) < 8 && std::abs(p[2] - 222) < 8;
    };
    auto reach = [&](float dx, float dy) {
        float n = 0;
        while (n < 120 && !isTray(seen.x + dx * n, seen.y + dy * n)) n += 0.5f;
        return n;
    };
    const float left = reach(-1, 0), right = reach(1, 0), down = reach(0, -1), up = reach(0, 1);
    EXPECT_GT(std::min({left, right, down, up}), 20.0f) << "no doily under the picture";
    EXPECT_NEAR(left, right, 8.0f) << "the picture is off its doily across";
    EXPECT_NEAR(up, down, 8.0f) << "the picture is off its doily up or down";
}

// The eating scene on every device.
class EatingScreenPlacement : public CookiePlacement {};

TEST_P(EatingScreenPlacement, ButtonsStayInTheWindowAndTheTitlesApart) {
    ASSERT_TRUE(startGame(GetParam()));
    auto* eat = enter<EatCookieScene>("EatCookieScene");
    ASSERT_NE(eat, nullptr);
    expectInWindow({eat->buttonMenu(), eat->textMenu()});

    CCNode* lets = eat->worldLayer()->getChildByTag(9);
    CCNode* eatTitle = eat->worldLayer()->getChildByTag(10);
    ASSERT_TRUE(lets && eatTitle);
    CGRect letsDrawn, eatDrawn;
    ASSERT_TRUE(drawnBounds([lets](bool shown) { lets->setVisible(shown); }, everywhere(), &letsDrawn));
    ASSERT_TRUE(drawnBounds([eatTitle](bool shown) { eatTitle->setVisible(shown); }, everywhere(), &eatDrawn));
    EXPECT_LT(letsDrawn.origin.x + letsDrawn.size.width, eatDrawn.origin.x) << "\"let's\" runs into \"eat!\"";
}

// The eating scene: the cookie plain, then frosted with a topping placed at
// its middle, lies on the plate, and bites land where it is drawn.
class EatingCookiePlacement : public CookiePlacement {};

TEST_P(EatingCookiePlacement, TheCookieItsToppingsAndItsBitesLieOnThePlate) {
    ASSERT_TRUE(startWithCookie());

    auto* eat = enter<EatCookieScene>("EatCookieScene");
    ASSERT_NE(eat, nullptr);
    expectOn(eat->cookieTexture(), eat->worldLayer()->getChildByTag(4), "the plain cookie on the eating scene's plate");

    auto* frosting = enter<ChooseFrostingScene>("ChooseFrostings");
    ASSERT_NE(frosting, nullptr);
    CGPoint middle;
    ASSERT_TRUE(drawnCentre(static_cast<CCNode*>(frosting->cookieSprite()), everywhere(), &middle));
    ASSERT_TRUE(frostOneStroke(frosting, middle));
    frosting->moveToNextScene(nullptr);
    ASSERT_TRUE(game.step(3));

    auto* topping = scene<ChooseToppingScene>("ChooseToppings");
    ASSERT_EQ(game.currentSceneKey(), "ChooseToppings");
    const CGPoint toppingPlate = boxCentre(topping->worldLayer()->getChildByTag(6));
    ASSERT_TRUE(drawnCentre(static_cast<CCNode*>(topping->cookieSprite()),
                            CGRectMake(toppingPlate.x - nearby(), toppingPlate.y - nearby(), 2 * nearby(), 2 * nearby()),
                            &middle));
    // Off the middle, so that a topping offset that differs from the cookie's shows.
    const CGPoint fromMiddle = CGPointMake(nearby() * 0.2f, nearby() * 0.15f);
    topping->addToppings(CGPointMake(middle.x + fromMiddle.x, middle.y + fromMiddle.y));
    ASSERT_EQ(topping->toppingCount(), 1u);
    topping->moveToNextScene(nullptr);
    ASSERT_TRUE(game.step(3));

    eat = scene<EatCookieScene>("EatCookieScene");
    ASSERT_EQ(game.currentSceneKey(), "EatCookieScene");
    CCNode* plate = eat->worldLayer()->getChildByTag(4);
    expectOn(eat->cookieTexture(), plate, "the frosted cookie on the eating scene's plate");
    const CGPoint centre = boxCentre(plate);
    CGPoint seen;
    ASSERT_TRUE(drawnCentre(static_cast<CCNode*>(eat->cookieTexture()),
                            CGRectMake(centre.x - nearby(), centre.y - nearby(), 2 * nearby(), 2 * nearby()), &seen));
    ASSERT_EQ(eat->composer()->toppingSprites().size(), 1u);
    const CGPoint placed = eat->composer()->toppingSprites()[0]->position();
    EXPECT_NEAR(placed.x - seen.x, fromMiddle.x, 4.0f) << "the topping moved on the cookie across";
    EXPECT_NEAR(placed.y - seen.y, fromMiddle.y, 4.0f) << "the topping moved on the cookie up or down";

    // Taps around the middle of what is drawn all bite.
    expectHitsWhereDrawn(eat->cookieTexture(), eat->hitShapes(), eat, centre);
}

// The mixing scene places the dough by its centre and the bowl by its
// corner; the dough stands over the middle of the bowl all the same.
TEST_P(CookiePlacement, TheMixingDoughStandsOverTheMiddleOfTheBowl) {
    ASSERT_TRUE(startWithCookie());
    auto* mixing = enter<MixingScene>(MixingScene::kSceneKey);
    ASSERT_NE(mixing, nullptr);
    CGPoint dough, bowl;
    ASSERT_TRUE(drawnCentre(static_cast<CCNode*>(mixing->cookieSprite()), everywhere(), &dough));
    ASSERT_TRUE(drawnCentre(mixing->worldLayer()->getChildByTag(2), everywhere(), &bowl));
    EXPECT_NEAR(dough.x, bowl.x, 0.02f * game.windowSize().width);
}

// Stirring turns the dough about the point it is placed by: whichever way
// the finger leads it, the dough stays over the bowl, and on the phones
// (turned about its middle) below the back of the bowl's rim.
TEST_P(CookiePlacement, TheMixingDoughStaysInTheBowlWhileItTurns) {
    ASSERT_TRUE(startWithCookie());
    auto* mixing = enter<MixingScene>(MixingScene::kSceneKey);
    ASSERT_NE(mixing, nullptr);
    CCNode* dough = mixing->cookieSprite();
    CCNode* bowl = mixing->worldLayer()->getChildByTag(2);
    ASSERT_TRUE(dough && bowl);
    CGRect bowlDrawn;
    ASSERT_TRUE(drawnBounds([bowl](bool shown) { bowl->setVisible(shown); }, everywhere(), &bowlDrawn));
    // The top of what the bowl draws is its spoon's tip, a little above the rim.
    const bool turnsAboutItsMiddle = dough->anchorPoint().x == 0.5f;
    for (float turn = 0; turn < 360; turn += 45) {
        SCOPED_TRACE(::testing::Message() << "turned " << -turn);
        dough->setRotation(-turn);
        CGRect drawn;
        ASSERT_TRUE(drawnBounds([dough](bool shown) { dough->setVisible(shown); }, everywhere(), &drawn));
        EXPECT_GE(CGRectGetMinX(drawn), CGRectGetMinX(bowlDrawn));
        EXPECT_LE(CGRectGetMaxX(drawn), CGRectGetMaxX(bowlDrawn));
        EXPECT_GE(CGRectGetMinY(drawn), CGRectGetMinY(bowlDrawn));
        if (turnsAboutItsMiddle) { EXPECT_LE(CGRectGetMaxY(drawn), CGRectGetMaxY(bowlDrawn)); }
    }
}

// At the launch's cross-fade the main menu's start button takes over from
// the loading scene's "Tap to Start": the two stand on one middle.
class StartHintPlacement : public CookiePlacement {};

TEST_P(StartHintPlacement, TheMenusStartButtonTakesOverWhereTheLoadingHintStood) {
    ASSERT_TRUE(startGame(GetParam()));
    ASSERT_TRUE(game.step(2));
    ASSERT_EQ(game.currentSceneKey(), "LoadingScene");
    auto* loading = scene<LoadingScene>("LoadingScene");
    ASSERT_NE(loading, nullptr);
    CGPoint hint;
    ASSERT_TRUE(drawnCentre(loading->worldLayer()->getChildByTag(LoadingScene::kStartHintTag), everywhere(), &hint));
    auto* menuScene = enter<MainMenuScene>("MainMenuScene");
    ASSERT_NE(menuScene, nullptr);
    ASSERT_NE(menuScene->uiController(), nullptr);
    CCNode* startButton = menuScene->uiController()->getButton(MainMenuScene::kStartType);
    CGPoint start;
    ASSERT_TRUE(drawnCentre(startButton, everywhere(), &start));
    EXPECT_NEAR(hint.x, start.x, 0.01f * game.windowSize().width);
}

// The main menu on every device.
class MainMenuPlacement : public CookiePlacement {};

// Side by side, a larger text reads as the more important one: both pills' words share a size.
TEST_P(MainMenuPlacement, TextItemsShowTheirWholeTextOnOneLineAtOneSize) {
    ASSERT_TRUE(startGame(GetParam()));
    ASSERT_TRUE(game.changeScene("MainMenuScene"));
    ASSERT_TRUE(game.step(2));
    auto* menuScene = scene<MainMenuScene>("MainMenuScene");
    ASSERT_NE(menuScene, nullptr);
    auto* texts = dynamic_cast<CCMenu*>(menuScene->worldLayer()->getChildByTag(MainMenuScene::kTextMenuTag));
    ASSERT_TRUE(texts && texts->children() && texts->children()->count() > 0);
    std::set<float> sizes;
    for (uint32_t i = 0; i < texts->children()->count(); ++i) {
        auto* item = dynamic_cast<CCMenuItemLabel*>(texts->children()->objectAtIndex(i));
        ASSERT_NE(item, nullptr);
        auto* label = dynamic_cast<CCLabelTTF*>(item->label());
        expectOneLine(label, item);
        if (label) sizes.insert(label->fontSize());
    }
    EXPECT_EQ(sizes.size(), 1u);
}

// The in-game Twitter scene on every device.
class TwitterScreenPlacement : public CookiePlacement {
protected:
    // The Twitter scene's form on the test's device; null (with a failure) when it does not show.
    CCLayer* formLayer() {
        EXPECT_TRUE(startGame(GetParam()));
        EXPECT_TRUE(game.changeScene("TwitterScene"));
        EXPECT_TRUE(game.step(2));
        auto* twitter = scene<TwitterScene>("TwitterScene");
        EXPECT_NE(twitter, nullptr);
        CCLayer* ui = twitter ? twitter->uiLayer() : nullptr;
        EXPECT_NE(ui, nullptr);
        return ui;
    }
};

TEST_P(TwitterScreenPlacement, ButtonsStayInTheWindowAndTheLabelsOnOneLine) {
    CCLayer* ui = formLayer();
    ASSERT_NE(ui, nullptr);
    expectInWindow({dynamic_cast<CCMenu*>(ui->getChildByTag(TwitterScene::kIconMenuTag)),
                    dynamic_cast<CCMenu*>(ui->getChildByTag(TwitterScene::kTextMenuTag))});

    CCNode* panel = ui->getChildByTag(TwitterScene::kPanelTag);
    ASSERT_TRUE(panel && panel->children());
    for (uint32_t i = 0; i < panel->children()->count(); ++i)
        if (auto* label = dynamic_cast<CCLabelTTF*>(panel->children()->objectAtIndex(i))) expectOneLine(label, label);
}

// Each field's caption reads as large as the form's other words and stands
// with its own bar, nearer it than the other bar and on neither; the bullets
// lie inside the form's box (12 points into the 320-point picture, behind a
// border 3 wide) on every device.
TEST_P(TwitterScreenPlacement, CaptionsMatchTheFormsWordsAndStandWithTheirOwnFields) {
    CCLayer* ui = formLayer();
    ASSERT_NE(ui, nullptr);
    auto drawn = [&](CCNode* node) {
        CGRect box{};
        EXPECT_TRUE(node && drawnBounds([node](bool shown) { node->setVisible(shown); }, everywhere(), &box));
        return box;
    };
    // The remember-me words at their drawn size: the panel's smaller scale.
    CCNode* panel = ui->getChildByTag(TwitterScene::kPanelTag);
    ASSERT_TRUE(panel && panel->children());
    CCLabelTTF* remember = nullptr;
    for (uint32_t i = 0; i < panel->children()->count() && !remember; ++i)
        remember = dynamic_cast<CCLabelTTF*>(panel->children()->objectAtIndex(i));
    ASSERT_NE(remember, nullptr);
    const float rememberSize =
        remember->fontSize() * remember->scaleY() * std::min(panel->scaleX(), panel->scaleY());

    const int circles[] = {TwitterScene::kUsernameCircleTag, TwitterScene::kPasswordCircleTag};
    const int bars[] = {TwitterScene::kUsernameBarTag, TwitterScene::kPasswordBarTag};
    const float formLeft = game.windowSize().width * (12 + 3) / 320.0f;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "username" : "password");
        CCNode* circle = ui->getChildByTag(circles[k]);
        ASSERT_NE(circle, nullptr);
        auto* caption = dynamic_cast<CCLabelTTF*>(circle->getChildByTag(TwitterScene::kCaptionTag));
        ASSERT_NE(caption, nullptr);
        const CGRect words = drawn(caption);
        CCLabelTTF* sameSize = CCLabelTTF::labelWithString(caption->string(), caption->fontName(), rememberSize);
        ASSERT_NE(sameSize, nullptr);
        EXPECT_GE(words.size.width, 0.75f * sameSize->contentSize().width)
            << "drawn " << words.size.width << " wide; at the size of \"remember me\" "
            << sameSize->contentSize().width;

        float gap[2];
        for (int b = 0; b < 2; ++b) {
            const CGRect bar = drawn(ui->getChildByTag(bars[b]));
            EXPECT_FALSE(CGRectIntersectsRect(words, bar)) << "the caption runs into bar " << b;
            gap[b] = std::max(CGRectGetMinY(words) - CGRectGetMaxY(bar), CGRectGetMinY(bar) - CGRectGetMaxY(words));
        }
        EXPECT_LT(gap[k], gap[1 - k]) << "nearer the other field's bar than its own";

        caption->setVisible(false);
        const CGRect bullet = drawn(circle);
        caption->setVisible(true);
        EXPECT_GE(CGRectGetMinX(bullet), formLeft) << "the bullet sticks out of the form";
    }
}

std::string deviceName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Phones, PhoneTrayPlacement, ::testing::Values("phone", "phone-hd"), deviceName);
INSTANTIATE_TEST_SUITE_P(Devices, CookiePlacement, ::testing::Values("phone", "phone-hd", "tablet"), deviceName);
INSTANTIATE_TEST_SUITE_P(Devices, EatingCookiePlacement, ::testing::Values("phone", "phone-hd", "tablet"),
                         deviceName);
INSTANTIATE_TEST_SUITE_P(Devices, EatingScreenPlacement, ::testing::Values("phone", "phone-hd", "tablet"),
                         deviceName);
INSTANTIATE_TEST_SUITE_P(Devices, StartHintPlacement, ::testing::Values("phone", "phone-hd", "tablet"), deviceName);
INSTANTIATE_TEST_SUITE_P(Devices, MainMenuPlacement, ::testing::Values("phone", "phone-hd", "tablet"), deviceName);
INSTANTIATE_TEST_SUITE_P(Devices, TwitterScreenPlacement, ::testing::Values("phone", "phone-hd", "tablet"),
                         deviceName);
INSTANTIATE_TEST_SUITE_P(Tablet, SmallMemoryTabletPlacement, ::testing::Values("tablet"), deviceName);
INSTANTIATE_TEST_SUITE_P(Devices, BoxPicturePlacement, ::testing::Values("phone", "phone-hd", "tablet"), deviceName);

}  // namespace
