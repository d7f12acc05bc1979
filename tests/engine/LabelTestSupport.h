#pragma once
// Shared by the label tests: a temporary bundle (the shaders plus the pictures
// and font files a test writes), a headless view with the director attached,
// one drawn frame read back from the colour buffer, and solid-colour pictures.
#include "HeadlessDirectorTest.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "CCLabelBMFont.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "Platforms/Linux/EAGLView.h"
#include "TextureTestSupport.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"

namespace labelfx {

// A folder standing in for the application bundle: the engine's shaders plus
// what the test writes into it.
class TempBundle {
public:
    TempBundle() {
        const std::filesystem::path shaders = std::filesystem::path(ZC_TEST_DATA_DIR) / ".." / ".." / "resources" / "shaders";
        for (const auto& entry : std::filesystem::directory_iterator(shaders))
            std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    const std::filesystem::path& dir() const { return dir_; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const texfx::Bytes& bytes) const { texfx::writeFile(dir_ / name, bytes); }
    void writeText(const std::string& name, const std::string& text) const {
        std::ofstream out(dir_ / name, std::ios::binary);
        out << text;
    }

private:
    TempDir temp_{"zc-labels"};
    std::filesystem::path dir_ = temp_.path();
};

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A picture of w x h pixels, transparent except for the filled rectangles.
class PngPicture {
public:
    PngPicture(uint32_t w, uint32_t h) : w_(w), h_(h), pixels_(size_t(w) * h * 4, 0) {}
    // (x, y) from the top-left corner, in pixels.
    PngPicture& fill(uint32_t x, uint32_t y, uint32_t w, uint32_t h, RGBA c) {
        for (uint32_t yy = y; yy < std::min(y + h, h_); ++yy)
            for (uint32_t xx = x; xx < std::min(x + w, w_); ++xx) {
                uint8_t* p = &pixels_[(size_t(yy) * w_ + xx) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        return *this;
    }
    texfx::Bytes png() const { return texfx::makeRGBAPNG(w_, h_, pixels_); }

private:
    uint32_t w_, h_;
    std::vector<uint8_t> pixels_;
};

// A headless 320 x 480 view with the director attached, on a bundle of the test's own.
class LabelDrawTest : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop();  // this thread is the main thread
        openView(false, bundle.dir().string());
    }
    void TearDown() override {
        CCLabelBMFont::purgeCachedData();
        closeView();
        CCTextureCache::purgeSharedTextureCache();
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        for (int i = 0; i < 3; ++i) NSRunLoop::mainRunLoop()->runOnce();
        pool.drain();
        ccContentScaleFactor = 1.0f;
        ns::setBundlePath("");
    }

    // Attaches the view at a content scale, in a 2D projection (pixels map 1:1 to points x scale).
    void attach(float scale = 1.0f) {
        director->setOpenGLView(view);
        director->setContentScaleFactor(scale);
        view->layoutIfNeeded();
        director->setProjection(kCCDirectorProjection2D);
    }

    // Runs the scene (or keeps the running one) and draws one frame; reads it back.
    void drawFrame(CCScene* scene = nullptr) {
        if (scene) {
            if (director->runningScene()) director->replaceScene(scene);
            else director->runWithScene(scene);
        }
        clock.advance(1.0 / 60);
        director->drawScene();
        readBack();
    }

    ccColor3B at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool near(ccColor3B a, ccColor3B b, int tolerance = 8) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    // Bounding box, in pixels, of the pixels matching `match`; zero when none.
    template <class Match> CGRect extentWhere(Match match) const {
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (match(at(x, y))) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0) return CGRectZero;
        return CGRectMake(float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1));
    }
    CGRect extentOf(ccColor3B c) const {
        return extentWhere([&](ccColor3B p) { return near(p, c); });
    }
    // Pixels brighter than black, anywhere.
    CGRect extentOfAnything() const {
        return extentWhere([](ccColor3B p) { return p.r + p.g + p.b > 24; });
    }
    int countWhere(CGRect r, ccColor3B c) const {
        int n = 0;
        for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y)
            for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x)
                if (x >= 0 && y >= 0 && x < width && y < height && near(at(x, y), c)) ++n;
        return n;
    }

    TempBundle bundle;
    NSAutoreleasePool pool;
    ns::ScopedFakeClock clock{1000.0};
};

}  // namespace labelfx
