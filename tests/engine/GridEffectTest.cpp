// The 3D and tiled grid effects at fixed moments on small grids of a
// 320 x 480 window (a 3 x 3 grid has cells of 106.67 x 160 points), in single
// precision, and every effect drawn headless through the director and read back.
#include "GridTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CCGrid.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"

using namespace gridfx;

namespace {

// A 320 x 480 node, so the cell sizes below follow from the grid size alone.
CCNode* windowNode() {
    CCNode* n = CCNode::node();
    n->setContentSize(CGSizeMake(320, 480));
    return n;
}

// Starts the effect on a fresh node and shows the moment t; answers the grid.
template <class Grid>
Grid* shownAt(CCGridAction* effect, float t) {
    // Only one update runs, so each mesh shows exactly the moment t; the cast answers null if the
    // grid is of the other kind, and callers assert on that.
    CCNode* n = windowNode();
    effect->startWithTarget(n);
    effect->update(t);
    return dynamic_cast<Grid*>(n->grid());
}

// Used by the page-turn cases, where a division near the end could produce infinities or NaNs.
bool finite(const std::vector<GLfloat>& values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Checks each coordinate on its own, with 1e-3 as the default tolerance.
void expectVertex(ccVertex3F got, float x, float y, float z, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
    EXPECT_NEAR(got.z, z, tolerance);
}

// --- 3D effects as one table

struct MeshCase {
    const char* name;
    std::function<CCGrid3DAction*()> make;
    // The moment passed to the single update, from 0 to 1.
    float t;
    std::function<void(CCGrid3D*)> check;
};
void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.name; }

// Cell size of a 3 x 3 grid on the window: 106.67 x 160 points.
const float kCellW = 320.0f / 3, kCellH = 160;

// Vertices of the undeformed 3 x 3 mesh, other than those listed, are unchanged.
void expectUnchangedExcept(CCGrid3D* g, std::set<std::pair<int, int>> moved) {
    // Loops run to gridSize inclusive, since an n x n grid has n + 1 vertices per side; the
    // comparison is exact, so even a rounding change counts as moved.
    for (int i = 0; i <= g->gridSize().x; ++i)
        for (int j = 0; j <= g->gridSize().y; ++j) {
            if (moved.count({i, j})) continue;
            ccVertex3F v = g->vertex(ccg(i, j)), o = g->originalVertex(ccg(i, j));
            EXPECT_TRUE(v.x == o.x && v.y == o.y && v.z == o.z) << "vertex " << i << "," << j;
        }
}

std::vector<MeshCase> meshCases() {
    return {
        // phi = pi / 2 at t = 0.25 with one wave: the vertex at (0, 0) is lifted by exactly A.
        {"Waves3DAtQuarterTurn", [] { return CCWaves3D::actionWithWaves(1, 10, ccg(3, 3), 1); }, 0.25f,
         [](CCGrid3D* g) {
             EXPECT_EQ(g->vertex(ccg(0, 0)).z, 10.0f);
             ccVertex3F v = g->vertex(ccg(1, 2));
             // Vertex (1, 2) lies at (106.67, 320), adding (106.67 + 320) x 0.01 = 4.27 to the
             // phase; x stays put because only z moves.
             EXPECT_NEAR(v.z, std::sin(kPi / 2 + (kCellW + 2 * kCellH) * 0.01f) * 10, 1e-4);
             EXPECT_FLOAT_EQ(v.x, kCellW);
         }},
        {"Waves3DAtStart", [] { return CCWaves3D::actionWithWaves(2, 10, ccg(3, 3), 1); }, 0,
         [](CCGrid3D* g) {
             EXPECT_EQ(g->vertex(ccg(0, 0)).z, 0.0f);
             // At t = 0 the phase is only the position term: vertex (3, 0) at x = 320 gives 3.2.
             EXPECT_NEAR(g->vertex(ccg(3, 0)).z, std::sin(3.2f) * 10, 1e-4);
         }},
        // Centred on vertex (1, 1): lifted by sin(phi + radius x 0.1) x A; beyond the radius untouched.
        {"Ripple3DAtQuarterTurn",
         [] { return CCRipple3D::actionWithPosition(CGPointMake(kCellW, kCellH), 200, 1, 10, ccg(3, 3), 1); },
         0.25f,
         [](CCGrid3D* g) {
             // At the centre the distance is 0, so the phase term is the full radius: 200 x 0.1 =
             // 20.
             EXPECT_NEAR(g->vertex(ccg(1, 1)).z, std::sin(kPi / 2 + 200 * 0.1f) * 10, 1e-4);
             // (2, 1) is one cell away: strength (1 - 106.67 / 200)^2.
             const float inner = 200 - kCellW;
             // Here inner = 200 - 106.67 = 93.33, giving a strength of (93.33 / 200)^2, about
             // 0.218.
             EXPECT_NEAR(g->vertex(ccg(2, 1)).z, std::sin(kPi / 2 + inner * 0.1f) * 10 * std::pow(inner / 200, 2),
                         1e-4);
             // Vertices in row or column 3 lie more than 200 points from (1, 1), for example (3,
             // 1) at 213.33, so they stay put.
             expectUnchangedExcept(g, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}});
         }},
        {"LiquidLeavesTheBorder", [] { return CCLiquid::actionWithWaves(1, 10, ccg(3, 3), 1); }, 0.25f,
         [](CCGrid3D* g) {
             // Only the four inner vertices move; all twelve on the border stay.
             expectUnchangedExcept(g, {{1, 1}, {1, 2}, {2, 1}, {2, 2}});
             // x and y each from their own undeformed value.
             expectVertex(g->vertex(ccg(2, 1)), 2 * kCellW + std::sin(kPi / 2 + 2 * kCellW * 0.01f) * 10,
                          kCellH + std::sin(kPi / 2 + kCellH * 0.01f) * 10, 0);
         }},
        {"LiquidOnOneColumnMovesNothing", [] { return CCLiquid::actionWithWaves(1, 10, ccg(1, 3), 1); }, 0.3f,
         [](CCGrid3D* g) { expectUnchangedExcept(g, {}); }},
        // The horizontal sway reads the x that the vertical one has just changed.
        {"WavesUsesTheChangedX",
         [] { return CCWaves::actionWithWaves(1, 10, true, true, ccg(3, 3), 1); }, 0.25f,
         [](CCGrid3D* g) {
             // x first shifts by the phase from y = 320, then y's phase uses that shifted x.
             const float x = kCellW + std::sin(kPi / 2 + 2 * kCellH * 0.01f) * 10;
             const float y = 2 * kCellH + std::sin(kPi / 2 + x * 0.01f) * 10;
             expectVertex(g->vertex(ccg(1, 2)), x, y, 0, 1e-4f);
         }},
        {"WavesWithNeitherFlag", [] { return CCWaves::actionWithWaves(1, 10, false, false, ccg(3, 3), 1); },
         0.25f, [](CCGrid3D* g) { expectUnchangedExcept(g, {}); }},
        // The angle grows with the distance from the grid's middle in cells: vertex (1, 1)
        // is 0.707 cells out, turned by 0.707 x cos(pi) x 0.1 x 10 about the centre.
        {"TwirlMeasuresInCells",
         [] { return CCTwirl::actionWithPosition(CGPointMake(160, 240), 1, 10, ccg(3, 3), 1); }, 0.25f,
         [](CCGrid3D* g) {
             // Vertex (1, 1) is sqrt(0.5) cells from the middle, so the angle is about -0.707; its
             // offset from the centre is (-53.33, -80).
             const float a = std::sqrt(0.5f) * -1.0f * 0.1f * 10;
             const float dx = kCellW - 160, dy = kCellH - 240;
             expectVertex(g->vertex(ccg(1, 1)), 160 + std::cos(a) * dx + std::sin(a) * dy,
                          240 + std::cos(a) * dy - std::sin(a) * dx, 0);
         }},
        // A vertex 50 points from the centre of a lens of radius 100.
        {"LensLiftsWithinItsRadius",
         [] { return CCLens3D::actionWithPosition(CGPointMake(kCellW + 50, kCellH), 100, ccg(3, 3), 1); }, 0.5f,
         [](CCGrid3D* g) {
             // 50 / 100 = 0.5 of the radius, so z = 0.7 x 100 x 0.5^0.7, about 43.1; vertex (2, 1)
             // is 56.67 away and also lifts.
             EXPECT_NEAR(g->vertex(ccg(1, 1)).z, 0.7f * 100 * std::pow(0.5f, 0.7f), 1e-3);
             expectUnchangedExcept(g, {{1, 1}, {2, 1}});
         }},
        {"FlipX3DFlatAtStart", [] { return CCFlipX3D::actionWithDuration(1); }, 0,
         [](CCGrid3D* g) { expectUnchangedExcept(g, {}); }},
        {"FlipX3DMirroredAtEnd", [] { return CCFlipX3D::actionWithDuration(1); }, 1,
         [](CCGrid3D* g) {
             // The flip uses a single cell, so there are only four vertices: at the end the left
             // ones sit at x = 320 and the right ones at 0, while y is untouched.
             EXPECT_NEAR(g->vertex(ccg(0, 0)).x, 320, 1e-3);
             EXPECT_NEAR(g->vertex(ccg(0, 1)).x, 320, 1e-3);
             EXPECT_NEAR(g->vertex(ccg(1, 0)).x, 0, 1e-3);
             EXPECT_NEAR(g->vertex(ccg(1, 1)).x, 0, 1e-3);
             EXPECT_EQ(g->vertex(ccg(0, 1)).y, 480);
         }},
        // Half-way the fold stands up: z is |floor(x x sin(pi / 2) / 4)| = 80 on the folding side.
        {"FlipX3DHalfWay", [] { return CCFlipX3D::actionWithDuration(1); }, 0.5f,
         [](CCGrid3D* g) {
             // The fold is at pi / 4 here, so diff = 320 - 320 x cos(pi / 4), about 93.73; z is
             // +80 on one side and -80 on the other.
             const float diff = 320 - 320 * std::cos(kPi / 4);
             expectVertex(g->vertex(ccg(0, 0)), diff, 0, 80);
             expectVertex(g->vertex(ccg(1, 1)), 320 - diff, 480, -80);
         }},
        {"FlipY3DMirroredAtEnd", [] { return CCFlipY3D::actionWithDuration(1); }, 1,
         [](CCGrid3D* g) {
             // The vertical twin: y is mirrored and x is untouched.
             EXPECT_NEAR(g->vertex(ccg(0, 0)).y, 480, 1e-3);
             EXPECT_NEAR(g->vertex(ccg(1, 0)).y, 480, 1e-3);
             EXPECT_NEAR(g->vertex(ccg(0, 1)).y, 0, 1e-3);
             EXPECT_NEAR(g->vertex(ccg(1, 1)).y, 0, 1e-3);
             EXPECT_EQ(g->vertex(ccg(1, 0)).x, 320);
         }},
        {"PageTurnFlatAtStart", [] { return CCPageTurn3D::actionWithSize(ccg(3, 3), 1); }, 0,
         [](CCGrid3D* g) {
             for (int i = 0; i <= 3; ++i)
                 for (int j = 0; j <= 3; ++j) {
                     ccVertex3F o = g->originalVertex(ccg(i, j));
                     // At the start the page lies flat, its vertices only raised to z = 0.5.
                     expectVertex(g->vertex(ccg(i, j)), o.x, o.y, 0.5f, 1e-2f);
                 }
         }},
        // Fully turned: finite everywhere, the page on the cone's axis.
        {"PageTurnFiniteAtEnd", [] { return CCPageTurn3D::actionWithSize(ccg(3, 3), 1); }, 1,
         [](CCGrid3D* g) {
             EXPECT_TRUE(finite(g->vertices()));
             // ay = -100 - 500 x 0.75^2 = -381.25; for the corner (0, 480) the expected y is
             // 861.25 - 381.25 = 480.
             const float ay = -100 - 500 * 0.75f * 0.75f;
             for (int i = 0; i <= 3; ++i) {
                 ccVertex3F o = g->originalVertex(ccg(i, 3));
                 expectVertex(g->vertex(ccg(i, 3)), 0, std::sqrt(o.x * o.x + (o.y - ay) * (o.y - ay)) + ay, 0.5f);
             }
         }},
        // Just before the end the page is almost there: no jump at t = 1.
        {"PageTurnNearTheEnd", [] { return CCPageTurn3D::actionWithSize(ccg(3, 3), 1); }, 0.9999f,
         [](CCGrid3D* g) {
             EXPECT_TRUE(finite(g->vertices()));
             // Within a point of the end position, so the final frame at t = 1 does not jump.
             EXPECT_NEAR(g->vertex(ccg(3, 3)).x, 0, 1.0);
         }},
    };
}
}  // namespace

