// The cookie's hit polygons: which outline a shape id names, which file the
// downloaded packages choose, where the polygons stand on each device class,
// and what a tap hits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "data/CookiesConfig.h"
#include "data/PlistHelper.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "touch/CookieHitShapes.h"

namespace {

// A polygon of [x, y] string pairs, as the outline tool writes them.
PlistValue polygon(const std::vector<std::pair<double, double>>& points) {
    // std::to_string writes six decimals and the y string has a leading space, so (100, 0) is
    // stored as "100.000000" and " 0.000000". The reader must parse padded text, and vertexNum is
    // a string as well.
    PlistValue list = PlistValue::Array{};
    for (auto [x, y] : points) list.append(PlistValue::Array{std::to_string(x), " " + std::to_string(y)});
    PlistValue p = PlistValue::Dict{};
    p.set("vertexNum", std::to_string(points.size()));
    p.set("points", list);
    return p;
}

// The corners run top-left, top-right, bottom-right, bottom-left with y up. For example,
// square(-100, -20, 40) covers x -100..-60 and y -20..20 in outline units.
PlistValue square(double left, double bottom, double size) {
    return polygon({{left, bottom + size}, {left + size, bottom + size}, {left + size, bottom}, {left, bottom}});
}

// Builds the root dictionary of an outline file, in which each shape name keys the array of its
// polygons.
PlistValue outlines(std::vector<std::pair<std::string, std::vector<PlistValue>>> shapes) {
    PlistValue root = PlistValue::Dict{};
    for (auto& [name, polys] : shapes) root.set(name, PlistValue::Array(polys.begin(), polys.end()));
    return root;
}

// A diamond whose right corner is the outline vertex (100, 0).
const PlistValue kDiamond = outlines({{"Diamond", {polygon({{0, 100}, {100, 0}, {0, -100}, {-100, 0}})}}});
// Two names whose case-sensitive order ("Banana" < "apple") differs from the case-insensitive one.
const PlistValue kFruit = outlines({{"Banana", {square(60, -20, 40)}}, {"apple", {square(-100, -20, 40)}}});
// Two squares side by side, sharing the edge x = 0.
const PlistValue kTwins = outlines({{"Twins", {square(-40, -40, 40), square(0, -40, 40)}}});
// kLeft and kRight share the name "Alpha" but sit on opposite sides. On device class 2 an outline
// unit is half a point (see the Diamond cases), so -100..-60 becomes -50..-30 points and the tap
// at dx -40 lands inside it. The range 60..100 becomes 30..50 points and holds the tap at dx 40.
const PlistValue kLeft = outlines({{"Alpha", {square(-100, -20, 40)}}});
const PlistValue kRight = outlines({{"Alpha", {square(60, -20, 40)}}});

// One polygon more than kMaxShapes, all the same square over the centre. The whole outline must be
// refused, not cut down to kMaxShapes, so its case expects no hit at the centre.
PlistValue tooManyPolygons() {
    std::vector<PlistValue> polys(CookieHitShapes::kMaxShapes + 1, square(-40, -40, 80));
    return outlines({{"Crowd", polys}});
}

// A tap relative to the cookie's centre (points) and the hits it must make.
struct Tap {
    // Offsets in points from the body position. hits is the number of polygons that contain the
    // tap.
    float dx, dy;
    int hits;
};

struct HitCase {
    std::string name;
    // Passed both to setDeviceResolution and to bodyPositionForScene, so the scale and the body
    // position come from the same class.
    int deviceClass;
    bool package1, package2;
    // Null: the generated bundle's outline files.
    PlistValue vertexFinal, vertexFinalPkg2;
    // A one-based index into the names sorted without regard to case. Zero, negative and
    // past-the-end ids build nothing.
    int shapeId;
    std::string key;  // "" when nothing may be built
    std::vector<Tap> taps;
};

// gtest uses this as the parameter name, so every case name must be a unique identifier.
std::string hitCaseName(const ::testing::TestParamInfo<HitCase>& info) { return info.param.name; }
// Makes failure messages print the case name instead of a byte dump of the struct.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class CookieHitShapesTest : public ::testing::TestWithParam<HitCase> {
protected:
    // The user defaults persist between tests, so both flags are cleared here. Otherwise the flags
    // left by one case would choose the outline file of the next.
    void SetUp() override {
        defaults().removeObjectForKey(CookiesConfig::kPackage1Key);
        defaults().removeObjectForKey(CookiesConfig::kPackage2Key);
    }
    void TearDown() override {
        // Clears the flags again, then resets the bundle path so that later tests do not read this
        // test's temporary folder.
        SetUp();
        ns::setBundlePath("");
    }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
};

