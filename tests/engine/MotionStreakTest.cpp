// The motion streak: storage sized by the fade time, which followed positions
// become points, how points fade and move down, the texture coordinates of
// both build modes, and the ribbon drawn for real on a headless view.
#include "HeadlessDirectorTest.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCMotionStreak.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "Platforms/Linux/EAGLView.h"
#include "PreconditionText.h"
#include "Support/CGPointExtension.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Assert.h"
#include "foundation/Clock.h"

namespace {
}  // namespace

// Each test opens a headless view in 2D projection and drains the pool on teardown, so the
// autoreleased streaks and textures go with each test.
class MotionStreak : public HeadlessDirectorTest {
protected:
    void SetUp() override {
        openView();
        view->layoutIfNeeded();
        director->setProjection(kCCDirectorProjection2D);
    }
    void TearDown() override {
        closeView();
        pool.drain();
        ns::setBundlePath("");
    }

    CCTexture2D* whiteTexture() {
        // 4 by 4 texels of 4 bytes, all 255: an opaque white texture.
        std::vector<uint8_t> texels(4 * 4 * 4, 255);
        auto* t = new CCTexture2D();
        EXPECT_TRUE(t->initWithData(texels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CGSizeMake(4, 4)));
        // Autoreleased; a streak that keeps it retains it, as one test checks.
        return ns_autorelease(t);
    }
    CCMotionStreak* streak(float fade, float minSeg, float width, ccColor3B colour = ccWHITE) {
        return CCMotionStreak::streakWithFade(fade, minSeg, width, colour, whiteTexture());
    }
    // Follows each point for one update of dt.
    static void follow(CCMotionStreak* s, std::initializer_list<CGPoint> points, float dt = 0) {
        for (CGPoint p : points) {
            s->setPosition(p);
            // dt defaults to 0, so following alone adds points without fading the ones already
            // there.
            s->update(dt);
        }
    }
    static std::vector<float> texV(CCMotionStreak* s) {
        std::vector<float> v;
        // Two texture coordinates per point, one for each edge of the ribbon.
        for (uint32_t i = 0; i < s->nuPoints() * 2; ++i) v.push_back(s->texCoords()[i].v);
        return v;
    }

    ccColor3B at(int x, int y) const {
        // readBack leaves 4 bytes per pixel in rows of width pixels; alpha is dropped here.
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    void frame() {
        // The fake clock makes each frame's delta exactly 1/64 s.
        clock.advance(1.0 / 64);
        director->drawScene();
    }

    NSAutoreleasePool pool;
    ns::ScopedFakeClock clock{1000.0};
};

TEST_F(MotionStreak, StorageAndMinimumSegmentFollowTheArguments) {
    struct Row {
        float fade, minSeg, width;
        uint32_t maxPoints;
        float minSegSquared, fadeDelta;
    };
    // Capacity is fade * 60 + 2 truncated (0.5 gives 32, 0.01 gives 2.6 and so 2); fadeDelta is 1
    // / fade; the minimum segment is stored squared, 3 giving 9, and with -1 a width of 5 gives 1.
    const std::vector<Row> rows = {
        {0.5f, 3, 10, 32, 9, 2},
        {0.5f, -1, 10, 32, 4, 2},  // -1: a fifth of the width
        {1.0f, 0, 4, 62, 0, 1},
        {2.0f, -1, 5, 122, 1, 0.5f},
        {0.01f, 2, 1, 2, 4, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fade);
        CCMotionStreak* s = streak(r.fade, r.minSeg, r.width);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->maxPoints(), r.maxPoints);
        EXPECT_FLOAT_EQ(s->minSeg(), r.minSegSquared);
        EXPECT_FLOAT_EQ(s->fadeDelta(), r.fadeDelta);
        EXPECT_FLOAT_EQ(s->stroke(), r.width);
        EXPECT_EQ(s->nuPoints(), 0u);
    }
}