class GridEffect : public GridGLTest {};

class GridEffectMesh : public GridEffect, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(GridEffectMesh, DeformsTheMeshAtAFixedMoment) {
    const MeshCase& k = GetParam();
    CCGrid3D* grid = shownAt<CCGrid3D>(k.make(), k.t);
    ASSERT_NE(grid, nullptr);
    k.check(grid);
}

INSTANTIATE_TEST_SUITE_P(Effects, GridEffectMesh, ::testing::ValuesIn(meshCases()),
                         [](const ::testing::TestParamInfo<MeshCase>& info) { return std::string(info.param.name); });

TEST_F(GridEffect, LensComputesOnlyWhileDirty) {
    CCNode* n = windowNode();
    CCLens3D* lens = CCLens3D::actionWithPosition(CGPointMake(kCellW + 50, kCellH), 100, ccg(3, 3), 1);
    // A new lens needs computing, and its lens effect starts at 0.7, the exponent used in the z
    // checks.
    EXPECT_TRUE(lens->dirty());
    EXPECT_FLOAT_EQ(lens->lensEffect(), 0.7f);
    lens->startWithTarget(n);
    lens->update(0);
    EXPECT_FALSE(lens->dirty());
    auto* grid = static_cast<CCGrid3D*>(n->grid());
    // Overwrites the vertex; if a clean lens recomputed on the next update, the value would
    // change.
    grid->setVertex(ccg(1, 1), {1, 1, 1});
    lens->update(0.5f);
    EXPECT_EQ(grid->vertex(ccg(1, 1)).z, 1) << "not recomputed";

    // Setting the same centre does not mark the lens dirty.
    lens->setPosition(CGPointMake(kCellW + 50, kCellH));
    EXPECT_FALSE(lens->dirty()) << "the same centre";
    // The new centre is 50 points straight below vertex (1, 1), so x is unchanged and z equals the
    // earlier lift.
    lens->setPosition(CGPointMake(kCellW, kCellH + 50));
    EXPECT_TRUE(lens->dirty());
    lens->update(0.6f);
    EXPECT_FLOAT_EQ(grid->vertex(ccg(1, 1)).x, kCellW);
    EXPECT_NEAR(grid->vertex(ccg(1, 1)).z, 0.7f * 100 * std::pow(0.5f, 0.7f), 1e-3);
}