// Each case writes its own outline files or uses the generated bundle, sets the two package flags,
// builds one shape id, and then checks the chosen name, the log and the hit count of every tap.
// Each tap is made twice, once in window points and once with a scene offset.
TEST_P(CookieHitShapesTest, TapsHitOnlyThePolygonsOfTheChosenOutline) {
    const HitCase& c = GetParam();
    TempDir bundle("zc-outlines");
    if (c.vertexFinal.isNull()) {
        ns::setBundlePath(generatedBundle());
    } else {
        // Both files are always written. The package flags decide which of the two is read, as the
        // last four cases show.
        ASSERT_TRUE(c.vertexFinal.writeFile(bundle.at("vertexFinal.plist")));
        ASSERT_TRUE(c.vertexFinalPkg2.writeFile(bundle.at("vertexFinalPkg2.plist")));
        ns::setBundlePath(bundle.str());
    }
    // The flags are stored before any shape is built, so the build sees this case's choice of
    // file.
    defaults().setBool(c.package1, CookiesConfig::kPackage1Key);
    defaults().setBool(c.package2, CookiesConfig::kPackage2Key);

    CookieHitShapes* shapes = new CookieHitShapes();
    ASSERT_TRUE(shapes->init());
    shapes->setDeviceResolution(c.deviceClass);
    // Taps are given as offsets from this position, so the cases do not depend on where the Eating
    // scene places the body in a 320x480 window.
    const CGPoint body = CookieHitShapes::bodyPositionForScene(CookieHitScene::Eating, CGSizeMake(320, 480), c.deviceClass);
    shapes->setBodyPosition(body);

    LogCapture log;
    // A build succeeds exactly when the case expects a shape name.
    EXPECT_EQ(shapes->addChipmunkVerticesToWorld(c.shapeId), !c.key.empty());
    EXPECT_EQ(shapes->shapeKey(), c.key);
    if (c.key.empty()) {
        EXPECT_EQ(shapes->numberOfVertices(), 0);
        EXPECT_TRUE(log.contains("CookieHitShapes: "));
    } else {
        EXPECT_TRUE(log.has("SHAPE TYPE " + c.key));
    }

    for (const Tap& t : c.taps) {
        CGPoint at = CGPointMake(body.x + t.dx, body.y + t.dy);
        EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(at), t.hits) << "tap at (" << t.dx << ", " << t.dy << ")";
        // The scene's own position moves the tap the other way.
        EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(CGPointMake(at.x + 7, at.y - 3), CGPointMake(7, -3)),
                  t.hits);
    }
    shapes->release();
}

