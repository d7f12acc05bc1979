// The two grid meshes and their base on the headless view: vertex and index
// layout, texture coordinates and their flip, the projections the grid
// switches to, size limits and checked accessors, and a node drawn through an
// undeformed grid looking as it does without one.
#include "GridTestSupport.h"
#include "LogCapture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CCCamera.h"
#include "CCGrabber.h"
#include "CCGrid.h"
#include "CCTexture2D.h"

using namespace gridfx;

namespace {
// Reads the current GL viewport as x, y, width and height in window pixels, so the projection
// tests can compare it whole as a vector.
std::vector<GLint> viewport() {
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// Vertices are stored as flat x, y, z triples, so vertex number n takes floats 3n to 3n+2; for
// example, number 3 reads floats 9, 10 and 11.
ccVertex3F vertexAt(const std::vector<GLfloat>& array, size_t number) {
    return {array[number * 3], array[number * 3 + 1], array[number * 3 + 2]};
}
}  // namespace

class GridMesh : public GridGLTest {};

// --- layout

namespace {
// One mesh shape per case, with the slice of indices and the one vertex position that it must
// produce.
struct LayoutCase {
    const char* name;
    bool tiled;
    ccGridSize size;
    // Three floats per vertex: a Grid3D has (x+1)(y+1) shared vertices, while a tiled grid has
    // four of its own per tile; a 2 x 1 grid gives 18 floats and 24 floats respectively.
    size_t vertexFloats;
    // Index positions from `firstIndex` on.
    size_t firstIndex;
    std::vector<GLushort> indices;
    // A vertex (by number) and where it sits, in cells.
    size_t vertexNumber;
    // A position in cells, which the test multiplies by the grid's step to get points.
    float cellX, cellY;
};

// Lets gtest print the case name when a case fails.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class GridMeshLayout : public GridMesh, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(GridMeshLayout, IndicesAndVerticesInTheirOrder) {
    const LayoutCase& k = GetParam();
    // The two branches of the conditional have different pointer types, so both are cast to the
    // base to share one pointer.
    CCGridBase* grid = k.tiled ? static_cast<CCGridBase*>(CCTiledGrid3D::gridWithSize(k.size))
                               : static_cast<CCGridBase*>(CCGrid3D::gridWithSize(k.size));
    ASSERT_NE(grid, nullptr);
    // A generic lambda, so the mesh accessors are reached through the concrete type that each
    // branch passes in.
    auto mesh = [&](auto* g) {
        EXPECT_EQ(g->vertices().size(), k.vertexFloats);
        EXPECT_EQ(g->originalVertices(), g->vertices());
        // Each cell is drawn as two triangles, which takes six indices.
        EXPECT_EQ(g->indices().size(), size_t(k.size.x * k.size.y * 6));
        // Copies indices.size() entries from firstIndex on; Grid3DTwoByOne takes entries 6 to 11,
        // which belong to the second cell.
        std::vector<GLushort> got(g->indices().begin() + long(k.firstIndex),
                                  g->indices().begin() + long(k.firstIndex + k.indices.size()));
        EXPECT_EQ(got, k.indices);
        ccVertex3F v = vertexAt(g->vertices(), k.vertexNumber);
        EXPECT_FLOAT_EQ(v.x, k.cellX * grid->step().x);
        EXPECT_FLOAT_EQ(v.y, k.cellY * grid->step().y);
        EXPECT_EQ(v.z, 0.0f);
    };
    if (k.tiled)
        mesh(static_cast<CCTiledGrid3D*>(grid));
    else
        mesh(static_cast<CCGrid3D*>(grid));
    // A freshly built grid starts inactive and with a reuse count of zero.
    EXPECT_FALSE(grid->active());
    EXPECT_EQ(grid->reuseGrid(), 0);
}

// Grid3D numbers vertices column by column, number = x*(y+1)+y, so in the 2 x 1 grid cell (1,0)
// has bl 2, tl 3, br 4 and tr 5, and its triangles are (bl, br, tl) and (br, tr, tl). Tiled grids
// order their triangles (bl, br, tl) and (br, tl, tr), and a 2 x 2 grid numbers tile (0,1) as
// 0*2+1 = 1.
INSTANTIATE_TEST_SUITE_P(
    Meshes, GridMeshLayout,
    ::testing::Values(
        LayoutCase{"Grid3DOneCell", false, {1, 1}, 4 * 3, 0, {0, 2, 1, 2, 3, 1}, 3, 1, 1},
        LayoutCase{"TiledOneTile", true, {1, 1}, 4 * 3, 0, {0, 1, 2, 1, 2, 3}, 3, 1, 1},
        // Vertices column by column: (1, 1) is number 3; cells row by row: cell (1, 0) owns 6..11.
        LayoutCase{"Grid3DTwoByOne", false, {2, 1}, 6 * 3, 6, {2, 4, 3, 4, 5, 3}, 3, 1, 1},
        // Tile (1, 0) is number 1: its corners are vertices 4..7, bl first.
        LayoutCase{"TiledTwoByOne", true, {2, 1}, 8 * 3, 6, {4, 5, 6, 5, 6, 7}, 4, 1, 0},
        // Tile (0, 1) of a 2 x 2 grid is number 1; its tr corner sits at cell corner (1, 2).
        LayoutCase{"TiledColumnsOuter", true, {2, 2}, 16 * 3, 6, {4, 5, 6, 5, 6, 7}, 7, 1, 2}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// 8 by 12 cells on a 320 x 480 point window give a 40-point step at both scales. Only the texture
// grows: 512 pixels covers 480 at scale 1, and 1024 covers 960 at scale 2.
TEST_F(GridMesh, StepIsOneCellInPointsAtEitherScale) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        setScale(scale);
        CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(8, 12));
        ASSERT_NE(grid, nullptr);
        EXPECT_FLOAT_EQ(grid->step().x, 40);
        EXPECT_FLOAT_EQ(grid->step().y, 40);
        EXPECT_EQ(grid->texture()->pixelsWide(), scale == 1 ? 512u : 1024u);
        EXPECT_EQ(grid->texture()->pixelsHigh(), scale == 1 ? 512u : 1024u);
    }
}

