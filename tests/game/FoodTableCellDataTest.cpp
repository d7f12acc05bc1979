// What a chooser cell shows, worked out from its thumbnail entry: the display
// text and its words, the label text looked up in the string table, the
// pictures and badge chosen for locked and unlocked items, the swatch colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/PlistValue.h"
#include "ui/Thumbnail.h"

namespace {

namespace fs = std::filesystem;

// One thumbnail dictionary entry. The name is always "n" and the type defaults to "image"; the
// cell's text comes from image, not from name.
PlistValue entry(int id, int locked, const std::string& image, const std::string& type = "image") {
    return PlistValue(PlistValue::Dict{{"id", id}, {"isLocked", locked}, {"name", "n"}, {"type", type},
                                       {"image", image}});
}

// A bundle whose string tables the test writes.
class FoodTableStringsTest : public ::testing::Test {
protected:
    // The bundle path points at the temporary root, so every string lookup in the test reads only
    // the tables that writeStrings puts there.
    void SetUp() override {
        ns::setBundlePath(root.string());
    }
    void TearDown() override {
        ns::setBundlePath("");
    }
    // Writes <language>.lproj/Localizable.strings under the root as a property list. The folder is
    // made first because writeFile goes into it.
    void writeStrings(const std::string& language, PlistValue::Dict strings) {
        fs::create_directories(root / (language + ".lproj"));
        PlistValue(std::move(strings)).writeFile((root / (language + ".lproj") / "Localizable.strings").string());
    }
    // temp is declared before root, so the folder exists by the time root is set from temp.path().
    TempDir temp{"zc-foodtable"};
    fs::path root = temp.path();
};

}  // namespace

