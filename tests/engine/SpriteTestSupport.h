#pragma once
// A headless GL view driven by the director, for the sprite, batch, atlas,
// frame and animation tests: textures made from pixels or PNG files written
// on the fly, scenes drawn for real and read back from the RGB565 buffer.
#include "LogCapture.h"
#include "HeadlessDirectorTest.h"
#include "TempDir.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CCAnimationCache.h"
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "image/PngWriter.h"

namespace spritefx {

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};
inline constexpr RGBA kRed{255, 0, 0, 255};
inline constexpr RGBA kGreen{0, 255, 0, 255};
inline constexpr RGBA kBlue{0, 0, 255, 255};
inline constexpr RGBA kWhite{255, 255, 255, 255};
inline constexpr RGBA kBlack{0, 0, 0, 255};
inline constexpr RGBA kClear{0, 0, 0, 0};

// Pixels of a picture, row 0 at the top.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;

    Picture(uint32_t w, uint32_t h, RGBA fill = kClear) : width(w), height(h), rgba(size_t(w) * h * 4) {
        fillRect(0, 0, w, h, fill);
    }
    void fillRect(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, RGBA c) {
        for (uint32_t y = y0; y < y0 + h && y < height; ++y)
            for (uint32_t x = x0; x < x0 + w && x < width; ++x) {
                uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
    }
};

// Four opaque quadrants: red top left, green top right, blue bottom left, white bottom right.
inline Picture quadrants(uint32_t size) {
    Picture p(size, size);
    uint32_t h = size / 2;
    p.fillRect(0, 0, h, h, kRed);
    p.fillRect(h, 0, h, h, kGreen);
    p.fillRect(0, h, h, h, kBlue);
    p.fillRect(h, h, h, h, kWhite);
    return p;
}


class SpriteGLTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop();  // this thread is the main thread
        CCConfiguration::purgeSharedConfiguration();
        openView();
    }

    void TearDown() override {
        pool.drain();
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        for (int i = 0; i < 3; ++i) NSRunLoop::mainRunLoop()->runOnce();  // deferred texture deletions
        closeView();
        CCConfiguration::setGLExtensionsOverride(std::nullopt);
        CCConfiguration::purgeSharedConfiguration();
        ccContentScaleFactor = 1.0f;
        ns::setBundlePath("");
    }

    // An RGBA8888 texture of the picture (straight alpha), autoreleased.
    static CCTexture2D* textureOf(const Picture& p) {
        auto* t = new CCTexture2D();
        bool made = t->initWithData(p.rgba.data(), kCCTexture2DPixelFormat_RGBA8888, p.width, p.height,
                                    CGSizeMake(float(p.width), float(p.height)));
        EXPECT_TRUE(made);
        return ns_autorelease(t);
    }

    // Writes the picture as a PNG in the test's folder; answers its absolute path.
    std::string writePNG(const std::string& name, const Picture& p) const {
        std::filesystem::path path = std::filesystem::path(dir) / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(ns::writePNG(path.string(), int(p.width), int(p.height), p.rgba.data()));
        return path.string();
    }
    std::string pathOf(const std::string& name) const { return (std::filesystem::path(dir) / name).string(); }

    // Runs the scene for one frame with the orthographic projection and reads the buffer back.
    void drawFrame(CCScene* scene, float scale = 1.0f) {
        if (scale != ccContentScaleFactor || !laidOut) {
            director->setContentScaleFactor(scale);
            view->layoutIfNeeded();
            laidOut = true;
        }
        director->setProjection(kCCDirectorProjection2D);
        if (director->runningScene() != scene) {
            if (director->runningScene())
                director->replaceScene(scene);
            else
                director->runWithScene(scene);
        }
        clock.advance(1.0 / 60);
        director->drawScene();
        readBack();
    }


    // The colour at a point in points (origin bottom left).
    RGBA at(float x, float y) const {
        int px = int(x * ccContentScaleFactor), py = int(y * ccContentScaleFactor);
        if (px < 0 || py < 0 || px >= width || py >= height) return kBlack;
        const uint8_t* p = &pixels[(size_t(py) * width + px) * 4];
        return {p[0], p[1], p[2], 255};
    }

    static bool near(RGBA a, RGBA b, int tolerance = 10) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    static std::string show(RGBA c) {
        return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
    }

    NSAutoreleasePool pool;
    ns::ScopedFakeClock clock{1000.0};
    TempDir temp{"zc-sprites"};
    std::string dir = temp.str();
    bool laidOut = false;
};

#define EXPECT_COLOUR(actual, expected) \
    EXPECT_TRUE(near((actual), (expected))) << "got " << show(actual) << ", expected " << show(expected)

}  // namespace spritefx
