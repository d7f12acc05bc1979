// Reading TMX documents into records: the cells in every encoding, tilesets
// inline and external, the tile rectangles, layer attributes, objects and
// where each property lands.
#include <gtest/gtest.h>

#include "CCTMXXMLParser.h"
#include "LogCapture.h"
#include "TMXFixtures.h"
#include "TempDir.h"
#include "foundation/Assert.h"

using namespace tmxfx;

namespace {
// Copies the layer's cell array into a vector of `cellCount()` entries, so whole layers compare
// with a single `EXPECT_EQ`. A null layer or a layer without tiles gives an empty vector, and the
// comparison then fails instead of reading through a null pointer.
std::vector<uint32_t> cellsOf(CCTMXLayerInfo* layer) {
    if (!layer || !layer->tiles()) return {};
    return std::vector<uint32_t>(layer->tiles(), layer->tiles() + layer->cellCount());
}
// The static cast assumes that the map's layer array holds only layer records. The tile set and
// object group helpers below make the same assumption about their own arrays.
CCTMXLayerInfo* layerAt(CCTMXMapInfo* info, uint32_t i) {
    return static_cast<CCTMXLayerInfo*>(info->layers()->objectAtIndex(i));
}
CCTMXTilesetInfo* tilesetAt(CCTMXMapInfo* info, uint32_t i) {
    return static_cast<CCTMXTilesetInfo*>(info->tilesets()->objectAtIndex(i));
}
CCTMXObjectGroup* groupAt(CCTMXMapInfo* info, uint32_t i) {
    return static_cast<CCTMXObjectGroup*>(info->objectGroups()->objectAtIndex(i));
}
}  // namespace

// Each test gets its own temporary folder. `read` writes the document into that folder and parses
// it from the written path, so relative image and tileset paths resolve against the file's real
// folder.
class TMXMapInfo : public ::testing::Test {
protected:
    CCTMXMapInfo* read(const std::string& name, const std::string& xml) {
        return CCTMXMapInfo::formatWithTMXFile(dir.write(name, xml));
    }
    // Declared before `dir`, so members are destroyed in reverse order: the folder is removed
    // first and the pool is destroyed last.
    NSAutoreleasePool pool;
    TempDir dir{"zc-tmx"};
};

// Gives the encoding of the ground layer and of the top layer separately. The mixed pairs check
// that two layers of one map can use different encodings.
struct EncodingPair {
    const char* name;
    Encoding ground, top;
};
// Makes gtest print a parameter by its name instead of as raw bytes.
void PrintTo(const EncodingPair& c, std::ostream* os) { *os << c.name; }

class TMXEncodings : public TMXMapInfo, public ::testing::WithParamInterface<EncodingPair> {};

TEST_P(TMXEncodings, GiveTheSameCells) {
    const EncodingPair& c = GetParam();
    // The file path and the string path below must give the same cells for every encoding pair.
    CCTMXMapInfo* info = read("map.tmx", twoTilesetMap(c.ground, c.top));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->layers()->count(), 2u);
    EXPECT_EQ(cellsOf(layerAt(info, 0)), kGround);
    EXPECT_EQ(cellsOf(layerAt(info, 1)), kTop);
    // The same text through the string initialiser.
    CCTMXMapInfo* fromText = CCTMXMapInfo::formatWithXML(twoTilesetMap(c.ground, c.top), dir.str());
    ASSERT_NE(fromText, nullptr);
    EXPECT_EQ(cellsOf(layerAt(fromText, 0)), kGround);
    EXPECT_EQ(cellsOf(layerAt(fromText, 1)), kTop);
}

