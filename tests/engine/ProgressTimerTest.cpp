// Progress timers over a 64 x 64 sprite: the vertex lists of radial sweeps and
// bars (as alpha points of the sprite's unit square), when the list is kept,
// rewritten or dropped, colour, and what is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CCProgressTimer.h"
#include "CCSprite.h"
#include "SpriteTestSupport.h"
#include "actions/CCActionProgressTimer.h"

using spritefx::Picture;

namespace {
// Side of the square test sprite in points. Alpha points divide vertex positions by it, so x = 16
// gives 0.25.
constexpr float kSide = 64;

// The vertex list as alpha points (positions over the sprite's side).
std::vector<CGPoint> alphaPoints(const CCProgressTimer* timer) {
    std::vector<CGPoint> out;
    for (int i = 0; i < timer->vertexDataCount(); ++i) {
        const ccV2F_C4B_T2F& v = timer->vertexData()[i];
        out.push_back(CGPointMake(v.vertices.x / kSide, v.vertices.y / kSide));
    }
    return out;
}

std::string showPoints(const std::vector<CGPoint>& points) {
    std::string s;
    for (CGPoint p : points) s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return s;
}

// Sizes must match, and each coordinate may differ by at most 1e-4 to allow for float
// trigonometry.
bool samePoints(const std::vector<CGPoint>& a, const std::vector<CGPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > 1e-4f || std::fabs(a[i].y - b[i].y) > 1e-4f) return false;
    return true;
}

// The do/while makes the macro a single statement. The expected points are brace-initialised
// CGPoints, and the failure message prints both lists.
#define EXPECT_POINTS(timer, ...)                                                    \
    do {                                                                             \
        std::vector<CGPoint> expected_{__VA_ARGS__};                                 \
        std::vector<CGPoint> got_ = alphaPoints(timer);                              \
        EXPECT_TRUE(samePoints(got_, expected_))                                     \
            << "got " << showPoints(got_) << "\nexpected " << showPoints(expected_); \
    } while (0)
}  // namespace

class ProgressTimer : public spritefx::SpriteGLTest {
protected:
    CCSprite* redSprite() {
        return CCSprite::spriteWithTexture(textureOf(Picture(uint32_t(kSide), uint32_t(kSide), spritefx::kRed)));
    }
    CCProgressTimer* timer() {
        CCProgressTimer* t = CCProgressTimer::progressWithSprite(redSprite());
        EXPECT_NE(t, nullptr);
        return t;
    }
};

TEST_F(ProgressTimer, StartsAsAnEmptyRadialSweepFromTheCentre) {
    CCSprite* sprite = redSprite();
    CCProgressTimer* t = CCProgressTimer::progressWithSprite(sprite);
    EXPECT_EQ(t->sprite(), sprite);
    // A count of 2 is the sprite's own autoreleased reference plus the timer's retain.
    EXPECT_EQ(sprite->retainCount(), 2u) << "retained, not a child";
    EXPECT_EQ(sprite->parent(), nullptr);
    EXPECT_EQ(t->contentSize(), CGSizeMake(kSide, kSide));
    EXPECT_EQ(t->type(), kCCProgressTimerTypeRadial);
    EXPECT_EQ(t->percentage(), 0.0f);
    EXPECT_EQ(t->midpoint(), CGPointMake(0.5f, 0.5f));
    EXPECT_EQ(t->barChangeRate(), CGPointMake(1, 1));
    EXPECT_EQ(t->anchorPoint(), CGPointMake(0.5f, 0.5f));
    EXPECT_FALSE(t->reverseDirection());
    // No vertex list exists until a percentage is set.
    EXPECT_EQ(t->vertexData(), nullptr);
    EXPECT_EQ(t->vertexDataCount(), 0);
    EXPECT_NE(t->shaderProgram(), nullptr);
}

TEST_F(ProgressTimer, BoundaryCornersInSweepOrder) {
    CCProgressTimer* t = timer();
    // In alpha space, with y pointing up, a clockwise sweep meets the top-right, bottom-right,
    // bottom-left and top-left corners in that order. Reversing mirrors the order in x, and index
    // 4 is out of range and gives the zero point.
    const CGPoint clockwise[] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    const CGPoint reversed[] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int8_t i = 0; i < 4; ++i) EXPECT_EQ(t->boundaryTexCoord(i), clockwise[i]) << int(i);
    EXPECT_EQ(t->boundaryTexCoord(4), CGPointZero);
    t->setReverseProgress(true);
    for (int8_t i = 0; i < 4; ++i) EXPECT_EQ(t->boundaryTexCoord(i), reversed[i]) << int(i);
}

