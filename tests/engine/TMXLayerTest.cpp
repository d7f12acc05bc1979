// TMX layer nodes: cell positions in the three orientations, flipped tiles on
// screen, tile edits that keep the atlas in cell order, and layers larger than
// one draw call's worth of quads.
#include <gtest/gtest.h>

#include <random>

#include "CCSprite.h"
#include "CCTMXLayer.h"
#include "CCTMXTiledMap.h"
#include "CCTextureAtlas.h"
#include "TMXFixtures.h"
#include "foundation/Assert.h"

using namespace tmxfx;
using spritefx::RGBA;

// Adds to TMXGLTest a builder for layers that hold only empty cells, used to test positions.
class TMXLayerTest : public TMXGLTest {
protected:
    // A map of one empty layer: positions need no tiles.
    CCTMXLayer* emptyLayer(const std::string& orientation, int w, int h, int tw, int th) {
        // The cells are all zero and gzip-encoded. files.str() is passed as the map's folder so
        // that "first.png", written there by SetUp, can be found.
        std::string body = tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
                           layerXML("l", w, h, dataXML(std::vector<uint32_t>(size_t(w) * h, 0), Encoding::Gzip));
        CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithXML(mapXML(orientation, w, h, tw, th, body), files.str());
        // Gives nullptr when parsing fails, so the caller's ASSERT reports it.
        return map ? map->layerNamed("l") : nullptr;
    }
};

// The expected values follow from a 10 x 10 map. Orthogonal (0,0) sits at y (10-1-0)*32 = 288.
// Isometric (9,0) is at x 32*(10+9-0-1) = 576 and y 16*(20-9-0-2) = 144. Hexagonal (1,0) is at x
// 1*24 and y 288-16 = 272. At scale 2, (9,0) gives 288/2 = 144 on both axes.
TEST_F(TMXLayerTest, CellPositionsByOrientation) {
    struct Case {
        const char* orientation;
        int tw, th;
        float scale;
        CGPoint cell, expected;
    };
    const Case cases[] = {
        {"orthogonal", 32, 32, 1, {0, 0}, {0, 288}},
        {"orthogonal", 32, 32, 1, {9, 9}, {288, 0}},
        {"orthogonal", 32, 32, 2, {9, 0}, {144, 144}},  // points, not pixels
        {"isometric", 64, 32, 1, {0, 0}, {288, 288}},
        {"isometric", 64, 32, 1, {9, 0}, {576, 144}},
        {"hexagonal", 32, 32, 1, {0, 0}, {0, 288}},
        {"hexagonal", 32, 32, 1, {1, 0}, {24, 272}},  // odd columns half a tile lower
        {"hexagonal", 32, 32, 1, {2, 3}, {48, 192}},
    };
    for (const Case& c : cases) {
        CCTMXLayer* layer = emptyLayer(c.orientation, 10, 10, c.tw, c.th);
        ASSERT_NE(layer, nullptr) << c.orientation;
        // Set directly and reset after each case, so the next case and TearDown start at scale 1.
        ccContentScaleFactor = c.scale;
        EXPECT_EQ(layer->positionAt(c.cell), c.expected)
            << c.orientation << " cell " << c.cell.x << "," << c.cell.y << " at scale " << c.scale;
        ccContentScaleFactor = 1;
    }
}

// The layer offset is (2,1) with 8 x 4 tiles. Orthogonal gives (2*8, -1*4) = (16,-4). Isometric
// gives (4*(2-1), -2*(2+1)) = (4,-6).
TEST_F(TMXLayerTest, LayerOffsetMovesTheNode) {
    struct Case {
        const char* orientation;
        CGPoint expected;
    };
    for (Case c : {Case{"orthogonal", {16, -4}}, Case{"isometric", {4, -6}}}) {
        std::string body = tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
                           layerXML("l", 4, 3, dataXML(kGround, Encoding::Base64), "x=\"2\" y=\"1\"");
        CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithXML(mapXML(c.orientation, 4, 3, 8, 4, body), files.str());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->layerNamed("l")->position(), c.expected) << c.orientation;
    }
}