TEST_F(MotionStreak, TheNodeStaysAtTheOriginAndFollowsInstead) {
    CCTexture2D* texture = whiteTexture();
    CCMotionStreak* s = CCMotionStreak::streakWithFade(1, 2, 8, ccc3(1, 2, 3), texture);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture(), texture);
    EXPECT_EQ(texture->retainCount(), 2u);  // the pool's and the streak's
    EXPECT_EQ(s->color(), ccc3(1, 2, 3));
    EXPECT_EQ(s->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    // Fast mode is on by default.
    EXPECT_TRUE(s->isFastMode());
    EXPECT_EQ(s->shaderProgram(), CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    EXPECT_FALSE(s->isRelativeAnchorPoint());
    EXPECT_EQ(s->anchorPoint().x, 0);
    EXPECT_EQ(s->anchorPoint().y, 0);

    // The position is redirected to the followed point; the node itself stays at its origin.
    s->setPosition(ccp(50, 60));
    EXPECT_EQ(s->position().x, 0);
    EXPECT_EQ(s->position().y, 0);
    EXPECT_EQ(s->followedPosition().x, 50);
    EXPECT_EQ(s->followedPosition().y, 60);
}

TEST_F(MotionStreak, RefusedArguments) {
    // An empty file name is refused.
    EXPECT_EQ(preconditionText([&] { CCMotionStreak::streakWithFade(1, 2, 8, ccWHITE, std::string()); }),
              "Invalid filename");
    CCMotionStreak* s = streak(1, 2, 8);
    EXPECT_EQ(preconditionText([&] { s->setOpacity(10); }), "Set opacity no supported");
    EXPECT_EQ(preconditionText([&] { s->opacity(); }), "Opacity no supported");
    // Fade times with no sensible capacity or fade step make no streak.
    EXPECT_EQ(streak(-0.5f, 2, 8), nullptr);
    EXPECT_EQ(streak(0, 2, 8), nullptr);
}

TEST_F(MotionStreak, AFileTheCacheCannotReadLeavesTheStreakWithoutTexture) {
    // A file that cannot be read still yields a streak, only without a texture.
    CCMotionStreak* s = CCMotionStreak::streakWithFade(1, 2, 8, ccWHITE, std::string("no-such-streak.png"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture(), nullptr);
}

TEST_F(MotionStreak, PointsTooCloseToTheLastTwoAreSkipped) {
    CCMotionStreak* s = streak(1, 10, 4);  // 100 squared
    follow(s, {ccp(0, 0), ccp(5, 0)});
    EXPECT_EQ(s->nuPoints(), 1u) << "25 from the last point";
    follow(s, {ccp(10, 0)});
    EXPECT_EQ(s->nuPoints(), 2u) << "exactly the minimum from the last point";
    // (0, 12) is 244 from the last point, far enough, but only 144 from the second-last, under
    // twice the minimum of 200, so it is skipped as well.
    follow(s, {ccp(0, 12)});
    EXPECT_EQ(s->nuPoints(), 2u) << "144 from the second-last point, under twice the minimum";
    // 325 from the last point and 225 from the second-last, over 200, so this one is added.
    follow(s, {ccp(0, 15)});
    ASSERT_EQ(s->nuPoints(), 3u);
    EXPECT_EQ(s->pointVertexes()[2].x, 0);
    EXPECT_EQ(s->pointVertexes()[2].y, 15);
    // dt was 0 throughout, so no point has faded.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s->pointState()[i], 1.0f);
}

TEST_F(MotionStreak, AStillPointFadesAwayAndIsPlantedAgain) {
    // fadeDelta is 2, so each 0.125 s update takes 0.25 from the point's state.
    CCMotionStreak* s = streak(0.5f, 1, 4);
    s->setPosition(ccp(30, 30));
    std::vector<float> states;
    for (int i = 0; i < 5; ++i) {
        s->update(0.125f);
        ASSERT_EQ(s->nuPoints(), 1u);
        states.push_back(s->pointState()[0]);
    }
    // The fifth update removes the faded point and plants a fresh one at the followed position.
    EXPECT_EQ(states, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f, 1.0f}));
}

TEST_F(MotionStreak, FadedPointsLeaveAndTheRestMoveDown) {
    CCMotionStreak* s = streak(1, 1, 4, ccRED);
    follow(s, {ccp(0, 0)}, 0);
    // Point 0 fades by 0.5 while point 1 is added at full state.
    follow(s, {ccp(0, 10)}, 0.5f);
    // Only points added after this take blue; points 0 and 1 stay red.
    s->setColor(ccBLUE);
    // States are now 0.25, 0.75 and 1.
    follow(s, {ccp(10, 20)}, 0.25f);
    ASSERT_EQ(s->nuPoints(), 3u);
    const ccVertex2F v1a = s->vertices()[2], v1b = s->vertices()[3];
    const ccVertex2F v2a = s->vertices()[4], v2b = s->vertices()[5];
    const ccTex2F t0 = s->texCoords()[0], t1 = s->texCoords()[1];

    follow(s, {ccp(10, 20)}, 0.25f);  // too close to add; the first point dies
    ASSERT_EQ(s->nuPoints(), 2u);
    // The dead point is removed and the others move down one slot while fading by 0.25: 0.75
    // becomes 0.5 and 1 becomes 0.75.
    EXPECT_FLOAT_EQ(s->pointState()[0], 0.5f);
    EXPECT_FLOAT_EQ(s->pointState()[1], 0.75f);
    EXPECT_EQ(s->pointVertexes()[0].y, 10);
    EXPECT_EQ(s->pointVertexes()[1].y, 20);
    // Each point has two vertices, so the ribbon vertices shift down two slots with their point.
    EXPECT_EQ(s->vertices()[0].x, v1a.x);
    EXPECT_EQ(s->vertices()[1].y, v1b.y);
    EXPECT_EQ(s->vertices()[2].x, v2a.x);
    EXPECT_EQ(s->vertices()[3].y, v2b.y);
    // Texture coordinates stay in their slots.
    EXPECT_EQ(s->texCoords()[0].v, t0.v);
    EXPECT_EQ(s->texCoords()[1].u, t1.u);

    const GLubyte* c = s->colorPointer();
    const std::vector<GLubyte> got(c, c + 16);
    // Four bytes per vertex and two vertices per point: the red point at state 0.5 has alpha 127,
    // the blue one at 0.75 has 191.
    const std::vector<GLubyte> want = {255, 0, 0, 127, 255, 0, 0, 127, 0, 0, 255, 191, 0, 0, 255, 191};
    EXPECT_EQ(got, want);
}

