// The grid actions' bases: binding a grid at start (take over, replace or
// refuse), making a window-sized grid only when it is used, the amplitude
// wrappers, and the instant actions that stop a grid or allow its reuse.
#include "GridTestSupport.h"

#include <functional>
#include <string>

#include "CCGrid.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"

using namespace gridfx;

namespace {
// Counts the fresh grids it asks for.
class CountingGrid3DAction : public CCGrid3DAction {
public:
    // Builds the action through cc_make, whose callback runs initWithSize with the requested grid
    // size and 1 as the second argument, the same argument the other factories in this file pass.
    static CountingGrid3DAction* make(ccGridSize size) {
        return cc_make<CountingGrid3DAction>([&](CountingGrid3DAction* a) { return a->initWithSize(size, 1); });
    }
    // Counts each call before handing on to the base class, so `made` tells how many fresh grids
    // startWithTarget asked for; the taken-over and refused cases expect none.
    CCGridBase* grid() override {
        ++made;
        return CCGrid3DAction::grid();
    }
    // Number of grid() calls since construction, read by the test through the `made` function.
    int made = 0;
};

// The tiled twin of CountingGrid3DAction: the same counter, here around a CCTiledGrid3DAction.
class CountingTiledAction : public CCTiledGrid3DAction {
public:
    static CountingTiledAction* make(ccGridSize size) {
        return cc_make<CountingTiledAction>([&](CountingTiledAction* a) { return a->initWithSize(size, 1); });
    }
    CCGridBase* grid() override {
        ++made;
        return CCTiledGrid3DAction::grid();
    }
    int made = 0;
};

// The three results the reuse test tells apart by the precondition text, the node's grid after
// start and the counter.
enum class Outcome { TakenOver, Replaced, Refused };

// One row of the reuse table: the grid placed on the node before start (kind, size, active flag,
// reuse count) and the kind of action that then starts.
struct ReuseCase {
    const char* name;
    bool tiledOnNode;  // the kind of grid the node has; none when size.x is 0
    ccGridSize sizeOnNode;
    bool active;
    // The reuse count set on the node's grid; when the grid is taken over, the test expects it
    // lowered by one.
    int reuseGrid;
    // True starts a CountingTiledAction, false a CountingGrid3DAction; on replacement the new grid
    // must be of this kind.
    bool tiledAction;
    Outcome outcome;
};

// Lets gtest print a row by its name rather than by its bytes.
void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class GridAction : public GridGLTest {
protected:
    // A node sized 320 x 480, the size the effects here are measured against.
    CCNode* node() {
        CCNode* n = CCNode::node();
        n->setContentSize(CGSizeMake(320, 480));
        return n;
    }
};

class GridActionReuse : public GridAction, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(GridActionReuse, TakesOverReplacesOrRefusesTheNodesGrid) {
    const ReuseCase& k = GetParam();
    CCNode* n = node();
    CCGridBase* before = nullptr;
    // A zero width leaves `before` null; only the NoGrid row uses this, and its Replaced branch
    // dereferences `before` only after a null check.
    if (k.sizeOnNode.x > 0) {
        before = k.tiledOnNode ? static_cast<CCGridBase*>(CCTiledGrid3D::gridWithSize(k.sizeOnNode))
                               : static_cast<CCGridBase*>(CCGrid3D::gridWithSize(k.sizeOnNode));
        n->setGrid(before);
        before->setActive(k.active);
        before->setReuseGrid(k.reuseGrid);
        // Left deformed by the previous effect.
        if (auto* g = dynamic_cast<CCGrid3D*>(before)) g->setVertex(ccg(1, 1), {1, 2, 3});
        // A tile is read, changed and written back whole, because a ccQuad3 is returned by value.
        if (auto* g = dynamic_cast<CCTiledGrid3D*>(before)) {
            ccQuad3 q = g->tile(ccg(1, 1));
            q.bl.z = 3;
            g->setTile(ccg(1, 1), q);
        }
    }