// Texture coordinates are u, v pairs, so vertex n sits at entries 2n and 2n+1. The picture fills
// 320/512 = 0.625 of the width and 480/512 = 0.9375 of the height.
TEST_F(GridMesh, TextureCoordinatesAndTheirFlip) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(1, 1));
    ASSERT_NE(grid, nullptr);
    // Vertex 1 is (0, 1): the top-left corner (0, 480) on a 512 x 512 texture with a 480-pixel picture.
    const std::vector<GLfloat>& tex = grid->texCoordinates();
    EXPECT_FLOAT_EQ(tex[2], 0);
    EXPECT_FLOAT_EQ(tex[3], 480.0f / 512);
    EXPECT_FLOAT_EQ(tex[6], 320.0f / 512);  // vertex 3, (1, 1)
    EXPECT_FLOAT_EQ(tex[7], 480.0f / 512);

    // The same value keeps the mesh, deformation included.
    grid->setVertex(ccg(1, 1), {1, 2, 3});
    // The grid starts unflipped, so setting false again leaves the deformed z of 3 in place.
    grid->setIsTextureFlipped(false);
    EXPECT_EQ(grid->vertex(ccg(1, 1)).z, 3);

    // A new value rebuilds everything and mirrors v within the picture.
    grid->setIsTextureFlipped(true);
    EXPECT_EQ(grid->vertex(ccg(1, 1)).z, 0);
    EXPECT_FLOAT_EQ(grid->vertex(ccg(1, 1)).x, 320);
    EXPECT_FLOAT_EQ(grid->texCoordinates()[3], 0);
    EXPECT_FLOAT_EQ(grid->texCoordinates()[1], 480.0f / 512);  // vertex 0, (0, 0)

    CCTiledGrid3D* tiled = CCTiledGrid3D::gridWithSize(ccg(1, 1));
    // In a one-tile grid, entries 1 and 3 are the bottom corners and entries 5 and 7 are the top
    // corners.
    tiled->setIsTextureFlipped(true);
    // Corners bl, br, tl, tr: the bottom row takes the picture's top.
    const std::vector<GLfloat>& t = tiled->texCoordinates();
    EXPECT_FLOAT_EQ(t[1], 480.0f / 512);
    EXPECT_FLOAT_EQ(t[3], 480.0f / 512);
    EXPECT_FLOAT_EQ(t[5], 0);
    EXPECT_FLOAT_EQ(t[7], 0);
}

// --- projections

namespace {
struct ProjectionCase {
    float scale;
    std::vector<GLint> viewport2D, viewport3D;
};
void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << "scale " << c.scale; }
}  // namespace

class GridMeshProjection : public GridMesh, public ::testing::WithParamInterface<ProjectionCase> {};

// At scale 2 both viewports are 1280 x 1920 pixels. The 3D one is shifted by (-320, -480), which
// centres it on the 640 x 960 window, since (1280-640)/2 = 320 and (1920-960)/2 = 480.
TEST_P(GridMeshProjection, ViewportsInPixelsOfTheWindow) {
    const ProjectionCase& k = GetParam();
    setScale(k.scale);
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->set2DProjection();
    EXPECT_EQ(viewport(), k.viewport2D);
    grid->set3DProjection();
    EXPECT_EQ(viewport(), k.viewport3D);

    // Turning a grid off (even one that never was on) puts the director's projection back.
    director->setProjection(kCCDirectorProjection2D);
    grid->set3DProjection();
    grid->setActive(false);
    EXPECT_EQ(viewport(), k.viewport2D);
}

