// UIKit views over the GL frame: a scene drawn through the director on a
// headless view with views added to the GL view, read back from the colour
// buffer after the overlay went on; the engine's GL state is left as it was.
#include "HeadlessDirectorTest.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <functional>
#include <string>

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCScene.h"
#include "Platforms/Linux/UIKitOverlay.h"
#include "foundation/Clock.h"
#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace {
// Channels are held as ints so the differences in near can go negative.
struct Rgb {
    int r, g, b;
};
// Lets gtest print an Rgb in the failure messages that the checks stream after EXPECT_TRUE.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// RGB565 keeps 5 or 6 bits a channel.
bool near(Rgb a, Rgb b, int tolerance = 12) {
    // Each channel is compared on its own. With the default tolerance, an expected (128, 0, 128)
    // accepts red and blue anywhere from 116 to 140.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

const Rgb kViewBlue{0, 0, 255};
const Rgb kViewRed{255, 0, 0};
}  // namespace

// Every TEST_P of this fixture runs once for each content scale listed at
// INSTANTIATE_TEST_SUITE_P, so each check below must hold at 1 and at 2.
class UIKitOverlayDraw : public HeadlessDirectorTest, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override { openView(); }
    void TearDown() override {
        // Iterates a copy of the list, since each removeFromSuperview changes what subviews()
        // holds. Views go before closeView, and the pool is drained after it.
        for (UIView* v : std::vector<UIView*>(view->subviews())) v->removeFromSuperview();
        closeView();
        pool.drain();
        ns::setBundlePath("");
    }

    // One frame of a blue scene, read back.
    void drawFrame(float scale) {
        // The scene is built on the first call of a test only. Later calls reuse it and change
        // just scale_, so a test passes the same scale every time.
        if (!scene) {
            director->setContentScaleFactor(scale);
            view->layoutIfNeeded();
            director->setProjection(kCCDirectorProjection2D);
            scene = CCScene::node();
            scene->addChild(CCLayerColor::layerWithColor(ccc4(0, 0, 255, 255)));
            director->runWithScene(scene);
        }
        // Time moves one sixtieth before each draw, which is what lets view animations advance
        // between frames.
        clock.advance(1.0 / 60);
        director->drawScene();
        // readBack fills width, height and the pixels that at() reads.
        readBack();
        scale_ = scale;
    }
    // The colour at a point of the view (points, origin top left).
    Rgb at(float x, float y) const {
        // Points become pixels through scale_, and rows are flipped because GL counts rows from
        // the bottom: at scale 2, y = 42 reads row height - 1 - 84.
        int px = int(x * scale_), py = height - 1 - int(y * scale_);
        const uint8_t* p = rgbaAt(px, py);
        // Alpha is dropped, so only the colour is compared.
        return {p[0], p[1], p[2]};
    }
    // Adds an opaque red subview to the GL view and returns it, so a case can change it before the
    // frame is drawn.
    UIView* redView(const CGRect& frame) {
        UIView* v = UIView::viewWithFrame(frame);
        v->setBackgroundColor(UIColor::redColor());
        view->addSubview(v);
        return v;
    }

    NSAutoreleasePool pool;
    // A fake clock starting at 1000 seconds; drawFrame and the animation test advance it by hand.
    ns::ScopedFakeClock clock{1000.0};
    CCScene* scene = nullptr;
    float scale_ = 1;
};