// Cell (2, 0) holds tile 2 flipped horizontally and cell (3, 1) the same tile
// flipped vertically; the tile's quadrants are red, blue / green, white.
TEST_F(TMXLayerTest, FlippedTilesDrawFlipped) {
    // An empty attribute string drops the ground layer's 0.5 opacity, so colours are compared at
    // full strength.
    CCTMXTiledMap* map = load("map.tmx", twoTilesetMap(Encoding::Gzip, Encoding::Zlib, ""));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* ground = map->layerNamed("ground");
    ASSERT_NE(ground, nullptr);
    // tileGIDAt strips the flip bits, while tiles() keeps them. Index 2 is cell (2,0), since cells
    // are stored row by row.
    EXPECT_EQ(ground->tileGIDAt(CGPointMake(2, 0)), 3u);
    EXPECT_EQ(ground->tileGIDAt(CGPointMake(3, 1)), 3u);
    EXPECT_EQ(ground->tiles()[2], 3u | kH);

    // Quadrant centres of a cell at (x, y) points: top left, top right, bottom left, bottom right.
    auto quadrants = [&](CGPoint origin) {
        // 2 and 6 are the quadrant centres of an 8-point tile. With y pointing up, +6 is the upper
        // half.
        return std::vector<RGBA>{at(origin.x + 2, origin.y + 6), at(origin.x + 6, origin.y + 6),
                                 at(origin.x + 2, origin.y + 2), at(origin.x + 6, origin.y + 2)};
    };
    auto expectQuadrants = [&](CGPoint origin, std::vector<RGBA> expected, const char* what) {
        std::vector<RGBA> got = quadrants(origin);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(near(got[i], expected[i])) << what << " quadrant " << i << ": " << show(got[i]);
    };
    using spritefx::kBlue;
    using spritefx::kGreen;
    using spritefx::kRed;
    using spritefx::kWhite;
    const CGPoint flippedX = ground->positionAt(CGPointMake(2, 0));
    const CGPoint flippedY = ground->positionAt(CGPointMake(3, 1));
    const CGPoint plain = ground->positionAt(CGPointMake(3, 0));  // GID 2: one colour
    // On a 4 x 3 map of 8-point tiles, cell (2,0) is at x 2*8 = 16 and y (3-1-0)*8 = 16.
    ASSERT_EQ(flippedX, CGPointMake(16, 16));

    draw(map);
    // A horizontal flip swaps columns, so red, blue over green, white becomes blue, red over
    // white, green. A vertical flip swaps the rows.
    expectQuadrants(flippedX, {kBlue, kRed, kWhite, kGreen}, "quad flipped horizontally");
    expectQuadrants(flippedY, {kGreen, kWhite, kRed, kBlue}, "quad flipped vertically");
    // Cell (3,0) holds GID 2, which is tile 1 of the first sheet.
    EXPECT_COLOUR(at(plain.x + 4, plain.y + 4), tileColour(0, 1));

    // Sprites asked for show the cell as the quad did.
    CCSprite* tile = ground->tileAt(CGPointMake(2, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->flipX());
    EXPECT_FALSE(tile->flipY());
    EXPECT_EQ(ground->tileAt(CGPointMake(2, 0)), tile);
    EXPECT_EQ(ground->tileAt(CGPointMake(1, 0)), nullptr);
    ASSERT_NE(ground->tileAt(CGPointMake(3, 1)), nullptr);
    draw(map);
    expectQuadrants(flippedX, {kBlue, kRed, kWhite, kGreen}, "sprite flipped horizontally");
    expectQuadrants(flippedY, {kGreen, kWhite, kRed, kBlue}, "sprite flipped vertically");

    // Changing only the flip redraws the cell, with and without a sprite.
    ground->setTileGID(3 | kV, CGPointMake(2, 0));
    ground->setTileGID(3 | kH | kV, CGPointMake(3, 0));
    draw(map);
    expectQuadrants(flippedX, {kGreen, kWhite, kRed, kBlue}, "sprite flipped again");
    expectQuadrants(plain, {kWhite, kGreen, kBlue, kRed}, "quad flipped both ways");
    EXPECT_EQ(ground->tileGIDAt(CGPointMake(3, 0)), 3u);
}

// Misuse is reported by throwing ns::PreconditionFailure with a fixed text. Column 4 is outside
// the 4-wide layer.
TEST_F(TMXLayerTest, ReleasedMapRefusesTileAccess) {
    CCTMXTiledMap* map = load("map.tmx", twoTilesetMap(Encoding::Base64, Encoding::Base64, ""));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* ground = map->layerNamed("ground");
    ASSERT_NE(ground, nullptr);
    try {
        ground->addChild(CCSprite::node(), 0, 1);
        ADD_FAILURE() << "a child was added";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
    }
    try {
        ground->tileGIDAt(CGPointMake(4, 0));
        ADD_FAILURE() << "a cell outside the layer was read";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "TMXLayer: invalid position");
    }
    ground->releaseMap();
    try {
        ground->tileGIDAt(CGPointMake(0, 0));
        ADD_FAILURE() << "a released cell was read";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "TMXLayer: the tiles map has been released");
    }
    // Cell (3,2) covers points 24 to 32 by 0 to 8, and kGround's last cell is GID 1, which is tile
    // 0.
    draw(map);  // the quads still draw
    EXPECT_COLOUR(at(28, 4), tileColour(0, 0));  // cell (3, 2)
}

