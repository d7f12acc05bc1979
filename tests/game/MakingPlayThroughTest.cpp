// The play-through scripts of tests/scripts replayed in-process, one run per
// (script, device): a cookie is made, bitten, stored, reopened after a restart
// on the same home and saved to the album. Every shot of the window shows a
// picture (not a blank or flat frame) that clearly differs from the other
// scenes' shots, and a shot taken after a step differs from the one before it
// in the same scene; the reopened cookie has the pixels it had before the
// bite; the save holds the one cookie, the preferences and the album a
// picture of the window that decodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "ScopedHome.h"
#include "Support/CCArray.h"
#include "TempDir.h"
#include "data/UserData.h"
#include "foundation/AppPaths.h"
#include "foundation/NSObject.h"
#include "foundation/NSUserDefaults.h"
#include "harness/GameHarness.h"
#include "harness/HarnessScript.h"
#include "image/ImageDecoder.h"

namespace {

std::string readScript(const std::string& name) {
    std::ifstream in(std::string(ZC_TEST_DATA_DIR) + "/../scripts/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Share of pixels whose colour differs clearly between two pictures of one size.
double differingShare(const CGImage& a, const CGImage& b) {
    const size_t count = a.pixels.size() / 4;
    size_t differing = 0;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a.pixels[i * 4 + k]) - int(b.pixels[i * 4 + k])) > 24) {
                ++differing;
                break;
            }
    return count ? double(differing) / double(count) : 0.0;
}

// The scene a shot belongs to: its name up to the first '-' or '.'.
std::string sceneOf(const std::string& shot) { return shot.substr(0, shot.find_first_of("-.")); }

struct Run {
    const char* script;
    const char* device;
};

class MakingPlayThrough : public ::testing::TestWithParam<Run> {};

TEST_P(MakingPlayThrough, MakesStoresReopensAndSharesACookie) {
    const std::string script = readScript(GetParam().script);
    ASSERT_FALSE(script.empty());
    std::vector<harness::ScriptCommand> commands;
    ASSERT_TRUE(harness::parseScript(script, &commands, nullptr));
    std::vector<std::string> shots, parts;
    for (const harness::ScriptCommand& c : commands)
        if (c.op == harness::ScriptOp::Shot) (c.region ? parts : shots).push_back(c.text);
    const std::vector<std::string> expected = {
        "dough.png",    "ingredients.png", "mixing.png",       "shape.png",     "bake.png",  "frosting.png",
        "frosting-painted.png", "topping.png", "topping-placed.png", "eat.png", "eat-bitten.png", "box.png",
        "menu.png", "box-selected.png", "eat-again.png", "share.png", "album.png"};
    ASSERT_EQ(shots, expected);
    ASSERT_EQ(parts, (std::vector<std::string>{"eat-cookie.png", "eat-again-cookie.png"}));

    TempDir out("zc-making");
    TempDir home("zc-making-home");
    TempDir user("zc-making-user");
    ScopedHome album(user.path());
    ns::setBundlePath(generatedBundle());
    harness::GameHarness game;
    ASSERT_TRUE(game.start(GetParam().device, home.str())) << game.lastError();
    harness::ScriptError error;
    EXPECT_TRUE(game.runScript(script, out.str(), &error)) << error.describe();
    EXPECT_EQ(game.currentSceneKey(), "EatCookieScene");
    const CGSize window = game.windowSize();
    game.stop();

    std::vector<CGImage> pictures;
    for (const std::string& shot : shots) {
        SCOPED_TRACE(shot);
        CGImage image;
        std::string why;
        ASSERT_TRUE(ns::decodeImageFile(out.at(shot), image, &why)) << why;
        ASSERT_TRUE(image.isComplete());
        EXPECT_GE(image.width, int(window.width));
        EXPECT_GE(image.height, int(window.height));
        const uint32_t* px = reinterpret_cast<const uint32_t*>(image.pixels.data());
        std::set<uint32_t> colours(px, px + size_t(image.width) * image.height);
        EXPECT_GT(colours.size(), 200u) << "a scene, not a blank or flat frame";
        pictures.push_back(std::move(image));
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            ASSERT_EQ(pictures[a].pixels.size(), pictures[b].pixels.size());
            const double share = differingShare(pictures[a], pictures[b]);
            if (sceneOf(shots[a]) == sceneOf(shots[b]))
                EXPECT_GT(share, 0.0) << shots[b] << " shows nothing new over " << shots[a];
            else
                EXPECT_GT(share, 0.05) << shots[a] << " and " << shots[b] << " look alike";
        }

    // The cookie reopened after the restart, as it was before the bite.
    CGImage before, after;
    ASSERT_TRUE(ns::decodeImageFile(out.at(parts[0]), before, nullptr));
    ASSERT_TRUE(ns::decodeImageFile(out.at(parts[1]), after, nullptr));
    EXPECT_EQ(before.width, after.width);
    EXPECT_TRUE(before.pixels == after.pixels) << "the reopened cookie is not the one stored";

    // What the player keeps: the save, the share picture in the preferences, the album.
    const std::string previousHome = ns::appHomePath();
    ns::setAppHomePath(home.str());
    {
        NSAutoreleasePool pool;  // the loaded save is autoreleased, not ours to release
        UserData* saved = UserData::loadGameState();
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->foodArray()->count(), 1u) << "the box holds the one cookie";
    }
    NSUserDefaults::resetStandardUserDefaults();
    PlistValue published = NSUserDefaults::standardUserDefaults().objectForKey("cookieToPublish");
    NSUserDefaults::resetStandardUserDefaults();
    ns::setAppHomePath(previousHome);
    ns::setBundlePath("");
    ASSERT_TRUE(published.isData());
    CGImage shared;
    ASSERT_TRUE(ns::decodeImage(published.asData().data(), published.asData().size(), shared, nullptr));
    EXPECT_EQ(shared.width, pictures[0].width);
    EXPECT_EQ(shared.height, pictures[0].height);

    std::vector<std::filesystem::path> inAlbum;
    for (const auto& e : std::filesystem::directory_iterator(home.path() / "Pictures")) inAlbum.push_back(e.path());
    ASSERT_EQ(inAlbum.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(user.path())) << "the run wrote outside its home";
    CGImage saved2album;
    std::string why;
    ASSERT_TRUE(ns::decodeImageFile(inAlbum[0].string(), saved2album, &why)) << why;
    EXPECT_TRUE(saved2album.pixels == shared.pixels) << "the album holds another picture than the share picture";
}

INSTANTIATE_TEST_SUITE_P(Devices, MakingPlayThrough,
                         ::testing::Values(Run{"making.play", "phone"}, Run{"making.play", "phone-hd"},
                                           Run{"making-tablet.play", "tablet"}),
                         [](const ::testing::TestParamInfo<Run>& info) {
                             std::string name = info.param.device;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
