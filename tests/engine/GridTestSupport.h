#pragma once
// A headless 320 x 480 GL view driven by the director, for the grid, grid
// effect, camera and grid transition tests: a scene of four coloured
// quadrants that shows any shift or mirror, frames on a fixed step, and the
// RGB565 buffer read back.
#include "HeadlessDirectorTest.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "PreconditionText.h"
#include "Support/CCRandom.h"
#include "foundation/Assert.h"
#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"

namespace gridfx {

// Quadrant colours of the painted scene.
inline constexpr ccColor3B kBottomLeft = ccBLUE;
inline constexpr ccColor3B kBottomRight = ccWHITE;
inline constexpr ccColor3B kTopLeft = ccRED;
inline constexpr ccColor3B kTopRight = ccGREEN;

class GridGLTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop();  // this thread is the main thread
        openView();
        view->layoutIfNeeded();
        ccGridRandom().seed(1);
    }
    void TearDown() override {
        pool.drain();
        closeView();
        pool.drain();
        ccContentScaleFactor = 1.0f;
        ns::setBundlePath("");
    }

    void setScale(float scale) {
        director->setContentScaleFactor(scale);
        view->layoutIfNeeded();
        director->setProjection(director->projection());
    }

    // A layer of four window-sized quadrants (in points); autoreleased.
    static CCLayer* quadrants(CGSize size = CGSizeMake(320, 480)) {
        CCLayer* layer = CCLayer::node();
        const float w = size.width / 2, h = size.height / 2;
        auto block = [&](ccColor3B c, float x, float y) {
            CCLayerColor* b = CCLayerColor::layerWithColor(ccc4(c.r, c.g, c.b, 255), w, h);
            b->setPosition(CGPointMake(x, y));
            layer->addChild(b);
        };
        block(kBottomLeft, 0, 0);
        block(kBottomRight, w, 0);
        block(kTopLeft, 0, h);
        block(kTopRight, w, h);
        return layer;
    }

    // A scene holding `content`; autoreleased.
    static CCScene* sceneWith(CCNode* content) {
        CCScene* scene = CCScene::node();
        scene->addChild(content);
        return scene;
    }

    void show(CCScene* scene) {
        if (director->runningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
    }

    void frame() {
        clock.advance(kStep);
        director->drawScene();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // The colour at a pixel, origin bottom left.
    ccColor3B at(int x, int y) const {
        const uint8_t* p = rgbaAt(x, y);
        return {p[0], p[1], p[2]};
    }
    static bool near(ccColor3B got, ccColor3B want, int tolerance = 12) {
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }
    static std::string str(ccColor3B c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }

    static constexpr float kStep = 1.0f / 64;  // exact in binary: frame counts do not drift

    NSAutoreleasePool pool;
    ns::ScopedFakeClock clock{1000.0};
};

#define EXPECT_PIXEL(x, y, colour) \
    EXPECT_TRUE(near(at(x, y), colour)) << "at (" << (x) << "," << (y) << "): " << str(at(x, y))

}  // namespace gridfx