TEST_F(GridEffect, FlipsUnfoldAMirroredMesh) {
    // A flip that ended left the mesh mirrored; the next one, taking it over, turns it back.
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "FlipY3D" : "FlipX3D");
        CCNode* n = windowNode();
        CCGrid3DAction* first =
            vertical ? static_cast<CCGrid3DAction*>(CCFlipY3D::actionWithDuration(1)) : CCFlipX3D::actionWithDuration(1);
        first->startWithTarget(n);
        first->update(1);
        // Lets the second flip take over the mirrored mesh as its undeformed one, so a full second
        // flip mirrors it back.
        n->grid()->setReuseGrid(1);
        CCGrid3DAction* second =
            vertical ? static_cast<CCGrid3DAction*>(CCFlipY3D::actionWithDuration(1)) : CCFlipX3D::actionWithDuration(1);
        second->startWithTarget(n);
        second->update(1);
        auto* g = static_cast<CCGrid3D*>(n->grid());
        const float far = vertical ? 480 : 320;
        auto coord = [&](int i, int j) { return vertical ? g->vertex(ccg(i, j)).y : g->vertex(ccg(i, j)).x; };
        EXPECT_NEAR(coord(0, 0), 0, 1e-3);
        EXPECT_NEAR(coord(1, 1), far, 1e-3);
        EXPECT_NEAR(vertical ? coord(1, 0) : coord(0, 1), 0, 1e-3);
        EXPECT_NEAR(vertical ? coord(0, 1) : coord(1, 0), far, 1e-3);
    }
}