TEST_F(MotionStreak, PointsBeyondTheCapacityAreDropped) {
    // 0.1 * 60 + 2 = 8 points of capacity.
    CCMotionStreak* s = streak(0.1f, 1, 4);
    ASSERT_EQ(s->maxPoints(), 8u);
    // Twelve points 10 apart, none faded because dt is 0; those past the eighth are dropped, so
    // the last kept is at x 70.
    for (int i = 0; i < 12; ++i) follow(s, {ccp(i * 10.0f, 0)});
    EXPECT_EQ(s->nuPoints(), 8u);
    EXPECT_EQ(s->pointVertexes()[7].x, 70);
}

TEST_F(MotionStreak, ResetEmptiesAndTheNextUpdateStartsAfresh) {
    CCMotionStreak* s = streak(1, 1, 4);
    follow(s, {ccp(0, 0), ccp(10, 0), ccp(20, 0)});
    s->reset();
    EXPECT_EQ(s->nuPoints(), 0u);
    follow(s, {ccp(20, 0)});  // next to the old last point, but the ribbon is new
    ASSERT_EQ(s->nuPoints(), 1u);
    EXPECT_EQ(s->pointVertexes()[0].x, 20);
}

TEST_F(MotionStreak, TintRecoloursLivePointsAndKeepsTheirAlpha) {
    CCMotionStreak* s = streak(1, 1, 4, ccRED);
    follow(s, {ccp(0, 0)});
    // Point 0 fades to 0.5 while point 1 arrives at 1.
    follow(s, {ccp(10, 0)}, 0.5f);
    s->tintWithColor(ccGREEN);
    EXPECT_EQ(s->color(), ccGREEN);
    const GLubyte* c = s->colorPointer();
    const std::vector<GLubyte> got(c, c + 16);
    // Green replaces red in every vertex while the alphas stay 127 and 255.
    const std::vector<GLubyte> want = {0, 255, 0, 127, 0, 255, 0, 127, 0, 255, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(got, want);
}

TEST_F(MotionStreak, FastModeBuildsOnlyTheNewestPoint) {
    // Fast mode: the first pair runs 0..1, every later point is the last of its strip.
    CCMotionStreak* fast = streak(1, 1, 4);
    follow(fast, {ccp(0, 0), ccp(10, 0), ccp(20, 0), ccp(30, 0)});
    EXPECT_EQ(texV(fast), (std::vector<float>{0, 0, 1, 1, 1, 1, 1, 1}));

    CCMotionStreak* full = streak(1, 1, 4);
    full->setFastMode(false);
    follow(full, {ccp(0, 0), ccp(10, 0), ccp(20, 0), ccp(30, 0)});
    std::vector<float> v = texV(full);
    // Rebuilding every point spreads v evenly as i / (n - 1): 0, 1/3, 2/3 and 1 for four points.
    const std::vector<float> want = {0, 0, 1 / 3.0f, 1 / 3.0f, 2 / 3.0f, 2 / 3.0f, 1, 1};
    ASSERT_EQ(v.size(), want.size());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(v[i], want[i]) << i;
    // A horizontal ribbon of width 4 has its edges 2 above and below the centre line.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(std::abs(full->vertices()[i].y), 2) << i;
}

TEST_F(MotionStreak, TheRibbonIsDrawnOnlyFromTwoPoints) {
    CCScene* scene = CCScene::node();
    // Fades over 10 s, 20 wide, green on the black clear colour.
    CCMotionStreak* s = streak(10, 1, 20, ccGREEN);
    scene->addChild(s);
    director->runWithScene(scene);

    s->setPosition(ccp(40, 240));
    // The first frame plants the point; the second adds none because the followed position has not
    // moved.
    frame();
    frame();
    readBack();
    EXPECT_EQ(s->nuPoints(), 1u);
    EXPECT_EQ(at(40, 240), ccBLACK) << "one point draws nothing";

    // Twelve more positions 20 apart make 13 points in all, from x 40 to 280.
    for (int x = 60; x <= 280; x += 20) {
        s->setPosition(ccp(float(x), 240));
        frame();
    }
    readBack();
    EXPECT_EQ(s->nuPoints(), 13u);
    // The probes lie between points, on drawn segments of the ribbon.
    for (int x : {50, 150, 270}) {
        ccColor3B c = at(x, 240);
        EXPECT_EQ(c.r, 0) << x;
        EXPECT_GT(c.g, 240) << x;  // barely faded after a fraction of the 10 s
        EXPECT_EQ(at(x, 240 + 8).g, c.g) << "inside the 20-point width at " << x;
        EXPECT_EQ(at(x, 240 + 14), ccBLACK) << "outside the width at " << x;
    }
    // Beyond the ribbon's ends at x 40 and 280.
    EXPECT_EQ(at(20, 240), ccBLACK);
    EXPECT_EQ(at(300, 240), ccBLACK);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