// Generated circle: (60, 0) lies inside radius 68, while (70, 70) is about 99 points out. The
// Diamond vertex (100, 0) lands at 50 points on classes 1 and 2 and at 90 on class 3, and each tap
// pair straddles that corner. Sorted without regard to case, "apple" is id 1 and "Banana" is id 2.
// A tap on the shared edge x = 0 counts both Twins squares. Only package 2 set alone reads
// vertexFinalPkg2.plist.
INSTANTIATE_TEST_SUITE_P(
    Outlines, CookieHitShapesTest,
    ::testing::Values(
        // The circle of the generated bundle: radius 68 points in a 150-point picture.
        HitCase{"InsideThePictureButOutsideTheOutline", 2, false, false, {}, {}, 1, "Circle",
                {{0, 0, 1}, {60, 0, 1}, {70, 70, 0}, {-72, 72, 0}, {0, -74, 0}}},
        HitCase{"VertexAt100IsFiftyPointsOnStandardPhones", 1, false, false, kDiamond, kDiamond, 1, "Diamond",
                {{49.5f, 0, 1}, {50.5f, 0, 0}}},
        HitCase{"VertexAt100IsFiftyPointsOnHighDensityPhones", 2, false, false, kDiamond, kDiamond, 1, "Diamond",
                {{49.5f, 0, 1}, {50.5f, 0, 0}}},
        HitCase{"VertexAt100IsNinetyPointsOnTablets", 3, false, false, kDiamond, kDiamond, 1, "Diamond",
                {{89.5f, 0, 1}, {90.5f, 0, 0}}},
        HitCase{"ShapeOneIsTheFirstNameIgnoringCase", 2, false, false, kFruit, kFruit, 1, "apple",
                {{-40, 0, 1}, {40, 0, 0}}},
        HitCase{"ShapeTwoIsTheSecondNameIgnoringCase", 2, false, false, kFruit, kFruit, 2, "Banana",
                {{-40, 0, 0}, {40, 0, 1}}},
        HitCase{"ASharedEdgeHitsBothPolygons", 2, false, false, kTwins, kTwins, 1, "Twins",
                {{0, -10, 2}, {-10, -10, 1}, {10, -10, 1}, {0, 30, 0}}},
        HitCase{"ShapeZeroBuildsNothing", 2, false, false, kFruit, kFruit, 0, "", {{-40, 0, 0}, {40, 0, 0}}},
        HitCase{"ShapePastTheLastNameBuildsNothing", 2, false, false, kFruit, kFruit, 3, "", {{-40, 0, 0}, {40, 0, 0}}},
        HitCase{"NegativeShapeBuildsNothing", 2, false, false, kFruit, kFruit, -1, "", {{-40, 0, 0}}},
        HitCase{"MoreThanTheTableHoldsBuildsNothing", 2, false, false, tooManyPolygons(), tooManyPolygons(), 1, "",
                {{0, 0, 0}}},
        HitCase{"NoPackageReadsTheFirstFile", 2, false, false, kLeft, kRight, 1, "Alpha", {{-40, 0, 1}, {40, 0, 0}}},
        HitCase{"OnlyPackageTwoReadsTheSecondFile", 2, false, true, kLeft, kRight, 1, "Alpha",
                {{-40, 0, 0}, {40, 0, 1}}},
        HitCase{"BothPackagesReadTheFirstFile", 2, true, true, kLeft, kRight, 1, "Alpha", {{-40, 0, 1}, {40, 0, 0}}},
        HitCase{"OnlyPackageOneReadsTheFirstFile", 2, true, false, kLeft, kRight, 1, "Alpha",
                {{-40, 0, 1}, {40, 0, 0}}}),
    hitCaseName);

// The four polygons are: two vertices only, a string, a valid square, and a vertex at 1e39, which
// is beyond float range. Only the square is kept. numberOfVertices counts polygons, not points,
// and the log names polygons by their index in the array.
TEST(CookieHitShapes, BrokenPolygonsAreSkippedAndTheRestStillHit) {
    PlistValue list = outlines({{"Mixed",
                                 {polygon({{0, 0}, {10, 10}}), PlistValue("not a polygon"), square(-40, -40, 80),
                                  polygon({{0, 0}, {1e39, 0}, {0, 10}})}}});
    CookieHitShapes* shapes = new CookieHitShapes();
    shapes->setDeviceResolution(2);
    LogCapture log;
    // Returns true even though some polygons were skipped, because one usable polygon remains.
    EXPECT_TRUE(shapes->addNewChipmunkVertices("Mixed", list));
    EXPECT_EQ(shapes->numberOfVertices(), 1);
    EXPECT_TRUE(log.contains("polygon 0 is not a polygon"));
    EXPECT_TRUE(log.contains("polygon 3 is not a polygon"));
    // No init or body position is set, yet a tap at the origin hits the square centred on it.
    EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(CGPointMake(0, 0)), 1);
    shapes->release();
}

