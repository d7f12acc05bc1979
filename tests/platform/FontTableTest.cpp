// The game's font names: faces with the metrics of the fonts they stand for,
// and one table shared by the text layer and the bundle's Fonts.plist.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "text/FontTable.h"
#include "text/TextRenderer.h"
#include "text/UIFont.h"

namespace {

class FontTable : public ::testing::Test {
protected:
    void TearDown() override { pool.drain(); }
    NSAutoreleasePool pool;
};

TEST_F(FontTable, HelveticaAndArialKeepTheAdvanceWidthsOfTheOriginals) {
    // "Cookie" in thousandths of the em, from the originals' published widths
    // (Arial shares Helvetica's); a look-alike without the metrics is wider.
    struct Case {
        const char* name;
        int width;
    };
    const std::vector<Case> cases{
        {"Helvetica", 3112},     {"Arial", 3112},       {"ArialMT", 3112},
        {"Helvetica-Bold", 3334}, {"Arial-BoldMT", 3334}, {"HelveticaNeue-Bold", 3334},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIFont* font = UIFont::fontWithName(c.name, 100);
        ASSERT_NE(font, nullptr);
        EXPECT_NEAR(UIStringSizeWithFont("Cookie", font).width, c.width / 10.0, 2.0);
    }
}

TEST_F(FontTable, MarkerFeltIsNoBoldSans) {
    // It used to draw as a bold sans: the felt-tip face is a family of its own.
    UIFont* marker = UIFont::fontWithName("Marker Felt", 40);
    UIFont* sans = UIFont::fontWithName("Helvetica-Bold", 40);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(sans, nullptr);
    EXPECT_NE(marker->face().family, sans->face().family);
    EXPECT_TRUE(UIFont::isFamilyInstalled(marker->face().family));
    EXPECT_NE(UIStringSizeWithFont("Cookie box", marker).width, UIStringSizeWithFont("Cookie box", sans).width);
}

TEST_F(FontTable, TheBundlesFontsPlistNamesTheTextLayersFaces) {
    const std::string bundle = generatedBundle();
    PlistValue fonts = PlistValue::readFile(bundle + "/Fonts.plist");
    ASSERT_TRUE(fonts.isDict());
    std::set<std::string> names;
    for (const FontTableEntry& e : kFontTable) {
        SCOPED_TRACE(e.name);
        names.insert(e.name);
        std::optional<UIFontFace> face = UIFont::faceForName(e.name);
        ASSERT_TRUE(face.has_value());
        EXPECT_EQ(face->family, e.family);
        EXPECT_EQ(face->weight, e.weight);
        const std::string file = fonts[e.name].asString();
        EXPECT_EQ(file, std::string("fonts/") + fontFileName(e.file));
        EXPECT_TRUE(std::filesystem::is_regular_file(bundle + "/" + file));
    }
    EXPECT_EQ(fonts.count(), names.size());
}

}  // namespace