// The name generator turns each case's `name` into the test's suffix, so every name must be a
// valid gtest identifier of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Encodings, TMXEncodings,
                         ::testing::Values(EncodingPair{"Base64", Encoding::Base64, Encoding::Base64},
                                           EncodingPair{"Gzip", Encoding::Gzip, Encoding::Gzip},
                                           EncodingPair{"Zlib", Encoding::Zlib, Encoding::Zlib},
                                           EncodingPair{"GzipBesidePlain", Encoding::Gzip, Encoding::Base64},
                                           EncodingPair{"PlainBesideZlib", Encoding::Base64, Encoding::Zlib}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TMXMapInfo, ReadsMapTilesetsAndLayers) {
    // Written under `maps/` so that the tile set image path below has to be resolved relative to
    // the map's subfolder, not the root of the temporary folder.
    CCTMXMapInfo* info = read("maps/map.tmx", twoTilesetMap(Encoding::Gzip, Encoding::Zlib));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->orientation(), kCCTMXOrientationOrtho);
    EXPECT_EQ(info->mapSize(), CGSizeMake(4, 3));
    EXPECT_EQ(info->tileSize(), CGSizeMake(8, 8));

    ASSERT_EQ(info->tilesets()->count(), 2u);
    CCTMXTilesetInfo* first = tilesetAt(info, 0);
    EXPECT_EQ(first->name, "first");
    EXPECT_EQ(first->firstGid, 1u);
    EXPECT_EQ(first->tileSize, CGSizeMake(8, 8));
    // Relative to the map's own folder.
    EXPECT_EQ(first->sourceImage, dir.at("maps/first.png"));
    EXPECT_EQ(tilesetAt(info, 1)->firstGid, 65u);

    CCTMXLayerInfo* ground = layerAt(info, 0);
    EXPECT_EQ(ground->name, "ground");
    EXPECT_EQ(ground->layerSize, CGSizeMake(4, 3));
    EXPECT_EQ(ground->opacity, 127);  // "0.5" x 255, truncated
    EXPECT_TRUE(ground->visible);
    // The top layer reads as fully opaque, 255.
    EXPECT_EQ(layerAt(info, 1)->opacity, 255);
}

TEST_F(TMXMapInfo, OrientationAndVisibilityAttributes) {
    struct Case {
        const char* orientation;
        int expected;
    };
    // Two of these orientations, "staggered" and the empty string, have no constant of their own
    // and fall back to orthogonal.
    for (Case c : {Case{"orthogonal", kCCTMXOrientationOrtho}, Case{"isometric", kCCTMXOrientationIso},
                   Case{"hexagonal", kCCTMXOrientationHex}, Case{"staggered", kCCTMXOrientationOrtho},
                   Case{"", kCCTMXOrientationOrtho}}) {
        // Three one-cell layers: `visible="0"` hides a layer, while `visible="1"` and a missing
        // attribute both leave it visible.
        std::string body = layerXML("a", 1, 1, dataXML({0}, Encoding::Base64), "visible=\"0\"") +
                           layerXML("b", 1, 1, dataXML({0}, Encoding::Base64), "visible=\"1\"") +
                           layerXML("c", 1, 1, dataXML({0}, Encoding::Base64));
        // The empty base folder is enough here because these documents name no image or external
        // file.
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(mapXML(c.orientation, 1, 1, 8, 8, body), "");
        ASSERT_NE(info, nullptr) << c.orientation;
        EXPECT_EQ(info->orientation(), c.expected) << c.orientation;
        EXPECT_FALSE(layerAt(info, 0)->visible);
        EXPECT_TRUE(layerAt(info, 1)->visible);
        EXPECT_TRUE(layerAt(info, 2)->visible);
    }
}

