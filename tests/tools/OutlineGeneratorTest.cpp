// The cookie-shape outline generator: polygon listings (.rtf) in, the outline
// list out; malformed listings are refused and nothing is written.
#include <gtest/gtest.h>

#include "AssetManagerTestSupport.h"
#include "PlistVertexGenerator.h"

using namespace assetfx;

namespace {

// The text of one polygon after "CGPoint verts" in the listing form: rich-text
// line breaks (backslash, newline), four spaces and cpv(x, y) per point.
std::string polygonText(const std::vector<std::string>& points) {
    // Each point is written as a rich-text line break, four spaces and cpv(...), with the comma
    // placed straight after the previous point's ")". For example, {"1f, 2f", "3f, 4f"} gives "[]
    // = {\\\n    cpv(1f, 2f),\\\n    cpv(3f, 4f)\\\n};\\\n".
    std::string text = "[] = {";
    for (size_t i = 0; i < points.size(); ++i) text += std::string(i ? "," : "") + "\\\n    cpv(" + points[i] + ")";
    return text + "\\\n};\\\n";
}

// Wraps the polygon texts in a rich-text header with a font table and puts "static const CGPoint
// verts" before each one. The listing ends with its own "}", and the no-closing-brace case depends
// on that brace.
std::string listingOf(const std::vector<std::string>& polygonTexts) {
    std::string text = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1038\n{\\fonttbl\\f0\\fmodern Courier;}\n\\f0\\fs24 \\cf0 ";
    for (const std::string& polygon : polygonTexts) text += "static const CGPoint verts" + polygon;
    return text + "}";
}

// Shortcut that runs polygonText on each point list and passes the results to listingOf.
std::string listing(const std::vector<std::vector<std::string>>& polygons) {
    std::vector<std::string> texts;
    for (const auto& points : polygons) texts.push_back(polygonText(points));
    return listingOf(texts);
}

class OutlineGeneratorTest : public ::testing::Test {
protected:
    // Each generator it returns pushes its title and message into the fixture's alerts, so tests
    // check the alerts there; the lambda captures this, so the fixture must outlive the generator.
    PlistVertexGenerator generator() {
        return PlistVertexGenerator(
            [this](const std::string& title, const std::string& message) { alerts.emplace_back(title, message); });
    }
    // The single file a successful run writes, under the fixture's Documents folder.
    fs::path output() const { return folders.documents() / "_VERTEX" / "PACKAGENAME_vertex.plist"; }

    AssetFolders folders;
    std::vector<std::pair<std::string, std::string>> alerts;
};

}  // namespace

// Two .rtf listings become two shapes and the .txt file adds nothing. The names are capitalised,
// so "heart shape" becomes "Heart Shape" and "STAR" becomes "Star".
TEST_F(OutlineGeneratorTest, WritesOneOutlineListOfEveryListing) {
    folders.touchBundle("heart shape.rtf", listing({{"-12.5f, 30.0f", "1.0f, 2.0f", "3f,4f"},
                                                    {"0f, 0f", "10.25f, 0f", "10.25f, 10f", "0f, 10f"}}));
    folders.touchBundle("STAR.rtf", listing({{"1f, 1f", "2f, 2f", "3f, 1f"}}));
    folders.touchBundle("circle.txt", "not a listing");

    LogCapture log;
    PlistVertexGenerator gen = generator();
    // ASSERT rather than EXPECT, because the lines after it read the written file.
    ASSERT_TRUE(gen.generate());

    PlistValue written = PlistValue::readFile(output().string());
    // The file on disk must hold the same outline list the generator keeps in memory.
    EXPECT_EQ(written, gen.outlines());
    ASSERT_EQ(written.count(), 2u);

    const PlistValue& heart = written["Heart Shape"];
    ASSERT_EQ(heart.count(), 2u);
    // vertexNum is the point count of each polygon, stored as a string.
    EXPECT_EQ(heart[0]["vertexNum"].asString(), "3");
    EXPECT_EQ(heart[1]["vertexNum"].asString(), "4");
    // Each point keeps the text inside cpv(...) split at the comma, with the trailing "f" dropped
    // and the space after the comma kept: "-12.5f, 30.0f" gives "-12.5" and " 30.0", while "3f,4f"
    // gives "3" and "4".
    EXPECT_EQ(heart[0]["points"][0], PlistValue(PlistValue::Array{"-12.5", " 30.0"}));
    EXPECT_EQ(heart[0]["points"][2], PlistValue(PlistValue::Array{"3", "4"}));
    EXPECT_EQ(heart[1]["points"][1], PlistValue(PlistValue::Array{"10.25", " 0"}));
    // The float reading still parses " 30.0" to 30, despite the leading space.
    EXPECT_FLOAT_EQ(heart[0]["points"][0][1].asFloat(), 30.0f);
    EXPECT_EQ(written["Star"][0]["points"].count(), 3u);

    // A successful run raises exactly one alert, and it names the output path.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "Plist Path Created");
    EXPECT_EQ(alerts[0].second, "GET YOUR PLIST HERE:\n" + output().string());
    EXPECT_TRUE(log.contains("dataPath:" + (folders.documents() / "_VERTEX").string()));
}

// With no listings, generate returns false, gives the "No Files Found" alert and writes no file.
TEST_F(OutlineGeneratorTest, WithoutListingsSaysWhereToPutThem) {
    ASSERT_FALSE(generator().generate());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "No Files Found");
    EXPECT_EQ(alerts[0].second,
              "Put your rtf files in the \n_RTF FILES_HERE folder inside xcode to create a vertex plist.");
    EXPECT_FALSE(fs::exists(output()));
}

