// The item catalogue: which bundle files are read for each content-package
// state, lookups, the chooser tables, and the plist reader and writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "data/CookiesConfig.h"
#include "data/PlistHelper.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSUserDefaults.h"

namespace fs = std::filesystem;

namespace {


// Every catalogue file name that exists in some package state.
const std::vector<std::string> kAllFiles{
    "colorActual_allPackage",
    "colorActual_liteAndPackage2",
    "ingredientsActual_allPackages",
    "ingredientsActual_liteAndPackage2",
    "shapeActual_allPackages",
    "shapeActual_liteAndPackage2",
    "toppingsActual_allPackages",
    "toppingsActual_liteAndPackage2",
    "frostingActual_allPackages",
    "frostingActual_liteAndPackage2",
    "colorThumbnail_liteAndPackage1",
    "colorThumbnail_liteAndPackage2",
    "colorThumbnail_lite",
    "colorThumbnail_allPackage",
    "ingredientsThumbanail_liteAndPackage1",
    "ingredientsThumbanail_liteAndPackage2",
    "ingredientsThumbanail_lite",
    "ingredientsThumbanail_allPackages",
    "shapeThumbnail_liteAndPackage1",
    "shapeThumbnail_liteAndPackage2",
    "shapeThumbnail_lite",
    "shapeThumbnail_allPackages",
    "toppingsThumbnail_liteAndPackage1",
    "toppingsThumbnail_liteAndPackage2",
    "toppingsThumbnail_lite",
    "toppingsThumbnail_allPackages",
    "frostingThumbnail_liteAndPackage1",
    "frostingThumbnail_liteAndPackage2",
    "frostingThumbnail_lite",
    "frostingThumbnail_allPackages",
};

// A bundle whose every catalogue file names itself in its entries, and a fresh home.
class CookiesConfigTest : public ::testing::Test {
protected:
    // Every catalogue file gets entries 1, 3 and 2_1, each naming its own file, so a loaded table
    // shows which file it came from.
    void SetUp() override {
        fs::create_directories(root / "bundle");
        fs::create_directories(root / "home");
        for (const std::string& name : kAllFiles) {
            PlistValue::Dict entry{{"file", name}, {"image", name + "_picture"}};
            PlistValue table(PlistValue::Dict{{"1", entry}, {"3", entry}, {"2_1", entry}});
            std::ofstream(root / "bundle" / (name + ".plist")) << table.toXML();
        }
        // Bundle and home point at fresh temporary folders, and the defaults are reset so package
        // flags set by an earlier test do not carry over.
        ns::setBundlePath((root / "bundle").string());
        ns::setAppHomePath((root / "home").string());
        NSUserDefaults::resetStandardUserDefaults();
    }
    // Paths go back to empty and the defaults are reset again, so no flags or folders reach the
    // next test.
    void TearDown() override {
        NSUserDefaults::resetStandardUserDefaults();
        ns::setBundlePath("");
        ns::setAppHomePath("");
    }
    // The catalogue picks its files from these two flags.
    static void setPackages(bool p1, bool p2) {
        NSUserDefaults::standardUserDefaults().setBool(p1, CookiesConfig::kPackage1Key);
        NSUserDefaults::standardUserDefaults().setBool(p2, CookiesConfig::kPackage2Key);
    }
    // Entry "1" exists in every written table, and its file field names the file the table was
    // read from.
    static std::string fileOf(const PlistValue& table) { return table["1"]["file"].asString(); }

