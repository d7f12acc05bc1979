// TMX map nodes: one layer node per visible layer with its tileset, the
// lookups, layers without tiles, and every document that is refused.
#include <gtest/gtest.h>

#include "CCTMXLayer.h"
#include "CCTMXTiledMap.h"
#include "CCTextureAtlas.h"
#include "TMXFixtures.h"
#include "foundation/Assert.h"

using namespace tmxfx;

class TMXTiledMapTest : public TMXGLTest {};

// The hidden layer gets no node. Tags and z-orders count only the nodes that were created, so
// "wide" gets 1 even though it is the third layer in the document.
TEST_F(TMXTiledMapTest, OneLayerNodePerVisibleLayer) {
    std::string body = tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
                       layerXML("a", 4, 3, dataXML(kGround, Encoding::Base64)) +
                       layerXML("hidden", 4, 3, dataXML(kGround, Encoding::Base64), "visible=\"0\"") +
                       layerXML("wide", 6, 2, dataXML({1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 2}, Encoding::Zlib));
    CCTMXTiledMap* map = load("map.tmx", mapXML("orthogonal", 6, 3, kTile, kTile, body));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->children()->count(), 2u);
    CCTMXLayer* a = map->layerNamed("a");
    CCTMXLayer* wide = map->layerNamed("wide");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(a->tag(), 0);
    EXPECT_EQ(a->zOrder(), 0);
    EXPECT_EQ(wide->tag(), 1);
    EXPECT_EQ(wide->zOrder(), 1);
    EXPECT_EQ(map->layerNamed("hidden"), nullptr);
    // The largest layer in each direction, not a sum.
    EXPECT_EQ(map->contentSize(), CGSizeMake(48, 24));
    // Each layer's atlas holds one quad per non-empty cell: 8 for the ground cells and 7 for
    // "wide".
    EXPECT_EQ(a->textureAtlas()->totalQuads(), 8u);
    EXPECT_EQ(wide->textureAtlas()->totalQuads(), 7u);
}

TEST_F(TMXTiledMapTest, LayersTakeTheTilesetOfTheirGIDs) {
    // The ground layer only uses GIDs of the first tile set and the top layer only GIDs of the
    // second, so each layer takes the one tile set its GIDs fall in.
    CCTMXTiledMap* map = load("map.tmx", twoTilesetMap(Encoding::Gzip, Encoding::Zlib));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mapSize(), CGSizeMake(4, 3));
    EXPECT_EQ(map->tileSize(), CGSizeMake(8, 8));
    EXPECT_EQ(map->mapOrientation(), kCCTMXOrientationOrtho);

    CCTMXLayer* ground = map->layerNamed("ground");
    CCTMXLayer* top = map->layerNamed("top");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(ground->tileset(), nullptr);
    ASSERT_NE(top->tileset(), nullptr);
    EXPECT_EQ(ground->tileset()->name, "first");
    EXPECT_EQ(top->tileset()->name, "second");
    EXPECT_EQ(ground->tileset()->imageSize, CGSizeMake(kSheet, kSheet));
    // Flip bits are not part of the range.
    EXPECT_EQ(ground->minGID(), 1u);
    EXPECT_EQ(ground->maxGID(), 5u);
    EXPECT_EQ(top->minGID(), 65u);
    EXPECT_EQ(top->maxGID(), 80u);
    EXPECT_EQ(ground->opacity(), 127);

    EXPECT_EQ(map->propertyNamed("author"), "zc");
    EXPECT_EQ(map->propertyNamed("nothing"), std::nullopt);
    EXPECT_EQ(ground->propertyNamed("depth"), "1");
    // The flip bit is stripped before the lookup, so 3|kH finds the properties of tile 3. GID 4
    // has no properties, so its lookup gives null.
    const CCTMXProperties* tile = map->propertiesForGID(3 | kH);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->at("kind"), "arrow");
    EXPECT_EQ(map->propertiesForGID(4), nullptr);
    ASSERT_NE(map->objectGroupNamed("things"), nullptr);
    EXPECT_EQ(map->objectGroupNamed("things")->objects().size(), 3u);
    EXPECT_EQ(map->objectGroupNamed("nothing"), nullptr);
}