TEST_F(ProgressTimer, AlphaPointsInterpolateTheSpritesQuad) {
    CCProgressTimer* t = timer();
    // Alpha (0.25, 0.75) times the 64-point side gives position (16, 48).
    ccVertex2F v = t->vertexFromAlphaPoint(CGPointMake(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(v.x, 16);
    EXPECT_FLOAT_EQ(v.y, 48);
    // The texture's first row is the picture's top: v runs downwards.
    ccTex2F uv = t->textureCoordFromAlphaPoint(CGPointMake(0.25f, 0.75f));
    // u follows alpha x, 0.25. v is 1 − 0.75 = 0.25, because v runs downwards.
    EXPECT_FLOAT_EQ(uv.u, 0.25f);
    EXPECT_FLOAT_EQ(uv.v, 0.25f);

    // Without a sprite, positions come out zero, no list is built, and colour and opacity read as
    // black and 0.
    CCProgressTimer* bare = CCProgressTimer::progressWithSprite(nullptr);
    ccVertex2F none = bare->vertexFromAlphaPoint(CGPointMake(1, 1));
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    bare->setPercentage(50);
    EXPECT_EQ(bare->vertexData(), nullptr) << "nothing to show without a sprite";
    EXPECT_EQ(bare->color(), ccBLACK);
    EXPECT_EQ(bare->opacity(), 0);
}

// --- radial

namespace {
struct RadialCase {
    const char* name;
    float percentage;
    bool reverse;
    std::vector<CGPoint> vertices;
};

// Lets gtest print the case name instead of the struct's bytes.
void PrintTo(const RadialCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class ProgressTimerRadial : public ProgressTimer, public ::testing::WithParamInterface<RadialCase> {};

TEST_P(ProgressTimerRadial, FanRunsFromTwelveThroughTheCornersPassed) {
    const RadialCase& k = GetParam();
    CCProgressTimer* t = timer();
    t->setReverseProgress(k.reverse);
    // Setting the value already held builds nothing. Since 0 is the starting percentage, the
    // "Zero" case would otherwise leave no list to check.
    t->setPercentage(37);  // so that 0 is a change too
    t->setPercentage(k.percentage);
    std::vector<CGPoint> got = alphaPoints(t);
    EXPECT_TRUE(samePoints(got, k.vertices)) << "got " << showPoints(got) << "\nexpected " << showPoints(k.vertices);
    // Texture coordinates follow the same alpha points.
    for (int i = 0; i < t->vertexDataCount(); ++i) {
        // Each vertex's u equals its alpha x and its v equals 1 minus its alpha y.
        EXPECT_NEAR(t->vertexData()[i].texCoords.u, got[i].x, 1e-5f);
        EXPECT_NEAR(t->vertexData()[i].texCoords.v, 1 - got[i].y, 1e-5f);
    }
}

// 10 % of a turn is 36°. Starting from twelve o'clock, the sweep meets the top edge 0.5 above the
// centre, at x = 0.5 + 0.5·tan 36°.
const float kTan36 = std::tan(36.0f * float(M_PI) / 180.0f);

// Each list is the midpoint, then the top centre, then every corner passed, then the sweep's end.
// At 0 the end equals the top centre, giving three points. At 100 the fan passes all four corners
// and closes on the top centre, giving seven. The top-right corner sits at 12.5 %, so 25 % ends
// mid right edge, and reversed sweeps run counter-clockwise.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, ProgressTimerRadial,
    ::testing::Values(
        RadialCase{"Zero", 0, false, {{0.5f, 0.5f}, {0.5f, 1}, {0.5f, 1}}},
        RadialCase{"TenPercentEndsOnTheTopEdge", 10, false, {{0.5f, 0.5f}, {0.5f, 1}, {0.5f + 0.5f * kTan36, 1}}},
        RadialCase{"QuarterIsTheTopRight", 25, false, {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f}}},
        RadialCase{"HalfIsTheRightSide", 50, false, {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}}},
        RadialCase{"Full", 100, false, {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}}},
        RadialCase{"ReversedQuarterIsTheTopLeft", 25, true, {{0.5f, 0.5f}, {0.5f, 1}, {0, 1}, {0, 0.5f}}},
        RadialCase{"ReversedNinetyPercent", 90, true,
                   {{0.5f, 0.5f}, {0.5f, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0.5f + 0.5f * kTan36, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressTimer, RadialKeepsItsListWhileTheCornerCountStays) {
    CCProgressTimer* t = timer();
    // 5 % and 10 % both end before the top-right corner at 12.5 %, so the count stays 3 and the
    // same buffer is kept.
    t->setPercentage(5);
    const ccV2F_C4B_T2F* first = t->vertexData();
    ASSERT_EQ(t->vertexDataCount(), 3);
    t->setPercentage(10);
    EXPECT_EQ(t->vertexData(), first) << "same index: only the hit vertex is rewritten";
    EXPECT_NEAR(alphaPoints(t)[2].x, 0.5f + 0.5f * kTan36, 1e-4f);

    // 20 % is 72°, which is past the top-right corner. The sweep ends on the right edge at y = 0.5
    // + 0.5 / tan 72°.
    t->setPercentage(20);
    EXPECT_EQ(t->vertexDataCount(), 4) << "past the top-right corner: rebuilt";
    EXPECT_POINTS(t, {0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f + 0.5f / std::tan(72.0f * float(M_PI) / 180.0f)});
}

TEST_F(ProgressTimer, PercentageIsClampedAndRepeatsDoNothing) {
    CCProgressTimer* t = timer();
    // 150 is clamped to 100, the full seven-point fan. −3 is clamped to 0, three points.
    t->setPercentage(150);
    EXPECT_EQ(t->percentage(), 100.0f);
    EXPECT_EQ(t->vertexDataCount(), 7);
    t->setPercentage(-3);
    EXPECT_EQ(t->percentage(), 0.0f);
    EXPECT_EQ(t->vertexDataCount(), 3);

    t->setType(kCCProgressTimerTypeBar);
    EXPECT_EQ(t->vertexData(), nullptr) << "a new type drops the list";
    // The percentage is still 0, so setting 0 is no change. 40 then builds the four corners of a
    // bar.
    t->setPercentage(0);
    EXPECT_EQ(t->vertexData(), nullptr) << "the same value rebuilds nothing";
    t->setPercentage(40);
    EXPECT_EQ(t->vertexDataCount(), 4);
}

TEST_F(ProgressTimer, MidpointIsClampedToTheUnitSquare) {
    CCProgressTimer* t = timer();
    // Each coordinate is clamped to [0, 1] on its own: 1.5 becomes 1 and −0.2 becomes 0.
    t->setMidpoint(CGPointMake(1.5f, -0.2f));
    EXPECT_EQ(t->midpoint(), CGPointMake(1, 0));
    t->setBarChangeRate(CGPointMake(2, -1));
    EXPECT_EQ(t->barChangeRate(), CGPointMake(2, -1)) << "stored as given";
}

// Changing the midpoint or the direction after a sweep was built must not
// leave the old centre or direction in the list.
TEST_F(ProgressTimer, MidpointAndDirectionChangesDropTheCachedSweep) {
    CCProgressTimer* t = timer();
    // At 20 % with the default midpoint the list has 4 points. A new midpoint drops it, and the
    // next percentage rebuilds it, which must match a timer given the midpoint first.
    t->setPercentage(20);
    ASSERT_EQ(t->vertexDataCount(), 4);
    t->setMidpoint(CGPointMake(0.5f, 0.25f));
    EXPECT_EQ(t->vertexData(), nullptr);
    t->setPercentage(21);
    CCProgressTimer* fresh = timer();
    fresh->setMidpoint(CGPointMake(0.5f, 0.25f));
    fresh->setPercentage(21);
    EXPECT_TRUE(samePoints(alphaPoints(t), alphaPoints(fresh)))
        << showPoints(alphaPoints(t)) << " vs " << showPoints(alphaPoints(fresh));
    EXPECT_EQ(alphaPoints(t)[0], CGPointMake(0.5f, 0.25f));

    // The fresh timer takes its direction through setReverseProgress. Both routes must yield the
    // same list.
    t->setReverseDirection(true);
    EXPECT_TRUE(t->reverseDirection());
    EXPECT_EQ(t->vertexData(), nullptr);
    t->setPercentage(22);
    fresh->setReverseProgress(true);
    fresh->setPercentage(22);
    EXPECT_TRUE(samePoints(alphaPoints(t), alphaPoints(fresh)))
        << showPoints(alphaPoints(t)) << " vs " << showPoints(alphaPoints(fresh));
    // A reversed 22 % sweep passes the top-left corner first, so that corner is the third point.
    EXPECT_EQ(alphaPoints(t)[2], CGPointMake(0, 1)) << "now sweeping to the left";

    const ccV2F_C4B_T2F* kept = t->vertexData();
    // Setting the values already held leaves the buffer pointer unchanged.
    t->setReverseDirection(true);
    t->setMidpoint(CGPointMake(0.5f, 0.25f));
    EXPECT_EQ(t->vertexData(), kept) << "unchanged values keep the list";
}

// --- bar

namespace {
struct BarCase {
    const char* name;
    CGPoint rate, midpoint;
    float percentage;
    bool reverse;
    std::vector<CGPoint> vertices;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class ProgressTimerBar : public ProgressTimer, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressTimerBar, BoxGrowsFromTheMidpointInsideTheSquare) {
    const BarCase& k = GetParam();
    CCProgressTimer* t = timer();
    t->setType(kCCProgressTimerTypeBar);
    t->setReverseProgress(k.reverse);
    t->setBarChangeRate(k.rate);
    t->setMidpoint(k.midpoint);
    // Same reason as in the radial cases: 0 must differ from the current value to be built.
    t->setPercentage(37);  // so that 0 is a change too
    t->setPercentage(k.percentage);
    std::vector<CGPoint> got = alphaPoints(t);
    EXPECT_TRUE(samePoints(got, k.vertices)) << "got " << showPoints(got) << "\nexpected " << showPoints(k.vertices);
}

// The box spans percentage × rate of the square on each axis, centred on the midpoint and shifted
// back inside. For example, 50 % at x-rate 1 around x = 0 would span −0.25 to 0.25 and becomes 0
// to 0.5. A rate of 0 keeps an axis at full size, and 25 % vertically at y = 1 becomes 0.75 to 1.
// Reversed bars list eight points, one strip on each side of the inner box 0.25 to 0.75.
INSTANTIATE_TEST_SUITE_P(
    Bars, ProgressTimerBar,
    ::testing::Values(
        BarCase{"LeftHalfShiftedInside", {1, 0}, {0, 0.5f}, 50, false, {{0, 1}, {0, 0}, {0.5f, 1}, {0.5f, 0}}},
        BarCase{"EmptyAtTheCentre", {1, 1}, {0.5f, 0.5f}, 0, false,
                {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
        BarCase{"VerticalFromTheTop", {0, 1}, {0.5f, 1}, 25, false, {{0, 1}, {0, 0.75f}, {1, 1}, {1, 0.75f}}},
        BarCase{"Full", {1, 1}, {0.3f, 0.3f}, 100, false, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        BarCase{"ReversedShowsTheComplement", {1, 0}, {0.5f, 0.5f}, 50, true,
                {{0, 1}, {0, 0}, {0.25f, 1}, {0.25f, 0}, {0.75f, 1}, {0.75f, 0}, {1, 1}, {1, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reversed, 50 % builds the eight-point list. At 20 % the inner box becomes 0.4 to 0.6 (0.2 wide
// around 0.5) inside the same buffer.
TEST_F(ProgressTimer, ReversedBarRewritesOnlyTheInnerBox) {
    CCProgressTimer* t = timer();
    t->setType(kCCProgressTimerTypeBar);
    t->setReverseProgress(true);
    t->setBarChangeRate(CGPointMake(1, 0));
    t->setPercentage(50);
    const ccV2F_C4B_T2F* first = t->vertexData();
    t->setPercentage(20);
    EXPECT_EQ(t->vertexData(), first);
    EXPECT_POINTS(t, {0, 1}, {0, 0}, {0.4f, 1}, {0.4f, 0}, {0.6f, 1}, {0.6f, 0}, {1, 1}, {1, 0});
}

// --- colour and actions

TEST_F(ProgressTimer, ColourGoesThroughTheSpriteToEveryVertex) {
    CCProgressTimer* t = timer();
    t->setPercentage(60);
    t->setColor(ccc3(10, 20, 30));
    t->setOpacity(40);
    EXPECT_EQ(t->color(), ccc3(10, 20, 30));
    EXPECT_EQ(t->opacity(), 40);
    EXPECT_EQ(t->sprite()->color(), ccc3(10, 20, 30));
    // Every vertex carries the colour of the sprite's top-left quad corner, with opacity as its
    // alpha.
    ccColor4B expected = t->sprite()->quad().tl.colors;
    for (int i = 0; i < t->vertexDataCount(); ++i) {
        const ccColor4B& c = t->vertexData()[i].colors;
        EXPECT_EQ(c, expected) << i;
    }
    EXPECT_EQ(expected.a, 40);
}

TEST_F(ProgressTimer, ProgressActionsDriveThePercentage) {
    CCProgressTimer* t = timer();
    // From 20 to 80 at update 0.5 gives 20 + 0.5 × 60 = 50. A 50 % radial sweep is the midpoint,
    // the top centre, two corners and the bottom centre: 5 points.
    CCProgressFromTo* action = CCProgressFromTo::actionWithDuration(1, 20, 80);
    action->startWithTarget(t);
    action->update(0.5f);
    EXPECT_FLOAT_EQ(t->percentage(), 50);
    EXPECT_EQ(t->vertexDataCount(), 5);
}

TEST_F(ProgressTimer, SpriteChangeTakesItsSizeAndDropsTheList) {
    CCProgressTimer* t = timer();
    t->setPercentage(30);
    CCSprite* other = CCSprite::spriteWithTexture(textureOf(Picture(32, 16, spritefx::kGreen)));
    // The new 32 × 16 sprite sets the content size and drops the list built for the old one.
    t->setSprite(other);
    EXPECT_EQ(t->contentSize(), CGSizeMake(32, 16));
    EXPECT_EQ(t->vertexData(), nullptr);
}

// --- drawing

namespace {
struct ProgressDrawCase {
    const char* name;
    CCProgressTimerType type;
    bool reverse;
    CGPoint rate;
    float percentage;
    // The timer sits at (100, 100) with its anchor in the middle, so the offsets are taken from
    // the centre of the 64-point square.
    std::vector<CGPoint> shown, hidden;  // offsets from the centre, in points
};

void PrintTo(const ProgressDrawCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class ProgressTimerDraw : public ProgressTimer, public ::testing::WithParamInterface<ProgressDrawCase> {};

TEST_P(ProgressTimerDraw, OnlyTheSelectedPartIsDrawn) {
    const ProgressDrawCase& k = GetParam();
    CCScene* scene = CCScene::node();
    CCProgressTimer* t = timer();
    t->setType(k.type);
    t->setReverseProgress(k.reverse);
    t->setBarChangeRate(k.rate);
    t->setPercentage(k.percentage);
    t->setPosition(CGPointMake(100, 100));
    scene->addChild(t);
    drawFrame(scene);
    for (CGPoint p : k.shown) EXPECT_COLOUR(at(100 + p.x, 100 + p.y), spritefx::kRed);
    // Hidden points must show the cleared black background, not the red sprite.
    for (CGPoint p : k.hidden) EXPECT_COLOUR(at(100 + p.x, 100 + p.y), spritefx::kBlack);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A radial quarter fills only the upper-right quadrant (y up), and three quarters leave only the
// upper-left. A 50 % horizontal bar around the default midpoint spans ±16 points at full height,
// so ±24 falls outside. Reversed, that is inverted, and 0 % draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ProgressTimerDraw,
    ::testing::Values(
        ProgressDrawCase{"RadialQuarter", kCCProgressTimerTypeRadial, false, {1, 1}, 25, {{16, 16}},
                 {{-16, 16}, {16, -16}, {-16, -16}}},
        ProgressDrawCase{"RadialThreeQuarters", kCCProgressTimerTypeRadial, false, {1, 1}, 75,
                 {{16, 16}, {16, -16}, {-16, -16}}, {{-16, 16}}},
        ProgressDrawCase{"BarMiddleHalf", kCCProgressTimerTypeBar, false, {1, 0}, 50, {{-4, 20}, {4, -20}},
                 {{-24, 0}, {24, 0}}},
        ProgressDrawCase{"ReversedBarTwoStrips", kCCProgressTimerTypeBar, true, {1, 0}, 50, {{-24, 0}, {24, 0}},
                 {{-4, 0}, {4, 0}}},
        ProgressDrawCase{"ZeroDrawsNothing", kCCProgressTimerTypeRadial, false, {1, 1}, 0, {},
                         {{8, 8}, {-8, -8}, {0, 20}}}),
    [](const auto& info) { return std::string(info.param.name); });