// The atlas holds one quad per non-empty cell in cell order, each showing its
// cell's tile at its cell's place, and every tile sprite knows its quad.
static void expectAtlasInvariant(CCTMXLayer* layer, const std::string& step) {
    SCOPED_TRACE(step);
    // Sprites are updated first, so their quads reflect the sprite state just as they would after
    // a draw.
    if (CCArray* children = layer->children())
        for (CCSprite* sprite : children->as<CCSprite>()) sprite->updateTransform();  // as the draw does

    const uint32_t w = uint32_t(layer->layerSize().width), h = uint32_t(layer->layerSize().height);
    std::vector<uint32_t> filled;
    // Cells are collected in row-major order, keeping each one whose value is non-zero once masked
    // with kCCTMXFlippedMask.
    for (uint32_t z = 0; z < w * h; ++z)
        if (layer->tiles()[z] & kCCTMXFlippedMask) filled.push_back(z);
    // The layer's index list must match this list exactly, which keeps one atlas slot per filled
    // cell, in cell order.
    ASSERT_EQ(layer->atlasIndexArray(), filled);
    CCTextureAtlas* atlas = layer->textureAtlas();
    ASSERT_EQ(atlas->totalQuads(), filled.size());

    const float W = float(layer->texture()->pixelsWide()), H = float(layer->texture()->pixelsHigh());
    for (uint32_t i = 0; i < filled.size(); ++i) {
        const uint32_t z = filled[i];
        const uint32_t gid = layer->tiles()[z];
        const ccV3F_C4B_T2F_Quad& q = atlas->quadsForReading()[i];
        CGPoint place = layer->positionAt(CGPointMake(float(z % w), float(z / w)));
        ASSERT_FLOAT_EQ(q.bl.vertices.x, place.x) << "quad " << i;
        ASSERT_FLOAT_EQ(q.bl.vertices.y, place.y) << "quad " << i;
        CGRect r = layer->tileset()->rectForGID(gid);
        // Texture coordinates are the tile rect divided by the texture size in pixels, and a flip
        // swaps the two ends. For example, a rect of (16,0,8,8) on a 32-pixel texture gives left
        // 0.5, right 0.75, top 0 and bottom 0.25. With kH, left becomes 0.75.
        float left = r.origin.x / W, right = (r.origin.x + r.size.width) / W;
        float top = r.origin.y / H, bottom = (r.origin.y + r.size.height) / H;
        if (gid & kH) std::swap(left, right);
        if (gid & kV) std::swap(top, bottom);
        ASSERT_FLOAT_EQ(q.bl.texCoords.u, left) << "quad " << i << " gid " << std::hex << gid;
        ASSERT_FLOAT_EQ(q.bl.texCoords.v, bottom) << "quad " << i << " gid " << std::hex << gid;
        ASSERT_FLOAT_EQ(q.tr.texCoords.u, right) << "quad " << i;
        ASSERT_FLOAT_EQ(q.tr.texCoords.v, top) << "quad " << i;
    }
    if (CCArray* children = layer->children())
        for (CCSprite* sprite : children->as<CCSprite>()) {
            // A sprite's tag is its cell index, and its atlasIndex must point to that cell's slot
            // in the list.
            uint32_t z = uint32_t(sprite->tag());
            ASSERT_LT(sprite->atlasIndex(), filled.size());
            ASSERT_EQ(filled[sprite->atlasIndex()], z) << "sprite of cell " << z;
        }
}

