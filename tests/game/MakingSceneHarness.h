#pragma once
// The whole game under the harness, entered straight into one making scene:
// headless, plain scene changes (no cross-fade), the generated bundle. Points
// of the scene's GL space are turned into window points for the touches.
#include <gtest/gtest.h>

#include <string>

#include "GeneratedBundle.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "foundation/AppPaths.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "harness/GameHarness.h"
#include "shell/GameConstants.h"
#include "shell/GameHandler.h"
#include "shell/SceneManager.h"
#include "touch/TouchHandler.h"

class MakingSceneHarness : public ::testing::Test {
protected:
    void SetUp() override { ns::setBundlePath(generatedBundle()); }
    void TearDown() override {
        game.stop();
        ns::setBundlePath("");
    }

    bool startGame(const std::string& device = "phone-hd") {
        if (!game.isRunning() && !game.start(device)) return false;
        NSUserDefaults::standardUserDefaults().setBool(false, kDefaultsTransition);
        return true;
    }

    // Changes to the scene and lets it settle; null when it is not of that class.
    template <class T> T* enter(const char* key) {
        if (!game.changeScene(key) || !game.step(2)) return nullptr;
        return dynamic_cast<T*>(root()->sceneManager()->sceneForKey(key));
    }

    static GameHandler* root() { return GameHandler::existingInstance(); }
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

    harness::GameHarness game;
};