// Object coordinates in the document count down from the top. The record stores y as the map
// height in pixels minus the document's y minus the object's height.
TEST_F(TMXMapInfo, ObjectsCountYUpwardsFromTheBottomOfTheMap) {
    CCTMXMapInfo* info = read("map.tmx", twoTilesetMap(Encoding::Base64, Encoding::Base64));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->objectGroups()->count(), 1u);
    CCTMXObjectGroup* group = groupAt(info, 0);
    EXPECT_EQ(group->groupName(), "things");
    EXPECT_EQ(group->positionOffset(), CGPointMake(8, 0));  // x = 1 tile
    // The group holds three objects, and the first and third are both named differently from each
    // other but two share the name "door", as `objectNamed` below shows.
    ASSERT_EQ(group->objects().size(), 3u);

    // The map is 3 x 8 = 24 pixels high.
    const CCTMXObject& door = group->objects()[0];
    EXPECT_EQ(door.at("name").asString(), "door");
    EXPECT_EQ(door.at("type").asString(), "exit");
    EXPECT_EQ(door.at("x").asInt(), 16);  // 8 + the group's 8
    EXPECT_EQ(door.at("y").asInt(), 16);  // 24 - 0 - 8
    EXPECT_EQ(door.at("width").asString(), "8");
    EXPECT_TRUE(door.at("height").isString());

    const CCTMXObject& second = group->objects()[1];
    // This object sits at a document y of 16 and is 4 pixels high.
    EXPECT_EQ(second.at("y").asInt(), 4);  // 24 - 16 - 4
    // Attributes missing from the document are missing keys in the object, not empty strings.
    EXPECT_EQ(second.count("type"), 0u);
    EXPECT_EQ(second.count("width"), 0u);

    const CCTMXObject& nameless = group->objects()[2];
    EXPECT_EQ(nameless.count("name"), 0u);
    EXPECT_EQ(nameless.at("x").asInt(), 9);
    EXPECT_EQ(nameless.at("y").asInt(), 22);

    EXPECT_EQ(group->objectNamed("door"), &door);  // the first of two
    // The third object has no name, yet an empty name still finds nothing.
    EXPECT_EQ(group->objectNamed(""), nullptr);
    EXPECT_EQ(group->objectNamed("window"), nullptr);
}

TEST_F(TMXMapInfo, PropertiesLandOnTheirOwners) {
    CCTMXMapInfo* info = read("map.tmx", twoTilesetMap(Encoding::Base64, Encoding::Base64));
    ASSERT_NE(info, nullptr);
    // Map-level properties hold only the map's own entry; the layer, group and tile properties
    // stay with their owners.
    EXPECT_EQ(info->properties(), (CCTMXProperties{{"author", "zc"}}));
    EXPECT_EQ(layerAt(info, 0)->properties, (CCTMXProperties{{"depth", "1"}}));
    EXPECT_TRUE(layerAt(info, 1)->properties.empty());
    EXPECT_EQ(groupAt(info, 0)->properties(), (CCTMXProperties{{"team", "red"}}));
    EXPECT_EQ(groupAt(info, 0)->propertyNamed("team"), "red");
    EXPECT_EQ(groupAt(info, 0)->objects()[0].at("locked").asString(), "yes");
    // Tile id 2 of the tileset starting at GID 1.
    ASSERT_EQ(info->tileProperties().count(3), 1u);
    EXPECT_EQ(info->tileProperties().at(3), (CCTMXProperties{{"kind", "arrow"}}));
}

TEST_F(TMXMapInfo, PropertiesAfterATileOrTilesetDoNotLandInTheTile) {
    std::string body =
        " <properties><property name=\"early\" value=\"1\"/></properties>\n"
        " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">\n"
        "  <image source=\"t.png\"/>\n"
        "  <tile id=\"0\"><properties><property name=\"solid\" value=\"yes\"/>"
        "<property name=\"dropped\" value=\"x\"/><property name=\"dropped\"/></properties></tile>\n"
        "  <properties><property name=\"tilesetLevel\" value=\"1\"/></properties>\n"
        " </tileset>\n"
        " <properties><property name=\"afterTileset\" value=\"1\"/></properties>\n" +
        layerXML("l", 1, 1, dataXML({1}, Encoding::Base64));
    // Built by hand rather than with `mapXML`, so that a map-level `properties` block can come
    // before the tile set.
    std::string xml =
        "<?xml version=\"1.0\"?>\n<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">" + body + "</map>";
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(xml, "");
    ASSERT_NE(info, nullptr);
    // A property without a value removes the earlier one of that name.
    EXPECT_EQ(info->tileProperties().at(1), (CCTMXProperties{{"solid", "yes"}}));
    // Neither the tile-set-level block nor the block after the tile set is attached to the map,
    // and neither is merged into tile 1.
    EXPECT_EQ(info->properties(), (CCTMXProperties{{"early", "1"}}));
}