TEST_F(GridEffect, FlipsTakeOnlyASingleCell) {
    // Flips accept only a 1 x 1 grid; any other size is reported.
    EXPECT_EQ(preconditionText([] { CCFlipX3D::actionWithSize(ccg(2, 1), 1); }), "Grid size must be (1,1)");
    EXPECT_EQ(preconditionText([] { CCFlipY3D::actionWithSize(ccg(1, 3), 1); }), "Grid size must be (1,1)");
    // The copy keeps the 1 x 1 size and the duration of 2, and the caller releases it.
    CCFlipY3D* copy = CCFlipY3D::actionWithDuration(2)->copyWithZone();
    EXPECT_EQ(copy->gridSize(), ccg(1, 1));
    EXPECT_EQ(copy->duration(), 2);
    copy->release();
}

// --- random effects

namespace {
struct ShakeCase {
    const char* name;
    std::function<CCGridAction*(int range)> make;
    // The message expected for a range below 1.
    const char* refusal;
};
void PrintTo(const ShakeCase& c, std::ostream* os) { *os << c.name; }

// Every coordinate's move from the undeformed mesh.
std::vector<float> moves(CCNode* n) {
    // One entry per coordinate; a node with neither kind of grid gives an empty list.
    std::vector<float> out;
    const std::vector<GLfloat>* now = nullptr;
    const std::vector<GLfloat>* was = nullptr;
    if (auto* g = dynamic_cast<CCGrid3D*>(n->grid())) {
        now = &g->vertices();
        was = &g->originalVertices();
    } else if (auto* t = dynamic_cast<CCTiledGrid3D*>(n->grid())) {
        now = &t->vertices();
        was = &t->originalVertices();
    }
    if (!now) return out;
    for (size_t i = 0; i < now->size(); ++i) out.push_back((*now)[i] - (*was)[i]);
    return out;
}
}  // namespace

