// A catalogue in the caches that would hide every picture (a package brought
// it, or it was damaged there): the game still launches with the bundle's
// pictures, the loading scene and the main menu show, "Tap to Start" leads
// on, and a catalogue with no usable entry is kept aside for good.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GeneratedBundle.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/PlistValue.h"
#include "harness/GameHarness.h"

namespace fs = std::filesystem;

namespace {

// Share of the frame's pixels that are nearly black.
double darkShare(const harness::CapturedFrame& frame) {
    size_t dark = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.pixel(x, y);
            if (p[0] < 24 && p[1] < 24 && p[2] < 24) ++dark;
        }
    return double(dark) / (double(frame.width) * frame.height);
}

class DownloadedCatalogueLaunch : public ::testing::Test {
protected:
    void SetUp() override { ns::setBundlePath(generatedBundle()); }
    void TearDown() override {
        game.stop();
        ns::setBundlePath("");
    }

    // Runs the script; then the frame must show pictures.
    void runAndLook(const std::string& script, const char* where) {
        harness::ScriptError error;
        ASSERT_TRUE(game.runScript(script, out.str(), &error)) << where << ": " << error.describe();
        harness::CapturedFrame frame;
        ASSERT_TRUE(game.capturePixels(&frame)) << game.lastError();
        EXPECT_LT(darkShare(frame), 0.5) << where << " is dark";
    }

    harness::GameHarness game;
    TempDir out{"zc-catalogue-out"};
};

TEST_F(DownloadedCatalogueLaunch, TheGameStartsWithTheBundlesPicturesWhateverTheCachesHold) {
    using Dict = PlistValue::Dict;
    struct Case {
        const char* what;
        PlistValue catalogue;
        bool keptAside;
    } cases[] = {
        {"an empty dictionary", Dict{}, true},
        {"entries that are no dictionaries", Dict{{"menuScene", "menuScene.png"}, {"mainBG", 7}}, true},
        {"fields that are no strings", Dict{{"menuScene", Dict{{"hires", 1}, {"lowres", PlistValue::Array{}}}}}, true},
        {"entries naming pictures that are not there",
         Dict{{"menuScene", Dict{{"hires", "menuScene@hd.jpg"}, {"lowres", ""}}},
              {"mainBG", Dict{{"hires", ""}, {"lowres", "mainBG.pvr.ccz"}}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home{"zc-catalogue-home"};
        const fs::path assets = home.path() / "Library" / "Caches" / "Asset";
        fs::create_directories(assets);
        ASSERT_TRUE(c.catalogue.writeFile((assets / "Sprites.plist").string()));

        LogCapture log;
        ASSERT_TRUE(game.start("phone", home.str())) << game.lastError();
        runAndLook("frames 20\nexpect-scene LoadingScene\n", "the loading scene");
        runAndLook("wait 9.0\nexpect-scene MainMenuScene\n", "the main menu");
        runAndLook("tap 160 437\nwait 2.5\nexpect-scene ChooseDoughScene\n", "the dough chooser");
        game.stop();

        EXPECT_EQ(fs::exists(assets / "Sprites.plist.unreadable"), c.keptAside);
        EXPECT_EQ(fs::exists(assets / "Sprites.plist"), !c.keptAside);
        EXPECT_EQ(log.contains("Sprites.plist is unusable"), c.keptAside);
    }
}

}  // namespace
