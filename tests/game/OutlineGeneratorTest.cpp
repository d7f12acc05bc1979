// The cookie-shape outline generator: polygon listings (.rtf) in, the outline
// list out; malformed listings are refused and nothing is written.
#include <gtest/gtest.h>

#include "AssetManagerTestSupport.h"
#include "PlistVertexGenerator.h"

using namespace assetfx;

namespace {

// One "CGPoint verts" block in the listing form: rich-text line breaks
// (backslash, newline), four spaces and cpv(x, y) per point.
std::string block(const std::vector<std::string>& points) {
    std::string text = "\\\nstatic const CGPoint verts[] = {";
    for (size_t i = 0; i < points.size(); ++i) text += std::string(i ? "," : "") + "\\\n    cpv(" + points[i] + ")";
    return text + "\\\n};\\\n";
}

std::string listing(const std::vector<std::vector<std::string>>& polygons) {
    // Wraps the blocks in a rich-text header and font table; the closing brace is added after the
    // last block.
    std::string text = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1038\\cocoasubrtf360\n{\\fonttbl\\f0\\fmodern\\fcharset0 Courier;}\n\\f0\\fs24 \\cf0 ";
    for (const auto& polygon : polygons) {
        std::string b = block(polygon);
        text += b.replace(b.find("static const CGPoint verts"), 26, "static const CGPoint verts");
    }
    return text + "}";
}

class OutlineGeneratorTest : public ::testing::Test {
protected:
    // The callback records each alert's title and message, so the tests check alerts in the vector
    // rather than on screen.
    PlistVertexGenerator generator() {
        return PlistVertexGenerator([this](const std::string& title, const std::string& message) {
            alerts.emplace_back(title, message);
        });
    }
    // The one file a run writes: _VERTEX/PACKAGENAME_vertex.plist under the documents folder.
    fs::path output() const { return folders.documents() / "_VERTEX" / "PACKAGENAME_vertex.plist"; }

    AssetFolders folders;
    std::vector<std::pair<std::string, std::string>> alerts;
};

}  // namespace

TEST_F(OutlineGeneratorTest, WritesOneOutlineListOfEveryListing) {
    folders.touchBundle("heart shape.rtf", listing({{"-12.5f, 30.0f", "1.0f, 2.0f", "3f,4f"},
                                                    {"0f, 0f", "10.25f, 0f", "10.25f, 10f", "0f, 10f"}}));
    folders.touchBundle("STAR.rtf", listing({{"1f, 1f", "2f, 2f", "3f, 1f"}}));
    // Not an .rtf file, so it adds no shape: the written list holds exactly the two .rtf shapes.
    folders.touchBundle("circle.txt", "not a listing");

    LogCapture log;
    PlistVertexGenerator gen = generator();
    ASSERT_TRUE(gen.generate());

    // Reads the file back and compares it with the in-memory outlines, so what is written is
    // exactly what the generator holds.
    PlistValue written = PlistValue::readFile(output().string());
    EXPECT_EQ(written, gen.outlines());
    ASSERT_EQ(written.count(), 2u);

    // The key comes from the file name without its extension, each word capitalised: "heart
    // shape.rtf" becomes "Heart Shape".
    const PlistValue& heart = written["Heart Shape"];
    ASSERT_EQ(heart.count(), 2u);
    EXPECT_EQ(heart[0]["vertexNum"].asString(), "3");
    EXPECT_EQ(heart[1]["vertexNum"].asString(), "4");
    // Points stay strings with the f suffix dropped and the space after the comma kept: "-12.5f,
    // 30.0f" becomes "-12.5" and " 30.0", while "3f,4f" becomes "3" and "4".
    EXPECT_EQ(heart[0]["points"][0], PlistValue(PlistValue::Array{"-12.5", " 30.0"}));
    EXPECT_EQ(heart[0]["points"][2], PlistValue(PlistValue::Array{"3", "4"}));
    EXPECT_EQ(heart[1]["points"][1], PlistValue(PlistValue::Array{"10.25", " 0"}));
    // The kept leading space does not stop the number from reading as a float.
    EXPECT_FLOAT_EQ(heart[0]["points"][0][1].asFloat(), 30.0f);
    EXPECT_EQ(written["Star"][0]["points"].count(), 3u);

    // A successful run raises exactly one alert, naming the written path.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "Plist Path Created");
    EXPECT_EQ(alerts[0].second, "GET YOUR PLIST HERE:\n" + output().string());
    EXPECT_TRUE(log.contains("dataPath:" + (folders.documents() / "_VERTEX").string()));
}

