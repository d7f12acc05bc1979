// Tile maps stored in TGA pictures: the same cells from every layout of the
// picture, quads in column-major order, the tile each red value draws, tile
// changes, and the pictures that are refused.
#include <gtest/gtest.h>

#include "CCTextureAtlas.h"
#include "CCTileMapAtlas.h"
#include "TMXFixtures.h"
#include "foundation/Assert.h"

using namespace tmxfx;

namespace {
// The map is 4 cells wide and 3 high, matching the dimensions of kRedChannel.
constexpr int kMapW = 4, kMapH = 3;
// Red per cell, row y = 0 (the bottom row) first.
constexpr uint8_t kRedChannel[kMapH][kMapW] = {{1, 0, 6, 0}, {0, 2, 0, 0}, {3, 3, 0, 5}};
// Red picks the tile. Green is 10 + x and blue is 20 + y, so every cell has a distinct colour:
// cell (1, 0) is (0, 11, 20).
ccColor3B cellColour(int x, int y) { return ccc3(kRedChannel[y][x], uint8_t(10 + x), uint8_t(20 + y)); }

// The picture's pixels (blue, green, red and alpha), rows in file order.
std::vector<texfx::Bytes> pixelsInFileOrder(int bytesPerPixel, bool topFirst) {
    // Each entry holds one pixel's bytes. A TGA stores blue first, so the colour is written as b,
    // g, r, with alpha 255 added for 32 bits.
    std::vector<texfx::Bytes> pixels;
    for (int row = 0; row < kMapH; ++row) {
        // A top-first file begins with the map's top row, y = 2; otherwise it begins with y = 0.
        int y = topFirst ? kMapH - 1 - row : row;
        for (int x = 0; x < kMapW; ++x) {
            ccColor3B c = cellColour(x, y);
            texfx::Bytes p = {c.b, c.g, c.r};
            if (bytesPerPixel == 4) p.push_back(255);
            pixels.push_back(p);
        }
    }
    return pixels;
}

// Run-length packets: runs of equal pixels, raw packets for the rest.
texfx::Bytes runLength(const std::vector<texfx::Bytes>& pixels) {
    texfx::Bytes out;
    size_t i = 0;
    while (i < pixels.size()) {
        size_t run = 1;
        while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 128) ++run;
        if (run > 1) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), pixels[i].begin(), pixels[i].end());
        } else {
            // Worked case A B C C: the run at A is 1, the raw scan grows to 3 (A B C) and stops at
            // the second C, then backs off to 2. The result is a raw packet A B followed by a run
            // packet C C.
            size_t raw = 1;
            while (i + raw < pixels.size() && raw < 128 && pixels[i + raw] != pixels[i + raw - 1]) ++raw;
            if (i + raw < pixels.size() && raw > 1) --raw;  // leave the start of the next run to it
            out.push_back(uint8_t(raw - 1));
            for (size_t k = 0; k < raw; ++k) out.insert(out.end(), pixels[i + k].begin(), pixels[i + k].end());
            run = raw;
        }
        // In both branches, run holds the number of pixels the packet covers.
        i += run;
    }
    return out;
}

// Image type 10 is run-length true colour and 2 is uncompressed; descriptor bit 0x20 marks the top
// row as stored first.
texfx::Bytes mapPicture(int bits, bool rle, bool topFirst) {
    texfx::TgaHeader spec;
    spec.imageType = rle ? 10 : 2;
    spec.width = kMapW;
    spec.height = kMapH;
    spec.bitsPerPixel = uint8_t(bits);
    spec.descriptor = topFirst ? 0x20 : 0;
    std::vector<texfx::Bytes> pixels = pixelsInFileOrder(bits / 8, topFirst);
    texfx::Bytes body;
    if (rle) {
        body = runLength(pixels);
    } else {
        for (const texfx::Bytes& p : pixels) body.insert(body.end(), p.begin(), p.end());
    }
    return texfx::makeTGA(spec, body);
}

// files.write takes the bytes as a std::string.
std::string asString(const texfx::Bytes& b) { return std::string(b.begin(), b.end()); }
}  // namespace

class TileMapAtlasTest : public TMXGLTest {
protected:
    // Uses first.png as the tile picture; tile sets both the tile width and the tile height.
    CCTileMapAtlas* load(const texfx::Bytes& tga, int tile = kTile) {
        return CCTileMapAtlas::tileMapAtlasWithTileFile(files.at("first.png"), files.write("map.tga", asString(tga)),
                                                        tile, tile);
    }
};

struct Layout {
    const char* name;
    int bits;
    bool rle, topFirst;
};
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

