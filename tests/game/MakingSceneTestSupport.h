#pragma once
// The whole game under the harness, entered at a making scene: the generated
// bundle, a fresh home, scenes entered by key, touches in window points, and
// what a visit leaves behind (nodes, touch registrations, views over the GL
// view). One base for the game's life; three ways in on top of it, for the
// tests that start on the phone with cross-fades, those that pick the device
// and skip the cross-fade, and those that work in the scene's GL points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GeneratedBundle.h"
#include "CCDirector.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "CCNode.h"
#include "Platforms/Linux/EAGLView.h"
#include "Support/CCArray.h"
#include "foundation/AppPaths.h"
#include "foundation/NSBundle.h"
#include "data/UserData.h"
#include "foundation/NSUserDefaults.h"
#include "harness/GameHarness.h"
#include "model/Food.h"
#include "scenes/MakingScene.h"
#include "shell/GameConstants.h"
#include "shell/GameHandler.h"
#include "shell/SceneManager.h"
#include "touch/TouchHandler.h"
#include "services/MailingListManager.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"

class MakingSceneFixture : public ::testing::Test {
protected:
    void SetUp() override { ns::setBundlePath(generatedBundle()); }
    void TearDown() override {
        game.stop();
        ns::setBundlePath("");
    }

    static GameHandler* root() { return GameHandler::existingInstance(); }
    static SceneManager* scenes() { return root() ? root()->sceneManager() : nullptr; }
    template <class T> static T* scene(const std::string& key) { return dynamic_cast<T*>(scenes()->sceneForKey(key)); }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    static Food* cookie() { return root()->food(); }
    // A copy of the shared cookie kept in the box, as storing it would.
    static void storeOneCookie() {
        Food* copy = Food::food();
        for (const char* key : GAME_SCENE_ALL_COMPONENTS) {
            auto* c = static_cast<FoodComponent*>(cookie()->componentsForKey(key)->copy());
            copy->setFoodComponents(c, key);
            c->release();
        }
        root()->userData()->foodArray()->addObject(copy);
    }
    // The first launch may offer the sign-up form in the dough scene; the main
    // menu's Play asks the form's rule first, but these tests enter the scenes
    // directly, so the offer is taken back.
    static void withoutSignUpOffer() {
        if (MailingListManager* m = MailingListManager::sharedManager()) m->setCanShow(false);
    }

    // Nodes under the node, itself included.
    static int countNodes(CCNode* node) {
        if (!node) return 0;
        int n = 1;
        if (CCArray* children = node->children())
            for (uint32_t i = 0; i < children->count(); ++i)
                n += countNodes(dynamic_cast<CCNode*>(children->objectAtIndex(i)));
        return n;
    }
    // The touch fan-out's delegates once its queues are applied.
    static uint32_t touchDelegates() {
        TouchHandler* handler = TouchHandler::sharedInstance();
        handler->processCachedDelegates();
        return handler->delegateCount();
    }
    static size_t viewsOverGL() {
        EAGLView* view = CCDirector::sharedDirector()->openGLView();
        return view ? view->subviews().size() : 0;
    }

    harness::GameHarness game;
};

namespace makingfx {

// Started on a high-density phone, scene changes with their cross-fade.
class MakingSceneTest : public MakingSceneFixture {
protected:
    void SetUp() override {
        MakingSceneFixture::SetUp();
        startOn("phone-hd");
    }
    void TearDown() override {
        UIApplication::sharedApplication()->setURLOpener({});
        MakingSceneFixture::TearDown();
    }

    void startOn(const std::string& device) {
        if (game.isRunning()) game.stop();
        ASSERT_TRUE(game.start(device)) << game.lastError();
        withoutSignUpOffer();
        ASSERT_TRUE(game.wait(0.5));
    }

    // Changes to the scene and lets the cross-fade end.
    void enter(const char* key) {
        ASSERT_TRUE(game.changeScene(key)) << game.lastError();
        settle();
    }
    // Past the 2 s cross-fade of a scene change.
    void settle() { ASSERT_TRUE(game.wait(2.2)); }

    // A tap at the middle of the node as it stands on screen.
    void tapNode(CCNode* node) {
        ASSERT_NE(node, nullptr);
        CGSize size = node->contentSize();
        CGPoint world = node->convertToWorldSpace(CGPointMake(size.width / 2, size.height / 2));
        CGSize win = CCDirector::sharedDirector()->winSize();
        ASSERT_TRUE(game.tap(CGPointMake(world.x, win.height - world.y))) << game.lastError();
    }
};

}  // namespace makingfx

// Started on the test's device and taken straight to one scene without
// cross-fades, with frames read back in points of the window.
class MakingSceneTestBase : public MakingSceneFixture {
protected:
    // Starts the game on a device ("phone" is a small-memory one) and shows the scene.
    void enter(const std::string& device, const std::string& sceneKey) {
        ASSERT_TRUE(game.start(device)) << game.lastError();
        withoutSignUpOffer();
        defaults().setBool(false, "transition");
        ASSERT_TRUE(game.step(2));
        show(sceneKey);
    }
    void show(const std::string& sceneKey) {
        ASSERT_TRUE(game.changeScene(sceneKey)) << game.lastError();
        // The chooser fills in over the first frames.
        ASSERT_TRUE(game.wait(0.5));
        ASSERT_EQ(game.currentSceneKey(), sceneKey);
    }

    harness::CapturedFrame frame() {
        harness::CapturedFrame f;
        EXPECT_TRUE(game.capturePixels(&f)) << game.lastError();
        return f;
    }
    // The pixel under a point of the window (top-left origin).
    static const uint8_t* at(const harness::CapturedFrame& f, float x, float y, float scale) {
        return f.pixel(int(x * scale), int(y * scale));
    }
    static bool same(const uint8_t* a, const uint8_t* b, int tolerance = 8) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
        return true;
    }
};

// Plain scene changes (no cross-fade); points of the scene's GL space turned
// into window points for the touches.
class MakingSceneHarness : public MakingSceneFixture {
protected:
    bool startGame(const std::string& device = "phone-hd") {
        if (!game.isRunning() && !game.start(device)) return false;
        withoutSignUpOffer();
        defaults().setBool(false, kDefaultsTransition);
        return true;
    }

    // Changes to the scene and lets it settle; null when it is not of that class.
    template <class T> T* enter(const char* key) {
        if (!game.changeScene(key) || !game.step(2)) return nullptr;
        return scene<T>(key);
    }

    static TouchHandler* touches() { return root()->touchHandler(); }
    static bool listens(NSObject* delegate) {
        CCArray* live = touches()->delegates();
        return live && live->containsObject(delegate);
    }
    // GL points (origin bottom left) to window points (origin top left).
    CGPoint window(CGPoint gl) const { return CGPointMake(gl.x, game.windowSize().height - gl.y); }
    bool tapGL(CGPoint gl) { return game.tap(window(gl)); }

    // Whether every item of the menu takes touches.
    static bool menuEnabled(CCMenu* menu) {
        bool all = true;
        for (uint32_t i = 0; menu && menu->children() && i < menu->children()->count(); ++i)
            if (auto* item = dynamic_cast<CCMenuItem*>(menu->children()->objectAtIndex(i))) all = all && item->isEnabled();
        return all;
    }
};
