#pragma once
// The whole game under the harness for the making scenes: a fresh home, the
// device profile of the test, scenes entered by key, taps on nodes where a
// player would put a finger, and what a visit leaves behind (nodes, touch
// registrations, views over the GL view).
#include <gtest/gtest.h>

#include <string>

#include "GeneratedBundle.h"
#include "CCDirector.h"
#include "CCMenu.h"
#include "CCNode.h"
#include "Platforms/Linux/EAGLView.h"
#include "Support/CCArray.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "harness/GameHarness.h"
#include "scenes/MakingScene.h"
#include "shell/GameHandler.h"
#include "shell/SceneManager.h"
#include "touch/TouchHandler.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"

namespace makingfx {

class MakingSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setBundlePath(generatedBundle());
        startOn("phone-hd");
    }
    void TearDown() override {
        UIApplication::sharedApplication()->setURLOpener({});
        game.stop();
        ns::setBundlePath("");
    }

    void startOn(const std::string& device) {
        if (game.isRunning()) game.stop();
        ASSERT_TRUE(game.start(device)) << game.lastError();
        ASSERT_TRUE(game.wait(0.5));
    }

    static SceneManager* scenes() {
        GameHandler* root = GameHandler::existingInstance();
        return root ? root->sceneManager() : nullptr;
    }
    static GameHandler* root() { return GameHandler::existingInstance(); }
    template <class T> static T* scene(const char* key) { return dynamic_cast<T*>(scenes()->sceneForKey(key)); }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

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

}  // namespace makingfx