class TileMapAtlasLayouts : public TileMapAtlasTest, public ::testing::WithParamInterface<Layout> {};

// Every layout must yield the same cells, the same atlas order and the same quad positions.
TEST_P(TileMapAtlasLayouts, GiveTheSameCellsInColumnMajorOrder) {
    const Layout& c = GetParam();
    CCTileMapAtlas* map = load(mapPicture(c.bits, c.rle, c.topFirst));
    ASSERT_NE(map, nullptr);
    // Six cells have non-zero red, so there are six quads, and the capacity matches exactly.
    EXPECT_EQ(map->itemsToRender(), 6);
    EXPECT_EQ(map->textureAtlas()->capacity(), 6u);
    EXPECT_EQ(map->contentSize(), CGSizeMake(kMapW * kTile, kMapH * kTile));

    // Column by column, bottom to top within a column.
    const ccGridSize order[] = {{0, 0}, {0, 2}, {1, 1}, {1, 2}, {2, 0}, {3, 2}};
    // Column-major order of the non-zero cells: column 0 has (0,0) and (0,2), column 1 has (1,1)
    // and (1,2), column 2 has (2,0), and column 3 has (3,2). Quad i's bottom-left corner sits at
    // the cell position times kTile.
    for (int i = 0; i < 6; ++i) {
        ccGridSize cell = order[i];
        EXPECT_EQ(map->atlasIndexAt(cell), i) << cell.x << "," << cell.y;
        const ccV3F_C4B_T2F_Quad& q = map->textureAtlas()->quadsForReading()[i];
        EXPECT_EQ(q.bl.vertices.x, float(cell.x * kTile));
        EXPECT_EQ(q.bl.vertices.y, float(cell.y * kTile));
    }
    for (int y = 0; y < kMapH; ++y)
        for (int x = 0; x < kMapW; ++x) {
            EXPECT_EQ(map->tileAt(ccg(x, y)), cellColour(x, y)) << x << "," << y;
            // tileAt reports the colour of every cell, empty ones included; only cells with red 0
            // have no atlas index.
            if (kRedChannel[y][x] == 0) {
                EXPECT_EQ(map->atlasIndexAt(ccg(x, y)), -1);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TileMapAtlasLayouts,
                         ::testing::Values(Layout{"Raw24BottomFirst", 24, false, false},
                                           Layout{"Raw24TopFirst", 24, false, true},
                                           Layout{"RunLength24BottomFirst", 24, true, false},
                                           Layout{"RunLength24TopFirst", 24, true, true},
                                           Layout{"Raw32BottomFirst", 32, false, false},
                                           Layout{"RunLength32TopFirst", 32, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tile picture has four 8-point tiles to a row; red n is tile n counted row by row.
TEST_F(TileMapAtlasTest, RedValueNamesTheTile) {
    // Points are sampled at pixel positions inside the cells named beside each check.
    CCTileMapAtlas* map = load(mapPicture(32, false, false));
    ASSERT_NE(map, nullptr);
    draw(map);
    EXPECT_COLOUR(at(20, 4), tileColour(0, 6));  // cell (2, 0): red 6 is row 1, column 2
    EXPECT_COLOUR(at(4, 4), tileColour(0, 1));   // cell (0, 0): red 1 is the second tile of the top row
    EXPECT_COLOUR(at(12, 4), spritefx::kBlack);  // cell (1, 0) is empty
    // Cell (1, 1), red 2: the tile stands upright (red above green).
    EXPECT_COLOUR(at(10, 14), spritefx::kRed);
    EXPECT_COLOUR(at(10, 10), spritefx::kGreen);

    // Giving a drawn cell red 5 rewrites its quad to tile 5, which shows after the next draw.
    map->setTile(ccc3(5, 7, 9), ccg(2, 0));
    EXPECT_EQ(map->tileAt(ccg(2, 0)), ccc3(5, 7, 9));
    // An empty cell cannot take a tile.
    map->setTile(ccc3(5, 0, 0), ccg(1, 0));
    // The empty cell keeps its old colour: red 0, green 10 + 1, blue 20 + 0. No quad is added.
    EXPECT_EQ(map->tileAt(ccg(1, 0)), ccc3(0, 11, 20));
    EXPECT_EQ(map->textureAtlas()->totalQuads(), 6u);
    draw(map);
    EXPECT_COLOUR(at(20, 4), tileColour(0, 5));
    EXPECT_COLOUR(at(12, 4), spritefx::kBlack);
}

TEST_F(TileMapAtlasTest, Preconditions) {
    // Each call below breaks a precondition; the thrown text must match exactly, and a call that
    // returns counts as a failure.
    CCTileMapAtlas* map = load(mapPicture(24, true, false));
    ASSERT_NE(map, nullptr);
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"R component must be non 0", [&] { map->setTile(ccc3(0, 1, 1), ccg(0, 0)); }},
        {"Invalid position.y", [&] { map->tileAt(ccg(0, kMapH)); }},
        {"Invalid position.x", [&] { map->tileAt(ccg(-1, 0)); }},
        {"Invalid position.x", [&] { map->setTile(ccc3(1, 1, 1), ccg(kMapW, 0)); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const ns::PreconditionFailure& f) {
            EXPECT_EQ(f.text, c.text);
        }
    }
    // After releaseMap the TGA data is gone, so reads fail, but the atlas quads built earlier
    // still draw.
    map->releaseMap();
    EXPECT_EQ(map->tgaInfo(), nullptr);
    try {
        map->tileAt(ccg(0, 0));
        ADD_FAILURE() << "a released map was read";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_EQ(f.text, "tgaInfo must not be nil");
    }
    draw(map);  // the quads still draw
    EXPECT_COLOUR(at(4, 4), tileColour(0, 1));
}

struct BadPicture {
    const char* name;
    // A plain function pointer; the captureless lambdas below convert to it.
    texfx::Bytes (*bytes)();
    const char* log;  // part of a log line, or ""
};
void PrintTo(const BadPicture& c, std::ostream* os) { *os << c.name; }

class TileMapAtlasRefused : public TileMapAtlasTest, public ::testing::WithParamInterface<BadPicture> {};

TEST_P(TileMapAtlasRefused, RaisesTheLoadException) {
    const BadPicture& c = GetParam();
    LogCapture log;
    try {
        // Every refused picture must raise the same exception name and reason; only the captured
        // log shows the cause.
        load(c.bytes());
        ADD_FAILURE() << "the picture was accepted";
    } catch (const CCTileMapAtlasException& e) {
        EXPECT_EQ(e.name, "TileMapAtlasLoadTGA");
        EXPECT_EQ(e.reason, "TileMapAtas cannot load TGA file");
    }
    EXPECT_TRUE(log.contains(c.log)) << c.log;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, TileMapAtlasRefused,
    ::testing::Values(
        BadPicture{"Grey8Bits",
                   [] {
                       texfx::TgaHeader s;
                       // Type 3 is an uncompressed grey TGA.
                       s.imageType = 3;
                       s.width = kMapW;
                       s.height = kMapH;
                       s.bitsPerPixel = 8;
                       return texfx::makeTGA(s, texfx::Bytes(kMapW * kMapH, 6));
                   },
                   "has 8 bits per pixel; a map needs 24 or 32"},
        BadPicture{"Colour16Bits",
                   [] {
                       texfx::TgaHeader s;
                       s.width = kMapW;
                       s.height = kMapH;
                       s.bitsPerPixel = 16;
                       // Uses the default type 2 but 16 bits per pixel.
                       return texfx::makeTGA(s, texfx::Bytes(kMapW * kMapH * 2, 0x41));
                   },
                   "has 16 bits per pixel"},
        BadPicture{"TruncatedRaw",
                   [] {
                       texfx::Bytes b = mapPicture(24, false, false);
                       // Dropping 5 bytes leaves the last row short of pixels.
                       b.resize(b.size() - 5);
                       return b;
                   },
                   "file ends before its pixels"},
        BadPicture{"TruncatedRunLength",
                   [] {
                       texfx::Bytes b = mapPicture(32, true, true);
                       // Cutting 3 bytes ends the last run-length packet early.
                       b.resize(b.size() - 3);
                       return b;
                   },
                   "file ends before its pixels"},
        BadPicture{"Empty", [] { return texfx::Bytes(); }, "too short for its header"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TileMapAtlasTest, TilePictureNarrowerThanATileIsRefused) {
    // Under the no-op handler the failed assertion returns, so load yields nullptr. The previous
    // handler is restored before the second load, which then throws PreconditionFailure instead.
    auto previous = ns::setAssertionHandler([](const char*, const char*, int, const std::string&) {});
    // Tiles kSheet + 8 wide are used.
    CCTileMapAtlas* map = load(mapPicture(24, false, false), kSheet + 8);
    ns::setAssertionHandler(previous);
    EXPECT_EQ(map, nullptr);
    try {
        load(mapPicture(24, false, false), kSheet + 8);
        ADD_FAILURE() << "accepted";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_NE(f.text.find("narrower than one item"), std::string::npos) << f.text;
    }
}