INSTANTIATE_TEST_SUITE_P(Scales, GridMeshProjection,
                         ::testing::Values(ProjectionCase{1, {0, 0, 320, 480}, {0, 0, 320, 480}},
                                           ProjectionCase{2, {0, 0, 1280, 1920}, {-320, -480, 1280, 1920}}));

// --- limits and checks

namespace {
struct LimitCase {
    const char* name;
    bool tiled;
    ccGridSize size;
    bool made;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class GridMeshLimit : public GridMesh, public ::testing::WithParamInterface<LimitCase> {};

// Indices are GLushort, so a mesh may hold at most 65536 vertices. Grid3D 255 x 255 has 256*256 =
// 65536, while 256 x 255 has 257*256 = 65792. Tiled 128 x 128 gives 16384*4 = 65536, while 129 x
// 128 gives 66048.
TEST_P(GridMeshLimit, SixteenBitIndicesBoundTheSize) {
    const LimitCase& k = GetParam();
    // Captures the log so the refusal message can be checked; that message appears exactly when no
    // grid is made.
    LogCapture log;
    CCGridBase* grid = k.tiled ? static_cast<CCGridBase*>(CCTiledGrid3D::gridWithSize(k.size))
                               : static_cast<CCGridBase*>(CCGrid3D::gridWithSize(k.size));
    EXPECT_EQ(grid != nullptr, k.made);
    EXPECT_EQ(log.contains("refused a grid of " + std::to_string(k.size.x) + "x" + std::to_string(k.size.y)),
              !k.made);
    // The cast yields null for a refused grid and for tiled grids, so only Grid3D meshes are
    // checked. At the limit, the largest index is 65535.
    if (auto* g = dynamic_cast<CCGrid3D*>(grid)) {
        // The last vertex is addressed, without wrapping.
        EXPECT_EQ(*std::max_element(g->indices().begin(), g->indices().end()),
                  GLushort((k.size.x + 1) * (k.size.y + 1) - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, GridMeshLimit,
    ::testing::Values(LimitCase{"Grid3DAtTheLimit", false, {255, 255}, true},  // 65536 vertices
                      LimitCase{"Grid3DOverTheLimit", false, {256, 255}, false},
                      LimitCase{"TiledAtTheLimit", true, {128, 128}, true},  // 16384 tiles
                      LimitCase{"TiledOverTheLimit", true, {129, 128}, false},
                      LimitCase{"Negative", false, {-1, 4}, false},
                      LimitCase{"NoCells", true, {0, 12}, true}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// Vertex positions run from 0 to x and 0 to y inclusive, while tiles run from 0 to x-1 and 0 to
// y-1, so (2,0) is a vertex but not a tile. Refused writes must leave both meshes unchanged.
TEST_F(GridMesh, PositionsOutsideTheMeshAreRefused) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 3));
    CCTiledGrid3D* tiled = CCTiledGrid3D::gridWithSize(ccg(2, 3));
    const std::vector<GLfloat> before = grid->vertices();
    const std::vector<GLfloat> tilesBefore = tiled->vertices();

    for (ccGridSize p : {ccg(-1, 0), ccg(3, 0), ccg(0, 4), ccg(0, -1)}) {
        const std::string want =
            "CCGrid3D: vertex (" + std::to_string(p.x) + "," + std::to_string(p.y) + ") is outside the 2x3 grid";
        EXPECT_EQ(preconditionText([&] { grid->setVertex(p, {9, 9, 9}); }), want);
        EXPECT_EQ(preconditionText([&] { grid->vertex(p); }), want);
        EXPECT_EQ(preconditionText([&] { grid->originalVertex(p); }), want);
    }
    for (ccGridSize p : {ccg(2, 0), ccg(0, 3), ccg(-1, 1)}) {
        const std::string want =
            "CCTiledGrid3D: tile (" + std::to_string(p.x) + "," + std::to_string(p.y) + ") is outside the 2x3 grid";
        EXPECT_EQ(preconditionText([&] { tiled->setTile(p, ccQuad3{}); }), want);
        EXPECT_EQ(preconditionText([&] { tiled->originalTile(p); }), want);
    }
    EXPECT_EQ(grid->vertices(), before);
    EXPECT_EQ(tiled->vertices(), tilesBefore);
    // The corners are inside.
    EXPECT_EQ(preconditionText([&] { grid->setVertex(ccg(2, 3), {1, 1, 1}); }), "(none)");
    EXPECT_EQ(preconditionText([&] { tiled->setTile(ccg(1, 2), ccQuad3{}); }), "(none)");
}

// reuse copies the current mesh into the original mesh only while the count is above zero, and
// each call lowers the count by one: 1 becomes 0, and 2 becomes 1.
TEST_F(GridMesh, ReuseTakesTheCurrentMeshOnlyWhileCounted) {
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(2, 2));
    grid->setVertex(ccg(1, 1), {5, 6, 7});
    grid->reuse();
    EXPECT_EQ(grid->originalVertex(ccg(1, 1)).z, 0) << "reuseGrid 0: nothing";

    grid->setReuseGrid(1);
    grid->reuse();
    EXPECT_EQ(grid->originalVertex(ccg(1, 1)).z, 7);
    EXPECT_EQ(grid->reuseGrid(), 0);

    CCTiledGrid3D* tiled = CCTiledGrid3D::gridWithSize(ccg(2, 2));
    ccQuad3 q = tiled->tile(ccg(1, 0));
    q.tr.z = 4;
    tiled->setTile(ccg(1, 0), q);
    tiled->setReuseGrid(2);
    tiled->reuse();
    EXPECT_EQ(tiled->originalTile(ccg(1, 0)).tr.z, 4);
    EXPECT_EQ(tiled->reuseGrid(), 1);
}

// The base grid has no mesh of its own, so each drawing or mesh step reports instead of acting.
TEST_F(GridMesh, MisuseIsReported) {
    auto* base = new CCGridBase();
    EXPECT_EQ(preconditionText([&] { base->blit(); }), "Abstract class needs implementation");
    EXPECT_EQ(preconditionText([&] { base->reuse(); }), "Abstract class needs implementation");
    EXPECT_EQ(preconditionText([&] { base->calculateVertexPoints(); }), "Abstract class needs implementation");
    base->release();

    EXPECT_EQ(preconditionText([&] { CCGrid3D::gridWithSize(ccg(2, 2), nullptr, false); }),
              "Could not attach texture to framebuffer");
    // After the failed attach, the view's default framebuffer must still be the one bound.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), view->renderer()->defaultFrameBuffer()) << "the caller's framebuffer stays bound";

    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(3, 4));
    char address[32];
    // The description shows the grid's address as eight zero-padded uppercase hex digits.
    snprintf(address, sizeof address, "%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(grid)));
    EXPECT_EQ(grid->description(), std::string("<CCGrid3D = ") + address + " | Dimensions = 3x4>");
}

// --- drawing

TEST_F(GridMesh, AnUndeformedGridDrawsTheNodeAsItIsWithoutOne) {
    CCLayer* layer = quadrants();
    show(sceneWith(layer));
    frame();
    readBack();
    // This frame is drawn without a grid, to serve as the reference image.
    const std::vector<uint8_t> plain = pixels;

    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(8, 12));
    layer->setGrid(grid);
    grid->setActive(true);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    frame();
    readBack();

    int differing = 0;
    // Only the RGB channels are compared. A tolerance of 8 allows for rounding in RGB565, and the
    // break counts each pixel once.
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(pixels[i + c]) - int(plain[i + c])) > 8) {
                ++differing;
                break;
            }
    EXPECT_EQ(differing, 0);
    EXPECT_PIXEL(80, 120, kBottomLeft);
    EXPECT_PIXEL(240, 360, kTopRight);