class GridEffectShake : public GridEffect, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(GridEffectShake, MovesByWholePointsWithinTheRange) {
    const ShakeCase& k = GetParam();
    // Ranges 1 and 3 both go through the same bounds.
    for (int range : {1, 3}) {
        SCOPED_TRACE(range);
        CCNode* n = windowNode();
        CCGridAction* effect = k.make(range);
        effect->startWithTarget(n);
        effect->update(0.5f);
        std::vector<float> m = moves(n);
        ASSERT_FALSE(m.empty());
        std::set<float> seen(m.begin(), m.end());
        for (float d : seen) {
            EXPECT_EQ(d, std::floor(d)) << "whole points";
            // Moves lie in [-range, range - 1]: with range 1 only -1 or 0, with range 3 from -3 to
            // 2.
            EXPECT_GE(d, -range);
            EXPECT_LE(d, range - 1);
        }
        // At least two distinct moves, so a shaker that moves nothing or moves everything alike
        // fails.
        EXPECT_GE(seen.size(), size_t(2)) << "moves do vary";
    }
    // Both zero and a negative range are reported.
    EXPECT_EQ(preconditionText([&] { k.make(0); }), k.refusal);
    EXPECT_EQ(preconditionText([&] { k.make(-2); }), k.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Shakers, GridEffectShake,
    ::testing::Values(
        ShakeCase{"Shaky3D", [](int r) { return CCShaky3D::actionWithRange(r, true, ccg(3, 3), 1); },
                  "CCShaky3D: range must be at least 1"},
        ShakeCase{"ShakyTiles3D", [](int r) { return CCShakyTiles3D::actionWithRange(r, true, ccg(3, 3), 1); },
                  "CCShakyTiles3D: range must be at least 1"},
        ShakeCase{"ShatteredTiles3D",
                  [](int r) { return CCShatteredTiles3D::actionWithRange(r, true, ccg(3, 3), 1); },
                  "CCShatteredTiles3D: range must be at least 1"}),
    [](const ::testing::TestParamInfo<ShakeCase>& info) { return std::string(info.param.name); });

TEST_F(GridEffect, ShatteringHappensOncePerStart) {
    CCNode* n = windowNode();
    CCShatteredTiles3D* shatter = CCShatteredTiles3D::actionWithRange(5, false, ccg(4, 4), 1);
    shatter->startWithTarget(n);
    shatter->update(0);
    const std::vector<float> first = moves(n);
    // Later updates leave the scatter of the first frame alone.
    shatter->update(0.5f);
    shatter->update(1);
    EXPECT_EQ(moves(n), first) << "the tiles stay where the first frame put them";

    // A rerun scatters again (the grid is taken over, so the old scatter is the base).
    n->grid()->setReuseGrid(1);
    // Restarting on the taken-over grid scatters again, with the previous scatter as its base.
    shatter->startWithTarget(n);
    auto* g = static_cast<CCTiledGrid3D*>(n->grid());
    const std::vector<GLfloat> base = g->vertices();
    shatter->update(0);
    EXPECT_NE(g->vertices(), base);
}

TEST_F(GridEffect, ShuffleShiftsWholePointsToAPermutationOfTheCells) {
    CCNode* n = windowNode();
    CCShuffleTiles* shuffle = CCShuffleTiles::actionWithSeed(7, ccg(3, 3), 1);
    shuffle->startWithTarget(n);
    auto* g = static_cast<CCTiledGrid3D*>(n->grid());

    shuffle->update(0.5f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float dx = g->tile(ccg(i, j)).bl.x - g->originalTile(ccg(i, j)).bl.x;
            // The horizontal shift is read from bl.x and the vertical one from tr.y.
            const float dy = g->tile(ccg(i, j)).tr.y - g->originalTile(ccg(i, j)).tr.y;
            // Whole points, up to the rounding of adding them to a fractional corner.
            EXPECT_NEAR(dx, std::round(dx), 1e-3);
            EXPECT_NEAR(dy, std::round(dy), 1e-3);
            // Tile (i, j) is entry i x 3 + j; at t = 0.5 the shift is delta.x x 0.5 x 106.67
            // truncated, for example a delta of 2 gives 106.
            EXPECT_EQ(std::round(dx), std::trunc(shuffle->tiles()[size_t(i * 3 + j)].delta.x * 0.5f * kCellW));
        }

    shuffle->update(1);
    std::set<std::pair<int, int>> cells;
    int moved = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            ccQuad3 q = g->tile(ccg(i, j));
            // Within a point of a cell corner (shifts are truncated).
            const int cx = int(std::lround(q.bl.x / kCellW)), cy = int(std::lround(q.bl.y / kCellH));
            EXPECT_NEAR(q.bl.x, cx * kCellW, 1.0);
            EXPECT_NEAR(q.tr.x - q.bl.x, kCellW, 1e-3) << "moved whole";
            cells.insert({cx, cy});
            if (cx != i || cy != j) ++moved;
        }
    // Nine tiles on nine distinct cells: the final positions are a permutation.
    EXPECT_EQ(cells.size(), 9u);
    EXPECT_GT(moved, 0);
}

TEST_F(GridEffect, ASingleTileShuffleStaysPut) {
    CCNode* n = windowNode();
    CCShuffleTiles* shuffle = CCShuffleTiles::actionWithSeed(3, ccg(1, 1), 1);
    shuffle->startWithTarget(n);
    shuffle->update(1);
    ASSERT_EQ(shuffle->tiles().size(), 1u);
    // With a single tile there is nowhere to go: delta is zero and all twelve coordinates stay
    // put.
    EXPECT_EQ(shuffle->tiles()[0].delta, ccg(0, 0));
    EXPECT_EQ(moves(n), std::vector<float>(12, 0.0f));
}

TEST_F(GridEffect, TheSameSeedGivesTheSameOrder) {
    // Each start uses a fresh node, and the extra draw after it changes the shared generator, so
    // equal orders across calls show the order rests on the seed alone.
    auto orderOf = [&](CCGridAction* effect) {
        effect->startWithTarget(windowNode());
        ccGridRandom().next();  // whatever else draws in between
        if (auto* s = dynamic_cast<CCShuffleTiles*>(effect)) return s->tilesOrder();
        return static_cast<CCTurnOffTiles*>(effect)->tilesOrder();
    };
    const std::vector<int32_t> shuffled = orderOf(CCShuffleTiles::actionWithSeed(42, ccg(6, 5), 1));
    EXPECT_EQ(orderOf(CCShuffleTiles::actionWithSeed(42, ccg(6, 5), 1)), shuffled);
    // A turn-off with the same seed gets the same order as the shuffle.
    EXPECT_EQ(orderOf(CCTurnOffTiles::actionWithSeed(42, ccg(6, 5), 1)), shuffled) << "one shuffle for both";
    EXPECT_NE(orderOf(CCShuffleTiles::actionWithSeed(43, ccg(6, 5), 1)), shuffled);

    // The size-only factory gives seed 0, the same order as an explicit 0.
    EXPECT_EQ(CCTurnOffTiles::actionWithSize(ccg(6, 5), 1)->seed(), 0);
    EXPECT_EQ(orderOf(CCTurnOffTiles::actionWithSize(ccg(6, 5), 1)),
              orderOf(CCTurnOffTiles::actionWithSeed(0, ccg(6, 5), 1)));

    std::vector<int32_t> sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    // The 6 x 5 = 30 numbers sort back to 0 to 29, so the order is a permutation.
    for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(sorted[size_t(i)], i);
}