    CCGridAction* action;
    // Wraps the counter of whichever concrete class was built, so the checks below can read it
    // through the base pointer `action`.
    std::function<int()> made;
    if (k.tiledAction) {
        auto* a = CountingTiledAction::make(ccg(10, 10));
        action = a;
        made = [a] { return a->made; };
    } else {
        auto* a = CountingGrid3DAction::make(ccg(10, 10));
        action = a;
        made = [a] { return a->made; };
    }
    // preconditionText runs the start and answers the message reported during it; the cases expect
    // "(none)" when start must go through.
    std::string text = preconditionText([&] { action->startWithTarget(n); });

    switch (k.outcome) {
        case Outcome::TakenOver:
            EXPECT_EQ(text, "(none)");
            EXPECT_EQ(n->grid(), before);
            EXPECT_EQ(made(), 0) << "no window-sized grid made for nothing";
            // Taking over uses up one reuse: 1 becomes 0 in SameKindAndSize, 2 becomes 1 in
            // TiledSameKindAndSize.
            EXPECT_EQ(before->reuseGrid(), k.reuseGrid - 1);
            EXPECT_TRUE(before->active());
            // The deformed mesh is the new effect's undeformed one.
            if (auto* g = dynamic_cast<CCGrid3D*>(before)) {
                // The z of 3 written before start now reads as the undeformed value.
                EXPECT_EQ(g->originalVertex(ccg(1, 1)).z, 3);
            } else if (auto* t = dynamic_cast<CCTiledGrid3D*>(before)) {
                EXPECT_EQ(t->originalTile(ccg(1, 1)).bl.z, 3);
            }
            break;
        case Outcome::Replaced:
            EXPECT_EQ(text, "(none)");
            ASSERT_NE(n->grid(), nullptr);
            EXPECT_NE(n->grid(), before);
            // Exactly one fresh grid was asked for.
            EXPECT_EQ(made(), 1);
            EXPECT_TRUE(n->grid()->active());
            // The new grid takes the action's 10 x 10 size, even where the old one was 4 x 4
            // (NoReuseOtherKind).
            EXPECT_EQ(n->grid()->gridSize(), ccg(10, 10));
            EXPECT_EQ(dynamic_cast<CCTiledGrid3D*>(n->grid()) != nullptr, k.tiledAction);
            if (before) {
                // A replaced grid is switched off, not left running beside the new one.
                EXPECT_FALSE(before->active());
            }
            break;
        case Outcome::Refused:
            // A grid that still has reuses but does not fit is left as it was: same grid, same
            // count.
            EXPECT_EQ(text, "Cannot reuse grid");
            EXPECT_EQ(n->grid(), before);
            EXPECT_EQ(made(), 0);
            EXPECT_EQ(before->reuseGrid(), k.reuseGrid);
            break;
    }
}

// Taking over needs the same kind, the same size, an active grid and a reuse count above zero;
// with reuses left, any mismatch (kind, size or inactive) refuses, while a count of 0 replaces
// whatever is there.
INSTANTIATE_TEST_SUITE_P(
    Grids, GridActionReuse,
    ::testing::Values(
        ReuseCase{"SameKindAndSize", false, {10, 10}, true, 1, false, Outcome::TakenOver},
        ReuseCase{"TiledSameKindAndSize", true, {10, 10}, true, 2, true, Outcome::TakenOver},
        ReuseCase{"OtherKind", true, {10, 10}, true, 1, false, Outcome::Refused},
        ReuseCase{"OtherKindForTiles", false, {10, 10}, true, 1, true, Outcome::Refused},
        ReuseCase{"OtherSize", false, {10, 12}, true, 1, false, Outcome::Refused},
        ReuseCase{"Inactive", false, {10, 10}, false, 1, false, Outcome::Refused},
        ReuseCase{"NoReuseLeft", false, {10, 10}, true, 0, false, Outcome::Replaced},
        ReuseCase{"NoReuseOtherKind", true, {4, 4}, true, 0, false, Outcome::Replaced},
        ReuseCase{"NoGrid", false, {0, 0}, false, 0, true, Outcome::Replaced}),
    [](const ::testing::TestParamInfo<ReuseCase>& info) { return std::string(info.param.name); });

// A plain CCGridAction has no mesh of its own, so start reports it and the node gets no grid.
TEST_F(GridAction, ABaseWithoutAMeshIsReported) {
    CCNode* n = node();
    EXPECT_EQ(preconditionText([&] { CCGridAction::actionWithSize(ccg(2, 2), 1)->startWithTarget(n); }),
              "Abstract class needs implementation");
    EXPECT_EQ(n->grid(), nullptr);
}

TEST_F(GridAction, AccessorsWithoutAGridAnswerZeros) {
    CCNode* n = node();
    CCGrid3DAction* mesh = CCGrid3DAction::actionWithSize(ccg(2, 2), 1);
    CCTiledGrid3DAction* tiles = CCTiledGrid3DAction::actionWithSize(ccg(2, 2), 1);
    mesh->startWithTarget(n);
    // Once the grid is removed, writes through the action are dropped and reads answer zeros.
    n->setGrid(nullptr);
    mesh->setVertex(ccg(1, 1), {4, 5, 6});
    ccVertex3F v = mesh->vertex(ccg(1, 1));
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);