TEST_F(TMXTiledMapTest, LayersWithoutTilesHaveNoTileset) {
    LogCapture log;
    // Base64 of a byte pattern that claims to be gzip but does not inflate. The layer is still
    // kept, and the log names it.
    std::string corrupt =
        "<data encoding=\"base64\" compression=\"gzip\">" + base64(texfx::patternBytes(40)) + "</data>";
    std::string body = tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
                       layerXML("empty", 4, 3, dataXML(std::vector<uint32_t>(12, 0), Encoding::Base64)) +
                       layerXML("nodata", 4, 3, "") + layerXML("corrupt", 4, 3, corrupt) +
                       layerXML("tiles", 4, 3, dataXML(kGround, Encoding::Base64));
    CCTMXTiledMap* map = load("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile, body));
    ASSERT_NE(map, nullptr);
    // All four layers become nodes, including the three that hold no tiles.
    ASSERT_EQ(map->children()->count(), 4u);
    EXPECT_TRUE(log.contains("'corrupt'"));
    for (const char* name : {"empty", "nodata", "corrupt"}) {
        CCTMXLayer* layer = map->layerNamed(name);
        ASSERT_NE(layer, nullptr) << name;
        EXPECT_EQ(layer->tileset(), nullptr) << name;
        EXPECT_EQ(layer->texture(), nullptr) << name;
        EXPECT_EQ(layer->textureAtlas()->totalQuads(), 0u) << name;
        // (3, 2) is the last cell of a 4 × 3 layer, so the coordinate is in range and the empty
        // cell reads as GID 0.
        EXPECT_EQ(layer->tileGIDAt(CGPointMake(3, 2)), 0u) << name;
        EXPECT_EQ(layer->tileAt(CGPointMake(0, 0)), nullptr) << name;
        // Without a tileset no tile can be set.
        try {
            // Under the default assertion handler a failed precondition throws
            // `ns::PreconditionFailure`, and the test catches it and checks its text.
            layer->setTileGID(1, CGPointMake(0, 0));
            ADD_FAILURE() << name << ": a tile was set";
        } catch (const ns::PreconditionFailure& f) {
            EXPECT_EQ(f.text, "TMXLayer: invalid gid");
        }
    }
    draw(map);  // and nothing breaks on the way
}

// ---------------------------------------------------------------- refused documents

struct Refused {
    // Also serves as the test name suffix, so it must be a valid gtest identifier.
    const char* name;
    // Writes what the case needs into the folder; answers the map's path.
    std::string (*write)(const TempDir& files);
    const char* text;  // part of the precondition text
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

namespace {
// Builds a map with the first tile set and one 4 × 3 ground layer. The caller supplies the layer's
// data element, any extra layer attributes and any inner XML.
std::string withGround(const TempDir& files, const std::string& data, const std::string& groundAttributes = "",
                       const std::string& inner = "") {
    std::string body = tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
                       layerXML("ground", 4, 3, data, groundAttributes, inner);
    return files.write("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile, body));
}
// `n` cells that are all GID 1. Twelve cells exactly fill a 4 × 3 layer.
std::vector<uint32_t> cells(size_t n) { return std::vector<uint32_t>(n, 1); }

const Refused kTmxRefused[] = {
    {"CSV", [](const TempDir& f) { return f.write("map.tmx", twoTilesetMap(Encoding::CSV, Encoding::Base64)); },
     "TMX tile map: Only base64 and/or gzip/zlib maps are supported"},
    {"XMLCells", [](const TempDir& f) { return f.write("map.tmx", twoTilesetMap(Encoding::Base64, Encoding::XML)); },
     "TMX tile map: Only base64 and/or gzip/zlib maps are supported"},
    {"UnknownCompression",
     [](const TempDir& f) {
         std::string data = dataXML(kGround, Encoding::Gzip);
         // Renames the compression method in the data tag, so the decoder meets a method it does
         // not handle.
         data.replace(data.find("gzip"), 4, "lzma");
         return withGround(f, data);
     },
     "TMX: unsupported compression method"},
    {"GzipTooShort", [](const TempDir& f) { return withGround(f, dataXML(cells(11), Encoding::Gzip)); },
     "CCTMXXMLParser: Hint failed!"},
    {"ZlibTooLong", [](const TempDir& f) { return withGround(f, dataXML(cells(13), Encoding::Zlib)); },
     "CCTMXXMLParser: Hint failed!"},
    {"PlainTooShort", [](const TempDir& f) { return withGround(f, dataXML(cells(11), Encoding::Base64)); },
     "TMX: layer 'ground' holds 44 bytes of tiles where 48 are expected"},
    {"NegativeSize",
     [](const TempDir& f) {
         // The layer's width is negative.
         std::string body = tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
                            layerXML("ground", -4, 3, dataXML(cells(12), Encoding::Gzip));
         return f.write("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile, body));
     },
     "TMX: layer 'ground' has an unsupported size of -4 x 3 tiles"},
    {"SizeOverflowing32Bits",
     [](const TempDir& f) {
         // 65536 × 65536 is 2^32, which does not fit in 32 bits and would wrap around to 0.
         std::string body = tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
                            layerXML("ground", 65536, 65536, dataXML(cells(1), Encoding::Gzip));
         return f.write("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile, body));
     },
     "TMX: layer 'ground' has an unsupported size of 65536 x 65536 tiles"},
    {"BrokenXML", [](const TempDir& f) { return f.write("map.tmx", "<map width=\"1\"><layer></map>"); },
     "Error parsing TMX file: "},
    {"SelfReferencingTileset",
     [](const TempDir& f) {
         // The external file points at itself, so resolving it would never end without a depth
         // limit.
         f.write("loop.tsx", "<?xml version=\"1.0\"?>\n<tileset firstgid=\"1\" source=\"loop.tsx\"/>\n");
         std::string body = " <tileset firstgid=\"1\" source=\"loop.tsx\"/>\n" +
                            layerXML("ground", 4, 3, dataXML(kGround, Encoding::Base64));
         return f.write("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile, body));
     },
     "TMX: external tilesets nested too deeply"},
    {"FlippedGIDOfALowerTileset",
     [](const TempDir& f) {
         // GIDs 65 and 66 belong to the second tile set. Once the flip bit is masked off, 3|kH
         // belongs to the first, so this one layer needs two tile sets.
         std::string body =
             tilesetXML("first", 1, "first.png", kTile, kSheet, kSheet) +
             tilesetXML("second", 65, "second.png", kTile, kSheet, kSheet) +
             layerXML("mixed", 4, 3, dataXML({65, 0, 3 | kH, 0, 66, 0, 0, 0, 0, 0, 0, 0}, Encoding::Zlib));
         return f.write("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile, body));
     },
     "TMX: Only 1 tilset per layer is supported"},
    {"GIDsBelowEveryTileset",
     [](const TempDir& f) {
         // The only tile set starts at GID 65, so the ground cells fall below every tile set.
         std::string body = tilesetXML("second", 65, "second.png", kTile, kSheet, kSheet) +
                            layerXML("ground", 4, 3, dataXML(kGround, Encoding::Base64));
         return f.write("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile, body));
     },
     "TMXLayer: layer 'ground' has tiles but no tileset"},
    {"PictureNarrowerThanATile",
     [](const TempDir& f) {
         // The tile set's tiles are 40 pixels wide.
         std::string body = tilesetXML("narrow", 1, "first.png", 40, kSheet, kSheet) +
                            layerXML("ground", 4, 3, dataXML(kGround, Encoding::Base64));
         return f.write("map.tmx", mapXML("orthogonal", 4, 3, 40, 40, body));
     },
     "is narrower than one tile"},
    {"MissingPicture",
     [](const TempDir& f) {
         // No "nothing.png" is written into the folder, so the image cannot be loaded.
         std::string body = tilesetXML("first", 1, "nothing.png", kTile, kSheet, kSheet) +
                            layerXML("ground", 4, 3, dataXML(kGround, Encoding::Base64));
         return f.write("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile, body));
     },
     "could not be loaded"},
    {"VertexZProperty",
     [](const TempDir& f) {
         return withGround(f, dataXML(kGround, Encoding::Base64), "",
                           "<properties><property name=\"cc_vertexz\" value=\"automatic\"/></properties>");
     },
     "this engine doesn't support cc_vertez"},
    {"NoTileset",
     [](const TempDir& f) {
         // A map with no tile set at all gives the same message as a missing file.
         return f.write("map.tmx", mapXML("orthogonal", 4, 3, kTile, kTile,
                                          layerXML("ground", 4, 3, dataXML(kGround, Encoding::Base64))));
     },
     "TMXTiledMap: Map not found. Please check the filename."},
    {"MissingFile", [](const TempDir& f) { return f.at("nothing.tmx"); },
     "TMXTiledMap: Map not found. Please check the filename."},
};
}  // namespace

class TMXRefused : public TMXGLTest, public ::testing::WithParamInterface<Refused> {};

// Each document is loaded twice. The first time the default handler throws. The second time a
// handler that records the text and returns is installed, and the load must still return null and
// record the expected text first.
TEST_P(TMXRefused, GivesItsMessageAndNoMap) {
    const Refused& c = GetParam();
    LogCapture log;
    std::string path = c.write(files);
    try {
        CCTMXTiledMap::tiledMapWithTMXFile(path);
        ADD_FAILURE() << "the map was accepted";
    } catch (const ns::PreconditionFailure& f) {
        EXPECT_NE(f.text.find(c.text), std::string::npos) << f.text;
    }

    // A handler that returns still gets no map, and nothing is read out of bounds.
    std::vector<std::string> texts;
    // `setAssertionHandler` returns the handler it replaces. That handler is restored before the
    // expectations, so later preconditions throw again.
    auto previous = ns::setAssertionHandler(
        [&](const char*, const char*, int, const std::string& text) { texts.push_back(text); });
    CCTMXTiledMap* map = CCTMXTiledMap::tiledMapWithTMXFile(path);
    ns::setAssertionHandler(previous);
    EXPECT_EQ(map, nullptr);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.front().find(c.text), std::string::npos) << texts.front();
}

// Instantiates one test for each refused document in the table, named after its `name` field.
INSTANTIATE_TEST_SUITE_P(Documents, TMXRefused, ::testing::ValuesIn(kTmxRefused),
                         [](const auto& info) { return std::string(info.param.name); });
