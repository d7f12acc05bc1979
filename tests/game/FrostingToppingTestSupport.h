#pragma once
// The game run under the harness and taken straight to one making scene,
// without transitions, with frames read back in points of the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GeneratedBundle.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "harness/GameHarness.h"
#include "model/Food.h"
#include "shell/GameHandler.h"
#include "shell/SceneManager.h"

class MakingSceneTestBase : public ::testing::Test {
protected:
    void SetUp() override { ns::setBundlePath(generatedBundle()); }
    void TearDown() override {
        game.stop();
        ns::setBundlePath("");
    }

    // Starts the game on a device ("phone" is a small-memory one) and shows the scene.
    void enter(const std::string& device, const std::string& sceneKey) {
        ASSERT_TRUE(game.start(device)) << game.lastError();
        NSUserDefaults::standardUserDefaults().setBool(false, "transition");
        ASSERT_TRUE(game.step(2));
        show(sceneKey);
    }
    void show(const std::string& sceneKey) {
        ASSERT_TRUE(game.changeScene(sceneKey)) << game.lastError();
        // The chooser fills in over the first frames.
        ASSERT_TRUE(game.wait(0.5));
        ASSERT_EQ(game.currentSceneKey(), sceneKey);
    }
    template <class T> static T* scene(const std::string& key) {
        return dynamic_cast<T*>(GameHandler::existingInstance()->sceneManager()->sceneForKey(key));
    }
    static Food* cookie() { return GameHandler::existingInstance()->food(); }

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

    harness::GameHarness game;
};