TEST(CookieHitShapes, ABuildReplacesTheLastAndFreeingLeavesNothingToHit) {
    CookieHitShapes* shapes = new CookieHitShapes();
    shapes->setDeviceResolution(2);
    ASSERT_TRUE(shapes->addChipmunkVerticesToWorld(1, kFruit));  // apple, on the left
    ASSERT_TRUE(shapes->addChipmunkVerticesToWorld(2, kFruit));  // Banana, on the right
    // The second build replaced the first, so only Banana's single square is left.
    EXPECT_EQ(shapes->numberOfVertices(), 1);
    EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(CGPointMake(-40, 0)), 0);
    EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(CGPointMake(40, 0)), 1);

    // Two scenes, each with its own shapes, do not disturb each other.
    CookieHitShapes* other = new CookieHitShapes();
    other->setDeviceResolution(2);
    // A second object builds and frees its own shapes. The first object's hits must survive that,
    // so the polygons cannot live in shared state.
    ASSERT_TRUE(other->addChipmunkVerticesToWorld(1, kFruit));
    other->freeShapes();
    EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(CGPointMake(40, 0)), 1);

    // An invalid id after a good build leaves nothing of the old outline.
    EXPECT_FALSE(shapes->addChipmunkVerticesToWorld(7, kFruit));
    // The failed build also dropped Banana's square.
    EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(CGPointMake(40, 0)), 0);

    ASSERT_TRUE(shapes->addChipmunkVerticesToWorld(2, kFruit));
    shapes->freeShapes();
    shapes->freeShapes();  // the store and back buttons may both free
    // After two frees there are no polygons and no hits, so freeing twice must be harmless.
    EXPECT_EQ(shapes->numberOfVertices(), 0);
    EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(CGPointMake(40, 0)), 0);
    other->release();
    shapes->release();
}

// Walks all four combinations of the package flags. Catalogue shape id n must carry the image
// "shape_" plus the nth sorted outline name, which keeps the hit outlines paired with their
// pictures.
TEST(CookieHitShapes, EveryShapeIdOfTheCatalogueNamesItsOwnOutline) {
    ns::setBundlePath(generatedBundle());
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        // Bit 0 drives package 1 and bit 1 drives package 2. The values are converted to bool, so
        // 2 becomes true.
        defaults.setBool(state & 1, CookiesConfig::kPackage1Key);
        defaults.setBool(state & 2, CookiesConfig::kPackage2Key);
        // The catalogue is loaded again after each change of flags, because the flags may change
        // which tables it reads.
        CookiesConfig* config = CookiesConfig::loadCachedConfig();
        ASSERT_NE(config, nullptr);
        std::vector<std::string> names =
            CookieHitShapes::sortedShapeNames(PlistHelper::getDictionary(CookieHitShapes::outlineFileName()));
        ASSERT_GT(config->shape().count(), 0u);
        // Guarantees that names[id - 1] stays in range for every catalogue id.
        ASSERT_GE(names.size(), config->shape().count());
        for (int id = 1; id <= static_cast<int>(config->shape().count()); ++id)
            EXPECT_EQ("shape_" + names[id - 1], config->getShapeDataWithdId(id)["image"].asString()) << "id " << id;
    }
    // This is a plain TEST with no fixture, so it clears the shared defaults and the bundle path
    // itself.
    defaults.removeObjectForKey(CookiesConfig::kPackage1Key);
    defaults.removeObjectForKey(CookiesConfig::kPackage2Key);
    ns::setBundlePath("");
}

TEST(CookieHitShapes, AMissingOutlineFileBuildsNothing) {
    TempDir empty("zc-no-outlines");
    ns::setBundlePath(empty.str());
    CookieHitShapes* shapes = new CookieHitShapes();
    LogCapture log;
    // The outline file is missing from the empty folder, so the build fails and logs the read
    // error. No init is called beforehand.
    EXPECT_FALSE(shapes->addChipmunkVerticesToWorld(1));
    EXPECT_TRUE(log.contains("Error reading plist from file"));
    EXPECT_EQ(shapes->checkChipmunkVerticesWithLocation(CGPointZero), 0);
    shapes->release();
    ns::setBundlePath("");
}

}  // namespace