// Capitalisation uppercases the first letter of each space-separated word and lowercases the rest.
// An underscore does not start a new word, and the empty name stays empty.
TEST_F(OutlineGeneratorTest, CapitalisesShapeNamesAndTheLaterListingWins) {
    struct Case {
        const char* name;
        const char* capitalised;
    } cases[] = {{"heart", "Heart"}, {"heart shape", "Heart Shape"}, {"BIG star", "Big Star"},
                 {"cLoUd", "Cloud"}, {"two_words", "Two_words"},     {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(PlistVertexGenerator::capitalizedString(c.name), c.capitalised) << c.name;

    // "STAR.rtf" sorts before "star.rtf"; both become "Star".
    folders.touchBundle("STAR.rtf", listing({{"1f, 1f", "2f, 2f", "3f, 1f"}}));
    folders.touchBundle("star.rtf", listing({{"5f, 5f", "6f, 6f", "7f, 5f", "8f, 8f"}}));
    PlistVertexGenerator gen = generator();
    ASSERT_TRUE(gen.generate());
    EXPECT_EQ(gen.outlines().count(), 1u);
    EXPECT_EQ(gen.outlines()["Star"][0]["vertexNum"].asString(), "4");
}

// A listing with no polygons still gets its key, with an empty array rather than no entry.
TEST_F(OutlineGeneratorTest, AListingWithoutPolygonsGivesAnEmptyShape) {
    folders.touchBundle("blank.rtf", "{\\rtf1 nothing here}");
    PlistVertexGenerator gen = generator();
    ASSERT_TRUE(gen.generate());
    EXPECT_TRUE(gen.outlines()["Blank"].isArray());
    EXPECT_EQ(gen.outlines()["Blank"].count(), 0u);
}

// A broken polygon never reaches the outline list.
TEST_F(OutlineGeneratorTest, RejectsMalformedPolygons) {
    std::string twoPoints = polygonText({"1f, 2f", "3f, 4f"});
    // Returns a copy of twoPoints in which `erase` characters at `at` are replaced by `insert`.
    auto edited = [&](size_t at, size_t erase, const std::string& insert) {
        std::string text = twoPoints;
        return text.replace(at, erase, insert);
    };
    // The position just after the last point's ")", where an inserted comma becomes a trailing
    // comma.
    size_t afterLast = twoPoints.rfind(')') + 1;
    struct Case {
        const char* name;
        std::string polygon;
        const char* problem;
    } cases[] = {
        {"comma after the last point", edited(afterLast, 0, ","), "a comma after the last point"},
        {"point with one number", polygonText({"1f, 2f", "3f", "5f, 6f"}), "point 2 does not have two numbers"},
        {"three numbers", polygonText({"1f, 2f, 9f", "3f, 4f"}), "point 1 does not have two numbers"},
        {"not a number", polygonText({"1f, 2f", "x, 4f"}), "point 2 does not have two numbers"},
        {"no opening brace", edited(twoPoints.find('{'), 1, ""), "no {...} around its points"},
        // The listing's own closing brace ends the block, after the ";".
        {"no closing brace", edited(twoPoints.find('}'), 1, ""), "text other than a comma after point 2"},
        {"no points", "[] = {\\\n};", "no points"},
        {"markup before a point", edited(twoPoints.rfind("cpv"), 0, "\\cf0 "), "point 2 is not written as cpv(x, y)"},
        {"missing comma", edited(twoPoints.find("),") + 1, 1, ""), "text other than a comma after point 1"},
    };
    // The good polygon comes first, so each broken case is polygon 2. Parsing returns false,
    // reports exactly one problem and still keeps the good polygon.
    std::string good = polygonText({"1f, 2f", "3f, 4f", "5f, 6f"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue outlines;
        std::vector<std::string> problems;
        EXPECT_FALSE(PlistVertexGenerator::parseListing(listingOf({good, c.polygon}), outlines, problems));
        ASSERT_EQ(problems.size(), 1u);
        // rfind(prefix, 0) == 0 checks that the problem text starts with "polygon 2: ".
        EXPECT_EQ(problems[0].rfind("polygon 2: ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_EQ(outlines.count(), 1u);  // only the good polygon
    }
}

// One bad listing fails the whole run even when another listing is fine: nothing is written, and
// the log names the file and the polygon.
TEST_F(OutlineGeneratorTest, AMalformedListingWritesNothingAndSaysWhich) {
    folders.touchBundle("circle.rtf", listing({{"1f, 2f", "3f, 4f", "5f, 6f"}}));
    std::string bad = listing({{"1f, 2f", "3f, 4f"}});
    // The last ")" in the listing closes the last point, because the header contains none, so the
    // comma becomes a trailing comma.
    bad.insert(bad.rfind(")") + 1, ",");
    folders.touchBundle("heart.rtf", bad);

    LogCapture log;
    EXPECT_FALSE(generator().generate());
    EXPECT_FALSE(fs::exists(output()));
    EXPECT_TRUE(log.contains("heart.rtf: polygon 1: a comma after the last point rejected"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "Plist Not Created");
}

// A path that does not exist fails parsing, is logged as unreadable, and produces no output file.
TEST_F(OutlineGeneratorTest, AnUnreadableListingFails) {
    LogCapture log;
    EXPECT_FALSE(generator().parseVertexList({(folders.bundle / "gone.rtf").string()}));
    EXPECT_TRUE(log.contains("gone.rtf cannot be read"));
    EXPECT_FALSE(fs::exists(output()));
}