TEST_F(OutlineGeneratorTest, WithoutListingsSaysWhereToPutThem) {
    // With no .rtf files in the bundle, the run fails, says where listings go and creates no file.
    ASSERT_FALSE(generator().generate());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "No Files Found");
    EXPECT_EQ(alerts[0].second,
              "Put your rtf files in the \n_RTF FILES_HERE folder inside xcode to create a vertex plist.");
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(OutlineGeneratorTest, CapitalisesShapeNamesAndTheLaterListingWins) {
    struct Case {
        const char* name;
        const char* capitalised;
    } cases[] = {{"heart", "Heart"},       {"heart shape", "Heart Shape"}, {"BIG star", "Big Star"},
                 {"cLoUd", "Cloud"},       {"two_words", "Two_words"},     {"", ""}};
    // Only spaces split words; the rest of each word is lowercased, so "BIG star" becomes "Big
    // Star", "two_words" keeps its underscore and lowercase w, and an empty name stays empty.
    for (const Case& c : cases) EXPECT_EQ(PlistVertexGenerator::capitalizedString(c.name), c.capitalised) << c.name;

    // "STAR.rtf" sorts before "star.rtf"; both become "Star".
    folders.touchBundle("STAR.rtf", listing({{"1f, 1f", "2f, 2f", "3f, 1f"}}));
    // Both file names become "Star"; the later file replaces the earlier shape, so the single
    // entry has the four points of star.rtf.
    folders.touchBundle("star.rtf", listing({{"5f, 5f", "6f, 6f", "7f, 5f", "8f, 8f"}}));
    PlistVertexGenerator gen = generator();
    ASSERT_TRUE(gen.generate());
    EXPECT_EQ(gen.outlines().count(), 1u);
    EXPECT_EQ(gen.outlines()["Star"][0]["vertexNum"].asString(), "4");
}

TEST_F(OutlineGeneratorTest, AListingWithoutPolygonsGivesAnEmptyShape) {
    // A listing with no point block still succeeds and gives its shape an empty array.
    folders.touchBundle("blank.rtf", "{\\rtf1 nothing here}");
    PlistVertexGenerator gen = generator();
    ASSERT_TRUE(gen.generate());
    EXPECT_TRUE(gen.outlines()["Blank"].isArray());
    EXPECT_EQ(gen.outlines()["Blank"].count(), 0u);
}

// A broken polygon never reaches the outline list.
TEST_F(OutlineGeneratorTest, RejectsMalformedPolygons) {
    std::string good = block({"1f, 2f", "3f, 4f", "5f, 6f"});
    std::string trailingComma = block({"1f, 2f", "3f, 4f"});
    // Adds a comma right after the final "cpv(3f, 4f)".
    trailingComma.insert(trailingComma.rfind(")") + 1, ",");
    std::string noOpen = good;
    // The only brace in a block is the one opening the point list, so this erases it; the next
    // line erases its closing partner the same way.
    noOpen.erase(noOpen.find('{'), 1);
    std::string noClose = good;
    noClose.erase(noClose.find('}'), 1);
    struct Case {
        const char* name;
        std::string polygon;
        const char* problem;
    } cases[] = {
        {"comma after the last point", trailingComma, "a comma after the last point"},
        {"point with one number", block({"1f, 2f", "3f", "5f, 6f"}), "point 2 does not have two numbers"},
        {"three numbers", block({"1f, 2f, 9f", "3f, 4f"}), "point 1 does not have two numbers"},
        {"not a number", block({"1f, 2f", "x, 4f"}), "point 2 does not have two numbers"},
        {"no opening brace", noOpen, "no {...} around its points"},
        {"no closing brace", noClose, "no {...} around its points"},
        {"no points", "CGPoint verts[] = {\\\n};", "no points"},
        {"markup between points", block({"1f, 2f", "3f, 4f"}).insert(22, "\\cf0 "), "is not written as cpv(x, y)"},
        {"missing comma", block({"1f, 2f", "3f, 4f"}).replace(block({"1f, 2f", "3f, 4f"}).find("),") + 1, 1, " "),
         "no comma after point 1"},
    };
    // Each listing joins the good polygon with the bad one, taken from just after its "CGPoint
    // verts" (13 characters), so the bad one is always polygon 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue outlines;
        std::vector<std::string> problems;
        // The good polygon first: the bad one is the listing's second.
        EXPECT_FALSE(PlistVertexGenerator::parseListing("{\\rtf1 " + good + "CGPoint verts" + c.polygon.substr(
                                                            c.polygon.find("CGPoint verts") + 13),
                                                        outlines, problems));
        // One problem per bad polygon, prefixed with its number; the good polygon parsed before it
        // stays in the outlines.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].rfind("polygon 2: ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_EQ(outlines.count(), 1u);  // only the good polygon
    }
}

TEST_F(OutlineGeneratorTest, AMalformedListingWritesNothingAndSaysWhich) {
    // A good listing beside a bad one: the whole run is refused, not just the bad file.
    folders.touchBundle("circle.rtf", listing({{"1f, 2f", "3f, 4f", "5f, 6f"}}));
    std::string bad = listing({{"1f, 2f", "3f, 4f"}});
    bad.insert(bad.rfind(")") + 1, ",");
    folders.touchBundle("heart.rtf", bad);

    LogCapture log;
    EXPECT_FALSE(generator().generate());
    EXPECT_FALSE(fs::exists(output()));
    // The log names the file and the polygon; heart.rtf has only one polygon, hence polygon 1.
    EXPECT_TRUE(log.contains("heart.rtf: polygon 1: a comma after the last point rejected"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "Plist Not Created");
}

TEST_F(OutlineGeneratorTest, AnUnreadableListingFails) {
    LogCapture log;
    // A path to a missing file makes the parse fail with a log line, and nothing is written.
    EXPECT_FALSE(generator().parseVertexList({(folders.bundle / "gone.rtf").string()}));
    EXPECT_TRUE(log.contains("gone.rtf cannot be read"));
    EXPECT_FALSE(fs::exists(output()));
}
