// Colour and gradient layers drawn for real through the director on a
// headless view and read back from the RGB565 colour buffer.
#include "HeadlessDirectorTest.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"

namespace {
struct LayerPixel {
    float r, g, b;
};

std::ostream& operator<<(std::ostream& os, const LayerPixel& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
}  // namespace

class LayerDraw : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        openView();
    }
    void TearDown() override {
        closeView();
        pool.drain();
        ns::setBundlePath("");
    }

    // Draws one frame of a scene holding `layer` and reads the colour buffer back.
    void drawScene(CCNode* layer, float scale = 1) {
        director->setContentScaleFactor(scale);
        view->layoutIfNeeded();
        director->setProjection(kCCDirectorProjection2D);
        CCScene* scene = CCScene::node();
        scene->addChild(layer);
        director->runWithScene(scene);
        clock.advance(1.0 / 60);
        director->drawScene();
        readBack();
    }
    // The pixel at (x, y) in pixels from the bottom left.
    LayerPixel at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {float(p[0]), float(p[1]), float(p[2])};
    }
    // RGB565 keeps 5 or 6 bits a channel.
    static bool near(LayerPixel a, LayerPixel b, float tolerance = 10) {
        return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
               std::fabs(a.b - b.b) <= tolerance;
    }
    // Bounding box in pixels of what is not black; empty when all is.
    CGRect litExtent() const {
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                LayerPixel c = at(x, y);
                if (c.r + c.g + c.b < 24) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        if (x1 < 0) return CGRectZero;
        return CGRectMake(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    NSAutoreleasePool pool;
    ns::ScopedFakeClock clock{1000.0};
};

class LayerDrawScaled : public LayerDraw, public ::testing::WithParamInterface<float> {};

TEST_P(LayerDrawScaled, AHalfOpaqueColourLayerBlendsOverBlackInItsRectangle) {
    const float s = GetParam();
    CCLayerColor* layer = CCLayerColor::layerWithColor(ccc4(255, 128, 0, 128), 100, 60);
    layer->setPosition(CGPointMake(30, 40));  // its bottom-left corner: not relative to its anchor
    drawScene(layer, s);
    ASSERT_EQ(width, int(320 * s));

    CGRect lit = litExtent();
    EXPECT_NEAR(lit.origin.x, 30 * s, 1);
    EXPECT_NEAR(lit.origin.y, 40 * s, 1);
    EXPECT_NEAR(lit.size.width, 100 * s, 1);
    EXPECT_NEAR(lit.size.height, 60 * s, 1);

    const LayerPixel half{128, 64, 0};
    for (CGPoint p : {CGPointMake(32, 42), CGPointMake(80, 70), CGPointMake(127, 97)})
        EXPECT_TRUE(near(at(int(p.x * s), int(p.y * s)), half)) << at(int(p.x * s), int(p.y * s));
}

INSTANTIATE_TEST_SUITE_P(ContentScale, LayerDrawScaled, ::testing::Values(1.0f, 2.0f));

struct GradientDrawCase {
    const char* name;
    CGPoint vector;
    // Where the start colour (1) fades into the end colour (0) over the layer,
    // with (fx, fy) the fraction of the layer's width and height.
    std::function<float(float fx, float fy)> factor;
};

void PrintTo(const GradientDrawCase& c, std::ostream* os) { *os << c.name; }

class LayerDrawGradient : public LayerDraw, public ::testing::WithParamInterface<GradientDrawCase> {};

TEST_P(LayerDrawGradient, FadesFromStartToEndAlongTheVector) {
    const GradientDrawCase& k = GetParam();
    CCLayerGradient* layer = CCLayerGradient::layerWithColor(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255), k.vector);
    drawScene(layer);
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 480);

    for (float fx : {0.01f, 0.25f, 0.5f, 0.75f, 0.99f})
        for (float fy : {0.01f, 0.3f, 0.5f, 0.8f, 0.99f}) {
            const float f = k.factor(fx, fy);
            const LayerPixel want{255 * f, 0, 255 * (1 - f)};
            const LayerPixel got = at(int(fx * width), int(fy * height));
            EXPECT_TRUE(near(got, want, 12)) << "at (" << fx << ", " << fy << "): " << got << " want " << want;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Directions, LayerDrawGradient,
    ::testing::Values(GradientDrawCase{"Down", {0, -1}, [](float, float fy) { return fy; }},
                      GradientDrawCase{"Diagonal", {1, 1}, [](float fx, float fy) { return 1 - (fx + fy) / 2; }},
                      GradientDrawCase{"Steep", {2, 1},
                                       [](float fx, float fy) { return 1 - (2 * fx + fy) / 3; }}),
    [](const ::testing::TestParamInfo<GradientDrawCase>& info) { return std::string(info.param.name); });