    // The picture does come through the mesh: moved half a window right.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 12; ++j) {
            ccVertex3F v = grid->vertex(ccg(i, j));
            v.x += 160;
            grid->setVertex(ccg(i, j), v);
        }
    frame();
    readBack();
    EXPECT_PIXEL(80, 120, ccBLACK);
    EXPECT_PIXEL(240, 120, kBottomLeft);
    EXPECT_PIXEL(240, 360, kTopLeft);

    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), std::vector<GLfloat>(4, 0.0f)) << "left transparent black";
}

TEST_F(GridMesh, TheNodeCameraShowsOnlyInTheFrameItChanged) {
    CCLayer* layer = quadrants();
    show(sceneWith(layer));
    CCGrid3D* grid = CCGrid3D::gridWithSize(ccg(4, 4));
    layer->setGrid(grid);
    grid->setActive(true);
    frame();

    // Seen from behind: mirrored left to right about the anchor point (the window's centre).
    layer->setAnchorPoint(CGPointMake(0.5f, 0.5f));
    // An eye at negative z looks at the layer from behind, which mirrors the left and right
    // quadrants.
    layer->camera()->setEyeX(0, 0, -CCCamera::getZEye());
    frame();
    readBack();
    EXPECT_PIXEL(80, 120, kBottomRight);
    EXPECT_PIXEL(240, 360, kTopLeft);
    // Drawing the frame clears the camera's dirty flag.
    EXPECT_FALSE(layer->camera()->dirty());

    // With the flag cleared, the next frame shows the unmirrored quadrants again even though the
    // eye is unchanged.
    frame();
    readBack();
    EXPECT_PIXEL(80, 120, kBottomLeft);
    EXPECT_PIXEL(240, 360, kTopRight);
}