    tiles->startWithTarget(n);
    n->setGrid(nullptr);
    ccQuad3 q = tiles->originalTile(ccg(1, 1));
    const float* f = &q.bl.x;
    // The twelve floats are the four corners of the quad, three coordinates each, read as one run
    // from bl.x.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(f[i], 0);
}

// --- amplitude wrappers

namespace {
struct AmplitudeCase {
    const char* name;
    // Builds the wrapper around the given effect; rate, t and expected feed the rate check.
    std::function<CCAmplitudeWrapper*(CCActionInterval*)> wrap;
    float rate, t, expected;
};
void PrintTo(const AmplitudeCase& c, std::ostream* os) { *os << c.name; }

template <class W>
std::function<CCAmplitudeWrapper*(CCActionInterval*)> wrapper() {
    // Every wrapper in the table gets a duration of 2, which the test reads back as the wrapper's
    // own.
    return [](CCActionInterval* a) { return W::actionWithAction(a, 2.0f); };
}
}  // namespace

class GridActionAmplitude : public GridAction, public ::testing::WithParamInterface<AmplitudeCase> {};

TEST_P(GridActionAmplitude, SetsTheEffectsRateBeforeItsUpdate) {
    const AmplitudeCase& k = GetParam();
    CCNode* n = node();
    CCWaves3D* waves = CCWaves3D::actionWithWaves(1, 10, ccg(2, 2), 1);
    CCAmplitudeWrapper* w = k.wrap(waves);
    // A fresh wrapper starts at rate 1 before the case sets its own.
    EXPECT_EQ(w->rate(), 1.0f);
    EXPECT_EQ(w->duration(), 2.0f) << "its own duration";
    w->setRate(k.rate);
    w->startWithTarget(n);
    ASSERT_NE(n->grid(), nullptr) << "the wrapped effect started too";
    // The wrapper's update sets the wrapped effect's amplitudeRate before updating it, so the mesh
    // after this call already shows the new rate.
    w->update(k.t);
    EXPECT_FLOAT_EQ(waves->amplitudeRate(), k.expected);
    // The update that follows used that rate: vertex (0, 0) at this t.
    const float phi = k.t * 3.1415927f * 2;
    EXPECT_NEAR(waves->vertex(ccg(0, 0)).z, std::sin(phi) * 10 * k.expected, 1e-4);

    // Reversing keeps the wrapper's class and duration and wraps a CCReverseTime of the effect.
    auto* back = dynamic_cast<CCAmplitudeWrapper*>(w->reverse());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->className(), w->className());
    EXPECT_EQ(back->duration(), 2.0f);
    EXPECT_NE(dynamic_cast<CCReverseTime*>(back->other()), nullptr);
}

