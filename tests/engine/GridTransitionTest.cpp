// The scene transitions that run grid effects, through the real director on a
// headless view: the grid each one uses for the window's shape, which scene
// carries the effect and is drawn on top, what shows a quarter of the way, and
// the incoming scene alone once it has handed over.
#include "GridTestSupport.h"

#include <functional>
#include <string>
#include <vector>

#include "CCGrid.h"
#include "CCTransitionGrid.h"
#include "CCTransitionPageTurn.h"

using namespace gridfx;

namespace {
constexpr float kGridDuration = 0.5f;  // 32 steps

CCScene* plainScene(ccColor3B c, CGSize size) {
    CCScene* s = CCScene::node();
    s->addChild(CCLayerColor::layerWithColor(ccc4(c.r, c.g, c.b, 255), size.width, size.height));
    return s;
}

enum class Carrier { Outgoing, Incoming, Transition };

struct GridTransitionCase {
    const char* name;
    std::function<CCTransitionScene*(CCScene*)> make;
    bool inOnTop;
    Carrier carrier;
    ccGridSize portraitGrid, landscapeGrid;
    // Pixels a quarter of the way through and their colours.
    std::vector<std::pair<std::pair<int, int>, ccColor3B>> atQuarter;
};
void PrintTo(const GridTransitionCase& c, std::ostream* os) { *os << c.name; }

template <class T>
std::function<CCTransitionScene*(CCScene*)> plainGrid() {
    return [](CCScene* s) { return T::transitionWithDuration(kGridDuration, s); };
}
std::function<CCTransitionScene*(CCScene*)> pageTurn(bool backwards) {
    return [backwards](CCScene* s) {
        return CCTransitionPageTurn::transitionWithDuration(kGridDuration, s, backwards);
    };
}

const ccColor3B kOut = ccRED, kIn = ccGREEN;

std::vector<GridTransitionCase> cases() {
    return {
        {"TurnOffTiles", plainGrid<CCTransitionTurnOffTiles>(), false, Carrier::Outgoing, {8, 12}, {18, 12}, {}},
        // A quarter of the way the front has passed the tiles with i + j < 5.
        {"FadeTR", plainGrid<CCTransitionFadeTR>(), false, Carrier::Outgoing, {8, 12}, {18, 12},
         {{{10, 10}, kIn}, {{300, 460}, kOut}}},
        {"FadeBL", plainGrid<CCTransitionFadeBL>(), false, Carrier::Outgoing, {8, 12}, {18, 12},
         {{{10, 10}, kOut}, {{285, 475}, kIn}}},
        {"FadeUp", plainGrid<CCTransitionFadeUp>(), false, Carrier::Outgoing, {8, 12}, {18, 12},
         {{{160, 10}, kIn}, {{160, 460}, kOut}}},
        {"FadeDown", plainGrid<CCTransitionFadeDown>(), false, Carrier::Outgoing, {8, 12}, {18, 12},
         {{{160, 10}, kOut}, {{160, 475}, kIn}}},
        // Eased (rate 3) to 1/16 of the first half: the columns have moved 60 points apart.
        {"SplitCols", plainGrid<CCTransitionSplitCols>(), true, Carrier::Transition, {3, 1}, {3, 1},
         {{{50, 240}, kOut}, {{50, 450}, ccBLACK}, {{160, 30}, ccBLACK}, {{160, 450}, kOut}}},
        {"SplitRows", plainGrid<CCTransitionSplitRows>(), true, Carrier::Transition, {1, 3}, {1, 3},
         {{{160, 80}, kOut}, {{300, 80}, ccBLACK}, {{20, 240}, ccBLACK}, {{300, 240}, kOut}}},
        // The outgoing page curls up from the bottom-right corner, uncovering the incoming scene.
        {"PageTurn", pageTurn(false), false, Carrier::Outgoing, {12, 16}, {16, 12},
         {{{10, 10}, kOut}, {{310, 10}, kIn}, {{10, 470}, kOut}}},
        // Played backwards the incoming page is three quarters turned in, from the left.
        {"PageTurnBackwards", pageTurn(true), true, Carrier::Incoming, {12, 16}, {16, 12},
         {{{10, 10}, kIn}, {{310, 240}, kOut}, {{10, 470}, kIn}}},
    };
}
}  // namespace