TEST_F(GridEffect, TurnOffSwitchesTilesOffInItsOrder) {
    CCNode* n = windowNode();
    CCTurnOffTiles* off = CCTurnOffTiles::actionWithSeed(5, ccg(10, 10), 1);
    off->startWithTarget(n);
    auto* g = static_cast<CCTiledGrid3D*>(n->grid());
    auto isOff = [&](int32_t number) {
        // Tile numbers map to (number / 10, number % 10) on the 10 x 10 grid.
        ccQuad3 q = g->tile(ccg(number / 10, number % 10));
        const float* f = &q.bl.x;
        return std::all_of(f, f + 12, [](float v) { return v == 0; });
    };
    // At t = 0.255, 0.255 of the 100 tiles is 25.5 and the case expects 25 off.
    for (auto [t, count] : {std::pair{0.0f, 0}, std::pair{0.255f, 25}, std::pair{1.0f, 100}}) {
        SCOPED_TRACE(t);
        off->update(t);
        // Exactly the first `count` tiles in tilesOrder are off, and none after them.
        for (int k = 0; k < 100; ++k) EXPECT_EQ(isOff(off->tilesOrder()[size_t(k)]), k < count) << "order " << k;
    }
}

// --- fading tiles

namespace {
struct FadeCase {
    const char* name;
    std::function<CCFadeOutTRTiles*()> make;
    float t;
    // Per tile: -1 off, 1 whole, anything else the expected fraction of its height left.
    std::function<float(int i, int j)> want;
    // For Up and Down fades only the height shrinks, so the width ratio must stay 1.
    bool heightOnly;
};
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class GridEffectFade : public GridEffect, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(GridEffectFade, ShrinksAndRemovesTilesBehindTheFront) {
    const FadeCase& k = GetParam();
    CCNode* n = windowNode();
    CCFadeOutTRTiles* fade = k.make();
    fade->startWithTarget(n);
    fade->update(k.t);
    auto* g = static_cast<CCTiledGrid3D*>(n->grid());
    const ccGridSize size = g->gridSize();
    for (int i = 0; i < size.x; ++i)
        for (int j = 0; j < size.y; ++j) {
            const float want = k.want(i, j);
            if (std::isnan(want)) continue;
            ccQuad3 q = g->tile(ccg(i, j)), o = g->originalTile(ccg(i, j));
            // Height and width as fractions of the undeformed tile.
            const float height = (q.tl.y - q.bl.y) / (o.tl.y - o.bl.y);
            const float width = (q.br.x - q.bl.x) / (o.br.x - o.bl.x);
            if (want < 0) {
                // An off tile has its corners collapsed to zero.
                EXPECT_TRUE(q.bl.x == 0 && q.tr.x == 0 && q.tr.y == 0) << "tile " << i << "," << j << " off";
            } else {
                EXPECT_NEAR(height, want, 1e-5) << "tile " << i << "," << j;
                EXPECT_NEAR(width, k.heightOnly ? 1.0f : want, 1e-5) << "tile " << i << "," << j;
                // Shrunk about its centre.
                EXPECT_NEAR((q.bl.y + q.tl.y) / 2, (o.bl.y + o.tl.y) / 2, 1e-3);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Fades, GridEffectFade,
    ::testing::Values(
        FadeCase{"TRAtStartShowsAll", [] { return CCFadeOutTRTiles::actionWithSize(ccg(4, 6), 1); }, 0,
                 [](int, int) { return 1.0f; }, false},
        FadeCase{"TROnItsWay", [] { return CCFadeOutTRTiles::actionWithSize(ccg(4, 6), 1); }, 0.5f,
                 [](int i, int j) {
                     // On 4 x 6 at t = 0.5, tile (2, 2) keeps (4 / 5)^6, about 0.262; tiles with i
                     // + j of 5 or more stay whole, and (0, 0) is off.
                     const float d = std::pow((i + j) / 5.0f, 6.0f);
                     return i + j == 0 ? -1.0f : d >= 1 ? 1.0f : d;
                 },
                 false},
        FadeCase{"BLNeverRemovesTheFirstTile", [] { return CCFadeOutBLTiles::actionWithSize(ccg(4, 6), 1); }, 1,
                 [](int i, int j) { return i + j == 0 ? 1.0f : -1.0f; }, false},
        FadeCase{"BLOnItsWay", [] { return CCFadeOutBLTiles::actionWithSize(ccg(4, 6), 1); }, 0.5f,
                 [](int i, int j) {
                     // The mirror of the TR front: i + j up to 5 is whole; (3, 3) keeps (5 / 6)^6,
                     // about 0.335.
                     const float d = i + j == 0 ? 1.0f : std::pow(5.0f / (i + j), 6.0f);
                     return d >= 1 ? 1.0f : d;
                 },
                 false},
        // Twelve rows at t = 0.5: row 3 keeps (3 / 6)^6 = 1/64 of its height; rows 6 and up are whole.
        FadeCase{"UpHalfWay", [] { return CCFadeOutUpTiles::actionWithSize(ccg(2, 12), 1); }, 0.5f,
                 [](int, int j) { return j == 0 ? -1.0f : j >= 6 ? 1.0f : std::pow(j / 6.0f, 6.0f); }, true},
        FadeCase{"DownNeverRemovesRowZero", [] { return CCFadeOutDownTiles::actionWithSize(ccg(2, 12), 1); }, 1,
                 [](int, int j) { return j == 0 ? 1.0f : -1.0f; }, true}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

// --- tiles along z, and the splits

TEST_F(GridEffect, WavingTilesStayFlatAndJumpingTilesAlternate) {
    CCNode* n = windowNode();
    CCWavesTiles3D* waves = CCWavesTiles3D::actionWithWaves(2, 20, ccg(4, 4), 1);
    waves->startWithTarget(n);
    waves->update(0.3f);
    auto* g = static_cast<CCTiledGrid3D*>(n->grid());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            ccQuad3 q = g->tile(ccg(i, j));
            // Each waving tile moves all four corners by the same z, so it stays flat.
            EXPECT_TRUE(q.bl.z == q.br.z && q.bl.z == q.tl.z && q.bl.z == q.tr.z) << i << "," << j;
        }
    // Neighbouring tiles differ, so the wave is not one uniform lift.
    EXPECT_NE(g->tile(ccg(1, 0)).bl.z, g->tile(ccg(0, 0)).bl.z);

    CCNode* m = windowNode();
    CCJumpTiles3D* jump = CCJumpTiles3D::actionWithJumps(1, 30, ccg(4, 4), 1);
    jump->startWithTarget(m);
    jump->update(0.25f);
    auto* h = static_cast<CCTiledGrid3D*>(m->grid());
    // One jump of 30 at t = 0.25: tiles whose i + j is even rise to +30 and odd ones sink to -30,
    // so (2, 3) at 5 is -30 and (3, 3) at 6 is +30.
    EXPECT_NEAR(h->tile(ccg(0, 0)).tr.z, 30, 1e-4);
    EXPECT_NEAR(h->tile(ccg(1, 0)).tr.z, -30, 1e-4);
    EXPECT_NEAR(h->tile(ccg(2, 3)).bl.z, -30, 1e-4);
    EXPECT_NEAR(h->tile(ccg(3, 3)).bl.z, 30, 1e-4);
}

namespace {
struct SplitCase {
    const char* name;
    float scale;
    bool rows;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class GridEffectSplit : public GridEffect, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(GridEffectSplit, AlternateStripsLeaveByTheWindowSizeInPoints) {
    const SplitCase& k = GetParam();
    // The shifts are expected in points at both scale 1 and scale 2: 320 for rows, 480 for
    // columns.
    setScale(k.scale);
    CCNode* n = windowNode();
    CCTiledGrid3DAction* split = k.rows ? static_cast<CCTiledGrid3DAction*>(CCSplitRows::actionWithRows(3, 1))
                                        : CCSplitCols::actionWithCols(3, 1);
    split->startWithTarget(n);
    // Rows give a 1 x 3 grid and columns a 3 x 1 grid.
    EXPECT_EQ(n->grid()->gridSize(), k.rows ? ccg(1, 3) : ccg(3, 1));
    split->update(1);
    auto* g = static_cast<CCTiledGrid3D*>(n->grid());
    for (int s = 0; s < 3; ++s) {
        const ccGridSize p = k.rows ? ccg(0, s) : ccg(s, 0);
        // Even strips go the negative way and odd ones the positive way, each by the whole window
        // across the split.
        const float direction = s % 2 == 0 ? -1.0f : 1.0f;
        ccQuad3 q = g->tile(p), o = g->originalTile(p);
        if (k.rows) {
            EXPECT_FLOAT_EQ(q.tr.x - o.tr.x, direction * 320) << "row " << s;
            // Rows move only in x and columns only in y.
            EXPECT_EQ(q.tr.y, o.tr.y);
        } else {
            EXPECT_FLOAT_EQ(q.tr.y - o.tr.y, direction * 480) << "column " << s;
            EXPECT_EQ(q.tr.x, o.tr.x);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, GridEffectSplit,
                         ::testing::Values(SplitCase{"RowsAtScale1", 1, true}, SplitCase{"RowsAtScale2", 2, true},
                                           SplitCase{"ColsAtScale1", 1, false}, SplitCase{"ColsAtScale2", 2, false}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// --- every effect drawn

namespace {
struct DrawnCase {
    const char* name;
    std::function<CCGridAction*()> make;
    // Pixels (x, y) and their colours once the effect has ended, before the grid stops.
    std::vector<std::pair<std::pair<int, int>, ccColor3B>> atEnd;
};
void PrintTo(const DrawnCase& c, std::ostream* os) { *os << c.name; }

constexpr float kD = 0.25f;  // 16 frames

std::vector<DrawnCase> drawnCases() {
    // An 8 x 12 grid on the window gives 40 x 40 point cells.
    const ccGridSize g = ccg(8, 12);
    const auto kBL = kBottomLeft, kBR = kBottomRight, kTL = kTopLeft, kTR = kTopRight;
    // The picture unmoved, read away from the quadrant seams.
    const std::vector<std::pair<std::pair<int, int>, ccColor3B>> whole = {
        {{60, 60}, kBL}, {{260, 60}, kBR}, {{60, 420}, kTL}, {{260, 420}, kTR}};
    // Each row lists pixels read after the effect ends: flips swap the quadrants, page turn,
    // fades, turn-off and splits show black where the picture has gone, and the rest leave it
    // whole.
    return {
        {"Waves3D", [=] { return CCWaves3D::actionWithWaves(2, 20, g, kD); }, whole},
        {"FlipX3D", [] { return CCFlipX3D::actionWithDuration(kD); },
         {{{60, 60}, kBR}, {{260, 60}, kBL}, {{60, 420}, kTR}, {{260, 420}, kTL}}},
        {"FlipY3D", [] { return CCFlipY3D::actionWithDuration(kD); },
         {{{60, 60}, kTL}, {{260, 60}, kTR}, {{60, 420}, kBL}, {{260, 420}, kBR}}},
        {"Lens3D", [=] { return CCLens3D::actionWithPosition(CGPointMake(160, 240), 60, g, kD); }, whole},
        {"Ripple3D", [=] { return CCRipple3D::actionWithPosition(CGPointMake(160, 240), 100, 2, 30, g, kD); },
         whole},
        {"Shaky3D", [=] { return CCShaky3D::actionWithRange(4, false, g, kD); }, whole},
        {"Liquid", [=] { return CCLiquid::actionWithWaves(2, 10, g, kD); }, whole},
        {"Waves", [=] { return CCWaves::actionWithWaves(2, 10, true, true, g, kD); }, whole},
        {"Twirl", [=] { return CCTwirl::actionWithPosition(CGPointMake(160, 240), 1, 1, g, kD); }, whole},
        // Fully turned: nothing of the page is left to see.
        {"PageTurn3D", [=] { return CCPageTurn3D::actionWithSize(g, kD); },
         {{{60, 60}, ccBLACK}, {{260, 60}, ccBLACK}, {{260, 420}, ccBLACK}}},
        {"ShakyTiles3D", [=] { return CCShakyTiles3D::actionWithRange(4, false, g, kD); }, whole},
        {"ShatteredTiles3D", [=] { return CCShatteredTiles3D::actionWithRange(4, false, g, kD); }, whole},
        // One tile: it stays.
        {"ShuffleTiles", [] { return CCShuffleTiles::actionWithSeed(1, ccg(1, 1), kD); }, whole},
        {"FadeOutTRTiles", [=] { return CCFadeOutTRTiles::actionWithSize(g, kD); }, {{{10, 10}, ccBLACK}}},
        {"FadeOutBLTiles", [=] { return CCFadeOutBLTiles::actionWithSize(g, kD); },
         {{{20, 20}, kBL}, {{260, 60}, ccBLACK}, {{260, 420}, ccBLACK}}},
        {"FadeOutUpTiles", [=] { return CCFadeOutUpTiles::actionWithSize(g, kD); }, {{{60, 20}, ccBLACK}}},
        {"FadeOutDownTiles", [=] { return CCFadeOutDownTiles::actionWithSize(g, kD); },
         {{{60, 20}, kBL}, {{60, 420}, ccBLACK}}},
        {"TurnOffTiles", [=] { return CCTurnOffTiles::actionWithSize(g, kD); },
         {{{60, 60}, ccBLACK}, {{260, 420}, ccBLACK}}},
        {"WavesTiles3D", [=] { return CCWavesTiles3D::actionWithWaves(2, 10, g, kD); }, whole},
        {"JumpTiles3D", [=] { return CCJumpTiles3D::actionWithJumps(2, 10, g, kD); }, whole},
        {"SplitRows", [] { return CCSplitRows::actionWithRows(3, kD); },
         {{{60, 60}, ccBLACK}, {{260, 240}, ccBLACK}, {{260, 420}, ccBLACK}}},
        {"SplitCols", [] { return CCSplitCols::actionWithCols(3, kD); },
         {{{60, 60}, ccBLACK}, {{160, 240}, ccBLACK}, {{260, 420}, ccBLACK}}},
    };
}
}  // namespace

class GridEffectDrawn : public GridEffect, public ::testing::WithParamInterface<DrawnCase> {};

TEST_P(GridEffectDrawn, RunsThroughTheDirectorAndStopGridBringsThePictureBack) {
    const DrawnCase& k = GetParam();
    CCLayer* layer = quadrants();
    show(sceneWith(layer));
    frame();
    CCGridAction* effect = k.make();
    layer->runAction(effect);
    frames(18);  // t = 0, 16 steps to t = 1, and one frame after
    ASSERT_NE(layer->grid(), nullptr);
    // The grid stays on and active after the effect ends; only StopGrid turns it off.
    EXPECT_TRUE(layer->grid()->active()) << "the grid outlives the effect";
    readBack();
    for (const auto& [xy, colour] : k.atEnd) EXPECT_PIXEL(xy.first, xy.second, colour);

    // One frame after StopGrid the layer draws without the grid, so all four quadrants are back in
    // place.
    layer->runAction(CCStopGrid::action());
    frame();
    readBack();
    EXPECT_PIXEL(60, 60, kBottomLeft);
    EXPECT_PIXEL(260, 60, kBottomRight);
    EXPECT_PIXEL(60, 420, kTopLeft);
    EXPECT_PIXEL(260, 420, kTopRight);
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, GridEffectDrawn, ::testing::ValuesIn(drawnCases()),
                         [](const ::testing::TestParamInfo<DrawnCase>& info) { return std::string(info.param.name); });