// The rows fit t^rate for accel and (1 - t)^rate for deccel, for example 0.5^2 = 0.25 for both
// squared rows; the two AccelDeccel rows take mirrored moments, 0.25 and 0.75, and expect the same
// 0.5.
INSTANTIATE_TEST_SUITE_P(
    Wrappers, GridActionAmplitude,
    ::testing::Values(AmplitudeCase{"AccelQuarter", wrapper<CCAccelAmplitude>(), 1, 0.25f, 0.25f},
                      AmplitudeCase{"DeccelQuarter", wrapper<CCDeccelAmplitude>(), 1, 0.25f, 0.75f},
                      AmplitudeCase{"AccelDeccelRising", wrapper<CCAccelDeccelAmplitude>(), 1, 0.25f, 0.5f},
                      AmplitudeCase{"AccelDeccelFalling", wrapper<CCAccelDeccelAmplitude>(), 1, 0.75f, 0.5f},
                      AmplitudeCase{"AccelSquared", wrapper<CCAccelAmplitude>(), 2, 0.5f, 0.25f},
                      AmplitudeCase{"DeccelSquared", wrapper<CCDeccelAmplitude>(), 2, 0.5f, 0.25f}),
    [](const ::testing::TestParamInfo<AmplitudeCase>& info) { return std::string(info.param.name); });

// FlipX3D has no amplitude: start goes through, and the lack is reported only when the first
// update sets the rate.
TEST_F(GridAction, AmplitudeOfAnEffectWithoutOneIsReportedAtTheFirstUpdate) {
    CCNode* n = node();
    CCAccelAmplitude* w = CCAccelAmplitude::actionWithAction(CCFlipX3D::actionWithDuration(1), 1);
    EXPECT_EQ(preconditionText([&] { w->startWithTarget(n); }), "(none)");
    EXPECT_EQ(preconditionText([&] { w->update(0.5f); }), "Abstract class needs implementation");
}

// --- stopping and reusing

TEST_F(GridAction, StopGridAndReuseGridActOnlyOnAnActiveGrid) {
    // On a node without a grid both instant actions do nothing and create none.
    CCNode* bare = node();
    bare->runAction(CCStopGrid::action());
    bare->runAction(CCReuseGrid::actionWithTimes(2));
    EXPECT_EQ(bare->grid(), nullptr);

    CCNode* n = node();
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 2));
    n->setGrid(grid);
    // A grid that is not active ignores the reuse request.
    n->runAction(CCReuseGrid::actionWithTimes(2));
    EXPECT_EQ(grid->reuseGrid(), 0) << "inactive: nothing";

    grid->setActive(true);
    n->runAction(CCReuseGrid::actionWithTimes(2));
    EXPECT_EQ(grid->reuseGrid(), 2);
    // Stopping deactivates the grid but does not detach it.
    n->runAction(CCStopGrid::action());
    EXPECT_FALSE(grid->active());
    EXPECT_EQ(n->grid(), grid) << "the grid stays on the node";
}

TEST_F(GridAction, AReusedGridCarriesOneEffectIntoTheNext) {
    CCLayer* layer = quadrants();
    show(sceneWith(layer));
    frame();
    // Both effects use the same 8 x 12 grid and 0.125 duration, so the waves can take over the
    // lens's grid.
    CCLens3D* lens = CCLens3D::actionWithPosition(CGPointMake(160, 240), 120, ccg(8, 12), 0.125f);
    CCWaves3D* waves = CCWaves3D::actionWithWaves(1, 0, ccg(8, 12), 0.125f);
    layer->runAction(CCSequence::actions({lens, CCReuseGrid::actionWithTimes(1), waves, CCStopGrid::action()}));
    frames(4);
    auto* grid = dynamic_cast<CCGrid3D*>(layer->grid());
    ASSERT_NE(grid, nullptr);
    // Vertex (5, 6) of the 8 x 12 grid sits at (200, 240), 40 points from the lens centre and well
    // inside its radius of 120.
    const float bulge = grid->vertex(ccg(5, 6)).z;
    EXPECT_GT(bulge, 10);
    // Enough frames to finish the lens, the reuse, the waves and the stop.
    frames(14);
    EXPECT_EQ(layer->grid(), grid) << "taken over, not replaced";
    EXPECT_FALSE(grid->active()) << "stopped at the end";
    EXPECT_FLOAT_EQ(grid->originalVertex(ccg(5, 6)).z, bulge);
    // Waves of amplitude 0 leave every vertex at its undeformed value, which here is the lens's
    // bulge.
    EXPECT_FLOAT_EQ(grid->vertex(ccg(5, 6)).z, bulge) << "waves of no amplitude over the lens's mesh";
}