// The text is the last underscore part, or the part just before a trailing "_thumb". A name with
// no underscore passes through unchanged, and an empty name gives empty text.
TEST(FoodTableCellData, DisplayTextIsTheLastPartOrThePartBeforeTheToppingsSuffix) {
    struct Case {
        const char* image;
        const char* text;
    };
    const Case cases[] = {
        {"free_flavor_Chocolate", "Chocolate"},
        {"premium_pkg1_flavor_RedVelvet", "RedVelvet"},
        {"free_toppings_ChocolateChip", "ChocolateChip"},
        {"premium_pkg1_toppings_GummyBear_thumb", "GummyBear"},
        {"premium_pkg2_ingredient_Raisins", "Raisins"},
        {"Plain", "Plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Names the image in any failure message, because all the cases share one test.
        SCOPED_TRACE(c.image);
        EXPECT_EQ(Thumbnail::displayTextOf(Thumbnail::splitImageName(c.image)), c.text);
    }
}

// A word starts at each capital letter. The label joins the words with spaces and splits
// "Buttercream" into "Butter Cream". longerString is set for the long names in these cases. When
// there are four capitals, the third word keeps the rest of the text and the label uses only the
// first two words.
TEST(FoodTableCellData, WordsSplitAtCapitals) {
    struct Case {
        const char* text;
        int capitals;
        const char* first;
        const char* second;
        const char* third;
        const char* label;
        bool longer;
    };
    const Case cases[] = {
        {"Vanilla", 1, "Vanilla", "", "", "Vanilla", false},
        {"Marshmallow", 1, "Marshmallow", "", "", "Marshmallow", true},
        {"GreenTea", 2, "Green", "Tea", "", "Green Tea", false},
        {"VanillaButtercream", 2, "Vanilla", "Buttercream", "", "Vanilla Butter Cream", true},
        {"WhiteChocolateChip", 3, "White", "Chocolate", "Chip", "White Chocolate Chip", true},
        // Four words: only the first two are shown, on four lines.
        {"BigRedCandyHeart", 4, "Big", "Red", "CandyHeart", "Big Red", false},
        {"plain", 0, "", "", "", "", false},
        // Text before the first capital is dropped.
        {"xMasTree", 2, "Mas", "Tree", "", "Mas Tree", false},
        {"", 0, "", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ThumbnailWords w = Thumbnail::splitWords(c.text);
        EXPECT_EQ(w.upperCaseCounter, c.capitals);
        EXPECT_EQ(w.firstWord, c.first);
        EXPECT_EQ(w.secondWord, c.second);
        EXPECT_EQ(w.thirdWord, c.third);
        EXPECT_EQ(w.compoundWord, c.label);
        EXPECT_EQ(w.longerString, c.longer);
    }
}

// Unlocked items keep their image name as the picture; a free colour flavour uses
// "free_flavor_Thumbnail". Locked items get "<category>sGenericThumb". The badge is "lockThumbs"
// only for a locked package-1 item once package 1 is downloaded; every other locked item, package
// 2 included, gets "downloadButton". The category is the part after "free_" or after
// "premium_pkgN_".
TEST(FoodTableCellData, PicturesAndBadgesByLockAndPackage) {
    struct Case {
        PlistValue entry;
        bool package1Downloaded;
        const char* picture;
        const char* badge;
        const char* category;
    };
    const Case cases[] = {
        {entry(1, 0, "free_flavor_Vanilla", "color"), false, "free_flavor_Thumbnail", "", "flavor"},
        {entry(2, 0, "free_ingredient_Raisins"), false, "free_ingredient_Raisins", "", "ingredient"},
        {entry(3, 0, "premium_pkg1_shape_Star"), true, "premium_pkg1_shape_Star", "", "shape"},
        {entry(4, 1, "premium_pkg1_flavor_RedVelvet", "color"), false, "flavorsGenericThumb", "downloadButton",
         "flavor"},
        {entry(5, 1, "premium_pkg1_frosting_Mint"), true, "frostingsGenericThumb", "lockThumbs", "frosting"},
        {entry(6, 1, "premium_pkg2_ingredient_Nuts"), true, "ingredientsGenericThumb", "downloadButton",
         "ingredient"},
        {entry(7, 1, "premium_pkg2_shape_Moon"), false, "shapesGenericThumb", "downloadButton", "shape"},
        {entry(8, 1, "premium_pkg1_toppings_GummyBear_thumb"), false, "toppingsGenericThumb", "downloadButton",
         "toppings"},
        // A locked item of an unknown category has no picture.
        {entry(9, 1, "premium_pkg1_stickers_Cat"), false, "", "downloadButton", "stickers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry["image"].asString());
        ThumbnailData d = Thumbnail::prepare(c.entry, c.package1Downloaded);
        EXPECT_EQ(d.thumbnailId, c.entry["id"].asInt());
        EXPECT_EQ(d.isLocked, c.entry["isLocked"].asInt());
        EXPECT_EQ(d.pictureKey, c.picture);
        EXPECT_EQ(d.badgeKey, c.badge);
        EXPECT_EQ(d.category, c.category);
    }
}

// Each colour channel has 65 taken off and is then divided by 255. Red: (255 − 65) / 255 = 0.745.
// Green: (165 − 65) / 255 = 0.392. Blue: (65 − 65) / 255 = 0. Alpha 255 gives 1.0, so alpha gets
// no offset.
TEST(FoodTableCellData, SwatchColourCarriesTheOffsetOf65) {
    PlistValue dough(PlistValue::Dict{{"id", 2},
                                      {"type", "color"},
                                      {"redChannel", 255},
                                      {"greenChannel", 165},
                                      {"blueChannel", 65},
                                      {"alphaChannel", 255},
                                      {"image", "free_flavor_Orange"}});
    ThumbnailData d = Thumbnail::prepare(dough, false);
    EXPECT_TRUE(d.isColor());
    EXPECT_NEAR(d.redChannel, 0.745f, 0.001f);
    EXPECT_NEAR(d.greenChannel, 0.392f, 0.001f);
    EXPECT_NEAR(d.blueChannel, 0.0f, 0.001f);
    EXPECT_NEAR(d.alphaChannel, 1.0f, 0.001f);

    // Picture entries carry no colour.
    PlistValue picture = dough;
    // The same entry with only its type changed to "image" loses its colour, so the channels
    // depend on the type and not on the keys being present.
    picture.set("type", "image");
    EXPECT_EQ(Thumbnail::prepare(picture, false).redChannel, 0.0f);
}

TEST(FoodTableCellData, MissingEntryGivesAnEmptyCell) {
    // An empty value gives id 0, not locked, an empty label and no capitals, and the call does not
    // fail.
    ThumbnailData d = Thumbnail::prepare(PlistValue(), false);
    EXPECT_EQ(d.thumbnailId, 0);
    EXPECT_EQ(d.isLocked, 0);
    EXPECT_EQ(d.labelText, "");
    EXPECT_EQ(d.words.upperCaseCounter, 0);
}

TEST_F(FoodTableStringsTest, LabelTextIsLookedUpInThePreferredLanguageThenEnglish) {
    writeStrings("en", {{"Butter Cream", "Butter Cream"}, {"Green Tea", "Green Tea (en)"}});
    writeStrings("fr", {{"Green Tea", "The Vert"}});

    // The English table has no "Vanilla Butter Cream" entry, so the label is the key itself.
    EXPECT_EQ(Thumbnail::prepare(entry(1, 0, "free_frosting_VanillaButtercream"), false).labelText,
              "Vanilla Butter Cream");  // missing: the key itself
    // Without a preferred language set, the English table answers.
    EXPECT_EQ(Thumbnail::prepare(entry(1, 0, "free_flavor_GreenTea"), false).labelText, "Green Tea (en)");

    DeviceProfile french = DeviceProfile::phone();
    french.preferredLanguage = "fr";
    // For the rest of the test the preferred language is French. "Butter Cream" is missing from
    // the French table and falls back to English. "Nowhere" is in neither table and comes back
    // unchanged.
    ScopedDeviceProfile device(french);
    EXPECT_EQ(Thumbnail::localizedString("Green Tea"), "The Vert");
    EXPECT_EQ(Thumbnail::localizedString("Butter Cream"), "Butter Cream");
    EXPECT_EQ(Thumbnail::localizedString("Nowhere"), "Nowhere");
}