TEST_F(TMXMapInfo, ExternalTilesetTakesTheMapsFirstGidAndItsOwnFolder) {
    // The external tile set lives two folders down and names its image relative to its own folder.
    // Its root element carries no `firstgid`.
    dir.write("maps/sets/tiles.tsx",
              "<?xml version=\"1.0\"?>\n<tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\">\n"
              " <image source=\"pics/sheet.png\"/>\n"
              " <tile id=\"4\"><properties><property name=\"p\" value=\"v\"/></properties></tile>\n"
              "</tileset>\n");
    std::string body = tilesetXML("first", 1, "first.png", 8, 32, 32) +
                       " <tileset firstgid=\"65\" source=\"sets/tiles.tsx\"/>\n" +
                       layerXML("top", 4, 3, dataXML(kTop, Encoding::Base64));
    CCTMXMapInfo* info = read("maps/map.tmx", mapXML("orthogonal", 4, 3, 8, 8, body));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->tilesets()->count(), 2u);
    CCTMXTilesetInfo* ext = tilesetAt(info, 1);
    EXPECT_EQ(ext->name, "ext");
    // The first GID comes from the referencing `tileset` tag in the map, because the external file
    // has none.
    EXPECT_EQ(ext->firstGid, 65u);
    EXPECT_EQ(ext->spacing, 1u);
    EXPECT_EQ(ext->sourceImage, dir.at("maps/sets/pics/sheet.png"));
    // Tile id 4 of the set that starts at GID 65 gives 65 + 4 = 69.
    EXPECT_EQ(info->tileProperties().at(69), (CCTMXProperties{{"p", "v"}}));
    // The map's own tileset still resolves against the map's folder.
    EXPECT_EQ(tilesetAt(info, 0)->sourceImage, dir.at("maps/first.png"));
}

// A file that cannot be read still returns a non-null record with no tile sets and no layers, and
// the log names the missing file.
TEST_F(TMXMapInfo, UnreadableFileIsAnEmptyRecord) {
    LogCapture log;
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(dir.at("missing.tmx"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->tilesets()->count(), 0u);
    EXPECT_EQ(info->layers()->count(), 0u);
    EXPECT_TRUE(log.contains("missing.tmx"));
}

// Tile rectangles inside a picture with a margin and spacing between tiles.
TEST(TMXTilesetRect, FollowsMarginAndSpacing) {
    // Created with `new` and released at the end. Only `EXPECT` macros come before the release, so
    // the release is always reached.
    auto* tileset = new CCTMXTilesetInfo();
    tileset->firstGid = 1;
    tileset->tileSize = CGSizeMake(32, 32);
    tileset->margin = 2;
    tileset->spacing = 1;
    tileset->imageSize = CGSizeMake(134, 134);
    EXPECT_EQ(tileset->tilesPerRow(), 3u);  // (134 - 4 + 1) / 33 = 3.97

    struct Case {
        uint32_t gid;
        float x, y;
    };
    // Each tile starts at margin + column × (tile + spacing). GID 2 → index 1 → x = 2 + 33 = 35.
    // GID 8 → index 7 → column 1, row 2 → (35, 68). The flip bits `kH` and `kV` are masked off
    // first, so 3|kH cuts the same rectangle as GID 3.
    for (Case c : {Case{1, 2, 2}, Case{2, 35, 2}, Case{3, 68, 2}, Case{4, 2, 35}, Case{8, 35, 68},
                   Case{3 | kH, 68, 2}, Case{4 | kV | kH, 2, 35}}) {
        EXPECT_EQ(tileset->rectForGID(c.gid), CGRectMake(c.x, c.y, 32, 32)) << std::hex << c.gid;
    }

    // A picture narrower than one tile has no tiles to cut, and no division by zero.
    tileset->imageSize = CGSizeMake(20, 134);
    // (20 − 4 + 1) / 33 rounds down to 0 tiles per row, so no rectangle can be cut and GID 1 gives
    // the zero rectangle.
    EXPECT_EQ(tileset->tilesPerRow(), 0u);
    EXPECT_EQ(tileset->rectForGID(1), CGRectZero);
    // With a tile size of zero and no spacing, the divisor tile + spacing would be 0;
    // `tilesPerRow` still reports 0.
    tileset->tileSize = CGSizeZero;
    tileset->spacing = 0;
    EXPECT_EQ(tileset->tilesPerRow(), 0u);
    tileset->release();
}