TEST_F(TMXLayerTest, RandomEditsKeepTheAtlasInCellOrder) {
    const int w = 7, h = 5;
    // A fixed seed makes any failing sequence repeat. About a third of the starting cells are
    // empty (random() % 3 == 0).
    std::mt19937 random(20261214);
    std::vector<uint32_t> cells(size_t(w) * h);
    for (uint32_t& c : cells) c = random() % 3 == 0 ? 0 : 1 + random() % 16;
    std::string body = tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
                       layerXML("l", w, h, dataXML(cells, Encoding::Zlib));
    CCTMXTiledMap* map = load("map.tmx", mapXML("orthogonal", w, h, kTile, kTile, body));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("l");
    ASSERT_NE(layer, nullptr);
    expectAtlasInvariant(layer, "set-up");

    // Two of the five choices set a GID, and the invariant is checked after every one of the 400
    // steps.
    for (int step = 0; step < 400; ++step) {
        CGPoint cell = CGPointMake(float(random() % w), float(random() % h));
        std::string what;
        switch (random() % 5) {
            case 0:
            case 1: {
                // A quarter of the sets clear the cell. Flip bits are added only to non-zero GIDs.
                uint32_t gid = random() % 4 == 0 ? 0 : 1 + random() % 16;
                if (gid && random() % 2) gid |= kH;
                if (gid && random() % 2) gid |= kV;
                layer->setTileGID(gid, cell);
                what = "set " + std::to_string(gid & kCCTMXFlippedMask);
                break;
            }
            case 2:
                layer->removeTileAt(cell);
                what = "remove";
                break;
            case 3:
                layer->tileAt(cell);
                what = "sprite";
                break;
            case 4:
                // Removes the sprite through the node interface rather than through removeTileAt.
                if (CCSprite* sprite = layer->tileAt(cell)) layer->removeChild(sprite, true);
                what = "remove sprite";
                break;
        }
        expectAtlasInvariant(layer, "step " + std::to_string(step) + ": " + what + " at " +
                                        std::to_string(int(cell.x)) + "," + std::to_string(int(cell.y)));
        // Stops at the first broken step, so the trace names it.
        if (HasFatalFailure()) return;
    }
    draw(map);
}

// 200 x 200 cells of one pixel: 40,000 quads, more than 16-bit indices reach in one call.
TEST_F(TMXLayerTest, LargeLayerDrawsEveryCell) {
    // The 4 x 4 sheet has one-pixel tiles, and pixel i carries tile i's colour.
    const int n = 200;
    spritefx::Picture sheet(4, 4);
    for (int i = 0; i < 16; ++i) sheet.fillRect(uint32_t(i % 4), uint32_t(i / 4), 1, 1, tileColour(0, i));
    picture("pixels.png", sheet);
    std::vector<uint32_t> cells(size_t(n) * n);
    // Blocks of 10 x 10 cells cycle through GIDs 1, 4, 7 and 10. For example, (150,120) gives
    // (15+12) % 4 * 3 + 1 = 10, and (199,199) gives 7.
    auto gidAt = [](int x, int y) { return uint32_t(1 + (x / 10 + y / 10) % 4 * 3); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) cells[size_t(y) * n + x] = gidAt(x, y);
    std::string body =
        tilesetXML("pixels", 1, "pixels.png", 1, 4, 4) + layerXML("l", n, n, dataXML(cells, Encoding::Gzip));
    CCTMXTiledMap* map = load("big.tmx", mapXML("orthogonal", n, n, 1, 1, body));
    ASSERT_NE(map, nullptr);
    // Every cell is filled, so there is one quad per cell: 200 * 200.
    ASSERT_EQ(map->layerNamed("l")->textureAtlas()->totalQuads(), 40000u);

    draw(map);
    // Cells in the first, second and third block of quads (the blocks start at cells 16,384 and 32,768).
    for (CGPoint c : {CGPointMake(5, 5), CGPointMake(84, 81), CGPointMake(83, 82), CGPointMake(150, 120),
                      CGPointMake(199, 199), CGPointMake(0, 199)}) {
        int x = int(c.x), y = int(c.y);
        // at() measures from the bottom left, so cell row y is pixel row n-1-y. The +0.5 aims at
        // the middle of the one-pixel cell.
        RGBA got = at(float(x) + 0.5f, float(n - 1 - y) + 0.5f);
        EXPECT_COLOUR(got, tileColour(0, int(gidAt(x, y)) - 1)) << " at cell " << x << "," << y;
    }
}