TEST_P(UIKitOverlayDraw, ViewsShowOverTheSceneWhereTheyAre) {
    const float s = GetParam();
    struct Check {
        float x, y;
        Rgb expect;
    };
    struct Case {
        const char* name;
        std::function<void(UIView* red)> vary;
        std::vector<Check> checks;
    };
    // The red frame spans x 20 to 120 and y 40 to 100. So (22, 42) and (118, 98) sit just inside
    // its corners, and (18, 50) and (60, 102) just outside. Half-alpha red over blue gives about
    // (128, 0, 128). Inside the moved parent, the same frame starts at (120, 240).
    const Case cases[] = {
        {"plain", [](UIView*) {},
         {{22, 42, kViewRed}, {118, 98, kViewRed}, {18, 50, kViewBlue}, {60, 102, kViewBlue}, {300, 400, kViewBlue}}},
        {"half transparent", [](UIView* v) { v->setAlpha(0.5f); }, {{60, 70, {128, 0, 128}}, {10, 10, kViewBlue}}},
        {"turned a quarter about its centre",
         [](UIView* v) { v->setTransform(CGAffineTransformRotate(CGAffineTransformIdentity, 3.14159265f / 2)); },
         // 100 x 60 around (70, 70) becomes 60 x 100.
         {{70, 25, kViewRed}, {70, 115, kViewRed}, {30, 70, kViewBlue}, {110, 70, kViewBlue}}},
        {"hidden", [](UIView* v) { v->setHidden(true); }, {{60, 70, kViewBlue}}},
        {"inside a moved parent",
         [this](UIView* v) {
             // The parent is added to the GL view first, so the red view moves out of the GL view
             // and into it.
             UIView* parent = UIView::viewWithFrame(CGRectMake(100, 200, 200, 200));
             view->addSubview(parent);
             parent->addSubview(v);
         },
         {{122, 242, kViewRed}, {22, 42, kViewBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIView* red = redView(CGRectMake(20, 40, 100, 60));
        c.vary(red);
        drawFrame(s);
        // Fatal, because at() maps points to pixels assuming the read-back width is 320 points at
        // this scale.
        ASSERT_EQ(width, int(320 * s));
        for (const Check& k : c.checks)
            EXPECT_TRUE(near(at(k.x, k.y), k.expect)) << "at (" << k.x << ", " << k.y << "): " << at(k.x, k.y);
        // Clears between cases, including the parent of the moved case, so each case starts with
        // only its fresh red view.
        for (UIView* v : std::vector<UIView*>(view->subviews())) v->removeFromSuperview();
    }
    // Nothing left: the frame is the scene alone, and no overlay was drawn.
    drawFrame(s);
    // With no subviews left, the overlay pass is skipped, and the spot that was red reads as scene
    // blue.
    EXPECT_FALSE(UIKitOverlay::lastFrameHadOverlay());
    EXPECT_TRUE(near(at(22, 42), kViewBlue));
}

INSTANTIATE_TEST_SUITE_P(ContentScale, UIKitOverlayDraw, ::testing::Values(1.0f, 2.0f));

TEST_P(UIKitOverlayDraw, TheEngineGLStateIsLeftAsItWas) {
    struct Query {
        const char* name;
        GLenum what;
        int count;
    };
    const Query queries[] = {
        {"viewport", GL_VIEWPORT, 4},
        {"program", GL_CURRENT_PROGRAM, 1},
        {"texture", GL_TEXTURE_BINDING_2D, 1},
        {"array buffer", GL_ARRAY_BUFFER_BINDING, 1},
        {"framebuffer", GL_FRAMEBUFFER_BINDING, 1},
        {"blend source", GL_BLEND_SRC_RGB, 1},
        {"blend destination", GL_BLEND_DST_RGB, 1},
        {"blend on", GL_BLEND, 1},
    };
    auto snapshot = [&] {
        std::vector<std::vector<GLint>> out;
        for (const Query& q : queries) {
            // Four slots fit GL_VIEWPORT. The buffer is prefilled so that slots a query does not
            // write compare equal in both snapshots; it is then cut to the query's count.
            std::vector<GLint> v(4, -7);
            glGetIntegerv(q.what, v.data());
            v.resize(size_t(q.count));
            out.push_back(v);
        }
        // The last entry holds the engine's record of enabled vertex attributes, which is checked
        // apart from the GL queries.
        out.push_back({GLint(ccGLStateEnabledVertexAttribs())});
        return out;
    };
    drawFrame(GetParam());
    auto without = snapshot();
    EXPECT_FALSE(UIKitOverlay::lastFrameHadOverlay());

    UIView* red = redView(CGRectMake(0, 0, 50, 50));
    drawFrame(GetParam());
    // Fatal, because equal snapshots would prove nothing if the overlay had not drawn.
    ASSERT_TRUE(UIKitOverlay::lastFrameHadOverlay());
    auto with = snapshot();
    // Indexes only the GL queries; the extra last entry is compared on the next line.
    for (size_t i = 0; i < std::size(queries); ++i) EXPECT_EQ(with[i], without[i]) << queries[i].name;
    EXPECT_EQ(with.back(), without.back()) << "remembered vertex arrays";

    // The next frame draws the scene as before.
    red->setHidden(true);
    // Hiding the view and drawing again shows the engine still draws its scene after an overlay
    // frame.
    drawFrame(GetParam());
    EXPECT_TRUE(near(at(10, 10), kViewBlue));
}

TEST_P(UIKitOverlayDraw, AnimationsMoveWithTheFrames) {
    UIView* red = redView(CGRectMake(0, 0, 40, 40));
    red->setAlpha(0);
    // Alpha runs linearly from 0 to 1 over one second. The first frame is only a sixtieth in, so
    // alpha is near 0 and the spot reads blue.
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { red->setAlpha(1); });
    drawFrame(GetParam());
    EXPECT_TRUE(near(at(20, 20), kViewBlue)) << at(20, 20);
    clock.advance(0.5 - 1.0 / 60);  // drawFrame adds the last sixtieth
    drawFrame(GetParam());
    // Half a second in, alpha 0.5 blends red over blue to about (128, 0, 128).
    EXPECT_TRUE(near(at(20, 20), {128, 0, 128})) << at(20, 20);
    // Past the end of the animation, the spot is full red and no animation is left running.
    clock.advance(1.0);
    drawFrame(GetParam());
    EXPECT_TRUE(near(at(20, 20), kViewRed)) << at(20, 20);
    EXPECT_FALSE(UIView::hasRunningAnimations());
}