class GridTransition : public GridGLTest, public ::testing::WithParamInterface<GridTransitionCase> {
protected:
    // Runs the window at `points` with the outgoing scene on it.
    void start(CGSize points) {
        if (points.width != 320 || points.height != 480) {
            closeView();
            openView(true, shaderBundle(), points);
            view->layoutIfNeeded();
        }
        size = points;
        a = plainScene(kOut, points);
        b = plainScene(kIn, points);
        director->runWithScene(a);
        frame();
    }
    // Frames until the incoming scene runs; the count, or -1 when it never does.
    int runUntilIncoming(int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            frame();
            if (director->runningScene() == b) return i;
        }
        return -1;
    }
    CCNode* carrier(Carrier c, CCTransitionScene* t) const {
        return c == Carrier::Outgoing ? static_cast<CCNode*>(a) : c == Carrier::Incoming ? b : t;
    }
    int count(ccColor3B colour) const {
        int n = 0;
        for (int y = 0; y < height; y += 4)
            for (int x = 0; x < width; x += 4)
                if (near(at(x, y), colour)) ++n;
        return n;
    }

    CGSize size{};
    CCScene* a = nullptr;
    CCScene* b = nullptr;
};

TEST_P(GridTransition, RunsItsEffectAndHandsOverToTheIncomingScene) {
    const GridTransitionCase& k = GetParam();
    start(CGSizeMake(320, 480));
    CCTransitionScene* t = k.make(b);
    ASSERT_NE(t, nullptr);
    t->retain();
    EXPECT_EQ(t->isInSceneOnTop(), k.inOnTop);
    director->replaceScene(t);
    frame();  // the switch
    frame();  // t = 0: the effect has its grid
    CCNode* carrying = carrier(k.carrier, t);
    ASSERT_NE(carrying->grid(), nullptr);
    EXPECT_EQ(carrying->grid()->gridSize(), k.portraitGrid);
    EXPECT_TRUE(carrying->grid()->active());

    frames(8);  // a quarter of the way
    readBack();
    EXPECT_GT(count(kOut), 0) << "the outgoing scene still shows";
    for (const auto& [xy, colour] : k.atQuarter) EXPECT_PIXEL(xy.first, xy.second, colour);

    EXPECT_EQ(runUntilIncoming(), 25) << "the whole sequence takes the transition's duration";
    EXPECT_FALSE(carrying->grid()->active()) << "stopped with the hand-over";
    frame();
    readBack();
    EXPECT_EQ(count(kOut), 0);
    for (int x : {5, 160, 315})
        for (int y : {5, 240, 475}) EXPECT_PIXEL(x, y, kIn);
    EXPECT_TRUE(a->visible());
    t->release();
}

TEST_P(GridTransition, TheGridFollowsTheWindowsShape) {
    const GridTransitionCase& k = GetParam();
    start(CGSizeMake(480, 320));
    CCTransitionScene* t = k.make(b);
    director->replaceScene(t);
    frames(2);
    CCNode* carrying = carrier(k.carrier, t);
    ASSERT_NE(carrying->grid(), nullptr);
    EXPECT_EQ(carrying->grid()->gridSize(), k.landscapeGrid);
    ASSERT_NE(runUntilIncoming(), -1);
    frame();
    readBack();
    EXPECT_PIXEL(470, 10, kIn);
    EXPECT_PIXEL(10, 310, kIn);
}

INSTANTIATE_TEST_SUITE_P(All, GridTransition, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<GridTransitionCase>& info) {
                             return std::string(info.param.name);
                         });

class GridTransitionOnce : public GridTransition {};

TEST_F(GridTransitionOnce, TurningTilesOffTwiceGoesInTheSameOrder) {
    start(CGSizeMake(320, 480));
    std::vector<std::vector<uint8_t>> seen;
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < 3 + run; ++i) ccGridRandom().next();  // whatever else drew meanwhile
        CCScene* incoming = b;
        director->replaceScene(CCTransitionTurnOffTiles::transitionWithDuration(kGridDuration, incoming));
        frames(2 + 16);  // half way
        readBack();
        seen.push_back(pixels);
        frames(40);
        ASSERT_EQ(director->runningScene(), incoming);
        std::swap(a, b);
    }
    // The second run turned green tiles off over red: the same tiles, other colours.
    ASSERT_EQ(seen[0].size(), seen[1].size());
    int same = 0, total = 0;
    for (size_t i = 0; i < seen[0].size(); i += 4 * 97) {
        ++total;
        const bool firstIsRed = seen[0][i] > 128;
        const bool secondIsGreen = seen[1][i + 1] > 128;
        if (firstIsRed == secondIsGreen) ++same;
    }
    EXPECT_EQ(same, total);
}

TEST_F(GridTransitionOnce, SquareWindowGrids) {
    start(CGSizeMake(400, 400));
    director->replaceScene(CCTransitionFadeUp::transitionWithDuration(kGridDuration, b));
    frames(2);
    ASSERT_NE(a->grid(), nullptr);
    EXPECT_EQ(a->grid()->gridSize(), ccg(12, 12));
    ASSERT_NE(runUntilIncoming(), -1);
    director->replaceScene(CCTransitionPageTurn::transitionWithDuration(kGridDuration, a, false));
    frames(2);
    ASSERT_NE(b->grid(), nullptr);
    EXPECT_EQ(b->grid()->gridSize(), ccg(12, 16));
}