    // temp is declared before root, so it exists when root is initialised from its path; swapping
    // the two would read an unbuilt member.
    TempDir temp{"zc-catalogue"};
    fs::path root = temp.path();
};

TEST_F(CookiesConfigTest, EachPackageStateReadsItsTenFiles) {
    struct Case {
        bool p1, p2;
        std::vector<std::string> files;  // full tables, then thumbnails, in field order
    };
    // Full tables come from liteAndPackage2 only when package 2 alone is set, otherwise from the
    // allPackage(s) files; thumbnails follow all four states: lite, liteAndPackage1,
    // liteAndPackage2, allPackage(s).
    const std::vector<Case> cases{
        {false, false,
         {"colorActual_allPackage", "ingredientsActual_allPackages", "shapeActual_allPackages",
          "frostingActual_allPackages", "toppingsActual_allPackages", "colorThumbnail_lite",
          "ingredientsThumbanail_lite", "shapeThumbnail_lite", "frostingThumbnail_lite", "toppingsThumbnail_lite"}},
        {true, false,
         {"colorActual_allPackage", "ingredientsActual_allPackages", "shapeActual_allPackages",
          "frostingActual_allPackages", "toppingsActual_allPackages", "colorThumbnail_liteAndPackage1",
          "ingredientsThumbanail_liteAndPackage1", "shapeThumbnail_liteAndPackage1",
          "frostingThumbnail_liteAndPackage1", "toppingsThumbnail_liteAndPackage1"}},
        {false, true,
         {"colorActual_liteAndPackage2", "ingredientsActual_liteAndPackage2", "shapeActual_liteAndPackage2",
          "frostingActual_liteAndPackage2", "toppingsActual_liteAndPackage2", "colorThumbnail_liteAndPackage2",
          "ingredientsThumbanail_liteAndPackage2", "shapeThumbnail_liteAndPackage2",
          "frostingThumbnail_liteAndPackage2", "toppingsThumbnail_liteAndPackage2"}},
        {true, true,
         {"colorActual_allPackage", "ingredientsActual_allPackages", "shapeActual_allPackages",
          "frostingActual_allPackages", "toppingsActual_allPackages", "colorThumbnail_allPackage",
          "ingredientsThumbanail_allPackages", "shapeThumbnail_allPackages", "frostingThumbnail_allPackages",
          "toppingsThumbnail_allPackages"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "package 1 " << c.p1 << ", package 2 " << c.p2);
        setPackages(c.p1, c.p2);
        // Loading after the flags change must give the new state's tables, so each case calls
        // loadCachedConfig again.
        CookiesConfig* config = CookiesConfig::loadCachedConfig();
        ASSERT_NE(config, nullptr);
        // Read in the same order as the expected list, with frosting before toppings.
        std::vector<std::string> read{fileOf(config->doughColor()),
                                      fileOf(config->ingredients()),
                                      fileOf(config->shape()),
                                      fileOf(config->frosting()),
                                      fileOf(config->toppings()),
                                      fileOf(config->doughColorThumbnail()),
                                      fileOf(config->ingredientsThumbnail()),
                                      fileOf(config->shapeThumbnail()),
                                      fileOf(config->frostingThumbnail()),
                                      fileOf(config->toppingsThumbnail())};
        EXPECT_EQ(read, c.files);
    }
}

TEST_F(CookiesConfigTest, ChooserTablesFollowAPackageDownloadedWhileRunning) {
    setPackages(false, false);
    CookiesConfig* config = CookiesConfig::loadCachedConfig();
    struct Case {
        const char* scene;
        const char* liteFile;
        const char* package1File;
    };
    const std::vector<Case> cases{
        {"ChooseDoughScene", "colorThumbnail_lite", "colorThumbnail_liteAndPackage1"},
        {"ChooseIngredientsScene", "ingredientsThumbanail_lite", "ingredientsThumbanail_liteAndPackage1"},
        {"ChooseShape", "shapeThumbnail_lite", "shapeThumbnail_liteAndPackage1"},
        {"ChooseToppings", "toppingsThumbnail_lite", "toppingsThumbnail_liteAndPackage1"},
        {"ChooseFrostings", "frostingThumbnail_lite", "frostingThumbnail_liteAndPackage1"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileOf(config->getDictionaryForScene(c.scene)), c.liteFile) << c.scene;
    // Only the flag changes, with no reload call, yet the chooser tables switch to the package 1
    // files, so getDictionaryForScene reads the flags when it is called.
    NSUserDefaults::standardUserDefaults().setBool(true, CookiesConfig::kPackage1Key);
    for (const Case& c : cases)
        EXPECT_EQ(fileOf(config->getDictionaryForScene(c.scene)), c.package1File) << c.scene;

    // Another scene answers nothing, after reloading all the same.
    NSUserDefaults::standardUserDefaults().setBool(true, CookiesConfig::kPackage2Key);
    // An unknown scene gives a null table, yet the call still reloads: with both flags now set,
    // the dough thumbnail table becomes colorThumbnail_allPackage.
    EXPECT_TRUE(config->getDictionaryForScene("MainMenuScene").isNull());
    EXPECT_EQ(fileOf(config->doughColorThumbnail()), "colorThumbnail_allPackage");

    // The shape chooser's table is logged with its keys.
    LogCapture log;
    // The logged key list is ( 1, 2_1, 3 ), the keys in text order.
    config->getDictionaryForScene("ChooseShape");
    EXPECT_TRUE(log.contains("( 1, 2_1, 3 )"));
}

// Each id becomes its decimal text: 3 finds key "3", 2 and -1 find nothing, and the text id "2"
// does not match "2_1", so keys match whole.
TEST_F(CookiesConfigTest, LookupsUseTheIdAsDecimalKeyText) {
    setPackages(false, false);
    CookiesConfig* config = CookiesConfig::loadCachedConfig();
    EXPECT_EQ(config->getDoughColorDataWithId(3)["file"].asString(), "colorActual_allPackage");
    // getDoughThumbColorDataWithId reads the thumbnail table, colorThumbnail_lite when no package
    // is set.
    EXPECT_EQ(config->getDoughThumbColorDataWithId(3)["file"].asString(), "colorThumbnail_lite");
    EXPECT_EQ(config->getIngredientsDataWithId(1)["file"].asString(), "ingredientsActual_allPackages");
    EXPECT_EQ(config->getShapeDataWithdId(3)["file"].asString(), "shapeActual_allPackages");
    EXPECT_EQ(config->getFrostingDataWithId(1)["file"].asString(), "frostingActual_allPackages");
    EXPECT_EQ(config->getToppingsDataWithId("2_1")["file"].asString(), "toppingsActual_allPackages");
    EXPECT_TRUE(config->getDoughColorDataWithId(2).isNull());
    EXPECT_TRUE(config->getShapeDataWithdId(-1).isNull());
    EXPECT_TRUE(config->getToppingsDataWithId("2").isNull());
}

// One file is removed and another is cut off mid-dictionary; each gives a null table and null
// lookups while the other tables still load, with exactly one log line per bad file.
TEST_F(CookiesConfigTest, MissingAndBrokenFilesGiveEmptyTablesAndOneLogLineEach) {
    fs::remove(root / "bundle" / "shapeActual_allPackages.plist");
    std::ofstream(root / "bundle" / "colorActual_allPackage.plist") << "<plist><dict><key>1</key>";
    setPackages(false, false);
    LogCapture log;
    CookiesConfig* config = CookiesConfig::loadCachedConfig();
    EXPECT_TRUE(config->shape().isNull());
    EXPECT_TRUE(config->getShapeDataWithdId(1).isNull());
    EXPECT_TRUE(config->doughColor().isNull());
    EXPECT_TRUE(config->getDoughColorDataWithId(1).isNull());
    EXPECT_FALSE(config->ingredients().isNull());
    ASSERT_EQ(log.lines.size(), 2u);
    // Only the path and the start of the error text are checked.
    const std::string missing = (root / "bundle" / "shapeActual_allPackages.plist").string();
    EXPECT_TRUE(log.contains("Error reading plist from file '" + missing + "', error = '"));
    EXPECT_TRUE(log.contains("colorActual_allPackage.plist', error = '"));

    // cleanDictionaries clears tables that loaded well too: ingredients and the toppings
    // thumbnails turn null.
    config->cleanDictionaries();
    EXPECT_TRUE(config->ingredients().isNull());
    EXPECT_TRUE(config->toppingsThumbnail().isNull());
}

TEST_F(CookiesConfigTest, PlistHelperReadsTheBundleAndWritesOnlyIntoTheCaches) {
    PlistValue read = PlistHelper::getDictionary("shapeThumbnail_lite");
    EXPECT_EQ(read["1"]["file"].asString(), "shapeThumbnail_lite");
    // getArray returns the same value as getDictionary, whatever kind it holds.
    EXPECT_EQ(PlistHelper::getArray("shapeThumbnail_lite"), read);  // unchanged, whatever the caller expects

    PlistValue list(PlistValue::Array{"a", 2, true});
    // write puts the file under the caches folder as Plist/<name>.plist, the path writePath gives,
    // and it reads back equal.
    ASSERT_TRUE(PlistHelper::write(list, "generatedList"));
    const fs::path written = fs::path(ns::cachesPath()) / "Plist" / "generatedList.plist";
    EXPECT_EQ(fs::path(PlistHelper::writePath("generatedList")), written);
    EXPECT_EQ(PlistValue::readFile(written.string()), list);
    LogCapture log;
    // read looks only in the bundle, so the file just written is not found and the failure is
    // logged.
    EXPECT_TRUE(PlistHelper::read("generatedList").isNull());  // the reader never looks there
    EXPECT_TRUE(log.contains("Error reading plist from file"));
}

// A plain TEST without the fixture: it sets the bundle itself and clears the flags and path by
// hand at the end.
TEST(CookiesConfigBundle, EveryPackageStateFindsAllTenTablesInTheGeneratedBundle) {
    ns::setBundlePath(generatedBundle());
    // Bit 0 of state sets package 1 and bit 1 sets package 2, so 0 to 3 covers all four
    // combinations; for example, 2 gives package 2 alone.
    for (int state = 0; state < 4; ++state) {
        bool p1 = state & 1, p2 = state & 2;
        SCOPED_TRACE(state);
        NSUserDefaults::standardUserDefaults().setBool(p1, CookiesConfig::kPackage1Key);
        NSUserDefaults::standardUserDefaults().setBool(p2, CookiesConfig::kPackage2Key);
        LogCapture log;
        CookiesConfig* config = CookiesConfig::loadCachedConfig();
        for (const PlistValue* table :
             {&config->doughColor(), &config->ingredients(), &config->shape(), &config->frosting(),
              &config->toppings(), &config->doughColorThumbnail(), &config->ingredientsThumbnail(),
              &config->shapeThumbnail(), &config->frostingThumbnail(), &config->toppingsThumbnail()})
            EXPECT_GT(table->count(), 0u);
        // No log lines means every file for this state was found and parsed.
        EXPECT_TRUE(log.lines.empty());
    }
    NSUserDefaults::standardUserDefaults().removeObjectForKey(CookiesConfig::kPackage1Key);
    NSUserDefaults::standardUserDefaults().removeObjectForKey(CookiesConfig::kPackage2Key);
    ns::setBundlePath("");
}

}  // namespace
